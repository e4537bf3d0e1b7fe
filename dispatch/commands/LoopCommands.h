// The loop commands: "For all documents" ... "End for all documents" repeat the commands between
// them once for every selected document; "For all configurations" ... "End for all
// configurations" once for every configuration of the current document. The list stays flat:
// each loop command moves the run context's next command by scanning for its partner, counting
// nested starts and ends of its own kind. The loop state lives in the start commands until Reset.
#pragma once
#include <vector>

#include "Cmd.h"

class CmdAllDocuments : public Cmd {
  public:
    explicit CmdAllDocuments(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
    void Reset() override { documentIndex_ = -1; }

  private:
    int documentIndex_ = -1;  // -1 while no loop runs
};

class CmdEndAllDocuments : public Cmd {
  public:
    explicit CmdEndAllDocuments(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};

class CmdAllConfigs : public Cmd {
  public:
    explicit CmdAllConfigs(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
    void Reset() override;

  private:
    std::vector<CString> configurations_;  // collected when the loop starts
    std::size_t nextName_ = 0;             // configurations_.size() when none is left
    CString savedConfiguration_;
};

class CmdEndAllConfigs : public Cmd {
  public:
    explicit CmdEndAllConfigs(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};
