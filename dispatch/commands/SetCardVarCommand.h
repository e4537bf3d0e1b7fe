// The set-card-variables command writes one data-card variable of the vault: on the document
// the run stands on (and the folders the run's items named), on a file given by path or on a
// folder given by path, through one batch update per run.
#pragma once
#include <vector>

#include "Cmd.h"

class CmdSetCardVar : public Cmd {
  public:
    enum Target : unsigned {
        TargetCurrentDocument = 0,
        TargetFileByPath = 1,
        TargetFolderByPath = 2,
    };

    explicit CmdSetCardVar(Action* owner);
    bool Edit(HWND parent) override;
    // Reading replaces the configuration names with the stored ones.
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;
    // Turns both message switches on again; "OK to All" lasts for one action run.
    void Reset() override;

    // Sets the fields (the editor's OK) and the list text "Variables ...". variableType is the
    // vault's type of the card variable: 1 text, 2 integer, 3 floating-point, 4 yes/no, 5 date.
    void Set(unsigned target, const wchar_t* filePath, const wchar_t* folderPath, const wchar_t* value,
             const wchar_t* variableName, unsigned variableType, std::vector<CString> configurations);
    unsigned GetTarget() const { return target_; }
    CString GetFilePath() const { return filePath_; }
    CString GetFolderPath() const { return folderPath_; }
    CString GetValue() const { return value_; }
    CString GetVariableName() const { return variableName_; }
    unsigned GetVariableType() const { return variableType_; }
    // Empty means every configuration.
    const std::vector<CString>& GetConfigurations() const { return configurations_; }
    CString BuildText() const;

    // Whether files that would need a check-out, and documents not in the vault, are reported.
    bool checkOutMessages = true;
    bool addToVaultMessages = true;
    // The variable's flags as the vault reports them; fetched by every run, not stored.
    unsigned variableFlags = 0;

  private:
    unsigned target_ = TargetCurrentDocument;
    CString filePath_;
    CString folderPath_;
    std::vector<CString> configurations_;
    CString value_;
    CString variableName_;
    unsigned variableType_ = 0;
};
