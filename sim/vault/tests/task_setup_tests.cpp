// The client's task setup dialog with a fake add-in's pages, answered by the dialog test driver:
// hook 40 with the dialog's window and the task properties, the pages under their titles, and
// hook 41 for each button with what the dialog does on the add-in's answer.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "FakeSetupAddIn.h"
#include "ModalScript.h"
#include "TaskSetupDialog.h"
#include "TempFolder.h"
#include "UserActions.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

using fakesetup::FakeSetupAddIn;

// The rectangle is in screen coordinates, so windows with different parents can be compared. It
// stays all zero if the call fails.
RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Gives "(none)" both for an absent name and for a value that is not a text, so a comparison fails
// with a readable message.
std::wstring TextValue(const TaskPropertiesState& task, const std::wstring& name) {
    std::optional<_variant_t> value = task.Value(name);
    if (!value || value->vt != VT_BSTR) return L"(none)";
    return value->bstrVal;
}

// The client installation is made once for the whole suite, while the vault folder, client, add-in
// and owner window are new for each test. Each fixture object is gone before TearDownTestSuite
// runs, so its add-in pointer is released while COM is still open.
class TaskSetupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        clientBase = new TempFolder;
        HRESULT hr = ClientInstallation::Install(clientBase->path(), TypeLibBesideProgram(), &installation);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
    static void TearDownTestSuite() {
        // Undone in the reverse order of the setup: the installation goes before the folder it was
        // made in, and COM is closed last.
        installation.reset();
        delete clientBase;
        CoUninitialize();
    }

    void SetUp() override {
        const std::wstring root = temp.path() + L"\\Vault";
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        addIn = fakesetup::MakeFakeSetupAddIn(addInObject);
        ASSERT_TRUE(addIn);
        // STATIC is a class that the system registers, so the owner window needs no window class
        // of its own.
        owner = CreateWindowExW(0, L"STATIC", L"Client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
    }
    void TearDown() override { DestroyWindow(owner); }

    static TempFolder* clientBase;
    static std::unique_ptr<ClientInstallation> installation;

    TempFolder temp;
    std::unique_ptr<StandIn> client;
    std::shared_ptr<TaskPropertiesState> task = std::make_shared<TaskPropertiesState>();
    ComPtr<IVdxAddIn5> addInObject;
    // Not an owner: the object lives as long as addInObject holds it. The two are set together by
    // MakeFakeSetupAddIn, and tests that need a new add-in replace both.
    FakeSetupAddIn* addIn = nullptr;
    HWND owner = nullptr;
};

TempFolder* TaskSetupTest::clientBase = nullptr;
std::unique_ptr<ClientInstallation> TaskSetupTest::installation;

// Run does not return while the dialog is open, so the lambda works inside it and puts what it
// sees into the locals declared here. They are compared after Run has returned.
TEST_F(TaskSetupTest, HandsTheAddInItsWindowAndShowsThePagesUnderTheirTitles) {
    TaskSetupDialog setup(*client, addInObject, task);
    HWND dialogWindow = nullptr, dialogOwner = nullptr;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> visibleAfterSelect;
    bool pagesBesideTheList = true, pagesInside = true;
    mfctest::ModalScript script;
    script.ExpectDialog(
        kTaskSetupCaption,
        [&](HWND dialog) {
            dialogWindow = dialog;
            dialogOwner = GetWindow(dialog, GW_OWNER);
            titles = mfctest::ListItems(dialog, kSetupPageListId);
            const RECT list = ScreenRect(GetDlgItem(dialog, kSetupPageListId));
            RECT client{};
            GetClientRect(dialog, &client);
            // Turns the client area into screen coordinates, the rectangle being passed as its two
            // corner points. Without this it would start at 0,0 and could not be compared with the
            // page rectangles.
            MapWindowPoints(dialog, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
            for (const fakesetup::PageState& page : addIn->pages) {
                EXPECT_EQ(dialog, GetParent(page.window)) << "the pages are the dialog's children";
                const RECT rect = ScreenRect(page.window);
                pagesBesideTheList = pagesBesideTheList && rect.left >= list.right;
                pagesInside = pagesInside && rect.right <= client.right && rect.bottom <= client.bottom;
            }
            // The list counts from 0, so this shows Third and then Second. Ending on 1 leaves
            // Second in view, which is the page the OK hook is expected to see below.
            for (int index : {2, 1}) {
                mfctest::SelectList(dialog, kSetupPageListId, index);
                std::wstring visible;
                for (const fakesetup::PageState& page : addIn->pages)
                    if (IsWindowVisible(page.window)) visible += page.title + L" ";
                // Joins the titles of all visible pages with the page the dialog says it shows.
                // "Third / Third" means one page is visible and it is the right one; a page left
                // visible would add its title before the slash.
                visibleAfterSelect.push_back(visible + L"/ " + setup.ShownPage());
            }
        },
        IDOK);

    const TaskSetupRecord& record = setup.Run(owner);

    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(owner, dialogOwner);
    // One call for the setup and one for the OK button; selecting pages in the list calls no hook.
    ASSERT_EQ(2u, addIn->seen.size());
    const fakesetup::SeenCall& setupCall = addIn->seen[0];
    EXPECT_EQ(40, setupCall.type);
    EXPECT_EQ(dialogWindow, setupCall.window) << "the pages' parent is the dialog";
    EXPECT_TRUE(setupCall.vault);
    EXPECT_TRUE(setupCall.properties);
    EXPECT_TRUE(setupCall.textNull);
    EXPECT_EQ(0, setupCall.items);

    EXPECT_EQ(S_OK, record.opened);
    EXPECT_EQ(S_OK, record.setupResult);
    const std::vector<std::wstring> expected = {L"First", L"Second", L"Third"};
    EXPECT_EQ(expected, titles);
    ASSERT_EQ(3u, record.pages.size());
    EXPECT_EQ(L"Second", record.pages[1].title);
    EXPECT_TRUE(pagesBesideTheList);
    EXPECT_TRUE(pagesInside) << "the dialog grows to hold its pages";
    EXPECT_EQ((std::vector<std::wstring>{L"Third / Third", L"Second / Second"}), visibleAfterSelect);

    EXPECT_EQ(41, addIn->seen[1].type);
    EXPECT_EQ(L"OK", addIn->seen[1].text);
    EXPECT_EQ(L"Second", addIn->seen[1].visiblePage);
    ASSERT_EQ(1u, record.presses.size());
    EXPECT_EQ(L"OK", record.presses[0].button);
    EXPECT_TRUE(record.presses[0].closed);
    EXPECT_EQ(IDOK, record.closedWith);
}

TEST_F(TaskSetupTest, KeepsWhatThePagesSavedOnOk) {
    TaskSetupDialog setup(*client, addInObject, task);
    mfctest::ModalScript script;
    script.ExpectDialog(
        kTaskSetupCaption,
        [&](HWND) {
            mfctest::SetText(setup.PageWindow(L"First"), fakesetup::kFakeEditId, L"<Path>\\<Filename>");
            // A failed assertion here leaves only the lambda, and the test goes on with the checks
            // after Run.
            ASSERT_TRUE(setup.ShowPage(L"Third"));
            // Index 1 is the second entry of the box, which is saved by its text, "STEP (*.step)",
            // and not by its number.
            mfctest::SelectCombo(setup.PageWindow(L"Third"), fakesetup::kFakeComboId, 1);
            mfctest::SetCheck(setup.PageWindow(L"Third"), fakesetup::kFakeCheckId, true);
        },
        IDOK);

    setup.Run(owner);

    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(L"<Path>\\<Filename>", TextValue(*task, L"First: edit"));
    EXPECT_EQ(L"STEP (*.step)", TextValue(*task, L"Third: pick"));
    // A true VARIANT_BOOL is -1, so the value is compared with VARIANT_TRUE and not with 1.
    EXPECT_EQ(VARIANT_TRUE, task->Value(L"Third: tick")->boolVal);
    // Second was not touched by the script, yet its value is there and false: OK saves the pages
    // that were left alone too.
    EXPECT_EQ(VARIANT_FALSE, task->Value(L"Second: tick")->boolVal);
}

// Each button with each answer of the add-in: whether the dialog closes, and where it stays.
TEST_F(TaskSetupTest, ClosesOnTheButtonsUnlessTheAddInRefusesOk) {
    // The same answer counts differently by button: a refusal or a failed hook keeps the dialog
    // open on OK, while Cancel closes it in both cases.
    struct Case {
        const char* name;
        int button;
        int refusals;
        // The page the add-in wants shown when it refuses. Third is brought to the front;
        // Elsewhere is no page of the dialog, so Second stays in view.
        std::wstring refusedPage;
        HRESULT hookResult;
        bool closes;
        std::wstring shownAfter;  // when it stays open
    } cases[] = {
        {"OK accepted", IDOK, 0, L"", S_OK, true, L""},
        {"OK refused on a page", IDOK, 1, L"Third", S_OK, false, L"Third"},
        {"OK refused on no page", IDOK, 1, L"Elsewhere", S_OK, false, L"Second"},
        {"OK failed", IDOK, 0, L"", E_FAIL, false, L"Second"},
        {"Cancel with cancel set", IDCANCEL, 1, L"Third", S_OK, true, L""},
        {"Cancel failed", IDCANCEL, 0, L"", E_FAIL, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new add-in for each case, so that the answers set for one case do not reach the next.
        addIn = fakesetup::MakeFakeSetupAddIn(addInObject);
        addIn->refusals = c.refusals;
        addIn->refusedPage = c.refusedPage;
        addIn->buttonResult = c.hookResult;
        TaskSetupDialog setup(*client, addInObject, task);
        bool openAfter = false;
        std::wstring shownAfter;
        int selectedAfter = -1;
        mfctest::ModalScript script;
        script.ExpectDialog(
            kTaskSetupCaption,
            [&](HWND dialog) {
                // Starts on the middle page, so that staying in place can be told from a jump to
                // the first page (list index 0) or to the refused one (index 2).
                setup.ShowPage(L"Second");
                mfctest::Click(dialog, c.button);
                // closedWith is 0 as long as no button has closed the dialog, so it is read here,
                // right after the click.
                openAfter = setup.Record().closedWith == 0;
                shownAfter = setup.ShownPage();
                selectedAfter =
                    static_cast<int>(SendDlgItemMessageW(dialog, kSetupPageListId, LB_GETCURSEL, 0, 0));
                // The script is given 0 as its button and so the lambda has to end the dialog
                // itself. A refused OK would otherwise leave Run waiting.
                if (openAfter) mfctest::Click(dialog, IDCANCEL);
            },
            0);

        const TaskSetupRecord& record = setup.Run(owner);

        EXPECT_TRUE(script.Verify());
        ASSERT_FALSE(record.presses.empty());
        const SetupButtonPress& press = record.presses[0];
        EXPECT_EQ(c.button == IDOK ? L"OK" : L"Cancel", press.button);
        EXPECT_EQ(c.hookResult, press.result);
        // The add-in's cancel answer is recorded as -1 even for the Cancel button, where it does
        // not stop the dialog from closing.
        EXPECT_EQ(c.refusals ? -1 : 0, press.cancel);
        EXPECT_EQ(c.closes, press.closed);
        EXPECT_EQ(!c.closes, openAfter);
        if (!c.closes) {
            EXPECT_EQ(c.shownAfter, shownAfter);
            EXPECT_EQ(c.shownAfter, press.shownPage);
            EXPECT_EQ(c.shownAfter == L"Third" ? 2 : 1, selectedAfter) << "the list follows the page";
            ASSERT_EQ(2u, record.presses.size()) << "then Cancel";
            EXPECT_EQ(L"Cancel", record.presses[1].button);
        }
        // Only an accepted OK ends with IDOK. A refused or failed OK is followed by the script's
        // own Cancel and ends with IDCANCEL.
        EXPECT_EQ(c.button == IDOK && c.closes ? IDOK : IDCANCEL, record.closedWith);
    }
}

// Neither way clicks the Cancel button, yet each must be recorded as one press of it, with the
// same closing code.
TEST_F(TaskSetupTest, EscapeAndTheCloseBoxAreCancel) {
    for (UINT message : {WM_CLOSE, WM_KEYDOWN}) {
        SCOPED_TRACE(message == WM_CLOSE ? "close box" : "Escape");
        addIn = fakesetup::MakeFakeSetupAddIn(addInObject);
        TaskSetupDialog setup(*client, addInObject, task);
        mfctest::ModalScript script;
        script.ExpectDialog(
            kTaskSetupCaption,
            [&](HWND dialog) {
                if (message == WM_CLOSE) {
                    // Sent and not posted, so the dialog has handled the message when the call
                    // returns.
                    SendMessageW(dialog, WM_CLOSE, 0, 0);
                } else {
                    // Posted: the dialog's own loop turns the key into Cancel.
                    SetFocus(GetDlgItem(dialog, kSetupPageListId));
                    mfctest::PostKey(GetDlgItem(dialog, kSetupPageListId), VK_ESCAPE);
                }
            },
            0);

        const TaskSetupRecord& record = setup.Run(owner);

        EXPECT_TRUE(script.Verify());
        ASSERT_EQ(1u, record.presses.size());
        EXPECT_EQ(L"Cancel", record.presses[0].button);
        EXPECT_EQ(IDCANCEL, record.closedWith);
    }
}

TEST_F(TaskSetupTest, AFailedSetupHookShowsNoDialogAndCallsNoButtonHook) {
    addIn->setupResult = E_ACCESSDENIED;
    TaskSetupDialog setup(*client, addInObject, task);
    // No dialog is announced to the script, as none may appear.
    mfctest::ModalScript script;  // the dialog ends before it shows

    const TaskSetupRecord& record = setup.Run(owner);

    EXPECT_TRUE(script.Verify());
    // Opening succeeded and only the hook failed, so the two results are kept apart.
    EXPECT_EQ(S_OK, record.opened);
    EXPECT_EQ(E_ACCESSDENIED, record.setupResult);
    EXPECT_TRUE(record.pages.empty());
    EXPECT_TRUE(record.presses.empty());
    EXPECT_EQ(0, record.closedWith);
    // The one call is the setup hook itself. With no dialog shown there is no button to report.
    ASSERT_EQ(1u, addIn->seen.size());
}

}  // namespace
}  // namespace standin
