// The dialogs that a macro makes the stand-in show: real top-level windows of its process that
// wait, as the application's message boxes do, for Enter, Escape or WM_CLOSE.
#pragma once

#include <string>

namespace ferncad {

// Shows a window titled `title`, owned by a new window titled `ownerTitle` unless that is empty,
// pumps this thread's messages until one of the answers arrives and returns its name: "Enter",
// "Escape" or "WM_CLOSE" (or "quit" when the application is told to end meanwhile).
std::wstring RunAnsweredDialog(const std::wstring& title, const std::wstring& ownerTitle);

}  // namespace ferncad
