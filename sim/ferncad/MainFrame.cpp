#include "MainFrame.h"

namespace ferncad {

namespace {

const wchar_t kFrameClass[] = L"FernholdFrame";

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

UniqueWindow CreateMainFrame() {
    WNDCLASSEXW frame{sizeof(frame)};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    frame.lpszClassName = kFrameClass;
    RegisterClassExW(&frame);
    HWND window = CreateWindowExW(0, kFrameClass, kFrameTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 1024, 768, nullptr, nullptr, frame.hInstance, nullptr);
    // The first show takes the start-up information's show command (minimised for the controller).
    if (window) ShowWindow(window, SW_SHOWDEFAULT);
    return UniqueWindow(window);
}

}  // namespace ferncad
