// VdxManager, the vault side of a task: the vault a task works in, its root folder, the task
// type and the choice between replacing outputs and adding new versions, the selected file being
// processed and the outputs that a run recorded.
//
// A task run calls, in order: Init; mvGetFiles (the selected files, fetched into the local
// cache); CheckOutLogFile; per file SetCurrentSource, while the document sinks call
// EnsureVaultFolder and RecordOutput for every file the CAD application saves; at the end
// AddOutputsToVault (batch add, data cards and source references, batch check-in),
// WriteFileList for __output_list and __selection_list, CheckInLogFile; and for the final status
// HasErrorLog, CountExistingOutputs and CollectResultFiles. The launch uses mvGetFiles without
// fetching and WriteFileList; the details page ReadFileList and GetLatestVersions.
//
// Everything runs on the thread the vault client calls the add-in on. Operations that "raise"
// throw _com_error; the others return an HRESULT.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ComPtr.h"
#include "vdx.h"

class MacroGenerator;

// What a data-card mapping line takes its value from (the file card page's numbers).
enum FileCardSourceKind : long {
    CardSourcePath = 1,
    CardSourceFolder = 2,
    CardSourceConfiguration = 3,
    CardSourceRevision = 4,
    CardSourceVersion = 5,
    CardSourceWorkflowState = 6,
    CardSourceDate = 7,
    CardSourceText = 8,
    CardSourceLatestRevision = 9,
    CardSourceVariable = 100,
};

// One parsed line of the task value FileCardData.
struct CardMappingEntry {
    long destinationVariableId = 0;
    long sourceVariableId = 0;  // kind 100 only
    long kind = 0;
    std::wstring text;          // kind 8 only
};

// The lines of a FileCardData text before the vault's variables are known: destination name,
// kind, and the rest of the line (the source variable's name, the free text, or nothing).
struct FileCardLine {
    std::wstring destination;
    long kind = 0;
    std::wstring text;
};
// Splits FileCardData ("%s;%d;%s\n" per line) into its lines; empty lines are skipped.
std::vector<FileCardLine> ParseFileCardData(const std::wstring& text);
// One line as the file card page writes it.
std::wstring FormatFileCardLine(const FileCardLine& line);

// The separators of a path collapsed to single backslashes (a leading "\\" kept), one trailing
// backslash dropped, and "C:" made "C:\".
std::wstring NormalizePath(const std::wstring& path);

// The extension after the last dot is one of the types that a conversion task converts
// (modes 1 and 2); other modes accept every path.
bool IsSupportedFileType(const std::wstring& path, long mode);

// The computer's NetBIOS name, read once per process. Raises when it cannot be read.
std::wstring GetLocalComputerName();

class VdxManager {
  public:
    // One selected (source) file or one output of a run.
    struct File {
        std::wstring path;
        std::wstring revision;
        std::wstring latestRevision;
        std::wstring workflowState;
        std::wstring outputConfiguration;
        std::wstring extra;
        long docId = 0;
        long projId = 0;
        long version = 0;          // 0 and -1: no version named
        long latestVersion = -1;
        std::wstring configuration;
        bool checkedOut = false;   // checked out or added by the run, to be checked in
        bool isLog = false;
        bool isNative = false;
        bool inVault = false;
        // Of an output: its source as the run had it when the output was recorded, shared by
        // that source's outputs and owned by them, so it outlives the run's own records.
        std::shared_ptr<File> source;
    };

    VdxManager() = default;
    virtual ~VdxManager() = default;
    VdxManager(const VdxManager&) = delete;
    VdxManager& operator=(const VdxManager&) = delete;

    // Binds the manager for one use and forgets the previous outputs. Raises E_POINTER for a null
    // vault; a failed root-folder query is returned.
    HRESULT Init(IVdxVault* vault, long taskType, bool replaceOutput);

    static HRESULT ReadTaskType(IVdxTaskInstance* task, long& taskType);
    // Appends the records of __output_list (outputs wanted on a conversion task) or
    // __selection_list.
    HRESULT ReadFileList(IVdxTaskInstance* task, std::vector<File>& records, bool outputsWanted);
    // Stores __selection_list from `selection`, or __output_list from the outputs when it is null.
    HRESULT WriteFileList(IVdxTaskInstance* task, long taskType, const std::vector<File*>* selection);
    // Sets the latest version of every record that the vault's listing names.
    HRESULT GetLatestVersions(std::vector<File>& records);
    // The selected files and the files of selected folders; with `fetch` they are got into the
    // local cache by the task's reference choice. The caller owns the records appended. Raises.
    void mvGetFiles(IVdxVault5* vault, IVdxTaskInstance* task, SAFEARRAY** items, std::vector<File*>& files,
                    bool fetch);
    void CollectFolderFiles(IVdxFolder* folder, std::vector<File*>& files);
    static bool IsNativeCadFile(const File& record);

    // The run's source file; every output recorded from now on belongs to it and keeps a copy
    // of it (null: none).
    void SetCurrentSource(const File* source);
    // Called by the document sinks for a file about to be saved. Raise.
    virtual void EnsureVaultFolder(const std::wstring& path);
    virtual void RecordOutput(const std::wstring& path, const std::wstring& configuration, bool isLog);

    // Replaces "<VaultPath>" in `path` by the vault root; false only when the vault denies access.
    bool CanAccessPath(std::wstring& path);
    void CheckOutLogFile(const std::wstring& path);
    HRESULT CheckInLogFile(const std::wstring& path);
    HRESULT AddOutputsToVault(IVdxVault5* vault, IVdxTaskInstance* task, const MacroGenerator& generator);
    // After AddOutputsToVault: an output in the vault's folders that the vault still does not
    // know (its add failed) is deleted, with a line in the error log, so that no file the vault
    // does not know stays in its folders. Never raises.
    void RemoveOutputsNotInVault(const MacroGenerator& generator);

    bool HasErrorLog() const;
    unsigned CountExistingOutputs(bool includeLog, bool includeOutsideVault) const;
    HRESULT CollectResultFiles(std::vector<VdxResultFile>& records, bool includeLog) const;

    // The card and reference steps of AddOutputsToVault (conversion tasks).
    HRESULT SetOutputCards(IVdxTaskInstance* task);
    HRESULT AddSourceReferences(IVdxTaskInstance* task);
    HRESULT ReadCardMapping(IVdxTaskInstance* task, std::vector<CardMappingEntry>& entries);
    HRESULT ReadVariableIds(std::map<std::wstring, long>& ids);
    HRESULT GetCardValue(const File& source, const File& output, const CardMappingEntry& entry, VARIANT* value);
    HRESULT GetSourceVariableValue(SAFEARRAY* variables, long sourceVariableId, const File& output,
                                   VARIANT* value);

    const std::vector<File>& Outputs() const { return outputs_; }
    const std::wstring& VaultRoot() const { return vaultRoot_; }
    IVdxVault* Vault() const { return vault_.GetInterfacePtr(); }
    long TaskType() const { return taskType_; }

  private:
    std::shared_ptr<File> currentSource_;
    std::vector<File> outputs_;
    // The canonical paths of outputs_ in upper case, so that recording an output is one look-up
    // however many the run has recorded.
    std::unordered_set<std::wstring> outputKeys_;
    ComPtr<IVdxVault> vault_;
    std::wstring vaultRoot_;
    long taskType_ = 0;
    bool replaceOutput_ = false;
};
