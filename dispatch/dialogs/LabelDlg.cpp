#include "LabelDlg.h"

#include "DataExchange.h"
#include "EditActionDlg.h"
#include "FlowEditorIds.h"

CLabelDlg::CLabelDlg(const wchar_t* name, CWnd* parent) : CDispatchDialog(IDD_LABEL_EDITOR, parent), name(name) {}

void CLabelDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_LABEL_NAME, name);
}

BOOL CLabelDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CLabelDlg", 0);
    return TRUE;
}

// A renamed label's old name stays in the list until the action editor opens again.
void CLabelDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (!name.IsEmpty() && !LabelNameList.Find(name)) LabelNameList.AddTail(name);
    EndLocalisedDialog(IDOK);
}
