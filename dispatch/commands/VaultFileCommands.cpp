/*
 * Gets, checks out, moves and renames single files and moves folders, starting from stored paths
 * whose variables are expanded at each run. The vault commands look up objects by path, go on with
 * the ids and interfaces these give, and show a failed vault call under the command's own heading
 * before they return false. A file move first finds out which sides lie in the vault and then
 * takes the disk route or the vault route. Moves and renames are reported to the optional recorder
 * only after they have succeeded.
 */
#include "VaultFileCommands.h"

#include <string>

#include "ActionData.h"
#include "CmdVaultHelpers.h"
#include "ComPtr.h"
#include "CommandFields.h"
#include "ConfinedPath.h"
#include "MakerLibraries.h"
#include "TempotraceClient.h"
#include "TextFieldsDlg.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

// The file was checked out in another way than by this user into this folder on this computer.
constexpr HRESULT kFileIsLocked = static_cast<HRESULT>(0x80040211);  // E_VDX_FILE_IS_LOCKED
constexpr int kRecorderKind = 8;

// The vault calls take the window as a long. Windows keeps the significant part of a window handle
// within 32 bits, so the cut loses nothing in a 64-bit process either.
long WindowArgument(ActionData* context) {
    return static_cast<long>(reinterpret_cast<LONG_PTR>(context->parentWindow));
}

std::wstring Wide(const CString& text) { return std::wstring(text.GetString()); }

// The vault file at the path with its parent folder: S_OK only with both objects (a success
// without them answers E_POINTER), else the vault's answer.
HRESULT LookUpFile(ActionData* context, const CString& path, ComPtr<IVdxFile>& file,
                   ComPtr<IVdxFolder>& folder) {
    // Other success codes such as S_FALSE pass through unchanged, and only S_OK promises both
    // objects. Callers therefore compare with S_OK before they use either; SUCCEEDED would let a
    // null pointer through.
    HRESULT hr = context->vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder);
    return hr == S_OK && (!file || !folder) ? E_POINTER : hr;
}

// A path split at its last backslash: the folder part keeps the backslash; without one the
// folder part is empty and the whole text is the name.
struct SplitPath {
    CString folder;
    CString name;
    explicit SplitPath(const CString& path) {
        // Without a backslash ReverseFind gives -1, so Left(0) is empty and Mid(0) is the whole
        // text. For "C:\a\b.txt" slash is 4, the folder "C:\a\" and the name "b.txt". A path that
        // ends in a backslash has an empty name, which a move reads as "keep the name".
        const int slash = path.ReverseFind(L'\\');
        folder = path.Left(slash + 1);
        name = path.Mid(slash + 1);
    }
    CString Full() const { return folder + name; }
};

}  // namespace

// --- CmdGetFile

CmdGetFile::CmdGetFile(Action* owner) : Cmd(TypeGetFile, owner, DispatchText(140, L"Get file"), CString()) {}

// The editor asks the other way round (only when missing); its radio index 1 is this flag. The
// negation is a logical one, so that an unchanged OK gives the flag back as it was.
bool CmdGetFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CGetFileDlg dialog(path_, !refreshOlder_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Path(), dialog.radioIndex == 1);
    return true;
}

void CmdGetFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, path_);
    SerializeFlag(archive, refreshOlder_);
}

bool CmdGetFile::Run(ActionData* context) {
    if (!context || !context->vault) return false;
    const CString heading = DispatchText(141, L"Error getting file");
    VarHandler variables(context);
    const CString path = variables.ExpandString(path_, false);
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    // The lookup comes before the test for a local copy, so a path that the vault does not know
    // fails even when a file lies there on the disk.
    HRESULT hr = LookUpFile(context, path, file, folder);
    if (hr != S_OK) {
        CmdVaultHelpers::ReportVaultError(context, heading, hr);
        return false;
    }
    // A local copy (or anything else at the path) is enough unless older copies are refreshed.
    if (!refreshOlder_ && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
    long folderId = 0;
    hr = folder->GetId(&folderId);
    if (SUCCEEDED(hr))
        hr = file->GetLocalVersion(WindowArgument(context), _variant_t(0L), _variant_t(folderId), 1,
                                   _bstr_t(L""));
    if (FAILED(hr)) {
        CmdVaultHelpers::ReportVaultError(context, heading, hr);
        return false;
    }
    // Reached only after the vault was asked for the version; the early return for an existing
    // local copy leaves the flag alone.
    if (context->action) context->action->refresh = true;
    return true;
}

void CmdGetFile::Set(const wchar_t* path, bool refreshOlder) {
    path_ = path;
    refreshOlder_ = refreshOlder;
    SetText(BuildText());
}

// --- CmdLockFile

CmdLockFile::CmdLockFile(Action* owner)
    : PathCmd(TypeLockFile, owner, DispatchText(103, L"Check out file")) {}

bool CmdLockFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CLockFileDlg dialog(GetPath(), GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Path());
    return true;
}

bool CmdLockFile::Run(ActionData* context) {
    if (!context || !context->vault) return false;
    const CString heading = DispatchText(104, L"Error checking out file");
    VarHandler variables(context);
    const CString path = variables.ExpandString(GetPath(), false);
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = LookUpFile(context, path, file, folder);
    long folderId = 0;
    if (hr == S_OK) hr = folder->GetId(&folderId);
    if (hr != S_OK) {
        CmdVaultHelpers::ReportVaultError(context, heading, hr);
        return false;
    }
    bool keep = false;
    // Only a run before a state change asks for the check-out state. Not checked out leads to a
    // normal check-out, checked out here keeps the file as it is, and checked out in another way
    // ends the command before CheckOut is called. At other times keep stays false and CheckOut
    // itself decides.
    if (context->beforeStateChange) {
        // A file that the user has checked out here before the state change stays so, and the
        // check-in command of this run leaves it checked out.
        bool checkedOut = false, checkedOutHere = false;
        if (!CmdVaultHelpers::GetCheckOutState(context, folder, file, path, &checkedOut, &checkedOutHere))
            return false;
        if (checkedOut && !checkedOutHere) {
            CmdVaultHelpers::ReportVaultError(context, heading, kFileIsLocked);
            return false;
        }
        keep = checkedOutHere;
    }
    if (keep) {
        if (context->action) context->action->keptCheckedOut = true;
    } else if (FAILED(hr = file->CheckOut(folderId, WindowArgument(context), 0))) {
        CmdVaultHelpers::ReportVaultError(context, heading, hr);
        return false;
    }
    // Also runs for a file that was kept, so both ways to a checked-out file end with the same
    // report and refresh.
    CmdVaultHelpers::ReportCheckOut(context, path);
    if (context->action) context->action->refresh = true;
    return true;
}

// --- CmdMoveFile

CmdMoveFile::CmdMoveFile(Action* owner)
    : SourceTargetCmd(TypeMoveFile, owner, DispatchText(98, L"Move file"), L" -> ") {}

bool CmdMoveFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CMoveFileDlg dialog(GetSource(), GetTarget(), GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.OldPath(), dialog.NewPath());
    return true;
}

namespace {

// "Error moving/renaming file", with " : " + the path + "\n" + the system's message for the
// last error when the system has one.
void ShowFileSystemError(ActionData* context, const CString& heading, const CString& path, DWORD error) {
    CString text = heading;
    // The size passed below counts characters, not bytes. System messages can hold placeholders
    // such as %1, and no arguments are supplied, so FormatMessageW must be told to ignore them.
    // When it returns 0 the heading is shown alone.
    wchar_t message[1024] = {};
    if (error != ERROR_SUCCESS && FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                                 nullptr, error, 0, message, 1024, nullptr) > 0)
        text += L" : " + path + L"\n" + message;
    ShowMessage(context->parentWindow, text, kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The local path of the run's current folder + "\", or empty when the vault cannot give it.
CString CurrentFolderPart(ActionData* context) {
    ComPtr<IUnknown> object;
    ComPtr<IVdxFolder> folder;
    _bstr_t path;
    // The conditions rely on their order: each one uses an object only after the one before has
    // shown that it is there. The backslash is added because the result stands in for SplitPath's
    // folder part, which ends with one.
    if (context->vault->GetObjectById(2, context->currentFolderId, &object) != S_OK || !object ||
        FAILED(object->QueryInterface(__uuidof(IVdxFolder), reinterpret_cast<void**>(&folder))) || !folder ||
        FAILED(folder->GetLocalPath(path.GetAddress())) || !static_cast<const wchar_t*>(path))
        return CString();
    return CString(static_cast<const wchar_t*>(path)) + L"\\";
}

// The vault folder at the path: S_OK with it, S_FALSE or an error when it is none; a success
// without the object is E_POINTER.
HRESULT LookUpFolder(ActionData* context, const CString& path, ComPtr<IVdxFolder>& folder) {
    HRESULT hr = context->vault->GetFolderFromPath(_bstr_t(path.GetString()), &folder);
    return hr == S_OK && !folder ? E_POINTER : hr;
}

}  // namespace

// Missing parts of the target are filled in from the source, which leaves two questions: does the
// folder change, and does the name change? Outside the vault one disk call answers both. Inside it
// they are two separate vault operations, the rename first, and the second can fail after the
// first has taken effect.
bool CmdMoveFile::Run(ActionData* context) {
    if (!context || !context->vault) return false;
    const CString heading = DispatchText(99, L"Error moving/renaming file");
    VarHandler variables(context);
    CString sourcePath, targetPath;
    // Both paths are expanded before anything is touched, so a failure in either leaves disk and
    // vault as they were.
    if (!ExpandConfinedPath(variables, GetSource(), context->parentWindow, &sourcePath) ||
        !ExpandConfinedPath(variables, GetTarget(), context->parentWindow, &targetPath))
        return false;
    SplitPath source(sourcePath);
    SplitPath target(targetPath);
    // A bare source name means a file in the run's current folder. The part stays empty when the
    // vault cannot give that folder.
    if (source.folder.IsEmpty()) source.folder = CurrentFolderPart(context);

    // Both start as true because a part taken over from the source is the same by definition. With
    // source "C:\v\a.txt", target "b.txt" takes the folder "C:\v\" and is a pure rename; target
    // "C:\w\" takes the name "a.txt" and is a pure move.
    bool sameFolder = true, sameName = true;
    if (target.folder.IsEmpty() && !source.folder.IsEmpty())
        target.folder = source.folder;
    else
        sameFolder = target.folder.CompareNoCase(source.folder) == 0;
    if (target.name.IsEmpty() && !source.name.IsEmpty())
        target.name = source.name;
    else
        sameName = target.name.CompareNoCase(source.name) == 0;
    // The comparisons ignore case, so "a.txt" to "A.TXT" counts as no change and succeeds without
    // a call.
    if (sameFolder && sameName) return true;

    ComPtr<IVdxFolder> sourceFolder, targetFolder;
    const HRESULT sourceSide = LookUpFolder(context, source.folder, sourceFolder);
    const HRESULT targetSide = LookUpFolder(context, target.folder, targetFolder);
    const CString root = CmdVaultHelpers::RootFolderPath(context);
    // A vault that answers a folder without giving it ends the command: nothing is moved.
    if (sourceSide == E_POINTER || targetSide == E_POINTER) {
        ShowMessage(context->parentWindow,
                    heading + L"\n" + DispatchText(179, L"Cause:") +
                        CmdVaultHelpers::GetVaultDescription(E_POINTER, context->vault),
                    kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Only S_OK counts as inside the vault; S_FALSE and errors other than E_POINTER, which ended
    // the command above, count as outside.
    const bool sourceInVault = sourceSide == S_OK, targetInVault = targetSide == S_OK;

    if (!sourceInVault && !targetInVault) {
        // One call covers move and rename. MoveFileW does not replace a file that already exists
        // at the target; it fails, and the system's message is shown.
        if (!MoveFileW(source.Full(), target.Full())) {
            ShowFileSystemError(context, heading, source.Full(), GetLastError());
            return false;
        }
        if (context->action) context->action->refresh = true;
        return true;
    }
    // Neither route can carry a file across the vault's border, so a mixed pair ends here with the
    // heading alone and nothing changed.
    if (sourceInVault != targetInVault) {
        ShowMessage(context->parentWindow, heading, kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    HRESULT hr = S_OK;
    bool renamed = false;
    if (!sameName) {
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> parent;
        hr = LookUpFile(context, source.Full(), file, parent);
        if (hr == S_OK)
            hr = file->RenameInVault(WindowArgument(context), _bstr_t(target.name.GetString()), 1);
        // S_FALSE from the rename counts as not renamed: it stays in hr, which skips the move
        // below and ends in the error message. Other success codes become S_OK, because the later
        // steps test for exactly that.
        if (SUCCEEDED(hr) && hr != S_FALSE) {
            hr = S_OK;
            TempotraceClient recorder;
            if (recorder.IsEnabled())
                recorder.Recorder()->ReportFileRenamed(L"Renaming this file", Wide(source.Full()),
                                                       Wide(target.name), Wide(root), kRecorderKind);
            // The move below looks the file up again and must find it under its new name: for
            // "C:\v\a.txt" to "C:\w\b.txt" it asks for "C:\v\b.txt". This has to stay after the
            // report, which still needs the old path.
            source.name = target.name;
            renamed = true;
        }
    }
    if (hr == S_OK && !sameFolder) {
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> parent;
        ComPtr<IVdxFile2> movable;
        long fromId = 0, toId = 0;
        hr = LookUpFile(context, source.Full(), file, parent);
        if (hr == S_OK) hr = parent->GetId(&fromId);
        if (SUCCEEDED(hr)) hr = targetFolder->GetId(&toId);
        // Moving needs the second file interface. An object without it fails here, possibly after
        // the rename has already been done.
        if (SUCCEEDED(hr)) hr = file->QueryInterface(__uuidof(IVdxFile2), reinterpret_cast<void**>(&movable));
        if (SUCCEEDED(hr) && !movable) hr = E_NOINTERFACE;
        if (SUCCEEDED(hr)) hr = movable->MoveToFolder(WindowArgument(context), fromId, toId, 0);
        // Unlike the rename, the move takes every success code, S_FALSE included, as done.
        if (SUCCEEDED(hr)) {
            hr = S_OK;
            TempotraceClient recorder;
            if (recorder.IsEnabled())
                recorder.Recorder()->ReportFileMoved(L"Moving this file", Wide(source.Full()),
                                                     Wide(target.folder), Wide(root), kRecorderKind, 0);
        }
    }
    // A rename that worked is not taken back when the move after it fails. The refresh is then
    // still needed, although the command goes on to show the error and return false.
    if (hr == S_OK || renamed) {
        if (context->action) context->action->refresh = true;
    }
    if (hr != S_OK) {
        ShowMessage(context->parentWindow,
                    heading + L"\n" + DispatchText(179, L"Cause:") +
                        CmdVaultHelpers::GetVaultDescription(hr, context->vault),
                    kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// --- CmdMoveFolder

CmdMoveFolder::CmdMoveFolder(Action* owner)
    : SourceTargetCmd(TypeMoveFolder, owner, DispatchText(96, L"Move folder"), L" -> ") {}

bool CmdMoveFolder::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CMoveFolderDlg dialog(GetSource(), GetTarget(), GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.OldPath(), dialog.NewPath());
    return true;
}

bool CmdMoveFolder::Run(ActionData* context) {
    if (!context) return false;
    VarHandler variables(context);
    CString source, target;
    if (!ExpandConfinedPath(variables, GetSource(), context->parentWindow, &source) ||
        !ExpandConfinedPath(variables, GetTarget(), context->parentWindow, &target))
        return false;
    // MoveFileW takes a folder along with its contents, but only within one volume; a target on
    // another drive fails and ends in the message.
    if (!MoveFileW(source, target)) {
        ShowMessage(context->parentWindow, DispatchText(97, L"Error moving/renaming folder"),
                    kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Made only after the move has succeeded, so a failed one neither loads the recorder's library
    // nor leaves a report.
    TempotraceClient recorder;
    if (recorder.IsEnabled())
        recorder.Recorder()->ReportFolderMoved(L"Moving Local Folder", Wide(source), Wide(target),
                                               Wide(CmdVaultHelpers::RootFolderPath(context)), kRecorderKind);
    return true;
}
