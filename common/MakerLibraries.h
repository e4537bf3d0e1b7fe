// Whether the maker's delay-loaded libraries can be called at all. Each answer is decided on the
// first call and kept for the life of the module: without an installed client every text is its
// English default and the library is never called, since a delay-loaded call that cannot load
// its library would fail the process.
#pragma once

// Lexicore, the string-file and dialog-localising library, loads from the vault client's install folder.
bool StringLibraryReady();
// Alertine, the message-box library; the same rule.
bool MessageBoxLibraryReady();
// Glimpane, the display-scaling and pattern-edit library; the same rule.
bool PatternLibraryReady();
