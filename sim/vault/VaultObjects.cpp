/*
 * Implements the COM objects for a vault, its folders and its files as thin wrappers over a shared
 * VaultModel. Each object keeps shared pointers to the model and the CallLog, and folders and
 * files add just an id, so state is looked up in the model again on each call. Calls start at the
 * vault object, which hands out folder and file objects; those create further objects that share
 * the same model and log. Apart from Init, their methods open a LoggedCall first, refuse null
 * output pointers, clear the outputs, and leave through Fault if the call is faulted, before the
 * model is touched. Results then go back through call.Return, with S_FALSE often meaning that
 * nothing was found.
 */
#include "VaultObjects.h"

#include <cwchar>

#include "BatchObjects.h"
#include "FileBrowser.h"
#include "FileDetailObjects.h"
#include "FolderBrowser.h"
#include "MakeObject.h"
#include "SerialObjects.h"
#include "VariableObjects.h"
#include "VaultErrors.h"
#include "WorkflowObjects.h"

namespace standin {

namespace {

// These two select the object type in GetObjectById, while the two utility kinds below are matched
// in Utility. The sets are separate, so a value from one has no meaning in the other.
constexpr long kKindFile = 1;
constexpr long kKindFolder = 2;
constexpr long kUtilitySerialNumbers = 11;
constexpr long kUtilityVariableList = 9;

// Scans the table from the top and returns the first match, so if two entries ever had the same
// value the earlier name would win. The returned pointer refers to a string literal and must not
// be freed.
const wchar_t* KnownErrorName(HRESULT code) {
    struct Name {
        HRESULT code;
        const wchar_t* name;
    };
    // Static, so the table is set up once and not on every lookup.
    static const Name names[] = {
        {S_OK, L"S_OK"},
        {S_FALSE, L"S_FALSE"},
        {E_FAIL, L"E_FAIL"},
        {E_INVALIDARG, L"E_INVALIDARG"},
        {E_POINTER, L"E_POINTER"},
        {E_NOTIMPL, L"E_NOTIMPL"},
        {E_OUTOFMEMORY, L"E_OUTOFMEMORY"},
        {E_ACCESSDENIED, L"E_ACCESSDENIED"},
        {E_NOINTERFACE, L"E_NOINTERFACE"},
        {E_UNEXPECTED, L"E_UNEXPECTED"},
        {E_ABORT, L"E_ABORT"},
        {kNotFound, L"E_NOTFOUND"},
    };
    for (const Name& entry : names)
        if (entry.code == code) return entry.name;
    // Null tells ErrorName to fall back to the text ArgHresult makes from the code.
    return nullptr;
}

std::wstring ErrorName(HRESULT code) {
    if (const wchar_t* name = KnownErrorName(code)) return name;
    return ArgHresult(code);
}

// Asks Windows for the system message of a code and trims the line ending. A message of 17
// characters followed by \r\n comes back with length 19, and the loop cuts it to 17.
std::wstring ErrorDescription(HRESULT code) {
    wchar_t text[1024];
    // IGNORE_INSERTS is needed because no insert arguments are passed; without it a message
    // containing %1 would make the call look for an argument that is not there. The language id 0
    // lets Windows choose by its default search order.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, text, 1024, nullptr);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
    // Reached when FormatMessageW fails, which includes a message too long for the buffer, and
    // also when trimming leaves nothing. The caller therefore gets a non-empty description for an
    // unknown code.
    if (length == 0) return L"Unknown error " + ArgHresult(code);
    // The length is passed explicitly because trimming only lowers the count and does not move the
    // terminator in the buffer.
    return std::wstring(text, length);
}

// Walks a list of ids by 1-based position; 0 is the end.
HRESULT StepPosition(const std::vector<long>& ids, long* position, long* id) {
    // Position 0 is refused too, so stepping again after the end gives E_INVALIDARG and leaves
    // both outputs as they were. With ids {7, 9}, position 1 yields 7 and becomes 2, position 2
    // yields 9 and becomes 0, and a third call fails. The check also protects the index below when
    // the list has shrunk between two calls.
    if (*position < 1 || *position > static_cast<long>(ids.size())) return E_INVALIDARG;
    *id = ids[*position - 1];
    *position = *position < static_cast<long>(ids.size()) ? *position + 1 : 0;
    return S_OK;
}

// Returns 0 for an empty list, the same value StepPosition leaves after the last id, so a loop
// that runs until the position is 0 also handles the empty case.
long FirstPosition(const std::vector<long>& ids) { return ids.empty() ? 0 : 1; }

}  // namespace

// Takes both pointers by value and moves them on, so a caller passing its own members shares
// ownership. The new object keeps the model and log alive even after the object that made it is
// released.
HRESULT CreateVaultObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, IVdxVault5** out) {
    return MakeObject<VaultObject>(out, std::move(model), std::move(log));
}

// Neither this nor FolderObject::Init checks the id. It must name a folder the model holds,
// because methods such as GetName and GetFirstFilePosition read through Folder(id_) directly.
HRESULT CreateFolderObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                           IVdxFolder** out) {
    return MakeObject<FolderObject>(out, std::move(model), std::move(log), id);
}

// The id is not checked here either. FileObject methods that need the file's record look it up on
// each call and answer kNotFound when it is gone, so a file object may outlive its file in the
// model.
HRESULT CreateFileObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                         IVdxFile** out) {
    return MakeObject<FileObject>(out, std::move(model), std::move(log), id);
}

// Turns a requested version into a concrete one. With a latest version of 5, a request for 3 gives
// 3, a request for 0 or -1 gives 5, and a request for 6 gives E_INVALIDARG. On failure the number
// stays 0.
HRESULT ResolveVersion(const VaultModel& model, long fileId, long version, long* number) {
    *number = 0;
    long latest = model.LatestVersion(fileId);
    // A latest version of 0 is read as "no such file", which lets callers use this function as
    // their existence check. It has to come before the range test, or a positive request for a
    // missing file would be reported as a bad argument.
    if (latest == 0) return kNotFound;
    if (version > latest) return E_INVALIDARG;
    *number = version > 0 ? version : latest;
    return S_OK;
}

// Accepts the loosely typed version that automation callers pass and forwards to the overload
// above. An empty variant converts to 0 and so selects the latest version, and the string "3"
// converts to 3.
HRESULT ResolveVersion(const VaultModel& model, long fileId, const VARIANT& version, long* number) {
    *number = 0;
    _variant_t asNumber;
    // The conversion writes to a separate variant so the caller's value is not altered; the
    // const_cast is there only because the API takes a non-const source. Values that cannot become
    // a long, such as ordinary words, end here.
    if (FAILED(VariantChangeType(&asNumber, const_cast<VARIANT*>(&version), 0, VT_I4))) return E_INVALIDARG;
    return ResolveVersion(model, fileId, V_I4(&asNumber), number);
}

// ---- vault

void VaultObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log) {
    model_ = std::move(model);
    log_ = std::move(log);
}

// Shared body for interface methods that return this path; callName is the name that goes into the
// log, so each entry point can be logged under its own. The order of the steps matters: the null
// check must precede the write to *path, and clearing it before the fault check means a faulted
// call still leaves a defined output.
HRESULT VaultObject::RootFolderPath(const wchar_t* callName, BSTR* path) {
    LoggedCall call(*log_, callName, L"");
    if (!path) return call.Return(E_POINTER);
    *path = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(model_->RootPath(), path));
}

HRESULT VaultObject::RootFolder(const wchar_t* callName, IVdxFolder** folder) {
    LoggedCall call(*log_, callName, L"");
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CreateFolderObject(model_, log_, VaultModel::kRootFolderId, folder));
}

// Checks that the id exists before making the object, because the factories do not. A known kind
// with an unknown id gives kNotFound, while an unknown kind gives E_INVALIDARG whatever the id is.
STDMETHODIMP VaultObject::GetObjectById(long kind, long id, IUnknown** object) {
    LoggedCall call(*log_, L"IVdxVault5::GetObjectById", JoinArgs({ArgNumber(kind), ArgNumber(id)}));
    if (!object) return call.Return(E_POINTER);
    *object = nullptr;
    if (call.Faulted()) return call.Fault();
    if (kind == kKindFile) {
        if (!model_->File(id)) return call.Return(kNotFound);
        // A typed local is needed because an IVdxFile** cannot be passed where an IUnknown** is
        // held. The reference made by the factory moves to *object with the plain assignment, so
        // there must be no extra Release here.
        IVdxFile* file = nullptr;
        HRESULT hr = CreateFileObject(model_, log_, id, &file);
        *object = file;
        return call.Return(hr);
    }
    if (kind == kKindFolder) {
        if (!model_->Folder(id)) return call.Return(kNotFound);
        IVdxFolder* folder = nullptr;
        HRESULT hr = CreateFolderObject(model_, log_, id, &folder);
        *object = folder;
        return call.Return(hr);
    }
    return call.Return(E_INVALIDARG);
}

// Finds a file by path and returns it together with its parent folder. A path that names no file
// gives S_FALSE with both outputs null, which SUCCEEDED accepts, so callers have to compare with
// S_OK or test the pointers.
HRESULT VaultObject::FileFromPath(const wchar_t* callName, BSTR path, IVdxFile** file, IVdxFolder** folder) {
    LoggedCall call(*log_, callName, ArgText(path));
    if (!file || !folder) return call.Return(E_POINTER);
    *file = nullptr;
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!path || !*path) return call.Return(E_INVALIDARG);
    // Denial is tested before the lookup, so a denied path gets the same answer whether or not a
    // file is there.
    if (model_->IsDenied(path)) return call.Return(kVdxPermissionDenied);
    long fileId = model_->FileIdAt(path);
    if (fileId == 0) return call.Return(S_FALSE);
    // Both objects are held in smart pointers until both exist. If making the folder fails, the
    // file object is released on return and the caller sees two null outputs rather than half a
    // result; Detach then hands the references over.
    ComPtr<IVdxFile> foundFile;
    ComPtr<IVdxFolder> parent;
    HRESULT hr = CreateFileObject(model_, log_, fileId, &foundFile);
    if (SUCCEEDED(hr)) hr = CreateFolderObject(model_, log_, model_->File(fileId)->folderId, &parent);
    if (FAILED(hr)) return call.Return(hr);
    *file = foundFile.Detach();
    *folder = parent.Detach();
    return call.Return(S_OK);
}

// Follows the same order of checks as FileFromPath, including S_FALSE with a null folder when the
// path is unknown. GetSubFolder differs: there a missing folder is an error code.
HRESULT VaultObject::FolderFromPath(const wchar_t* callName, BSTR path, IVdxFolder** folder) {
    LoggedCall call(*log_, callName, ArgText(path));
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!path || !*path) return call.Return(E_INVALIDARG);
    if (model_->IsDenied(path)) return call.Return(kVdxPermissionDenied);
    long folderId = model_->FolderIdAt(path);
    if (folderId == 0) return call.Return(S_FALSE);
    return call.Return(CreateFolderObject(model_, log_, folderId, folder));
}

// Picks a utility by number. Kinds without a branch of their own go to CreateBatchUtility, which
// decides their result, so a new kind handled in this object needs its test above that last line.
HRESULT VaultObject::Utility(const wchar_t* callName, long kind, IUnknown** utility) {
    LoggedCall call(*log_, callName, ArgNumber(kind));
    if (!utility) return call.Return(E_POINTER);
    *utility = nullptr;
    if (call.Faulted()) return call.Fault();
    if (kind == kUtilitySerialNumbers) return call.Return(CreateSerialNumbersObject(model_, log_, utility));
    // The vault object is its own variable manager, so this returns another interface of the same
    // object. QueryInterface adds the reference that the caller must release.
    if (kind == kUtilityVariableList)
        return call.Return(QueryInterface(__uuidof(IVdxVariableMgr), reinterpret_cast<void**>(utility)));
    return call.Return(CreateBatchUtility(model_, log_, kind, utility));
}

STDMETHODIMP VaultObject::GetVersion(long* major, long* minor) {
    LoggedCall call(*log_, L"IVdxVault5::GetVersion", L"");
    if (!major || !minor) return call.Return(E_POINTER);
    *major = 0;
    *minor = 0;
    if (call.Faulted()) return call.Fault();
    model_->Version(major, minor);
    return call.Return(S_OK);
}

// Returns a symbolic name and a readable message for any code. A code missing from the name table
// still succeeds, with the ArgHresult text as its name.
STDMETHODIMP VaultObject::GetErrorNameAndDescription(HRESULT code, BSTR* name, BSTR* description) {
    LoggedCall call(*log_, L"IVdxVault5::GetErrorNameAndDescription", ArgHresult(code));
    if (!name || !description) return call.Return(E_POINTER);
    *name = nullptr;
    *description = nullptr;
    if (call.Faulted()) return call.Fault();
    // The name waits in a _bstr_t until the description has been copied too. If the second copy
    // fails, the destructor frees the first string and *name stays null.
    _bstr_t nameText;
    HRESULT hr = CopyText(ErrorName(code), nameText.GetAddress());
    if (SUCCEEDED(hr)) hr = CopyText(ErrorDescription(code), description);
    if (FAILED(hr)) return call.Return(hr);
    *name = nameText.Detach();
    return call.Return(S_OK);
}

STDMETHODIMP VaultObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxVault5::GetName", L"");
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(model_->Name(), name));
}

// Lets the user pick a folder and wraps the chosen id. The picker's result is passed on unless it
// is exactly S_OK, so a success code such as S_FALSE also ends the call with a null folder.
STDMETHODIMP VaultObject::BrowseForFolder(long owner, BSTR prompt, IVdxFolder** folder) {
    LoggedCall call(*log_, L"IVdxVault5::BrowseForFolder", ArgText(prompt));
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    long folderId = 0;
    // The owner comes as the record's 32 bits of a window handle, sign-extended back.
    HRESULT hr =
        BrowseVaultFolder(*model_, reinterpret_cast<HWND>(static_cast<LONG_PTR>(owner)),
                          prompt ? std::wstring(prompt, SysStringLen(prompt)) : std::wstring(), &folderId);
    if (hr != S_OK) return call.Return(hr);
    return call.Return(CreateFolderObject(model_, log_, folderId, folder));
}

// The three unnamed strings take no part in the call, and only the options and title are logged.
// The selection comes back as a string list of paths, not as file objects.
STDMETHODIMP VaultObject::BrowseForFiles(long owner, long options, BSTR filter, BSTR, BSTR, BSTR, BSTR title,
                                         IVdxStringList** paths) {
    LoggedCall call(*log_, L"IVdxVault5::BrowseForFiles", JoinArgs({ArgNumber(options), ArgText(title)}));
    if (!paths) return call.Return(E_POINTER);
    *paths = nullptr;
    if (call.Faulted()) return call.Fault();
    // Maps a null BSTR to an empty string, since building a std::wstring from a null pointer is
    // undefined. Using the stored length keeps characters after an embedded null.
    auto text = [](BSTR value) { return value ? std::wstring(value, SysStringLen(value)) : std::wstring(); };
    std::vector<std::wstring> chosen;
    HRESULT hr = BrowseVaultFiles(*model_, reinterpret_cast<HWND>(static_cast<LONG_PTR>(owner)), text(filter),
                                  text(title), &chosen);
    if (hr != S_OK) return call.Return(hr);
    return call.Return(CreateStringListObject(log_, 0, std::move(chosen), paths));
}

// ---- variable manager

STDMETHODIMP VaultObject::GetFirstVariablePosition(long* position) {
    LoggedCall call(*log_, L"IVdxVariableMgr::GetFirstVariablePosition", L"");
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    *position = model_->Variables().empty() ? 0 : 1;
    return call.Return(S_OK);
}

// Rebuilds the id list on each call, so the position is an index into the variables as they are
// now. Adding or removing variables in the middle of a walk can make it skip or repeat entries.
STDMETHODIMP VaultObject::GetNextVariable(long* position, IVdxVariable** variable) {
    // The position is logged as it was on entry, before StepPosition moves it. The null test is
    // needed in this line because the log entry is built before the pointer check.
    LoggedCall call(*log_, L"IVdxVariableMgr::GetNextVariable", ArgNumber(position ? *position : 0));
    if (!position || !variable) return call.Return(E_POINTER);
    *variable = nullptr;
    if (call.Faulted()) return call.Fault();
    std::vector<long> ids;
    for (const VaultVariable& known : model_->Variables()) ids.push_back(known.id);
    long id = 0;
    HRESULT hr = StepPosition(ids, position, &id);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateVariableObject(model_, log_, id, 0, 0, variable));
}

STDMETHODIMP VaultObject::GetVariableByName(BSTR name, IVdxVariable** variable) {
    LoggedCall call(*log_, L"IVdxVariableMgr::GetVariableByName", ArgText(name));
    if (!variable) return call.Return(E_POINTER);
    *variable = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!name) return call.Return(E_INVALIDARG);
    // An unknown name is not an error here: it gives S_FALSE and a null variable.
    // FileObject::GetCardValue treats the same miss as kVdxUnknownVariable.
    std::optional<long> id = model_->VariableId(std::wstring(name, SysStringLen(name)));
    if (!id) return call.Return(S_FALSE);
    return call.Return(CreateVariableObject(model_, log_, *id, 0, 0, variable));
}

// ---- folder

void FolderObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP FolderObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxFolder::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = id_;
    return call.Return(S_OK);
}

STDMETHODIMP FolderObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxFolder::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(model_->Folder(id_)->name, name));
}

STDMETHODIMP FolderObject::GetLocalPath(BSTR* path) {
    LoggedCall call(*log_, L"IVdxFolder::GetLocalPath", ArgNumber(id_));
    if (!path) return call.Return(E_POINTER);
    *path = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(model_->Folder(id_)->localPath, path));
}

STDMETHODIMP FolderObject::GetFirstFilePosition(long* position) {
    LoggedCall call(*log_, L"IVdxFolder::GetFirstFilePosition", ArgNumber(id_));
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    *position = FirstPosition(model_->Folder(id_)->fileIds);
    return call.Return(S_OK);
}

// Returns the file at the position and moves the position on, to 0 after the last one. The
// position has already moved when the object is created, so a failure in CreateFileObject does not
// rewind it.
STDMETHODIMP FolderObject::GetNextFile(long* position, IVdxFile** file) {
    LoggedCall call(*log_, L"IVdxFolder::GetNextFile",
                    JoinArgs({ArgNumber(id_), ArgNumber(position ? *position : 0)}));
    if (!position || !file) return call.Return(E_POINTER);
    *file = nullptr;
    if (call.Faulted()) return call.Fault();
    long fileId = 0;
    HRESULT hr = StepPosition(model_->Folder(id_)->fileIds, position, &fileId);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateFileObject(model_, log_, fileId, file));
}

STDMETHODIMP FolderObject::GetFirstSubFolderPosition(long* position) {
    LoggedCall call(*log_, L"IVdxFolder::GetFirstSubFolderPosition", ArgNumber(id_));
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    *position = FirstPosition(model_->Folder(id_)->subFolderIds);
    return call.Return(S_OK);
}

// Works as GetNextFile does but over the subfolder ids. The two kinds of position are both plain
// indexes, so one obtained from GetFirstFilePosition must not be used here.
STDMETHODIMP FolderObject::GetNextSubFolder(long* position, IVdxFolder** folder) {
    LoggedCall call(*log_, L"IVdxFolder::GetNextSubFolder",
                    JoinArgs({ArgNumber(id_), ArgNumber(position ? *position : 0)}));
    if (!position || !folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    long folderId = 0;
    HRESULT hr = StepPosition(model_->Folder(id_)->subFolderIds, position, &folderId);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateFolderObject(model_, log_, folderId, folder));
}

// Adds a folder by a path interpreted relative to this folder's id by the model, and wraps the id
// it reports. The unnamed second argument is neither used nor logged.
STDMETHODIMP FolderObject::AddFolder(BSTR path, long, IVdxFolder** folder) {
    LoggedCall call(*log_, L"IVdxFolder::AddFolder", JoinArgs({ArgNumber(id_), ArgText(path)}));
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!path || !*path) return call.Return(E_INVALIDARG);
    long added = 0;
    HRESULT hr = model_->AddFolderPath(id_, path, &added);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateFolderObject(model_, log_, added, folder));
}

// Always ends without adding a file: an unfaulted call with a valid output pointer gets E_NOTIMPL
// and a null file. AddLocalFile is the method that does add one.
STDMETHODIMP FolderObject::AddFile(BSTR localPath, IVdxFile** file) {
    LoggedCall call(*log_, L"IVdxFolder::AddFile", JoinArgs({ArgNumber(id_), ArgText(localPath)}));
    if (!file) return call.Return(E_POINTER);
    *file = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(E_NOTIMPL);
}

STDMETHODIMP FolderObject::RemoveFile(long, long fileId, long flags) {
    LoggedCall call(*log_, L"IVdxFolder::RemoveFile",
                    JoinArgs({ArgNumber(id_), ArgNumber(fileId), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(fileId);
    // The file must sit directly in this folder. An id that belongs to another folder gets the
    // same kNotFound as an unknown id, and nothing is removed.
    if (!file || file->folderId != id_) return call.Return(kNotFound);
    return call.Return(model_->RemoveFileFromVault(fileId) ? S_OK : kNotFound);
}

// Adds a file from disk to this folder under the name it already has. Renaming during the add is
// not supported, so newName has to agree with the last part of the source path.
STDMETHODIMP FolderObject::AddLocalFile(long, BSTR source, BSTR newName, long flags, IVdxFile** file) {
    LoggedCall call(*log_, L"IVdxFolder::AddLocalFile",
                    JoinArgs({ArgNumber(id_), ArgText(source), ArgText(newName), ArgNumber(flags)}));
    if (!file) return call.Return(E_POINTER);
    *file = nullptr;
    if (call.Faulted()) return call.Fault();
    auto folder = model_->Folder(id_);
    if (!folder || !source || !*source || !newName) return call.Return(E_INVALIDARG);
    const std::wstring sourcePath = source;
    const std::size_t slash = sourcePath.find_last_of(L'\\');
    // For the source C:\in\part.txt the text after the last backslash is part.txt, so a newName of
    // part.txt passes and other.txt gives E_INVALIDARG. A source with no backslash is refused too,
    // and the npos test must come first because npos + 1 wraps to 0.
    if (slash == std::wstring::npos || !SamePath(sourcePath.substr(slash + 1), newName))
        return call.Return(E_INVALIDARG);
    // Denial is judged on the target folder's path, not on the source, and before the model is
    // asked to change anything.
    if (model_->IsDenied(folder->localPath)) return call.Return(kVdxPermissionDenied);
    long fileId = 0, folderId = 0;
    HRESULT hr = model_->AddLocalFile(sourcePath, folder->localPath, true, &fileId, &folderId);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateFileObject(model_, log_, fileId, file));
}

// Answers for the folder itself when objectId is 0, or for a file directly inside it otherwise.
// The answer rests on IsDenied for that path; the permission value is logged but does not change
// the result.
STDMETHODIMP FolderObject::HasPermission(long permission, long objectId, VARIANT_BOOL* granted) {
    LoggedCall call(*log_, L"IVdxFolder::HasPermission",
                    JoinArgs({ArgNumber(id_), ArgNumber(permission), ArgNumber(objectId)}));
    if (!granted) return call.Return(E_POINTER);
    *granted = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    std::wstring path = model_->Folder(id_)->localPath;
    if (objectId != 0) {
        auto file = model_->File(objectId);
        if (!file || file->folderId != id_) return call.Return(kNotFound);
        path = file->localPath;
    }
    *granted = model_->IsDenied(path) ? VARIANT_FALSE : VARIANT_TRUE;
    return call.Return(S_OK);
}

STDMETHODIMP FolderObject::GetSubFolder(BSTR name, IVdxFolder** folder) {
    LoggedCall call(*log_, L"IVdxFolder::GetSubFolder", JoinArgs({ArgNumber(id_), ArgText(name)}));
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!name) return call.Return(E_INVALIDARG);
    // The model reports a missing child as id 0, which becomes kVdxFolderNotFound because a folder
    // object must not be created for an id that does not exist.
    long found = model_->SubFolderId(id_, std::wstring(name, SysStringLen(name)));
    if (found == 0) return call.Return(kVdxFolderNotFound);
    return call.Return(CreateFolderObject(model_, log_, found, folder));
}

STDMETHODIMP FolderObject::AddSubFolder(long, BSTR name, long flags, IVdxFolder** folder) {
    LoggedCall call(*log_, L"IVdxFolder::AddSubFolder",
                    JoinArgs({ArgNumber(id_), ArgText(name), ArgNumber(flags)}));
    if (!folder) return call.Return(E_POINTER);
    *folder = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!name) return call.Return(E_INVALIDARG);
    long added = 0;
    HRESULT hr = model_->AddSubFolder(id_, std::wstring(name, SysStringLen(name)), &added);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateFolderObject(model_, log_, added, folder));
}

// Unlike AddLocalFile, this takes the name separately from the source path and returns the new id
// rather than an object. The two strings need only be non-null here; further checks and the result
// code are left to the model.
STDMETHODIMP FolderObject::AddFileCopy(long, BSTR sourcePath, BSTR name, long flags, long* fileId) {
    LoggedCall call(*log_, L"IVdxFolder::AddFileCopy",
                    JoinArgs({ArgNumber(id_), ArgText(sourcePath), ArgText(name), ArgNumber(flags)}));
    if (!fileId) return call.Return(E_POINTER);
    *fileId = 0;
    if (call.Faulted()) return call.Fault();
    if (!sourcePath || !name) return call.Return(E_INVALIDARG);
    return call.Return(model_->AddFileCopy(id_, std::wstring(sourcePath, SysStringLen(sourcePath)),
                                           std::wstring(name, SysStringLen(name)), fileId));
}

// ---- file

void FileObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP FileObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxFile::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = id_;
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxFile::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    if (!file) return call.Return(kNotFound);
    return call.Return(CopyText(file->name, name));
}

STDMETHODIMP FileObject::GetCurrentVersion(long* version) {
    LoggedCall call(*log_, L"IVdxFile::GetCurrentVersion", ArgNumber(id_));
    if (!version) return call.Return(E_POINTER);
    *version = 0;
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    if (!file) return call.Return(kNotFound);
    *version = file->version;
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::GetParentFolderId(long* folderId) {
    LoggedCall call(*log_, L"IVdxFile::GetParentFolderId", ArgNumber(id_));
    if (!folderId) return call.Return(E_POINTER);
    *folderId = 0;
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    if (!file) return call.Return(kNotFound);
    *folderId = file->folderId;
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::IsLocked(VARIANT_BOOL* locked) {
    LoggedCall call(*log_, L"IVdxFile::IsLocked", ArgNumber(id_));
    if (!locked) return call.Return(E_POINTER);
    *locked = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    // The lookup separates a missing file, which gives kNotFound, from an existing one that is not
    // checked out, which gives S_OK and VARIANT_FALSE.
    if (!model_->File(id_)) return call.Return(kNotFound);
    *locked = model_->IsCheckedOut(id_) ? VARIANT_TRUE : VARIANT_FALSE;
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::GetLockedBy(BSTR* user, BSTR* computer) {
    LoggedCall call(*log_, L"IVdxFile::GetLockedBy", ArgNumber(id_));
    if (!user || !computer) return call.Return(E_POINTER);
    *user = nullptr;
    *computer = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    // Holds the user name until the computer name has been copied, so a failed second copy frees
    // the first and the caller never owns just one of the two strings.
    _bstr_t userText;
    HRESULT hr = CopyText(model_->CheckedOutUser(id_), userText.GetAddress());
    if (SUCCEEDED(hr)) hr = CopyText(model_->CheckedOutComputer(id_), computer);
    if (FAILED(hr)) return call.Return(hr);
    *user = userText.Detach();
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::GetLockedByUserId(long* userId) {
    LoggedCall call(*log_, L"IVdxFile::GetLockedByUserId", ArgNumber(id_));
    if (!userId) return call.Return(E_POINTER);
    *userId = 0;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    // A file that is not checked out is a success with user id 0. A file held by a user whose name
    // has no id gives kNotFound instead, so 0 together with S_OK means "not locked".
    if (!model_->IsCheckedOut(id_)) return call.Return(S_OK);
    long id = model_->UserIdByName(model_->CheckedOutUser(id_));
    if (id == 0) return call.Return(kNotFound);
    *userId = id;
    return call.Return(S_OK);
}

// Checks the file out for the model's own user and computer. A false result from the model is
// reported as kVdxCheckedOutByOther; the folder id and flags are only logged.
STDMETHODIMP FileObject::CheckOut(long folderId, long, long flags) {
    LoggedCall call(*log_, L"IVdxFile::CheckOut",
                    JoinArgs({ArgNumber(id_), ArgNumber(folderId), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    bool mine = model_->CheckOutFile(id_, model_->UserName(), model_->ComputerName());
    return call.Return(mine ? S_OK : kVdxCheckedOutByOther);
}

STDMETHODIMP FileObject::GetLocalPath(long folderId, BSTR* path) {
    LoggedCall call(*log_, L"IVdxFile::GetLocalPath", JoinArgs({ArgNumber(id_), ArgNumber(folderId)}));
    if (!path) return call.Return(E_POINTER);
    *path = nullptr;
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    if (!file) return call.Return(kNotFound);
    return call.Return(CopyText(file->localPath, path));
}

// Compares the local copy with the requested version, not necessarily with the newest one. If the
// latest is 5 and the local copy is 3, asking about 3 gives true, while asking about 0 resolves to
// 5 and gives false.
STDMETHODIMP FileObject::IsLocalCopyCurrent(VARIANT version, VARIANT_BOOL* current) {
    LoggedCall call(*log_, L"IVdxFile::IsLocalCopyCurrent", JoinArgs({ArgNumber(id_), ArgVariant(version)}));
    if (!current) return call.Return(E_POINTER);
    *current = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    long number = 0;
    HRESULT hr = ResolveVersion(*model_, id_, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    *current = model_->LocalVersion(id_) == number ? VARIANT_TRUE : VARIANT_FALSE;
    return call.Return(S_OK);
}

// Resolves the version first so that WriteLocalCopy receives a real version number, never the 0 or
// negative value that stands for the latest. Folder id, flags and comment are logged but do not
// affect what is written.
STDMETHODIMP FileObject::GetFile(long, long folderId, VARIANT version, long flags, BSTR comment) {
    LoggedCall call(*log_, L"IVdxFile::GetFile",
                    JoinArgs({ArgNumber(id_), ArgNumber(folderId), ArgVariant(version), ArgNumber(flags),
                              ArgText(comment)}));
    if (call.Faulted()) return call.Fault();
    long number = 0;
    HRESULT hr = ResolveVersion(*model_, id_, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(model_->WriteLocalCopy(id_, number));
}

STDMETHODIMP FileObject::GetVariableReader(long flags, IUnknown** reader) {
    LoggedCall call(*log_, L"IVdxFile::GetVariableReader", JoinArgs({ArgNumber(id_), ArgNumber(flags)}));
    if (!reader) return call.Return(E_POINTER);
    *reader = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    // As in GetObjectById, the typed local bridges to the IUnknown output, and its reference
    // passes to the caller.
    IVdxVariableReader* made = nullptr;
    HRESULT hr = CreateVariableReaderObject(model_, log_, id_, &made);
    *reader = made;
    return call.Return(hr);
}

STDMETHODIMP FileObject::GetLocalCopy(long folderId, long version, BSTR* localPath) {
    LoggedCall call(*log_, L"IVdxFile::GetLocalCopy",
                    JoinArgs({ArgNumber(id_), ArgNumber(folderId), ArgNumber(version)}));
    if (!localPath) return call.Return(E_POINTER);
    *localPath = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(E_NOTIMPL);
}

STDMETHODIMP FileObject::Rename(BSTR newName) {
    LoggedCall call(*log_, L"IVdxFile::Rename", JoinArgs({ArgNumber(id_), ArgText(newName)}));
    if (call.Faulted()) return call.Fault();
    return call.Return(E_NOTIMPL);
}

STDMETHODIMP FileObject::Move(long fromFolderId, long toFolderId) {
    LoggedCall call(*log_, L"IVdxFile::Move",
                    JoinArgs({ArgNumber(id_), ArgNumber(fromFolderId), ArgNumber(toFolderId)}));
    if (call.Faulted()) return call.Fault();
    return call.Return(E_NOTIMPL);
}

STDMETHODIMP FileObject::Delete(long folderId) {
    LoggedCall call(*log_, L"IVdxFile::Delete", JoinArgs({ArgNumber(id_), ArgNumber(folderId)}));
    if (call.Faulted()) return call.Fault();
    return call.Return(E_NOTIMPL);
}

STDMETHODIMP FileObject::GetLatestRevision(BSTR* revision) {
    LoggedCall call(*log_, L"IVdxFile::GetLatestRevision", ArgNumber(id_));
    if (!revision) return call.Return(E_POINTER);
    *revision = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    return call.Return(CopyText(model_->LatestRevision(id_), revision));
}

// Builds a zero-based array of strings that the caller owns and must destroy. A file without
// configurations gives an empty array and S_OK, not a null pointer.
STDMETHODIMP FileObject::GetConfigurations(SAFEARRAY** names) {
    LoggedCall call(*log_, L"IVdxFile::GetConfigurations", ArgNumber(id_));
    if (!names) return call.Return(E_POINTER);
    *names = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    const std::vector<std::wstring> configurations = model_->Configurations(id_);
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(configurations.size()));
    if (!array) return call.Return(E_OUTOFMEMORY);
    for (LONG i = 0; i < static_cast<LONG>(configurations.size()); ++i) {
        // SafeArrayPutElement stores its own copy of the string, so this temporary can be freed at
        // the end of each turn.
        _bstr_t name(configurations[i].c_str());
        HRESULT hr = SafeArrayPutElement(array, &i, static_cast<BSTR>(name));
        if (FAILED(hr)) {
            // Destroying the array also frees the strings already put into it, and *names is still
            // null at this point, so nothing is left for the caller to release.
            SafeArrayDestroy(array);
            return call.Return(hr);
        }
    }
    *names = array;
    return call.Return(S_OK);
}

STDMETHODIMP FileObject::GetCardValue(BSTR variable, BSTR configuration, VARIANT* value) {
    LoggedCall call(*log_, L"IVdxFile::GetCardValue",
                    JoinArgs({ArgNumber(id_), ArgText(variable), ArgText(configuration)}));
    if (!value) return call.Return(E_POINTER);
    // VariantInit only marks the variant as empty and does not release what it held, so callers
    // must pass a fresh or already cleared variant. It also makes every later early return leave a
    // valid, empty value.
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    if (!variable) return call.Return(E_INVALIDARG);
    if (!model_->File(id_)) return call.Return(kNotFound);
    std::optional<long> variableId = model_->VariableId(std::wstring(variable, SysStringLen(variable)));
    if (!variableId) return call.Return(kVdxUnknownVariable);
    std::wstring inConfiguration =
        configuration ? std::wstring(configuration, SysStringLen(configuration)) : L"";
    auto found = model_->CardValueById(id_, 0, *variableId, inConfiguration);
    // The variable exists but has no value for this configuration. S_FALSE with an empty variant
    // keeps this apart from an unknown variable, which is an error.
    if (!found) return call.Return(S_FALSE);
    // VariantCopy makes a copy for the caller, including any string, so it does not depend on the
    // lifetime of the local result.
    return call.Return(VariantCopy(value, &*found));
}

STDMETHODIMP FileObject::GetCurrentRevision(BSTR* revision) {
    LoggedCall call(*log_, L"IVdxFile::GetCurrentRevision", ArgNumber(id_));
    if (!revision) return call.Return(E_POINTER);
    *revision = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    return call.Return(CopyText(model_->Revision(id_, 0), revision));
}

STDMETHODIMP FileObject::GetCurrentState(IVdxState** state) {
    LoggedCall call(*log_, L"IVdxFile::GetCurrentState", ArgNumber(id_));
    if (!state) return call.Return(E_POINTER);
    *state = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    long stateId = model_->StateId(id_, 0);
    // State id 0 means the model has no state for the file, so no state object is made and the
    // caller gets S_FALSE with a null pointer.
    if (stateId == 0) return call.Return(S_FALSE);
    return call.Return(CreateStateObject(model_, log_, stateId, state));
}

STDMETHODIMP FileObject::GetVersionHistory(IVdxVersionHistory** history) {
    LoggedCall call(*log_, L"IVdxFile::GetVersionHistory", ArgNumber(id_));
    if (!history) return call.Return(E_POINTER);
    *history = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    return call.Return(CreateVersionHistoryObject(model_, log_, id_, history));
}

STDMETHODIMP FileObject::GetCardEnumerator(BSTR reserved, IVdxCardEnumerator** enumerator) {
    LoggedCall call(*log_, L"IVdxFile::GetCardEnumerator", JoinArgs({ArgNumber(id_), ArgText(reserved)}));
    if (!enumerator) return call.Return(E_POINTER);
    *enumerator = nullptr;
    if (call.Faulted()) return call.Fault();
    // The latest version serves both as the existence check and as the version given to the
    // enumerator. It is read once, when the enumerator is created.
    long latest = model_->LatestVersion(id_);
    if (latest == 0) return call.Return(kNotFound);
    return call.Return(CreateCardEnumeratorObject(model_, log_, id_, latest, enumerator));
}

STDMETHODIMP FileObject::GetConfigurationList(VARIANT version, IVdxStringList** names) {
    LoggedCall call(*log_, L"IVdxFile::GetConfigurationList",
                    JoinArgs({ArgNumber(id_), ArgVariant(version)}));
    if (!names) return call.Return(E_POINTER);
    *names = nullptr;
    if (call.Faulted()) return call.Fault();
    long number = 0;
    HRESULT hr = ResolveVersion(*model_, id_, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    // The version has been resolved, so the model is asked about a concrete number and a missing
    // file has already ended as kNotFound. The vector is a temporary handed straight to the list
    // object.
    return call.Return(CreateStringListObject(log_, id_, model_->ConfigurationList(id_, number), names));
}

STDMETHODIMP FileObject::CheckIn(long, BSTR comment, long flags, IVdxUnlockOpCallback* callback) {
    constexpr long kOverwriteLatest = 0x40;
    LoggedCall call(*log_, L"IVdxFile::CheckIn",
                    JoinArgs({ArgNumber(id_), ArgText(comment), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    const std::wstring text = comment ? std::wstring(comment, SysStringLen(comment)) : std::wstring();
    // A missing file is not rejected here; folder id 0 is passed and CheckInVaultFile decides the
    // result. The flag test picks out a single bit, so flags of 0x41 request the overwrite and
    // 0x01 does not, and other bits have no effect.
    return call.Return(CheckInVaultFile(*model_, id_, file ? file->folderId : 0, text,
                                        (flags & kOverwriteLatest) != 0, callback));
}

}  // namespace standin

namespace standin {

STDMETHODIMP FileObject::GetLockedInFolderId(long* folderId) {
    LoggedCall call(*log_, L"IVdxFile::GetLockedInFolderId", ArgNumber(id_));
    if (!folderId) return call.Return(E_POINTER);
    *folderId = 0;
    if (call.Faulted()) return call.Fault();
    if (!model_->File(id_)) return call.Return(kNotFound);
    *folderId = model_->CheckedOutFolderId(id_);
    return call.Return(S_OK);
}

// Writes a version to the file's usual local place. The destination and new name cannot redirect
// the copy: they are only compared with what the model already holds, and a mismatch fails before
// anything is written.
STDMETHODIMP FileObject::GetLocalVersion(long, VARIANT version, VARIANT destination, long flags,
                                         BSTR newName) {
    LoggedCall call(*log_, L"IVdxFile::GetLocalVersion",
                    JoinArgs({ArgNumber(id_), ArgVariant(version), ArgVariant(destination), ArgNumber(flags),
                              ArgText(newName)}));
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    if (!file) return call.Return(kNotFound);
    // The variant's type must match exactly, with no conversion: a VT_I4 has to equal the file's
    // folder id, or a VT_BSTR has to be the file's local path. With folder id 12, the number 12
    // passes, but the string "12" is compared as a path.
    const bool toFolder = V_VT(&destination) == VT_I4 && V_I4(&destination) == file->folderId;
    const bool toPath = V_VT(&destination) == VT_BSTR && V_BSTR(&destination) &&
                        SamePath(V_BSTR(&destination), file->localPath);
    if (!toFolder && !toPath) return call.Return(E_INVALIDARG);
    // A null or empty new name means "keep the name". Otherwise it must match the current name,
    // because WriteLocalCopy is given no name to write under.
    if (newName && *newName && !SamePath(newName, file->name)) return call.Return(E_INVALIDARG);
    long number = 0;
    HRESULT hr = ResolveVersion(*model_, id_, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(model_->WriteLocalCopy(id_, number));
}

STDMETHODIMP FileObject::RenameInVault(long, BSTR newName, long flags) {
    LoggedCall call(*log_, L"IVdxFile::RenameInVault",
                    JoinArgs({ArgNumber(id_), ArgText(newName), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    if (!newName) return call.Return(E_INVALIDARG);
    // There is no lookup before this call, so the result for a missing file, like any rule about
    // the new name, comes from the model.
    return call.Return(model_->RenameFile(id_, newName));
}

STDMETHODIMP FileObject::UndoCheckOut(long, long flags) {
    LoggedCall call(*log_, L"IVdxFile::UndoCheckOut", JoinArgs({ArgNumber(id_), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    return call.Return(model_->UndoCheckOut(id_));
}

STDMETHODIMP FileObject::MoveToFolder(long, long fromFolderId, long toFolderId, long flags) {
    LoggedCall call(
        *log_, L"IVdxFile2::MoveToFolder",
        JoinArgs({ArgNumber(id_), ArgNumber(fromFolderId), ArgNumber(toFolderId), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    auto file = model_->File(id_);
    // The caller must name the folder the file is in now. If the file has moved since the caller
    // last looked, the ids differ and the call stops with kNotFound instead of moving it from
    // somewhere unexpected.
    if (!file || file->folderId != fromFolderId) return call.Return(kNotFound);
    return call.Return(model_->MoveFileToFolder(id_, toFolderId));
}

}  // namespace standin
