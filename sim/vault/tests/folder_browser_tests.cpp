// The client's folder browser behind IVdxVault5::BrowseForFolder, answered by the dialog test
// driver: a real modal dialog over the owner with the prompt and the vault's folders, S_OK with
// the chosen folder, S_FALSE and null on Cancel, logged and faultable like every call.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "FolderBrowser.h"
#include "ModalScript.h"
#include "TempFolder.h"
#include "UserActions.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

// The control copies the text into the local buffer, at most 260 characters with the terminating
// null. If the message fails, the buffer is still empty and so is the result.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[260] = L"";
    TVITEMW read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = 260;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    return text;
}

// Every item of the tree, depth first, indented by two blanks a level.
void TreeLines(HWND tree, HTREEITEM item, int depth, std::vector<std::wstring>* lines) {
    // Siblings are walked by the loop and children by recursion. An item without children passes a
    // null handle, which ends the inner call at once.
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        lines->push_back(std::wstring(2 * depth, L' ') + ItemText(tree, item));
        TreeLines(tree, TreeView_GetChild(tree, item), depth + 1, lines);
    }
}

class FolderBrowserTest : public ::testing::Test {
  protected:
    // S_OK is demanded, and CoInitializeEx answers S_FALSE if the thread has COM already, so
    // another suite in the program must not leave it initialized. The fixtures are gone before the
    // suite is torn down, so their pointers are released before CoUninitialize.
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override {
        const std::wstring root = temp.path() + L"\\Vault";
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        // The vault's name is what the dialog shows as the text of the root item, so the tree test
        // expects "Works" on its first line.
        Model().SetName(L"Works");
        projects = Model().AddFolder(VaultModel::kRootFolderId, L"Projects");
        logs = Model().AddFolder(projects, L"Logs");
        archive = Model().AddFolder(VaultModel::kRootFolderId, L"Archive");
        ASSERT_TRUE(projects && logs && archive);
        ASSERT_EQ(S_OK, client->CreateVault(&vault));
        owner = CreateWindowExW(0, L"STATIC", L"Client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
    }
    void TearDown() override { DestroyWindow(owner); }

    VaultModel& Model() const { return client->Model(); }
    // BrowseForFolder takes the owner window as a long. Window handles have only 32 significant
    // bits, also in a 64-bit process, so the shortened value still names the same window.
    long Owner() const { return static_cast<long>(reinterpret_cast<LONG_PTR>(owner)); }

    TempFolder temp;
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    HWND owner = nullptr;
    long projects = 0, logs = 0, archive = 0;
};

TEST_F(FolderBrowserTest, ShowsThePromptAndTheVaultsFoldersOverTheOwner) {
    std::wstring prompt;
    std::vector<std::wstring> tree;
    HWND dialogOwner = nullptr;
    long selected = -1;
    // The expectation has to stand before the call, because BrowseForFolder returns only when its
    // modal dialog is closed. The lambda runs while the dialog is open and copies what it sees
    // into the locals, which are checked afterwards.
    mfctest::ModalScript script;
    script.ExpectDialog(
        kFolderBrowserCaption,
        [&](HWND dialog) {
            prompt = mfctest::GetText(dialog, kFolderBrowserPromptId);
            HWND control = GetDlgItem(dialog, kFolderBrowserTreeId);
            TreeLines(control, TreeView_GetRoot(control), 0, &tree);
            dialogOwner = GetWindow(dialog, GW_OWNER);
            selected = BrowsedFolder(dialog);
        },
        IDCANCEL);
    ComPtr<IVdxFolder> folder;

    EXPECT_EQ(S_FALSE, vault->BrowseForFolder(Owner(), _bstr_t(L"Select a folder:"), &folder));

    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(L"Select a folder:", prompt);
    EXPECT_EQ((std::vector<std::wstring>{L"Works", L"  Projects", L"    Logs", L"  Archive"}), tree);
    EXPECT_EQ(owner, dialogOwner);
    EXPECT_EQ(VaultModel::kRootFolderId, selected) << "the root is selected at first";
}

TEST_F(FolderBrowserTest, AnswersTheChosenFolderOnOkAndNothingOnCancel) {
    struct Case {
        const char* name;
        long choose;  // 0: leave the selection as it opened
        int button;
        HRESULT result;
        long folderId;  // 0: no folder handed back
    } cases[] = {
        {"a sub-folder, OK", 0, IDOK, S_OK, 0},
        {"the root as it opened, OK", 0, IDOK, S_OK, VaultModel::kRootFolderId},
        {"a folder, then Cancel", 0, IDCANCEL, S_FALSE, 0},
    };
    // The folder ids exist only after SetUp and are filled in here. The first row chooses Logs and
    // expects it back; the last chooses Archive but keeps folderId 0, because Cancel must drop the
    // choice.
    cases[0].choose = cases[0].folderId = logs;
    cases[2].choose = archive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfctest::ModalScript script;
        script.ExpectDialog(
            kFolderBrowserCaption,
            [&](HWND dialog) {
                if (c.choose) {
                    EXPECT_TRUE(SelectBrowsedFolder(dialog, c.choose));
                }
            },
            c.button);
        // Starts as a pointer that is not null, so a null after Cancel proves that the call itself
        // cleared it.
        IVdxFolder* folder = reinterpret_cast<IVdxFolder*>(1);

        EXPECT_EQ(c.result, vault->BrowseForFolder(Owner(), _bstr_t(L"Where?"), &folder));

        EXPECT_TRUE(script.Verify());
        // Attach takes over the reference the call handed out without adding one, so the folder is
        // released at the end of the round, also when an ASSERT below leaves the test early.
        ComPtr<IVdxFolder> held;
        held.Attach(folder);
        if (c.folderId == 0) {
            EXPECT_EQ(nullptr, folder);
            continue;
        }
        ASSERT_NE(nullptr, folder);
        long id = 0;
        BSTR path = nullptr;
        EXPECT_EQ(S_OK, folder->GetId(&id));
        EXPECT_EQ(c.folderId, id);
        EXPECT_EQ(S_OK, folder->GetLocalPath(&path));
        EXPECT_EQ(Model().Folder(c.folderId)->localPath, std::wstring(path));
        SysFreeString(path);
    }
}

TEST_F(FolderBrowserTest, IsLoggedAndAFaultedCallShowsNoDialog) {
    mfctest::ModalScript script;  // any dialog would be unexpected
    client->Log().Fail(L"IVdxVault5::BrowseForFolder", E_ACCESSDENIED);
    IVdxFolder* folder = reinterpret_cast<IVdxFolder*>(1);

    EXPECT_EQ(E_ACCESSDENIED, vault->BrowseForFolder(Owner(), _bstr_t(L"Where?"), &folder));
    EXPECT_EQ(nullptr, folder);
    // Without a place for the folder the answer is E_POINTER. That call is logged as well, which
    // is why two records are expected below, and the logged arguments hold the prompt alone.
    EXPECT_EQ(E_POINTER, vault->BrowseForFolder(Owner(), _bstr_t(L"Where?"), nullptr));

    EXPECT_TRUE(script.Verify());
    const std::vector<Call> calls = client->Log().CallsTo(L"IVdxVault5::BrowseForFolder");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(L"Where?", calls[0].args);
    EXPECT_EQ(E_ACCESSDENIED, calls[0].result);
    EXPECT_EQ(E_POINTER, calls[1].result);
}

}  // namespace
}  // namespace standin
