// What a user does to a dialog's controls, as the messages that it sends, and what a user reads
// off them. The dialog is the control's parent; id is the control id.
//
//     mfctest::SetText(dialog, IDC_NAME, L"Deploy");      // WM_SETTEXT and one EN_CHANGE
//     mfctest::SelectCombo(dialog, IDC_KIND, 2);          // CB_SETCURSEL, then CBN_SELCHANGE
//     mfctest::SelectListViewItem(dialog, IDC_ACTIONS, 1); // the list view sends LVN_ITEMCHANGED
//     mfctest::Click(dialog, IDC_EDIT);                   // BM_CLICK
//     EXPECT_EQ(L"Deploy", mfctest::GetText(dialog, IDC_NAME));
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace mfctest {

// --- Acting --------------------------------------------------------------------------------
// BM_CLICK: the button notifies its parent (and an auto check box or radio button changes).
void Click(HWND dialog, int id);
// Sets the text (WM_SETTEXT) and makes sure the parent hears of it once, as after typing:
// EN_CHANGE for an edit or rich edit, CBN_EDITCHANGE for a combo box. Controls that notify
// WM_SETTEXT themselves (single-line edits) are not notified twice.
void SetText(HWND dialog, int id, const std::wstring& text);
void SelectCombo(HWND dialog, int id, int index);
// The list box's selection (LB_SETCURSEL, or LB_SETSEL in a multiple-selection one), then
// LBN_SELCHANGE.
void SelectList(HWND dialog, int id, int index);
// Clicks the check box when its state differs.
void SetCheck(HWND dialog, int id, bool checked);
// Clicks the radio button (the others of its group go off).
void ChooseRadio(HWND dialog, int id);
// Selects (or deselects) a list-view row, as a click does: the control sends LVN_ITEMCHANGED.
// A click replaces the selection; extend keeps the other rows selected.
void SelectListViewItem(HWND dialog, int id, int row, bool select = true, bool extend = false);
// Selects the row and sends NM_CLICK, or NM_DBLCLK, for it to the parent.
void ClickListViewItem(HWND dialog, int id, int row);
void DoubleClickListViewItem(HWND dialog, int id, int row);
// Sends a notification of the control to its parent (TCN_SELCHANGE, NM_CLICK, ...).
LRESULT Notify(HWND dialog, int id, UINT code);

// Keys, sent straight to the window. repeat goes to the key data's repeat count; wasDown sets
// its previous-state bit (a key held down).
void SendKey(HWND target, UINT virtualKey, UINT repeat = 1, bool wasDown = false);
void SendChar(HWND target, wchar_t character, UINT repeat = 1, bool wasDown = false);
// The same posted, so that they pass the message loop (PreTranslateMessage, IsDialogMessage).
void PostKey(HWND target, UINT virtualKey, UINT repeat = 1, bool wasDown = false);
// Handles the posted messages of this thread until none is left.
void PumpMessages();

// Holds a key down in the thread's keyboard state (GetKeyState) while it lives.
class HeldKey {
  public:
    explicit HeldKey(UINT virtualKey);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

  private:
    UINT m_key;
    BYTE m_previous;
};

// --- Reading -------------------------------------------------------------------------------
std::wstring GetText(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);
// The control's own visible style (a hidden dialog's controls still read as shown).
bool IsShown(HWND dialog, int id);
std::vector<std::wstring> ComboItems(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);
std::vector<std::wstring> ListItems(HWND dialog, int id);
// Every row of a list view, each cell of every column; owner-data rows are asked for.
std::vector<std::vector<std::wstring>> ListViewRows(HWND dialog, int id);
std::vector<int> ListViewSelection(HWND dialog, int id);

}  // namespace mfctest
