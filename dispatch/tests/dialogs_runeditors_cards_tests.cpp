// The set-card-variables editor: the round trip of its fields, the checks of OK, and the listing
// of the vault's card variables with its failures.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogResources.h"
#include "RunEditorIds.h"
#include "SetCardVarCommand.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"
#include "dialogs_runeditors_fixture.h"
#include "ForwardingVault.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// target|file|folder|value|name:type|configurations|list text
std::string Describe(const CmdSetCardVar& card) {
    // A semicolon follows every name, so Default and Large give "Default;Large;" and an empty list
    // gives nothing.
    std::wstring configurations;
    for (const CString& name : card.GetConfigurations()) configurations += std::wstring(name.GetString()) + L";";
    // Values are joined untrimmed, so blanks that were stored show up in a comparison. The target
    // is 0 for the selected file, 1 for a file path and 2 for a folder path.
    return Narrow(std::to_wstring(card.GetTarget()) + L"|" + card.GetFilePath().GetString() + L"|" +
                  card.GetFolderPath().GetString() + L"|" + card.GetValue().GetString() + L"|" +
                  card.GetVariableName().GetString() + L":" + std::to_wstring(card.GetVariableType()) + L"|" +
                  configurations + L"|" + card.GetText().GetString());
}

// Selects the item of the image combo box whose text is `name`.
void SelectCardVariable(HWND dialog, const std::wstring& name) {
    // Looks the variable up by text, so the cases do not depend on its position in the list.
    const auto items = runeditors::ImageComboItems(dialog, IDC_SETCARD_VARIABLE);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k].text == name) return mfctest::SelectCombo(dialog, IDC_SETCARD_VARIABLE, static_cast<int>(k));
    }
    // Records a failure without ending the test; the selection stays as it was.
    ADD_FAILURE() << "no card variable " << Narrow(name);
}

// The stand-in's vault, but for the variable manager, which it refuses with `refusal` (S_OK:
// answered without an object).
class VaultWithoutVariables : public ForwardingVault {
  public:
    // `inner` answers whatever this class does not override.
    VaultWithoutVariables(IVdxVault5* inner, HRESULT refusal) : ForwardingVault(inner), refusal_(refusal) {}

  protected:
    HRESULT OtherInterface(REFIID iid, void** object) override {
        // `object` is left untouched. With S_OK the caller is therefore told of success but
        // receives no manager, which the listing test uses as a case of its own.
        if (iid == __uuidof(IVdxVariableMgr)) return refusal_;
        return ForwardingVault::OtherInterface(iid, object);
    }

  private:
    HRESULT refusal_;
};

// The vault's card variables of each type the editor checks, and two internal ones it leaves out.
void AddCardVariables(standin::VaultModel& model) {
    // The order is relied on: expected selections are indexes into it, so Description is 0, Count
    // 1 and Weight 2. The cases below treat type 2 as integer, 3 as floating point, 4 as yes/no, 5
    // as date and 7 as one the editor does not know.
    model.AddVariable(L"Description", 1);
    model.AddVariable(L"Count", 2);
    model.AddVariable(L"Weight", 3);
    model.AddVariable(L"Approved", 4);
    model.AddVariable(L"Released", 5);
    model.AddVariable(L"Picture", 7);
    // The two internal names differ in the case of their prefix, so both spellings have to be left
    // out of the list.
    model.AddVariable(L"_fh_ldr_mode_", 1);
    model.AddVariable(L"_FH_Last_Saved_With_", 1);
}

// Runs the modal editor under a script and keeps the message boxes it raised. The vault handed to
// the command can be exchanged for each test case.
class CardEditorTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(1, L"Release");
        editVault_ = vault_;
        AddCardVariables(Model());
    }
    // Edits the command over editVault_: `act` runs in the editor, then `button` closes it (0: the
    // action does); `inside` adds what comes up over it.
    bool Edit(CmdSetCardVar& card, const std::function<void(HWND)>& act, int button = IDOK,
              const std::function<void(ModalScript&)>& inside = {}) {
        // Expectations are queued first, because Edit blocks in the modal dialog until the script
        // has answered it.
        ModalScript script;
        script.ExpectDialog(IDD_SET_CARD_VARIABLES, act, button);
        if (inside) inside(script);
        // The command needs its vault before Edit, since the editor lists the card variables as it
        // opens.
        card.SetVault(editVault_);
        const bool confirmed = card.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        // Copied out because the script ends with this function, while the tests look at the boxes
        // afterwards.
        boxes_ = script.MessageBoxes();
        return confirmed;
    }

    std::unique_ptr<Action> action_;
    // Not owned: whoever sets it keeps the vault alive for as long as the editor runs.
    IVdxVault5* editVault_ = nullptr;
    std::vector<mfctest::ModalRecord> boxes_;
};

// A snapshot of the controls. The defaulted comparison covers every field, so a field added here
// is compared by the round-trip rows without further changes.
struct CardOpened {
    int checkedRadio;
    bool fileEnabled, folderEnabled;
    std::wstring file, folder, value, configurations;
    // It is -1 when the stored variable is not in the list.
    int selected;  // index among the listed variables
    bool operator==(const CardOpened&) const = default;
};

// What the editor shows as it opens.
CardOpened CardOpenedIn(HWND d) {
    // Starts zeroed, so `checkedRadio` stays 0 if none of the three buttons is checked.
    CardOpened opened{};
    for (int id : {IDC_SETCARD_SELECTED_FILE, IDC_SETCARD_FILE_WITH_PATH, IDC_SETCARD_FOLDER_WITH_PATH})
        if (mfctest::IsChecked(d, id)) opened.checkedRadio = id;
    opened.fileEnabled = mfctest::IsEnabled(d, IDC_SETCARD_FILE_PATH);
    // Each path edit and the menu button beside it must be enabled or disabled together.
    EXPECT_EQ(opened.fileEnabled, mfctest::IsEnabled(d, IDC_SETCARD_FILE_PATH_MENU));
    opened.folderEnabled = mfctest::IsEnabled(d, IDC_SETCARD_FOLDER_PATH);
    EXPECT_EQ(opened.folderEnabled, mfctest::IsEnabled(d, IDC_SETCARD_FOLDER_PATH_MENU));
    opened.file = mfctest::GetText(d, IDC_SETCARD_FILE_PATH);
    opened.folder = mfctest::GetText(d, IDC_SETCARD_FOLDER_PATH);
    opened.value = mfctest::GetText(d, IDC_SETCARD_VALUE);
    opened.configurations = mfctest::GetText(d, IDC_SETCARD_CONFIGURATIONS);
    opened.selected = mfctest::ComboSelection(d, IDC_SETCARD_VARIABLE);
    return opened;
}

// One scenario: `store` fills the command, `opened` is what the editor must show at first, `act`
// is the user's input, and `confirmed` is the command's description after OK.
struct CardCase {
    const char* what;
    std::function<void(CmdSetCardVar&)> store;
    CardOpened opened;
    std::function<void(HWND)> act;
    std::string confirmed;
};

// Shared by the round-trip test here and by the rows handed to the tests that go on into the
// vault, so a case added here runs in both.
std::vector<CardCase> CardCases() {
    const std::wstring longValue = L"Note " + std::wstring(400, L'v');
    // Comes to 313 characters, more than the 260 of MAX_PATH, so a buffer of that size would cut
    // it.
    const std::wstring longFile = L"C:\\Vault\\" + std::wstring(300, L'f') + L".prt";
    return {
        {"file to folder, another variable; the value is checked trimmed and kept as typed",
         [](CmdSetCardVar& c) { c.Set(1, L"C:\\Vault\\a.prt", L"", L"2.5", L"Weight", 3, {L"Default", L"Big"}); },
         {IDC_SETCARD_FILE_WITH_PATH, true, false, L"C:\\Vault\\a.prt", L"", L"2.5", L"Default\r\nBig", 2},
         [](HWND d) {
             // Changing the target empties the path that no longer applies and swaps which menu
             // button can be used.
             mfctest::ChooseRadio(d, IDC_SETCARD_FOLDER_WITH_PATH);
             EXPECT_EQ(L"", mfctest::GetText(d, IDC_SETCARD_FILE_PATH));
             EXPECT_FALSE(mfctest::IsEnabled(d, IDC_SETCARD_FILE_PATH_MENU));
             EXPECT_TRUE(mfctest::IsEnabled(d, IDC_SETCARD_FOLDER_PATH_MENU));
             // The outer blanks are expected back in the stored path.
             mfctest::SetText(d, IDC_SETCARD_FOLDER_PATH, L" C:\\Vault\\Sub ");
             SelectCardVariable(d, L"Count");
             // The value has to pass as an integer despite its blanks, and is still stored with
             // them.
             mfctest::SetText(d, IDC_SETCARD_VALUE, L" 5 ");
             // Configurations are treated differently from the path and the value: the empty line
             // is dropped and each name trimmed, which leaves "Default;Large;".
             mfctest::SetText(d, IDC_SETCARD_CONFIGURATIONS, L"Default\r\n\r\n  Large  \r\n");
         },
         "2|| C:\\Vault\\Sub | 5 |Count:2|Default;Large;|Variables ..."},
        {"a new command takes the first variable; long texts are kept whole",
         [](CmdSetCardVar&) {},
         {IDC_SETCARD_SELECTED_FILE, false, false, L"", L"", L"", L"", 0},
         [longFile, longValue](HWND d) {
             mfctest::ChooseRadio(d, IDC_SETCARD_FILE_WITH_PATH);
             mfctest::SetText(d, IDC_SETCARD_FILE_PATH, longFile);
             mfctest::SetText(d, IDC_SETCARD_VALUE, longValue);
             // Typing goes on past any length.
             const HWND value = GetDlgItem(d, IDC_SETCARD_VALUE);
             // A start of -1 removes any selection, so the typed character replaces nothing; it is
             // expected after the last "v".
             SendMessageW(value, EM_SETSEL, -1, -1);
             // An edit's length limit applies to typed characters and not to text set with
             // WM_SETTEXT, so only a typed one shows that no limit gets in the way.
             mfctest::SendChar(value, L'!');
         },
         "1|" + Narrow(longFile) + "||" + Narrow(longValue) + "!|Description:1||Variables ..."},
        {"folder back to the selected file",
         [longFile](CmdSetCardVar& c) { c.Set(2, L"", longFile.c_str(), L"%PartNo%", L"Count", 2, {}); },
         {IDC_SETCARD_FOLDER_WITH_PATH, false, true, L"", longFile, L"%PartNo%", L"", 1},
         [](HWND d) {
             // Going back to the selected file must clear and disable the folder path, so the
             // stored command ends up with neither path.
             mfctest::ChooseRadio(d, IDC_SETCARD_SELECTED_FILE);
             EXPECT_EQ(L"", mfctest::GetText(d, IDC_SETCARD_FOLDER_PATH));
             EXPECT_FALSE(mfctest::IsEnabled(d, IDC_SETCARD_FOLDER_PATH));
         },
         "0|||%PartNo%|Count:2||Variables ..."},
        {"a variable gone from the vault: nothing selected, OK stores none",
         [](CmdSetCardVar& c) { c.Set(0, L"", L"", L"x", L"Colour", 1, {L"Default"}); },
         {IDC_SETCARD_SELECTED_FILE, false, false, L"", L"", L"x", L"Default", -1}, [](HWND) {},
         "0|||x|:0|Default;|Variables ..."},
        {"the same name of another type is not the variable",
         [](CmdSetCardVar& c) { c.Set(0, L"", L"", L"", L"Count", 1, {}); },
         {IDC_SETCARD_SELECTED_FILE, false, false, L"", L"", L"", L"", -1}, [](HWND) {}, "0||||:0||Variables ..."},
    };
}

TEST_F(CardEditorTest, RoundTrip) {
    for (const CardCase& c : CardCases()) {
        SCOPED_TRACE(c.what);
        // Every case runs once cancelled and once confirmed, each time on a newly made command, so
        // neither run sees the other's changes.
        for (int button : {IDCANCEL, IDOK}) {
            CmdSetCardVar card(action_.get());
            c.store(card);
            const std::string before = Describe(card);
            CardOpened opened{};
            std::vector<runeditors::ImageComboItem> items;
            const bool confirmed = Edit(card, [&](HWND d) {
                // Taken before `act` changes the controls. The values are compared after the
                // editor has closed.
                opened = CardOpenedIn(d);
                items = runeditors::ImageComboItems(d, IDC_SETCARD_VARIABLE);
                c.act(d);
            }, button);
            // Compared field by field, so that a failure names the control that opened wrongly.
            EXPECT_EQ(c.opened.checkedRadio, opened.checkedRadio);
            EXPECT_EQ(c.opened.fileEnabled, opened.fileEnabled);
            EXPECT_EQ(c.opened.folderEnabled, opened.folderEnabled);
            EXPECT_EQ(c.opened.file, opened.file);
            EXPECT_EQ(c.opened.folder, opened.folder);
            EXPECT_EQ(c.opened.value, opened.value);
            EXPECT_EQ(c.opened.configurations, opened.configurations);
            EXPECT_EQ(c.opened.selected, opened.selected);
            // The vault's variables in its order, but for its internal ones, each with the card icon.
            EXPECT_EQ((std::vector<runeditors::ImageComboItem>{{L"Description", 1, 0},
                                                               {L"Count", 2, 0},
                                                               {L"Weight", 3, 0},
                                                               {L"Approved", 4, 0},
                                                               {L"Released", 5, 0},
                                                               {L"Picture", 7, 0}}),
                      items);
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(button == IDOK, confirmed);
            // Cancel must leave the command exactly as it was, whatever was typed in the editor.
            EXPECT_EQ(button == IDOK ? c.confirmed : before, Describe(card));
            const auto reread = runeditors::Reread(card, action_.get());
            // Fatal, because the next line dereferences the pointer.
            ASSERT_TRUE(reread);
            EXPECT_EQ(Describe(card), Describe(static_cast<CmdSetCardVar&>(*reread)));
        }
    }
}

TEST_F(CardEditorTest, OkChecksThePathAndTheValueAgainstTheVariablesType) {
    // The first row is wrong twice, with a blank path and "x" for an integer, yet expects the
    // message about the path: the path is checked before the value.
    struct Case {
        const char* what;
        int radio;
        // Null for the selected file, which has no path edit to fill.
        const wchar_t* path;  // into the enabled path edit
        const wchar_t* variable;
        const wchar_t* value;
        const wchar_t* message;  // empty: accepted
    } cases[] = {
        {"file path of blanks", IDC_SETCARD_FILE_WITH_PATH, L"   ", L"Count", L"x",
         L"You must enter a path to the target file."},
        {"folder path of blanks", IDC_SETCARD_FOLDER_WITH_PATH, L" \t ", L"Count", L"12",
         L"You must enter a path to the target folder."},
        {"letters for an integer", IDC_SETCARD_SELECTED_FILE, nullptr, L"Count", L"abc",
         L"Error, value entered doesn't match target variable type."},
        {"letters for a date", IDC_SETCARD_SELECTED_FILE, nullptr, L"Released", L"soon",
         L"Error, value entered doesn't match target variable type."},
        {"digits for an integer", IDC_SETCARD_SELECTED_FILE, nullptr, L"Count", L"42", L""},
        {"a reference for an integer", IDC_SETCARD_FILE_WITH_PATH, L"C:\\Vault\\a.prt", L"Count", L"%Qty%", L""},
        {"True for yes/no", IDC_SETCARD_SELECTED_FILE, nullptr, L"Approved", L"True", L""},
        {"a number for a floating-point variable", IDC_SETCARD_SELECTED_FILE, nullptr, L"Weight", L"2", L""},
        {"anything for a type the editor does not know", IDC_SETCARD_SELECTED_FILE, nullptr, L"Picture", L"abc",
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmdSetCardVar card(action_.get());
        // The stored values differ from what the act enters, so a refused OK that still wrote
        // something would show in the description.
        card.Set(0, L"", L"", L"", L"Description", 1, {L"Default"});
        const std::string before = Describe(card);
        const bool refused = c.message[0] != L'\0';
        bool stillOpen = false;
        ModalScript script;
        script.ExpectDialog(IDD_SET_CARD_VARIABLES, [&](HWND d) {
            mfctest::ChooseRadio(d, c.radio);
            if (c.path)
                mfctest::SetText(d, c.radio == IDC_SETCARD_FILE_WITH_PATH ? IDC_SETCARD_FILE_PATH
                                                                         : IDC_SETCARD_FOLDER_PATH,
                                 c.path);
            SelectCardVariable(d, c.variable);
            mfctest::SetText(d, IDC_SETCARD_VALUE, c.value);
            mfctest::SetText(d, IDC_SETCARD_CONFIGURATIONS, L"Large");
            // OK is clicked inside the act, so the test can go on in the same editor if it is
            // refused.
            mfctest::Click(d, IDOK);
            // A refused OK has shown its box and left the editor open.
            stillOpen = !script.MessageBoxes().empty();
            // Only a refused editor still needs closing; an accepted OK has already ended the
            // dialog.
            if (stillOpen) mfctest::Click(d, IDCANCEL);
        }, 0);
        // Queued only for rows that expect a refusal. An accepted row must pass without any box.
        if (refused) script.ExpectMessageBox(IDOK, L"Dispatch", c.message);
        card.SetVault(editVault_);
        const bool confirmed = card.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        boxes_ = script.MessageBoxes();
        EXPECT_EQ(!refused, confirmed);
        EXPECT_EQ(refused, stillOpen);
        if (refused) {
            // Fatal, so the first box is not read from an empty list.
            ASSERT_EQ(1u, boxes_.size());
            EXPECT_EQ(UINT{MB_OK | MB_ICONERROR}, boxes_[0].style);
            EXPECT_EQ(before, Describe(card));
        } else {
            // The value is stored as entered, so a reference such as "%Qty%" is kept as a
            // reference.
            EXPECT_EQ(std::wstring(c.value), card.GetValue().GetString());
            EXPECT_EQ(std::wstring(c.variable), card.GetVariableName().GetString());
            // The stored "Default" must be replaced by "Large", not joined by it.
            ASSERT_EQ(1u, card.GetConfigurations().size());
            EXPECT_EQ(L"Large", std::wstring(card.GetConfigurations()[0].GetString()));
        }
    }
}

TEST_F(CardEditorTest, AListingThatFailsSaysSoAndKeepsWhatItRead) {
    // Each row breaks the listing at one point: the vault, the manager, the first position or a
    // single variable. `listed` holds what had been read by then, so a failure at the third
    // variable leaves Description and Count.
    struct Case {
        const char* what;
        std::function<void()> arm;
        // S_FALSE serves only as a marker here and is never returned by a vault. S_OK is a real
        // case, success without an object, which the editor reports as 0x80004003.
        HRESULT refusal;  // of the variable manager; S_FALSE: the stand-in's vault as it is
        bool noVault;
        const wchar_t* message;
        std::vector<std::wstring> listed;
    } cases[] = {
        {"no vault", [] {}, S_FALSE, true, L"Unexpected error.", {}},
        {"no variable manager", [] {}, E_NOINTERFACE, false, L"Unexpected error.", {}},
        {"the manager refused", [] {}, E_ACCESSDENIED, false, L"Unexpected error. [0x80070005]", {}},
        {"the manager answered without itself", [] {}, S_OK, false, L"Unexpected error. [0x80004003]", {}},
        {"no first position", [this] { Log().Fail(L"IVdxVariableMgr::GetFirstVariablePosition", E_FAIL); },
         S_FALSE, false, L"Unexpected error. [0x80004005]", {}},
        {"the third variable fails", [this] { Log().Fail(L"IVdxVariableMgr::GetNextVariable", E_OUTOFMEMORY, 3); },
         S_FALSE, false, L"Unexpected error. [0x8007000E]", {L"Description", L"Count"}},
        {"the second variable missing", [this] { Log().Hollow(L"IVdxVariableMgr::GetNextVariable", 2); }, S_FALSE,
         false, L"Unexpected error. [0x80004003]", {L"Description"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the command so that it outlives it, as the command may be given its
        // address.
        VaultWithoutVariables refusing(vault_, c.refusal);
        // Cleared before arming, so the fault of one row does not reach the next.
        Log().ClearFaults();
        c.arm();
        editVault_ = c.noVault ? nullptr : c.refusal == S_FALSE ? static_cast<IVdxVault5*>(vault_) : &refusing;
        CmdSetCardVar card(action_.get());
        card.Set(0, L"", L"", L"v", L"Count", 2, {});
        std::vector<std::wstring> listed;
        // The box comes while the editor opens, before it shows.
        ModalScript script;
        // Queued ahead of the dialog because the box appears first.
        script.ExpectMessageBox(IDOK, L"Dispatch", c.message);
        script.ExpectDialog(IDD_SET_CARD_VARIABLES, [&](HWND d) {
            // The list is read while the editor is open, since its controls are gone once Edit
            // returns.
            for (const auto& item : runeditors::ImageComboItems(d, IDC_SETCARD_VARIABLE)) listed.push_back(item.text);
        }, IDCANCEL);
        card.SetVault(editVault_);
        const bool confirmed = card.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        boxes_ = script.MessageBoxes();
        // The editor still opens after the failure and is closed with Cancel, so Edit reports no
        // change.
        EXPECT_FALSE(confirmed);
        ASSERT_EQ(1u, boxes_.size());
        EXPECT_EQ(UINT{MB_OK | MB_ICONEXCLAMATION}, boxes_[0].style);
        EXPECT_EQ(c.listed, listed);
    }
    // The last row arms a fault too, so it is cleared again once the loop is done.
    Log().ClearFaults();
}

// This group's rows for the tests that take every command type on into the vault.
roundtrips::EditorGroup RoundTripGroup() {
    using roundtrips::EditorGroup;
    // Filled in the order of the struct's members: name, arrange, describe and, for now, no rows.
    EditorGroup group{"set card variables editor",
                      [](Action&, standin::VaultModel& model) { AddCardVariables(model); },
                      [](const Cmd& command) {
                          // The cast to a reference throws if a command of another type is passed
                          // in, so a mixed-up group cannot go unnoticed.
                          return Describe(dynamic_cast<const CmdSetCardVar&>(command));
                      },
                      {}};
    for (const CardCase& c : CardCases()) {
        // Captures the case by value: `c` refers into a temporary vector that is gone after the
        // loop, while the row is run later.
        auto make = [c](Action* owner) {
            auto card = std::make_unique<CmdSetCardVar>(owner);
            c.store(*card);
            return card;
        };
        auto act = [c](HWND dialog) {
            // Compares the whole snapshot at once, so a failure here does not tell which field
            // differs; the RoundTrip test above does.
            EXPECT_TRUE(c.opened == CardOpenedIn(dialog));
            c.act(dialog);
        };
        // The name is prefixed with the editor, so a failing row can be told apart from those of
        // other groups.
        group.rows.push_back({std::string("set card variables: ") + c.what, make, IDD_SET_CARD_VARIABLES, act,
                              c.confirmed});
    }
    return group;
}

}  // namespace
}  // namespace dialogtest

// Defined outside the unnamed namespace so that other test sources can link to it; the function it
// calls is visible in this source only.
roundtrips::EditorGroup roundtrips::CardEditorRoundTrips() {
    return dialogtest::RoundTripGroup();
}
