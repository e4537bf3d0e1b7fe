/*
 * Shows a dialog and blocks its caller until somebody answers it. RunAnsweredDialog passes the
 * address of a local string to the window; DialogProc writes the answer there, and the message
 * loop ends once the string is no longer empty. Both run on the calling thread, so the string
 * needs no lock.
 */
#include "Dialog.h"

#include <windows.h>

#include "Win32.h"

namespace ferncad {

namespace {

const wchar_t kDialogClass[] = L"FernholdDialog";
const wchar_t kOwnerClass[] = L"FernholdDialogOwner";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The string's address arrives with WM_NCCREATE. Messages sent earlier, such as
    // WM_GETMINMAXINFO, find a null pointer and get the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* answer = reinterpret_cast<std::wstring*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (answer && message == WM_KEYDOWN && wParam == VK_RETURN) {
        *answer = L"Enter";
        return 0;
    }
    if (answer && message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        *answer = L"Escape";
        return 0;
    }
    // DefWindowProcW would destroy the window on WM_CLOSE; returning 0 leaves that to
    // RunAnsweredDialog.
    if (answer && message == WM_CLOSE) {
        *answer = L"WM_CLOSE";
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses() {
    // A local static is initialised once, so later dialogs reuse the registered classes.
    static const bool registered = [] {
        WNDCLASSEXW dialog{sizeof(dialog)};
        dialog.lpfnWndProc = DialogProc;
        dialog.hInstance = Instance();
        dialog.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        dialog.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        dialog.lpszClassName = kDialogClass;
        RegisterClassExW(&dialog);
        // The owner ignores every key: a watchdog answers windows by their titles.
        WNDCLASSEXW owner = dialog;
        owner.lpfnWndProc = DefWindowProcW;
        owner.lpszClassName = kOwnerClass;
        RegisterClassExW(&owner);
        return true;
    }();
    (void)registered;
}

}  // namespace

std::wstring RunAnsweredDialog(const std::wstring& title, const std::wstring& ownerTitle) {
    RegisterClasses();
    UniqueWindow owner;
    if (!ownerTitle.empty())
        owner =
            UniqueWindow(CreateWindowExW(0, kOwnerClass, ownerTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                         80, 80, 640, 480, nullptr, nullptr, Instance(), nullptr));
    // Declared before the dialog so that it outlives it: the window holds its address until it is
    // destroyed.
    std::wstring answer;
    UniqueWindow dialog(CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, title.c_str(),
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 200, 360, 160,
                                        owner.Get(), nullptr, Instance(), &answer));
    if (!dialog) return L"nothing (no window)";
    MSG message;
    // The null window filter serves the thread's other windows too while the dialog waits.
    while (answer.empty()) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The quit belongs to the main loop: put it back.
            PostQuitMessage(static_cast<int>(message.wParam));
            return L"quit";
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return answer;
}

}  // namespace ferncad
