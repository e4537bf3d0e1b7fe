/*
 * Edits a jump's operator, operands and label. The operator's value is the index of its radio
 * button in kOperatorButtons, both when the dialog opens and when OnOK reads it. The two click
 * handlers keep comparison and existence tests apart, and OnOK fetches operator, case flag and
 * label itself before the base exchanges the two operand texts.
 */
#include "JumpDlg.h"

#include <iterator>

#include "DataExchange.h"
#include "EditActionDlg.h"
#include "FlowEditorIds.h"
#include "JumpCommands.h"

namespace {

// The radio button of each operator, in operator order; the first five compare, the last two
// test for existence.
constexpr int kOperatorButtons[] = {IDC_JUMP_ALWAYS,    IDC_JUMP_EQUAL,        IDC_JUMP_GREATER,
                                    IDC_JUMP_GREATER_OR_EQUAL, IDC_JUMP_NOT_EQUAL, IDC_JUMP_EXISTS_LOCAL,
                                    IDC_JUMP_EXISTS_IN_VAULT};
constexpr unsigned kFirstExistence = CmdJump::OperatorExistsAsFile;

bool IsExistence(unsigned op) { return op == CmdJump::OperatorExistsAsFile || op == CmdJump::OperatorExistsInVault; }

}  // namespace

CJumpDlg::CJumpDlg(const wchar_t* first, const wchar_t* second, const wchar_t* label, unsigned op, bool noCase,
                   Action* action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_JUMP_EDITOR, parent),
      first(first),
      second(second),
      label(label),
      op(op == CmdJump::OperatorNone ? CmdJump::OperatorAlways : op),
      noCase(noCase),
      vault_(vault),
      firstMenu_(action, vault, IDC_JUMP_FIRST),
      secondMenu_(action, vault, IDC_JUMP_SECOND) {
    // The range takes in each id from the first to the last, so the comparison buttons' ids must
    // stay together.
    MapCommandRange(IDC_JUMP_ALWAYS, IDC_JUMP_NOT_EQUAL, BN_CLICKED, &CJumpDlg::OnComparisonClicked);
    MapCommand(IDC_JUMP_EXISTS_LOCAL, BN_CLICKED, &CJumpDlg::OnExistenceClicked);
    MapCommand(IDC_JUMP_EXISTS_IN_VAULT, BN_CLICKED, &CJumpDlg::OnExistenceClicked);
}

void CJumpDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_JUMP_LABEL, labels_);
    DDX_Control(dx, IDC_JUMP_FIRST_MENU, firstMenu_);
    DDX_Control(dx, IDC_JUMP_SECOND_MENU, secondMenu_);
    DDX_Text(dx, IDC_JUMP_FIRST, first);
    DDX_Text(dx, IDC_JUMP_SECOND, second);
}

BOOL CJumpDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CJumpDlg", 0);
    // Guards the table: an operator above 6 checks no button.
    if (op < std::size(kOperatorButtons)) CheckDlgButton(kOperatorButtons[op], BST_CHECKED);
    EnableComparison(!IsExistence(op));
    FillLabels();
    CheckDlgButton(IDC_JUMP_MATCH_CASE, noCase ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
}

void CJumpDlg::FillLabels() {
    POSITION position = LabelNameList.GetHeadPosition();
    while (position) labels_.AddString(LabelNameList.GetNext(position));
    if (label.IsEmpty()) return;
    int entry = labels_.FindStringExact(-1, label);
    // A label that the list does not have is added, so that opening the dialog and pressing OK
    // does not lose it.
    if (entry < 0) entry = labels_.AddString(label);
    labels_.SetCurSel(entry);
}

void CJumpDlg::EnableComparison(bool enable) {
    for (int id : {IDC_JUMP_SECOND, IDC_JUMP_SECOND_MENU, IDC_JUMP_MATCH_CASE})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CJumpDlg::OnComparisonClicked(UINT) {
    EnableComparison(true);
    for (int id : {IDC_JUMP_EXISTS_LOCAL, IDC_JUMP_EXISTS_IN_VAULT}) CheckDlgButton(id, BST_UNCHECKED);
}

void CJumpDlg::OnExistenceClicked() {
    EnableComparison(false);
    // Clears indexes 0 to 4, so no comparison stays checked beside the existence test.
    for (unsigned k = 0; k < kFirstExistence; ++k) CheckDlgButton(kOperatorButtons[k], BST_UNCHECKED);
    SetDlgItemText(IDC_JUMP_SECOND, L"");
    // OnOK therefore reads noCase as true for an existence test, along with an empty second text.
    CheckDlgButton(IDC_JUMP_MATCH_CASE, BST_UNCHECKED);
}

void CJumpDlg::OnOK() {
    // The highest checked index wins; with no button checked the operator stays as it was.
    for (unsigned k = 0; k < std::size(kOperatorButtons); ++k)
        if (IsDlgButtonChecked(kOperatorButtons[k]) == BST_CHECKED) op = k;
    noCase = IsDlgButtonChecked(IDC_JUMP_MATCH_CASE) != BST_CHECKED;
    // The combo box's field: a typed name counts as well as a listed one.
    labels_.GetWindowText(label);
    CDispatchDialog::OnOK();
}
