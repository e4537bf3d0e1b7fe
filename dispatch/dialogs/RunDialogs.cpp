#include "RunDialogs.h"

#include "DataExchange.h"
#include "DialogResources.h"

// ---- CRunEditBoxDlg

CRunEditBoxDlg::CRunEditBoxDlg(const wchar_t* prompt, CWnd* parent)
    : CDialog(IDD_RUN_EDIT_BOX, parent), prompt_(prompt) {}

// The answer starts empty, so that the field opens empty, and OK takes the field as typed.
void CRunEditBoxDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RUN_PROMPT, prompt_);
    DDX_Text(dx, IDC_RUN_ANSWER, answer);
}

// ---- CRunComboBoxDlg

CRunComboBoxDlg::CRunComboBoxDlg(const wchar_t* prompt, const std::vector<CString>& choices, CWnd* parent)
    : CDispatchDialog(IDD_RUN_COMBO_BOX, parent), prompt_(prompt), choices_(choices) {}

void CRunComboBoxDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RUN_CHOICES, list_);
}

BOOL CRunComboBoxDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CRunComboBoxDlg", 0);
    SetDlgItemText(IDC_RUN_PROMPT, prompt_);
    for (const CString& choice : choices_) list_.AddString(choice);
    list_.SetCurSel(0);
    return TRUE;
}

// Without a selection (no choices, or none left selected) there is no entry to read: the
// answer stays empty.
void CRunComboBoxDlg::OnOK() {
    const int selected = list_.GetCurSel();
    if (selected >= 0) list_.GetLBText(selected, chosen);
    CDispatchDialog::OnOK();
}

// ---- CRunWaitDlg

CRunWaitDlg::CRunWaitDlg() : CDialog(IDD_RUN_WAIT) {}

bool CRunWaitDlg::Create() { return CDialog::Create(IDD_RUN_WAIT) != FALSE; }

void CRunWaitDlg::SetMessage(const wchar_t* text) { SetDlgItemText(IDC_WAIT_MESSAGE, text); }

void CRunWaitDlg::OnCancel() {
    stopped = true;
    CDialog::OnCancel();
}
