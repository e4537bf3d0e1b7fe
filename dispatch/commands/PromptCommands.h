// The prompt commands ask the person who runs the action and store the answer in a run-time
// variable of the action: an edit box for a free text, a combo box with a list of choices and a
// yes-no box. The cancel command sets or clears the running action's cancel flag, which refuses
// the vault operation behind a "before" event.
#pragma once
#include <vector>

#include "Cmd.h"

class CmdEditBox : public Cmd {
  public:
    explicit CmdEditBox(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* variableName, const wchar_t* prompt);
    CString GetVariableName() const { return variableName_; }
    CString GetPrompt() const { return prompt_; }
    // The list text: the variable name.
    CString BuildText() const { return variableName_; }

  private:
    CString variableName_;
    CString prompt_;
};

class CmdComboBox : public Cmd {
  public:
    explicit CmdComboBox(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    void Set(const wchar_t* variableName, const wchar_t* prompt, std::vector<CString> choices);
    CString GetVariableName() const { return variableName_; }
    CString GetPrompt() const { return prompt_; }
    const std::vector<CString>& GetChoices() const { return choices_; }
    // The variable name, " = " and every choice followed by " | ", the last one included.
    CString BuildText() const;

  private:
    CString variableName_;
    CString prompt_;
    std::vector<CString> choices_;
};

class CmdYesNoBox : public Cmd {
  public:
    explicit CmdYesNoBox(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    void Set(const wchar_t* variableName, const wchar_t* prompt, const wchar_t* yesValue,
             const wchar_t* noValue);
    CString GetVariableName() const { return variableName_; }
    CString GetPrompt() const { return prompt_; }
    CString GetYesValue() const { return yesValue_; }
    CString GetNoValue() const { return noValue_; }
    // The variable name + " = " + the yes value + " || " + the no value.
    CString BuildText() const;

  private:
    CString variableName_;
    CString prompt_;
    CString yesValue_;
    CString noValue_;
};

// Its list text, "TRUE" or "FALSE", is its only setting.
class CmdCancel : public Cmd {
  public:
    explicit CmdCancel(Action* owner);
    // Toggles the list text: "TRUE" becomes "FALSE", anything else (a new command's empty text
    // included) becomes "TRUE". Shows nothing; always true.
    bool Edit(HWND parent) override;
    // The running action's cancel flag becomes whether the list text is exactly "TRUE".
    bool Run(ActionData* context) override;
};
