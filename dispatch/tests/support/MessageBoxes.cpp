#include "MessageBoxes.h"

namespace dispatchtest {

namespace {

// The recorder of this thread; the hook procedure has no other way to find it.
thread_local MessageBoxes* currentRecorder = nullptr;

// Marks a box as handled for as long as it exists.
constexpr wchar_t kHandledProperty[] = L"DispatchTestBoxHandled";
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring WindowText(HWND window) {
    if (!window) return {};
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// A dialog of this thread. The hook also sees windows of other programs that this thread hands
// the activation to when its own box goes; those are never answered.
bool IsDialog(HWND window) {
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return wcscmp(className, L"#32770") == 0;
}

}  // namespace

MessageBoxes::MessageBoxes() {
    currentRecorder = this;
    hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
}

MessageBoxes::~MessageBoxes() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (currentRecorder == this) currentRecorder = nullptr;
}

std::wstring MessageBoxes::Summary() const {
    std::wstring summary;
    for (const MessageBoxRecord& box : boxes_) summary += L"[" + box.caption + L"] " + box.text + L"\n";
    return summary.empty() ? L"(no message box)" : summary;
}

LRESULT CALLBACK MessageBoxes::Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && currentRecorder) currentRecorder->Handle(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MessageBoxes::Handle(HWND dialog) {
    if (!IsDialog(dialog) || GetPropW(dialog, kHandledProperty)) return;
    SetPropW(dialog, kHandledProperty, reinterpret_cast<HANDLE>(1));

    MessageBoxRecord box;
    box.caption = WindowText(dialog);
    box.text = WindowText(GetDlgItem(dialog, kMessageBoxTextId));
    if (!answers_.empty()) {
        box.answer = answers_.front();
        box.queued = true;
        answers_.pop_front();
    }
    boxes_.push_back(box);
    // Posted, so that the box's own message loop ends it after it is fully up.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(box.answer, BN_CLICKED), 0);
}

}  // namespace dispatchtest
