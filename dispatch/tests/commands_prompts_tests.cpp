// The prompts of a running action, answered as a user answers them: the edit box and the choice
// list (run-time dialogs over the client's window) and the yes-no box. Each answer lands in the
// run-time variable and a later command of the action reads it back; answers are kept as the
// user gave them, whatever characters they hold.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChangedStringFile.h"
#include "DialogResources.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "commands_runtime_fixture.h"

namespace runtimetest {
namespace {

using mfctest::ModalScript;

// What a run-time dialog showed when it came up.
struct Shown {
    std::wstring prompt;
    std::wstring answerField;
    std::vector<std::wstring> choices;
    int selection = -2;
    HWND owner = nullptr;
};

Shown ReadDialog(HWND dialog) {
    Shown shown;
    shown.prompt = mfctest::GetText(dialog, IDC_RUN_PROMPT);
    if (GetDlgItem(dialog, IDC_RUN_ANSWER)) shown.answerField = mfctest::GetText(dialog, IDC_RUN_ANSWER);
    if (GetDlgItem(dialog, IDC_RUN_CHOICES)) {
        shown.choices = mfctest::ComboItems(dialog, IDC_RUN_CHOICES);
        shown.selection = mfctest::ComboSelection(dialog, IDC_RUN_CHOICES);
    }
    shown.owner = GetWindow(dialog, GW_OWNER);
    return shown;
}

class PromptTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        AddVariable(L"Dept", Variable::VarTypeStaticString, L"R&D");
        AddVariable(L"Other", Variable::VarTypeStaticString, L"EXPANDED");
        answer_ = &AddVariable(L"Answer", Variable::VarTypeRuntimeVariable, L"old");
    }

    // A message box command after the prompt shows what the answer became.
    void ReadAnswerBack() { run_.Add<CmdOkMsgBox>().Set(L"[%Answer%]"); }

    Variable* answer_ = nullptr;
};

TEST_F(PromptTest, EditBoxStoresTheTypedTextAndAfterCancelAnEmptyOne) {
    struct Case {
        const wchar_t* variable;
        int button;
        const wchar_t* stored;
    } cases[] = {
        {L"Answer", IDOK, L"Oslo"},
        {L"Answer", IDCANCEL, L""},
        {L"Gone", IDOK, L"old"},  // a variable the action no longer has: the answer is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(std::wstring(c.variable) + L" " + std::to_wstring(c.button)));
        run_.action.Commands().clear();
        answer_->SetValue(L"old");
        run_.Add<CmdEditBox>().Set(c.variable, L"Where does %Dept% ship to? & when");
        ReadAnswerBack();
        Shown shown;
        ModalScript script;
        script.ExpectDialog(
            IDD_RUN_EDIT_BOX,
            [&](HWND dialog) {
                shown = ReadDialog(dialog);
                mfctest::SetText(dialog, IDC_RUN_ANSWER, L"Oslo");
            },
            c.button);
        script.ExpectMessageBox(IDOK, L"Dispatch", L"[" + std::wstring(c.stored) + L"]");

        EXPECT_TRUE(run_.Run());

        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(c.stored, std::wstring(answer_->GetValue()));
        // A value's ampersand is doubled so that it shows as itself; the prompt's own stays.
        EXPECT_EQ(L"Where does R&&D ship to? & when", shown.prompt);
        EXPECT_EQ(L"", shown.answerField);
        EXPECT_EQ(client_.Get(), shown.owner);
    }
}

TEST_F(PromptTest, ChoiceListShowsTheExpandedChoicesSortedAndStoresTheChosenOne) {
    struct Case {
        const wchar_t* what;
        int select;  // -2: leave the selection as it opened
        int button;
        const wchar_t* stored;
    } cases[] = {
        {L"OK as opened", -2, IDOK, L"a"},
        {L"the last entry", 2, IDOK, L"c R&D"},
        {L"Cancel", 1, IDCANCEL, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        run_.action.Commands().clear();
        answer_->SetValue(L"old");
        run_.Add<CmdComboBox>().Set(L"Answer", L"Pick one for %Dept%", {L"b", L"c %Dept%", L"a"});
        ReadAnswerBack();
        Shown shown;
        ModalScript script;
        script.ExpectDialog(
            IDD_RUN_COMBO_BOX,
            [&](HWND dialog) {
                shown = ReadDialog(dialog);
                if (c.select != -2) mfctest::SelectCombo(dialog, IDC_RUN_CHOICES, c.select);
            },
            c.button);
        script.ExpectMessageBox(IDOK, L"Dispatch", L"[" + std::wstring(c.stored) + L"]");

        EXPECT_TRUE(run_.Run());

        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(c.stored, std::wstring(answer_->GetValue()));
        EXPECT_EQ(L"Pick one for R&&D", shown.prompt);
        // The choices' values are not doubled: they are list entries, not labels.
        EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c R&D"}), shown.choices);
        EXPECT_EQ(0, shown.selection);
        EXPECT_EQ(client_.Get(), shown.owner);
    }
}

// Records every read of a combo box entry by index that names no entry.
class NoEntryReads {
  public:
    NoEntryReads() : hook_(SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId())) {
        t_reads = &reads_;
    }
    ~NoEntryReads() {
        if (hook_) UnhookWindowsHookEx(hook_);
        t_reads = nullptr;
    }
    NoEntryReads(const NoEntryReads&) = delete;
    NoEntryReads& operator=(const NoEntryReads&) = delete;
    bool Installed() const { return hook_ != nullptr; }
    int Count() const { return reads_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && t_reads &&
            (call->message == CB_GETLBTEXT || call->message == CB_GETLBTEXTLEN) &&
            static_cast<int>(call->wParam) < 0)
            ++*t_reads;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline thread_local int* t_reads = nullptr;
    HHOOK hook_;
    int reads_ = 0;
};

TEST_F(PromptTest, ChoiceListOkWithoutASelectionStoresAnEmptyAnswerAndReadsNoEntry) {
    struct Case {
        const wchar_t* what;
        std::vector<CString> choices;
    } cases[] = {
        {L"the selection taken away", {L"a", L"b"}},
        {L"no choices at all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        run_.action.Commands().clear();
        answer_->SetValue(L"old");
        run_.Add<CmdComboBox>().Set(L"Answer", L"Pick one", c.choices);
        ReadAnswerBack();
        NoEntryReads reads;
        ASSERT_TRUE(reads.Installed());
        int selection = -2;
        ModalScript script;
        script.ExpectDialog(IDD_RUN_COMBO_BOX, [&](HWND dialog) {
            mfctest::SelectCombo(dialog, IDC_RUN_CHOICES, -1);
            selection = mfctest::ComboSelection(dialog, IDC_RUN_CHOICES);
        });
        script.ExpectMessageBox(IDOK, L"Dispatch", L"[]");

        EXPECT_TRUE(run_.Run());

        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(-1, selection);
        EXPECT_EQ(L"", std::wstring(answer_->GetValue()));
        EXPECT_EQ(0, reads.Count()) << "entry -1 was read";
    }
}

TEST_F(PromptTest, AnswersAreKeptAsGivenInTheVariableAndInLaterTexts) {
    // What a user may type, or what a choice may hold when its value comes from a file or the vault.
    const std::wstring answers[] = {
        L"%Other%",
        L"50%",
        L"100%%",
        L"..\\..\\Windows\\win.ini",
        L"\"C:\\Temp\\a b.txt\" /x",
        L"a & b | c",
        L"first line\r\nsecond line",
        L"lone\nfeed",
    };
    Variable& source = AddVariable(L"Source", Variable::VarTypeRuntimeVariable);
    for (const std::wstring& answer : answers) {
        SCOPED_TRACE(Narrow(answer));
        // Typed into the edit box: a single-line field keeps no line break that a user could type.
        const bool typeable = answer.find_first_of(L"\r\n") == std::wstring::npos;
        struct Prompt {
            UINT dialog;
            std::function<void(HWND)> answer;
        };
        std::vector<Prompt> prompts;
        if (typeable)
            prompts.push_back(
                {IDD_RUN_EDIT_BOX, [&](HWND d) { mfctest::SetText(d, IDC_RUN_ANSWER, answer); }});
        // The only choice, its value brought in by a reference.
        prompts.push_back({IDD_RUN_COMBO_BOX, {}});
        for (const Prompt& prompt : prompts) {
            run_.action.Commands().clear();
            answer_->SetValue(L"old");
            source.SetValue(answer.c_str());
            if (prompt.dialog == IDD_RUN_EDIT_BOX)
                run_.Add<CmdEditBox>().Set(L"Answer", L"Type");
            else
                run_.Add<CmdComboBox>().Set(L"Answer", L"Pick", {L"%Source%"});
            ReadAnswerBack();
            ModalScript script;
            script.ExpectDialog(prompt.dialog, prompt.answer);
            script.ExpectMessageBox(IDOK, L"Dispatch", L"[" + answer + L"]");

            EXPECT_TRUE(run_.Run());

            EXPECT_TRUE(script.Verify()) << prompt.dialog;
            EXPECT_EQ(answer, std::wstring(answer_->GetValue())) << prompt.dialog;
        }
    }
}

TEST_F(PromptTest, YesNoBoxStoresTheValueOfTheAnswerAsStored) {
    struct Case {
        bool clientWindow;
        int button;
        const wchar_t* stored;
    } cases[] = {
        {true, IDYES, L"go %Other%"},
        {true, IDNO, L"stay"},
        // Without a window to own it, the box stays on top of every window.
        {false, IDYES, L"go %Other%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientWindow) + " " + std::to_string(c.button));
        run_.action.Commands().clear();
        answer_->SetValue(L"old");
        run_.context.parentWindow = c.clientWindow ? client_.Get() : nullptr;
        run_.Add<CmdYesNoBox>().Set(L"Answer", L"Deploy %Dept%?", L"go %Other%", L"stay");
        ReadAnswerBack();
        BoxWindows windows;
        ASSERT_TRUE(windows.Installed());
        ModalScript script;
        script.ExpectMessageBox(c.button, L"Dispatch");
        script.ExpectMessageBox(IDOK, L"Dispatch", L"[" + std::wstring(c.stored) + L"]");

        EXPECT_TRUE(run_.Run());

        ASSERT_TRUE(script.Verify());
        EXPECT_EQ(UINT(MB_YESNO), script.Records()[0].style) << Narrow(script.Summary());
        EXPECT_EQ(c.stored, std::wstring(answer_->GetValue()));
        ASSERT_EQ(2u, windows.Boxes().size());
        // The prompt is a message box's text: its values' ampersands stay single.
        EXPECT_EQ(L"Deploy R&D?", windows.Boxes()[0].text);
        EXPECT_EQ(c.clientWindow ? client_.Get() : nullptr, windows.Boxes()[0].owner);
        EXPECT_EQ(!c.clientWindow, windows.Boxes()[0].topmost);
    }
}

TEST_F(PromptTest, ChoiceListIsLocalisedFromItsSectionAndTheEditBoxKeepsItsTemplateTexts) {
    standin::ChangedStringFile strings(L"Omvar");
    ASSERT_TRUE(strings.Change(L"CRunComboBoxDlg", 0, L"Make a choice")) << Narrow(strings.Path());
    ASSERT_TRUE(strings.Change(L"CRunComboBoxDlg", IDOK, L"Take it"));
    ASSERT_TRUE(strings.Change(L"CRunEditBoxDlg", 0, L"Localised"));
    ASSERT_TRUE(strings.Change(L"CRunEditBoxDlg", IDOK, L"Localised"));
    run_.Add<CmdComboBox>().Set(L"Answer", L"Pick", {L"a"});
    run_.Add<CmdEditBox>().Set(L"Answer", L"Type");
    auto caption = [](HWND dialog) {
        wchar_t text[64] = {};
        GetWindowTextW(dialog, text, 64);
        return std::wstring(text);
    };
    std::wstring comboCaption, comboOk, editCaption, editOk;
    ModalScript script;
    script.ExpectDialog(IDD_RUN_COMBO_BOX, [&](HWND dialog) {
        comboCaption = caption(dialog);
        comboOk = mfctest::GetText(dialog, IDOK);
    });
    script.ExpectDialog(IDD_RUN_EDIT_BOX, [&](HWND dialog) {
        editCaption = caption(dialog);
        editOk = mfctest::GetText(dialog, IDOK);
    });

    EXPECT_TRUE(run_.Run());

    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(L"Make a choice", comboCaption);
    EXPECT_EQ(L"Take it", comboOk);
    EXPECT_EQ(L"EditBox", editCaption);
    EXPECT_EQ(L"OK", editOk);
}

}  // namespace
}  // namespace runtimetest
