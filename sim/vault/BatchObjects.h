// The stand-in's batch utilities, made by the vault's CreateUtility: each collects work through
// its first calls and does it in its last one, over the VaultModel. Every call is logged and can
// be faulted (Knobs.h); a faulted call collects or changes nothing. One batch object serves one
// caller thread at a time. The record arrays they hand out take their record info from the
// registered vdx type library, so the client must be installed (ClientInstallation.h).
//
//  kind 16 IVdxBatchAdd: AddFile checks that the local file exists and lies in the vault root
//    (kVdxOutsideVault) inside the folder it names (E_INVALIDARG); Commit makes missing folders and
//    adds each file as version 1, kept checked out by the logged-in user for flags 1, else checked
//    in. One VdxAddResult per collected file: fileId, folderId, result, path as given; a file the
//    vault has already gets kVdxNameAlreadyExists and ids 0. *count: the files added.
//  kind 6 IVdxBatchCheckIn: SetComment, AddSelection (VdxSelItem records), Prepare (the flags are
//    recorded, *ready true for a non-empty selection), CheckIn: each selected file checked out by
//    the logged-in user becomes a new version of its local copy with the comment and is no longer
//    checked out. For a file nobody has checked out the callback is asked Message(5, ...): an
//    answer other than 0 checks it in all the same; without a callback it stays as it is. A file
//    another user or computer has fails with kVdxCheckedOutByOther. The callback hears Progress,
//    FileStarted, FileDone and Done; CheckIn answers the first failure of a file, else S_OK.
//  kind 12 IVdxBatchGet: AddFile collects (file, folder, VT_I4 version, 0 the latest); Prepare
//    records referencedVersions; Get writes the files and, depth first, the files they refer to
//    (the referenced versions for referencedVersions 1, else the latest), each file once. Per file
//    the callback is asked ConfirmGet (false skips it), then ConfirmReplace when the file is
//    checked out and has a local copy (false keeps the copy); the write itself is the call
//    "IVdxBatchGet::GetFile" (args: file id, version), faultable like any call; a failed write is
//    told to ReportFailure, whose *retry true tries it again (at most kGetRetries times), then
//    FileWritten, Progress and finally Done (the first failure, else S_OK). Get answers S_OK when a
//    callback heard the failures, the first failure when there was no callback.
//  kind 13 IVdxBatchListing: AddFile (VT_BSTR path or VT_I4 id; S_FALSE and nothing listed for a
//    path or id the vault does not know), AddFolder (the folder's own files); CreateList takes the
//    "#VdxCol_..." names, one a line (E_INVALIDARG for an unknown one), and answers one VdxListColumn
//    each; GetRows answers per listed file a row (latest version, local version, latest revision,
//    state of the latest version) followed by the rows of the files it refers to, depth first,
//    with parentFileId set; values holds the columns' texts in column order. The CreateList
//    flags: kListDrawings adds after each file's row the rows of its drawings (the ".fhddrw"
//    files whose latest version refers to it; flags 1, "#VdxCol_VdxListRetFileFlag" "1");
//    kListAsBuilt lists the references in the versions their parents refer to, else in their
//    latest versions ("#VdxCol_AttachedVersion"). No file comes twice under one listed file.
//    The stand-in keeps no configurations: their columns are empty.
//  kind 2 IVdxBatchUpdate: SetFileValue collects (a null or empty configuration writes the file's
//    own values, "@", and with flags 3 also those of every configuration the file's card knows);
//    SetFolderValue collects a folder's value; Commit writes them into each file's latest version
//    or the folder and answers the values it could not write as VdxUpdateError records (kNotFound,
//    kVdxNotCheckedOut, kVdxCheckedOutByOther, kVdxUnknownVariable; objectKind 1 file, 2 folder):
//    S_OK when all were written, S_FALSE otherwise. A file needs the logged-in user's check-out on
//    this computer, unless nobody has it checked out and the variable's flags hold
//    VaultModel::kVariableNeedsNoCheckOut.
//  kind 8 IVdxBatchReferences: AddReferences collects; Prepare answers *ready true; Commit adds the
//    references to each file's latest version (kNotFound and nothing added for an unknown file).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

// The listing's CreateList flags that the stand-in knows (the client's other bits are ignored).
constexpr long kListDrawings = 4;
constexpr long kListAsBuilt = 16;

// How often a get tries a file again when the callback asks it to.
constexpr int kGetRetries = 3;

// The check-in of one file, as the batch check-in and the file's own check-in do it: the callback
// hears FileStarted and FileDone; a file that nobody has checked out is asked about
// (Message(5, ...)) and without a callback or with the answer 0 stays as it is (S_FALSE).
// overwriteLatest: the local copy replaces the latest version (VaultModel::CheckIn).
HRESULT CheckInVaultFile(VaultModel& model, long fileId, long folderId, const std::wstring& comment,
                         bool overwriteLatest, IVdxUnlockOpCallback* callback);

// What every batch works on.
class BatchBase {
  public:
    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log) {
        model_ = std::move(model);
        log_ = std::move(log);
    }

  protected:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
};

class BatchAddObject : public CComObjectRootEx<CComMultiThreadModel>, public BatchBase, public IVdxBatchAdd {
  public:
    BEGIN_COM_MAP(BatchAddObject)
    COM_INTERFACE_ENTRY(IVdxBatchAdd)
    END_COM_MAP()

    STDMETHODIMP AddFile(BSTR path, BSTR folderPath, long reserved1, long reserved2, long flags) override;
    STDMETHODIMP Commit(long window, SAFEARRAY** results, long reserved1, long reserved2,
                        long* count) override;

  private:
    struct Pending {
        std::wstring path;
        std::wstring folderPath;
        long flags = 0;
    };
    std::vector<Pending> pending_;
};

class BatchCheckInObject : public CComObjectRootEx<CComMultiThreadModel>,
                           public BatchBase,
                           public IVdxBatchCheckIn {
  public:
    BEGIN_COM_MAP(BatchCheckInObject)
    COM_INTERFACE_ENTRY(IVdxBatchCheckIn)
    END_COM_MAP()

    STDMETHODIMP SetComment(BSTR comment) override;
    STDMETHODIMP AddSelection(SAFEARRAY** files, IUnknown* vault) override;
    STDMETHODIMP Prepare(long window, long flags, long reserved, VARIANT_BOOL* ready) override;
    STDMETHODIMP CheckIn(long window, IVdxUnlockOpCallback* callback) override;

  private:
    std::wstring comment_;
    std::vector<VdxSelItem> selection_;
};

class BatchGetObject : public CComObjectRootEx<CComMultiThreadModel>, public BatchBase, public IVdxBatchGet {
  public:
    BEGIN_COM_MAP(BatchGetObject)
    COM_INTERFACE_ENTRY(IVdxBatchGet)
    END_COM_MAP()

    STDMETHODIMP AddFile(IUnknown* vault, long fileId, long folderId, VARIANT version) override;
    STDMETHODIMP Prepare(long window, long referencedVersions) override;
    STDMETHODIMP Get(long window, IVdxGetOpCallback* callback) override;

  private:
    struct Request {
        long fileId = 0;
        long version = 0;  // resolved, 1-based
    };
    void CollectWithReferences(const Request& request, std::vector<Request>* files) const;
    HRESULT GetOne(const Request& request, IVdxGetOpCallback* callback);

    std::vector<Request> requests_;
    long referencedVersions_ = 0;
};

class BatchListingObject : public CComObjectRootEx<CComMultiThreadModel>,
                           public BatchBase,
                           public IVdxBatchListing {
  public:
    BEGIN_COM_MAP(BatchListingObject)
    COM_INTERFACE_ENTRY(IVdxBatchListing)
    END_COM_MAP()

    STDMETHODIMP AddFile(VARIANT file, double localDate, long configuration, BSTR text, long flags) override;
    STDMETHODIMP AddFolder(VARIANT folder, long reserved, long flags) override;
    STDMETHODIMP CreateList(BSTR columns, long flags, SAFEARRAY** descriptions, long reserved) override;
    STDMETHODIMP GetRows(SAFEARRAY** rows) override;

    struct Column {
        std::wstring name;
        long type = 0;
    };
    struct Row {
        long fileId = 0;
        long parentFileId = 0;
        long attachedVersion = 0;  // the listed version, or the version a reference refers to
        bool drawing = false;      // a drawing of its parent
    };

  private:
    std::vector<long> listed_;
    std::vector<Column> columns_;
    long flags_ = 0;
};

class BatchUpdateObject : public CComObjectRootEx<CComMultiThreadModel>,
                          public BatchBase,
                          public IVdxBatchUpdate {
  public:
    BEGIN_COM_MAP(BatchUpdateObject)
    COM_INTERFACE_ENTRY(IVdxBatchUpdate)
    END_COM_MAP()

    STDMETHODIMP SetFileValue(long fileId, long variableId, VARIANT value, BSTR configuration,
                              long flags) override;
    STDMETHODIMP SetFolderValue(long folderId, long variableId, VARIANT value, long flags) override;
    STDMETHODIMP Commit(SAFEARRAY** errors, long flags) override;

  private:
    struct Pending {
        long objectId = 0;
        long variableId = 0;
        _variant_t value;
        std::wstring configuration;
        long objectKind = 1;  // 1 file, 2 folder
        bool everyConfiguration = false;
    };
    HRESULT CanWrite(const Pending& value) const;
    void Write(const Pending& value) const;

    std::vector<Pending> pending_;
};

class BatchReferencesObject : public CComObjectRootEx<CComMultiThreadModel>,
                              public BatchBase,
                              public IVdxBatchReferences {
  public:
    BEGIN_COM_MAP(BatchReferencesObject)
    COM_INTERFACE_ENTRY(IVdxBatchReferences)
    END_COM_MAP()

    STDMETHODIMP AddReferences(long fileId, SAFEARRAY** references) override;
    STDMETHODIMP Prepare(long window, VARIANT_BOOL* ready) override;
    STDMETHODIMP Commit(VARIANT_BOOL* ready) override;

  private:
    struct Pending {
        long fileId = 0;
        std::vector<VaultReference> references;
    };
    std::vector<Pending> pending_;
};

// The utility of `kind` (16, 6, 12, 13, 2, 8), E_INVALIDARG for any other kind.
HRESULT CreateBatchUtility(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long kind,
                           IUnknown** out);

}  // namespace standin
