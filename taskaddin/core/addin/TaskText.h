// The add-in's user-visible texts, looked up by number in its string file ("Velmora", section
// "TS") with the English text as default. Every message, caption and display name of the task
// add-in goes through TaskText, so that the language switch lives in one place.
#pragma once
#include <windows.h>

#include "CString.h"

inline constexpr const wchar_t* kTaskStringFile = L"Velmora";
inline constexpr const wchar_t* kTaskStringSection = L"TS";

// The text of string `id` in the user's language, or `defaultText` when there is none.
CString TaskText(UINT id, const wchar_t* defaultText);
