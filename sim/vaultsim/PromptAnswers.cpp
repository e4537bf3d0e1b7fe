/*
 * Answers the dialogs of its thread from a CBT hook. OnCbt hands an activated dialog to Answer,
 * which tells its kind by control ids and window classes and lets the matching method draw on the
 * answers queued by Expect, post a button press and fill in what seen_ then reports. A wait window
 * goes another way: Answer only records it in waits_, and Gone reports it as it is destroyed.
 * Expect has to come before the dialogs its answers are meant for.
 */
#include "PromptAnswers.h"

#include <algorithm>

#include "DialogResources.h"

namespace vaultsim {

namespace {

using AnswerKind = ScenarioAnswer::Kind;

// The one answerer of this thread: a CBT hook has no context of its own.
thread_local PromptAnswers* current = nullptr;

constexpr int kMessageTextId = 0xFFFF;  // the static control of a message box's text

std::wstring WindowText(HWND window) {
    wchar_t text[2048] = L"";
    if (window) GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[32] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// A dialog of this thread. The hook also sees windows of other programs that this thread hands
// the activation to when its own box goes; those are never answered.
bool IsDialog(HWND window) {
    // Windows gives this class to message boxes as well as to dialogs made from a template, so
    // both pass.
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && ClassOf(window) == L"#32770";
}

// The control `id` of the dialog when it is of the window class `className`.
HWND Control(HWND dialog, int id, const wchar_t* className) {
    // Ids are unique only within one dialog, so the class keeps another dialog's control of the
    // same number from being mistaken for a prompt's.
    HWND control = GetDlgItem(dialog, id);
    return control && _wcsicmp(ClassOf(control).c_str(), className) == 0 ? control : nullptr;
}

int DefaultButton(HWND dialog) {
    // The reply holds DC_HASDEFID in its high word and the id in its low word: 0x534B0001 gives 1,
    // IDOK. A dialog without a default button replies 0 and gets IDCANCEL.
    const LRESULT defaultId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDCANCEL;
}

// Posted, so that the dialog's own loop handles it once this hook has returned.
void Press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

std::wstring ChoiceText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
    // With nothing selected the index is CB_ERR (-1), which gives an empty text.
    if (index < 0 || length < 0) return {};
    // One more than the length, for the terminator that CB_GETLBTEXT writes; the reported length
    // may exceed the real one, hence the cut below.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return text;
}

}  // namespace

PromptAnswers::PromptAnswers(Seen seen) : seen_(std::move(seen)) {
    // A second object on the same thread sets no hook: Active() is false, its callback is never
    // called, and the first goes on answering.
    if (current) return;
    hook_ = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    if (hook_) current = this;
}

PromptAnswers::~PromptAnswers() {
    // Only the object that owns the hook clears `current`, so the end of an inactive one leaves
    // the first at work.
    if (!hook_) return;
    UnhookWindowsHookEx(hook_);
    current = nullptr;
}

void PromptAnswers::Expect(const std::vector<ScenarioAnswer>& answers) {
    answers_.assign(answers.begin(), answers.end());
}

LRESULT CALLBACK PromptAnswers::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (current && code == HCBT_ACTIVATE && IsDialog(window)) current->Answer(window);
    // This comes for every window of the thread that is destroyed, controls included; Gone passes
    // over those it does not know.
    if (current && code == HCBT_DESTROYWND) current->Gone(window);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool PromptAnswers::Take(AnswerKind kind, ScenarioAnswer* answer) {
    // Only the front counts. With "yes" and then "choose A" queued, a choice list gets neither,
    // and both stay for later prompts.
    if (answers_.empty() || answers_.front().kind != kind) return false;
    *answer = answers_.front();
    answers_.pop_front();
    return true;
}

void PromptAnswers::Answer(HWND dialog) {
    // Entered before the answering, so an activation that comes meanwhile finds the dialog already
    // handled; those given to Leave stop here too.
    if (!answered_.insert(dialog).second) return;
    SeenPrompt seen;
    seen.text = WindowText(GetDlgItem(dialog, IDC_RUN_PROMPT));
    if (Control(dialog, IDC_RUN_CHOICES, L"ComboBox")) {
        AnswerChoice(dialog, seen);
    } else if (Control(dialog, IDC_RUN_ANSWER, L"Edit")) {
        AnswerText(dialog, seen);
    } else if (Control(dialog, IDC_WAIT_MESSAGE, L"Static") && !GetDlgItem(dialog, IDOK)) {
        // Reported when it goes: its text is set after it shows.
        ScenarioAnswer answer;
        const bool cancel = Take(AnswerKind::CancelWait, &answer);
        // Without a "cancel wait" in front the window is recorded all the same, so that Gone can
        // report how it ended.
        waits_.push_back({dialog, cancel});
        if (cancel) Press(dialog, IDCANCEL);
        return;
    } else {
        AnswerMessageBox(dialog, seen);
    }
    // The press is only posted, so the dialog is still open while the callback runs.
    seen_(seen);
}

void PromptAnswers::AnswerChoice(HWND dialog, SeenPrompt& seen) {
    seen.kind = SeenPrompt::Kind::Choice;
    const HWND list = GetDlgItem(dialog, IDC_RUN_CHOICES);
    ScenarioAnswer answer;
    int button = DefaultButton(dialog);
    if (Take(AnswerKind::Choice, &answer)) {
        seen.scenarioAnswer = true;
        // Starting at -1 searches the whole list; the entry has to match in full, though not in
        // case.
        const LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(answer.text.c_str()));
        if (index == CB_ERR) {
            button = IDCANCEL;
        } else {
            SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
    }
    // Read back from the list, so the report has the entry's own spelling: "draft" that matched
    // "Draft" is reported as "Draft".
    const std::wstring chosen = ChoiceText(list, SendMessageW(list, CB_GETCURSEL, 0, 0));
    seen.answer = button == IDOK ? chosen : ButtonName(button);
    if (seen.scenarioAnswer && button == IDCANCEL) seen.answer += L" (no entry \"" + answer.text + L"\")";
    Press(dialog, button);
}

void PromptAnswers::AnswerText(HWND dialog, SeenPrompt& seen) {
    seen.kind = SeenPrompt::Kind::Text;
    ScenarioAnswer answer;
    if (Take(AnswerKind::Text, &answer)) {
        seen.scenarioAnswer = true;
        SetDlgItemTextW(dialog, IDC_RUN_ANSWER, answer.text.c_str());
    }
    // A typed text is confirmed with OK whatever the default button is.
    const int button = seen.scenarioAnswer ? IDOK : DefaultButton(dialog);
    seen.answer = button == IDOK ? WindowText(GetDlgItem(dialog, IDC_RUN_ANSWER)) : ButtonName(button);
    Press(dialog, button);
}

// A yes-no box takes the next answer when it is yes or no.
void PromptAnswers::AnswerMessageBox(HWND dialog, SeenPrompt& seen) {
    seen.kind = SeenPrompt::Kind::MessageBox;
    seen.caption = WindowText(dialog);
    seen.text = WindowText(GetDlgItem(dialog, kMessageTextId));
    int button = DefaultButton(dialog);
    ScenarioAnswer answer;
    // Both buttons must be there, so a plain OK box leaves a queued "yes" for later. No is tried
    // only when Yes was not in front, so one box takes at most one answer.
    if (GetDlgItem(dialog, IDYES) && GetDlgItem(dialog, IDNO) &&
        (Take(AnswerKind::Yes, &answer) || Take(AnswerKind::No, &answer))) {
        seen.scenarioAnswer = true;
        button = answer.kind == AnswerKind::Yes ? IDYES : IDNO;
    }
    seen.answer = ButtonName(button);
    Press(dialog, button);
}

void PromptAnswers::Gone(HWND window) {
    // Windows reuses handles: a later dialog with the same value would otherwise pass for one
    // already answered.
    answered_.erase(window);
    auto wait = std::find_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.window == window; });
    if (wait == waits_.end()) return;
    SeenPrompt seen;
    seen.kind = SeenPrompt::Kind::Wait;
    // The hook runs before the window is destroyed, so its last message can still be read.
    seen.text = WindowText(GetDlgItem(window, IDC_WAIT_MESSAGE));
    seen.scenarioAnswer = wait->cancelled;
    seen.answer = wait->cancelled ? ButtonName(IDCANCEL) : std::wstring();
    waits_.erase(wait);
    seen_(seen);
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
