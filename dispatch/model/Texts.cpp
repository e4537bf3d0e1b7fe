#include "Texts.h"

CString DispatchText(int /*stringId*/, const wchar_t* englishDefault) {
    // The string-file library is not loaded yet, so every id reads its English default.
    return CString(englishDefault);
}

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    return MessageBoxW(owner, text, caption, style);
}
