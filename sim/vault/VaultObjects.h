// The stand-in's vault, folder and file COM objects over a VaultModel. Every call is logged and
// can be faulted (Knobs.h). Create them through StandIn (VaultStandIn.h).
//
// Answers, as the client gives them: path lookups S_OK with the object for a vault file or folder,
// S_FALSE with null objects for any other path (outside the root, or inside it but not in the
// vault), E_INVALIDARG for a null or empty path, kVdxPermissionDenied (VaultErrors.h) for a path
// the model denies; GetObjectById E_INVALIDARG for a kind other than 1 (file) and 2 (folder) and
// kNotFound for an id of no such object; folder walks by 1-based positions, 0 being the end. The
// root folder path has no trailing backslash. A file object whose file was removed from the vault
// answers kNotFound. Version arguments are VT_I4 (or convertible to it), 0 or less the latest
// version; a version the file does not have is E_INVALIDARG.
//
// The vault object answers IVdxVault5, IVdxVault (the same operations, logged as "IVdxVault::..."),
// IVdxVariableMgr, IVdxUserMgr, IVdxWorkflowMgr and IVdxSerialNumbers; CreateUtility makes the
// batch utilities of BatchObjects.h and the serial-number service (kind 11, SerialObjects.h),
// GetDictionary and the user manager the objects of UserObjects.h, the workflow manager those of
// WorkflowObjects.h. The file's version history, card enumerator and configuration list are the
// objects of FileDetailObjects.h. A file object answers IVdxFile2 as well (the move between
// folders). Operations no add-in uses (IVdxFolder::AddFile, IVdxFile::Rename, Move and Delete,
// GetLocalCopy) answer E_NOTIMPL. GetConfigurations answers "@" (the file's
// own), the names seeded with VaultModel::SetConfigurations, then those its card values name.
// BrowseForFolder shows the client's folder browser (FolderBrowser.h) and answers its folder;
// BrowseForFiles its file browser (FileBrowser.h), answering the chosen paths as an IVdxStringList
// (logged with file id 0).
#pragma once
#include <windows.h>

#include <memory>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

// IVdxVault5 and IVdxVault share five methods; each interface's shim names the calls after its
// own interface so that the log tells which one the add-in called.
struct Vault5CallNames {
    static constexpr const wchar_t* rootFolderPath = L"IVdxVault5::GetRootFolderPath";
    static constexpr const wchar_t* rootFolder = L"IVdxVault5::GetRootFolder";
    static constexpr const wchar_t* fileFromPath = L"IVdxVault5::GetFileFromPath";
    static constexpr const wchar_t* folderFromPath = L"IVdxVault5::GetFolderFromPath";
    static constexpr const wchar_t* createUtility = L"IVdxVault5::CreateUtility";
};

struct VaultCallNames {
    static constexpr const wchar_t* rootFolderPath = L"IVdxVault::GetRootFolderPath";
    static constexpr const wchar_t* rootFolder = L"IVdxVault::GetRootFolder";
    static constexpr const wchar_t* fileFromPath = L"IVdxVault::GetFileFromPath";
    static constexpr const wchar_t* folderFromPath = L"IVdxVault::GetFolderFromPath";
    static constexpr const wchar_t* createUtility = L"IVdxVault::CreateUtility";
};

template <class Interface, class Names>
class SharedVaultCalls : public Interface {
  public:
    STDMETHODIMP GetRootFolderPath(BSTR* path) final { return RootFolderPath(Names::rootFolderPath, path); }
    STDMETHODIMP GetRootFolder(IVdxFolder** folder) final { return RootFolder(Names::rootFolder, folder); }
    STDMETHODIMP GetFileFromPath(BSTR path, IVdxFile** file, IVdxFolder** folder) final {
        return FileFromPath(Names::fileFromPath, path, file, folder);
    }
    STDMETHODIMP GetFolderFromPath(BSTR path, IVdxFolder** folder) final {
        return FolderFromPath(Names::folderFromPath, path, folder);
    }
    STDMETHODIMP CreateUtility(long kind, IUnknown** utility) final {
        return Utility(Names::createUtility, kind, utility);
    }
    virtual HRESULT RootFolderPath(const wchar_t* callName, BSTR* path) = 0;
    virtual HRESULT RootFolder(const wchar_t* callName, IVdxFolder** folder) = 0;
    virtual HRESULT FileFromPath(const wchar_t* callName, BSTR path, IVdxFile** file,
                                 IVdxFolder** folder) = 0;
    virtual HRESULT FolderFromPath(const wchar_t* callName, BSTR path, IVdxFolder** folder) = 0;
    virtual HRESULT Utility(const wchar_t* callName, long kind, IUnknown** utility) = 0;
};

using Vault5Calls = SharedVaultCalls<IVdxVault5, Vault5CallNames>;
using VaultCalls = SharedVaultCalls<IVdxVault, VaultCallNames>;

class VaultObject : public CComObjectRootEx<CComMultiThreadModel>,
                    public Vault5Calls,
                    public VaultCalls,
                    public IVdxVariableMgr,
                    public IVdxUserMgr,
                    public IVdxWorkflowMgr,
                    public IVdxSerialNumbers,
                    public ISupportErrorInfo {
  public:
    BEGIN_COM_MAP(VaultObject)
    COM_INTERFACE_ENTRY(IVdxVault5)
    COM_INTERFACE_ENTRY(IVdxVault)
    COM_INTERFACE_ENTRY(IVdxVariableMgr)
    COM_INTERFACE_ENTRY(IVdxUserMgr)
    COM_INTERFACE_ENTRY(IVdxWorkflowMgr)
    COM_INTERFACE_ENTRY(IVdxSerialNumbers)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log);

    HRESULT RootFolderPath(const wchar_t* callName, BSTR* path) override;
    HRESULT RootFolder(const wchar_t* callName, IVdxFolder** folder) override;
    HRESULT FileFromPath(const wchar_t* callName, BSTR path, IVdxFile** file, IVdxFolder** folder) override;
    HRESULT FolderFromPath(const wchar_t* callName, BSTR path, IVdxFolder** folder) override;
    HRESULT Utility(const wchar_t* callName, long kind, IUnknown** utility) override;

    STDMETHODIMP GetObjectById(long kind, long id, IUnknown** object) override;
    // S_OK with the dictionary (made first when `create`), S_FALSE and null for an absent one
    // without `create`, E_INVALIDARG for a null or empty name (UserObjects.cpp).
    STDMETHODIMP GetDictionary(BSTR name, VARIANT_BOOL create, IVdxDictionary** dictionary) override;
    STDMETHODIMP GetVersion(long* major, long* minor) override;
    STDMETHODIMP GetErrorNameAndDescription(HRESULT code, BSTR* name, BSTR* description) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP BrowseForFolder(long owner, BSTR prompt, IVdxFolder** folder) override;
    STDMETHODIMP BrowseForFiles(long owner, long options, BSTR filter, BSTR folder, BSTR file, BSTR reserved,
                                BSTR title, IVdxStringList** paths) override;

    STDMETHODIMP GetFirstVariablePosition(long* position) override;
    STDMETHODIMP GetNextVariable(long* position, IVdxVariable** variable) override;
    STDMETHODIMP GetVariableByName(BSTR name, IVdxVariable** variable) override;

    // The user manager (UserObjects.cpp). Names come in the model's order, the logged-in user
    // first; a lookup of an unknown name is kNotFound. SendUserMessage records the message in the
    // model (VaultModel::Messages): E_INVALIDARG for a null, empty or non-VT_I4 id vector,
    // kNotFound when an id is no user; a refused message is not recorded.
    STDMETHODIMP GetLoggedInUser(IVdxUser** user) override;
    STDMETHODIMP GetUserByName(BSTR name, IVdxUser** user) override;
    STDMETHODIMP GetGroupByName(BSTR name, IVdxGroup** group) override;
    STDMETHODIMP GetUserNames(SAFEARRAY** names) override;
    STDMETHODIMP GetGroupNames(SAFEARRAY** names) override;
    STDMETHODIMP SendUserMessage(SAFEARRAY** userIds, BSTR subject, BSTR message, long fileId,
                                 long folderId) override;

    // The workflow manager (WorkflowObjects.cpp).
    STDMETHODIMP GetFirstWorkflowPosition(long* position) override;
    STDMETHODIMP GetNextWorkflow(long* position, IVdxWorkflow** workflow) override;
    STDMETHODIMP GetState(long stateId, IVdxState** state) override;

    // The serial-number service, as the utility of kind 11 answers it (SerialObjects.cpp).
    STDMETHODIMP GetGeneratorNames(SAFEARRAY** names) override;
    STDMETHODIMP GetNextValue(BSTR generator, long window, BSTR text, long a, long b, long c, long d,
                              IVdxSerialValue** value) override;
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
};

class FolderObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxFolder {
  public:
    BEGIN_COM_MAP(FolderObject)
    COM_INTERFACE_ENTRY(IVdxFolder)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetLocalPath(BSTR* path) override;
    STDMETHODIMP GetFirstFilePosition(long* position) override;
    STDMETHODIMP GetNextFile(long* position, IVdxFile** file) override;
    STDMETHODIMP GetFirstSubFolderPosition(long* position) override;
    STDMETHODIMP GetNextSubFolder(long* position, IVdxFolder** folder) override;
    // `path` relative to this folder; a leading backslash is allowed (the add-ins pass what
    // follows the vault root). Answers the last folder of the path, S_OK also when it existed.
    STDMETHODIMP AddFolder(BSTR path, long window, IVdxFolder** folder) override;
    STDMETHODIMP AddFile(BSTR localPath, IVdxFile** file) override;
    // kNotFound for a file that is not in this folder.
    STDMETHODIMP RemoveFile(long window, long fileId, long flags) override;
    // Any permission: false for a denied path (the file's, or the folder's for objectId 0).
    STDMETHODIMP HasPermission(long permission, long objectId, VARIANT_BOOL* granted) override;
    // VaultModel::AddLocalFile, kept checked out; E_INVALIDARG when `newName` is not the
    // source's own name or the source does not lie in this folder, kVdxPermissionDenied for a
    // denied folder. Logs: folder id, source, new name, flags.
    STDMETHODIMP AddLocalFile(long window, BSTR source, BSTR newName, long flags, IVdxFile** file) override;
    // kVdxFolderNotFound when the folder has no sub-folder of that name.
    STDMETHODIMP GetSubFolder(BSTR name, IVdxFolder** folder) override;
    // VaultModel::AddSubFolder; the flags are logged, not used.
    STDMETHODIMP AddSubFolder(long window, BSTR name, long flags, IVdxFolder** folder) override;
    // VaultModel::AddFileCopy; the flags are logged, not used.
    STDMETHODIMP AddFileCopy(long window, BSTR sourcePath, BSTR name, long flags, long* fileId) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

class FileObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxFile, public IVdxFile2 {
  public:
    BEGIN_COM_MAP(FileObject)
    COM_INTERFACE_ENTRY(IVdxFile)
    COM_INTERFACE_ENTRY(IVdxObject)
    COM_INTERFACE_ENTRY(IVdxFile2)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetCurrentVersion(long* version) override;
    STDMETHODIMP GetParentFolderId(long* folderId) override;
    STDMETHODIMP IsLocked(VARIANT_BOOL* locked) override;
    STDMETHODIMP GetLockedBy(BSTR* user, BSTR* computer) override;
    // By the model's user and computer; kVdxCheckedOutByOther when someone else has it.
    STDMETHODIMP CheckOut(long folderId, long window, long flags) override;
    STDMETHODIMP GetLocalPath(long folderId, BSTR* path) override;
    STDMETHODIMP IsLocalCopyCurrent(VARIANT version, VARIANT_BOOL* current) override;
    STDMETHODIMP GetFile(long window, long folderId, VARIANT version, long flags, BSTR comment) override;
    STDMETHODIMP GetVariableReader(long flags, IUnknown** reader) override;
    STDMETHODIMP GetLocalCopy(long folderId, long version, BSTR* localPath) override;
    STDMETHODIMP Rename(BSTR newName) override;
    STDMETHODIMP Move(long fromFolderId, long toFolderId) override;
    STDMETHODIMP Delete(long folderId) override;
    STDMETHODIMP GetLatestRevision(BSTR* revision) override;
    STDMETHODIMP GetConfigurations(SAFEARRAY** names) override;
    // The latest version's value: S_FALSE and VT_EMPTY when it holds none there,
    // kVdxUnknownVariable for a name that is no variable.
    STDMETHODIMP GetCardValue(BSTR variable, BSTR configuration, VARIANT* value) override;
    // The latest version's own revision ("" when it has none), unlike GetLatestRevision.
    STDMETHODIMP GetCurrentRevision(BSTR* revision) override;
    // S_FALSE and null when the latest version has no workflow state.
    STDMETHODIMP GetCurrentState(IVdxState** state) override;
    STDMETHODIMP GetVersionHistory(IVdxVersionHistory** history) override;
    // Reads the version that is latest now; `reserved` is not used.
    STDMETHODIMP GetCardEnumerator(BSTR reserved, IVdxCardEnumerator** enumerator) override;
    // VaultModel::ConfigurationList of the version: no "@", empty for a file without
    // configurations.
    STDMETHODIMP GetConfigurationList(VARIANT version, IVdxStringList** names) override;
    // CheckInVaultFile (BatchObjects.h) in the file's own folder; flags 0x40 overwrites the latest
    // version.
    STDMETHODIMP CheckIn(long window, BSTR comment, long flags, IVdxUnlockOpCallback* callback) override;
    // The user id by the check-out's user name (VaultModel::UserIdByName), 0 when nobody has it;
    // kNotFound also when the file is checked out by a name that is no user of the vault.
    STDMETHODIMP GetLockedByUserId(long* userId) override;
    STDMETHODIMP GetLockedInFolderId(long* folderId) override;
    // Writes the version over the local copy; the destination must be the file's folder id or its
    // local path and `newName` empty or the file's name (E_INVALIDARG otherwise). Logs: file id,
    // version, destination, flags, new name.
    STDMETHODIMP GetLocalVersion(long window, VARIANT version, VARIANT destination, long flags,
                                 BSTR newName) override;
    // VaultModel::RenameFile. Logs: file id, new name, flags.
    STDMETHODIMP RenameInVault(long window, BSTR newName, long flags) override;
    // VaultModel::UndoCheckOut. Logs: file id, flags.
    STDMETHODIMP UndoCheckOut(long window, long flags) override;
    // VaultModel::MoveFileToFolder; kNotFound unless `fromFolderId` is the file's folder. Logged
    // as "IVdxFile2::MoveToFolder": file id, from, to, flags.
    STDMETHODIMP MoveToFolder(long window, long fromFolderId, long toFolderId, long flags) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

// New COM objects over the model; *out is null on failure.
HRESULT CreateVaultObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, IVdxVault5** out);
HRESULT CreateFolderObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                           IVdxFolder** out);
HRESULT CreateFileObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                         IVdxFile** out);

// The version a VT_I4 argument names: 0 or less the latest; E_INVALIDARG for another type or a
// version the file does not have, kNotFound for an unknown file.
HRESULT ResolveVersion(const VaultModel& model, long fileId, const VARIANT& version, long* number);
HRESULT ResolveVersion(const VaultModel& model, long fileId, long version, long* number);

}  // namespace standin
