// The test dialogs' classes: every handler writes a line to the log, so that a test can see
// which handlers a user action reached and in which order.
#pragma once
#include <Controls.h>
#include <DataExchange.h>
#include <Dialog.h>
#include <ListCtrl.h>
#include <TreeCtrl.h>

#include <string>
#include <vector>

#include "TestDialogs.h"

namespace mfctests {

using Log = std::vector<std::wstring>;

// A small dialog that CTestDialog::OnNested runs modally. Its one text field goes through
// DoDataExchange, so a caller sets m_text before DoModal and reads it back afterwards.
class CNestedDialog : public CDialog {
  public:
    explicit CNestedDialog(CWnd* parent) : CDialog(IDD_TEST_NESTED, parent) {}
    CString m_text;

  protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NESTED_TEXT, m_text); }
};

// The constructor ties control ids and window messages to the private handlers, which append to
// m_log. A test acts on the controls and then reads the log, or calls the bound control members
// directly.
class CTestDialog : public CDialog {
  public:
    explicit CTestDialog(CWnd* parent = nullptr) : CDialog(IDD_TEST_MAIN, parent) {
        // The rich edit window class has to be registered before the dialog template is
        // instantiated. Without it the control behind IDC_NOTES could not be created, and the
        // dialog would fail with it.
        AfxInitRichEdit2();
        MapCommand(IDC_NAME, EN_CHANGE, &CTestDialog::OnNameChanged);
        MapCommand(IDC_KIND, CBN_SELCHANGE, &CTestDialog::OnKindChanged);
        MapCommand(IDC_ITEMS, LBN_SELCHANGE, &CTestDialog::OnItemsChanged);
        MapCommand(IDC_ASK, BN_CLICKED, &CTestDialog::OnAsk);
        MapCommand(IDC_NESTED, BN_CLICKED, &CTestDialog::OnNested);
        // One handler serves the ids 104 to 106, and OnMode gets the id to tell them apart.
        MapCommandRange(IDC_MODE_A, IDC_MODE_C, BN_CLICKED, &CTestDialog::OnMode);
        MapNotify(IDC_ROWS, LVN_ITEMCHANGED, &CTestDialog::OnRowChanged);
        MapNotify(IDC_ROWS, NM_DBLCLK, &CTestDialog::OnRowDoubleClick);
        MapNotify(IDC_TREE, TVN_SELCHANGEDW, &CTestDialog::OnTreeSelection);
        MapNotify(IDC_TABS, TCN_SELCHANGE, &CTestDialog::OnTabChanged);
        MapSize(&CTestDialog::OnSize);
        MapGetMinMaxInfo(&CTestDialog::OnGetMinMaxInfo);
        MapTimer(&CTestDialog::OnTimer);
    }

    Log m_log;
    CString m_name;
    int m_count = 0;
    int m_enabled = BST_UNCHECKED;
    // In m_mode and m_kind, -1 stands for no choice: no radio button checked, no combo box item
    // selected.
    int m_mode = -1;
    int m_kind = -1;
    // These control objects have no window until DDX_Control attaches them in the first data
    // exchange.
    CComboBox m_kinds;
    CListCtrl m_rows;
    CRichEditCtrl m_notes;

  protected:
    BOOL OnInitDialog() override {
        // Items first: the exchange into the controls selects among them.
        for (const wchar_t* kind : {L"Part", L"Drawing", L"Assembly"})
            SendDlgItemMessageW(m_hWnd, IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
        for (const wchar_t* item : {L"one", L"two", L"three"})
            SendDlgItemMessageW(m_hWnd, IDC_ITEMS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The base call runs DoDataExchange, which attaches m_rows. The column and row calls below
        // depend on that, so they cannot move above it.
        CDialog::OnInitDialog();
        m_rows.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        m_rows.InsertColumn(1, L"Description", LVCFMT_LEFT, 120);
        for (const wchar_t* row : {L"Deploy", L"Archive", L"Notify"})
            m_rows.InsertItem(m_rows.GetItemCount(), row);
        // Setting the name through the exchange can already raise EN_CHANGE. Clearing last gives a
        // test an empty log to start from.
        m_log.clear();
        return TRUE;
    }

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_KIND, m_kinds);
        DDX_Control(dx, IDC_ROWS, m_rows);
        DDX_Control(dx, IDC_NOTES, m_notes);
        DDX_Text(dx, IDC_NAME, m_name);
        // A validation has to follow the exchange of its own control directly, because a failure
        // sends the focus back to the control exchanged last.
        DDV_MaxChars(dx, m_name, 20);
        DDX_Text(dx, IDC_COUNT, m_count);
        DDV_MinMaxInt(dx, m_count, 0, 100);
        DDX_Check(dx, IDC_ENABLED, m_enabled);
        // m_mode is the zero-based position in the radio group, not a control id as in the line
        // OnMode writes.
        DDX_Radio(dx, IDC_MODE_A, m_mode);
        DDX_CBIndex(dx, IDC_KIND, m_kind);
    }

  private:
    void Write(const std::wstring& line) { m_log.push_back(line); }
    void OnNameChanged() { Write(L"EN_CHANGE name"); }
    void OnKindChanged() { Write(L"CBN_SELCHANGE " + std::to_wstring(m_kinds.GetCurSel())); }
    void OnItemsChanged() {
        Write(L"LBN_SELCHANGE " +
              std::to_wstring(SendDlgItemMessageW(m_hWnd, IDC_ITEMS, LB_GETCURSEL, 0, 0)));
    }
    void OnAsk() {
        int answer = AfxMessageBox(L"Proceed?", MB_YESNO | MB_ICONQUESTION);
        Write(L"ask " + std::to_wstring(answer));
    }
    // Writes its line only after the nested dialog has ended. Accepting it with the text untouched
    // gives "nested 1 first", since IDOK is 1.
    void OnNested() {
        CNestedDialog nested(this);
        nested.m_text = L"first";
        INT_PTR result = nested.DoModal();
        Write(L"nested " + std::to_wstring(result) + L" " + nested.m_text.GetString());
    }
    void OnMode(UINT id) { Write(L"mode " + std::to_wstring(id)); }
    // Moving the selection from row 0 to row 2 notifies for both rows. Only a change from
    // unselected to selected is written, so the log gets row 2 alone.
    void OnRowChanged(NMHDR* header, LRESULT*) {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED))
            Write(L"LVN_ITEMCHANGED selected " + std::to_wstring(change->iItem));
    }
    // A double click beside the rows arrives with item -1 and is logged as such.
    void OnRowDoubleClick(NMHDR* header, LRESULT*) {
        Write(L"NM_DBLCLK " + std::to_wstring(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem));
    }
    // Identifies the new item by its item data, so an item without data is logged as 0.
    void OnTreeSelection(NMHDR* header, LRESULT*) {
        const NMTREEVIEWW* change = reinterpret_cast<const NMTREEVIEWW*>(header);
        Write(L"TVN_SELCHANGED " + std::to_wstring(change->itemNew.lParam));
    }
    void OnTabChanged(NMHDR*, LRESULT* result) {
        Write(L"TCN_SELCHANGE");
        *result = 0;
    }
    // The comparison becomes 1 or 0, which keeps the log independent of the actual size in pixels.
    void OnSize(UINT, int cx, int cy) { Write(L"WM_SIZE " + std::to_wstring(cx > 0 && cy > 0)); }
    void OnGetMinMaxInfo(MINMAXINFO* info) {
        info->ptMinTrackSize = {123, 45};
        Write(L"WM_GETMINMAXINFO");
    }
    void OnTimer(UINT_PTR id) { Write(L"WM_TIMER " + std::to_wstring(id)); }
};

}  // namespace mfctests
