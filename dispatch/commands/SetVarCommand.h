// The variables editor of one action as a command: the action editor and the command editors
// build one on the stack to edit the action's variables. It is never stored in an action and
// never made by Cmd::Create.
#pragma once
#include <map>

#include "Cmd.h"

class CmdSetVar : public Cmd {
  public:
    // Display text of each type that a variable may be given.
    using TypeTexts = std::map<unsigned, CString>;

    explicit CmdSetVar(Action* owner);
    // The variables editor on the owning action's variables; OK writes them into the action,
    // sets the list text and answers true, Cancel leaves them as they were and answers false.
    bool Edit(HWND parent) override;
    // Does nothing.
    bool Run(ActionData* context) override;

    const TypeTexts& GetTypeTexts() const { return typeTexts_; }

  private:
    TypeTexts typeTexts_;
};
