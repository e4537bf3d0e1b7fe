// Dispatch.dll's side of the delay-loaded maker's libraries (the hook itself is the add-ins'
// common hook): whether the string-file and message-box libraries can be called at all.
#pragma once

// Whether Lexicore is loaded from the vault client's install folder. Decided on the first call
// and kept for the life of the module: without an installed client every text is its English
// default and Lexicore is never called, since a delay-loaded call would fail the process.
bool StringLibraryReady();
// Whether Alertine, the message-box library, is loaded from there; the same rule.
bool MessageBoxLibraryReady();
