// The file selection dialog on its own: the text each entry is listed under, the items it hands
// the command, removing entries, its caption and the vault errors of adding.
#include "launch_fixture.h"

#include <functional>

#include "SelectionDlg.h"

namespace launchtest {
namespace {

// The vault root goes only from the front of a path, whole and in any case; every other path
// is listed in full, however long.
TEST(SelectionEntryText, TheVaultRootGoesOnlyAsALeadingPart) {
    const std::wstring deep = L"C:\\Vault\\" + std::wstring(300, L'd') + L"\\Bracket.fhdprt";
    struct Case {
        const char* what;
        std::wstring path, root, text;
    };
    const Case cases[] = {
        {"inside", L"C:\\Vault\\Designs\\Bracket.fhdprt", L"C:\\Vault", L"\\Designs\\Bracket.fhdprt"},
        {"another case", L"c:\\VAULT\\Designs", L"C:\\Vault", L"\\Designs"},
        {"a root with its backslash", L"C:\\Vault\\Designs", L"C:\\Vault\\", L"\\Designs"},
        {"the root itself", L"C:\\Vault", L"C:\\Vault", L"\\"},
        {"a folder outside", L"D:\\Exchange\\Designs", L"C:\\Vault", L"D:\\Exchange\\Designs"},
        {"the root in the middle", L"D:\\Copy\\C:\\Vault\\Designs", L"C:\\Vault", L"D:\\Copy\\C:\\Vault\\Designs"},
        {"a name that begins like the root", L"C:\\Vault2\\Designs", L"C:\\Vault", L"C:\\Vault2\\Designs"},
        {"shorter than the root", L"C:\\Va", L"C:\\Vault", L"C:\\Va"},
        {"no root", L"C:\\Vault\\Designs", L"", L"C:\\Vault\\Designs"},
        {"longer than MAX_PATH", deep, L"C:\\Vault", deep.substr(8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, CSelectionDlg::EntryText(c.path, c.root));
    }
}

class SelectionDlgTest : public LaunchTest {
  protected:
    // Runs the dialog to its end with the actions; the items FillCmdItems then gives.
    std::vector<Item> Choose(mfctest::ModalScript& script, const wchar_t* title,
                             const std::function<void(HWND)>& actions, int button = IDOK) {
        CSelectionDlg dialog(Vault(), title, Host());
        script.ExpectDialog(IDD_FILE_SELECTION, actions, button);
        EXPECT_EQ(button, dialog.DoModal());
        SAFEARRAY* items = nullptr;
        EXPECT_EQ(S_OK, dialog.FillCmdItems(&items));
        standin::SafeArrayOwner owner(items);
        return ItemsOf(items);
    }
};

// Entries are handed over in the order of their texts, whatever the order of adding, each with
// its full path: also one far below the root, whose path is longer than MAX_PATH.
TEST_F(SelectionDlgTest, HandsOverEveryEntryInTheOrderOfItsTextWithItsFullPath) {
    long deep = standin::VaultModel::kRootFolderId;
    for (int level = 0; level < 5; ++level) deep = Model().AddFolder(deep, std::wstring(60, L'a' + level));
    ASSERT_NE(0, deep);
    ASSERT_GT(Model().Folder(deep)->localPath.size(), static_cast<std::size_t>(MAX_PATH));
    const long zebra = Model().AddFile(standin::VaultModel::kRootFolderId, L"Zebra.fhdprt");
    const long bracket = Model().AddFile(Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts"), L"Bracket.fhdprt");

    mfctest::ModalScript script;
    std::vector<std::wstring> listed;
    const std::vector<Item> items = Choose(script, L"Plot", [&](HWND selection) {
        AddFiles(script, selection, {zebra, bracket});
        AddFolder(script, selection, deep);
        listed = ListedEntries(selection);
    });
    ASSERT_TRUE(script.Verify());
    const std::wstring deepPath = Model().Folder(deep)->localPath;
    EXPECT_EQ((std::vector<std::wstring>{L"\\Zebra.fhdprt", L"\\Parts\\Bracket.fhdprt",
                                         deepPath.substr(VaultRoot().size())}),
              listed);
    EXPECT_EQ((std::vector<Item>{FileItem(bracket), FileItem(zebra), FolderItem(deep)}), items);
}

// The Remove button and the Delete key take the selected entries out of the list and of what is
// handed over; Remove is enabled only while an entry is selected.
TEST_F(SelectionDlgTest, RemoveAndTheDeleteKeyTakeTheSelectedEntriesOut) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    const long bracket = Model().AddFile(folder, L"Bracket.fhdprt");
    const long plate = Model().AddFile(folder, L"Plate.fhdprt");
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "the Delete key" : "Remove");
        mfctest::ModalScript script;
        const std::vector<Item> items = Choose(script, L"", [&](HWND selection) {
            AddFiles(script, selection, {bracket, plate});
            EXPECT_FALSE(mfctest::IsEnabled(selection, IDC_SELECTION_REMOVE));
            mfctest::SelectListViewItem(selection, IDC_SELECTION_LIST, 0);
            EXPECT_TRUE(mfctest::IsEnabled(selection, IDC_SELECTION_REMOVE));
            if (key) {
                NMLVKEYDOWN down{};
                down.hdr.hwndFrom = GetDlgItem(selection, IDC_SELECTION_LIST);
                down.hdr.idFrom = IDC_SELECTION_LIST;
                down.hdr.code = LVN_KEYDOWN;
                down.wVKey = VK_DELETE;
                SendMessageW(selection, WM_NOTIFY, IDC_SELECTION_LIST, reinterpret_cast<LPARAM>(&down));
            } else {
                mfctest::Click(selection, IDC_SELECTION_REMOVE);
            }
            EXPECT_EQ(std::vector<std::wstring>{L"\\Parts\\Plate.fhdprt"}, ListedEntries(selection));
            EXPECT_FALSE(mfctest::IsEnabled(selection, IDC_SELECTION_REMOVE));
        });
        ASSERT_TRUE(script.Verify());
        EXPECT_EQ(std::vector<Item>{FileItem(plate)}, items);
    }
}

TEST_F(SelectionDlgTest, TheCaptionNamesTheTask) {
    struct Case {
        const wchar_t* title;
        std::wstring caption;
    };
    const Case cases[] = {
        {L"", L"Select Files and Folders for Task"},
        {L"Plot 100% of it", L"Select Files and Folders for Plot 100% of it"},
    };
    for (const Case& c : cases) {
        mfctest::ModalScript script;
        std::wstring caption;
        Choose(script, c.title, [&](HWND selection) { caption = Caption(selection); }, IDCANCEL);
        ASSERT_TRUE(script.Verify());
        EXPECT_EQ(c.caption, caption);
    }
}

// A vault error while adding is shown and adds nothing; what came before it stays.
TEST_F(SelectionDlgTest, AVaultErrorWhileAddingIsShownAndAddsNothing) {
    const long folder = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    const long bracket = Model().AddFile(folder, L"Bracket.fhdprt");
    mfctest::ModalScript script;
    const std::vector<Item> items = Choose(script, L"", [&](HWND selection) {
        AddFiles(script, selection, {bracket});
        Log().Fail(L"IVdxFolder::GetLocalPath", E_ACCESSDENIED);
        script.ExpectDialog(standin::kFolderBrowserCaption,
                            [&](HWND browser) { ASSERT_TRUE(standin::SelectBrowsedFolder(browser, folder)); });
        script.ExpectMessageBox(IDOK, {}, L"Access denied.");
        mfctest::Click(selection, IDC_SELECTION_ADD_FOLDER);
        Log().ClearFaults();
        EXPECT_EQ(std::vector<std::wstring>{L"\\Parts\\Bracket.fhdprt"}, ListedEntries(selection));
    });
    ASSERT_TRUE(script.Verify());
    EXPECT_EQ(std::vector<Item>{FileItem(bracket)}, items);
}

}  // namespace
}  // namespace launchtest
