// The dispatch add-in's user-visible texts and message boxes.
//
// Every text has a string id and an English default. DispatchText looks the id up in the pushed
// default string file (section "TS") and falls back to the default; until the string-file
// library is loaded it answers the default.
#pragma once
#include <windows.h>

#include "CString.h"

CString DispatchText(int stringId, const wchar_t* englishDefault);

// The caption of every message box of the add-in.
inline constexpr wchar_t kDispatchCaption[] = L"Dispatch";

// MessageBoxW on the owner; the one place the add-in shows a plain message box.
int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
