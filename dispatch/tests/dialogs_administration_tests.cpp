// The administration command (menu command 100) as the vault client calls it: the dialog opens on
// a fresh load of the stored list, OK saves under the dictionary lock and asks for refresh 6, Cancel
// saves nothing, a failed save is told once, a damaged stored list is told as the dialog opens, and
// the add-in's own messages come from its string file.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <stdexcept>

#include "ActionClipboard.h"
#include "ActionStore.h"
#include "ChangedStringFile.h"
#include "DialogResources.h"
#include "DispatchDialog.h"
#include "FileCommands.h"
#include "FileEditorIds.h"
#include "FlowEditorIds.h"
#include "JumpCommands.h"
#include "HexStringFile.h"
#include "OmvarAddIn.h"
#include "RunEditorIds.h"
#include "SafeArray.h"
#include "ShellCommand.h"
#include "Texts.h"
#include "dialogs_fixture.h"

namespace dialogtest {
namespace {

using standin::ChangedStringFile;
using mfctest::Click;
using mfctest::ModalScript;

// Shown when the write to the dictionary fails. A save that is stopped earlier shows the store's
// own message in place of this one, not in addition to it.
constexpr wchar_t kSaveFailed[] = L"Error accessing database.";

// A command whose record cannot be written.
class UnwritableCmd : public Cmd {
  public:
    // Uses the type of a label command, so code that goes by the type meets a known value and only
    // the writing of the record is out of the ordinary.
    explicit UnwritableCmd(Action* owner) : Cmd(TypeLabel, owner, L"Unwritable", L"") {}
    bool Edit(HWND) override { return false; }
    bool Run(ActionData*) override { return true; }
    // Thrown by value, so a handler that catches a pointer to the exception, as MFC's own throwing
    // functions call for, does not match it.
    void Serialize(CArchive&) override { throw CArchiveException(CArchiveException::genericException); }
};

// A dialog of the add-in whose OK fails with an exception that no handler catches.
class FailingDialog : public CDispatchDialog {
  public:
    // Borrows a dialog template that the add-in already has; only OnOK behaves differently.
    FailingDialog() : CDispatchDialog(IDD_ADD_CONDITION, nullptr) {}

  protected:
    // The exception is a standard C++ one and not an MFC one. The base class is expected to turn
    // it into a message box and leave the dialog open.
    void OnOK() override { throw std::runtime_error("OK failed"); }
};

// Writes the list with the store's own serialiser and returns the hex text that the vault's
// dictionary keeps, so tests can plant a stored list without running a save.
CString HexOfList(ActionList& actions) {
    HexStringFile file;
    CArchive archive(&file, CArchive::store);
    ActionStore(actions).SerializeActions(archive);
    // Sends the buffered bytes on to the hex file. ToHexString would otherwise return a text that
    // is cut short.
    archive.Close();
    return file.ToHexString();
}

// Sends the administration command through the add-in's COM interface against a vault model whose
// dictionary holds two actions. What a test checks afterwards is the stored text, the fields of
// the command record and the message boxes.
class AdministrationTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        // Without this right the command shows a message and opens no dialog.
        ASSERT_TRUE(Model().SetAdministrator(standin::VaultModel::kLoggedInUserId, true));
        // CreateInstance hands out the object with a reference count of zero. addIn_ holds the
        // reference from the next line on, while object_ is a plain pointer used to look at the
        // add-in's members and is valid only as long as addIn_ holds the object.
        ASSERT_EQ(S_OK, CComObject<COmvarAddIn>::CreateInstance(&object_));
        addIn_ = static_cast<IVdxAddIn5*>(object_);
        ActionList stored;
        stored.push_back(MakeAction(101, L"Deploy"));
        stored.push_back(MakeAction(102, L"Archive"));
        // Kept as text, so that a test can show the dictionary entry to be unchanged character by
        // character and not merely equal in meaning.
        storedText_ = HexOfList(stored).GetString();
        Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, storedText_);
        EmptyTheClipboard();
    }

    // HandleCommand for command 100; refresh and cancel start at -1 to show whether they were written.
    HRESULT Administer() {
        record_ = VdxCmd{};
        record_.type = HookMenuCommand;
        record_.cmdId = kAdministrationCommandId;
        record_.vault = vault_;
        record_.refresh = -1;
        record_.cancel = -1;
        // The command is called without any selected files, so the array has no elements.
        SafeArray<CmdDataItem> items(ULONG{0});
        SAFEARRAY* handed = items.Get();
        return addIn_->HandleCommand(&record_, &handed);
    }

    // Decodes what the dictionary holds now into a list of its own, without using the add-in's
    // list in memory. The two texts in brackets make a failed comparison tell whether the entry
    // was missing or was not hex.
    std::string StoredList() {
        const std::optional<std::wstring> text = Model().DictionaryText(kActionDictionaryName, kDictKeyActions);
        if (!text) return "(none)";
        HexStringFile file;
        if (!file.FromHexString(text->c_str())) return "(not hex)";
        ActionList actions;
        CArchive archive(&file, CArchive::load);
        ActionStore(actions).SerializeActions(archive);
        return Describe(actions);
    }

    CComObject<COmvarAddIn>* object_ = nullptr;
    ComPtr<IVdxAddIn5> addIn_;
    // Reset at the start of each Administer call and kept afterwards, so that a test can read what
    // the add-in wrote into it.
    VdxCmd record_{};
    std::wstring storedText_;
};

TEST_F(AdministrationTest, OkSavesTheListUnderTheLockAndAsksForARefresh) {
    auto copied = MakeAction(7, L"Review");
    // Put there before the dialog opens, so that Paste is on when the script clicks it.
    ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {copied.get()}));
    std::vector<std::wstring> rows;
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        rows = RowNames(dialog, IDC_ACTION_LIST);
        mfctest::ClickListViewItem(dialog, IDC_ACTION_LIST, 0);
        Click(dialog, IDC_REMOVE_ACTION);
        Click(dialog, IDC_PASTE_ACTIONS);
    });
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{L"Deploy", L"Archive"}), rows);
    // Action 101 was removed, and the pasted one got 103 because 102 was the highest stored id.
    // There are no marks, since actions read back from the store count as unmodified.
    EXPECT_EQ("102:Archive 103:Review", StoredList());
    // Administer set this to -1, so the 6 was written during the call.
    EXPECT_EQ(6, record_.refresh);
    EXPECT_EQ(L"1", Model().DictionaryText(kActionDictionaryName, kDictKeyRevision).value_or(L"(none)"));
    // The entry itself must be gone; a lock that had merely been emptied would still have a value
    // here.
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
    // The dialog's next id came back.
    EXPECT_EQ(103, object_->m_store.nextId);
}

// Every stored field of an action, one line each; commands by type and list text, with the fields
// of the copy, jump and shell commands that the list text leaves out.
std::string FieldsOf(const Action& action) {
    // The first line holds id, name, description, menu text and activation. The lock, state and
    // add lines follow even when no such condition was set, so the defaults are compared as well.
    std::wstring text = std::to_wstring(action.GetId()) + L"|" + action.GetName().GetString() + L"|" +
                        action.GetDescription().GetString() + L"|" + action.GetMenuText().GetString() + L"|" +
                        std::to_wstring(action.GetActivation()) + L"\nlock " +
                        action.lockPathCondition.GetString() + L"|" + std::to_wstring(action.lockKind) + L"|" +
                        (action.lockAfter ? L"after" : L"before") + L"\nstate " +
                        action.statePathCondition.GetString() + L"|" + std::to_wstring(action.stateId) + L"|" +
                        (action.stateAfter ? L"after" : L"before") + L"\nadd " + action.addPathCondition.GetString() +
                        L"|" + (action.addAfter ? L"after" : L"before");
    for (const auto& variable : action.Variables())
        text += L"\nvariable " + std::wstring(variable->GetName().GetString()) + L":" +
                std::to_wstring(variable->GetType()) + L":" + variable->GetValue().GetString() + L":" +
                variable->GetExtra().GetString();
    for (const auto& command : action.Commands()) {
        text += L"\n" + std::to_wstring(command->GetType()) + L":" + command->GetText().GetString();
        // The three casts add what the list text does not show. Commands of other types appear
        // with type and text only, so a field that the text hides needs a cast of its own here
        // before a change in it can be noticed.
        if (auto* copy = dynamic_cast<const CmdCopyFile*>(command.get()))
            text += L" [" + std::wstring(copy->GetSource().GetString()) + L"|" + copy->GetTarget().GetString() + L"]";
        if (auto* jump = dynamic_cast<const CmdJump*>(command.get()))
            text += L" [" + std::to_wstring(jump->GetOperator()) + L"|" + jump->GetFirst().GetString() + L"|" +
                    jump->GetSecond().GetString() + L"|" + jump->GetLabel().GetString() + L"|" +
                    (jump->GetNoCase() ? L"nocase" : L"case") + L"]";
        if (auto* shell = dynamic_cast<const CmdShell*>(command.get()))
            text += L" [" + std::wstring(shell->GetVerb().GetString()) + L"|" + shell->GetFile().GetString() + L"|" +
                    shell->GetParameters().GetString() + L"|" + (shell->GetWait() ? L"wait" : L"no wait") + L"|" +
                    std::to_wstring(shell->GetMode()) + L"]";
    }
    return Narrow(text);
}

// An administrator makes an action from nothing: Add in the administration, then in the action
// editor its name, description, menu command, a check-out condition, a variable, five commands
// picked from the command list and filled in their editors, one moved and one removed. OK saves
// it under the lock, and the vault gives back the same action.
TEST_F(AdministrationTest, AnActionMadeThroughAddIsStoredWhole) {
    std::vector<std::wstring> rows, content;
    ModalScript script;
    // The click on Add does not return before the action editor has closed, and that editor opens
    // all the other dialogs. The expectations below therefore stand in the order of opening, and
    // the rows are read last of all.
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        Click(dialog, IDC_ADD_ACTION);
        rows = RowNames(dialog, IDC_ACTION_LIST);
    });
    script.ExpectDialog(IDD_EDIT_ACTION, [&](HWND dialog) {
        mfctest::SetText(dialog, IDC_ACTION_NAME, L"Release drawing");
        mfctest::SetText(dialog, IDC_DESCRIPTION, L"Copies a drawing checked out for release");
        mfctest::SetCheck(dialog, IDC_MENU_COMMAND, true);
        mfctest::SetText(dialog, IDC_MENU_TEXT, L"Shop\\Release drawing");
        mfctest::SetCheck(dialog, IDC_DURING_CHECK_OUT, true);
        Click(dialog, IDC_CHECK_OUT_CONDITIONS);
        Click(dialog, IDC_VARIABLES);
        // Each click opens the command list and then the editor of the type picked there. The five
        // clicks use up the five pairs of expectations below, so those pairs must stay in the
        // order in which the commands are to be added.
        for (int k = 0; k < 5; ++k) Click(dialog, IDC_ADD_COMMAND);
        // The rows are now label, copy, registry, shell and jump. Moving row 4 up puts the jump at
        // 3 and the shell command at 4; removing row 2 then leaves label, copy, jump and shell. In
        // the other order the row numbers would be different ones.
        SelectCommandRows(dialog, {4});  // the jump, up before the shell command
        Click(dialog, IDC_MOVE_UP);
        SelectCommandRows(dialog, {2});  // the registry value
        Click(dialog, IDC_REMOVE_COMMAND);
        content = ContentColumn(dialog);
    });
    script.ExpectDialog(IDD_LOCK_CONDITION, [](HWND conditions) {
        mfctest::SetText(conditions, IDC_PATH, L"%\\Released\\%");
        SelectComboText(conditions, IDC_LOCK_EVENT, L"Check out");
        mfctest::ChooseRadio(conditions, IDC_LOCK_BEFORE);
    });
    script.ExpectDialog(IDD_SET_VARIABLES, [](HWND variables) {
        Click(variables, IDC_ADD_VARIABLE);
        mfctest::SetText(variables, IDC_VARIABLE_NAME, L"Target");
        mfctest::SetText(variables, IDC_VARIABLE_VALUE, L"C:\\Shop");
    });
    // ChooseType returns the steps for this dialog, so each command is named by the text that the
    // list shows for it.
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Label"));
    script.ExpectDialog(IDD_LABEL_EDITOR, [](HWND d) { mfctest::SetText(d, IDC_LABEL_NAME, L"Done"); });
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Copy file"));
    script.ExpectDialog(IDD_COPY_FILE, [](HWND d) {
        mfctest::SetText(d, IDC_COPYFILE_SOURCE, L"%PathToSelectedFile%");
        mfctest::SetText(d, IDC_COPYFILE_TARGET, L"%Target%\\Drawings");
    });
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Write registry value"));
    script.ExpectDialog(IDD_REGISTRY, [](HWND d) {
        mfctest::SetText(d, IDC_REGISTRY_KEY, L"HKEY_CURRENT_USER\\Software\\Shop\\Last");
        mfctest::SetText(d, IDC_REGISTRY_VALUE, L"%Target%");
    });
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Shell Execute"));
    script.ExpectDialog(IDD_SHELL, [](HWND d) {
        mfctest::SetText(d, IDC_SHELL_VERB, L"print");
        mfctest::SetText(d, IDC_SHELL_FILE, L"%PathToSelectedFile%");
        mfctest::SetText(d, IDC_SHELL_PARAMETERS, L"/copies 2");
        mfctest::SetCheck(d, IDC_SHELL_WAIT, true);
    });
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Jump"));
    script.ExpectDialog(IDD_JUMP_EDITOR, [](HWND d) {
        mfctest::SetText(d, IDC_JUMP_FIRST, L"%Target%");
        mfctest::ChooseRadio(d, IDC_JUMP_NOT_EQUAL);
        mfctest::SetText(d, IDC_JUMP_SECOND, L"C:\\Shop");
        // The box and the stored flag are opposites: ticked here, the jump reads back with
        // GetNoCase false, which FieldsOf writes as "case".
        mfctest::SetCheck(d, IDC_JUMP_MATCH_CASE, true);
        // The label made a moment ago is a target already.
        SelectComboText(d, IDC_JUMP_LABEL, L"Done");
    });
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{L"Deploy", L"Archive", L"Release drawing"}), rows);
    // The text for each command that the editor's list showed after the move and the removal, with
    // the variables still written as %Target% and not replaced by their values.
    EXPECT_EQ((std::vector<std::wstring>{L"Done", L"%PathToSelectedFile% => %Target%\\Drawings",
                                         L"IF %Target% != C:\\Shop THEN GOTO Done",
                                         L"print %PathToSelectedFile% /copies 2"}),
              content);
    EXPECT_EQ(6, record_.refresh);
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());

    // Read by a new store into a new list, so the comparison covers what went through the vault
    // and not what the add-in still has in memory.
    ActionList reloaded;
    ASSERT_TRUE(ActionStore(reloaded).LoadActions(vault_));
    EXPECT_EQ("101:Deploy 102:Archive 103:Release drawing", Describe(reloaded));
    // The last action is read from this list below, which must not happen if it is empty.
    ASSERT_EQ(3u, reloaded.size());
    // The 5 belongs to an action with both the menu command and the check-out box ticked. The
    // state and add conditions were not touched and show their default "after", while the lock
    // line shows the chosen "before". The registry command is missing, and the jump stands before
    // the shell command.
    EXPECT_EQ("103|Release drawing|Copies a drawing checked out for release|Shop\\Release drawing|5\n"
              "lock %\\Released\\%|1|before\n"
              "state |0|after\n"
              "add |after\n"
              "variable Target:100:C:\\Shop:\n"
              "2:Done\n"
              "19:%PathToSelectedFile% => %Target%\\Drawings [%PathToSelectedFile%|%Target%\\Drawings]\n"
              "8:IF %Target% != C:\\Shop THEN GOTO Done [4|%Target%|C:\\Shop|Done|case]\n"
              "12:print %PathToSelectedFile% /copies 2 [print|%PathToSelectedFile%|/copies 2|wait|0]",
              FieldsOf(*reloaded.back()));
}

TEST_F(AdministrationTest, CancelSavesNothingAndAsksForNoRefresh) {
    ModalScript script;
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS,
        [&](HWND dialog) {
            mfctest::ClickListViewItem(dialog, IDC_ACTION_LIST, 1);
            Click(dialog, IDC_REMOVE_ACTION);
        },
        IDCANCEL);
    // Calls made while the test was being set up must not count in the check for writes below.
    Log().Clear();
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty());
    EXPECT_EQ(storedText_, Model().DictionaryText(kActionDictionaryName, kDictKeyActions).value_or(L""));
    EXPECT_EQ(-1, record_.refresh);
    // The dialog worked on the add-in's own list. Cancel has to bring that back too, not just
    // leave the vault alone.
    EXPECT_EQ("101:Deploy 102:Archive", Describe(object_->m_actions));
}

TEST_F(AdministrationTest, AFailedSaveIsToldAndStillAsksForARefresh) {
    // Makes the dictionary refuse to be written while reading still works, so the dialog opens
    // normally and the fault shows only on OK.
    Log().Fail(L"IVdxDictionary::SetText", E_ACCESSDENIED);
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS);
    script.ExpectMessageBox(IDOK, L"Dispatch", kSaveFailed);
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    ASSERT_EQ(2u, script.Records().size());
    EXPECT_EQ(UINT(MB_OK), script.Records()[1].style);
    // The refresh follows from the dialog having been closed with OK and not from the save having
    // worked.
    EXPECT_EQ(6, record_.refresh);
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
}

// A stored list that could not be read whole: the dialog says so as it opens and lists what was
// read before the damage; OK does not save over it, and the store's refusal is the one message.
TEST_F(AdministrationTest, ADamagedStoredListIsToldAtOnceAndNeverSavedOver) {
    // Takes off the last eight hex digits, which are four bytes. The text is still valid hex but
    // ends inside the second action, so Deploy can be read and Archive cannot.
    const std::wstring cut = storedText_.substr(0, storedText_.size() - 8);
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, cut);
    std::vector<std::wstring> rows;
    ModalScript script;
    // Listed before the dialog because the message appears while the dialog is opening, ahead of
    // the steps that read its rows.
    script.ExpectMessageBox(IDOK, L"Dispatch", owntext::kStoredListDamaged.englishDefault);
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { rows = RowNames(dialog, IDC_ACTION_LIST); });
    script.ExpectMessageBox(IDOK, L"Dispatch", owntext::kStoredListNotSaved.englishDefault);
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    ASSERT_EQ(2u, script.MessageBoxes().size());
    EXPECT_EQ(UINT(MB_OK | MB_ICONWARNING), script.MessageBoxes()[0].style);
    EXPECT_EQ(std::vector<std::wstring>{L"Deploy"}, rows);
    // The cut text must stay as it was. Saving the list as it was read would store Deploy alone
    // and lose what is left of Archive.
    EXPECT_EQ(cut, Model().DictionaryText(kActionDictionaryName, kDictKeyActions).value_or(L""));
    EXPECT_EQ(6, record_.refresh);
}

// A list that cannot be serialised: the store says so, and that is the only message.
TEST_F(AdministrationTest, ASaveThatSaysWhyItFailedIsToldOnce) {
    ModalScript script;
    // Puts the command straight into the add-in's list while the dialog is open. The dialog shows
    // that same list, so the OK that follows tries to save it. The action takes ownership of the
    // command, which in turn points back to it as its owner.
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND) {
        Action& first = *object_->m_actions.front();
        first.Commands().push_back(std::make_unique<UnwritableCmd>(&first));
    });
    script.ExpectMessageBox(IDOK, L"Dispatch", L"Error creating archive");
    Log().Clear();
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // The general text about the database must not follow the store's own message.
    EXPECT_EQ(1u, script.MessageBoxes().size());
    // The list is turned into text before anything is written, so a command that cannot be
    // serialised leaves the dictionary untouched.
    EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty());
    EXPECT_EQ(storedText_, Model().DictionaryText(kActionDictionaryName, kDictKeyActions).value_or(L""));
    EXPECT_EQ(6, record_.refresh);
}

// Each of the add-in's own messages shows the text of its string file, not the built-in default.
TEST_F(AdministrationTest, OwnMessagesComeFromTheStringFile) {
    // Builds a different text for each id, so a message that took another entry of the file would
    // be noticed as well.
    auto changed = [](const OwnText& text) {
        return L"From the string file: text " + std::to_wstring(text.id);
    };
    auto administer = [this] { EXPECT_EQ(S_OK, Administer()); };
    auto copyAnAction = [] {
        auto copied = MakeAction(7, L"Copied");
        ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {copied.get()}));
    };
    // Prepare sets up the state, expect fills the script, and run starts the add-in. They are
    // separate because the script has to be complete before the first dialog opens. Prepare may be
    // left empty.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void(ModalScript&)> expect;
        std::function<void()> run;
    } cases[] = {
        {"a user who may not administer",
         [&] { ASSERT_TRUE(Model().SetAdministrator(standin::VaultModel::kLoggedInUserId, false)); },
         [&](ModalScript& script) {
             script.ExpectMessageBox(IDOK, L"Dispatch", changed(owntext::kNotAdministrator));
         },
         administer},
        {"a damaged stored list",
         [&] {
             Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions,
                                       storedText_.substr(0, storedText_.size() - 8));
         },
         [&](ModalScript& script) {
             script.ExpectMessageBox(IDOK, L"Dispatch", changed(owntext::kStoredListDamaged));
             script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS);
             script.ExpectMessageBox(IDOK, L"Dispatch", changed(owntext::kStoredListNotSaved));
         },
         administer},
        {"a paste that cannot be read", copyAnAction,
         [&](ModalScript& script) {
             script.ExpectDialog(
                 IDD_ADMINISTRATE_ACTIONS,
                 [](HWND dialog) {
                     // The copied action from prepare had Paste on when the dialog opened; the
                     // unreadable text replaces it only now, so the click reaches the error.
                     PutOnClipboard(ActionClipboardFormat(), L"zz");
                     Click(dialog, IDC_PASTE_ACTIONS);
                 },
                 IDCANCEL);
             script.ExpectMessageBox(IDOK, L"Dispatch", changed(owntext::kClipboardUnreadable));
         },
         administer},
        {"a handler that fails",
         {},
         [&](ModalScript& script) {
             // The click on OK raises the exception. The dialog is still open once the message has
             // been answered, and the script then closes it with Cancel.
             script.ExpectDialog(
                 IDD_ADD_CONDITION, [](HWND dialog) { Click(dialog, IDOK); }, IDCANCEL);
             script.ExpectMessageBox(IDOK, L"Dispatch", changed(owntext::kOperationFailed));
         },
         [] {
             // As inside every entry of the add-in.
             DefaultFileScope omvarTexts(L"Omvar");
             FailingDialog dialog;
             // Cancel is the result because the failed OK did not end the dialog.
             EXPECT_EQ(IDCANCEL, dialog.DoModal());
         }},
    };
    // Declared outside the loop so that it is there for all the cases.
    ChangedStringFile strings(L"Omvar");
    // Must name each text that a case expects through changed(). A case with a further message
    // needs its entry here too, or it would meet the text that the file had before.
    for (const OwnText& text :
         {owntext::kNotAdministrator, owntext::kStoredListDamaged, owntext::kStoredListNotSaved,
          owntext::kClipboardUnreadable, owntext::kOperationFailed})
        ASSERT_TRUE(strings.Change(L"TS", text.id, changed(text)))
            << "cannot change " << Narrow(strings.Path());
    for (const Case& c : cases) {
        // Undoes what the case before may have changed: the first one takes the right away and the
        // second one cuts the stored list.
        ASSERT_TRUE(Model().SetAdministrator(standin::VaultModel::kLoggedInUserId, true));
        Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, storedText_);
        // Calling an empty std::function throws, and the last case has no prepare.
        if (c.prepare) c.prepare();
        ModalScript script;
        c.expect(script);
        c.run();
        EXPECT_TRUE(script.Verify()) << c.what << "\n" << Narrow(script.Summary());
    }
}

// A lock that another client left behind is taken over once its wait is up, and OK saves.
TEST_F(AdministrationTest, OkTakesOverALockLeftBehindByAnotherClient) {
    // Set before the command runs, because the wait for the lock planted below goes by this
    // timing.
    object_->m_store.lockTiming = LockTiming{10, 200};
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        mfctest::ClickListViewItem(dialog, IDC_ACTION_LIST, 0);
        Click(dialog, IDC_REMOVE_ACTION);
        // Planted after the list has been loaded and before OK, so it is the save that meets the
        // lock. Nobody in this test gives it back.
        Model().SetDictionaryText(kActionDictionaryName, kDictKeyLock, L"Busy");
    });
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ("102:Archive", StoredList());
    EXPECT_EQ(6, record_.refresh);
    // The lock that was taken over is cleared away as after an ordinary save, so the next client
    // does not have to wait for it.
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
}

TEST_F(AdministrationTest, TheDialogStartsFromAFreshLoad) {
    ModalScript script;
    // Leaves the add-in with a list already loaded. Without this first run, the second could not
    // show that an older list is dropped.
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, {}, IDCANCEL);
    EXPECT_EQ(S_OK, Administer());
    ActionList changed;
    changed.push_back(MakeAction(101, L"Deploy"));
    changed.push_back(MakeAction(104, L"Stored elsewhere"));
    // Changes only the list entry and leaves the revision entry as it was, so an add-in that
    // skipped loading because of an unchanged revision would still show the old rows.
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, HexOfList(changed).GetString());
    std::vector<std::wstring> rows;
    // Added to the same script after its first dialog has come and gone, so the final Verify
    // covers both runs.
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { rows = RowNames(dialog, IDC_ACTION_LIST); }, IDCANCEL);
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // Archive has disappeared and the new action is there, so the rows were replaced by the stored
    // list and not merged with the earlier one.
    EXPECT_EQ((std::vector<std::wstring>{L"Deploy", L"Stored elsewhere"}), rows);
}

}  // namespace
}  // namespace dialogtest
