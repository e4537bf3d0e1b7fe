// The task add-in's error convention: failed host calls become _com_error exceptions whose
// error info carries a description text. The text is used as it is, never as a format.
#pragma once
#include <windows.h>
#include <comdef.h>

#include "ComPtr.h"

// A new error-info object with the text as its description (no source, GUID or help), not
// installed as the thread's error info; null when one cannot be made. The HRESULT is unused.
ComPtr<IErrorInfo> CreateErrorInfoWithText(HRESULT hr, const wchar_t* text);

// Throws _com_error(hr) carrying the error info of CreateErrorInfoWithText.
[[noreturn]] void ThrowComError(HRESULT hr, const wchar_t* text);
