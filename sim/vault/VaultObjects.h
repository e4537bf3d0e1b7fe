// The stand-in's vault, folder and file COM objects over a VaultModel. Every call is logged and
// can be faulted (Knobs.h). Create them through StandIn (VaultStandIn.h).
//
// Answers, as the client gives them: path lookups S_OK with the object for a vault file or folder,
// S_FALSE with null objects for any other path (outside the root, or inside it but not in the
// vault), E_INVALIDARG for a null or empty path; GetObjectById E_INVALIDARG for a kind other than
// 1 (file) and 2 (folder) and HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for an id of no such object;
// folder walks by 1-based positions, 0 being the end. The root folder path has no trailing
// backslash. Operations the stand-in does not model yet (dictionaries, utilities, adding and
// removing, check-out, local copies, rename, move, delete, revisions, configurations, card values,
// permissions, lock state) answer E_NOTIMPL.
#pragma once
#include <windows.h>

#include <memory>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

// IVdxVault5 and IVdxVault both declare GetRootFolderPath; each shim keeps its own so that the
// log tells which interface the add-in called.
class Vault5RootPath : public IVdxVault5 {
  public:
    STDMETHODIMP GetRootFolderPath(BSTR* path) final {
        return RootFolderPath(L"IVdxVault5::GetRootFolderPath", path);
    }
    virtual HRESULT RootFolderPath(const wchar_t* callName, BSTR* path) = 0;
};

class VaultRootPath : public IVdxVault {
  public:
    STDMETHODIMP GetRootFolderPath(BSTR* path) final {
        return RootFolderPath(L"IVdxVault::GetRootFolderPath", path);
    }
    virtual HRESULT RootFolderPath(const wchar_t* callName, BSTR* path) = 0;
};

class VaultObject : public CComObjectRootEx<CComMultiThreadModel>,
                    public Vault5RootPath,
                    public VaultRootPath {
  public:
    BEGIN_COM_MAP(VaultObject)
    COM_INTERFACE_ENTRY(IVdxVault5)
    COM_INTERFACE_ENTRY(IVdxVault)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log);

    HRESULT RootFolderPath(const wchar_t* callName, BSTR* path) override;
    STDMETHODIMP GetRootFolder(IVdxFolder** folder) override;
    STDMETHODIMP GetObjectById(long kind, long id, IUnknown** object) override;
    STDMETHODIMP GetFileFromPath(BSTR path, IVdxFile** file, IVdxFolder** folder) override;
    STDMETHODIMP GetFolderFromPath(BSTR path, IVdxFolder** folder) override;
    STDMETHODIMP GetDictionary(BSTR name, VARIANT_BOOL create, IVdxDictionary** dictionary) override;
    STDMETHODIMP GetVersion(long* major, long* minor) override;
    STDMETHODIMP GetErrorNameAndDescription(HRESULT code, BSTR* name, BSTR* description) override;
    STDMETHODIMP CreateUtility(long kind, IUnknown** utility) override;
    STDMETHODIMP GetName(BSTR* name) override;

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
    STDMETHODIMP AddFolder(BSTR path, long window, IVdxFolder** folder) override;
    STDMETHODIMP AddFile(BSTR localPath, IVdxFile** file) override;
    STDMETHODIMP RemoveFile(long window, long fileId, long flags) override;
    STDMETHODIMP HasPermission(long permission, long objectId, VARIANT_BOOL* granted) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

class FileObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxFile {
  public:
    BEGIN_COM_MAP(FileObject)
    COM_INTERFACE_ENTRY(IVdxFile)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetCurrentVersion(long* version) override;
    STDMETHODIMP GetParentFolderId(long* folderId) override;
    STDMETHODIMP IsLocked(VARIANT_BOOL* locked) override;
    STDMETHODIMP GetLockedBy(BSTR* user, BSTR* computer) override;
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
    STDMETHODIMP GetCardValue(BSTR variable, BSTR configuration, VARIANT* value) override;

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

}  // namespace standin
