#include "MessageBoxAnswers.h"

namespace vaultsim {

namespace {

// The one answerer of this thread: a CBT hook has no context of its own.
thread_local MessageBoxAnswers* current = nullptr;

constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box's text

std::wstring WindowText(HWND window) {
    wchar_t text[2048] = L"";
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

// A dialog of this thread. The hook also sees windows of other programs that this thread hands
// the activation to when its own box goes; those are never answered.
bool IsDialog(HWND window) {
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
    wchar_t className[16] = L"";
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    return wcscmp(className, L"#32770") == 0;
}

}  // namespace

MessageBoxAnswers::MessageBoxAnswers(Seen seen) : seen_(std::move(seen)) {
    if (current) return;
    hook_ = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    if (hook_) current = this;
}

MessageBoxAnswers::~MessageBoxAnswers() {
    if (!hook_) return;
    UnhookWindowsHookEx(hook_);
    current = nullptr;
}

LRESULT CALLBACK MessageBoxAnswers::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && current && IsDialog(reinterpret_cast<HWND>(wParam)))
        current->Answer(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MessageBoxAnswers::Answer(HWND box) {
    if (box == lastAnswered_) return;
    lastAnswered_ = box;
    const LRESULT defaultId = SendMessageW(box, DM_GETDEFID, 0, 0);
    const int button = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDCANCEL;
    const HWND text = GetDlgItem(box, kMessageTextId);
    seen_(WindowText(box), text ? WindowText(text) : std::wstring(), button);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

std::wstring ButtonName(int button) {
    switch (button) {
        case IDOK:
            return L"OK";
        case IDCANCEL:
            return L"Cancel";
        case IDYES:
            return L"Yes";
        case IDNO:
            return L"No";
        case IDABORT:
            return L"Abort";
        case IDRETRY:
            return L"Retry";
        case IDIGNORE:
            return L"Ignore";
        default:
            return L"button " + std::to_wstring(button);
    }
}

}  // namespace vaultsim
