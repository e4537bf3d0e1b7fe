#include "HostEvents.h"

#include <comutil.h>

#include "Handles.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VdxRecords.h"

namespace standin {

namespace {

constexpr long kKindFile = 1;
constexpr long kKindFolder = 2;

std::wstring FileNameOf(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool IsFileOnDisk(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders count too, unlike in IsFileOnDisk, because a folder also blocks a new file of its name.
bool IsOnDisk(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Must run right after the failing call, before another Win32 call replaces the thread's error
// code. ERROR_SUCCESS becomes E_FAIL, so the answer always tests as FAILED.
HRESULT LastError() {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// A new file of these bytes; an existing one is not replaced.
HRESULT WriteNewFile(const std::wstring& path, const std::string& content) {
    // CREATE_NEW makes the existence test and the creation one step, so a file that turned up
    // after CheckNewPath makes this fail.
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastError();
    DWORD written = 0;
    // Empty content needs no write, as creating the file has already given it zero length.
    if (!content.empty() &&
        !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        return LastError();
    return S_OK;
}

}  // namespace

// One record in plain C++ form, so that lists can be built and copied without owning BSTRs;
// FillItems makes those. What a field means changes with the hook.
struct HostEvents::Item {
    long firstId = 0;
    long secondId = 0;
    long thirdId = 0;
    std::wstring firstText;
    std::wstring secondText;
    long kind = kKindFile;
    long fourthId = 0;
};

bool EventResult::Called(long type) const { return CallOf(type) != nullptr; }

// The first match is enough, as one operation calls a given hook at most once. The pointer refers
// into `calls` and is valid only while this result lives and the vector is unchanged.
const HookCall* EventResult::CallOf(long type) const {
    for (const HookCall& call : calls)
        if (call.type == type) return &call;
    return nullptr;
}

std::wstring EventSummary(const EventResult& result) {
    std::wstring text;
    // Tested first because a refused result also carries E_ABORT and would otherwise read as
    // failed.
    if (result.refused) {
        text = L"refused";
        for (const HookCall& call : result.calls)
            if (call.cancel != 0) text += L" by hook " + std::to_wstring(call.type);
    } else if (FAILED(result.result)) {
        // An operation that stopped after some files reads as failed too, although performed is
        // true.
        text = L"failed " + ArgHresult(result.result);
    } else {
        text = result.performed ? L"performed" : L"nothing done";
    }
    for (const HookCall& call : result.calls)
        text += L"; hook " + std::to_wstring(call.type) + L" " + ArgHresult(call.result) + L" cancel " +
                std::to_wstring(call.cancel) + L" refresh " + std::to_wstring(call.refresh);
    return text;
}

HostEvents::HostEvents(const StandIn& client, IVdxAddIn5* addIn, std::shared_ptr<CmdMgrState> registrations,
                       long window)
    : client_(client), addIn_(addIn), registrations_(std::move(registrations)), window_(window) {}

// ---- the operations

EventResult HostEvents::CheckOut(const std::vector<long>& fileIds) {
    VaultModel& model = client_.Model();
    return FileOperation(fileIds, kHookBeforeCheckOut, kHookAfterCheckOut, FileCheck::MayCheckOut, 0,
                         [&model](long fileId) {
                             // The model answers with a bool, so false is turned into the vault's
                             // error here. CheckFiles has tested the same condition, but the
                             // before-hook runs in between.
                             bool mine = model.CheckOutFile(fileId, model.UserName(), model.ComputerName());
                             return mine ? S_OK : kVdxCheckedOutByOther;
                         });
}

EventResult HostEvents::CheckIn(const std::vector<long>& fileIds, const std::wstring& comment) {
    VaultModel& model = client_.Model();
    return FileOperation(fileIds, kHookBeforeCheckIn, kHookAfterCheckIn, FileCheck::CheckedOutHere, 0,
                         [&model, &comment](long fileId) { return model.CheckIn(fileId, comment); });
}

EventResult HostEvents::UndoCheckOut(const std::vector<long>& fileIds) {
    VaultModel& model = client_.Model();
    return FileOperation(fileIds, kHookBeforeUndoCheckOut, kHookAfterUndoCheckOut, FileCheck::CheckedOutHere,
                         0, [&model](long fileId) { return model.UndoCheckOut(fileId); });
}

// stateId serves three steps: the check, fourthId in the records and the change itself.
EventResult HostEvents::ChangeState(const std::vector<long>& fileIds, long stateId) {
    VaultModel& model = client_.Model();
    return FileOperation(fileIds, kHookBeforeStateChange, kHookAfterStateChange, FileCheck::MayChangeState,
                         stateId,
                         [&model, stateId](long fileId) { return model.ChangeState(fileId, stateId); });
}

EventResult HostEvents::AddFiles(const std::vector<std::wstring>& localPaths, long folderId) {
    return Add(localPaths, folderId, kHookBeforeAdd, kHookAfterAdd);
}

EventResult HostEvents::AddFilesByPath(const std::vector<std::wstring>& localPaths, long folderId) {
    return Add(localPaths, folderId, kHookBeforeAddByPath, kHookAfterAddByPath);
}

// The client's copy of a vault file: the add-by-path hooks, whose first text names the file
// copied (the before-hook's lookup path) and whose second text the copy.
EventResult HostEvents::CopyVaultFile(long fileId, long folderId) {
    EventResult result;
    VaultModel& model = client_.Model();
    const std::optional<VaultFile> source = model.File(fileId);
    const std::optional<VaultFolder> folder = model.Folder(folderId);
    if (!source || !folder) {
        result.result = kNotFound;
        return result;
    }
    const std::wstring copyPath = folder->localPath + L"\\" + source->name;
    // Copying a file into its own folder ends here with kVdxNameAlreadyExists, since the source
    // already holds that path.
    result.result = CheckNewPath(source->localPath, copyPath);
    if (FAILED(result.result)) return result;
    // secondId stays 0 for the before-hook; AddLocalFile fills it in below, so the same item
    // serves the after-hook.
    Item item;
    item.firstId = folderId;
    item.firstText = source->localPath;
    item.secondText = copyPath;
    if (!Before(kHookBeforeAddByPath, {item}, &result)) return result;

    // Read only after the before-hook has agreed, so the copy gets the content as it stands then.
    // From here each step runs only if the one before succeeded, and result.result keeps the first
    // failure.
    const std::optional<std::string> content = model.VersionContent(fileId, model.LatestVersion(fileId));
    result.result = content ? WriteNewFile(copyPath, *content) : kNotFound;
    long addedFolderId = 0;
    if (SUCCEEDED(result.result))
        result.result = model.AddLocalFile(copyPath, folder->localPath, false, &item.secondId, &addedFolderId);
    if (SUCCEEDED(result.result)) result.fileIds.push_back(item.secondId);
    // An empty list makes After leave performed false and skip the hook.
    After(kHookAfterAddByPath, SUCCEEDED(result.result) ? std::vector<Item>{item} : std::vector<Item>{}, &result);
    return result;
}

EventResult HostEvents::RunMenuCommand(long cmdId, const std::vector<long>& fileIds,
                                       const std::vector<long>& folderIds, long currentFolderId) {
    EventResult result;
    const VaultModel& model = client_.Model();
    // The first error wins: an unregistered command gives E_INVALIDARG even when a file is unknown
    // as well. Empty lists are accepted and lead to a call without records.
    result.result = Registered(Registration::Kind::Command, cmdId) ? S_OK : E_INVALIDARG;
    for (long fileId : fileIds)
        if (SUCCEEDED(result.result) && !model.File(fileId)) result.result = kNotFound;
    for (long folderId : folderIds)
        if (SUCCEEDED(result.result) && !model.Folder(folderId)) result.result = kNotFound;
    if (FAILED(result.result)) return result;

    std::vector<Item> items = FileItems(fileIds, 0);
    for (Item& item : items) item.thirdId = item.secondId;
    for (long folderId : folderIds) {
        Item folder;
        folder.secondId = folderId;
        // The lookup can be dereferenced because the loop above has found every folder.
        folder.firstText = model.Folder(folderId)->localPath;
        folder.kind = kKindFolder;
        items.push_back(folder);
    }
    // The add-in's HRESULT and cancel field stay in this entry; result.result remains S_OK, as
    // there is no model change to refuse.
    result.calls.push_back(Call(kHookMenuCommand, currentFolderId, cmdId, items));
    result.performed = true;
    result.fileIds = fileIds;
    return result;
}

// ---- one operation: check, before-hook, the model, after-hook

EventResult HostEvents::FileOperation(const std::vector<long>& fileIds, long before, long after,
                                      FileCheck check, long stateId,
                                      const std::function<HRESULT(long fileId)>& perform) {
    EventResult result;
    // All files are checked before the first hook, so one unfit file stops the whole batch with
    // nothing changed.
    result.result = CheckFiles(fileIds, check, stateId);
    if (FAILED(result.result)) return result;
    if (!Before(before, FileItems(fileIds, stateId), &result)) return result;
    // If the third of four files fails, result.fileIds holds the first two, result.result holds
    // the error, and After still reports those two.
    for (long fileId : fileIds) {
        result.result = perform(fileId);
        if (FAILED(result.result)) break;
        result.fileIds.push_back(fileId);
    }
    // The items are built afresh from the model, so the after-hook sees versions and folders as
    // the operation left them.
    After(after, FileItems(result.fileIds, stateId), &result);
    return result;
}

EventResult HostEvents::Add(const std::vector<std::wstring>& localPaths, long folderId, long before,
                            long after) {
    EventResult result;
    result.result = CheckAdd(localPaths, folderId);
    if (FAILED(result.result)) return result;
    VaultModel& model = client_.Model();
    const std::wstring folderPath = model.Folder(folderId)->localPath;
    std::vector<std::wstring> vaultPaths;
    // Only the file name is kept: D:\in\a.txt becomes the folder path plus \a.txt. The shared
    // index ties each target to its source in the loop below.
    for (const std::wstring& path : localPaths) vaultPaths.push_back(folderPath + L"\\" + FileNameOf(path));
    // No file has an id yet, so zeros stand in, one for each path because AddItems reads both
    // vectors by the same index.
    if (!Before(before, AddItems(vaultPaths, std::vector<long>(vaultPaths.size(), 0), folderId, before),
                &result))
        return result;

    // Grows in step with result.fileIds, both only after a successful add, so the two still match
    // when the loop stops early.
    std::vector<std::wstring> added;
    for (std::size_t i = 0; i < localPaths.size(); ++i) {
        // A source that already lies at its target is only added to the model, without a copy.
        bool inPlace = SamePath(CanonicalPath(localPaths[i]), CanonicalPath(vaultPaths[i]));
        // TRUE forbids replacing a file. Sources D:\x\a.txt and D:\y\a.txt can both pass CheckAdd,
        // but the second copy fails here because the first made the target; the first stays added.
        if (!inPlace && !CopyFileW(localPaths[i].c_str(), vaultPaths[i].c_str(), TRUE)) {
            result.result = LastError();
            break;
        }
        long fileId = 0, addedFolderId = 0;
        result.result = model.AddLocalFile(vaultPaths[i], folderPath, false, &fileId, &addedFolderId);
        if (FAILED(result.result)) break;
        result.fileIds.push_back(fileId);
        added.push_back(vaultPaths[i]);
    }
    After(after, AddItems(added, result.fileIds, folderId, after), &result);
    return result;
}

HRESULT HostEvents::CheckFiles(const std::vector<long>& fileIds, FileCheck check, long stateId) const {
    const VaultModel& model = client_.Model();
    if (fileIds.empty()) return E_INVALIDARG;
    for (long fileId : fileIds) {
        if (!model.File(fileId)) return kNotFound;
        std::wstring user = model.CheckedOutUser(fileId);
        // User and computer must both match: the same user's check-out on another computer counts
        // as someone else's.
        bool here = SamePath(user, model.UserName()) &&
                    SamePath(model.CheckedOutComputer(fileId), model.ComputerName());
        switch (check) {
            case FileCheck::CheckedOutHere:
                // Tested before `here`, so that a free file is told apart from one held elsewhere.
                if (user.empty()) return kVdxNotCheckedOut;
                if (!here) return kVdxCheckedOutByOther;
                break;
            case FileCheck::MayCheckOut:
                if (!user.empty() && !here) return kVdxCheckedOutByOther;
                break;
            case FileCheck::MayChangeState: {
                HRESULT hr = model.CanChangeState(fileId, stateId);
                if (FAILED(hr)) return hr;
                break;
            }
        }
    }
    return S_OK;
}

HRESULT HostEvents::CheckAdd(const std::vector<std::wstring>& localPaths, long folderId) const {
    const VaultModel& model = client_.Model();
    std::optional<VaultFolder> folder = model.Folder(folderId);
    if (!folder) return kNotFound;
    if (localPaths.empty()) return E_INVALIDARG;
    for (const std::wstring& path : localPaths) {
        // A folder given as a source is answered like a missing file.
        if (!IsFileOnDisk(path)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        HRESULT hr = CheckNewPath(path, folder->localPath + L"\\" + FileNameOf(path));
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT HostEvents::CheckNewPath(const std::wstring& from, const std::wstring& vaultPath) const {
    const VaultModel& model = client_.Model();
    // An id of 0 means that nothing in the vault has the path.
    if (model.FileIdAt(vaultPath) != 0 || model.FolderIdAt(vaultPath) != 0) return kVdxNameAlreadyExists;
    // A file of that name that the vault does not know stays as it is.
    if (!SamePath(CanonicalPath(from), CanonicalPath(vaultPath)) && IsOnDisk(vaultPath))
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    return S_OK;
}

// ---- the records

std::vector<HostEvents::Item> HostEvents::FileItems(const std::vector<long>& fileIds, long stateId) const {
    const VaultModel& model = client_.Model();
    std::vector<Item> items;
    for (long fileId : fileIds) {
        std::optional<VaultFile> file = model.File(fileId);
        // Ids the model does not know are left out, so the list can be shorter than fileIds.
        if (!file) continue;
        Item item;
        item.firstId = fileId;
        item.secondId = file->folderId;
        item.firstText = file->localPath;
        // A stateId of 0 means no state change: a file at version 4 gives 4, while a change to
        // state 7 gives 7.
        item.fourthId = stateId != 0 ? stateId : file->version;
        items.push_back(item);
    }
    return items;
}

std::vector<HostEvents::Item> HostEvents::AddItems(const std::vector<std::wstring>& vaultPaths,
                                                   const std::vector<long>& fileIds, long folderId,
                                                   long type) const {
    bool byPath = type == kHookBeforeAddByPath || type == kHookAfterAddByPath;
    std::vector<Item> items;
    for (std::size_t i = 0; i < vaultPaths.size(); ++i) {
        Item item;
        item.firstId = folderId;
        // fileIds must have an entry for each path.
        item.secondId = fileIds[i];
        item.firstText = vaultPaths[i];
        if (byPath) item.secondText = vaultPaths[i];
        items.push_back(item);
    }
    return items;
}

// The array must hold at least items.size() elements; Call creates it with exactly that count.
HRESULT HostEvents::FillItems(SAFEARRAY* array, const std::vector<Item>& items) {
    if (items.empty()) return S_OK;
    SafeArrayData data(array);
    if (FAILED(data.Result())) return data.Result();
    CmdDataItem* records = data.As<CmdDataItem>();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        CmdDataItem& record = records[i];
        record.firstId = item.firstId;
        record.secondId = item.secondId;
        record.thirdId = item.thirdId;
        record.kind = item.kind;
        record.fourthId = item.fourthId;
        // The array owns what is written into it, so a failure part-way frees it all.
        HRESULT hr = CopyText(item.firstText, &record.firstText);
        if (SUCCEEDED(hr)) hr = CopyText(item.secondText, &record.secondText);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// ---- the calls

bool HostEvents::Registered(Registration::Kind kind, long id) const {
    // The kind matters as well as the number: command 3 and hook 3 are different registrations.
    for (const Registration& registration : registrations_->Registrations())
        if (registration.kind == kind && registration.id == id) return true;
    return false;
}

bool HostEvents::Before(long type, const std::vector<Item>& items, EventResult* result) {
    if (!Registered(Registration::Kind::Hook, type)) return true;
    result->calls.push_back(Call(type, 0, 0, items));
    // Only cancel decides. If Call could not build the array or the vault object, cancel is still
    // 0 and the operation goes on.
    if (result->calls.back().cancel == 0) return true;
    result->refused = true;
    result->result = E_ABORT;
    return false;
}

void HostEvents::After(long type, const std::vector<Item>& items, EventResult* result) {
    // Set whether or not the hook is registered. result.result is left alone, so a partial run
    // shows both performed and its error.
    result->performed = !items.empty();
    if (!items.empty() && Registered(Registration::Kind::Hook, type))
        result->calls.push_back(Call(type, 0, 0, items));
}

HookCall HostEvents::Call(long type, long folderId, long cmdId, const std::vector<Item>& items) {
    HookCall made;
    made.type = type;
    SafeArrayOwner array;
    ComPtr<IVdxVault5> vault;
    HRESULT hr = CreateRecordVector(vdx::kRecordCmdDataItem, static_cast<ULONG>(items.size()), &array);
    if (SUCCEEDED(hr)) hr = FillItems(array.get(), items);
    if (SUCCEEDED(hr)) hr = client_.CreateVault(&vault);
    // A failure to prepare is recorded as the call's own result, and the add-in is not called.
    if (FAILED(hr)) {
        made.result = hr;
        return made;
    }
    // Zeroed so that cancel, refresh, text and taskObject read as unset unless the add-in writes
    // them.
    VdxCmd cmd{};
    cmd.type = type;
    cmd.window = window_;
    cmd.folderId = folderId;
    cmd.cmdId = cmdId;
    // The local `vault` keeps the object alive through the call.
    cmd.vault = vault.GetInterfacePtr();
    // The add-in gets the array by address and may replace or clear it, so the owner gives it up
    // first and afterwards takes back whatever is left.
    SAFEARRAY* passed = array.Detach();
    made.result = addIn_->HandleCommand(&cmd, &passed);
    *array.put() = passed;
    // Read even when HandleCommand failed, so a before-hook that sets cancel and returns an error
    // still refuses.
    made.cancel = cmd.cancel;
    made.refresh = cmd.refresh;
    // What the add-in handed back in the record is the client's to free.
    _bstr_t text;
    if (cmd.text) text.Attach(cmd.text);
    ComPtr<IUnknown> taskObject;
    taskObject.Attach(cmd.taskObject);
    return made;
}

}  // namespace standin
