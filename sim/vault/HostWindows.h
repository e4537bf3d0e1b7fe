// Small window helpers of the client's own dialogs (task setup, launch, details view).
#pragma once
#include <windows.h>

#include <string>

namespace standin {

inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Dialog units of the dialog's font in pixels.
inline SIZE Pixels(HWND dialog, int x, int y) {
    RECT rect{0, 0, x, y};
    MapDialogRect(dialog, &rect);
    return {rect.right, rect.bottom};
}

inline void Place(HWND window, int x, int y, int cx, int cy) {
    SetWindowPos(window, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window handle as the client's records carry it.
inline long WindowValue(HWND window) { return static_cast<long>(reinterpret_cast<LONG_PTR>(window)); }

}  // namespace standin
