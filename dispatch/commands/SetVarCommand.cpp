/*
 * Opens the variables editor on the owning action's own variables, with the type texts gathered at
 * construction. Running it has no effect and counts as success.
 */
#include "SetVarCommand.h"

#include "Action.h"
#include "MakerLibraries.h"
#include "SetVariablesDlg.h"
#include "Texts.h"
#include "Variable.h"

CmdSetVar::CmdSetVar(Action* owner)
    : Cmd(TypeSetVar, owner, DispatchText(47, L"Set variables"),
          DispatchText(48, L"User defined variables used in this action")) {
    // Both ends are included; VarTypeNone gets no entry, so the editor receives no text for it.
    for (unsigned type = Variable::VarTypeStaticString; type <= Variable::VarTypeReuseSerialNumber; ++type) {
        if (type != Variable::VarTypeNone) typeTexts_[type] = Variable::TypeText(type);
    }
}

bool CmdSetVar::Edit(HWND parent) {
    // The editor is built on the string-file library.
    if (!GetOwner() || !StringLibraryReady()) return false;
    CSetVariablesDlg dialog(typeTexts_, GetOwner()->Variables(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    SetText(DispatchText(64, L"Variables ..."));
    return true;
}

bool CmdSetVar::Run(ActionData*) { return true; }
