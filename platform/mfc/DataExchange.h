// Dialog data exchange: DoDataExchange moves members into controls (UpdateData(FALSE)) or back
// out of them with validation (UpdateData(TRUE)). A failed conversion or DDV check tells the
// user with a message box, puts the focus on the control and throws CUserException, which
// UpdateData catches: the dialog stays open.
//
//     void CWaitDlg::DoDataExchange(CDataExchange* dx) {
//         DDX_Text(dx, IDC_SECONDS, m_seconds);
//         DDV_MinMaxInt(dx, m_seconds, 0, 3600);
//         DDX_Radio(dx, IDC_MODE_FIRST, m_mode);   // the first radio button of the group
//         DDX_Control(dx, IDC_LIST, m_list);       // subclasses the control once
//     }
#pragma once
#include "CString.h"
#include "Exceptions.h"
#include "Window.h"

// Thrown by CDataExchange::Fail after the user was told; carries nothing.
class CUserException : public CException {
  public:
    CUserException() = default;
};

class CDataExchange {
  public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control of the id, remembered as the one that failed if a check fails next.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focuses the last prepared control (an edit gets its text selected) and throws.
    [[noreturn]] void Fail();
    HWND LastControl() const { return m_lastControl; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

  private:
    HWND m_lastControl = nullptr;
    bool m_lastWasEdit = false;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, DWORD& value);
// A number with a decimal point ("12.5"), shown with 6 significant digits.
void DDX_Text(CDataExchange* dx, int id, float& value);
// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange* dx, int id, int& value);
// id is the first radio button of a group (WS_GROUP); value is the index of the checked button
// among the group's radio buttons, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// The selected index of a combo box, -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Binds the control object to the control the first time (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// On saving: refuses longer texts. On loading: limits the control's text.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
