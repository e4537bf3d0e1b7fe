// The jump and label commands: a label marks a place in the command list under a name (its list
// text); a jump tests two expanded texts, or whether a path exists locally or in the vault, and
// when the test holds makes the run continue after the label it names.
#pragma once
#include "Cmd.h"

class CmdLabel : public Cmd {
  public:
    explicit CmdLabel(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData*) override { return true; }
};

class CmdJump : public Cmd {
  public:
    enum Operator : unsigned {
        OperatorAlways = 0,
        OperatorEqual = 1,
        OperatorGreater = 2,
        OperatorGreaterOrEqual = 3,
        OperatorNotEqual = 4,
        OperatorExistsAsFile = 5,
        OperatorExistsInVault = 6,
        OperatorNone = 7,  // a new command; never jumps (as does every value above 7)
    };

    explicit CmdJump(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(unsigned op, const wchar_t* first, const wchar_t* second, const wchar_t* label, bool noCase);
    unsigned GetOperator() const { return operator_; }
    CString GetFirst() const { return first_; }
    CString GetSecond() const { return second_; }
    CString GetLabel() const { return label_; }
    bool GetNoCase() const { return noCase_; }
    // The "Content" text of the current fields.
    CString BuildText() const;

  private:
    bool TestHolds(ActionData* context) const;

    CString first_;
    CString second_;
    CString label_;
    unsigned operator_ = OperatorNone;
    bool noCase_ = true;
};
