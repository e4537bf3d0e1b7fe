// The wait command holds the action until a file is created, a file is deleted or a registry
// value has a value, showing what it waits for and offering Cancel.
#pragma once
#include <map>

#include "Cmd.h"

class CmdWait : public Cmd {
  public:
    enum WaitCondition : unsigned {
        ConditionFileCreated = 0,
        ConditionFileDeleted = 1,
        ConditionRegistryValueSet = 2,
        ConditionNone = 3,  // a new command
    };

    explicit CmdWait(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* target, unsigned condition);
    CString GetTarget() const { return target_; }
    unsigned GetCondition() const { return condition_; }
    // The texts of conditions 0 to 2, which the editor offers.
    const std::map<unsigned, CString>& GetConditionTexts() const { return conditionTexts_; }
    // "WAIT until " + the condition's text (nothing after it for a condition without one).
    CString BuildText() const;

  private:
    CString target_;
    unsigned condition_ = ConditionNone;
    std::map<unsigned, CString> conditionTexts_;
};
