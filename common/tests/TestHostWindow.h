// A plain top-level window for the control tests: a bound CWnd, so that the notifications of
// its children are reflected back to them as in a dialog.
#pragma once
#include <Window.h>

#include <string>

class TestHostWindow : public CWnd {
  public:
    // Visible: the controls then get update regions and WM_PAINT as on a desktop.
    bool Open(int width = 400, int height = 300) {
        static const wchar_t* const className = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"CommonTestHostWindow";
            RegisterClassW(&windowClass);
            return L"CommonTestHostWindow";
        }();
        return CreateEx(0, className, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, width, height),
                        nullptr, 0) != FALSE;
    }
};

// The folder of the test program, with a trailing backslash.
inline std::wstring TestProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\') + 1);
}
