// Message routing: each notification kind reaches its handler; reflected notifications reach the
// control that sent them and not its parent; Default and PreTranslateMessage.
#include <ModalScript.h>
#include <UserActions.h>
#include <gtest/gtest.h>

#include <functional>

#include "TestDialog.h"

using namespace mfctest;
using mfctests::CTestDialog;
using mfctests::Log;

namespace {

// Sends messages and user actions to dialogs and controls and checks which handler ran. The test
// dialog adds a line to m_log for what it handles, so a log comparison shows both that a
// notification arrived and, when the log stays empty, that the control kept it. Small derived
// classes map their own handlers in their constructors, before a window is attached, and count
// calls or answer with values the tests can recognise. The helper here joins a log into one line
// for failure messages.
std::string Text(const Log& log) {
    std::string text;
    for (const std::wstring& line : log) text += std::string(line.begin(), line.end()) + "; ";
    return text;
}

class RoutingTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN)) << "error " << GetLastError(); }
    CTestDialog dialog;
};

TEST_F(RoutingTest, EachUserActionReachesItsHandler) {
    HWND tree = GetDlgItem(dialog, IDC_TREE);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    // The item's lParam is taken only because TVIF_PARAM is set; the selection handler later logs
    // this 77.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The struct wants a writable pointer, but an insert only reads the text.
    insert.item.pszText = const_cast<LPWSTR>(L"node");
    insert.item.lParam = 77;
    HTREEITEM node = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));

    // The cases share one dialog and run in this order, so selections carry over: row 2 is still
    // selected when row 1 is double-clicked, which is why that case logs a selection before the
    // double-click. Resizing gives two lines because the system asks for the size limits before it
    // changes the size.
    struct Case {
        const char* action;
        // The actions capture by reference and run later in the loop, so the tree handle and the
        // node have to stay in scope until then.
        std::function<void()> act;
        Log expected;
    } cases[] = {
        {"type a name", [&] { SetText(dialog, IDC_NAME, L"x"); }, {L"EN_CHANGE name"}},
        {"choose a kind", [&] { SelectCombo(dialog, IDC_KIND, 2); }, {L"CBN_SELCHANGE 2"}},
        {"select an item", [&] { SelectList(dialog, IDC_ITEMS, 1); }, {L"LBN_SELCHANGE 1"}},
        {"click a mode", [&] { ChooseRadio(dialog, IDC_MODE_B); }, {L"mode 105"}},
        {"select a row", [&] { SelectListViewItem(dialog, IDC_ROWS, 2); }, {L"LVN_ITEMCHANGED selected 2"}},
        {"double-click a row",
         [&] { DoubleClickListViewItem(dialog, IDC_ROWS, 1); },
         {L"LVN_ITEMCHANGED selected 1", L"NM_DBLCLK 1"}},
        {"select a tree node",
         [&] { SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node)); },
         {L"TVN_SELCHANGED 77"}},
        {"change the tab", [&] { Notify(dialog, IDC_TABS, TCN_SELCHANGE); }, {L"TCN_SELCHANGE"}},
        {"resize",
         [&] { SetWindowPos(dialog, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
         {L"WM_GETMINMAXINFO", L"WM_SIZE 1"}},
        {"timer", [&] { SendMessageW(dialog, WM_TIMER, 7, 0); }, {L"WM_TIMER 7"}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, as the lines of earlier cases would otherwise count too. The
        // whole log is compared, so an extra notification fails just like a missing one.
        dialog.m_log.clear();
        c.act();
        EXPECT_EQ(c.expected, dialog.m_log) << c.action << ": got " << Text(dialog.m_log);
    }
}

TEST_F(RoutingTest, MinMaxHandlerAnswersTheSystem) {
    // Starts zeroed, so the 123 and 45 found afterwards were written while the message was
    // handled.
    MINMAXINFO info = {};
    SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(123, info.ptMinTrackSize.x);
    EXPECT_EQ(45, info.ptMinTrackSize.y);
}

// A list without rows of its own that answers LVN_GETDISPINFO itself: the cells come from it,
// and the parent never sees the request.
class CSquaresList : public CListCtrl {
  public:
    CSquaresList() { MapReflectedNotify(LVN_GETDISPINFOW, &CSquaresList::OnGetDispInfo); }
    int m_requests = 0;

  private:
    // Called whenever the control needs a cell, since an owner-data list stores only its row
    // count.
    void OnGetDispInfo(NMHDR* header, LRESULT* result) {
        ++m_requests;
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        // The mask says which fields are wanted; the text buffer may be used only when LVIF_TEXT
        // is set.
        if (item.mask & LVIF_TEXT) {
            // Column 0 shows the row number and column 1 its square, so row 2 reads 2 and 4.
            int value = item.iSubItem == 0 ? item.iItem : item.iItem * item.iItem;
            // Writes into the buffer supplied with the request and passes its size as the limit.
            swprintf(item.pszText, static_cast<size_t>(item.cchTextMax), L"%d", value);
        }
        *result = 0;
    }
};

class CParentOfSquares : public CTestDialog {
  public:
    // Maps the same notification for the list's id 200, so a request that got past the list would
    // leave a line in the log.
    CParentOfSquares() { MapNotify(200, LVN_GETDISPINFOW, &CParentOfSquares::OnParentDispInfo); }

  private:
    void OnParentDispInfo(NMHDR*, LRESULT*) { m_log.push_back(L"parent got LVN_GETDISPINFO"); }
};

TEST(Reflection, OwnerDataListAnswersItsOwnCells) {
    CParentOfSquares dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN));
    // Declared after the dialog and therefore destroyed before it.
    CSquaresList list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 200, 100), &dialog, 200));
    list.InsertColumn(0, L"n", LVCFMT_LEFT, 50);
    list.InsertColumn(1, L"n squared", LVCFMT_LEFT, 50);
    // Sets only the number of rows; no cell text is stored anywhere, so what is read below has to
    // come from the handler.
    ASSERT_TRUE(list.SetItemCountEx(4, LVSICF_NOINVALIDATEALL));

    std::vector<std::vector<std::wstring>> expected = {
        {L"0", L"0"}, {L"1", L"1"}, {L"2", L"4"}, {L"3", L"9"}};
    EXPECT_EQ(expected, ListViewRows(dialog, 200));
    EXPECT_EQ(CString(L"4"), list.GetItemText(2, 1));
    EXPECT_GT(list.m_requests, 0);
    EXPECT_TRUE(dialog.m_log.empty()) << Text(dialog.m_log);
}

// An edit that takes its own EN_CHANGE and refuses the letter x; everything else goes on to
// the edit control.
class CGuardedEdit : public CEdit {
  public:
    CGuardedEdit() {
        MapReflectedCommand(EN_CHANGE, &CGuardedEdit::OnChange);
        MapMessage(WM_CHAR, &CGuardedEdit::OnChar);
    }
    int m_changes = 0;

  private:
    void OnChange() { ++m_changes; }
    // Returning 0 without Default keeps the x from the edit control, so the text does not change
    // and no EN_CHANGE follows. Other characters go on to the control's own procedure.
    LRESULT OnChar(WPARAM character, LPARAM) { return character == L'x' ? 0 : Default(); }
};

TEST_F(RoutingTest, ReflectedCommandStaysWithTheControlAndDefaultPassesOn) {
    CGuardedEdit edit;
    // Binds the object to the edit that already exists in the dialog; from here on its maps see
    // the messages first.
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_NAME, &dialog));
    SendChar(edit, L'x');
    SendChar(edit, L'a');
    EXPECT_EQ(L"a", GetText(dialog, IDC_NAME));
    // Two characters were sent, but only the "a" changed the text.
    EXPECT_EQ(1, edit.m_changes);
    EXPECT_TRUE(dialog.m_log.empty()) << Text(dialog.m_log);

    // Unbound, the control's messages reach the dialog again.
    edit.UnsubclassWindow();
    SetText(dialog, IDC_NAME, L"b");
    EXPECT_EQ(Log{L"EN_CHANGE name"}, dialog.m_log);
}

TEST_F(RoutingTest, RegisteredMessagesRouteLikeAnyOther) {
    // The number is assigned at run time, so it cannot be a compile-time constant. It is static
    // because a local struct may not use automatic variables of the function around it.
    static const UINT kAsk = RegisterWindowMessageW(L"MfcTestsAskName");
    struct CAnswering : public CWnd {
        CAnswering() { MapMessage(kAsk, &CAnswering::OnAsk); }
        LRESULT OnAsk(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1; }
    } window;
    ASSERT_TRUE(window.SubclassDlgItem(IDC_ASK, &dialog));
    // The handler returns its wParam plus 1, so 42 shows that both the argument and the result got
    // through.
    EXPECT_EQ(42, SendMessageW(window, kAsk, 41, 0));
}

// Enter in an edit that consumes it before the dialog loop: the dialog does not end with OK.
class CEnterEdit : public CEdit {
  public:
    int m_enters = 0;
    // TRUE means the message is used up and goes no further, so the dialog never takes Enter as a
    // press of its default button. All other messages return FALSE and continue as usual.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN) return FALSE;
        ++m_enters;
        return TRUE;
    }
};

class CEnterDialog : public CTestDialog {
  public:
    CEnterEdit m_edit;

  protected:
    void DoDataExchange(CDataExchange* dx) override {
        // Binds the edit object to its control before the base exchanges its own members. Without
        // this the object has no window and sees no keys.
        DDX_Control(dx, IDC_NAME, m_edit);
        CTestDialog::DoDataExchange(dx);
    }
};

TEST(PreTranslate, ControlConsumesAKeyBeforeTheDialogSeesIt) {
    CEnterDialog dialog;
    ModalScript script;
    // The key is posted and the script then presses Cancel. Had Enter reached the dialog, it would
    // have ended with IDOK, so IDCANCEL together with one counted Enter shows that the edit kept
    // it.
    script.ExpectDialog(
        IDD_TEST_MAIN, [](HWND window) { PostKey(GetDlgItem(window, IDC_NAME), VK_RETURN); }, IDCANCEL);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(1, dialog.m_edit.m_enters);
}

// A derived class registering the same command replaces its base's handler.
class CDerivedAsk : public CTestDialog {
  public:
    // The base constructor runs before this body, so this registration comes after whatever that
    // constructor mapped and takes its place.
    CDerivedAsk() { MapCommand(IDC_ASK, BN_CLICKED, &CDerivedAsk::OnAskInstead); }

  private:
    void OnAskInstead() { m_log.push_back(L"derived ask"); }
};

TEST(Routing, DerivedRegistrationWins) {
    CDerivedAsk dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN));
    ModalScript script;  // the base handler's message box would be unexpected
    Click(dialog, IDC_ASK);
    EXPECT_EQ(Log{L"derived ask"}, dialog.m_log);
    EXPECT_TRUE(script.Verify());
}

}  // namespace
