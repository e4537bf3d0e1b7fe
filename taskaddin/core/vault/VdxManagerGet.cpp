// VdxManager: the selected files and the files of selected folders, their fetch into the local
// cache with the get-operation callback, and the listing of their latest versions.
#include <shlwapi.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "ComBoundary.h"
#include "RefObj.h"
#include "SafeArray.h"
#include "VdxManager.h"
#include "VdxManagerSupport.h"

using namespace vdxmanager;

namespace {

constexpr long kItemFile = 1;
constexpr long kItemFolder = 2;

// The get-operation callback of one fetch: it lets every file be written, keeps a local copy
// that is checked out on this computer, and records the files that could not be written (the
// fetch's caller raises the first).
class CVdxManagerGetOpCallbackImpl : public RefCountedCallback<IVdxGetOpCallback> {
  public:
    // The code is kept unsigned and cast back to HRESULT when mvGetFiles raises it; the bits do
    // not change.
    struct Failure {
        unsigned long fileId;
        unsigned long code;
    };

    // The computer name is read once by the caller, not for each file that ConfirmReplace is asked
    // about.
    CVdxManagerGetOpCallbackImpl(std::wstring computerName, ComPtr<IVdxVault5> vault)
        : computerName_(std::move(computerName)), vault_(std::move(vault)) {}

    const std::vector<Failure>& Failures() const { return failures_; }


    HRESULT STDMETHODCALLTYPE Progress(long, long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ConfirmGet(long, BSTR, long, VARIANT_BOOL* proceed) override {
        if (!proceed) return E_POINTER;
        *proceed = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FileWritten(long, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Done(HRESULT) override { return S_OK; }

    // A local copy checked out on this computer may hold the user's changes: keep it.
    HRESULT STDMETHODCALLTYPE ConfirmReplace(long, BSTR path, VARIANT_BOOL* replace) override {
        return AtComBoundary([&] {
            if (!replace) return E_POINTER;
            if (!vault_) return E_POINTER;
            ComPtr<IVdxFile> file;
            ComPtr<IVdxFolder> folder;
            // For a path that the vault does not resolve to a file, the answer stays as the client
            // passed it in.
            if (vault_->GetFileFromPath(path, &file, &folder) != S_OK || !file) return S_OK;
            _bstr_t user;
            _bstr_t computer;
            // Only the computer decides. A check-out by another user on this computer also keeps
            // the local copy, while one on another computer lets the copy here be replaced.
            file->GetLockedBy(user.GetAddress(), computer.GetAddress());
            *replace = EqualIgnoringCase(TextOf(computer), computerName_) ? VARIANT_FALSE : VARIANT_TRUE;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE ReportFailure(long fileId, long, HRESULT code, BSTR,
                                            VARIANT_BOOL* retry) override {
        return AtComBoundary([&] {
            if (!retry) return E_POINTER;
            // Declining a retry and returning S_OK leaves it to mvGetFiles to act on the failure
            // once Get has returned.
            failures_.push_back({static_cast<unsigned long>(fileId), static_cast<unsigned long>(code)});
            *retry = VARIANT_FALSE;
            return S_OK;
        });
    }

  private:
    std::vector<Failure> failures_;
    std::wstring computerName_;
    ComPtr<IVdxVault5> vault_;
};

// Appends a new record to the caller's array, which owns it from then on.
VdxManager::File& AppendRecord(std::vector<VdxManager::File*>& files) {
    // The unique_ptr holds the record until push_back has succeeded, so a failed allocation there
    // does not leak it. Release it only afterwards.
    auto record = std::make_unique<VdxManager::File>();
    files.push_back(record.get());
    return *record.release();
}

// PathFindExtensionW points at the dot, or at the terminating null when there is no extension; it
// does not return null.
bool HasFileNameExtension(const std::wstring& path) { return *PathFindExtensionW(path.c_str()) != L'\0'; }

// The reference choice of the get: 1 takes the references in the versions the files refer to.
long ReferencedVersionsFlag(IVdxTaskInstance* task) {
    // This value takes precedence; the second one is read only when it is absent. Only its lowest
    // bit counts: 3 gives 1, 2 gives 0.
    _variant_t value;
    if (GetTaskValue(task, taskvalue::kSourceRefs, &value)) {
        if (value.vt != VT_I4) Check(VariantChangeType(&value, &value, 0, VT_I4));
        return value.lVal & 1;
    }
    if (GetTaskValue(task, taskvalue::kRefVersionType, &value)) {
        if (value.vt != VT_I4) Check(VariantChangeType(&value, &value, 0, VT_I4));
        return value.lVal == RefVersionReferenced ? 1 : 0;
    }
    return 0;
}

}  // namespace

// Files are listed by path but matched by docId, so a record needs both. A record without a row
// keeps the latestVersion it had.
HRESULT VdxManager::GetLatestVersions(std::vector<File>& records) {
    if (!vault_) RaiseMissing();
    ComPtr<IVdxBatchListing> listing;
    HRESULT hr = CreateUtility(vault_, kUtilityListing, listing);
    if (FAILED(hr)) return hr;
    for (const File& record : records) {
        hr = listing->AddFile(_variant_t(record.path.c_str()), 0, 0, nullptr, 0);
        if (FAILED(hr)) return hr;
    }
    SafeArray<VdxListColumn> columns;
    hr = listing->CreateList(_bstr_t(L""), 0, SafeArray<VdxListColumn>::OutParam(columns), 0);
    if (FAILED(hr)) return hr;
    SafeArray<VdxListRow> rows;
    hr = listing->GetRows(SafeArray<VdxListRow>::OutParam(rows));
    if (FAILED(hr)) return hr;
    // The first row of each file counts; the rows of a file's references follow it, so a deep
    // tree gives many more rows than records.
    std::unordered_map<long, long> latest;
    const LONG count = rows.Count();
    // try_emplace does not overwrite: rows (17, 5), (30, 2), (17, 4) leave file 17 at version 5.
    for (LONG i = 0; i < count; ++i) latest.try_emplace(rows[i].fileId, rows[i].version);
    for (File& record : records) {
        const auto found = latest.find(record.docId);
        if (found != latest.end()) record.latestVersion = found->second;
    }
    return S_OK;
}

// Works in two stages: it builds the records from the selection, then, with `fetch`, gets them and
// fills in their latest versions. When it raises, the records appended so far stay in `files` and
// are still the caller's to free.
void VdxManager::mvGetFiles(IVdxVault5* vault, IVdxTaskInstance* task, SAFEARRAY** items,
                            std::vector<File*>& files, bool fetch) {
    SafeArray<CmdDataItem> selected(items ? *items : nullptr);
    // CollectFolderFiles filters by task type, so the type has to be known before the loop. If it
    // cannot be read it stays 0.
    if (taskType_ == 0) {
        long type = 0;
        if (SUCCEEDED(ReadTaskType(task, type))) taskType_ = type;
    }
    // `files` may already hold records; the steps below touch only those from this index on.
    const std::size_t first = files.size();
    const LONG count = selected.Count();
    for (LONG i = 0; i < count; ++i) {
        const CmdDataItem& item = selected[i];
        const std::wstring path = TextOf(item.firstText);
        if (item.kind == kItemFile) {
            if (!HasFileNameExtension(path)) continue;
            File& record = AppendRecord(files);
            record.path = path;
            record.docId = item.firstId;
            record.projId = item.secondId;
            record.version = item.fourthId;
            record.configuration = TextOf(item.secondText);
            record.isNative = IsNativeCadFile(record);
        } else if (item.kind == kItemFolder) {
            if (!vault) RaiseMissing();
            ComPtr<IVdxFolder> folder;
            const HRESULT hr = vault->GetFolderFromPath(item.firstText, &folder);
            Check(hr);
            // S_FALSE passes Check as a success but brings no folder, so the item is skipped.
            if (hr == S_FALSE) continue;
            // Duplicates are not removed: a file selected both directly and through its folder
            // gets two records.
            CollectFolderFiles(folder, files);
        }
    }
    if (!fetch) return;

    // Fetching works on the vault bound by Init, not on the parameter, so Init must have run
    // before.
    if (!vault_) RaiseMissing();
    ComPtr<IVdxBatchGet> get;
    Check(CreateUtility(vault_, kUtilityGet, get));
    for (std::size_t i = first; i < files.size(); ++i) {
        const File& record = *files[i];
        // The batch is given 0 for a negative version; the record itself keeps its -1.
        const _variant_t version(record.version < 0 ? 0L : record.version);
        Check(get->AddFile(vault_, record.docId, record.projId, version));
    }
    get->Prepare(0, ReferencedVersionsFlag(task));

    // The reference held here keeps the callback alive after Get, so that its failures can be
    // read.
    RefPtr<CVdxManagerGetOpCallbackImpl> callback(
        new CVdxManagerGetOpCallbackImpl(GetLocalComputerName(), QueryOptional<IVdxVault5>(vault_)));
    Check(get->Get(0, callback));
    // One file that could not be written fails the whole call, even when the others arrived.
    if (!callback->Failures().empty())
        throw _com_error(static_cast<HRESULT>(callback->Failures().front().code));

    // GetLatestVersions takes records by value, so it works on copies and only the version is
    // carried back. With first at 3, files[3] takes its version from copies[0].
    std::vector<File> copies;
    for (std::size_t i = first; i < files.size(); ++i) copies.push_back(*files[i]);
    Check(GetLatestVersions(copies));
    for (std::size_t i = first; i < files.size(); ++i)
        files[i]->latestVersion = copies[i - first].latestVersion;
}

// Goes depth first: the folder's own files, then each subfolder in turn. An error anywhere in the
// tree raises and ends the whole walk.
void VdxManager::CollectFolderFiles(IVdxFolder* folder, std::vector<File*>& files) {
    if (!folder) RaiseMissing();
    long folderId = 0;
    Check(folder->GetId(&folderId));
    long position = 0;
    Check(folder->GetFirstFilePosition(&position));
    while (position != 0) {
        ComPtr<IVdxFile> file;
        Check(folder->GetNextFile(&position, &file));
        if (!file) RaiseMissing();
        File record;
        _bstr_t path;
        Check(file->GetLocalPath(folderId, path.GetAddress()));
        Check(file->GetId(&record.docId));
        // Files found through a folder get their current version by number, unlike selected files,
        // whose version may be 0 or -1.
        Check(file->GetCurrentVersion(&record.version));
        record.path = TextOf(path);
        record.projId = folderId;
        record.isNative = IsNativeCadFile(record);
        // Only a conversion task filters by extension, with the types of mode 1; other tasks take
        // every file in the tree.
        if (taskType_ != TaskTypeConversion || IsSupportedFileType(record.path, 1))
            AppendRecord(files) = std::move(record);
    }
    // The file loop left the position at 0, so the variable can be reused for the subfolders.
    Check(folder->GetFirstSubFolderPosition(&position));
    while (position != 0) {
        ComPtr<IVdxFolder> subFolder;
        Check(folder->GetNextSubFolder(&position, &subFolder));
        CollectFolderFiles(subFolder, files);
    }
}
