// Shows the framework's test dialog, filled, until it is closed: for screenshots by hand
// (scripts/screenshot.sh build/win64/platform/mfc/mfc_show_dialog.exe shot.png).
#include <Controls.h>
#include <DataExchange.h>
#include <Dialog.h>
#include <ListCtrl.h>
#include <TreeCtrl.h>

#include "TestDialogs.h"

namespace {

// Opens the test dialog's template with sample data and waits until someone closes it. DoModal
// creates the window, OnInitDialog lets the base class do the first exchange and then fills the
// lists, tree and tabs, and DoDataExchange ties the control objects to their windows and carries
// the plain members' starting values into the other controls. The exchange has to come before the
// filling.
class CShownDialog : public CDialog {
  public:
    CShownDialog() : CDialog(IDD_TEST_MAIN) {}

  protected:
    BOOL OnInitDialog() override {
        // Has to come first: the control members get their windows during the exchange it starts,
        // and every call below needs them.
        CDialog::OnInitDialog();
        m_kinds.AddString(L"Part");
        m_kinds.AddString(L"Drawing");
        m_kinds.AddString(L"Assembly");
        m_kinds.SetCurSel(0);
        m_items.AddString(L"First item");
        m_items.AddString(L"Second item");
        m_rows.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        m_rows.InsertColumn(0, L"Name", LVCFMT_LEFT, 90);
        m_rows.InsertColumn(1, L"Description", LVCFMT_LEFT, 130);
        // InsertItem creates the row and fills column 0; SetItemText can fill the other column
        // only once the row exists.
        m_rows.InsertItem(0, L"Deploy");
        m_rows.SetItemText(0, 1, L"Copies the outputs");
        m_rows.InsertItem(1, L"Archive");
        m_rows.SetItemText(1, 1, L"Stores a zip file");
        HTREEITEM root = m_tree.InsertItem(L"Vault");
        m_tree.InsertItem(L"Projects", root);
        // Comes after the child is added, because a node without children has nothing to expand.
        m_tree.Expand(root, TVE_EXPAND);
        m_tabs.InsertItem(0, L"General");
        m_tabs.InsertItem(1, L"Output");
        return TRUE;
    }

    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_KIND, m_kinds);
        DDX_Control(dx, IDC_ITEMS, m_items);
        DDX_Control(dx, IDC_ROWS, m_rows);
        DDX_Control(dx, IDC_TREE, m_tree);
        DDX_Control(dx, IDC_TABS, m_tabs);
        DDX_Text(dx, IDC_NAME, m_name);
        DDX_Text(dx, IDC_COUNT, m_count);
        DDX_Check(dx, IDC_ENABLED, m_enabled);
        DDX_Radio(dx, IDC_MODE_A, m_mode);
    }

  private:
    CComboBox m_kinds;
    CListBox m_items;
    CListCtrl m_rows;
    CTreeCtrl m_tree;
    CTabCtrl m_tabs;
    CString m_name = L"Release drawings";
    int m_count = 3;
    int m_enabled = BST_CHECKED;
    int m_mode = 1;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // Registers the rich edit window class first, since a dialog template that uses an
    // unregistered class cannot be created.
    AfxInitRichEdit2();
    CShownDialog dialog;
    // The closing button's id becomes the exit code, for example 2 for Cancel.
    return static_cast<int>(dialog.DoModal());
}
