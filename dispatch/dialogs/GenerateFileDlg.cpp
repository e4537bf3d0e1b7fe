/*
 * Edits the settings of a command that generates a file. The two paths and the two flags travel
 * between members and controls by data exchange, while the variable's name is read from its combo
 * box in OnOK. Whether that box is enabled doubles as the sign that it lists real variables.
 */
#include "GenerateFileDlg.h"

#include "DataExchange.h"
#include "FileDialog.h"
#include "FileEditorIds.h"
#include "SetVarCommand.h"
#include "Texts.h"

namespace {

// Any nonzero flag becomes the one checked state: 4 gives BST_CHECKED just as 1 does.
int CheckOf(unsigned flag) { return flag ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

CGenerateFileDlg::CGenerateFileDlg(const wchar_t* outputPath, const wchar_t* templatePath,
                                   const wchar_t* variableName, unsigned useCounter, unsigned append, Action* action,
                                   IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_GENERATE_FILE, parent),
      outputPath(outputPath),
      templatePath(templatePath),
      variableName(variableName),
      useCounter(CheckOf(useCounter)),
      append(CheckOf(append)),
      action_(action),
      vault_(vault) {
    MapCommand(IDC_GENERATEFILE_BROWSE_TEMPLATE, BN_CLICKED, &CGenerateFileDlg::OnBrowseTemplate);
    MapCommand(IDC_GENERATEFILE_BROWSE_OUTPUT, BN_CLICKED, &CGenerateFileDlg::OnBrowseOutput);
    MapCommand(IDC_GENERATEFILE_VARIABLES, BN_CLICKED, &CGenerateFileDlg::OnVariables);
}

void CGenerateFileDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_GENERATEFILE_OUTPUT, outputPath);
    DDX_Text(dx, IDC_GENERATEFILE_TEMPLATE, templatePath);
    DDX_Check(dx, IDC_GENERATEFILE_COUNTER, useCounter);
    DDX_Check(dx, IDC_GENERATEFILE_APPEND, append);
    DDX_Control(dx, IDC_GENERATEFILE_VARIABLE, variables_);
}

BOOL CGenerateFileDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CGenerateFileDlg", 0);
    // Needs the combo box attached, which the data exchange of the base's OnInitDialog does.
    FillVariables();
    return TRUE;
}

void CGenerateFileDlg::FillVariables() {
    variables_.ResetContent();
    variables_.FillRunTimeVariables(action_, variableName, Variable::VarTypeRuntimeVariable);
    const bool any = variables_.GetCount() > 0;
    if (!any) variables_.SetCurSel(variables_.AddString(DispatchText(132, L"There are no run-time variables to show.")));
    // OnOK and OnVariables go by this state, so the explanatory entry is never taken for a name.
    variables_.EnableWindow(any);
}

void CGenerateFileDlg::OnBrowseTemplate() { BrowseInto(IDC_GENERATEFILE_TEMPLATE); }

// The same open dialog as for the template: only an existing file can be picked, while the
// field itself takes any path.
void CGenerateFileDlg::OnBrowseOutput() { BrowseInto(IDC_GENERATEFILE_OUTPUT); }

void CGenerateFileDlg::BrowseInto(int editId) {
    CFileDialog dialog(TRUE, L"acn", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"All files (*.*) | *.*||",
                       this);
    // Goes into the field only; the member follows when OK reads the controls back.
    if (dialog.DoModal() == IDOK) SetDlgItemText(editId, dialog.GetPathName());
}

void CGenerateFileDlg::OnVariables() {
    // Kept because FillVariables empties the box.
    const int selected = variables_.GetCurSel();
    CmdSetVar editor(action_);
    editor.SetVault(vault_);
    editor.Edit(m_hWnd);
    FillVariables();
    if (variables_.IsWindowEnabled()) variables_.SetCurSel(selected);
}

void CGenerateFileDlg::OnOK() {
    variableName.Empty();
    // With the box disabled the name stays empty.
    if (variables_.IsWindowEnabled()) variables_.GetWindowText(variableName);
    CDispatchDialog::OnOK();
}
