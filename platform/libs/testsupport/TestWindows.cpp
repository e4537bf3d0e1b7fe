/*
 * Builds hidden dialogs for layout tests and answers modal dialogs that would otherwise block the
 * test. The helpers create a dialog, put controls on it and measure it in client coordinates. The
 * driver installs a hook for its thread; when a dialog is about to become active, the hook records
 * its contents and posts the answer registered for its caption. Answers must therefore be
 * registered before the code that opens the dialog runs.
 */
#include "TestWindows.h"

#include <windows.h>
#include <commctrl.h>

namespace testwin {
namespace {

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A hook procedure gets no pointer of the caller's, so it finds its driver here. There is one slot
// per thread, hence at most one driver at a time on each.
thread_local DialogDriver* currentDriver = nullptr;

}  // namespace

UniqueWindow MakeDialog(int clientWidth, int clientHeight, const wchar_t* caption) {
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    // The three zero words after the header stand for no menu, the standard dialog class and an
    // empty title. The template must be aligned to a DWORD.
    struct alignas(DWORD) {
        DLGTEMPLATE dialog;
        WORD menu, windowClass, title;
    } empty{};
    empty.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    // A provisional size in dialog units; SetClientSize replaces it with the pixels asked for.
    empty.dialog.cx = 100;
    empty.dialog.cy = 100;
    UniqueWindow dialog(CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, nullptr,
                                                   PlainDialogProc, 0));
    if (dialog) {
        SetWindowTextW(dialog.get(), caption);
        SetClientSize(dialog.get(), clientWidth, clientHeight);
    }
    return dialog;
}

HWND AddControl(HWND dialog, const wchar_t* windowClass, const wchar_t* text, int id, const RECT& rect, DWORD style) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

RECT ControlRect(HWND dialog, int id) {
    RECT rect{};
    HWND control = GetDlgItem(dialog, id);
    if (!control) return rect;
    GetWindowRect(control, &rect);
    // Converts the rectangle as two points, its corners, from screen to client coordinates. A
    // missing control has already returned an all-zero rectangle.
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring Text(HWND window) {
    // One more character than the length leaves room for the terminating null, which the resize
    // then cuts off.
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

std::wstring ControlText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

void SetClientSize(HWND dialog, int clientWidth, int clientHeight) {
    RECT window{0, 0, clientWidth, clientHeight};
    // Grows the client rectangle by the frame: with 8 pixels on either side, a width of 200
    // becomes -8 to 208, so the window is 216 wide.
    AdjustWindowRectEx(&window, GetWindowLongW(dialog, GWL_STYLE), FALSE, GetWindowLongW(dialog, GWL_EXSTYLE));
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE ClientSize(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    return {client.right, client.bottom};
}

DialogDriver::DialogDriver() {
    currentDriver = this;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

DialogDriver::~DialogDriver() {
    if (hook_) UnhookWindowsHookEx(hook_);
    currentDriver = nullptr;
}

LRESULT CALLBACK DialogDriver::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && currentDriver) currentDriver->Activated(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogDriver::Activated(HWND dialog) {
    // The hook also sees windows of other programs that this thread hands the activation to
    // when its own box goes; those are none of the driver's business.
    if (GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId()) return;
    wchar_t windowClass[16] = {};
    GetClassNameW(dialog, windowClass, 16);
    // Activation can come more than once, for instance when the focus returns to the dialog. The
    // insert succeeds only the first time, so a dialog is recorded and answered once per window
    // handle.
    if (lstrcmpW(windowClass, L"#32770") != 0 || !answered_.insert(dialog).second) return;
    SeenDialog seen;
    seen.caption = Text(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetClassNameW(child, windowClass, 16);
        if (lstrcmpiW(windowClass, L"Button") == 0) seen.buttons.emplace_back(GetDlgCtrlID(child), Text(child));
        if (lstrcmpiW(windowClass, L"Static") != 0) continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen.hasIcon = seen.hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
        } else {
            seen.texts.push_back(Text(child));
        }
    }
    LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    // Without a default button, defaultId keeps its 0.
    if (HIWORD(defaultId) == DC_HASDEFID) seen.defaultId = LOWORD(defaultId);
    seen_.push_back(seen);
    auto answer = answers_.find(seen.caption);
    if (answer == answers_.end()) {
        unexpected_.push_back(seen.caption);
        // The answers are posted, not sent: the dialog is still being activated inside this hook
        // and handles them later in its own message loop.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    } else if (answer->second == kClose) {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(GetDlgItem(dialog, answer->second), BM_CLICK, 0, 0);
    }
}

}  // namespace testwin
