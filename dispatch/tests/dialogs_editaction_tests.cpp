// The action editor driven as a user drives it: the action it opens on, the command picker, the
// selection buttons, moving and removing rows, OK writing everything into the action (texts at
// full length), and Cancel leaving the action exactly as it was, whatever the session changed.
#include <ModalScript.h>
#include <UserActions.h>

#include <algorithm>
#include <functional>

#include "ConditionDialogs.h"
#include "DialogResources.h"
#include "EditActionDlg.h"
#include "File.h"
#include "FlowEditorIds.h"
#include "Glimpane.h"
#include "dialogs_fixture.h"

namespace dialogtest {
namespace {

using mfctest::Click;
using mfctest::ModalScript;

// The action's record as it would be stored.
std::string RecordOf(Action& action) {
    CMemFile file;
    {
        // The archive buffers its output, so it is closed, and its block left, before the file is
        // rewound and measured.
        CArchive archive(&file, CArchive::store);
        action.Serialize(archive, Action::kRecordVersion);
        archive.Close();
    }
    // Writing leaves the position at the end of the file, where a read would return no bytes.
    file.SeekToBegin();
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// "type:text" of every command, in order; a "-" marks a command marked removed.
std::string CommandsOf(const Action& action) {
    std::wstring text;
    for (const auto& command : action.Commands()) {
        if (!text.empty()) text += L" ";
        text += std::to_wstring(command->GetType()) + L":" + command->GetText().GetString();
        if (command->IsRemoved()) text += L"-";
    }
    return Narrow(text);
}

// LabelNameList is shared state outside the action, so it can be read while the editor is open and
// after it has closed.
std::vector<std::wstring> LabelNames() {
    std::vector<std::wstring> names;
    // GetNext returns the current entry and moves position on; position becomes null after the
    // last one, and an empty list starts out null.
    for (POSITION position = LabelNameList.GetHeadPosition(); position;)
        names.push_back(LabelNameList.GetNext(position).GetString());
    return names;
}

// The action is passed to Create as the command's owner, but the command is not in its list yet:
// the caller has to push it.
std::unique_ptr<Cmd> CommandOf(Action& action, unsigned type, const wchar_t* text) {
    std::unique_ptr<Cmd> command = Cmd::Create(type, &action);
    command->SetText(text);
    return command;
}

// The tests edit action_ through Edit and then inspect it. Those that loop either call ResetAction
// for each case or count on Cancel having put the action back.
class EditActionTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        ResetAction();
    }

    // Deploy: a menu and add action with a label, a document block holding a cancel command,
    // and one variable.
    void ResetAction() {
        // The tests also rely on the description "About Deploy" and the menu text "Tools\\Deploy",
        // neither of which is set here.
        action_ = MakeAction(101, L"Deploy");
        action_->SetActivation(Action::ActivationMenuCommand | Action::ActivationAdd);
        action_->addPathCondition = L"%.part";
        action_->lockPathCondition = L"%.asm";
        Action& action = *action_;
        // The tests address these commands by row: 0 is the label, 1 the block's start, 2 the
        // cancel command and 3 the block's end. Changing the order changes what their selections
        // mean.
        action.Commands().push_back(CommandOf(action, Cmd::TypeLabel, L"Start"));
        action.Commands().push_back(CommandOf(action, Cmd::TypeAllDocuments, L"Block START"));
        action.Commands().push_back(CommandOf(action, Cmd::TypeCancel, L"TRUE"));
        action.Commands().push_back(CommandOf(action, Cmd::TypeEndAllDocuments, L"Block END"));
        auto variable = std::make_unique<Variable>();
        variable->SetName(L"Target");
        variable->SetValue(L"C:\\Out");
        action.Variables().push_back(std::move(variable));
    }

    // The dialog works on the action it is given, by reference. It is gone when this returns, so
    // whatever a test wants to know about its controls must be read in a script callback.
    INT_PTR Edit(Action& action) {
        CEditActionDlg dialog(action, vault_);
        return dialog.DoModal();
    }

    std::unique_ptr<Action> action_;
};

TEST_F(EditActionTest, OpensOnTheActionAndOnANewOneEmpty) {
    struct Seen {
        std::wstring name, description, menuText;
        std::vector<bool> checked, enabled;
        std::vector<std::vector<std::wstring>> rows;
    };
    // The expected vectors below follow the order of these two arrays, so a new id needs a new
    // value at the same place.
    const int checks[] = {IDC_MENU_COMMAND, IDC_DURING_STATE_CHANGE, IDC_DURING_CHECK_OUT, IDC_DURING_ADD};
    const int controls[] = {IDC_MENU_TEXT,      IDC_STATE_CONDITIONS, IDC_CHECK_OUT_CONDITIONS,
                            IDC_ADD_CONDITIONS, IDC_REMOVE_COMMAND,   IDC_EDIT_COMMAND,
                            IDC_MOVE_UP,        IDC_MOVE_DOWN};
    // Makes a callback that fills the given Seen. It holds a reference to it, so existing and
    // fresh must live until their dialogs have run.
    auto look = [&](Seen& seen) {
        return [&](HWND dialog) {
            seen.name = mfctest::GetText(dialog, IDC_ACTION_NAME);
            seen.description = mfctest::GetText(dialog, IDC_DESCRIPTION);
            seen.menuText = mfctest::GetText(dialog, IDC_MENU_TEXT);
            for (int id : checks) seen.checked.push_back(mfctest::IsChecked(dialog, id));
            for (int id : controls) seen.enabled.push_back(mfctest::IsEnabled(dialog, id));
            seen.rows = mfctest::ListViewRows(dialog, IDC_COMMAND_LIST);
        };
    };
    Seen existing, fresh;
    // A default action stands for one that is just being created.
    Action empty;
    ModalScript script;
    // Dialogs are answered in the order they are registered: the first entry serves action_, the
    // second the empty action.
    script.ExpectDialog(IDD_EDIT_ACTION, look(existing), IDCANCEL);
    script.ExpectDialog(IDD_EDIT_ACTION, look(fresh), IDCANCEL);
    EXPECT_EQ(IDCANCEL, Edit(*action_));
    // Checked before the second dialog opens, so it shows what the session on action_ put in the
    // list.
    EXPECT_EQ((std::vector<std::wstring>{L"Start"}), LabelNames());
    EXPECT_EQ(IDCANCEL, Edit(empty));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());

    EXPECT_EQ(L"Deploy", existing.name);
    EXPECT_EQ(L"About Deploy", existing.description);
    EXPECT_EQ(L"Tools\\Deploy", existing.menuText);
    // The order is menu command, state change, check out, add. The fixture turns on the first and
    // the last.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), existing.checked);
    // The menu text and the condition buttons follow their check boxes, so the first and fourth
    // are enabled. The last four act on selected rows, and nothing is selected when the dialog
    // opens.
    EXPECT_EQ((std::vector<bool>{true, false, false, true, false, false, false, false}), existing.enabled);
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{{L"Label", L"Start"},
                                                      {L"For all documents", L"Block START"},
                                                      {L"Cancel Tavorin Command", L"TRUE"},
                                                      {L"End for all documents", L"Block END"}}),
              existing.rows);

    EXPECT_EQ(L"", fresh.name);
    EXPECT_EQ((std::vector<bool>(4, false)), fresh.checked);
    EXPECT_EQ((std::vector<bool>(8, false)), fresh.enabled);
    EXPECT_TRUE(fresh.rows.empty());
}

// A menu text stays out of the dialog while the menu command is off, and stays in the action.
TEST_F(EditActionTest, AnActionWithoutItsMenuCommandKeepsItsMenuText) {
    action_->SetActivation(Action::ActivationAdd);
    // The expected text is empty, so the start value must not be, or a callback that didn't run
    // would go unnoticed.
    std::wstring shown = L"(not read)";
    ModalScript script;
    script.ExpectDialog(IDD_EDIT_ACTION,
                        [&](HWND dialog) { shown = mfctest::GetText(dialog, IDC_MENU_TEXT); });
    // The menu text box is empty here, yet OK goes through: a menu text is demanded when the menu
    // command is on.
    EXPECT_EQ(IDOK, Edit(*action_));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(L"", shown);
    EXPECT_EQ(L"Tools\\Deploy", std::wstring(action_->GetMenuText().GetString()));
    EXPECT_EQ(unsigned{Action::ActivationAdd}, action_->GetActivation());
}

TEST_F(EditActionTest, OkWritesNameActivationAndTheRowsIntoTheAction) {
    std::vector<std::wstring> afterAdd, afterMove;
    ModalScript script;
    script.ExpectDialog(IDD_EDIT_ACTION, [&](HWND dialog) {
        mfctest::SetText(dialog, IDC_ACTION_NAME, L"Release");
        mfctest::SetText(dialog, IDC_DESCRIPTION, L"Releases the drawing");
        mfctest::SetText(dialog, IDC_MENU_TEXT, L"Tools\\Release");
        mfctest::SetCheck(dialog, IDC_DURING_ADD, false);
        mfctest::SetCheck(dialog, IDC_DURING_CHECK_OUT, true);
        // Row 1 is the start of the document block, so the first new command becomes row 2, inside
        // that block.
        SelectCommandRows(dialog, {1});
        Click(dialog, IDC_ADD_COMMAND);  // after the first selected row
        SelectCommandRows(dialog, {});
        Click(dialog, IDC_ADD_COMMAND);  // at the end
        afterAdd = ContentColumn(dialog);
        // Row 2 is the new configuration block's start. Moved up, it changes places with the
        // document block's start; both read "Block START", so afterMove can't show this step, but
        // the types in CommandsOf can.
        SelectCommandRows(dialog, {2});
        Click(dialog, IDC_MOVE_UP);
        // The label goes down one row, which leaves the new block's start, type 20, at the top.
        SelectCommandRows(dialog, {0});
        Click(dialog, IDC_MOVE_DOWN);
        afterMove = ContentColumn(dialog);
        SelectCommandRows(dialog, {3});  // the cancel command
        Click(dialog, IDC_REMOVE_COMMAND);
    });
    // The pickers open while the editor's callback is running, so they come after the editor and
    // in the order of the two Add clicks.
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"For all configurations"));
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"End for all configurations"));
    EXPECT_EQ(IDOK, Edit(*action_));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());

    EXPECT_EQ((std::vector<std::wstring>{L"Start", L"Block START", L"Block START", L"TRUE", L"Block END",
                                         L"Block END"}),
              afterAdd);
    EXPECT_EQ((std::vector<std::wstring>{L"Block START", L"Start", L"Block START", L"TRUE", L"Block END",
                                         L"Block END"}),
              afterMove);
    EXPECT_EQ(L"Release", std::wstring(action_->GetName().GetString()));
    EXPECT_EQ(L"Releases the drawing", std::wstring(action_->GetDescription().GetString()));
    EXPECT_EQ(L"Tools\\Release", std::wstring(action_->GetMenuText().GetString()));
    // The menu command was left on, add was cleared and check out was set.
    EXPECT_EQ(unsigned{Action::ActivationMenuCommand | Action::ActivationCheckOut}, action_->GetActivation());
    // Types 20 and 21 are the commands added in this session. They enclose the others, and the
    // cancel command, type 22, is gone.
    EXPECT_EQ("20:Block START 2:Start 4:Block START 5:Block END 21:Block END", CommandsOf(*action_));
    // Commands added in the dialog must report this action as their owner just like those that
    // were there before.
    for (const auto& command : action_->Commands()) EXPECT_EQ(action_.get(), command->GetOwner());
}

TEST_F(EditActionTest, OkRefusesAMissingNameOrMenuText) {
    // The two refusals come at different points. Without a name nothing is stored, so the action
    // is still called Deploy. Without a menu text the name and the description have already been
    // written, so it is called Renamed while the dialog is open.
    struct Case {
        const wchar_t* name;
        const wchar_t* menuText;
        const wchar_t* message;
        const wchar_t* nameWhileOpen;  // the action's name after the refused OK
    } cases[] = {
        {L"", L"Tools\\Other", L"Name is missing", L"Deploy"},
        {L"Renamed", L"", L"Menu command is missing", L"Renamed"},
    };
    for (const Case& c : cases) {
        std::wstring nameWhileOpen, descriptionWhileOpen;
        ModalScript script;
        script.ExpectDialog(
            IDD_EDIT_ACTION,
            [&](HWND dialog) {
                mfctest::SetText(dialog, IDC_ACTION_NAME, c.name);
                mfctest::SetText(dialog, IDC_DESCRIPTION, L"Changed");
                mfctest::SetText(dialog, IDC_MENU_TEXT, c.menuText);
                // This OK is refused: the message box opens and is answered during the click, and
                // the callback then goes on with the dialog still there.
                Click(dialog, IDOK);
                nameWhileOpen = action_->GetName().GetString();
                descriptionWhileOpen = action_->GetDescription().GetString();
            },
            IDCANCEL);
        script.ExpectMessageBox(IDOK, L"Dispatch", c.message);
        // Taken before the dialog opens. The action is not rebuilt between the cases, so the
        // second one starts from what Cancel restored in the first.
        const std::string before = RecordOf(*action_);
        // The dialog stays open: only the script's Cancel ends it.
        EXPECT_EQ(IDCANCEL, Edit(*action_));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), script.MessageBoxes().at(0).style);
        EXPECT_EQ(c.nameWhileOpen, nameWhileOpen);
        // *c.name is the first character, which is zero for an empty name; in that case the
        // description must not have been stored either.
        EXPECT_EQ(*c.name ? L"Changed" : L"About Deploy", descriptionWhileOpen);
        // Cancel afterwards takes back what the refused OK stored.
        EXPECT_TRUE(before == RecordOf(*action_)) << Narrow(c.message);
    }
}

// Cancel after any kind of change: the action's record is the one it had, no command is marked,
// and a later OK keeps every command.
TEST_F(EditActionTest, CancelLeavesTheActionExactlyAsItWas) {
    // The nested dialogs must be listed in the order in which act opens them, since the script
    // answers them in that order.
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        std::vector<std::pair<UINT, mfctest::DialogAction>> nested;  // dialogs the act opens, answered OK
    } cases[] = {
        {"fields and activation",
         [](HWND dialog) {
             mfctest::SetText(dialog, IDC_ACTION_NAME, L"Other");
             mfctest::SetText(dialog, IDC_DESCRIPTION, L"Other");
             mfctest::SetCheck(dialog, IDC_MENU_COMMAND, false);
             mfctest::SetCheck(dialog, IDC_DURING_STATE_CHANGE, true);
         },
         {}},
        {"rows added, moved and removed",
         [](HWND dialog) {
             // Nothing is selected yet, so the new command goes to the end, as row 4.
             Click(dialog, IDC_ADD_COMMAND);
             SelectCommandRows(dialog, {0, 1});
             Click(dialog, IDC_MOVE_DOWN);
             // Moving rows 0 and 1 down puts the cancel command at the top and leaves the document
             // block's end on row 3. The row removed is therefore one of the action's own
             // commands, not the one just added.
             SelectCommandRows(dialog, {3});
             Click(dialog, IDC_REMOVE_COMMAND);
         },
         {{IDD_SELECT_COMMAND, ChooseType(L"For all documents")}}},
        {"a command edited",
         [](HWND dialog) {
             SelectCommandRows(dialog, {2});
             Click(dialog, IDC_EDIT_COMMAND);  // the cancel command toggles to FALSE
         },
         {}},
        {"conditions edited",
         [](HWND dialog) {
             // The add conditions open first and the check out conditions second, matching the
             // nested list below.
             Click(dialog, IDC_ADD_CONDITIONS);
             Click(dialog, IDC_CHECK_OUT_CONDITIONS);
         },
         {{IDD_ADD_CONDITION,
           [](HWND conditions) {
               mfctest::SetText(conditions, IDC_ADD_PATH, L"%.drw");
               mfctest::ChooseRadio(conditions, IDC_ADD_BEFORE);
           }},
          {IDD_LOCK_CONDITION,
           [](HWND conditions) {
               mfctest::SetText(conditions, IDC_PATH, L"%.drw");
               mfctest::SelectCombo(conditions, IDC_LOCK_EVENT, 2);
           }}}},
        {"every command removed",
         [](HWND dialog) {
             // The four rows are one unbroken run, so a single Remove takes them out together and
             // the list is empty when Cancel comes.
             SelectCommandRows(dialog, {0, 1, 2, 3});
             Click(dialog, IDC_REMOVE_COMMAND);
         },
         {}},
    };
    for (const Case& c : cases) {
        // A fresh action for each case, so that a failure in one doesn't spill over into the next.
        ResetAction();
        // Both forms are kept: the record covers the stored fields, and the command text also
        // shows a removal mark.
        const std::string before = RecordOf(*action_);
        const std::string commandsBefore = CommandsOf(*action_);
        ModalScript script;
        script.ExpectDialog(IDD_EDIT_ACTION, c.act, IDCANCEL);
        for (const auto& [templateId, action] : c.nested) script.ExpectDialog(templateId, action);
        EXPECT_EQ(IDCANCEL, Edit(*action_)) << c.what;
        EXPECT_TRUE(script.Verify()) << c.what << "\n" << Narrow(script.Summary());
        // Compared inside EXPECT_TRUE, so a failure doesn't print two binary records.
        EXPECT_TRUE(before == RecordOf(*action_)) << c.what;
        EXPECT_EQ(commandsBefore, CommandsOf(*action_)) << c.what;

        // A session that changes nothing and ends with OK keeps every command.
        script.ExpectDialog(IDD_EDIT_ACTION);
        EXPECT_EQ(IDOK, Edit(*action_)) << c.what;
        EXPECT_TRUE(script.Verify()) << c.what << "\n" << Narrow(script.Summary());
        EXPECT_EQ(commandsBefore, CommandsOf(*action_)) << c.what;
    }
}

TEST_F(EditActionTest, ConditionsAreWrittenIntoTheActionAndKeptByOk) {
    ModalScript script;
    script.ExpectDialog(IDD_EDIT_ACTION, [](HWND dialog) {
        Click(dialog, IDC_ADD_CONDITIONS);
        // Check out is off in the fixture, and the button for its conditions is disabled with it.
        // The add conditions need no such step, because add is already on.
        mfctest::SetCheck(dialog, IDC_DURING_CHECK_OUT, true);
        Click(dialog, IDC_CHECK_OUT_CONDITIONS);
    });
    script.ExpectDialog(IDD_ADD_CONDITION, [](HWND conditions) {
        mfctest::SetText(conditions, IDC_ADD_PATH, L"%.drw");
        mfctest::ChooseRadio(conditions, IDC_ADD_BEFORE);
    });
    script.ExpectDialog(IDD_LOCK_CONDITION, [](HWND conditions) {
        // Replaces the "%.asm" that the fixture put into the lock condition.
        mfctest::SetText(conditions, IDC_PATH, L"%\\released\\%");
        mfctest::SelectCombo(conditions, IDC_LOCK_EVENT, 1);
    });
    EXPECT_EQ(IDOK, Edit(*action_));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(L"%.drw", std::wstring(action_->addPathCondition.GetString()));
    EXPECT_FALSE(action_->addAfter);
    EXPECT_EQ(L"%\\released\\%", std::wstring(action_->lockPathCondition.GetString()));
    // Row 1 of the event list is Check in. The radio button isn't touched in this dialog, so
    // lockAfter must still be true afterwards.
    EXPECT_EQ(int{Action::LockKindCheckIn}, action_->lockKind);
    EXPECT_TRUE(action_->lockAfter);
}

TEST_F(EditActionTest, FieldEditsKeepTheirFullLength) {
    // The texts are 300, 403 and 506 characters long. The "end" after the description's repeated
    // letter makes a lost tail visible in the comparison.
    const std::wstring name(300, L'n');
    const std::wstring description = std::wstring(400, L'd') + L"end";
    const std::wstring menuText = L"Tools\\" + std::wstring(500, L'm');
    ModalScript script;
    script.ExpectDialog(IDD_EDIT_ACTION, [&](HWND dialog) {
        mfctest::SetText(dialog, IDC_ACTION_NAME, name);
        mfctest::SetText(dialog, IDC_DESCRIPTION, description);
        mfctest::SetText(dialog, IDC_MENU_TEXT, menuText);
    });
    EXPECT_EQ(IDOK, Edit(*action_));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(name, std::wstring(action_->GetName().GetString()));
    EXPECT_EQ(description, std::wstring(action_->GetDescription().GetString()));
    EXPECT_EQ(menuText, std::wstring(action_->GetMenuText().GetString()));
}

TEST_F(EditActionTest, SelectionButtonsFollowAnUnbrokenRunOfRows) {
    // Remove and the two moves need one or more rows without a gap, while Edit needs exactly one.
    // Rows 1 and 2 form a run; rows 0 and 2 leave out row 1 and disable all four buttons.
    struct Case {
        std::vector<int> rows;
        bool run;   // Remove, Move up, Move down
        bool edit;  // Edit...
    } cases[] = {
        {{}, false, false},
        {{1}, true, true},
        {{1, 2}, true, false},
        {{0, 2}, false, false},
    };
    const int runButtons[] = {IDC_REMOVE_COMMAND, IDC_MOVE_UP, IDC_MOVE_DOWN};
    ModalScript script;
    script.ExpectDialog(
        IDD_EDIT_ACTION,
        [&](HWND dialog) {
            // One dialog serves every case, so each selection has to replace the one before: row 1
            // must be deselected again for the last case to have its gap.
            for (const Case& c : cases) {
                SelectCommandRows(dialog, c.rows);
                for (int id : runButtons) EXPECT_EQ(c.run, mfctest::IsEnabled(dialog, id)) << c.rows.size();
                EXPECT_EQ(c.edit, mfctest::IsEnabled(dialog, IDC_EDIT_COMMAND)) << c.rows.size();
            }
        },
        IDCANCEL);
    Edit(*action_);
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
}

TEST_F(EditActionTest, MovesStopAtTheEndsAndKeepARunInOrderAndSelected) {
    // A run moves by having its neighbour jump over it. With rows 1 to 3 moved up, Start passes
    // from the top to the bottom, the three keep their order, and the selection becomes rows 0 to
    // 2. At either end a move changes nothing, and the row stays selected.
    struct Case {
        std::vector<int> rows;
        int button;
        std::vector<std::wstring> content;
        std::vector<int> selection;
    } cases[] = {
        {{0}, IDC_MOVE_UP, {L"Start", L"Block START", L"TRUE", L"Block END"}, {0}},
        {{3}, IDC_MOVE_DOWN, {L"Start", L"Block START", L"TRUE", L"Block END"}, {3}},
        {{1, 2, 3}, IDC_MOVE_UP, {L"Block START", L"TRUE", L"Block END", L"Start"}, {0, 1, 2}},
        {{0, 1, 2}, IDC_MOVE_DOWN, {L"Block END", L"Start", L"Block START", L"TRUE"}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> content;
        std::vector<int> selection;
        ModalScript script;
        script.ExpectDialog(
            IDD_EDIT_ACTION,
            [&](HWND dialog) {
                SelectCommandRows(dialog, c.rows);
                Click(dialog, c.button);
                content = ContentColumn(dialog);
                // The selection is read after the move, since it has to travel with the rows for a
                // second click to move the same run again.
                selection = mfctest::ListViewSelection(dialog, IDC_COMMAND_LIST);
            },
            IDCANCEL);
        // Cancel undoes the move, so the next case starts from the fixture's order without a
        // reset.
        Edit(*action_);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(c.content, content);
        EXPECT_EQ(c.selection, selection);
    }
}

// A removed label leaves the jump targets at once; OK deletes it, Cancel keeps it.
TEST_F(EditActionTest, ARemovedLabelLeavesTheLabelNames) {
    for (int button : {IDOK, IDCANCEL}) {
        // The pass that ends with OK deletes Start from the action, so the Cancel pass needs a new
        // one.
        ResetAction();
        // The second label, on row 4, shows that just the removed name leaves the list, not the
        // whole list.
        action_->Commands().push_back(CommandOf(*action_, Cmd::TypeLabel, L"End"));
        std::vector<std::wstring> whileOpen;
        ModalScript script;
        script.ExpectDialog(
            IDD_EDIT_ACTION,
            [&](HWND dialog) {
                SelectCommandRows(dialog, {0});
                Click(dialog, IDC_REMOVE_COMMAND);
                // Read while the dialog is open, before OK or Cancel decides what becomes of the
                // command.
                whileOpen = LabelNames();
            },
            button);
        Edit(*action_);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(std::vector<std::wstring>{L"End"}, whileOpen) << button;
        // The list stays as the session left it, even after Cancel, when the action itself still
        // holds Start.
        EXPECT_EQ(std::vector<std::wstring>{L"End"}, LabelNames()) << button;
        EXPECT_EQ(button == IDOK ? "4:Block START 22:TRUE 5:Block END 2:End"
                                 : "2:Start 4:Block START 22:TRUE 5:Block END 2:End",
                  CommandsOf(*action_));
    }
}

// An editor that ends with Cancel adds nothing; a cancelled picker opens no editor.
TEST_F(EditActionTest, AddAddsOnlyWhatItsEditorConfirmed) {
    ModalScript script;
    std::vector<std::wstring> rows;
    script.ExpectDialog(IDD_EDIT_ACTION, [&](HWND dialog) {
        // The first click meets the cancelled picker. The second gets as far as the label editor,
        // which is cancelled in turn.
        Click(dialog, IDC_ADD_COMMAND);
        Click(dialog, IDC_ADD_COMMAND);
        rows = ContentColumn(dialog);
    });
    script.ExpectDialog(IDD_SELECT_COMMAND, {}, IDCANCEL);
    // The label is dropped when its editor is cancelled.
    script.ExpectDialog(IDD_SELECT_COMMAND, ChooseType(L"Label"));
    script.ExpectDialog(IDD_LABEL_EDITOR, {}, IDCANCEL);
    // Ends with OK, so a command wrongly kept from either attempt would reach the action and show
    // up in the comparison below.
    EXPECT_EQ(IDOK, Edit(*action_));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(4u, rows.size());
    EXPECT_EQ("2:Start 4:Block START 22:TRUE 5:Block END", CommandsOf(*action_));
}

TEST_F(EditActionTest, ThePickerListsEveryTypeByNameAlphabeticallyWithTheFirstChosen) {
    std::vector<std::wstring> names;
    int selection = -1;
    ModalScript script;
    script.ExpectDialog(IDD_SELECT_COMMAND, [&](HWND dialog) {
        names = mfctest::ComboItems(dialog, IDC_COMMAND_TYPE);
        selection = mfctest::ComboSelection(dialog, IDC_COMMAND_TYPE);
    });
    CSelectCmdDlg picker;
    EXPECT_EQ(IDOK, picker.DoModal());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());

    std::vector<std::wstring> expected;
    // The expected names are built from the command types themselves, so raising kLastType extends
    // the test too. The commands are made just to ask their names, and they get no owner.
    for (unsigned type = 1; type <= Cmd::kLastType; ++type)
        expected.push_back(Cmd::Create(type, nullptr)->GetName().GetString());
    // The comparison ignores case and follows the user's locale, unlike a plain comparison of the
    // strings, which would put capitals first.
    std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
        return lstrcmpiW(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(expected, names);
    EXPECT_EQ(0, selection);
    // ASSERT, because front() must not be called on an empty vector.
    ASSERT_FALSE(names.empty());
    // The type read back after OK is checked through its name, which ties the chosen row to the
    // command it stands for.
    EXPECT_EQ(names.front(),
              std::wstring(Cmd::Create(picker.GetSelectedType(), nullptr)->GetName().GetString()));
}

// Enlarged, the buttons stay at the right edge and the list grows; it never gets smaller than it
// opened.
TEST_F(EditActionTest, ResizingKeepsTheButtonsRightAndTheOpeningSizeAsTheMinimum) {
    RECT opened{}, shrunk{}, button{}, list{}, client{};
    ModalScript script;
    script.ExpectDialog(
        IDD_EDIT_ACTION,
        [&](HWND dialog) {
            // Lets messages that are still waiting be handled before the opening size is measured.
            mfctest::PumpMessages();
            GetWindowRect(dialog, &opened);
            // 200 wider and 100 higher. SWP_NOMOVE makes the call ignore the two zeros given as
            // position.
            SetWindowPos(dialog, nullptr, 0, 0, opened.right - opened.left + 200,
                         opened.bottom - opened.top + 100, SWP_NOMOVE | SWP_NOZORDER);
            GetClientRect(dialog, &client);
            GetWindowRect(GetDlgItem(dialog, IDC_VARIABLES), &button);
            GetWindowRect(GetDlgItem(dialog, IDC_COMMAND_LIST), &list);
            // GetWindowRect gives screen coordinates, while the client area starts at 0,0. A RECT
            // is mapped as its two corner points, hence the count of 2.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
            // The message is sent directly, so the structure starts at zero and the minimum read
            // from it is the one the dialog's handling filled in.
            MINMAXINFO limits{};
            SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
            // The minimum is stored as a rectangle that starts at 0,0, so its right and bottom are
            // the width and height compared with the opening size below.
            shrunk = {0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
        },
        IDCANCEL);
    Edit(*action_);
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(opened.right - opened.left, shrunk.right);
    EXPECT_EQ(opened.bottom - opened.top, shrunk.bottom);
    // The margins are given unscaled and converted for the screen's resolution. Without scaling, a
    // client width of 900 puts the button's right edge at 890 and the list's at 805, which leaves
    // the space between for the button column.
    const CDPIHelper* dpi = CDPIHelper::get();
    EXPECT_EQ(client.right - dpi->scaleX(10), button.right);
    EXPECT_EQ(client.right - dpi->scaleX(95), list.right);
    EXPECT_EQ(client.bottom - dpi->scaleX(10), list.bottom);
}

}  // namespace
}  // namespace dialogtest
