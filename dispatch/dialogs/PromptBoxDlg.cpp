/*
 * Edits the settings of the commands that prompt while an action runs. A common base handles the
 * prompt and the variable, and the derived dialogs add their own fields around it. The base fills
 * a combo box with the action's run-time variables, or with a disabled placeholder when there are
 * none. From then on the combo box's enabled state is what tells a real variable name from the
 * placeholder. The list of choices is shown as one multi-line text and split into lines again on
 * OK.
 */
#include "PromptBoxDlg.h"

#include <algorithm>
#include <cwctype>

#include "DataExchange.h"
#include "FlowEditorIds.h"
#include "SetVarCommand.h"
#include "Texts.h"

// ---- CPromptBoxDlg

CPromptBoxDlg::CPromptBoxDlg(UINT templateId, int variableId, const wchar_t* section, const wchar_t* variableName,
                             const wchar_t* prompt, Action* action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(templateId, parent),
      prompt(prompt),
      variableName(variableName),
      variableId_(variableId),
      section_(section),
      action_(action),
      vault_(vault) {
    MapCommand(IDC_PROMPT_VARIABLES, BN_CLICKED, &CPromptBoxDlg::OnEditVariables);
}

void CPromptBoxDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    // The control id differs between the templates, so each derived class passes its own to the
    // constructor.
    DDX_Control(dx, variableId_, variables_);
    DDX_Text(dx, IDC_PROMPT_TEXT, prompt);
}

BOOL CPromptBoxDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(section_, 0);
    FillVariables();
    return TRUE;
}

// Starts from an empty list, so it can run again after the variables were edited. The enabled
// state it leaves behind is read by OnEditVariables and OnOK.
bool CPromptBoxDlg::FillVariables() {
    variables_.ResetContent();
    variables_.FillRunTimeVariables(action_, variableName, Variable::VarTypeRuntimeVariable);
    const bool any = variables_.GetCount() > 0;
    if (!any) variables_.SetCurSel(variables_.AddString(DispatchText(132, L"There are no run-time variables to show.")));
    variables_.EnableWindow(any);
    return any;
}

// The variables editor may add, remove or rename variables: the choice follows its variable by
// name, and keeps its place only when that name is gone.
void CPromptBoxDlg::OnEditVariables() {
    // Has to be read before FillVariables, which sets the enabled state anew. It keeps the
    // placeholder's text from being taken for a variable name.
    const bool hadVariables = variables_.IsWindowEnabled() != FALSE;
    const int index = variables_.GetCurSel();
    CString chosen;
    if (hadVariables && index >= 0) variables_.GetLBText(index, chosen);

    CmdSetVar editor(action_);
    editor.SetVault(vault_);
    editor.Edit(m_hWnd);

    if (!FillVariables()) return;
    // If "B" was chosen at index 1 and the entry before it was removed, "B" is found and selected
    // at 0. If "B" was renamed, index 1 is selected again. Coming from the placeholder, the index
    // is 0 and the first variable gets selected.
    const int byName = chosen.IsEmpty() ? -1 : variables_.FindExactName(chosen);
    variables_.SetCurSel(byName >= 0 ? byName : index);
}

void CPromptBoxDlg::OnOK() {
    // The placeholder of an action without run-time variables is no name.
    if (variables_.IsWindowEnabled())
        variables_.GetWindowText(variableName);
    else
        variableName.Empty();
    CDispatchDialog::OnOK();
}

// ---- CEditBoxDlg

CEditBoxDlg::CEditBoxDlg(const wchar_t* variableName, const wchar_t* prompt, Action* action, IVdxVault5* vault,
                         CWnd* parent)
    : CPromptBoxDlg(IDD_EDIT_BOX_EDITOR, IDC_EDIT_BOX_VARIABLE, L"CEditBoxDlg", variableName, prompt, action,
                    vault, parent) {}

// ---- CComboBoxDlg

CComboBoxDlg::CComboBoxDlg(const wchar_t* variableName, const wchar_t* prompt, std::vector<CString>& choices,
                           Action* action, IVdxVault5* vault, CWnd* parent)
    : CPromptBoxDlg(IDD_COMBO_BOX_EDITOR, IDC_COMBO_BOX_VARIABLE, L"CComboBoxDlg", variableName, prompt, action,
                    vault, parent),
      choices_(choices) {}

BOOL CComboBoxDlg::OnInitDialog() {
    CPromptBoxDlg::OnInitDialog();
    CString text;
    for (std::size_t k = 0; k < choices_.size(); ++k) {
        // The separator goes before each line but the first, so the field does not end in an empty
        // line.
        if (k > 0) text += L"\r\n";
        text += choices_[k];
    }
    SetDlgItemText(IDC_COMBO_BOX_CHOICES, text);
    return TRUE;
}

// The field is read before the base's OnOK closes the dialog.
void CComboBoxDlg::OnOK() {
    CString text;
    GetDlgItemText(IDC_COMBO_BOX_CHOICES, text);
    choices_ = ReadChoices(text);
    CPromptBoxDlg::OnOK();
}

// Cuts the text at each line-end pair and passes every piece through keep, which drops blank ones:
// "A\r\n \r\nB" gives "A" and "B".
std::vector<CString> CComboBoxDlg::ReadChoices(const CString& text) {
    std::vector<CString> choices;
    auto keep = [&](const CString& line) {
        const wchar_t* text = line.GetString();
        if (std::any_of(text, text + line.GetLength(), [](wchar_t c) { return !std::iswspace(c); }))
            choices.push_back(line);
    };
    const int length = text.GetLength();
    int start = 0;
    for (int at = 0; at + 1 < length; ++at) {
        const wchar_t first = text[at], second = text[at + 1];
        if ((first == L'\r' && second == L'\n') || (first == L'\n' && second == L'\r')) {
            keep(text.Mid(start, at - start));
            start = at + 2;
            // Steps over the pair's second character. Otherwise, in "\r\n\r\n", the middle "\n\r"
            // would be taken for a line end too, with a start already past it.
            ++at;
        }
    }
    // The last line has no pair after it, so the loop does not reach it.
    keep(text.Mid(start));
    return choices;
}

// ---- CYesNoBoxDlg

CYesNoBoxDlg::CYesNoBoxDlg(const wchar_t* variableName, const wchar_t* prompt, const wchar_t* yesValue,
                           const wchar_t* noValue, Action* action, IVdxVault5* vault, CWnd* parent)
    : CPromptBoxDlg(IDD_YES_NO_BOX_EDITOR, IDC_YES_NO_VARIABLE, L"CYesNoBoxDlg", variableName, prompt, action,
                    vault, parent),
      yesValue(yesValue),
      noValue(noValue) {}

void CYesNoBoxDlg::DoDataExchange(CDataExchange* dx) {
    CPromptBoxDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_YES_NO_NO, noValue);
    DDX_Text(dx, IDC_YES_NO_YES, yesValue);
}
