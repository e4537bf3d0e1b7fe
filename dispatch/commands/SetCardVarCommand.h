// The set-card-variables command writes one data-card variable of the vault: on the document
// the run stands on (and the folders the run's items named), on a file given by path or on a
// folder given by path, through one batch update per run.
#pragma once
#include <comutil.h>

#include <vector>

#include "Cmd.h"
#include "ComPtr.h"
#include "vdx.h"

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

    // The command's error boxes (CardErrorReport.cpp), caption "Dispatch", error icon. With a
    // run context the text follows "Action: <the running action's name>" and a line break.
    static void ShowError(HWND parent, const wchar_t* text, ActionData* context);
    // The message, the vault's text of the code and the code, one a line.
    static void ReportVaultError(HWND parent, HRESULT code, const wchar_t* message, ActionData* context);
    // With OK and "OK to All"; *okToAll tells whether "OK to All" was pressed. Without okToAll
    // the plain box.
    static void ShowErrorOkToAll(HWND parent, const wchar_t* text, ActionData* context, bool* okToAll);

    // Whether files that would need a check-out, and documents not in the vault, are reported.
    bool checkOutMessages = true;
    bool addToVaultMessages = true;
    // The variable's flags as the vault reports them; fetched by every run, not stored.
    unsigned variableFlags = 0;

  private:
    // The steps of a run; each reports its own failure and answers false to stop the command.
    bool PrepareValue(ActionData& context, long* variableId, _variant_t* value);
    bool CollectTargets(ActionData& context, std::vector<long>* fileIds, std::vector<long>* folderIds);
    bool CollectFileByPath(ActionData& context, std::vector<long>* fileIds);
    bool CollectCurrentDocument(ActionData& context, std::vector<long>* fileIds);
    // Whether the current document is in the vault: false clears its flag.
    bool CheckDocumentInVault(ActionData& context, const CString& name, bool* inVault);
    // The id check of a file target: a file outside the vault (id 0) is reported.
    void AddFileId(ActionData& context, long fileId, const CString& name, std::vector<long>* fileIds);
    bool Write(ActionData& context, const std::vector<long>& fileIds, const std::vector<long>& folderIds,
               long variableId, const _variant_t& value);
    // One file's values into the batch, or its check-out line into the errors.
    bool AddFileValues(ActionData& context, IVdxBatchUpdate* batch, long fileId, long variableId,
                       const _variant_t& value, long* loggedInUserId, std::vector<CString>* errors,
                       bool* checkOutLine);
    bool MayWrite(ActionData& context, IVdxFile* file, long* loggedInUserId, bool* mayWrite);
    bool Commit(ActionData& context, IVdxBatchUpdate* batch, std::vector<CString>* errors);
    void ShowErrors(ActionData& context, const std::vector<CString>& errors, bool checkOutLine);
    // "Unexpected error." with the code; a success without an object counts as E_POINTER.
    void ReportUnexpected(ActionData& context, HRESULT code);

    unsigned target_ = TargetCurrentDocument;
    CString filePath_;
    CString folderPath_;
    std::vector<CString> configurations_;
    CString value_;
    CString variableName_;
    unsigned variableType_ = 0;
};
