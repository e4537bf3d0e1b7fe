// The client's main window of a run, hidden unless a person is to use the add-in's dialogs: the
// parent the hooks get for their dialogs, pages and message boxes.
#pragma once
#include <windows.h>

namespace vaultsim {

// The client's main window, hidden: the parent the hooks get for their dialogs and pages.
class ClientWindow {
  public:
    ClientWindow() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        windowClass.lpszClassName = kClassName;
        if (!RegisterClassExW(&windowClass)) return;
        classRegistered_ = true;
        window_ = CreateWindowExW(0, kClassName, L"Vault client", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;
    ~ClientWindow() {
        if (window_) DestroyWindow(window_);
        if (classRegistered_) UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }

    HWND Handle() const { return window_; }
    // For a person at the screen: the dialogs of the add-in then open over a visible owner.
    void Show() const {
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }
    // As the command record holds it: the handle's 32 bits, sign-extended when read back.
    long RecordValue() const { return static_cast<long>(reinterpret_cast<LONG_PTR>(window_)); }

  private:
    static constexpr const wchar_t* kClassName = L"VaultSimClient";
    bool classRegistered_ = false;
    HWND window_ = nullptr;
};

}  // namespace vaultsim
