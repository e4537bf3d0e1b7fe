#include "SetVarCommand.h"

#include "Texts.h"

CmdSetVar::CmdSetVar(Action* owner)
    : Cmd(TypeSetVar, owner, DispatchText(47, L"Set variables"),
          DispatchText(48, L"User defined variables used in this action")) {}

bool CmdSetVar::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

bool CmdSetVar::Run(ActionData*) { return true; }
