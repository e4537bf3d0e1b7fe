// CVariableComboBox: the combo box in which an editor picks the variable that receives a value
// at run time, from the action's variables of one type.
#pragma once
#include "Action.h"
#include "CString.h"
#include "Controls.h"

class CVariableComboBox : public CComboBox {
  public:
    // Lists the names of the action's variables of the type, in list order (the combo box may
    // sort them), and selects the current name; a name that is not listed is added and
    // selected, an empty one selects nothing.
    void FillRunTimeVariables(const Action* action, const CString& current, unsigned type);
    // The entry of exactly that text (the combo box's own search ignores case), or -1.
    int FindExactName(const CString& name) const;
};
