// The administration dialog driven as a user drives it: the rows and buttons it opens with, the
// action editor that Add and Edit open, removal kept until OK, Cancel putting the list back, copy
// and paste through the clipboard, and action files written and read through the file dialogs.
#include <ModalScript.h>
#include <UserActions.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ActionClipboard.h"
#include "ActionFile.h"
#include "AdministrateActionsDlg.h"
#include "DialogResources.h"
#include "File.h"
#include "dialogs_fixture.h"
#include "storage_fixtures.h"

namespace dialogtest {
namespace {

using mfctest::Click;
using mfctest::ModalScript;

// Control ids inside the "Save As" and "Open" choosers. The tests wait for those two windows by
// title, while they wait for the add-in's own dialogs by resource id.
constexpr int kFileNameBox = 1148;
constexpr int kFileTypeList = 1136;
// What Describe gives for the list that ResetActions builds, so a match means that no id, name,
// order or mark has changed. Describe writes id:name for an action, with * behind one that was
// added or modified and - behind one marked as removed.
constexpr char kThreeActions[] = "101:Deploy 102:Archive 103:Publish";

// Selects the rows as a user does, clicking the first and extending to the others.
void SelectRows(HWND dialog, const std::vector<int>& rows) {
    // Only the first row is selected with the extend flag off. For {0, 2} row 0 is selected alone
    // and row 2 is then added to it, with row 1 left out. An empty vector selects nothing.
    for (size_t i = 0; i < rows.size(); ++i)
        mfctest::SelectListViewItem(dialog, IDC_ACTION_LIST, rows[i], true, i > 0);
    // Sent once, after the loop, so that whatever handles the click finds the whole selection and
    // not just its first row.
    mfctest::Notify(dialog, IDC_ACTION_LIST, NM_CLICK);
}

// Runs the dialog on a list that the fixture owns. The dialog works on actions_ itself and not on
// a copy, so a test can read its marks there while the dialog is open and the outcome once it has
// closed.
class AdminDialogTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        ResetActions();
        // The clipboard is shared by the whole desktop. Actions left on it by an earlier test
        // would turn Paste on where a test expects it off.
        EmptyTheClipboard();
    }

    // Builds three unmodified actions. Tests that loop over cases call it again for each one whose
    // OK may change the list, since actions_ lives as long as the test and not as long as a case.
    void ResetActions() {
        actions_.clear();
        actions_.push_back(MakeAction(101, L"Deploy"));
        actions_.push_back(MakeAction(102, L"Archive"));
        actions_.push_back(MakeAction(103, L"Publish"));
    }

    // Shows the dialog and returns only when it has closed, so the ModalScript that operates it
    // must be filled before this call. The id counter is copied out because the dialog object ends
    // with the function.
    INT_PTR RunDialog() {
        CAdministrateActionsDlg dialog(actions_, vault_);
        // This is the last id in use, not the next free one. One added action gets 104 and leaves
        // the counter at 104; three pasted copies get 104 to 106 and leave it at 106.
        dialog.nextId = 103;
        const INT_PTR result = dialog.DoModal();
        nextId_ = dialog.nextId;
        return result;
    }

    // Takes a bare file name. A file added to the root folder of the vault model is found on disk
    // under this path as well, which the test of the file that cannot be created relies on.
    std::wstring PathInRoot(const wchar_t* name) { return root_.path() + L"\\" + name; }

    ActionList actions_;
    // Stays 0 until RunDialog has returned, so a test that expects 103 also shows that the counter
    // came back from the dialog.
    int nextId_ = 0;
};

TEST_F(AdminDialogTest, OpensWithTheRowsOfTheListAndTheSelectionButtonsOff) {
    std::vector<std::vector<std::wstring>> rows;
    std::vector<bool> before, afterClick;
    // The order matches the flags expected below. Add and Load are on from the start, Save, Copy,
    // Edit and Remove wait for a selected row, and Paste stays off throughout because SetUp
    // emptied the clipboard.
    const int buttons[] = {IDC_ADD_ACTION, IDC_LOAD_ACTIONS, IDC_SAVE_ACTIONS, IDC_COPY_ACTIONS,
                           IDC_EDIT_ACTION, IDC_REMOVE_ACTION, IDC_PASTE_ACTIONS};
    ModalScript script;
    // The lambda runs while RunDialog is still inside DoModal; afterwards the script closes the
    // dialog with the button given last. Where a test gives no button, the dialog is closed with
    // OK.
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS,
        [&](HWND dialog) {
            rows = mfctest::ListViewRows(dialog, IDC_ACTION_LIST);
            for (int id : buttons) before.push_back(mfctest::IsEnabled(dialog, id));
            SelectRows(dialog, {1});
            for (int id : buttons) afterClick.push_back(mfctest::IsEnabled(dialog, id));
        },
        IDCANCEL);
    EXPECT_EQ(IDCANCEL, RunDialog());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{{L"Deploy", L"About Deploy"},
                                                      {L"Archive", L"About Archive"},
                                                      {L"Publish", L"About Publish"}}),
              rows);
    EXPECT_EQ((std::vector<bool>{true, true, false, false, false, false, false}), before);
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, true, false}), afterClick);
}

TEST_F(AdminDialogTest, PasteIsOfferedExactlyWhenTheClipboardHoldsActions) {
    // The middle case puts the name of an action there as plain text, so that Paste is shown to go
    // by the add-in's own clipboard format and not by the clipboard merely holding something.
    struct Case {
        const char* clipboard;
        std::function<void()> fill;
        bool pasteEnabled;
    } cases[] = {
        {"empty", [] { EmptyTheClipboard(); }, false},
        {"text only", [] { PutOnClipboard(CF_UNICODETEXT, L"Deploy"); }, false},
        {"copied actions",
         [] {
             // This action is destroyed when the lambda returns, before the dialog opens, so the
             // clipboard content must stand without it. An ASSERT inside a lambda leaves only the
             // lambda: after a failure here the case is marked failed but still runs on.
             auto copied = MakeAction(7, L"Copied");
             ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {copied.get()}));
         },
         true},
    };
    for (const Case& c : cases) {
        c.fill();
        // Starts as the opposite of the expected value, so a case whose dialog steps did not run
        // cannot pass by accident.
        bool enabled = !c.pasteEnabled;
        ModalScript script;
        script.ExpectDialog(
            IDD_ADMINISTRATE_ACTIONS,
            [&](HWND dialog) { enabled = mfctest::IsEnabled(dialog, IDC_PASTE_ACTIONS); }, IDCANCEL);
        RunDialog();
        EXPECT_TRUE(script.Verify()) << c.clipboard;
        EXPECT_EQ(c.pasteEnabled, enabled) << c.clipboard;
    }
}

// Add opens the action editor on a new action with the next id: OK lists it after the first
// selected row (or at the end), Cancel drops it and the id stays used.
TEST_F(AdminDialogTest, AddListsTheEditedActionOnOkAndDropsItOnCancel) {
    // With no row selected the new action goes behind 103. With row 0 selected it goes to position
    // 1, so 104 stands between 101 and 102. The order in the list follows the order of the rows,
    // not that of the ids.
    struct Case {
        const char* what;
        std::vector<int> selected;
        // Closes only the editor. The administration dialog is closed with OK in all three cases,
        // so in the last one it is the editor's Cancel alone that drops the action.
        int editorButton;
        std::vector<std::wstring> rows;
        const char* list;
    } cases[] = {
        {"OK", {}, IDOK, {L"Deploy", L"Archive", L"Publish", L"Review"},
         "101:Deploy 102:Archive 103:Publish 104:Review*"},
        {"OK after a selected row", {0}, IDOK, {L"Deploy", L"Review", L"Archive", L"Publish"},
         "101:Deploy 104:Review* 102:Archive 103:Publish"},
        {"Cancel", {1}, IDCANCEL, {L"Deploy", L"Archive", L"Publish"}, kThreeActions},
    };
    for (const Case& c : cases) {
        // The OK of the case before has left action 104 in the list.
        ResetActions();
        std::vector<std::wstring> rows;
        ModalScript script;
        script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
            SelectRows(dialog, c.selected);
            // The click returns only when the editor it opened has closed, so the rows read next
            // already show the result.
            Click(dialog, IDC_ADD_ACTION);
            rows = RowNames(dialog, IDC_ACTION_LIST);
        });
        // Expectations are listed in the order in which the dialogs open. The editor opens from
        // within the click on Add, so it comes second here although it closes first.
        script.ExpectDialog(
            IDD_EDIT_ACTION,
            [](HWND editor) {
                mfctest::SetText(editor, IDC_ACTION_NAME, L"Review");
                mfctest::SetCheck(editor, IDC_DURING_ADD, true);
            },
            c.editorButton);
        EXPECT_EQ(IDOK, RunDialog()) << c.what;
        EXPECT_TRUE(script.Verify()) << c.what << "\n" << Narrow(script.Summary());
        EXPECT_EQ(c.rows, rows) << c.what;
        EXPECT_EQ(c.list, Describe(actions_)) << c.what;
        EXPECT_EQ(104, nextId_) << c.what;
    }
}

// Edit opens the editor on the row's action: OK marks it modified and the row shows the new
// name; Cancel leaves the action as it was.
TEST_F(AdminDialogTest, EditMarksTheActionModifiedOnOkOnly) {
    struct Case {
        int editorButton;
        std::vector<std::wstring> rows;
        const char* list;
    } cases[] = {
        {IDOK, {L"Deploy", L"Renamed", L"Publish"}, "101:Deploy 102:Renamed* 103:Publish"},
        {IDCANCEL, {L"Deploy", L"Archive", L"Publish"}, kThreeActions},
    };
    for (const Case& c : cases) {
        ResetActions();
        std::vector<std::wstring> rows, descriptions;
        std::wstring nameInEditor;
        ModalScript script;
        script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
            // A double click on the row takes the place of selecting it and pressing Edit. Row 1
            // is Archive, action 102.
            mfctest::DoubleClickListViewItem(dialog, IDC_ACTION_LIST, 1);
            rows = RowNames(dialog, IDC_ACTION_LIST);
        });
        script.ExpectDialog(
            IDD_EDIT_ACTION,
            [&](HWND editor) {
                // Read before the name is overwritten, to show that the editor was filled from the
                // chosen action and does not open blank.
                nameInEditor = mfctest::GetText(editor, IDC_ACTION_NAME);
                // Typed in both cases, so that the Cancel case shows entered text being thrown
                // away and not just an editor left untouched.
                mfctest::SetText(editor, IDC_ACTION_NAME, L"Renamed");
            },
            c.editorButton);
        EXPECT_EQ(IDOK, RunDialog()) << c.editorButton;
        EXPECT_TRUE(script.Verify()) << c.editorButton << "\n" << Narrow(script.Summary());
        EXPECT_EQ(L"Archive", nameInEditor);
        EXPECT_EQ(c.rows, rows) << c.editorButton;
        EXPECT_EQ(c.list, Describe(actions_)) << c.editorButton;
    }
}

TEST_F(AdminDialogTest, RemovedActionsLeaveTheListOnOkAndStayOnCancel) {
    struct Case {
        int button;
        const char* listAfter;
    } cases[] = {
        {IDOK, "102:Archive"},
        {IDCANCEL, kThreeActions},
    };
    for (const Case& c : cases) {
        ResetActions();
        std::vector<std::wstring> rows;
        std::string listWhileOpen;
        ModalScript script;
        script.ExpectDialog(
            IDD_ADMINISTRATE_ACTIONS,
            [&](HWND dialog) {
                // The two rows are not neighbours, so a removal that took them as a range, or that
                // lost count after the first one, would not leave exactly Archive.
                SelectRows(dialog, {0, 2});
                Click(dialog, IDC_REMOVE_ACTION);
                rows = RowNames(dialog, IDC_ACTION_LIST);
                // At this point the rows are gone from the view but the actions are still in the
                // list, each with a removal mark. That is what lets Cancel restore them: OK drops
                // the marked actions, Cancel only takes the marks off.
                listWhileOpen = Describe(actions_);
            },
            c.button);
        EXPECT_EQ(c.button, RunDialog());
        EXPECT_TRUE(script.Verify()) << c.button;
        EXPECT_EQ(std::vector<std::wstring>{L"Archive"}, rows) << c.button;
        // Marked only while the dialog is open.
        EXPECT_EQ("101:Deploy- 102:Archive 103:Publish-", listWhileOpen) << c.button;
        EXPECT_EQ(c.listAfter, Describe(actions_)) << c.button;
    }
}

TEST_F(AdminDialogTest, CopiedRowsPasteAsCopiesWithNewIds) {
    bool pasteAfterCopy = false;
    bool clipboardFree = false;
    std::vector<std::wstring> rows;
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        SelectRows(dialog, {0, 1, 2});
        Click(dialog, IDC_COPY_ACTIONS);
        // SetUp left the clipboard empty, so Paste was off when the dialog opened. The copy itself
        // has to turn it on, without the dialog being opened again.
        pasteAfterCopy = mfctest::IsEnabled(dialog, IDC_PASTE_ACTIONS);
        // Other applications may use the clipboard at once.
        clipboardFree = OpenClipboard(nullptr) && CloseClipboard();
        Click(dialog, IDC_PASTE_ACTIONS);
        rows = RowNames(dialog, IDC_ACTION_LIST);
    });
    EXPECT_EQ(IDOK, RunDialog());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(pasteAfterCopy);
    EXPECT_TRUE(clipboardFree);
    EXPECT_EQ((std::vector<std::wstring>{L"Deploy", L"Archive", L"Publish", L"Copy of Deploy", L"Copy of Archive",
                                         L"Copy of Publish"}),
              rows);
    // Counting on from 103, the copies get 104 to 106 in the order of the rows and stand at the
    // end. Each name gets the prefix because its original is still shown.
    EXPECT_EQ("101:Deploy 102:Archive 103:Publish 104:Copy of Deploy* 105:Copy of Archive* 106:Copy of Publish*",
              Describe(actions_));
    EXPECT_EQ(106, nextId_);
}

// Another vault's actions: a name shown already, in any case, is taken as "Copy of" the name; only
// the plain name is looked for, so a second paste names its copy the same again.
TEST_F(AdminDialogTest, PastedNamesThatAreShownAlreadyBecomeCopies) {
    // Written in small letters here and with a capital in the pasted action, so the two names meet
    // only in a comparison that ignores case.
    actions_.front()->SetName(L"deploy");
    auto deploy = MakeAction(7, L"Deploy");
    auto review = MakeAction(8, L"Review");
    ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {deploy.get(), review.get()}));
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        // Both clicks fall within one run of the dialog, so the second paste already sees the rows
        // that the first one added.
        Click(dialog, IDC_PASTE_ACTIONS);
        Click(dialog, IDC_PASTE_ACTIONS);
    });
    EXPECT_EQ(IDOK, RunDialog());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // The first paste finds "deploy" and makes 104 a copy, while Review is new and keeps its name
    // as 105. The second finds "deploy" again, so 106 has the same name as 104, and it now finds
    // Review too, so 107 is a copy. The ids 7 and 8 of the pasted actions are not kept.
    EXPECT_EQ("101:deploy 102:Archive 103:Publish 104:Copy of Deploy* 105:Review* 106:Copy of Deploy* "
              "107:Copy of Review*",
              Describe(actions_));
}

TEST_F(AdminDialogTest, APasteWithoutReadableActionsTellsSoAndChangesNothing) {
    // In the first case the add-in's format is gone from the clipboard, so Paste goes off after
    // the message. In the other two the format is there with bad content, text that is not hex or
    // hex that ends too early, and Paste stays on because it goes by the format alone.
    struct Case {
        const char* clipboard;
        std::function<void()> replace;
        const wchar_t* message;
        bool pasteEnabledAfter;
    } cases[] = {
        {"text only", [] { PutOnClipboard(CF_UNICODETEXT, L"Deploy"); }, L"There is no available action in clipboard",
         false},
        {"no hex text", [] { PutOnClipboard(ActionClipboardFormat(), L"zz"); },
         L"The actions in the clipboard cannot be read. Nothing was pasted.", true},
        {"a cut payload", [] { PutOnClipboard(ActionClipboardFormat(), L"02000000"); },
         L"The actions in the clipboard cannot be read. Nothing was pasted.", true},
    };
    for (const Case& c : cases) {
        auto copied = MakeAction(7, L"Copied");
        // A readable action is there while the dialog opens, so Paste is on. The content is
        // replaced only afterwards, and the click must then deal with what the clipboard holds at
        // that moment.
        ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {copied.get()}));
        bool pasteEnabled = !c.pasteEnabledAfter;
        ModalScript script;
        script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
            c.replace();
            Click(dialog, IDC_PASTE_ACTIONS);
            pasteEnabled = mfctest::IsEnabled(dialog, IDC_PASTE_ACTIONS);
        });
        script.ExpectMessageBox(IDOK, L"Dispatch", c.message);
        EXPECT_EQ(IDOK, RunDialog()) << c.clipboard;
        EXPECT_TRUE(script.Verify()) << c.clipboard;
        EXPECT_EQ(c.pasteEnabledAfter, pasteEnabled) << c.clipboard;
        EXPECT_EQ(kThreeActions, Describe(actions_)) << c.clipboard;
        // A refused paste uses up no id.
        EXPECT_EQ(103, nextId_) << c.clipboard;
    }
}

TEST_F(AdminDialogTest, CancelPutsBackWhatThePasteAndTheRemovalChanged) {
    auto copied = MakeAction(7, L"Copied");
    ASSERT_EQ(ClipboardStatus::Ok, CopyActionsToClipboard(nullptr, {copied.get()}));
    ModalScript script;
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS,
        [&](HWND dialog) {
            Click(dialog, IDC_PASTE_ACTIONS);
            // Row 0 is still Deploy, as the paste before it added its row at the end.
            SelectRows(dialog, {0});
            Click(dialog, IDC_REMOVE_ACTION);
        },
        IDCANCEL);
    EXPECT_EQ(IDCANCEL, RunDialog());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // Two changes are taken back: the pasted action is gone from the list, and Deploy has lost its
    // removal mark.
    EXPECT_EQ(kThreeActions, Describe(actions_));
    // Describe shows only id, name and mark, so another field of the action that was removed and
    // restored is looked at separately.
    EXPECT_EQ(L"About Deploy", std::wstring(actions_.front()->GetDescription().GetString()));
}

TEST_F(AdminDialogTest, SavedRowsLoadBackAtTheEndWithNewIds) {
    const std::wstring path = PathInRoot(L"Exported.acn");
    std::vector<std::wstring> types;
    ModalScript script;
    // One script serves both runs below. The first run saves two rows and is then cancelled, so
    // the file must be written at the click and not on OK; the second run loads that file into the
    // same list.
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS,
        [&](HWND dialog) {
            SelectRows(dialog, {0, 2});
            Click(dialog, IDC_SAVE_ACTIONS);
        },
        IDCANCEL);
    script.ExpectDialog(L"Save As", [&](HWND chooser) {
        // Read while the chooser is open, since its controls are gone once it closes.
        types = mfctest::ComboItems(chooser, kFileTypeList);
        mfctest::SetText(chooser, kFileNameBox, path);
    });
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { Click(dialog, IDC_LOAD_ACTIONS); });
    script.ExpectDialog(L"Open", [&](HWND chooser) { mfctest::SetText(chooser, kFileNameBox, path); });

    EXPECT_EQ(IDCANCEL, RunDialog());
    // Stops the test here if nothing was written, as the second run would have no file to open.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(IDOK, RunDialog());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{L"Dispatch Actions (*.acn)", L"All Files (*.*)"}), types);
    // Loaded actions keep their names although Deploy and Publish are shown already, unlike pasted
    // ones. RunDialog sets the counter to 103 again for the second run, so the two get 104 and
    // 105.
    EXPECT_EQ("101:Deploy 102:Archive 103:Publish 104:Deploy* 105:Publish*", Describe(actions_));
    EXPECT_EQ(105, nextId_);
}

// Writes an action file the way `write` lays it out after the header text.
void WriteFile(const std::wstring& path, const wchar_t* header, const std::function<void(CArchive&)>& write) {
    // modeCreate empties a file that exists already, which the cases below need because they all
    // write to the same path.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    archive << CString(header);
    write(archive);
    // The archive buffers what it is given; closing it writes the rest out while the file is still
    // open.
    archive.Close();
}

TEST_F(AdminDialogTest, AFileThatCannotBeReadWholeLoadsNothing) {
    // Shared by all the cases. Each make replaces the file that the one before has left.
    const std::wstring path = PathInRoot(L"Bad.acn");
    struct Case {
        const char* file;
        std::function<void()> make;
    } cases[] = {
        {"header in another case",
         [&] {
             // The record behind the header is complete, so the refusal can come only from the
             // spelling of the header.
             WriteFile(path, L"tavorin omvar action", [](CArchive& archive) {
                 archive << unsigned{3402} << unsigned{1};
                 storage_test::WriteOldRecord(archive, 3402, 5, L"Odd");
             });
         }},
        {"unknown command type",
         [&] {
             // The first record is sound and the second is not. "Fine" must not turn up in the
             // list either: a file is taken whole or not at all.
             WriteFile(path, kActionFileHeader, [](CArchive& archive) {
                 archive << unsigned{3402} << unsigned{2};
                 storage_test::WriteOldRecord(archive, 3402, 5, L"Fine");
                 storage_test::WriteOldRecord(archive, 3402, 6, L"Odd", 1, 99);
             });
         }},
        {"truncated",
         [&] {
             auto saved = MakeAction(5, L"Saved");
             // The same action is written twice and the cut takes six bytes off the end, so the
             // file starts with a good header and a complete first action and breaks only later.
             ASSERT_TRUE(WriteActionFile(path.c_str(), {saved.get(), saved.get()}).Ok());
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - 6);
         }},
    };
    for (const Case& c : cases) {
        c.make();
        ModalScript script;
        script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { Click(dialog, IDC_LOAD_ACTIONS); });
        script.ExpectDialog(L"Open", [&](HWND chooser) { mfctest::SetText(chooser, kFileNameBox, path); });
        script.ExpectMessageBox(IDOK, L"Error loading data", L"This file is not a valid Tavorin Action file");
        EXPECT_EQ(IDOK, RunDialog()) << c.file;
        EXPECT_TRUE(script.Verify()) << c.file;
        // Checked before the third record is used. The records are the administration dialog, the
        // chooser and the message box, in the order in which they opened.
        ASSERT_EQ(3u, script.Records().size()) << c.file;
        EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), script.Records()[2].style) << c.file;
        EXPECT_EQ(kThreeActions, Describe(actions_)) << c.file;
        EXPECT_EQ(103, nextId_) << c.file;
    }
}

// A file that cannot be created (here: another program has it open): the vault's check-out is
// named when the vault has the file checked out, else the file error.
TEST_F(AdminDialogTest, AFileThatCannotBeCreatedIsReported) {
    // In both cases the file exists and is held open, so its creation fails the same way. What
    // differs is whether the vault has the file checked out, and that decides the wording of the
    // message.
    struct Case {
        bool inVault;
        const wchar_t* name;
    } cases[] = {{true, L"Vaulted.acn"}, {false, L"Local.acn"}};
    for (const Case& c : cases) {
        const std::wstring path = PathInRoot(c.name);
        if (c.inVault) {
            const long fileId = Model().AddFile(standin::VaultModel::kRootFolderId, c.name, 1, "kept");
            ASSERT_NE(0, fileId);
            // Checked out to another user on another machine, so the check-out is not one of the
            // user who is saving.
            ASSERT_TRUE(Model().CheckOutFile(fileId, L"Someone", L"ELSEWHERE"));
        } else {
            // The stream is a temporary that closes at the end of the statement. A file still open
            // here would make the unshared CreateFileW below fail.
            std::ofstream(std::filesystem::path(path)) << "kept";
        }
        // Held open without sharing, so that it cannot be created again.
        const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held) << GetLastError();
        std::wstring text;
        ModalScript script;
        script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
            SelectRows(dialog, {0});
            Click(dialog, IDC_SAVE_ACTIONS);
        });
        script.ExpectDialog(L"Save As", [&](HWND chooser) { mfctest::SetText(chooser, kFileNameBox, path); });
        script.ExpectMessageBox(IDYES);  // the file exists: replace it
        // No text is given because it contains the path and differs between the cases; it is
        // compared below from the recorded boxes.
        script.ExpectMessageBox(IDOK, L"Error saving file");
        EXPECT_EQ(IDOK, RunDialog());
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        const std::vector<mfctest::ModalRecord> boxes = script.MessageBoxes();
        // Box 0 is the chooser's question about replacing the file, box 1 the add-in's error.
        ASSERT_EQ(2u, boxes.size());
        if (c.inVault) {
            EXPECT_EQ(L"Check out file: " + path, boxes[1].text);
        } else {
            // Position 0 means that the text begins with the path and a colon. The wording behind
            // it describes the system's error and is left open.
            EXPECT_EQ(0u, boxes[1].text.find(path + L": ")) << Narrow(boxes[1].text);
        }
        EXPECT_EQ(UINT(MB_OK), boxes[1].style);
        // Until this call the file can be neither replaced nor deleted, as it is held without
        // sharing.
        CloseHandle(held);
    }
}

}  // namespace
}  // namespace dialogtest
