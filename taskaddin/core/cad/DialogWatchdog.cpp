#include "DialogWatchdog.h"

#include <string_view>
#include <utility>

#include "ComError.h"

std::atomic<bool> zmbProductTypeErrorDetected{false};

namespace {

// Titles are read into 260 characters: at most 259 and the terminating zero.
constexpr int kTitleCapacity = 260;
constexpr DWORD kTerminatedExitCode = 255;

enum class Answer { None, Enter, Escape, Close };

struct Decision {
    Answer answer = Answer::None;
    bool taskSchedulerSeen = false;
};

// InternalGetWindowText never sends WM_GETTEXT, so a window of a thread that does not pump
// messages (one of the host's, as the parent of a dialog) cannot block the watchdog. The view
// points into `buffer`.
std::wstring_view WindowTitle(HWND window, wchar_t (&buffer)[kTitleCapacity]) {
    const int length = InternalGetWindowText(window, buffer, kTitleCapacity);
    return std::wstring_view(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

bool ParentTitleBeginsWith(HWND window, std::wstring_view prefix) {
    const HWND parent = GetParent(window);
    if (!parent) return false;
    wchar_t buffer[kTitleCapacity] = {};
    return WindowTitle(parent, buffer).starts_with(prefix);
}

// The first rule that fits decides; every comparison is case-sensitive.
Decision Decide(HWND window, std::wstring_view title) {
    if (title.starts_with(L"Fernhold") || title.find(L"Ferncad.exe") != std::wstring_view::npos)
        return {Answer::Enter};
    if (title == L"Drevane")
        return {ParentTitleBeginsWith(window, L"Fernhold") ? Answer::Escape : Answer::None};
    if (title == L"Microsoft Visual Basic") return {Answer::Enter};
    // The macro editor in break mode would hold the macro call until someone ends it.
    if (title.starts_with(L"Microsoft Visual Basic [break]")) return {Answer::Close};
    // The task scheduler opens when a macro broke the application's product type.
    if (title.ends_with(L"Fernhold Task Scheduler")) return {Answer::Enter, true};
    return {};
}

void PostKey(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 0);
    PostMessageW(window, WM_KEYUP, key, 0);
}

void Carry(HWND window, const Decision& decision) {
    if (decision.taskSchedulerSeen) zmbProductTypeErrorDetected = true;
    switch (decision.answer) {
        case Answer::Enter:
            PostKey(window, VK_RETURN);
            break;
        case Answer::Escape:
            PostKey(window, VK_ESCAPE);
            break;
        case Answer::Close:
            PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        case Answer::None:
            break;
    }
}

// A window that vanished meanwhile has no title or owner any more and is skipped.
BOOL CALLBACK AnswerWindow(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != static_cast<DWORD>(processId)) return TRUE;
    wchar_t buffer[kTitleCapacity] = {};
    const std::wstring_view title = WindowTitle(window, buffer);
    if (!title.empty()) Carry(window, Decide(window, title));
    return TRUE;
}

// True when the wait ended for any reason but its time-out: the stop event, or a failed wait,
// after which the watchdog can no longer be stopped and must not go on to end the process.
bool StopRequested(HANDLE stopEvent, DWORD waitMs) {
    return WaitForSingleObject(stopEvent, waitMs) != WAIT_TIMEOUT;
}

HRESULT LastErrorHResult() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

namespace dialog_watchdog_detail {

bool WatchDialogs(HANDLE process, DWORD processId, HANDLE stopEvent, const DialogWatchdogTiming& timing) {
    if (StopRequested(stopEvent, 0)) return false;
    for (unsigned pass = 0; pass < timing.passes; ++pass) {
        EnumWindows(AnswerWindow, static_cast<LPARAM>(processId));
        if (StopRequested(stopEvent, timing.passIntervalMs)) return false;
    }
    // Only the process ends here: the run thread notices the time-out after Stop and restarts.
    TerminateProcess(process, kTerminatedExitCode);
    return true;
}

}  // namespace dialog_watchdog_detail

DialogWatchdog::DialogWatchdog(const DialogWatchdogTiming& timing) : timing_(timing) {}

DialogWatchdog::~DialogWatchdog() { Stop(); }

void DialogWatchdog::Start(HANDLE process, DWORD processId) {
    Stop();
    zmbProductTypeErrorDetected = false;
    timedOut_ = false;

    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        ThrowComError(LastErrorHResult(), L"");
    }
    Handle ownProcess(duplicate);
    // Windows are matched by id, so the id must be that of the process the handle keeps alive.
    if (GetProcessId(ownProcess.get()) != processId) ThrowComError(E_INVALIDARG, L"");
    Handle stopEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stopEvent) ThrowComError(LastErrorHResult(), L"");

    process_ = std::move(ownProcess);
    processId_ = processId;
    stopEvent_ = std::move(stopEvent);
    thread_.reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!thread_) {
        const HRESULT failure = LastErrorHResult();
        stopEvent_.reset();
        process_.reset();
        ThrowComError(failure, L"");
    }
}

void DialogWatchdog::Stop() {
    if (!stopEvent_) return;
    SetEvent(stopEvent_.get());
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    stopEvent_.reset();
    process_.reset();
    processId_ = 0;
}

DWORD WINAPI DialogWatchdog::ThreadProc(void* watchdog) {
    auto* self = static_cast<DialogWatchdog*>(watchdog);
    self->timedOut_ = dialog_watchdog_detail::WatchDialogs(self->process_.get(), self->processId_,
                                                           self->stopEvent_.get(), self->timing_);
    return 0;
}
