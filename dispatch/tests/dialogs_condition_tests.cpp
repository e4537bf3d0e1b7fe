// The activation condition dialogs: the states of every workflow and the lock events to choose
// from, the radio button of the after flag, the values read back on OK and left alone by Cancel,
// a vault whose workflows cannot be read, and the texts the string file gives them.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>

#include "ConditionDialogs.h"
#include "DialogResources.h"
#include "dialogs_fixture.h"
#include "ForwardingVault.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// A vault that has no workflow manager: every call goes to the stand-in's vault, but it answers
// no other interface.
class VaultWithoutWorkflows : public ForwardingVault {
  public:
    explicit VaultWithoutWorkflows(IVdxVault5* inner) : ForwardingVault(inner) {}

  protected:
    // Any interface id that reaches this hook is refused, so code that asks the vault for its
    // workflow manager gets a failed result while ordinary vault calls still go through.
    HRESULT OtherInterface(REFIID, void**) override { return E_NOINTERFACE; }
};

// Run opens a dialog and copies what it showed into the members below; the tests compare those
// members after the dialog has closed. Each Run overwrites the values of the one before, so
// compare them before opening the next dialog.
class StateDialogTest : public VaultTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since the workflows and states below are added to its
        // model.
        VaultTest::SetUp();
        // Added out of alphabetical order: the list sorts.
        const long b = Model().AddWorkflow(L"B");
        const long a = Model().AddWorkflow(L"A");
        bApproved_ = Model().AddState(b, L"Approved");
        aReview_ = Model().AddState(a, L"Review");
        aApproved_ = Model().AddState(a, L"Approved");
        // The product is zero as soon as one id is zero, so this single check covers the three
        // states. ASSERT ends the set-up, because the tests tell the states apart by id.
        ASSERT_NE(0, bApproved_ * aReview_ * aApproved_);
    }

    // Opens the dialog; `act` runs in it before `button` closes it.
    INT_PTR Run(CStateCondDlg& dialog, const std::function<void(HWND)>& act, int button = IDOK) {
        // DoModal blocks until the dialog ends, so what is to happen inside it must be registered
        // beforehand. The callback runs during DoModal, while the locals it refers to still exist.
        ModalScript script;
        script.ExpectDialog(
            IDD_STATE_CONDITION,
            [&](HWND window) {
                // Everything is read before act runs, so the members describe the dialog as it
                // opened, not what the test then did to it.
                entries_ = mfctest::ComboItems(window, IDC_STATE);
                const int selected = mfctest::ComboSelection(window, IDC_STATE);
                // A combo box without a selection reports -1, which must not be used as an index.
                // The text "(none)" matches no expected entry, so that case shows up as a plain
                // mismatch.
                selectedText_ = selected >= 0 ? entries_[selected] : L"(none)";
                path_ = mfctest::GetText(window, IDC_PATH);
                afterChecked_ = mfctest::IsChecked(window, IDC_STATE_AFTER);
                beforeChecked_ = mfctest::IsChecked(window, IDC_STATE_BEFORE);
                // Callers may pass {} when they have nothing to do, and calling an empty
                // std::function throws.
                if (act) act(window);
            },
            button);
        const INT_PTR result = dialog.DoModal();
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. The caller still gets the dialog's result.
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        return result;
    }

    // The model hands out the ids, so the tests take them from here instead of writing them as
    // constants.
    long aApproved_ = 0, aReview_ = 0, bApproved_ = 0;
    std::vector<std::wstring> entries_;
    std::wstring selectedText_, path_;
    bool afterChecked_ = false, beforeChecked_ = false;
};

TEST_F(StateDialogTest, ListsEveryWorkflowsStatesAndSelectsTheActionsState) {
    // The ids are known only at run time, so the zeros in the table are placeholders that are
    // filled in below.
    struct Case {
        const char* what;
        long stateId;
        const wchar_t* selected;
        long storedOnOk;
    } cases[] = {
        {"B.Approved", 0, L"B.Approved", 0},
        {"A.Approved", 0, L"A.Approved", 0},
        {"a state the vault no longer has", 9999, L"A.Approved", 0},
    };
    cases[0].stateId = cases[0].storedOnOk = bApproved_;
    cases[1].stateId = cases[1].storedOnOk = aApproved_;
    // State 9999 doesn't exist, so the dialog falls back to the first entry, A.Approved, and OK
    // then stores that state's id instead of 9999.
    cases[2].storedOnOk = aApproved_;
    for (const Case& c : cases) {
        CStateCondDlg dialog(L"%.prt", c.stateId, true, vault_);
        EXPECT_EQ(IDOK, Run(dialog, {})) << c.what;
        // The order is by workflow and then by state: A comes before B and Approved before Review,
        // although both pairs were added the other way round. The outer parentheses keep the macro
        // from splitting the list at its commas.
        EXPECT_EQ((std::vector<std::wstring>{L"A.Approved", L"A.Review", L"B.Approved"}), entries_) << c.what;
        EXPECT_EQ(c.selected, selectedText_) << c.what;
        EXPECT_EQ(c.storedOnOk, dialog.stateId) << c.what;
    }
}

TEST_F(StateDialogTest, OkReadsTheChoicesBackAndCancelLeavesTheValues) {
    // radioIndex is 0 for after and 1 for before. Each case picks the button opposite to the one
    // it opened with: opened on after, OK gives 1 and Cancel keeps 0; opened on before, OK gives 0
    // and Cancel keeps 1.
    struct Case {
        bool after;
        int button;
        bool afterChecked;
        const wchar_t* path;
        int radioIndex;
        bool reviewStored;
    } cases[] = {
        {true, IDOK, true, L"C:\\Vault\\%.asm", 1, true},
        {false, IDOK, false, L"C:\\Vault\\%.asm", 0, true},
        {true, IDCANCEL, true, L"%.prt", 0, false},
        {false, IDCANCEL, false, L"%.prt", 1, false},
    };
    for (const Case& c : cases) {
        CStateCondDlg dialog(L"%.prt", bApproved_, c.after, vault_);
        Run(
            dialog,
            [&](HWND window) {
                mfctest::SetText(window, IDC_PATH, L"C:\\Vault\\%.asm");
                // Choosing the opposite button means that a value read back and a value left alone
                // can't look the same.
                mfctest::ChooseRadio(window, c.after ? IDC_STATE_BEFORE : IDC_STATE_AFTER);
                // Entry 1 of the sorted list is A.Review. The dialog opens on B.Approved, entry 2,
                // so this is a real change.
                mfctest::SelectCombo(window, IDC_STATE, 1);
            },
            c.button);
        // Run reads the path before the callback replaces it, so this is the path the dialog was
        // opened with.
        EXPECT_EQ(L"%.prt", path_);
        EXPECT_EQ(c.afterChecked, afterChecked_) << c.after;
        // Exactly one of the two radio buttons may be checked, so before must be the opposite of
        // after.
        EXPECT_NE(c.afterChecked, beforeChecked_) << c.after;
        EXPECT_EQ(c.path, std::wstring(dialog.pathCondition.GetString())) << c.after << " " << c.button;
        EXPECT_EQ(c.radioIndex, dialog.radioIndex) << c.after << " " << c.button;
        EXPECT_EQ(c.reviewStored ? aReview_ : bApproved_, dialog.stateId) << c.after << " " << c.button;
    }
}

TEST_F(StateDialogTest, WorkflowsThatCannotBeReadAreToldAndCancelTheDialog) {
    // It wraps the fixture's own vault, so the missing workflow manager is the one difference from
    // a normal run.
    VaultWithoutWorkflows noWorkflows(vault_);
    struct Case {
        const char* what;
        IVdxVault5* vault;
        // Null means that no call is made to fail; the vault itself is what goes wrong in that
        // case.
        const wchar_t* failingCall;
    } cases[] = {
        {"no workflow manager", &noWorkflows, nullptr},
        {"a state that cannot be read", vault_, L"IVdxWorkflow::GetNextState"},
    };
    for (const Case& c : cases) {
        // Faults stay in the log until cleared, so each case starts by dropping those of the case
        // before.
        Log().ClearFaults();
        if (c.failingCall) Log().Fail(c.failingCall, E_ACCESSDENIED);
        CStateCondDlg dialog(L"%.prt", bApproved_, true, c.vault);
        ModalScript script;
        // The box is expected ahead of the dialog, because the error is reported while the dialog
        // is still being set up.
        script.ExpectMessageBox(IDOK, L"Dispatch");
        // Activated once the box is gone, and already ending itself.
        script.ExpectDialog(IDD_STATE_CONDITION, {}, 0);
        EXPECT_EQ(IDCANCEL, dialog.DoModal()) << c.what;
        EXPECT_TRUE(script.Verify()) << c.what << " " << Narrow(script.Summary());
        const std::vector<mfctest::ModalRecord> boxes = script.MessageBoxes();
        // ASSERT, because boxes[0] is read next and must exist.
        ASSERT_EQ(1u, boxes.size()) << c.what;
        EXPECT_FALSE(boxes[0].text.empty()) << c.what;
        EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), boxes[0].style) << c.what;
        // The dialog was opened with after set, so state and radio index 0 must both be as they
        // were on opening.
        EXPECT_EQ(bApproved_, dialog.stateId) << c.what;
        EXPECT_EQ(0, dialog.radioIndex) << c.what;
    }
}

// The caption and the explanation (control 352, "Static" in the templates) come from each
// dialog's section of the string file.
TEST_F(StateDialogTest, EveryConditionDialogExplainsItselfFromTheStringFile) {
    // The three dialogs are of different types, so each case holds a function that builds and runs
    // its own.
    struct Case {
        UINT templateId;
        const wchar_t* caption;
        std::function<INT_PTR()> run;
    } cases[] = {
        {IDD_STATE_CONDITION, L"State change conditions",
         [&] { return CStateCondDlg(L"", aApproved_, true, vault_).DoModal(); }},
        {IDD_LOCK_CONDITION, L"Check out change conditions",
         [] { return CLockCondDlg(L"", 1, true).DoModal(); }},
        {IDD_ADD_CONDITION, L"Add condition", [] { return CAddCondDlg(L"", true).DoModal(); }},
    };
    for (const Case& c : cases) {
        std::wstring caption, explanation;
        ModalScript script;
        script.ExpectDialog(c.templateId, [&](HWND window) {
            // GetWindowTextW cuts the text to 127 characters and a terminator, which is ample for
            // the captions expected here.
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            caption = text;
            explanation = mfctest::GetText(window, IDC_EXPLANATION);
        });
        EXPECT_EQ(IDOK, c.run()) << c.templateId;
        EXPECT_TRUE(script.Verify()) << c.templateId << " " << Narrow(script.Summary());
        EXPECT_EQ(c.caption, caption) << c.templateId;
        // If the string were not loaded, the control would still show the template's text.
        EXPECT_NE(L"Static", explanation) << c.templateId;
        EXPECT_NE(std::wstring::npos, explanation.find(L"path condition"))
            << c.templateId << ": " << Narrow(explanation);
    }
}

TEST(LockDialog, OffersTheLockEventsAndSelectsTheActionsKind) {
    // Kinds 1, 2 and 3 stand on rows 0, 1 and 2. A kind outside that range, here 0 and 7, selects
    // row 0, and OK then stores 1.
    struct Case {
        int lockKind;
        int selected;
        int storedOnOk;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {7, 0, 1}};
    for (const Case& c : cases) {
        CLockCondDlg dialog(L"", c.lockKind, true);
        std::vector<std::wstring> entries;
        // -1 is no expected row, so a callback that didn't run can't pass for a selection.
        int selected = -1;
        ModalScript script;
        script.ExpectDialog(IDD_LOCK_CONDITION, [&](HWND window) {
            entries = mfctest::ComboItems(window, IDC_LOCK_EVENT);
            selected = mfctest::ComboSelection(window, IDC_LOCK_EVENT);
        });
        EXPECT_EQ(IDOK, dialog.DoModal()) << c.lockKind;
        EXPECT_TRUE(script.Verify()) << c.lockKind;
        EXPECT_EQ((std::vector<std::wstring>{L"Check out", L"Check in", L"Undo check out"}), entries);
        EXPECT_EQ(c.selected, selected) << c.lockKind;
        EXPECT_EQ(c.storedOnOk, dialog.lockKind) << c.lockKind;
    }
}

TEST(LockDialog, OkReadsTheChoicesBackAndCancelLeavesTheValues) {
    // Row 2 is Undo check out, so OK stores kind 3. Cancel keeps the 0 it opened with, although
    // the list showed row 0: the change from 0 to 1 happens on OK.
    struct Case {
        int button;
        int lockKind;
        const wchar_t* path;
        int radioIndex;
    } cases[] = {{IDOK, 3, L"%.drw", 1}, {IDCANCEL, 0, L"%.prt", 0}};
    for (const Case& c : cases) {
        CLockCondDlg dialog(L"%.prt", 0, true);
        bool afterChecked = false;
        ModalScript script;
        script.ExpectDialog(
            IDD_LOCK_CONDITION,
            [&](HWND window) {
                // Read before the radio button is changed, so it shows the timing passed to the
                // constructor.
                afterChecked = mfctest::IsChecked(window, IDC_LOCK_AFTER);
                mfctest::SetText(window, IDC_PATH, L"%.drw");
                mfctest::ChooseRadio(window, IDC_LOCK_BEFORE);
                mfctest::SelectCombo(window, IDC_LOCK_EVENT, 2);
            },
            c.button);
        EXPECT_EQ(c.button, dialog.DoModal());
        EXPECT_TRUE(script.Verify()) << c.button;
        EXPECT_TRUE(afterChecked);
        EXPECT_EQ(c.lockKind, dialog.lockKind) << c.button;
        EXPECT_EQ(c.path, std::wstring(dialog.pathCondition.GetString())) << c.button;
        EXPECT_EQ(c.radioIndex, dialog.radioIndex) << c.button;
    }
}

TEST(AddDialog, ShowsThePathAndTimingAndReadsThemBackOnOkOnly) {
    // timing is 0 for after and 1 for before. In the last case the dialog opens on before, After
    // is chosen and Cancel follows, so timing must still be 1.
    struct Case {
        bool after;
        int button;
        bool afterChecked;
        const wchar_t* path;
        int timing;
    } cases[] = {
        {true, IDOK, true, L"C:\\Vault\\Drawings\\%", 1},
        {false, IDOK, false, L"C:\\Vault\\Drawings\\%", 0},
        {false, IDCANCEL, false, L"%.prt", 1},
    };
    for (const Case& c : cases) {
        CAddCondDlg dialog(L"%.prt", c.after);
        std::wstring shownPath;
        // Starting from the opposite of the expected value makes the check fail if the callback
        // didn't run.
        bool afterChecked = !c.afterChecked;
        ModalScript script;
        script.ExpectDialog(
            IDD_ADD_CONDITION,
            [&](HWND window) {
                shownPath = mfctest::GetText(window, IDC_ADD_PATH);
                afterChecked = mfctest::IsChecked(window, IDC_ADD_AFTER);
                mfctest::SetText(window, IDC_ADD_PATH, L"C:\\Vault\\Drawings\\%");
                mfctest::ChooseRadio(window, c.after ? IDC_ADD_BEFORE : IDC_ADD_AFTER);
            },
            c.button);
        EXPECT_EQ(c.button, dialog.DoModal());
        EXPECT_TRUE(script.Verify()) << c.after << " " << c.button;
        EXPECT_EQ(L"%.prt", shownPath);
        EXPECT_EQ(c.afterChecked, afterChecked) << c.after;
        EXPECT_EQ(c.path, std::wstring(dialog.path.GetString())) << c.after << " " << c.button;
        EXPECT_EQ(c.timing, dialog.timing) << c.after << " " << c.button;
    }
}

}  // namespace
}  // namespace dialogtest
