// The editors of the flow commands (label, jump, wait, send message, edit box, combo box, yes-no
// box): each command's fields through its editor and back through its record, full-length
// fields, the prompt editors' variable choice after the variables editor, and the kind of a
// send-message recipient.
#include <ModalScript.h>
#include <UserActions.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Archive.h"
#include "DialogResources.h"
#include "EditActionDlg.h"
#include "File.h"
#include "FlowEditorIds.h"
#include "JumpCommands.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "WaitCommand.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// Opens the editors of seven command types under a dialog script and compares each command's
// stored fields and list text with expected strings. The RoundTrips table drives the main test,
// which runs a row through Cancel, OK and the record, and RoundTripGroup hands the same rows to
// the shared round-trip tests. Fields and Join turn a command into one comparable string. The rows
// count on ArrangeFlow having set up the variables, the vault's recipients and LabelNameList, a
// global list that is refilled for each test because confirming the label editor can add to it.
// The remaining tests cover defaults, long input, variable choice and recipient names.
std::wstring Join(const std::vector<CString>& texts) {
    std::wstring joined;
    for (const CString& text : texts) joined += L"[" + std::wstring(text.GetString()) + L"]";
    return joined;
}

// The stored fields of a flow command, "|" between two.
std::wstring Fields(const Cmd& command) {
    // Makes a std::wstring of each CString, so that the pieces below are joined with + as strings.
    auto s = [](const CString& text) { return std::wstring(text.GetString()); };
    // The type number alone decides the static_cast in each branch, so a new case has to name the
    // class that reports that type.
    switch (command.GetType()) {
        case Cmd::TypeLabel:
            return s(command.GetText());
        case Cmd::TypeJump: {
            const auto& jump = static_cast<const CmdJump&>(command);
            // The operator goes in as its number: a jump on operator 6 with an empty second
            // operand reads "6|%B%||Later|nocase".
            return std::to_wstring(jump.GetOperator()) + L"|" + s(jump.GetFirst()) + L"|" + s(jump.GetSecond()) +
                   L"|" + s(jump.GetLabel()) + L"|" + (jump.GetNoCase() ? L"nocase" : L"case");
        }
        case Cmd::TypeWait: {
            const auto& wait = static_cast<const CmdWait&>(command);
            return std::to_wstring(wait.GetCondition()) + L"|" + s(wait.GetTarget());
        }
        case Cmd::TypeSendMsg: {
            const auto& send = static_cast<const CmdSendMsg&>(command);
            // Join puts brackets around each name, so two names differ from one that contains a
            // separator; an empty list adds nothing, as in "[Ann]||S|M".
            return Join(send.GetUsers()) + L"|" + Join(send.GetGroups()) + L"|" + s(send.GetSubject()) + L"|" +
                   s(send.GetMessageText());
        }
        case Cmd::TypeEditBox: {
            const auto& box = static_cast<const CmdEditBox&>(command);
            return s(box.GetVariableName()) + L"|" + s(box.GetPrompt());
        }
        case Cmd::TypeComboBox: {
            const auto& box = static_cast<const CmdComboBox&>(command);
            // The brackets make blanks and line feeds inside a choice visible in the comparison,
            // for instance "[x][ y ]".
            return s(box.GetVariableName()) + L"|" + s(box.GetPrompt()) + L"|" + Join(box.GetChoices());
        }
        case Cmd::TypeYesNoBox: {
            const auto& box = static_cast<const CmdYesNoBox&>(command);
            return s(box.GetVariableName()) + L"|" + s(box.GetPrompt()) + L"|" + s(box.GetYesValue()) + L"|" +
                   s(box.GetNoValue());
        }
        default:
            return L"?";
    }
}

// The command written to a record and read back as the action reader does.
std::unique_ptr<Cmd> ReadBack(Cmd& command, Action* owner) {
    CMemFile file;
    {
        CArchive store(&file, CArchive::store);
        command.Serialize(store);
        // Flushes the archive's buffer into the memory file; rewinding and loading before this
        // could meet an incomplete record.
        store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    unsigned type = 0;
    // Takes the type number off the front of the record; the Serialize call of the new command
    // goes on from there. An unknown type gives a null result.
    load >> type;
    auto copy = Cmd::Create(type, owner);
    if (copy) copy->Serialize(load);
    return copy;
}

// Looks the entry up by its full shown text, prefix included, such as "User:Ann". Selecting adds
// to what is already selected, so two calls leave two recipients. A missing entry ends this helper
// only; the calling handler carries on.
void SelectListText(HWND dialog, int id, const std::wstring& text) {
    const int index = IndexOf(mfctest::ListItems(dialog, id), text);
    ASSERT_GE(index, 0) << Narrow(text);
    mfctest::SelectList(dialog, id, index);
}

// The variables of the prompt editors' choice and of the insert menu.
void AddVariable(Action& action, const wchar_t* name, unsigned type) {
    auto variable = std::make_unique<Variable>();
    variable->SetName(name);
    variable->SetType(type);
    action.Variables().push_back(std::move(variable));
}

// Clears first, so it can be called again after a test has changed the variables. The order
// matters: tests address Answer as row 0 and Choice as row 1 of the variables editor.
void AddFlowVariables(Action& action) {
    action.Variables().clear();
    AddVariable(action, L"Answer", Variable::VarTypeRuntimeVariable);
    AddVariable(action, L"Choice", Variable::VarTypeRuntimeVariable);
    // A static string, so the prompt editors do not offer it as a target, though its name can
    // still be used in a value as %PartNo%.
    AddVariable(action, L"PartNo", Variable::VarTypeStaticString);
}

// The labels a jump may go to, and the vault's recipients of a message.
void ArrangeFlow(Action& action, standin::VaultModel& model) {
    AddFlowVariables(action);
    // The list is global and outlives a test, so names added by an earlier label editor have to go
    // before the two known ones are put in.
    LabelNameList.RemoveAll();
    LabelNameList.AddTail(L"Start");
    LabelNameList.AddTail(L"End");
    // "Ann" exists in the vault while the "Gone" of the send-message row is deliberately never
    // added.
    ASSERT_NE(0, model.AddUser(L"Ann"));
    ASSERT_NE(0, model.AddGroup(L"Designers"));
}

class FlowEditorsTest : public VaultTest {
  protected:
    // The base class comes first, because Model() reaches through the client that it creates.
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(1, L"Release");
        ArrangeFlow(*action_, Model());
    }
    void AddVariables() { AddFlowVariables(*action_); }

    // Opens the command's editor; `act` runs in it, then `button` closes it. The command's answer.
    bool Edit(Cmd& command, UINT templateId, const std::function<void(HWND)>& act, int button = IDOK,
              const std::function<void(ModalScript&)>& inside = {}) {
        ModalScript script;
        // The outer editor is announced first and the dialogs opened from it afterwards, all
        // before the modal call below.
        script.ExpectDialog(templateId, act, button);
        if (inside) inside(script);
        // The vault has to be set before the editor opens, since the send-message editor lists the
        // vault's users and groups.
        command.SetVault(vault_);
        const bool confirmed = command.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        return confirmed;
    }

    // The commands in the tests keep a raw pointer to this action; as a fixture member it outlives
    // those local commands.
    std::unique_ptr<Action> action_;
};

// One editor session with its expected results. `make` is called anew for the Cancel run and for
// the OK run, so neither sees the other's changes.
struct RoundTrip {
    const char* name;
    std::function<std::unique_ptr<Cmd>(Action*)> make;  // the command with its stored values
    UINT templateId;
    std::function<void(HWND)> act;  // what the user changes
    std::wstring fields;            // after OK
    std::wstring text;              // the list text after OK
    std::wstring fieldsAfterCancel;  // empty: as stored
};

std::vector<RoundTrip> RoundTrips() {
    return {
        {"label",
         [](Action* owner) {
             auto label = std::make_unique<CmdLabel>(owner);
             // A label has its text as its only field, which is why the expected fields and list
             // text of this row are the same.
             label->SetText(L"Start");
             return label;
         },
         IDD_LABEL_EDITOR, [](HWND dialog) { mfctest::SetText(dialog, IDC_LABEL_NAME, L"Finish"); }, L"Finish",
         L"Finish"},
        {"jump",
         [](Action* owner) {
             auto jump = std::make_unique<CmdJump>(owner);
             // The last argument means "ignore case", the opposite of the check box: false here
             // shows up as Match Case checked.
             jump->Set(CmdJump::OperatorEqual, L"%A%", L"x", L"Start", false);
             return jump;
         },
         IDD_JUMP_EDITOR,
         [](HWND dialog) {
             EXPECT_TRUE(mfctest::IsChecked(dialog, IDC_JUMP_EQUAL));
             EXPECT_TRUE(mfctest::IsChecked(dialog, IDC_JUMP_MATCH_CASE));
             EXPECT_EQ(L"Start", mfctest::GetText(dialog, IDC_JUMP_LABEL));
             mfctest::SetText(dialog, IDC_JUMP_FIRST, L"%B%");
             // An existence test needs no second operand, so the field, its menu and the case box
             // are disabled. At OK the second operand "x" is stored empty and the command becomes
             // nocase, although it started out as case-sensitive.
             mfctest::ChooseRadio(dialog, IDC_JUMP_EXISTS_IN_VAULT);
             EXPECT_FALSE(mfctest::IsChecked(dialog, IDC_JUMP_EQUAL));
             EXPECT_FALSE(mfctest::IsEnabled(dialog, IDC_JUMP_SECOND));
             EXPECT_FALSE(mfctest::IsEnabled(dialog, IDC_JUMP_SECOND_MENU));
             EXPECT_FALSE(mfctest::IsEnabled(dialog, IDC_JUMP_MATCH_CASE));
             // Not one of the listed labels: the combo also accepts a name typed freely.
             mfctest::SetText(dialog, IDC_JUMP_LABEL, L"Later");
         },
         L"6|%B%||Later|nocase", L"IF %B% EXISTS IN VAULT  NO_CASE THEN GOTO Later"},
        {"jump back to a comparison",
         [](Action* owner) {
             auto jump = std::make_unique<CmdJump>(owner);
             jump->Set(CmdJump::OperatorExistsAsFile, L"C:\\a", L"", L"end", true);
             return jump;
         },
         IDD_JUMP_EDITOR,
         [](HWND dialog) {
             EXPECT_FALSE(mfctest::IsEnabled(dialog, IDC_JUMP_SECOND));
             // The stored label is found whatever its case, and shown as listed.
             EXPECT_EQ(L"End", mfctest::GetText(dialog, IDC_JUMP_LABEL));
             // Going back to a comparison enables the second operand again. In the expected
             // "3|C:\a|3|End|case" the first 3 is the operator and the second is the operand typed
             // below.
             mfctest::ChooseRadio(dialog, IDC_JUMP_GREATER_OR_EQUAL);
             EXPECT_FALSE(mfctest::IsChecked(dialog, IDC_JUMP_EXISTS_LOCAL));
             EXPECT_TRUE(mfctest::IsEnabled(dialog, IDC_JUMP_SECOND));
             mfctest::SetText(dialog, IDC_JUMP_SECOND, L"3");
             mfctest::SetCheck(dialog, IDC_JUMP_MATCH_CASE, true);
         },
         L"3|C:\\a|3|End|case", L"IF C:\\a >= 3 THEN GOTO End"},
        {"wait",
         [](Action* owner) {
             auto wait = std::make_unique<CmdWait>(owner);
             wait->Set(L"C:\\a.txt", CmdWait::ConditionFileCreated);
             return wait;
         },
         IDD_WAIT_EDITOR,
         [](HWND dialog) {
             EXPECT_EQ(L"File is created", mfctest::GetText(dialog, IDC_WAIT_CONDITION));
             EXPECT_EQ(L"Filename:", mfctest::GetText(dialog, IDC_WAIT_TARGET_LABEL));
             // The caption of the target field follows the condition at once. The list text names
             // the condition but not the target, so only the fields string shows that the registry
             // path was taken.
             SelectComboText(dialog, IDC_WAIT_CONDITION, L"Registry value is set");
             EXPECT_EQ(L"Registry value:", mfctest::GetText(dialog, IDC_WAIT_TARGET_LABEL));
             mfctest::SetText(dialog, IDC_WAIT_TARGET, L"HKEY_CURRENT_USER\\Software\\X\\Y");
         },
         L"2|HKEY_CURRENT_USER\\Software\\X\\Y", L"WAIT until Registry value is set"},
        {"send message",
         [](Action* owner) {
             auto send = std::make_unique<CmdSendMsg>(owner);
             send->Set({L"Ann", L"Gone"}, {}, L"S", L"M");
             return send;
         },
         IDD_SEND_MESSAGE_EDITOR,
         [](HWND dialog) {
             EXPECT_TRUE(mfctest::IsEnabled(dialog, IDOK));
             // Ann is still selected from the stored command, so the group is added beside her.
             // The list text is subject and message with nothing between them: "Hello" and "World"
             // give "HelloWorld".
             SelectListText(dialog, IDC_SEND_RECIPIENTS, L"Group:Designers");
             mfctest::SetText(dialog, IDC_SEND_SUBJECT, L"Hello");
             mfctest::SetText(dialog, IDC_SEND_MESSAGE, L"World");
         },
         L"[Ann]|[Designers]|Hello|World", L"HelloWorld",
         // A name the vault no longer has leaves the command as the editor opens.
         L"[Ann]||S|M"},
        {"edit box",
         [](Action* owner) {
             auto box = std::make_unique<CmdEditBox>(owner);
             box->Set(L"Answer", L"Name?");
             return box;
         },
         IDD_EDIT_BOX_EDITOR,
         [](HWND dialog) {
             EXPECT_EQ((std::vector<std::wstring>{L"Answer", L"Choice"}),
                       mfctest::ComboItems(dialog, IDC_EDIT_BOX_VARIABLE));
             EXPECT_EQ(L"Answer", mfctest::GetText(dialog, IDC_EDIT_BOX_VARIABLE));
             SelectComboText(dialog, IDC_EDIT_BOX_VARIABLE, L"Choice");
             mfctest::SetText(dialog, IDC_PROMPT_TEXT, L"Part?");
         },
         L"Choice|Part?", L"Choice"},
        {"combo box",
         [](Action* owner) {
             auto box = std::make_unique<CmdComboBox>(owner);
             box->Set(L"Answer", L"Pick", {L"a", L"b"});
             return box;
         },
         IDD_COMBO_BOX_EDITOR,
         [](HWND dialog) {
             // Stored choices are shown one to a line, separated by a carriage return and line
             // feed.
             EXPECT_EQ(L"a\r\nb", mfctest::GetText(dialog, IDC_COMBO_BOX_CHOICES));
             SelectComboText(dialog, IDC_COMBO_BOX_VARIABLE, L"Choice");
             mfctest::SetText(dialog, IDC_PROMPT_TEXT, L"Which?");
             // A blank line goes, blanks around a choice stay, a lone line feed stays inside.
             mfctest::SetText(dialog, IDC_COMBO_BOX_CHOICES, L"x\r\n  \r\n y \n\rz\nw");
         },
         L"Choice|Which?|[x][ y ][z\nw]", L"Choice = x |  y  | z\nw | "},
        {"yes-no box",
         [](Action* owner) {
             auto box = std::make_unique<CmdYesNoBox>(owner);
             box->Set(L"Answer", L"Sure?", L"Y", L"N");
             return box;
         },
         IDD_YES_NO_BOX_EDITOR,
         [](HWND dialog) {
             EXPECT_EQ(L"Y", mfctest::GetText(dialog, IDC_YES_NO_YES));
             SelectComboText(dialog, IDC_YES_NO_VARIABLE, L"Choice");
             // The line break in the prompt must come back unchanged, as must %PartNo% below,
             // which is stored as typed and not replaced by a value.
             mfctest::SetText(dialog, IDC_PROMPT_TEXT, L"Really?\r\nSure?");
             mfctest::SetText(dialog, IDC_YES_NO_YES, L"%PartNo%");
             mfctest::SetText(dialog, IDC_YES_NO_NO, L"no");
         },
         L"Choice|Really?\r\nSure?|%PartNo%|no", L"Choice = %PartNo% || no"},
    };
}

TEST_F(FlowEditorsTest, EachEditorTakesItsFieldsThroughOkCancelAndTheRecord) {
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        auto cancelled = c.make(action_.get());
        // Taken before the editor opens, as opening alone may already change the fields of the
        // send-message command.
        const std::wstring stored = Fields(*cancelled), storedText = cancelled->GetText().GetString();
        // The same changes are made as in the OK run, so Cancel really has something to throw
        // away.
        EXPECT_FALSE(Edit(*cancelled, c.templateId, c.act, IDCANCEL));
        // An empty fieldsAfterCancel stands for "as stored"; the send-message row is the one that
        // sets it.
        EXPECT_EQ(Narrow(c.fieldsAfterCancel.empty() ? stored : c.fieldsAfterCancel), Narrow(Fields(*cancelled)));
        EXPECT_EQ(Narrow(storedText), Narrow(cancelled->GetText().GetString()));

        auto command = c.make(action_.get());
        EXPECT_TRUE(Edit(*command, c.templateId, c.act));
        EXPECT_EQ(Narrow(c.fields), Narrow(Fields(*command)));
        EXPECT_EQ(Narrow(c.text), Narrow(command->GetText().GetString()));

        // The list text is checked on the copy as well as the fields, so both have to survive the
        // record.
        auto copy = ReadBack(*command, action_.get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(Narrow(c.fields), Narrow(Fields(*copy)));
        EXPECT_EQ(Narrow(c.text), Narrow(copy->GetText().GetString()));
    }
}

TEST_F(FlowEditorsTest, NewCommandsOpenOnTheirDefaults) {
    CmdJump jump(action_.get());
    EXPECT_FALSE(Edit(jump, IDD_JUMP_EDITOR, [](HWND dialog) {
        EXPECT_TRUE(mfctest::IsChecked(dialog, IDC_JUMP_ALWAYS));
        EXPECT_FALSE(mfctest::IsChecked(dialog, IDC_JUMP_MATCH_CASE));
        // The combo shows the labels in alphabetical order, although LabelNameList holds Start
        // before End.
        EXPECT_EQ((std::vector<std::wstring>{L"End", L"Start"}), mfctest::ComboItems(dialog, IDC_JUMP_LABEL));
        EXPECT_EQ(-1, mfctest::ComboSelection(dialog, IDC_JUMP_LABEL));
    }, IDCANCEL));
    // The same command opens a second time after the Cancel, so the default operator must still be
    // in place; the expected text has two blanks on either side of ALWAYS.
    EXPECT_TRUE(Edit(jump, IDD_JUMP_EDITOR, [](HWND dialog) { SelectComboText(dialog, IDC_JUMP_LABEL, L"End"); }));
    EXPECT_EQ("IF  ALWAYS  THEN GOTO End", Narrow(jump.GetText().GetString()));

    CmdWait wait(action_.get());
    EXPECT_TRUE(Edit(wait, IDD_WAIT_EDITOR, [](HWND dialog) {
        EXPECT_EQ(L"File is created", mfctest::GetText(dialog, IDC_WAIT_CONDITION));
        EXPECT_EQ(L"Filename:", mfctest::GetText(dialog, IDC_WAIT_TARGET_LABEL));
    }));
    // Condition 0 is "File is created", which a new command has and which OK leaves as it is.
    EXPECT_EQ(0u, wait.GetCondition());
    EXPECT_EQ("WAIT until File is created", Narrow(wait.GetText().GetString()));

    // Without a recipient there is no OK; one entry enables it, none disables it again.
    CmdSendMsg send(action_.get());
    EXPECT_FALSE(Edit(send, IDD_SEND_MESSAGE_EDITOR, [](HWND dialog) {
        EXPECT_FALSE(mfctest::IsEnabled(dialog, IDOK));
        SelectListText(dialog, IDC_SEND_RECIPIENTS, L"User:Ann");
        EXPECT_TRUE(mfctest::IsEnabled(dialog, IDOK));
        // An index of -1 applies to all entries of a multiple-selection list box, so this clears
        // the whole selection.
        SendDlgItemMessageW(dialog, IDC_SEND_RECIPIENTS, LB_SETSEL, FALSE, -1);
        // A selection changed by message sends no notification, so the one that a user's click
        // would cause is sent by hand; without it the dialog would not update its OK button.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_SEND_RECIPIENTS, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SEND_RECIPIENTS)));
        EXPECT_FALSE(mfctest::IsEnabled(dialog, IDOK));
    }, IDCANCEL));
}

TEST_F(FlowEditorsTest, LabelEditorAddsANewNameOnlyOnceAndOnlyAtOk) {
    // One command goes through three sessions: Mid with Cancel adds nothing, Start with OK is
    // already listed, and Mid with OK is appended at the end.
    CmdLabel label(action_.get());
    EXPECT_FALSE(Edit(label, IDD_LABEL_EDITOR, [](HWND d) { mfctest::SetText(d, IDC_LABEL_NAME, L"Mid"); }, IDCANCEL));
    EXPECT_TRUE(Edit(label, IDD_LABEL_EDITOR, [](HWND d) { mfctest::SetText(d, IDC_LABEL_NAME, L"Start"); }));
    EXPECT_TRUE(Edit(label, IDD_LABEL_EDITOR, [](HWND d) { mfctest::SetText(d, IDC_LABEL_NAME, L"Mid"); }));
    std::vector<std::wstring> names;
    // GetNext returns the current name and moves the position on; it becomes null after the last
    // one, which ends the loop.
    for (POSITION at = LabelNameList.GetHeadPosition(); at;) names.push_back(LabelNameList.GetNext(at).GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"Start", L"End", L"Mid"}), names);
}

TEST_F(FlowEditorsTest, PromptEditorWithoutRunTimeVariablesStoresNoName) {
    action_->Variables().clear();
    CmdEditBox box(action_.get());
    EXPECT_TRUE(Edit(box, IDD_EDIT_BOX_EDITOR, [](HWND dialog) {
        EXPECT_EQ(L"There are no run-time variables to show.", mfctest::GetText(dialog, IDC_EDIT_BOX_VARIABLE));
        EXPECT_FALSE(mfctest::IsEnabled(dialog, IDC_EDIT_BOX_VARIABLE));
    }));
    // Variable and prompt are both empty, leaving just the bar: the notice shown in the combo is
    // not taken for a name.
    EXPECT_EQ("|", Narrow(Fields(box)));
}

// A paste goes through the edit's own limits (EM_REPLACESEL), as typing does: a field that does
// not scroll takes only what fits its width.
TEST_F(FlowEditorsTest, FieldsKeepTheirFullLength) {
    const std::wstring longText(300, L'w');
    // Builds a handler for one control. It refers to longText but copies the id, because the
    // handler runs after this lambda has returned.
    auto paste = [&](int id) {
        return [&longText, id](HWND dialog) {
            HWND control = GetDlgItem(dialog, id);
            // A combo box keeps its text in an inner Edit window, which must receive the messages;
            // a plain edit has no such child and is used directly.
            if (HWND inner = FindWindowExW(control, nullptr, L"Edit", nullptr)) control = inner;
            // Selects the existing text, so that the paste replaces it and the length afterwards
            // is that of the pasted text alone.
            SendMessageW(control, EM_SETSEL, 0, -1);
            SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(longText.c_str()));
        };
    };
    struct Case {
        const char* name;
        std::unique_ptr<Cmd> command;
        UINT templateId;
        int id;
        std::function<std::wstring(const Cmd&)> field;
    };
    Case cases[] = {
        {"label name", std::make_unique<CmdLabel>(action_.get()), IDD_LABEL_EDITOR, IDC_LABEL_NAME,
         [](const Cmd& c) { return std::wstring(c.GetText().GetString()); }},
        {"jump first", std::make_unique<CmdJump>(action_.get()), IDD_JUMP_EDITOR, IDC_JUMP_FIRST,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdJump&>(c).GetFirst().GetString()); }},
        {"jump second", std::make_unique<CmdJump>(action_.get()), IDD_JUMP_EDITOR, IDC_JUMP_SECOND,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdJump&>(c).GetSecond().GetString()); }},
        {"jump label", std::make_unique<CmdJump>(action_.get()), IDD_JUMP_EDITOR, IDC_JUMP_LABEL,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdJump&>(c).GetLabel().GetString()); }},
        {"wait target", std::make_unique<CmdWait>(action_.get()), IDD_WAIT_EDITOR, IDC_WAIT_TARGET,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdWait&>(c).GetTarget().GetString()); }},
        {"edit box prompt", std::make_unique<CmdEditBox>(action_.get()), IDD_EDIT_BOX_EDITOR, IDC_PROMPT_TEXT,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdEditBox&>(c).GetPrompt().GetString()); }},
        {"combo box prompt", std::make_unique<CmdComboBox>(action_.get()), IDD_COMBO_BOX_EDITOR, IDC_PROMPT_TEXT,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdComboBox&>(c).GetPrompt().GetString()); }},
        {"combo box choice", std::make_unique<CmdComboBox>(action_.get()), IDD_COMBO_BOX_EDITOR,
         IDC_COMBO_BOX_CHOICES, [](const Cmd& c) { return Join(static_cast<const CmdComboBox&>(c).GetChoices()); }},
        {"yes-no prompt", std::make_unique<CmdYesNoBox>(action_.get()), IDD_YES_NO_BOX_EDITOR, IDC_PROMPT_TEXT,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdYesNoBox&>(c).GetPrompt().GetString()); }},
        {"yes value", std::make_unique<CmdYesNoBox>(action_.get()), IDD_YES_NO_BOX_EDITOR, IDC_YES_NO_YES,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdYesNoBox&>(c).GetYesValue().GetString()); }},
        {"no value", std::make_unique<CmdYesNoBox>(action_.get()), IDD_YES_NO_BOX_EDITOR, IDC_YES_NO_NO,
         [](const Cmd& c) { return std::wstring(static_cast<const CmdYesNoBox&>(c).GetNoValue().GetString()); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Edit(*c.command, c.templateId, paste(c.id)));
        std::wstring field = c.field(*c.command);
        // Join has put one bracket on each side, so the 302 characters go back to 300. A choice
        // split in two would leave extra brackets inside and fail the length check.
        if (c.id == IDC_COMBO_BOX_CHOICES) field = field.substr(1, field.size() - 2);
        EXPECT_EQ(longText.size(), field.size());
    }

    // Kept out of the table because OK is disabled until a recipient is selected, and because one
    // session covers two fields.
    auto send = std::make_unique<CmdSendMsg>(action_.get());
    EXPECT_TRUE(Edit(*send, IDD_SEND_MESSAGE_EDITOR, [&](HWND dialog) {
        SelectListText(dialog, IDC_SEND_RECIPIENTS, L"User:Ann");
        paste(IDC_SEND_SUBJECT)(dialog);
        paste(IDC_SEND_MESSAGE)(dialog);
    }));
    // GetLength returns an int; the cast avoids comparing signed with unsigned.
    EXPECT_EQ(longText.size(), static_cast<std::size_t>(send->GetSubject().GetLength()));
    EXPECT_EQ(longText.size(), static_cast<std::size_t>(send->GetMessageText().GetLength()));
}

// The choice made before the variables editor follows its variable by name; only when that name
// is gone does the choice keep its place.
TEST_F(FlowEditorsTest, PromptEditorKeepsTheChosenVariableAfterTheVariablesEditor) {
    struct Case {
        const char* name;
        std::function<void(HWND)> inVariablesEditor;
        std::wstring chosen;
    };
    const Case cases[] = {
        {"the variable before it removed",
         [](HWND editor) {
             // Row 0 is Answer. Once it is gone, Choice moves from place 1 to place 0, so keeping
             // the place and not the name would lose it.
             mfctest::SelectListViewItem(editor, IDC_VARIABLE_LIST, 0);
             mfctest::Click(editor, IDC_REMOVE_VARIABLE);
         },
         L"Choice"},
        {"the chosen variable renamed",
         [](HWND editor) {
             // Row 1 is Choice itself. Its old name is no longer found after the change, so place
             // 1 is kept and now holds Decision.
             mfctest::SelectListViewItem(editor, IDC_VARIABLE_LIST, 1);
             mfctest::SetText(editor, IDC_VARIABLE_NAME, L"Decision");
         },
         L"Decision"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the three variables, since the previous case has removed or renamed one in the
        // shared action.
        AddVariables();
        CmdYesNoBox box(action_.get());
        std::wstring shown;
        EXPECT_TRUE(Edit(
            box, IDD_YES_NO_BOX_EDITOR,
            [&](HWND dialog) {
                SelectComboText(dialog, IDC_YES_NO_VARIABLE, L"Choice");
                // The variables editor opens and closes within this click, so the next line reads
                // the choice after the list has been filled again.
                mfctest::Click(dialog, IDC_PROMPT_VARIABLES);
                shown = mfctest::GetText(dialog, IDC_YES_NO_VARIABLE);
            },
            IDOK, [&](ModalScript& script) { script.ExpectDialog(IDD_SET_VARIABLES, c.inVariablesEditor, IDOK); }));
        EXPECT_EQ(Narrow(c.chosen), Narrow(shown));
        EXPECT_EQ(Narrow(c.chosen), Narrow(box.GetVariableName().GetString()));
    }
}

// A name may hold a colon: the user "Group:Sales" is listed as "User:Group:Sales" and stays a user.
TEST_F(FlowEditorsTest, SendMessageTellsARecipientsKindByItsPrefix) {
    ASSERT_NE(0, Model().AddUser(L"Group:Sales"));
    CmdSendMsg send(action_.get());
    EXPECT_TRUE(Edit(send, IDD_SEND_MESSAGE_EDITOR, [](HWND dialog) {
        SelectListText(dialog, IDC_SEND_RECIPIENTS, L"User:Group:Sales");
        SelectListText(dialog, IDC_SEND_RECIPIENTS, L"Group:Designers");
    }));
    // Only the leading "User:" is removed, which leaves "Group:Sales" among the users. The two
    // bars at the end enclose an empty subject and are followed by an empty message.
    EXPECT_EQ("[Group:Sales]|[Designers]||", Narrow(Fields(send)));
}

// This group's rows for the tests that take every command type on into the vault.
roundtrips::EditorGroup RoundTripGroup() {
    using roundtrips::EditorGroup;
    EditorGroup group{"flow editors", ArrangeFlow,
                      [](const Cmd& command) {
                          // The same "fields#text" layout as the expected value of the rows below;
                          // both sides have to change together.
                          return Narrow(Fields(command) + L"#" + command.GetText().GetString());
                      },
                      {}};
    // Passes on what is expected after OK; fieldsAfterCancel has no place in these rows and is
    // checked by the test above.
    for (const RoundTrip& c : RoundTrips())
        group.rows.push_back({c.name, c.make, c.templateId, c.act, Narrow(c.fields + L"#" + c.text)});
    return group;
}

}  // namespace
}  // namespace dialogtest

// Defined outside dialogtest as a member of roundtrips; it forwards to RoundTripGroup, which
// cannot be called from another source file.
roundtrips::EditorGroup roundtrips::FlowEditorRoundTrips() {
    return dialogtest::RoundTripGroup();
}
