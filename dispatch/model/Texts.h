// The dispatch add-in's user-visible texts and message boxes.
//
// Every text has a string id and an English default. DispatchText looks the id up in the pushed
// default string file (section "TS") and falls back to the default; without an installed client
// (no string-file library to load) it answers the default.
#pragma once
#include <windows.h>

#include "CString.h"

CString DispatchText(int stringId, const wchar_t* englishDefault);

// Pushes a default string file for the life of the object and pops it again (the add-in's
// entries push "Omvar"); does nothing without the string-file library.
class DefaultFileScope {
  public:
    explicit DefaultFileScope(const wchar_t* file);
    ~DefaultFileScope();
    DefaultFileScope(const DefaultFileScope&) = delete;
    DefaultFileScope& operator=(const DefaultFileScope&) = delete;

  private:
    bool pushed_;
};

// The caption of every message box of the add-in.
inline constexpr wchar_t kDispatchCaption[] = L"Dispatch";

// MessageBoxW on the owner; the one place the add-in shows a plain message box.
int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
