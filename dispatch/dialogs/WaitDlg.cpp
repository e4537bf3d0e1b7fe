/*
 * Edits a wait command's target and condition. The combo box carries each condition as item data,
 * and both the opening selection and a later change set the condition member and then the label of
 * the target field.
 */
#include "WaitDlg.h"

#include "DataExchange.h"
#include "FlowEditorIds.h"
#include "Texts.h"
#include "WaitCommand.h"

// Only a reference to conditionTexts is kept, so the caller's map must outlive the dialog.
CWaitDlg::CWaitDlg(const wchar_t* target, unsigned condition, const std::map<unsigned, CString>& conditionTexts,
                   Action* action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_WAIT_EDITOR, parent),
      target(target),
      condition(condition),
      conditionTexts_(conditionTexts),
      targetMenu_(action, vault, IDC_WAIT_TARGET) {
    MapCommand(IDC_WAIT_CONDITION, CBN_SELCHANGE, &CWaitDlg::OnConditionChanged);
}

void CWaitDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_WAIT_CONDITION, conditions_);
    DDX_Control(dx, IDC_WAIT_TARGET_MENU, targetMenu_);
    DDX_Text(dx, IDC_WAIT_TARGET, target);
}

BOOL CWaitDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CWaitDlg", 0);
    for (const auto& [value, text] : conditionTexts_) {
        const int entry = conditions_.AddString(text);
        // The box may sort its entries, so an entry's index says nothing about its condition; the
        // item data does.
        if (entry >= 0) conditions_.SetItemData(entry, value);
    }
    const auto chosen = conditionTexts_.find(condition);
    if (condition != CmdWait::ConditionNone && chosen != conditionTexts_.end()) {
        conditions_.SetCurSel(conditions_.FindStringExact(-1, chosen->second));
    } else if (conditions_.GetCount() > 0) {
        conditions_.SetCurSel(0);
        // Stored at once, since selecting from code sends no CBN_SELCHANGE; otherwise OK without a
        // new choice would leave the old condition.
        condition = static_cast<unsigned>(conditions_.GetItemData(0));
    }
    ShowTargetLabel();
    return TRUE;
}

void CWaitDlg::OnConditionChanged() {
    const int entry = conditions_.GetCurSel();
    // Changes the member before OK, so after Cancel it may differ from the value given.
    if (entry >= 0) condition = static_cast<unsigned>(conditions_.GetItemData(entry));
    ShowTargetLabel();
}

void CWaitDlg::ShowTargetLabel() {
    SetDlgItemText(IDC_WAIT_TARGET_LABEL, condition == CmdWait::ConditionRegistryValueSet
                                              ? DispatchText(91, L"Registry value:")
                                              : DispatchText(90, L"Filename:"));
}
