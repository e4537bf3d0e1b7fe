#include "FileCommands.h"

#include <comutil.h>

#include "ActionData.h"
#include "CmdVaultHelpers.h"
#include "CommandFields.h"
#include "CommandVault.h"
#include "ConfinedPath.h"
#include "MakerLibraries.h"
#include "Registry.h"
#include "TempotraceClient.h"
#include "TextFieldsDlg.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

constexpr wchar_t kNamespaceKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Namespace";
constexpr wchar_t kClearDuplicateVarsValue[] = L"ClearDuplicateVarsForDispatch";
// The host's flags, passed as the client expects them.
constexpr long kAddFileFlags = 1;
constexpr long kClearDuplicateVarsFlag = 16;
constexpr long kLatestVersion = 0;
constexpr long kGetLocalCopyFlags = 1;
constexpr long kDeleteFileFlags = 1;
constexpr long kAddFolderFlags = 0;
constexpr int kRecorderKind = 8;

CString CopyFileError() { return DispatchText(109, L"Error copying file"); }
CString CreateFolderError() { return DispatchText(95, L"Error creating folder"); }
CString Cause() { return DispatchText(179, L"Cause:"); }

// The text before the last "\" (empty without one) and the text after it (all of it without one).
CString FolderPart(const CString& path) {
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? CString() : path.Left(slash);
}
CString NamePart(const CString& path) { return path.Mid(path.ReverseFind(L'\\') + 1); }
bool HasFolderPart(const CString& path) { return path.Find(L'\\') >= 0; }

bool ExistsOnDisk(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The message of a failed file-system call: the heading, and when the system can tell why,
// " : " + the path + "\n" + its message.
void ShowDiskError(const ActionData& context, CString text, const CString& path, DWORD error) {
    const CString reason = SystemMessage(error);
    if (!reason.IsEmpty()) text += L" : " + path + L"\n" + reason;
    ShowWarning(context, text);
}

// On unless the user's setting reads 0.
bool ClearDuplicateVarsForDispatch() {
    Registry key;
    DWORD value = 0;
    if (!key.Open(HKEY_CURRENT_USER, kNamespaceKey, KEY_READ, false)) return true;
    if (!key.GetDWORD(kClearDuplicateVarsValue, value)) return true;
    return value != 0;
}

// A name without a folder names a file of the current folder; it stays as it is when the
// folder or its path cannot be had.
CString InCurrentFolder(const ActionData& context, const CString& name) {
    ComPtr<IVdxFolder> folder;
    CString path;
    if (FAILED(FolderById(context, context.currentFolderId, folder)) || !FolderLocalPath(folder, &path))
        return name;
    return path + L"\\" + name;
}

// A name without a folder names a file of the process's current directory, when that can be read.
CString InCurrentDirectory(const CString& name) {
    wchar_t directory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) return name;
    return CString(directory) + L"\\" + name;
}

// A vault file whose local copy is missing is fetched first; what the fetch answers shows in the
// copy. False (reported) when the lookup succeeds without a file.
bool FetchMissingLocalCopy(const ActionData& context, const CString& source) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    const HRESULT found = FileByPath(context, source, file, parent);
    if (found == kNoObject) {
        ShowVaultError(context, CopyFileError(), found, Cause());
        return false;
    }
    if (found == S_OK && !ExistsOnDisk(source))
        file->GetLocalVersion(HostWindow(context), _variant_t(kLatestVersion), _variant_t(source.GetString()),
                              kGetLocalCopyFlags, _bstr_t(L""));
    return true;
}

bool CopyIntoVault(const ActionData& context, IVdxFolder* folder, const CString& source,
                   const CString& name) {
    const long flags =
        ClearDuplicateVarsForDispatch() ? kAddFileFlags | kClearDuplicateVarsFlag : kAddFileFlags;
    long fileId = 0;
    const HRESULT added = folder->AddFileCopy(HostWindow(context), _bstr_t(source.GetString()),
                                              _bstr_t(name.GetString()), flags, &fileId);
    if (added == S_OK) return true;
    ShowVaultError(context, CopyFileError(), added, Cause());
    return false;
}

bool CopyOnDisk(const ActionData& context, const CString& source, CString target) {
    if (target.Right(1) == L"\\") target += NamePart(source);
    if (CopyFileW(source, target, FALSE)) return true;
    const DWORD error = GetLastError();  // before the text lookup sets another
    ShowDiskError(context, CopyFileError(), source, error);
    return false;
}

bool DeleteFromVault(ActionData& context, const CString& path) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> parent;
    long fileId = 0;
    if (FileByPath(context, path, file, parent) != S_OK || FAILED(file->GetId(&fileId)) ||
        FAILED(parent->RemoveFile(HostWindow(context), fileId, kDeleteFileFlags)))
        return false;
    TempotraceClient recorder;
    if (recorder.IsEnabled())
        recorder.Recorder()->ReportFilesDeleted(L"Deleting file through Dispatch",
                                                TempotracePaths{path.GetString()},
                                                CmdVaultHelpers::RootFolderPath(&context).GetString(), true);
    return true;
}

bool DeleteFromDisk(const CString& path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesW(path, writable ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    return DeleteFileW(path) != FALSE;
}

// Only a missing sub-folder leads to the add; an existing one is no change. Every other answer
// of the lookup is reported. The recorder learns of an added folder by its parent's path.
bool CreateInVault(ActionData& context, IVdxFolder* parent, const CString& parentPath, const CString& name) {
    ComPtr<IVdxFolder> existing;
    HRESULT hr = parent->GetSubFolder(_bstr_t(name.GetString()), &existing);
    if (hr != E_VDX_FOLDER_NOT_FOUND) {
        if (SUCCEEDED(hr)) return true;
        ShowVaultError(context, CreateFolderError(), hr);
        return false;
    }
    ComPtr<IVdxFolder> added;
    hr = parent->AddSubFolder(HostWindow(context), _bstr_t(name.GetString()), kAddFolderFlags, &added);
    if (FAILED(hr)) {
        ShowVaultError(context, CreateFolderError(), hr);
        return false;
    }
    RequestRefresh(context);
    TempotraceClient recorder;
    if (recorder.IsEnabled())
        recorder.Recorder()->ReportFolderAdded(L"Add new folder through dispatch", parentPath.GetString(),
                                               CmdVaultHelpers::RootFolderPath(&context).GetString(),
                                               kRecorderKind);
    return true;
}

// Only the last level is made; something that exists there already is left as it is.
bool CreateOnDisk(const ActionData& context, const CString& path) {
    if (ExistsOnDisk(path) || CreateDirectoryW(path, nullptr)) return true;
    ShowWarning(context, CreateFolderError());
    return false;
}

// The source and the target of a command, expanded as confined paths; false when one is refused.
bool ExpandPaths(const SourceTargetCmd& command, ActionData* context, CString* source, CString* target) {
    VarHandler variables(context);
    return ExpandConfinedPath(variables, command.GetSource(), context->parentWindow, source) &&
           ExpandConfinedPath(variables, command.GetTarget(), context->parentWindow, target);
}

}  // namespace

// --- CmdCopyFile

CmdCopyFile::CmdCopyFile(Action* owner)
    : SourceTargetCmd(TypeCopyFile, owner, DispatchText(108, L"Copy file"), L" => ") {}

bool CmdCopyFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CCopyFileDlg dialog(GetSource(), GetTarget(), GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Source(), dialog.Target());
    return true;
}

bool CmdCopyFile::Run(ActionData* context) {
    CString source;
    CString target;
    if (!ExpandPaths(*this, context, &source, &target)) return false;
    if (!HasFolderPart(source)) source = InCurrentFolder(*context, source);
    if (!FetchMissingLocalCopy(*context, source)) return false;
    if (!HasFolderPart(target)) target = InCurrentDirectory(target);

    ComPtr<IVdxFolder> folder;
    const HRESULT found = FolderByPath(*context, FolderPart(target), folder);
    if (FAILED(found)) {
        // Without the folder there is no telling where the copy would go.
        ShowVaultError(*context, CopyFileError(), found, Cause());
        return false;
    }
    const bool copied = found == S_FALSE ? CopyOnDisk(*context, source, target)
                                         : CopyIntoVault(*context, folder, source, NamePart(target));
    RequestRefresh(*context);
    return copied;
}

// --- CmdDeleteFile

CmdDeleteFile::CmdDeleteFile(Action* owner)
    : Cmd(TypeDeleteFile, owner, DispatchText(23, L"Delete file"), DispatchText(24, L"Deletes a file")) {}

bool CmdDeleteFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CDeleteFileDlg dialog(path_, fromVault_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Path(), dialog.fromVault);
    return true;
}

void CmdDeleteFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, path_);
    SerializeFlag(archive, fromVault_);
}

// A deletion that fails says nothing; only the refused path is told.
bool CmdDeleteFile::Run(ActionData* context) {
    VarHandler variables(context);
    CString path;
    if (!ExpandConfinedPath(variables, path_, context->parentWindow, &path)) return false;
    const bool deleted = fromVault_ ? DeleteFromVault(*context, path) : DeleteFromDisk(path);
    if (deleted) RequestRefresh(*context);
    return deleted;
}

void CmdDeleteFile::Set(const wchar_t* path, bool fromVault) {
    path_ = path;
    fromVault_ = fromVault;
    SetText(BuildText());
}

CString CmdDeleteFile::BuildText() const {
    CString text = DispatchText(25, L"DELETE ") + path_;
    if (fromVault_) text += DispatchText(113, L" FROM_VAULT");
    return text;
}

// --- CmdCreateFolder

CmdCreateFolder::CmdCreateFolder(Action* owner)
    : PathCmd(TypeCreateFolder, owner, DispatchText(94, L"Create folder")) {}

bool CmdCreateFolder::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CCreateFolderDlg dialog(GetPath(), GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Path());
    return true;
}

bool CmdCreateFolder::Run(ActionData* context) {
    VarHandler variables(context);
    CString path;
    if (!ExpandConfinedPath(variables, GetPath(), context->parentWindow, &path)) return false;
    const CString parentPath = FolderPart(path);
    ComPtr<IVdxFolder> parent;
    const HRESULT found = parentPath.IsEmpty() ? FolderById(*context, context->currentFolderId, parent)
                                               : FolderByPath(*context, parentPath, parent);
    if (found == S_FALSE) return CreateOnDisk(*context, path);
    if (FAILED(found)) {
        ShowVaultError(*context, CreateFolderError(), found);
        return false;
    }
    // The current folder is named by its id only; the recorder is told its path.
    CString receiving = parentPath;
    if (receiving.IsEmpty()) FolderLocalPath(parent, &receiving);
    return CreateInVault(*context, parent, receiving, NamePart(path));
}
