// The administration command (menu command 100) as the vault client calls it: the dialog opens on
// a fresh load of the stored list, OK saves under the dictionary lock and asks for refresh 6, Cancel
// saves nothing, and a failed save is told once.
#include <ModalScript.h>
#include <UserActions.h>

#include "ActionClipboard.h"
#include "ActionStore.h"
#include "DialogResources.h"
#include "HexStringFile.h"
#include "OmvarAddIn.h"
#include "SafeArray.h"
#include "dialogs_fixture.h"

namespace dialogtest {
namespace {

using mfctest::Click;
using mfctest::ModalScript;

constexpr wchar_t kSaveFailed[] = L"Error accessing database.";

CString HexOfList(ActionList& actions) {
    HexStringFile file;
    CArchive archive(&file, CArchive::store);
    ActionStore(actions).SerializeActions(archive);
    archive.Close();
    return file.ToHexString();
}

class AdministrationTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        ASSERT_TRUE(Model().SetAdministrator(standin::VaultModel::kLoggedInUserId, true));
        ASSERT_EQ(S_OK, CComObject<COmvarAddIn>::CreateInstance(&object_));
        addIn_ = static_cast<IVdxAddIn5*>(object_);
        ActionList stored;
        stored.push_back(MakeAction(101, L"Deploy"));
        stored.push_back(MakeAction(102, L"Archive"));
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
        SafeArray<CmdDataItem> items(ULONG{0});
        SAFEARRAY* handed = items.Get();
        return addIn_->HandleCommand(&record_, &handed);
    }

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
    VdxCmd record_{};
    std::wstring storedText_;
};

TEST_F(AdministrationTest, OkSavesTheListUnderTheLockAndAsksForARefresh) {
    auto copied = MakeAction(7, L"Review");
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
    EXPECT_EQ("102:Archive 103:Review", StoredList());
    EXPECT_EQ(6, record_.refresh);
    EXPECT_EQ(L"1", Model().DictionaryText(kActionDictionaryName, kDictKeyRevision).value_or(L"(none)"));
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
    // The dialog's next id came back.
    EXPECT_EQ(103, object_->m_store.nextId);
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
    Log().Clear();
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty());
    EXPECT_EQ(storedText_, Model().DictionaryText(kActionDictionaryName, kDictKeyActions).value_or(L""));
    EXPECT_EQ(-1, record_.refresh);
    EXPECT_EQ("101:Deploy 102:Archive", Describe(object_->m_actions));
}

TEST_F(AdministrationTest, AFailedSaveIsToldAndStillAsksForARefresh) {
    Log().Fail(L"IVdxDictionary::SetText", E_ACCESSDENIED);
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS);
    script.ExpectMessageBox(IDOK, L"Dispatch", kSaveFailed);
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    ASSERT_EQ(2u, script.Records().size());
    EXPECT_EQ(UINT(MB_OK), script.Records()[1].style);
    EXPECT_EQ(6, record_.refresh);
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
}

// A stored list that could not be read whole is not saved over; the store says why, and that is
// the only message.
TEST_F(AdministrationTest, ARefusalOfTheStoreIsToldOnlyByTheStore) {
    const std::wstring cut = storedText_.substr(0, storedText_.size() - 8);
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, cut);
    std::vector<std::wstring> rows;
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { rows = RowNames(dialog, IDC_ACTION_LIST); });
    script.ExpectMessageBox(IDOK, L"Dispatch");
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    const std::vector<mfctest::ModalRecord> boxes = script.MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(kSaveFailed, boxes[0].text);
    EXPECT_EQ(std::vector<std::wstring>{L"Deploy"}, rows);
    EXPECT_EQ(cut, Model().DictionaryText(kActionDictionaryName, kDictKeyActions).value_or(L""));
    EXPECT_EQ(6, record_.refresh);
}

// A lock that another client left behind is taken over once its wait is up, and OK saves.
TEST_F(AdministrationTest, OkTakesOverALockLeftBehindByAnotherClient) {
    object_->m_store.lockTiming = LockTiming{10, 200};
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) {
        mfctest::ClickListViewItem(dialog, IDC_ACTION_LIST, 0);
        Click(dialog, IDC_REMOVE_ACTION);
        Model().SetDictionaryText(kActionDictionaryName, kDictKeyLock, L"Busy");
    });
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ("102:Archive", StoredList());
    EXPECT_EQ(6, record_.refresh);
    EXPECT_FALSE(Model().DictionaryText(kActionDictionaryName, kDictKeyLock).has_value());
}

TEST_F(AdministrationTest, TheDialogStartsFromAFreshLoad) {
    ModalScript script;
    script.ExpectDialog(IDD_ADMINISTRATE_ACTIONS, {}, IDCANCEL);
    EXPECT_EQ(S_OK, Administer());
    ActionList changed;
    changed.push_back(MakeAction(101, L"Deploy"));
    changed.push_back(MakeAction(104, L"Stored elsewhere"));
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, HexOfList(changed).GetString());
    std::vector<std::wstring> rows;
    script.ExpectDialog(
        IDD_ADMINISTRATE_ACTIONS, [&](HWND dialog) { rows = RowNames(dialog, IDC_ACTION_LIST); }, IDCANCEL);
    EXPECT_EQ(S_OK, Administer());
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ((std::vector<std::wstring>{L"Deploy", L"Stored elsewhere"}), rows);
}

}  // namespace
}  // namespace dialogtest
