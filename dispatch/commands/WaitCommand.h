// The wait command holds the action until a file is created, a file is deleted or a registry
// value has a value, showing what it waits for and offering Cancel.
#pragma once
#include <map>

#include "Cmd.h"

class CRunWaitDlg;

// The pause between two tests of the condition, in one place so that tests can shorten it.
struct WaitTiming {
    DWORD pollMs = 50;
};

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
    // Tests the condition on the expanded target, then pauses, until a test finds it met; the
    // wait window shows meanwhile. True when the condition was met (at once for a condition
    // other than 0 to 2), false after Cancel. There is no time limit.
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* target, unsigned condition);
    CString GetTarget() const { return target_; }
    unsigned GetCondition() const { return condition_; }
    // The texts of conditions 0 to 2, which the editor offers.
    const std::map<unsigned, CString>& GetConditionTexts() const { return conditionTexts_; }
    // "WAIT until " + the condition's text (nothing after it for a condition without one).
    CString BuildText() const;

    WaitTiming timing;

  private:
    // Whether the condition holds now. Files and values that cannot be read count as absent.
    bool ConditionMet(const CString& target) const;
    // One pause: the wait window's messages are handled as they come for timing.pollMs, so
    // that Cancel works at any moment of the wait. False once Cancel was pressed.
    bool PumpAndCheckCancel(CRunWaitDlg& window) const;
    // "Waiting for " + the target + the condition's suffix.
    CString BuildMessage(const CString& target) const;

    CString target_;
    unsigned condition_ = ConditionNone;
    std::map<unsigned, CString> conditionTexts_;
};
