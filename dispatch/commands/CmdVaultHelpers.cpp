/*
 * Carries out single vault steps, such as checking a file out or in, fetching its latest version
 * or adding it, on the run context passed in. The steps chain their host calls through one
 * HRESULT: the next call is made only while the code so far is good, and a bad code falls through
 * to one message at the end. The message takes its error text from the vault if it can supply one,
 * else from the system. Check-outs, check-ins and additions are also told to the change recorder.
 */
#include "CmdVaultHelpers.h"

#include <comdef.h>

#include <string>

#include "ComPtr.h"
#include "LocalComputer.h"
#include "TempotraceClient.h"
#include "Texts.h"

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONWARNING;
constexpr wchar_t kCheckInComment[] = L"Checked in by Tavorin Dispatch.";

HWND Window(ActionData* context) { return context ? context->parentWindow : nullptr; }
// The vault's calls take the window as a long. Window handles have only 32 significant bits even
// in a 64-bit process, so the narrowing loses nothing; without a context the value is 0.
long WindowArgument(ActionData* context) {
    return static_cast<long>(reinterpret_cast<LONG_PTR>(Window(context)));
}
IVdxVault5* Vault(ActionData* context) { return context ? context->vault.GetInterfacePtr() : nullptr; }

// The system's message for the code, without its trailing line break.
CString SystemText(HRESULT code) { return CString(_com_error(code).ErrorMessage()); }

// A message of the form "...'%s'...%s" with the path and the code's error text.
void ShowPathError(ActionData* context, int stringId, const wchar_t* englishDefault, const CString& path,
                   HRESULT code) {
    // The path fills the first %s and the error text the second, so any text used under these ids
    // must keep both, in that order.
    CString text;
    text.Format(DispatchText(stringId, englishDefault), path.GetString(),
                CmdVaultHelpers::GetCmdErrorText(code, Vault(context)).GetString());
    ShowMessage(Window(context), text, kDispatchCaption, kWarning);
}

std::wstring Wide(const CString& text) { return std::wstring(text.GetString()); }

}  // namespace

CString CmdVaultHelpers::GetCmdErrorText(HRESULT code, IVdxVault5* vault) {
    // Some callers treat a success code as a failure: S_FALSE (1) from LookUpFile ends in this
    // text, and the vault is not asked.
    if (code >= 0) return DispatchText(130, L"Unknown or unspecified error.");
    _bstr_t name, description;
    if (vault &&
        SUCCEEDED(vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()))) {
        CString text;
        // An empty _bstr_t converts to a null pointer, which must not reach %s; a missing text
        // leaves its line blank instead.
        text.Format(
            L"%s\n%s", static_cast<const wchar_t*>(name) ? static_cast<const wchar_t*>(name) : L"",
            static_cast<const wchar_t*>(description) ? static_cast<const wchar_t*>(description) : L"");
        return text;
    }
    return SystemText(code);
}

// Unlike GetCmdErrorText, this has no early answer for codes of zero or above: they go to the
// vault and then to the system as well.
CString CmdVaultHelpers::GetVaultDescription(HRESULT code, IVdxVault5* vault) {
    _bstr_t name, description;
    if (vault &&
        SUCCEEDED(vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress())))
        return CString(static_cast<const wchar_t*>(description) ? static_cast<const wchar_t*>(description)
                                                                : L"");
    return SystemText(code);
}

void CmdVaultHelpers::ReportVaultError(ActionData* context, const CString& heading, HRESULT code) {
    ShowMessage(Window(context), heading + L"\n" + GetVaultDescription(code, Vault(context)),
                kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
}

long CmdVaultHelpers::GetCurrentUserId(ActionData* context) {
    ComPtr<IVdxUserMgr> users;
    ComPtr<IVdxUser> user;
    long id = kNoUser;
    HRESULT hr = Vault(context)
                     ? Vault(context)->QueryInterface(__uuidof(IVdxUserMgr), reinterpret_cast<void**>(&users))
                     : E_POINTER;
    if (SUCCEEDED(hr)) hr = users ? users->GetLoggedInUser(&user) : E_POINTER;
    if (SUCCEEDED(hr)) hr = user ? user->GetId(&id) : E_POINTER;
    // The chain can succeed and still leave id at its start value 0. Turning that into E_FAIL
    // means callers get either an id above 0 or -1.
    if (SUCCEEDED(hr) && id <= kNoUser) hr = E_FAIL;
    if (SUCCEEDED(hr)) return id;
    CString text;
    text.Format(
        DispatchText(129, L"Error generating parameter file.\n\n Failed to get id of current user.\n\n%s"),
        GetCmdErrorText(hr, Vault(context)).GetString());
    ShowMessage(Window(context), text, kDispatchCaption, kWarning);
    return -1;
}

// Say the current user is 5 and the folder's id is 12. A lock by user 7, or by user 5 into folder
// 30, sets checkedOut alone; a lock by user 5 into folder 12 also sets checkedOutHere if the
// computer is this one. Both flags are false as well when the method fails, so the result must be
// tested before the flags.
bool CmdVaultHelpers::GetCheckOutState(ActionData* context, IVdxFolder* folder, IVdxFile* file,
                                       const CString& path, bool* checkedOut, bool* checkedOutHere) {
    *checkedOut = false;
    *checkedOutHere = false;
    // A failure here has already shown its own message, so the method returns at once instead of
    // adding a second one.
    const long currentUser = GetCurrentUserId(context);
    if (currentUser < 0) return false;
    long folderId = 0, lockFolderId = 0, lockUser = kNoUser;
    HRESULT hr = folder && file ? folder->GetId(&folderId) : E_POINTER;
    if (SUCCEEDED(hr)) hr = file->GetLockedInFolderId(&lockFolderId);
    if (SUCCEEDED(hr)) hr = file->GetLockedByUserId(&lockUser);
    _bstr_t user, computer;
    // Only a check-out of the current user into this folder can be here; its computer decides.
    const bool mineHere = SUCCEEDED(hr) && lockUser == currentUser && lockFolderId == folderId;
    // The computer name is fetched only for a lock that could be here, so a failure of this call
    // cannot spoil the answer for a file that someone else holds.
    if (mineHere) hr = file->GetLockedBy(user.GetAddress(), computer.GetAddress());
    if (FAILED(hr)) {
        ShowPathError(
            context, 124,
            L"Error generating parameter file.\n\n Failed to check if the file '%s' is checked out.\n\n%s",
            path, hr);
        return false;
    }
    // No lock is a normal answer with both flags false. currentUser is above 0 at this point, so a
    // lockUser of 0 cannot have matched it.
    if (lockUser <= kNoUser) return true;
    *checkedOut = true;
    *checkedOutHere = mineHere && IsLocalComputerName(static_cast<const wchar_t*>(computer));
    return true;
}

bool CmdVaultHelpers::CheckOutFile(ActionData* context, IVdxFolder* folder, IVdxFile* file,
                                   const CString& path) {
    long folderId = 0;
    HRESULT hr = folder && file ? folder->GetId(&folderId) : E_POINTER;
    if (SUCCEEDED(hr)) hr = file->CheckOut(folderId, WindowArgument(context), 0);
    if (FAILED(hr)) {
        ShowPathError(context, 126,
                      L"Error generating parameter file.\n\n Failed to check out the file '%s'.\n\n%s", path,
                      hr);
        return false;
    }
    // Reported only after the check-out has succeeded; the recorder has no influence on the
    // result.
    ReportCheckOut(context, path);
    return true;
}

namespace {

// The vault's answer for the file at `path`: S_OK only with the object (a success without it
// answers E_POINTER); any other answer is no file to work on.
HRESULT LookUpFile(ActionData* context, const CString& path, ComPtr<IVdxFile>& file) {
    // The lookup hands out the parent folder too. It is not needed here, and the ComPtr releases
    // it on return.
    ComPtr<IVdxFolder> folder;
    if (!Vault(context)) return E_POINTER;
    HRESULT hr = Vault(context)->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder);
    return hr == S_OK && !file ? E_POINTER : hr;
}

}  // namespace

bool CmdVaultHelpers::UndoCheckOut(ActionData* context, const CString& path) {
    ComPtr<IVdxFile> file;
    HRESULT hr = LookUpFile(context, path, file);
    if (hr == S_OK) hr = file->UndoCheckOut(WindowArgument(context), 0);
    // S_FALSE from the lookup passes SUCCEEDED although there is no file to work on, so the test
    // is against S_OK and not FAILED.
    if (hr != S_OK) {
        ShowPathError(context, owntext::kUndoCheckOutFailed.id, owntext::kUndoCheckOutFailed.englishDefault,
                      path, hr);
        return false;
    }
    return true;
}

bool CmdVaultHelpers::CheckInFile(ActionData* context, const CString& path) {
    ComPtr<IVdxFile> file;
    HRESULT hr = LookUpFile(context, path, file);
    if (hr == S_OK) {
        // Lives to the end of this block, so its lifetime spans the check-in. Moving it out of the
        // block, or making it a temporary, would change what the recorder sees as the operation.
        TempotraceOperation recorded(TempotracePaths{Wide(path)}, 0x401);
        hr = file->CheckIn(WindowArgument(context), _bstr_t(DispatchText(131, kCheckInComment).GetString()),
                           0, nullptr);
        // Other success codes of the check-in count as success. This stays inside the block so
        // that an S_FALSE from the lookup is still reported as a failure below.
        if (SUCCEEDED(hr)) hr = S_OK;
    }
    if (hr != S_OK) {
        ShowPathError(context, 128,
                      L"Error generating parameter file.\n\n Failed to check in the file '%s'.\n\n%s", path,
                      hr);
        return false;
    }
    return true;
}

bool CmdVaultHelpers::GetLatestVersion(ActionData* context, IVdxFile* file, const CString& path) {
    // A null file takes the same way as a failed call and is reported with E_POINTER.
    HRESULT hr = file ? file->GetLocalVersion(WindowArgument(context), _variant_t(0L),
                                              _variant_t(path.GetString()), 1, nullptr)
                      : E_POINTER;
    if (FAILED(hr)) {
        ShowPathError(
            context, 125,
            L"Error generating parameter file.\n\n Failed getting latest version of file '%s'.\n\n%s", path,
            hr);
        return false;
    }
    return true;
}

// For C:\v\a.txt the last backslash is at 4: Left(4) gives the folder C:\v and Mid(5) the name
// a.txt. A path without a backslash, or a context without a vault, answers false with no message.
bool CmdVaultHelpers::AddFileToVault(ActionData* context, const CString& path) {
    const int slash = path.ReverseFind(L'\\');
    if (slash < 0 || !Vault(context)) return false;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = Vault(context)->GetFolderFromPath(_bstr_t(path.Left(slash).GetString()), &folder);
    // Must come before the SUCCEEDED test: S_FALSE is a success code, and the add would otherwise
    // run without a folder.
    if (hr == S_FALSE) return false;  // outside the vault: nothing to add it to
    if (hr == S_OK && !folder) hr = E_POINTER;
    ComPtr<IVdxFile> added;
    if (SUCCEEDED(hr))
        hr = folder->AddLocalFile(WindowArgument(context), _bstr_t(path.GetString()),
                                  _bstr_t(path.Mid(slash + 1).GetString()), 0, &added);
    if (FAILED(hr)) {
        ShowPathError(context, 127,
                      L"Error generating parameter file.\n\n Failed to add the file '%s' to vault.\n\n%s",
                      path, hr);
        return false;
    }
    // Reached only once the file has been added, so a failed add leaves no record.
    TempotraceClient recorder;
    if (recorder.IsEnabled())
        recorder.Recorder()->ReportFileAdded(L"Adding new file through Dispatch", Wide(path),
                                             Wide(path.Left(slash)), Wide(RootFolderPath(context)), 8, 0);
    return true;
}

// With the counter at 3, C:\a.b\part.txt becomes C:\a.b\part3.txt. In C:\a.b\part the last dot (4)
// lies before the name's start (7), so the number goes to the end: C:\a.b\part3. Without a context
// the path stays as it is.
void CmdVaultHelpers::MakeUniqueFileName(CString& path, ActionData* context) {
    if (!context) return;
    CString number;
    // The counter belongs to the run context, so it moves on across all commands that use the same
    // context.
    number.Format(L"%d", context->numberingCounter++);
    // The extension is the name's: a "." in a folder of the path is not one.
    const int nameStart = path.ReverseFind(L'\\') + 1;
    const int dot = path.ReverseFind(L'.');
    path = dot >= nameStart ? path.Left(dot) + number + path.Mid(dot) : path + number;
}

void CmdVaultHelpers::ReportCheckOut(ActionData* context, const CString& path) {
    TempotraceClient recorder;
    if (!recorder.IsEnabled()) return;
    // The recorder is asked about the vault by its root path, which is empty when the vault gives
    // none.
    if (!recorder.Recorder()->IsVaultWatched(Wide(RootFolderPath(context)))) return;
    const TempotracePaths paths{Wide(path)};
    recorder.Recorder()->BeginOperation(paths, 0, 0);
    recorder.Recorder()->ReportOperation(L"Checking out the file through dispatch", paths, 1);
    recorder.Recorder()->EndOperation();
}

CString CmdVaultHelpers::RootFolderPath(ActionData* context) {
    _bstr_t root;
    if (!Vault(context) || FAILED(Vault(context)->GetRootFolderPath(root.GetAddress())) ||
        !static_cast<const wchar_t*>(root))
        return CString();
    return CString(static_cast<const wchar_t*>(root));
}
