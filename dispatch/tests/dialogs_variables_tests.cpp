// The variables editor: its rows and type list as it opens, Add, the fields by type, the name
// checks of OK, full-length values, Cancel after the "->" button wrote the rows, and the
// variables command that opens it.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogResources.h"
#include "SetVarCommand.h"
#include "SetVariablesDlg.h"
#include "dialogs_fixture.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// name:type:value:extra of every variable, in list order.
std::string Describe(const VariableList& variables) {
    std::wstring text;
    for (const auto& variable : variables) {
        // Variables are parted by one space and nothing is quoted, so an unnamed variable after
        // another shows as " :100:New value:". In these texts 100 is a static string and 108 a
        // data-card variable.
        if (!text.empty()) text += L" ";
        text += std::wstring(variable->GetName().GetString()) + L":" + std::to_wstring(variable->GetType()) + L":" +
                variable->GetValue().GetString() + L":" + variable->GetExtra().GetString();
    }
    return Narrow(text);
}

// Every test starts with two variables, PartNo in row 0 and Colour in row 1, and uses these row
// numbers directly. A variable added in the editor therefore lands in row 2.
class VariablesEditorTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(1, L"Release");
        Add(L"PartNo", Variable::VarTypeStaticString, L"P-1", L"");
        Add(L"Colour", Variable::VarTypeDatacardVariable, L"Finish", L"Default");
    }
    void Add(const wchar_t* name, unsigned type, const wchar_t* value, const wchar_t* extra) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(type);
        variable->SetValue(value);
        variable->SetExtra(extra);
        action_->Variables().push_back(std::move(variable));
    }

    // Opens the editor over the action through the variables command; `act` runs in it, then
    // `button` closes it (0: the action does); `inside` adds what comes up over it. The
    // command's answer.
    bool Edit(const std::function<void(HWND)>& act, int button = IDOK,
              const std::function<void(ModalScript&)>& inside = {}) {
        // The editor is announced before whatever `inside` adds, matching the order in which they
        // come up. The script is local, so its message boxes are kept in boxes_ for the test to
        // check afterwards.
        ModalScript script;
        script.ExpectDialog(IDD_SET_VARIABLES, act, button);
        if (inside) inside(script);
        CmdSetVar command(action_.get());
        command.SetVault(vault_);
        const bool confirmed = command.Edit(nullptr);
        // Read after Cancel too: the command is new for each call, so a text that is still empty
        // shows that Cancel did not set it.
        text_ = command.GetText().GetString();
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        boxes_ = script.MessageBoxes();
        return confirmed;
    }

    std::unique_ptr<Action> action_;
    std::wstring text_;
    std::vector<mfctest::ModalRecord> boxes_;
};

TEST_F(VariablesEditorTest, OpensWithTheRowsTheTypesAndTheCardVariables) {
    // Six names go into the vault but only Finish and Alloy may be offered: those starting with
    // _fh_, in either case, are left out. The expected list is in alphabetical order, not in the
    // order of adding.
    for (const wchar_t* name : {L"Finish", L"_fh_last_saved_with_", L"_FH_Detailing_Mode_", L"_FH_Last_Open_Time_",
                                L"_FH_LDR_Mode_", L"Alloy"})
        Model().AddVariable(name);
    std::vector<std::vector<std::wstring>> rows;
    std::vector<std::wstring> types, cards;
    // The flags start as the opposite of what is expected, so they fail if the editor never
    // opened.
    bool fieldsEnabled = true, cardShown = true, menuShown = true;
    EXPECT_TRUE(Edit([&](HWND dialog) {
        rows = mfctest::ListViewRows(dialog, IDC_VARIABLE_LIST);
        types = mfctest::ComboItems(dialog, IDC_VARIABLE_TYPE);
        cards = mfctest::ComboItems(dialog, IDC_CARD_VARIABLE);
        // Joined with ||, so that one enabled field is enough to fail: with no row selected yet,
        // neither may be editable.
        fieldsEnabled = mfctest::IsEnabled(dialog, IDC_VARIABLE_NAME) || mfctest::IsEnabled(dialog, IDC_VARIABLE_TYPE);
        cardShown = mfctest::IsShown(dialog, IDC_CARD_VARIABLE);
        menuShown = mfctest::IsShown(dialog, IDC_VALUE_MENU);
    }));
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{
                  {L"PartNo", L"Static string", L"P-1", L""},
                  {L"Colour", L"Variable value from selected file(s) datacard", L"Finish", L"Default"}}),
              rows);
    EXPECT_EQ(22u, types.size());
    EXPECT_EQ(types.end(), std::find(types.begin(), types.end(), L""));
    EXPECT_EQ((std::vector<std::wstring>{L"Alloy", L"Finish"}), cards);
    EXPECT_FALSE(fieldsEnabled);
    EXPECT_FALSE(cardShown);
    EXPECT_FALSE(menuShown);
    // An unchanged OK writes the same variables and the command's list text.
    EXPECT_EQ("PartNo:100:P-1: Colour:108:Finish:Default", Describe(action_->Variables()));
    EXPECT_EQ(L"Variables ...", text_);
}

TEST_F(VariablesEditorTest, AddSelectsTheNewStaticStringAndTheFieldsFollowTheType) {
    std::wstring type, value, valueLabel;
    bool menuShown = false, extraEnabled = true;
    std::wstring afterNone, labelAfterNone, backToStatic, cardSelected, extraLabel;
    EXPECT_TRUE(Edit([&](HWND dialog) {
        mfctest::Click(dialog, IDC_ADD_VARIABLE);
        // The new row must be selected without a click, because the fields read next belong to the
        // selected row.
        EXPECT_EQ(std::vector<int>{2}, mfctest::ListViewSelection(dialog, IDC_VARIABLE_LIST));
        type = mfctest::GetText(dialog, IDC_VARIABLE_TYPE);
        value = mfctest::GetText(dialog, IDC_VARIABLE_VALUE);
        valueLabel = mfctest::GetText(dialog, IDC_VARIABLE_VALUE_LABEL);
        menuShown = mfctest::IsShown(dialog, IDC_VALUE_MENU);
        extraEnabled = mfctest::IsEnabled(dialog, IDC_VARIABLE_EXTRA);
        // A type that reads its value elsewhere clears it; back to a static string it stays empty.
        const auto types = mfctest::ComboItems(dialog, IDC_VARIABLE_TYPE);
        // Finds the type by its text, so the test does not depend on its place in the list. The
        // ASSERT leaves only this lambda, and the rest of the action still runs.
        auto select = [&](const wchar_t* text) {
            const auto at = std::find(types.begin(), types.end(), text);
            ASSERT_NE(types.end(), at) << Narrow(text);
            mfctest::SelectCombo(dialog, IDC_VARIABLE_TYPE, static_cast<int>(at - types.begin()));
        };
        select(L"Name of logged-in user");
        afterNone = mfctest::GetText(dialog, IDC_VARIABLE_VALUE);
        labelAfterNone = mfctest::GetText(dialog, IDC_VARIABLE_VALUE_LABEL);
        select(L"Static string");
        backToStatic = mfctest::GetText(dialog, IDC_VARIABLE_VALUE);
        // Both texts go to the new row, which is still selected. Moving to row 1 must not lose
        // them, as the final list expects "Drawn:100:by %NameOfLoggedInUser%:".
        mfctest::SetText(dialog, IDC_VARIABLE_NAME, L"Drawn");
        mfctest::SetText(dialog, IDC_VARIABLE_VALUE, L"by %NameOfLoggedInUser%");
        // The data-card row shows its variable in the combo box and its configuration.
        mfctest::SelectListViewItem(dialog, IDC_VARIABLE_LIST, 1);
        EXPECT_TRUE(mfctest::IsShown(dialog, IDC_CARD_VARIABLE));
        EXPECT_FALSE(mfctest::IsShown(dialog, IDC_VARIABLE_VALUE));
        EXPECT_TRUE(mfctest::IsEnabled(dialog, IDC_VARIABLE_EXTRA));
        extraLabel = mfctest::GetText(dialog, IDC_VARIABLE_EXTRA_LABEL);
        // No other row is selected after this, so OK itself has to collect the last edit;
        // "Colour:108:Finish:Heavy" at the end proves it.
        mfctest::SetText(dialog, IDC_VARIABLE_EXTRA, L"Heavy");
    }));
    EXPECT_EQ(L"Static string", type);
    EXPECT_EQ(L"New value", value);
    EXPECT_EQ(L"Value :", valueLabel);
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(extraEnabled);
    EXPECT_EQ(L"", afterNone);
    EXPECT_EQ(L"", labelAfterNone);
    EXPECT_EQ(L"", backToStatic);
    EXPECT_EQ(L"Configuration", extraLabel);
    EXPECT_EQ("PartNo:100:P-1: Colour:108:Finish:Heavy Drawn:100:by %NameOfLoggedInUser%:",
              Describe(action_->Variables()));
}

// The cases share one action, so `before` is taken anew in each round. The refused names must
// leave the two variables alone, and only the accepted one adds a third.
TEST_F(VariablesEditorTest, OkRefusesADuplicateOrAStandardNameAndWritesNothing) {
    struct Case {
        const wchar_t* name;
        const wchar_t* message;  // empty: accepted
    } cases[] = {
        {L"partno", L"The variable name 'partno' already exists, please rename it."},
        {L"currentconfig", L"The variable name 'currentconfig' already exists as a standard variable, please rename it."},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::string before = Describe(action_->Variables());
        const bool refused = c.message[0] != L'\0';
        Edit(
            [&](HWND dialog) {
                mfctest::Click(dialog, IDC_ADD_VARIABLE);
                mfctest::SetText(dialog, IDC_VARIABLE_NAME, c.name);
                // OK is clicked inside the action, hence button 0 in the call. For a refused name
                // the message box comes up during this click, and the editor must still be there
                // afterwards to be checked and cancelled.
                mfctest::Click(dialog, IDOK);
                if (refused) {
                    // Still open, nothing written yet.
                    EXPECT_EQ(before, Describe(action_->Variables()));
                    mfctest::Click(dialog, IDCANCEL);
                }
            },
            0, [&](ModalScript& script) {
                // The box is expected only for a refused name.
                if (refused) script.ExpectMessageBox(IDOK, L"Dispatch", c.message);
            });
        if (refused) {
            ASSERT_EQ(1u, boxes_.size());
            EXPECT_EQ(UINT{MB_OK | MB_ICONERROR}, boxes_[0].style);
            EXPECT_EQ(before, Describe(action_->Variables()));
        } else {
            // An empty name is accepted. It adds nothing between the separating space and the
            // first colon, so the text grows by " :100:New value:".
            EXPECT_EQ(before + " :100:New value:", Describe(action_->Variables()));
        }
    }
}

// Lengths of 300, 1000 and 400 are all above MAX_PATH, so a path-sized buffer or text limit on the
// way would show as a shortened value.
TEST_F(VariablesEditorTest, FieldsKeepTheirFullLength) {
    const std::wstring longName(300, L'N'), longValue(1000, L'v'), longExtra(400, L'e');
    EXPECT_TRUE(Edit([&](HWND dialog) {
        // Row 1 is edited first and then left for row 0, so its long text is taken on a change of
        // selection, and the texts of row 0 are taken by OK.
        mfctest::SelectListViewItem(dialog, IDC_VARIABLE_LIST, 1);
        mfctest::SetText(dialog, IDC_VARIABLE_EXTRA, longExtra);
        mfctest::SelectListViewItem(dialog, IDC_VARIABLE_LIST, 0);
        mfctest::SetText(dialog, IDC_VARIABLE_NAME, longName);
        mfctest::SetText(dialog, IDC_VARIABLE_VALUE, longValue);
    }));
    const auto& variables = action_->Variables();
    // An ASSERT, because front() and back() on an empty list would be undefined.
    ASSERT_EQ(2u, variables.size());
    EXPECT_EQ(longName, variables.front()->GetName().GetString());
    EXPECT_EQ(longValue, variables.front()->GetValue().GetString());
    EXPECT_EQ(longExtra, variables.back()->GetExtra().GetString());
}

TEST_F(VariablesEditorTest, CancelTakesBackEverythingAlsoTheRowsTheMenuButtonWrote) {
    const std::string before = Describe(action_->Variables());
    std::string applied;
    EXPECT_FALSE(Edit(
        [&](HWND dialog) {
            // The rows go from PartNo, Colour to PartNo, Colour, New variable. Removing row 0
            // leaves Colour first, and that is the row renamed below.
            mfctest::Click(dialog, IDC_ADD_VARIABLE);
            mfctest::SelectListViewItem(dialog, IDC_VARIABLE_LIST, 0);
            mfctest::Click(dialog, IDC_REMOVE_VARIABLE);
            mfctest::SelectListViewItem(dialog, IDC_VARIABLE_LIST, 0);
            mfctest::SetText(dialog, IDC_VARIABLE_NAME, L"Renamed");
            // What the "->" button does before it opens its menu.
            auto* editor = static_cast<CSetVariablesDlg*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(nullptr, editor);
            EXPECT_TRUE(editor->ApplyRows(false));
            applied = Describe(action_->Variables());
        },
        IDCANCEL));
    // Shows that the rows really reached the action while the editor was open. Without this, the
    // next check would also pass if nothing had ever been written and Cancel had nothing to take
    // back.
    EXPECT_EQ("Renamed:108:Finish:Default New variable:100:New value:", applied);
    EXPECT_EQ(before, Describe(action_->Variables()));
    EXPECT_EQ(L"", text_);
}

}  // namespace
}  // namespace dialogtest
