// VdxManager: the outputs of a run. The document sinks record each file the CAD application is
// about to save and prepare the vault and the disk for it; the end of the run adds the new
// outputs in one batch, gives conversion outputs their cards and references, and checks
// everything in. Also the error log's check-out and check-in, access tests and result files.
#include <algorithm>
#include <memory>
#include <vector>

#include "LocalCopyNotification.h"
#include "MacroGenerator.h"
#include "RefObj.h"
#include "SafeArray.h"
#include "VdxManager.h"
#include "VdxManagerSupport.h"

using namespace vdxmanager;

namespace {

// Paths compare as EqualIgnoringCase compares them: in the system's upper case.
std::wstring OutputKey(const std::wstring& canonical) {
    std::wstring key = canonical;
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

constexpr long kCheckInKeepLocalCopies = 1;
constexpr long kCheckInWithReferences = 0x10000;
constexpr long kAddKeepCheckedOut = 1;
constexpr long kRemoveFileFlags = -1;
constexpr long kPermissionAddAndChange = 1;
constexpr long kMessageKeepCheckedOut = 3;
constexpr long kMessageCheckInUnchanged = 5;

// Answers the client's questions during the end-of-run check-in.
class CheckInCallback : public RefCountedCallback<IVdxUnlockOpCallback> {
  public:

    HRESULT STDMETHODCALLTYPE Progress(long, long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FileStarted(long, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FileDone(long, HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Done(HRESULT) override { return S_OK; }
    // Nothing stays checked out, and unchanged files are checked in too: answer no to both
    // questions and leave every other one to the client.
    HRESULT STDMETHODCALLTYPE Message(long kind, long, long, HRESULT, BSTR, long* answer) override {
        if (!answer) return E_POINTER;
        *answer = kind == kMessageKeepCheckedOut || kind == kMessageCheckInUnchanged ? 0 : -1;
        return S_OK;
    }
};

void NotifyLocalCopyGone(const std::wstring& path, int times) {
    for (int i = 0; i < times; ++i) NotifyLocalClient(kLocalCopyGone, path);
}

// A stale local copy at the path of a file about to be saved; it may be read-only.
void DeleteStaleLocalCopy(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileW(path.c_str());
}

// Checks in the files of `selection` with the task add-in's comment. The HRESULT of the last
// call made.
HRESULT CheckInSelection(IVdxBatchCheckIn* checkIn, SafeArray<VdxSelItem>& selection, IVdxVault* vault,
                         long flags, IVdxUnlockOpCallback* callback) {
    HRESULT hr = checkIn->SetComment(_bstr_t(kCheckInComment));
    if (SUCCEEDED(hr)) {
        SAFEARRAY* files = selection.Get();
        hr = checkIn->AddSelection(&files, vault);
    }
    if (SUCCEEDED(hr)) {
        VARIANT_BOOL ready = VARIANT_FALSE;
        hr = checkIn->Prepare(0, flags, 0, &ready);
    }
    if (SUCCEEDED(hr)) hr = checkIn->CheckIn(0, callback);
    return hr;
}

// RefToSource: unreadable counts as false.
bool ReadRefToSource(IVdxTaskInstance* task) {
    if (!task) return false;
    _variant_t value;
    if (task->GetValue(_bstr_t(taskvalue::kRefToSource.name), &value) != S_OK) return false;
    if (value.vt != VT_BOOL) Check(VariantChangeType(&value, &value, 0, VT_BOOL));
    return value.boolVal != VARIANT_FALSE;
}

std::wstring AddingFileText(const std::wstring& path) { return L"Adding file '" + path + L"' from path."; }

// The ids of a file that a batch add refused because the vault holds it already: the ones the
// result lacks come from the vault file at that path.
HRESULT FindExistingIds(IVdxVault* vault, const std::wstring& path, long& fileId, long& folderId) {
    if (!vault) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    HRESULT hr = vault->GetFileFromPath(_bstr_t(path.c_str()), &file, &parent);
    if (hr != S_OK) return hr;
    if (!file) RaiseMissing();
    if (fileId <= 0) {
        hr = file->GetId(&fileId);
        if (FAILED(hr)) return hr;
    }
    if (folderId < 1) {
        if (!parent) RaiseMissing();
        hr = parent->GetId(&folderId);
    }
    return hr;
}

// Commits the batch add of `added` outputs and marks every output that the vault now holds as
// checked out, with its ids. `fail` reports a failure; the result is the commit's HRESULT, or the
// failure that ends the step.
template <class Fail>
HRESULT CommitAddedOutputs(IVdxBatchAdd* add, long added, IVdxVault* vault,
                           std::vector<VdxManager::File>& outputs, Fail& fail) {
    SAFEARRAY* returned = nullptr;
    long count = added;
    const HRESULT committed = add->Commit(0, &returned, 0, 0, &count);
    const OwnedSafeArray owned(returned);
    if (FAILED(committed)) {
        fail(committed, L"Adding files to the vault. No permission to add files to the destination folder?");
        return committed;
    }
    SafeArray<VdxAddResult> results(returned);
    for (LONG i = 0; i < results.Count(); ++i) {
        const VdxAddResult& result = results[i];
        const std::wstring path = TextOf(result.path);
        long fileId = result.fileId;
        long folderId = result.folderId;
        if (result.result == kNameAlreadyExists) {
            const HRESULT found = FindExistingIds(vault, path, fileId, folderId);
            if (FAILED(found)) {
                fail(found, L"Error adding a file to the vault.");
                return found;
            }
            // Neither added nor found: nothing to check in for it.
            if (fileId <= 0 || folderId < 1) {
                fail(result.result, L"Error adding a file to the vault.");
                continue;
            }
        } else if (FAILED(result.result)) {
            fail(result.result, L"Error adding a file to the vault.");
            continue;
        }
        for (VdxManager::File& output : outputs) {
            if (!output.inVault || !EqualIgnoringCase(output.path, path)) continue;
            output.docId = fileId;
            output.projId = folderId;
            output.checkedOut = true;
        }
    }
    return committed;
}

}  // namespace

std::wstring NormalizePath(const std::wstring& path) {
    if (path.empty()) return path;
    auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    std::wstring normalized;
    std::size_t i = 0;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        normalized = L"\\\\";
        while (i < path.size() && isSeparator(path[i])) ++i;
    }
    const std::size_t prefix = normalized.size();
    for (; i < path.size(); ++i) {
        if (!isSeparator(path[i])) {
            normalized += path[i];
        } else if (normalized.size() == prefix || normalized.back() != L'\\') {
            normalized += L'\\';
        }
    }
    if (normalized.size() > std::max<std::size_t>(prefix, 1) && normalized.back() == L'\\')
        normalized.pop_back();
    if (normalized.size() == 2 && normalized[1] == L':') normalized += L'\\';
    return normalized;
}

void VdxManager::SetCurrentSource(const File* source) {
    // The run deletes its records when it ends, while the outputs stay until the next Init.
    currentSource_ = source ? std::make_shared<File>(*source) : nullptr;
}

void VdxManager::RecordOutput(const std::wstring& path, const std::wstring& configuration, bool isLog) {
    if (path.empty()) return;
    const std::wstring canonical = CanonicalizePath(path);
    if (outputKeys_.count(OutputKey(canonical))) return;

    if (!vault_) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    const HRESULT lookup = vault_->GetFileFromPath(_bstr_t(canonical.c_str()), &file, &parent);

    File record;
    record.path = path;
    record.source = currentSource_;
    record.outputConfiguration = configuration;
    record.isLog = isLog;
    record.inVault = IsInsideFolder(canonical, vaultRoot_);

    auto append = [&] {
        if (record.docId == 0) NotifyLocalCopyGone(canonical, 3);
        outputs_.push_back(record);
        outputKeys_.insert(OutputKey(canonical));
    };

    if (lookup != S_OK) {
        // Only the vault's local folder holds local copies; a file elsewhere is nobody's copy.
        if (record.inVault) DeleteStaleLocalCopy(path);
        append();
        return;
    }
    if (!file) RaiseMissing();
    const HRESULT idResult = file->GetId(&record.docId);
    if (isLog) return;

    if (!replaceOutput_) {
        // A new version of the vault file: it is checked out now and checked in at the end.
        if (FAILED(idResult)) return;
        if (!parent) RaiseMissing();
        if (FAILED(parent->GetId(&record.projId))) return;
        if (FAILED(file->GetCurrentVersion(&record.version))) return;
        VARIANT_BOOL locked = VARIANT_FALSE;
        if (FAILED(file->IsLocked(&locked))) return;
        if (!locked && FAILED(file->CheckOut(record.projId, 0, 0))) return;
        record.checkedOut = true;
        append();
        return;
    }

    // The output replaces the vault file: it leaves the vault and is added anew at the end.
    NotifyLocalCopyGone(canonical, 1);
    if (FAILED(idResult)) return;
    if (!parent) RaiseMissing();
    const HRESULT removed = parent->RemoveFile(0, record.docId, kRemoveFileFlags);
    record.docId = 0;
    if (FAILED(removed)) return;
    append();
}

void VdxManager::EnsureVaultFolder(const std::wstring& path) {
    if (path.empty()) return;
    const std::wstring canonical = CanonicalizePath(path);
    if (!IsInsideFolder(canonical, vaultRoot_)) return;
    if (!vault_) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    if (SUCCEEDED(vault_->GetFileFromPath(_bstr_t(canonical.c_str()), &file, &parent)) && file) return;

    const std::wstring folderPath = FolderOfPath(NormalizePath(canonical));
    ComPtr<IVdxFolder> folder;
    if (FAILED(vault_->GetFolderFromPath(_bstr_t(folderPath.c_str()), &folder))) return;
    ComPtr<IVdxFolder> root;
    if (FAILED(vault_->GetRootFolder(&root)) || !root) return;
    if (folder || folderPath.size() <= vaultRoot_.size()) return;
    ComPtr<IVdxFolder> added;
    root->AddFolder(_bstr_t(folderPath.substr(vaultRoot_.size()).c_str()), 0, &added);
}

bool VdxManager::CanAccessPath(std::wstring& path) {
    const std::wstring placeholder = L"<VaultPath>";
    for (std::size_t at = path.find(placeholder); at != std::wstring::npos;
         at = path.find(placeholder, at + vaultRoot_.size())) {
        path.replace(at, placeholder.size(), vaultRoot_);
    }
    if (!vault_) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    const HRESULT hr = vault_->GetFileFromPath(_bstr_t(path.c_str()), &file, &parent);
    if (hr == kPermissionDenied) return false;
    if (FAILED(hr) || !file || !parent) return true;
    long fileId = 0;
    file->GetId(&fileId);
    VARIANT_BOOL granted = VARIANT_FALSE;
    parent->HasPermission(kPermissionAddAndChange, fileId, &granted);
    return granted != VARIANT_FALSE;
}

void VdxManager::CheckOutLogFile(const std::wstring& path) {
    if (path.empty()) return;
    const std::wstring canonical = CanonicalizePath(path);
    if (!vault_) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    if (vault_->GetFileFromPath(_bstr_t(canonical.c_str()), &file, &parent) != S_OK || !file) return;
    VARIANT_BOOL locked = VARIANT_FALSE;
    if (FAILED(file->IsLocked(&locked)) || locked) return;
    if (!parent) RaiseMissing();
    long folderId = 0;
    parent->GetId(&folderId);
    file->CheckOut(folderId, 0, 0);
}

HRESULT VdxManager::CheckInLogFile(const std::wstring& path) {
    if (!FileExists(path)) return S_FALSE;
    if (!vault_) RaiseMissing();
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    HRESULT hr = vault_->GetFileFromPath(_bstr_t(path.c_str()), &file, &parent);
    long fileId = 0;
    long folderId = 0;
    if (hr != S_OK || !file) {
        ComPtr<IVdxBatchAdd> add;
        hr = CreateUtility(vault_, kUtilityAdd, add);
        if (FAILED(hr)) return hr;
        hr = add->AddFile(_bstr_t(path.c_str()), _bstr_t(FolderOfPath(path).c_str()), 0, 0, 0);
        if (FAILED(hr)) return hr;
        SAFEARRAY* returned = nullptr;
        long count = 1;
        hr = add->Commit(0, &returned, 0, 0, &count);
        OwnedSafeArray owned(returned);
        if (FAILED(hr)) return hr;
        SafeArray<VdxAddResult> results(returned);
        // Without a result there are no ids to check in.
        if (results.Count() == 0) return E_UNEXPECTED;
        fileId = results[0].fileId;
        folderId = results[0].folderId;
    } else {
        hr = file->GetId(&fileId);
        if (FAILED(hr)) return hr;
        if (!parent) RaiseMissing();
        hr = parent->GetId(&folderId);
        if (FAILED(hr)) return hr;
    }

    ComPtr<IVdxBatchCheckIn> checkIn;
    hr = CreateUtility(vault_, kUtilityCheckIn, checkIn);
    if (FAILED(hr)) return hr;
    SafeArray<VdxSelItem> selection(1);
    selection[0].fileId = fileId;
    selection[0].folderId = folderId;
    hr = CheckInSelection(checkIn, selection, vault_, kCheckInKeepLocalCopies, nullptr);

    File record;
    record.path = path;
    record.docId = fileId;
    record.projId = folderId;
    record.isLog = true;
    record.inVault = true;
    outputs_.push_back(record);
    outputKeys_.insert(OutputKey(CanonicalizePath(path)));
    return hr;
}

HRESULT VdxManager::AddOutputsToVault(IVdxVault5* vault, IVdxTaskInstance* task,
                                      const MacroGenerator& generator) {
    // Every failure goes to the error log, and the first one is the result: a run whose outputs
    // did not all reach the vault has failed.
    HRESULT failure = S_OK;
    auto fail = [&](HRESULT hr, const std::wstring& text) {
        generator.ReportError(hr, text);
        if (SUCCEEDED(failure)) failure = hr;
        return failure;
    };

    if (!vault) RaiseMissing();
    const ComPtr<IVdxVault> taskVault = QueryOptional<IVdxVault>(vault);
    HRESULT last = S_OK;

    if (!outputs_.empty()) {
        if (!taskVault) RaiseMissing();
        ComPtr<IVdxBatchAdd> add;
        last = CreateUtility(taskVault, kUtilityAdd, add);
        if (FAILED(last)) return fail(last, L"Creating VdxUtil_BatchAdd interface.");
        long added = 0;
        for (const File& output : outputs_) {
            if (output.checkedOut || !output.inVault || !FileExists(output.path) ||
                !IsInsideFolder(output.path, vaultRoot_))
                continue;
            last = add->AddFile(_bstr_t(output.path.c_str()), _bstr_t(FolderOfPath(output.path).c_str()), 0,
                                0, kAddKeepCheckedOut);
            if (FAILED(last))
                fail(last, AddingFileText(output.path));
            else
                ++added;
        }
        if (added > 0) {
            last = CommitAddedOutputs(add, added, vault_, outputs_, fail);
            if (FAILED(last)) return failure;
        }
    }

    std::vector<const File*> toCheckIn;
    for (const File& output : outputs_)
        if (output.checkedOut) toCheckIn.push_back(&output);
    if (toCheckIn.empty()) return FAILED(failure) ? failure : last;

    try {
        if (taskType_ == TaskTypeConversion) {
            last = SetOutputCards(task);
            if (SUCCEEDED(last)) last = AddSourceReferences(task);
        }
    } catch (const _com_error& error) {
        last = error.Error();
    }
    if (FAILED(last)) return fail(last, L"Error creating references from source to destination file.");

    const wchar_t* stage = L"Checking in all checked out docs.";
    try {
        if (!taskVault) RaiseMissing();
        ComPtr<IVdxBatchCheckIn> checkIn;
        last = CreateUtility(taskVault, kUtilityCheckIn, checkIn);
        if (FAILED(last)) return fail(last, stage);
        SafeArray<VdxSelItem> selection(static_cast<ULONG>(toCheckIn.size()));
        for (std::size_t i = 0; i < toCheckIn.size(); ++i) {
            selection[static_cast<LONG>(i)].fileId = toCheckIn[i]->docId;
            selection[static_cast<LONG>(i)].folderId = toCheckIn[i]->projId;
        }
        long flags = kCheckInKeepLocalCopies;
        if (ReadRefToSource(task)) flags |= kCheckInWithReferences;
        stage = L"Unlocking files.";
        RefPtr<CheckInCallback> callback(new CheckInCallback);
        last = CheckInSelection(checkIn, selection, taskVault, flags, callback);
    } catch (const _com_error& error) {
        last = error.Error();
    }
    if (FAILED(last)) fail(last, stage);
    return FAILED(failure) ? failure : last;
}

void VdxManager::RemoveOutputsNotInVault(const MacroGenerator& generator) {
    if (!vault_) return;
    for (const File& output : outputs_) {
        if (output.isLog || !output.inVault || !FileExists(output.path)) continue;
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> parent;
        const HRESULT lookup = vault_->GetFileFromPath(_bstr_t(output.path.c_str()), &file, &parent);
        // A failing lookup says nothing about the file: it stays.
        if (FAILED(lookup) || (lookup == S_OK && file)) continue;
        DeleteStaleLocalCopy(output.path);
        if (!FileExists(output.path))
            generator.AppendLog(L"The file '" + output.path + L"' could not be added to the vault and was removed.\n");
    }
}

bool VdxManager::HasErrorLog() const {
    for (const File& output : outputs_)
        if (output.isLog && FileExists(output.path)) return true;
    return false;
}

unsigned VdxManager::CountExistingOutputs(bool includeLog, bool includeOutsideVault) const {
    unsigned count = 0;
    for (const File& output : outputs_)
        if ((output.inVault || includeOutsideVault) && (!output.isLog || includeLog) &&
            FileExists(output.path))
            ++count;
    return count;
}

HRESULT VdxManager::CollectResultFiles(std::vector<VdxResultFile>& records, bool includeLog) const {
    for (const File& output : outputs_) {
        if (!output.inVault || (output.isLog && !includeLog) || !FileExists(output.path)) continue;
        if (!vault_) RaiseMissing();
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> parent;
        HRESULT hr = vault_->GetFileFromPath(_bstr_t(output.path.c_str()), &file, &parent);
        if (hr == S_FALSE) continue;
        if (FAILED(hr)) return hr;
        if (!file || !parent) RaiseMissing();
        VdxResultFile record{0, 1, 0, 0};
        hr = file->GetId(&record.fileId);
        if (SUCCEEDED(hr)) hr = parent->GetId(&record.folderId);
        if (SUCCEEDED(hr)) hr = file->GetCurrentVersion(&record.version);
        if (FAILED(hr)) return hr;
        records.push_back(record);
    }
    return S_OK;
}
