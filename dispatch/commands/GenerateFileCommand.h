// The generate command writes a text file from a template, every line with its variable
// references expanded, and takes care of the vault around the output.
#pragma once
#include "Cmd.h"

class CmdGenerateFile : public Cmd {
  public:
    explicit CmdGenerateFile(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text. useCounter numbers the
    // outputs of a run; append adds to an existing output instead of replacing it.
    void Set(const wchar_t* outputPath, const wchar_t* templatePath, const wchar_t* resultVariable,
             bool useCounter, bool append);
    CString GetOutputPath() const { return outputPath_; }
    CString GetTemplatePath() const { return templatePath_; }
    // The run-time variable that receives the output path; empty for none.
    CString GetResultVariable() const { return resultVariable_; }
    bool GetUseCounter() const { return useCounter_ != 0; }
    bool GetAppend() const { return append_ != 0; }
    // template + " -> " + output.
    CString BuildText() const { return templatePath_ + L" -> " + outputPath_; }

  private:
    CString outputPath_;
    CString templatePath_;
    CString resultVariable_;
    // Kept as stored (0 or 1), so that a record reads and writes back unchanged.
    unsigned useCounter_ = 0;
    unsigned append_ = 0;
};
