/*
 * Answers the modals of a test's thread in two steps. At activation a CBT hook identifies the
 * dialog, matches it against the front of the expectation queue, stores a record and a plan under
 * the same index, and posts that index to a message-only driver window. The modal's own message
 * loop later dispatches the message; then the style is read, the action runs and the button is
 * pressed. The static callbacks reach the script through a thread-local pointer, so the script has
 * to be built on the thread that runs the dialogs. Verify() turns leftover expectations,
 * unexpected records and problems into a test failure.
 */
#include "ModalScript.h"

#include <Dialog.h>

#include <algorithm>
#include <iterator>

namespace mfctest {

namespace {

// Hook and DriverProc get no pointer to the script from Windows, so they look it up here. While it
// is null both just pass their messages on.
thread_local ModalScript* t_script = nullptr;

constexpr wchar_t kDriverClass[] = L"MfcTestModalDriver";
constexpr wchar_t kSeenProperty[] = L"MfcTestModalSeen";
constexpr UINT kActMessage = WM_APP + 0x3A1;
constexpr int kMessageBoxTextId = 0xFFFF;

std::wstring WindowText(HWND window) {
    if (!window) return {};
    // GetWindowTextW counts the terminator in its buffer size, hence the extra character. "Deploy"
    // has length 6, gets a buffer of 7, and is cut back to the 6 characters copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::string Utf8(const std::wstring& text) {
    // The first call has no output buffer and just returns the byte count. The length is passed
    // explicitly, so no terminator is counted; empty text gives size 0 and an empty result.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    // Walks the direct children in z-order, which is also the dialog's tab order; grandchildren
    // are not visited.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

bool HasStyle(HWND window, DWORD style) { return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style; }

bool IsMessageBox(HWND dialog) {
    // The text control's id alone could also occur in another dialog, so a direct child that is an
    // edit or combo box rules the dialog out.
    if (!GetDlgItem(dialog, kMessageBoxTextId)) return false;
    for (HWND child : Children(dialog)) {
        std::wstring name = ClassName(child);
        if (_wcsicmp(name.c_str(), L"Edit") == 0 || _wcsicmp(name.c_str(), L"ComboBox") == 0) return false;
    }
    return true;
}

// The push buttons of a message box that the user can see, in tab order.
std::vector<int> VisibleButtons(HWND box) {
    std::vector<int> buttons;
    for (HWND child : Children(box)) {
        // Tests the button's own style bit, not IsWindowVisible, so the result does not depend on
        // whether the box itself is on screen yet.
        if (_wcsicmp(ClassName(child).c_str(), L"Button") != 0 || !HasStyle(child, WS_VISIBLE)) continue;
        buttons.push_back(GetDlgCtrlID(child));
    }
    return buttons;
}

// Works back from the button ids to the MB_ constant. The order matters: Retry also occurs beside
// Abort, and Cancel in several sets, so the ids that settle the set are tested first. Yes, No and
// Cancel give MB_YESNOCANCEL; an empty list falls through to MB_OK.
UINT ButtonsStyle(const std::vector<int>& buttons) {
    auto has = [&](int id) { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); };
    if (has(IDCONTINUE) || has(IDTRYAGAIN)) return MB_CANCELTRYCONTINUE;
    if (has(IDABORT)) return MB_ABORTRETRYIGNORE;
    if (has(IDYES)) return has(IDCANCEL) ? MB_YESNOCANCEL : MB_YESNO;
    if (has(IDRETRY)) return MB_RETRYCANCEL;
    return has(IDCANCEL) ? MB_OKCANCEL : MB_OK;
}

UINT IconStyle(HWND box) {
    // LoadIconW with a null module returns shared system icons, so the same icon comes back as the
    // same handle and comparing handles is enough. An icon that is none of these four yields 0.
    const std::pair<LPCWSTR, UINT> icons[] = {{IDI_HAND, MB_ICONHAND},
                                              {IDI_QUESTION, MB_ICONQUESTION},
                                              {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                                              {IDI_ASTERISK, MB_ICONASTERISK}};
    for (HWND child : Children(box)) {
        if (_wcsicmp(ClassName(child).c_str(), L"Static") != 0) continue;
        HICON shown = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        if (!shown) continue;
        for (const auto& [resource, style] : icons)
            if (LoadIconW(nullptr, resource) == shown) return style;
    }
    return 0;
}

// The button drawn as the default one; the dialog's DM_GETDEFID can lag behind it.
UINT DefaultButtonStyle(HWND box, const std::vector<int>& buttons) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The low four bits of a button's style hold its type, so they are compared as a number.
        // MB_DEFBUTTON2 is 0x100: the third button, index 2, gives 0x200, which is MB_DEFBUTTON3,
        // and the first gives 0, MB_DEFBUTTON1.
        if ((GetWindowLongPtrW(GetDlgItem(box, buttons[i]), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
            return static_cast<UINT>(i) * MB_DEFBUTTON2;
    }
    return 0;
}

UINT MessageBoxStyle(HWND box) {
    std::vector<int> buttons = VisibleButtons(box);
    // The three parts use separate bits, so they can be joined with OR: Yes/No (0x4) with a
    // question icon (0x20) and the second button as default (0x100) gives 0x124.
    return ButtonsStyle(buttons) | IconStyle(box) | DefaultButtonStyle(box, buttons);
}

// IDCANCEL where the dialog has it (or is ours, which always takes it); else a message box's last
// button, since some boxes (Yes/No) ignore IDCANCEL.
int CloseButton(const ModalRecord& record, HWND dialog) {
    if (!record.messageBox || GetDlgItem(dialog, IDCANCEL)) return IDCANCEL;
    std::vector<int> buttons = VisibleButtons(dialog);
    return buttons.empty() ? IDCANCEL : buttons.back();
}

// One record as one line, for example: message box [Dispatch] "Name already used" style 0x24 -> 7,
// where 7 is IDNO. An answer of 0 means that the script pressed no button.
std::wstring Describe(const ModalRecord& record) {
    std::wstring line;
    if (record.messageBox) {
        wchar_t style[16];
        swprintf(style, 16, L"0x%X", record.style);
        line = L"message box [" + record.caption + L"] \"" + record.text + L"\" style " + style;
    } else {
        line = L"dialog " + (record.templateId ? std::to_wstring(record.templateId) + L" " : std::wstring()) +
               L"[" + record.caption + L"]";
    }
    line += L" -> " + std::to_wstring(record.answer);
    if (!record.expected) line += L" UNEXPECTED";
    if (!record.problem.empty()) line += L" (" + record.problem + L")";
    return line;
}

HWND CreateDriverWindow() {
    // A class name can be registered once per module, so the static keeps the first result for
    // later scripts. A failed registration is kept too, and then no driver window is created.
    static const ATOM registered = [] {
        WNDCLASSW windowClass = {};
        // The class starts with the default procedure because DriverProc is a private member that
        // this free function cannot name; the constructor swaps it in.
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kDriverClass;
        return RegisterClassW(&windowClass);
    }();
    if (!registered) return nullptr;
    // A message-only window is never shown or activated, so it cannot disturb the focus of the
    // dialogs under test.
    return CreateWindowExW(0, kDriverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

ModalScript::ModalScript() {
    // The driver window and t_script are in place before the hook is set, because the hook may
    // fire on the next activation and needs both.
    m_driver = CreateDriverWindow();
    if (m_driver) SetWindowLongPtrW(m_driver, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DriverProc));
    t_script = this;
    // Limited to the current thread, so dialogs of other threads are not seen. On failure m_hook
    // stays null, which Installed() reports.
    m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
}

ModalScript::~ModalScript() {
    // The hook goes first so that no new modal is seen during teardown. Verify() below needs just
    // the recorded data, not the window or the hook.
    if (m_hook) UnhookWindowsHookEx(m_hook);
    if (t_script == this) t_script = nullptr;
    if (m_driver) DestroyWindow(m_driver);
    if (!m_verified) {
        ::testing::AssertionResult result = Verify();
        // A destructor cannot return a result, so the failure is added to the running test without
        // stopping it.
        if (!result) ADD_FAILURE() << "ModalScript went unverified: " << result.message();
    }
}

ModalScript& ModalScript::ExpectDialog(UINT templateId, DialogAction action, int button) {
    Expectation expectation;
    // The caption stays empty and so matches any; the template id alone decides.
    expectation.templateId = templateId;
    expectation.action = std::move(action);
    expectation.button = button;
    m_expectations.push_back(std::move(expectation));
    return *this;
}

ModalScript& ModalScript::ExpectDialog(const std::wstring& caption, DialogAction action, int button) {
    Expectation expectation;
    // Here templateId stays unset, so a CDialog of this library can match by its caption as well
    // as a foreign dialog.
    expectation.caption = caption;
    expectation.action = std::move(action);
    expectation.button = button;
    m_expectations.push_back(std::move(expectation));
    return *this;
}

ModalScript& ModalScript::ExpectMessageBox(int button, const std::wstring& caption,
                                           const std::wstring& text) {
    Expectation expectation;
    expectation.messageBox = true;
    expectation.caption = caption;
    expectation.text = text;
    expectation.button = button;
    m_expectations.push_back(std::move(expectation));
    return *this;
}

std::vector<ModalRecord> ModalScript::MessageBoxes() const {
    std::vector<ModalRecord> boxes;
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(boxes),
                 [](const ModalRecord& record) { return record.messageBox; });
    return boxes;
}

std::wstring ModalScript::Summary() const {
    std::wstring summary;
    for (const ModalRecord& record : m_records) summary += Describe(record) + L"\n";
    for (const Expectation& expectation : m_expectations) {
        summary += L"never came: ";
        summary += expectation.messageBox ? L"message box" : L"dialog";
        if (expectation.templateId) summary += L" " + std::to_wstring(*expectation.templateId);
        if (!expectation.caption.empty()) summary += L" [" + expectation.caption + L"]";
        if (!expectation.text.empty()) summary += L" \"" + expectation.text + L"\"";
        summary += L"\n";
    }
    return summary.empty() ? L"(no modal)\n" : summary;
}

::testing::AssertionResult ModalScript::Verify() {
    // Set whatever the outcome, so the destructor does not report the same failure twice. It also
    // silences the destructor for modals that come later, so call Verify() after the last one.
    m_verified = true;
    bool clean = m_expectations.empty();
    for (const ModalRecord& record : m_records) clean = clean && record.expected && record.problem.empty();
    if (clean) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "modals not as scripted:\n" << Utf8(Summary());
}

LRESULT CALLBACK ModalScript::Hook(int code, WPARAM wParam, LPARAM lParam) {
    // For HCBT_ACTIVATE wParam is the window about to be activated. The code goes on to the next
    // hook in any case, since a nonzero return here would block the activation.
    if (code == HCBT_ACTIVATE && t_script) t_script->Seen(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool ModalScript::Matches(const Expectation& expectation, const ModalRecord& record) {
    // The kind has to agree first, so a message box never uses up an ExpectDialog entry, even one
    // with the same caption. After that, an unset id or empty string matches anything.
    if (expectation.messageBox != record.messageBox) return false;
    if (expectation.templateId && *expectation.templateId != record.templateId) return false;
    if (!expectation.caption.empty() && expectation.caption != record.caption) return false;
    return expectation.text.empty() || expectation.text == record.text;
}

void ModalScript::Seen(HWND dialog) {
    // The hook also sees windows of other programs that this thread hands the activation to
    // when its own dialog goes; those are never acted on.
    if (GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId()) return;
    // The mark keeps a dialog from being recorded again when it is reactivated, for instance after
    // a message box it opened has closed.
    if (ClassName(dialog) != L"#32770" || GetPropW(dialog, kSeenProperty)) return;
    bool ours = GetPropW(dialog, CDialog::kDialogTemplateProperty) != nullptr;
    if (ours && !GetPropW(dialog, CDialog::kModalDialogProperty)) return;
    // Child dialogs (pages) are never activated; a top-level one is seen once, however often.
    SetPropW(dialog, kSeenProperty, reinterpret_cast<HANDLE>(1));

    ModalRecord record;
    record.caption = WindowText(dialog);
    record.templateId =
        static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropW(dialog, CDialog::kDialogTemplateProperty)));
    // A CDialog with a template id is never taken for a message box, whatever controls it has.
    record.messageBox = record.templateId == 0 && IsMessageBox(dialog);
    if (record.messageBox) {
        record.text = WindowText(GetDlgItem(dialog, kMessageBoxTextId));
    }
    Expectation plan;
    // Just the front entry is compared. An unexpected modal leaves the queue as it was, so the
    // scripted one can still match when it comes later.
    if (!m_expectations.empty() && Matches(m_expectations.front(), record)) {
        record.expected = true;
        plan = std::move(m_expectations.front());
        m_expectations.pop_front();
    }
    m_records.push_back(record);
    // Pushed for unexpected modals too, as an empty plan, so that m_plans[i] belongs to
    // m_records[i]. The posted index relies on this.
    m_plans.push_back(std::move(plan));
    // Acted on from the dialog's own loop, once it is fully up.
    PostMessageW(m_driver, kActMessage, reinterpret_cast<WPARAM>(dialog),
                 static_cast<LPARAM>(m_records.size() - 1));
}

LRESULT CALLBACK ModalScript::DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kActMessage && t_script) {
        t_script->Act(reinterpret_cast<HWND>(wParam), static_cast<std::size_t>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ModalScript::Act(HWND dialog, std::size_t index) {
    if (index >= m_records.size()) return;
    // The dialog may have gone between the post and this call. The answer stays 0 and the problem
    // makes Verify() fail.
    if (!IsWindow(dialog)) {
        m_records[index].problem = L"closed before the script acted on it";
        return;
    }
    // Read now, not at activation: the box chooses its default button last.
    if (m_records[index].messageBox) m_records[index].style = MessageBoxStyle(dialog);
    // An unexpected modal has a default plan whose button is IDOK, so that plan is not used and
    // CloseButton picks a way out.
    int button = m_records[index].expected ? m_plans[index].button : CloseButton(m_records[index], dialog);
    if (m_records[index].expected && m_plans[index].action) {
        // Copied: the action may open modals that grow the records.
        DialogAction action = m_plans[index].action;
        // Runs to its end here. A modal it opens has its own loop, which dispatches the next
        // driver message and re-enters Act with a higher index before this call returns. The
        // vectors may be reallocated meanwhile, so they are indexed afresh afterwards.
        action(dialog);
    }
    if (button == 0 || !IsWindow(dialog)) return;
    // May be null, as a dialog can accept IDCANCEL without having such a button; the command is
    // then posted with no control handle.
    HWND control = GetDlgItem(dialog, button);
    if (control && !IsWindowEnabled(control)) {
        m_records[index].problem =
            L"button " + std::to_wstring(button) + L" is disabled; closed with IDCANCEL";
        // Pressing a disabled button would not be possible for a user, so the dialog is cancelled
        // instead, which lets its loop end, and the problem fails Verify().
        button = IDCANCEL;
        control = GetDlgItem(dialog, IDCANCEL);
    }
    m_records[index].answer = button;
    // Posted, not sent, so Act returns first and the dialog handles the command from its own loop.
    // A handler that opens another modal then does not run inside Act.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

}  // namespace mfctest
