/*
 * Fills a combo box with variable names and finds entries by exact text.
 */
#include "VariableComboBox.h"

void CVariableComboBox::FillRunTimeVariables(const Action* action, const CString& current, unsigned type) {
    if (action) {
        for (const auto& variable : action->Variables())
            if (variable->GetType() == type) AddString(variable->GetName());
    }
    // This search ignores case, so a current "path" selects a listed "PATH" and is not added
    // beside it.
    int entry = FindStringExact(-1, current);
    if (entry < 0 && !current.IsEmpty()) entry = AddString(current);
    if (entry >= 0) SetCurSel(entry);
}

int CVariableComboBox::FindExactName(const CString& name) const {
    CString text;
    for (int entry = 0; entry < GetCount(); ++entry) {
        GetLBText(entry, text);
        if (text == name) return entry;
    }
    return -1;
}
