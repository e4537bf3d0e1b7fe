// Tempotrace: the optional recorder of the vault changes that the dispatch add-in's commands make.
// The library need not be installed; without it the add-in reports nothing and works the same.
//
// How the add-in uses it, on the vault client's thread that runs an action:
//  1. For each report it looks for Tempotrace.dll in the vault client's install folder, loads it
//     with LoadLibraryW and calls the export GetTempotrace. It never frees the library and never
//     releases the interface: both stay for the life of the process. A null interface means that
//     nothing is reported.
//  2. It asks IsEnabled, and reports only when that answers true.
//  3. A check-out asks IsVaultWatched(vault root) and, when that answers true, makes the calls
//     BeginOperation, ReportOperation and EndOperation. A check-in calls BeginOperation before the
//     vault's check-in and EndOperation after it, whether the check-in succeeded or not. Every
//     other change is one Report call after the vault made it.
//
// The interface is no COM interface: a table of virtual functions that the caller calls by
// position (each declaration below names its position), without reference counting or interface
// query. Texts are std::wstring and path sets std::set<std::wstring> (sorted, each path once),
// passed by reference to copies that the caller owns and the library reads in place, so both sides
// must be built with the same C++ library. The positions marked reserved are not called.
//
// This build's library records every call it gets, the questions included, as one line appended
// to the file that the environment variable TEMPOTRACE_LOG names (UTF-8, nothing when the variable
// is not set): the operation's name and its arguments, each after a tab; texts as they are, path
// sets as "{path|path}", numbers in decimal, booleans as true or false:
//     IsEnabled
//     BeginOperation	{C:\Vault\Parts\Bracket.prt}	552	0
// Its answers: IsEnabled is false when TEMPOTRACE_ENABLED is "0", IsVaultWatched is false when
// TEMPOTRACE_WATCHED is "0"; both are true otherwise. The variables are read at every call.
#pragma once
#include <set>
#include <string>

#ifdef TEMPOTRACE_BUILD
#define TEMPOTRACE_API extern "C" __declspec(dllexport)
#else
#define TEMPOTRACE_API extern "C" __declspec(dllimport)
#endif

using TempotracePaths = std::set<std::wstring>;

class ITempotrace {
  public:
    // 0: a folder was added into `parentFolder`.
    virtual void ReportFolderAdded(const std::wstring& description, const std::wstring& parentFolder,
                                   const std::wstring& vaultRoot, int kind) = 0;
    // 1: a file was added; `folder` is the file's folder without a final backslash.
    virtual void ReportFileAdded(const std::wstring& description, const std::wstring& file,
                                 const std::wstring& folder, const std::wstring& vaultRoot, int kind,
                                 int reserved) = 0;
    virtual void Reserved2() = 0;
    // 3: files were deleted.
    virtual void ReportFilesDeleted(const std::wstring& description, const TempotracePaths& files,
                                    const std::wstring& vaultRoot, bool fromVault) = 0;
    // 4: a folder was moved.
    virtual void ReportFolderMoved(const std::wstring& description, const std::wstring& source,
                                   const std::wstring& target, const std::wstring& vaultRoot, int kind) = 0;
    // 5: a file was moved into `targetFolder` (ending with a backslash).
    virtual void ReportFileMoved(const std::wstring& description, const std::wstring& file,
                                 const std::wstring& targetFolder, const std::wstring& vaultRoot, int kind,
                                 int reserved) = 0;
    // 6: a file was renamed to `newName`.
    virtual void ReportFileRenamed(const std::wstring& description, const std::wstring& file,
                                   const std::wstring& newName, const std::wstring& vaultRoot, int kind) = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void Reserved10() = 0;
    virtual void Reserved11() = 0;
    virtual void Reserved12() = 0;
    // 13: an operation on the files, between BeginOperation and EndOperation.
    virtual void ReportOperation(const std::wstring& description, const TempotracePaths& files, int mode) = 0;
    virtual void Reserved14() = 0;
    virtual void Reserved15() = 0;
    virtual void Reserved16() = 0;
    virtual void Reserved17() = 0;
    // 18: whether the recorder records at all.
    virtual bool IsEnabled() = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual void Reserved21() = 0;
    // 22: whether the recorder follows the vault of this root folder.
    virtual bool IsVaultWatched(const std::wstring& vaultRoot) = 0;
    virtual void Reserved23() = 0;
    // 24: an operation on the files begins.
    virtual void BeginOperation(const TempotracePaths& files, int flags, int reserved) = 0;
    // 25: the operation that BeginOperation announced has ended.
    virtual void EndOperation() = 0;

  protected:
    // The library owns the recorder; callers never delete it.
    ~ITempotrace() = default;
};

// The loader export, looked up by name: no arguments, the recorder or null.
typedef ITempotrace* (*TempotraceGetProc)();
TEMPOTRACE_API ITempotrace* GetTempotrace();
