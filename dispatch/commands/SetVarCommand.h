// The variables editor of one action as a command: the action editor and the command editors
// build one on the stack to edit the action's variables. It is never stored in an action and
// never made by Cmd::Create.
#pragma once
#include "Cmd.h"

class CmdSetVar : public Cmd {
  public:
    explicit CmdSetVar(Action* owner);
    bool Edit(HWND parent) override;
    // Does nothing.
    bool Run(ActionData* context) override;
};
