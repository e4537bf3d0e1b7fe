// CDialog: modal and modeless life, data exchange both ways, validation that keeps a dialog open.
#include <ModalScript.h>
#include <UserActions.h>
#include <gtest/gtest.h>

#include "TestDialog.h"

using namespace mfctest;
using mfctests::CTestDialog;

namespace {

// A hidden top-level owner for modal dialogs.
class OwnerWindow : public CWnd {
  public:
    // Puts values into the test dialog's members or controls and checks what reaches the other
    // side. The exchange tests create the dialog modeless and call UpdateData themselves, with
    // FALSE to load the controls from the members and TRUE to save them back. The modal tests
    // queue their script before DoModal, because that call returns only when the dialog has ended,
    // and check members and result afterwards. Where a script is used, Verify then tells whether
    // the expected modals came. The window built here serves as owner or host and is never shown
    // by these tests.
    OwnerWindow() { CreateEx(0, L"Static", L"owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
};

// The test dialog created modeless and hidden, for exchanges without a modal loop.
class ExchangeTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // dialog without a window. Each test gets its own fixture and thus a fresh dialog.
    void SetUp() override { ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN)) << "error " << GetLastError(); }
    CTestDialog dialog;
};

TEST_F(ExchangeTest, LoadPutsEveryMemberIntoItsControl) {
    dialog.m_name = L"Deploy";
    dialog.m_count = 42;
    dialog.m_enabled = BST_CHECKED;
    // A zero-based index into the radio group, not a control id: 2 checks the third button.
    dialog.m_mode = 2;
    // An index into the combo's sorted entries, whatever order they were added in.
    dialog.m_kind = 1;
    ASSERT_TRUE(dialog.UpdateData(FALSE));

    EXPECT_EQ(L"Deploy", GetText(dialog, IDC_NAME));
    EXPECT_EQ(L"42", GetText(dialog, IDC_COUNT));
    EXPECT_TRUE(IsChecked(dialog, IDC_ENABLED));
    EXPECT_FALSE(IsChecked(dialog, IDC_MODE_A));
    EXPECT_FALSE(IsChecked(dialog, IDC_MODE_B));
    EXPECT_TRUE(IsChecked(dialog, IDC_MODE_C));
    // Sorted: Assembly, Drawing, Part.
    EXPECT_EQ(1, ComboSelection(dialog, IDC_KIND));
    EXPECT_EQ((std::vector<std::wstring>{L"Assembly", L"Drawing", L"Part"}), ComboItems(dialog, IDC_KIND));
}

TEST_F(ExchangeTest, SaveReadsWhatTheUserChanged) {
    SetText(dialog, IDC_NAME, L"Archive");
    // Blanks around a number are accepted, while the trailing letter in "12x" is refused in a
    // later test.
    SetText(dialog, IDC_COUNT, L" 17 ");
    SetCheck(dialog, IDC_ENABLED, true);
    ChooseRadio(dialog, IDC_MODE_B);
    SelectCombo(dialog, IDC_KIND, 2);
    ASSERT_TRUE(dialog.UpdateData(TRUE));

    EXPECT_EQ(CString(L"Archive"), dialog.m_name);
    EXPECT_EQ(17, dialog.m_count);
    EXPECT_EQ(BST_CHECKED, dialog.m_enabled);
    EXPECT_EQ(1, dialog.m_mode);
    EXPECT_EQ(2, dialog.m_kind);
}

// The group is the radio buttons from the first one up to the next WS_GROUP control; a button
// after it is not counted, and no checked button reads as -1.
TEST_F(ExchangeTest, RadioIndexCountsOnlyItsGroup) {
    struct Case {
        int checkedId;
        int expected;
    } cases[] = {{IDC_MODE_A, 0}, {IDC_MODE_C, 2}, {IDC_AFTER_GROUP, -1}, {0, -1}};
    for (const Case& c : cases) {
        // CheckDlgButton changes only the button it names, so all four are set each time;
        // otherwise the button checked by the case before would stay on. An id of 0 matches none
        // of them and clears the group.
        for (int id : {IDC_MODE_A, IDC_MODE_B, IDC_MODE_C, IDC_AFTER_GROUP})
            CheckDlgButton(dialog, id, id == c.checkedId ? BST_CHECKED : BST_UNCHECKED);
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(c.expected, dialog.m_mode) << "checked " << c.checkedId;
    }
    // The way back: -1 loads as a group with no button checked.
    dialog.m_mode = -1;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_FALSE(IsChecked(dialog, IDC_MODE_A) || IsChecked(dialog, IDC_MODE_B) ||
                 IsChecked(dialog, IDC_MODE_C));
}

TEST_F(ExchangeTest, CheckOutsideTheThreeStatesLoadsUnchecked) {
    // The valid states are 0, 1 and 2 (unchecked, checked, indeterminate), so 7 is none of them.
    dialog.m_enabled = 7;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_FALSE(IsChecked(dialog, IDC_ENABLED));
}

// A refused value tells the user, focuses the control and stops the exchange there: later members
// keep their values. A text that is no number leaves its member alone; a number outside its range
// has been stored when its check refuses it.
TEST_F(ExchangeTest, RefusedValuesFailTheSaveWithTheirMessage) {
    // Every case starts with a count of 3, so 3 in countAfter means the member was not written.
    // "99999999999" does not fit an int and is refused like a text instead of being stored cut
    // off, while 101 is stored and then fails the range check. The long name has 25 characters and
    // stops the exchange before the count is read, so its valid 5 never arrives.
    struct Case {
        const wchar_t* name;
        const wchar_t* count;
        const wchar_t* message;
        int focused;
        int countAfter;
    } cases[] = {
        {L"ok", L"abc", L"Please enter an integer.", IDC_COUNT, 3},
        {L"ok", L"", L"Please enter an integer.", IDC_COUNT, 3},
        {L"ok", L"12x", L"Please enter an integer.", IDC_COUNT, 3},
        {L"ok", L"99999999999", L"Please enter an integer.", IDC_COUNT, 3},
        {L"ok", L"101", L"Enter an integer between 0 and 100.", IDC_COUNT, 101},
        {L"ok", L"-1", L"Enter an integer between 0 and 100.", IDC_COUNT, -1},
        {L"a name longer than twenty", L"5", L"Enter no more than 20 characters.", IDC_NAME, 3},
    };
    for (const Case& c : cases) {
        // Both members are set again for each case, because a refused 101 or -1 stays in m_count
        // and would spoil the next comparison.
        dialog.m_count = 3;
        dialog.m_enabled = BST_INDETERMINATE;
        SetText(dialog, IDC_NAME, c.name);
        SetText(dialog, IDC_COUNT, c.count);
        // The script has to be in place before the save, since the message box holds UpdateData
        // until someone answers it.
        ModalScript script;
        script.ExpectMessageBox(IDOK, L"", c.message);
        EXPECT_FALSE(dialog.UpdateData(TRUE)) << "count " << testing::PrintToString(std::wstring(c.count));
        EXPECT_TRUE(script.Verify());
        // Stops here if the box did not come, before record 0 is read below.
        ASSERT_EQ(1u, script.Records().size());
        EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), script.Records()[0].style);
        EXPECT_EQ(GetDlgItem(dialog, c.focused), GetFocus());
        EXPECT_EQ(c.countAfter, dialog.m_count);
        EXPECT_EQ(BST_INDETERMINATE, dialog.m_enabled);
    }
}

TEST_F(ExchangeTest, MaxCharsLimitsTheEditWhenLoading) {
    // The limit reaches the edit during a load, so one has to run before it can be read back. It
    // is the same 20 that the refusal message names.
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(20, SendDlgItemMessageW(dialog, IDC_NAME, EM_GETLIMITTEXT, 0, 0));
}

TEST(ModalDialog, OkExchangesAndEndsWithIdOk) {
    CTestDialog dialog;
    dialog.m_name = L"before";
    ModalScript script;
    std::wstring shown;
    // This runs while DoModal is still waiting. It reads the text before overwriting it, so
    // "before" shows that the members were loaded first. No button is given, and the dialog is
    // then closed with OK, which saves "after".
    script.ExpectDialog(IDD_TEST_MAIN, [&](HWND window) {
        shown = GetText(window, IDC_NAME);
        SetText(window, IDC_NAME, L"after");
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(L"before", shown);
    EXPECT_EQ(CString(L"after"), dialog.m_name);
    // The object outlives its window and must not keep the old handle.
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

TEST(ModalDialog, CancelKeepsTheMembers) {
    CTestDialog dialog;
    dialog.m_name = L"before";
    ModalScript script;
    // The typed text stays in the control: Cancel ends the dialog without saving, so m_name is
    // unchanged.
    script.ExpectDialog(
        IDD_TEST_MAIN, [](HWND window) { SetText(window, IDC_NAME, L"after"); }, IDCANCEL);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(CString(L"before"), dialog.m_name);
}

// Keys go through the dialog's loop: Escape cancels, Enter presses the default button (OK).
TEST(ModalDialog, EscapeCancelsAndEnterPressesTheDefaultButton) {
    struct Case {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    for (const Case& c : cases) {
        CTestDialog dialog;
        ModalScript script;
        // With 0 in place of a button the script presses nothing, and only the posted key can end
        // the dialog.
        script.ExpectDialog(
            IDD_TEST_MAIN, [&](HWND window) { PostKey(GetDlgItem(window, IDC_NAME), c.key); }, 0);
        EXPECT_EQ(c.result, dialog.DoModal()) << "key " << c.key;
        EXPECT_TRUE(script.Verify());
    }
}

TEST(ModalDialog, ValidationFailureKeepsTheDialogOpen) {
    CTestDialog dialog;
    ModalScript script;
    // Starts false, so the test also fails if the scripted step never runs.
    bool openAfterRefusal = false;
    script.ExpectDialog(IDD_TEST_MAIN, [&](HWND window) {
        SetText(window, IDC_COUNT, L"abc");
        // Presses OK while the count is invalid. The refusal box opens inside this call and is
        // answered by the second expectation, so the next line sees the dialog after the refusal.
        // With "8" in the edit the script's own OK then succeeds.
        Click(window, IDOK);
        openAfterRefusal = IsWindow(window) && IsWindowVisible(window);
        SetText(window, IDC_COUNT, L"8");
    });
    script.ExpectMessageBox(IDOK, L"", L"Please enter an integer.");
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(8, dialog.m_count);
}

TEST(ModalDialog, DisablesItsOwnerWhileItRuns) {
    OwnerWindow owner;
    ASSERT_TRUE(owner.m_hWnd);
    CTestDialog dialog(&owner);
    ModalScript script;
    // Starts true, so a step that never runs fails the test too.
    bool ownerEnabledDuring = true;
    HWND ownerSeen = nullptr;
    script.ExpectDialog(
        IDD_TEST_MAIN,
        [&](HWND window) {
            ownerEnabledDuring = IsWindowEnabled(owner) != FALSE;
            ownerSeen = GetWindow(window, GW_OWNER);
        },
        IDCANCEL);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(owner.m_hWnd, ownerSeen);
    // The owner has to be usable again once DoModal has returned.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST(ModalDialog, MissingTemplateGivesMinusOne) {
    CDialog dialog(999);
    EXPECT_EQ(-1, dialog.DoModal());
    EXPECT_EQ(nullptr, dialog.m_hWnd);
}

// A page: a child dialog inside a host window, routing its own controls, gone with its object.
class CTestPage : public CDialog {
  public:
    // The button is mapped in the constructor, before a window exists, so its first click already
    // finds the handler.
    CTestPage() : CDialog(IDD_TEST_PAGE) { MapCommand(IDC_PAGE_BUTTON, BN_CLICKED, &CTestPage::OnApply); }
    CString m_text;
    int m_applied = 0;

  protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_PAGE_TEXT, m_text); }

  private:
    // Saves the controls on each click, which is how the test sees the typed text without calling
    // UpdateData itself.
    void OnApply() {
        ++m_applied;
        UpdateData(TRUE);
    }
};

TEST(ModelessPage, LivesAsAChildOfItsHostAndRoutesItsControls) {
    OwnerWindow host;
    // Kept outside the block, because the page object is gone when its window is checked.
    HWND pageWindow = nullptr;
    {
        // The block destroys the page before its host. Its window must vanish with the object, not
        // only later with the host.
        CTestPage page;
        page.m_text = L"initial";
        ASSERT_TRUE(page.Create(IDD_TEST_PAGE, &host));
        pageWindow = page.m_hWnd;
        EXPECT_EQ(host.m_hWnd, GetParent(pageWindow));
        // GetParent also returns the owner of a popup, so only the style proves that the page is a
        // real child.
        EXPECT_TRUE(GetWindowLongPtrW(pageWindow, GWL_STYLE) & WS_CHILD);
        // Create has already loaded the member into the control; the test makes no UpdateData call
        // before this.
        EXPECT_EQ(L"initial", GetText(pageWindow, IDC_PAGE_TEXT));

        SetText(pageWindow, IDC_PAGE_TEXT, L"typed");
        Click(pageWindow, IDC_PAGE_BUTTON);
        EXPECT_EQ(1, page.m_applied);
        EXPECT_EQ(CString(L"typed"), page.m_text);
    }
    EXPECT_FALSE(IsWindow(pageWindow));
}

}  // namespace
