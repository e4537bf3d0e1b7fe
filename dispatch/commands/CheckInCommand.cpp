/*
 * Checks one file in to the vault as a step of an action. The file path and comment are stored as
 * texts with variables, which are expanded at each run; the path must then pass the confinement
 * check before the vault is asked for the file. A file that is not checked out is left alone, and
 * failures reported by the vault are shown to the user. Editing and loading fill the same fields
 * that the run reads.
 */
#include "CheckInCommand.h"

#include <comutil.h>

#include <exception>

#include "ActionData.h"
#include "CommandFields.h"
#include "ConfinedPath.h"
#include "Exceptions.h"
#include "MakerLibraries.h"
#include "TempotraceClient.h"
#include "Texts.h"
#include "UnlockFileDlg.h"
#include "VarHandler.h"

namespace {

// "Error checking in file", a line break and the vault's description of the code.
void ReportError(const ActionData& context, HRESULT code) {
    // The vault hands back both texts, and the _bstr_t objects free them; only the description is
    // shown.
    _bstr_t name;
    _bstr_t description;
    context.vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress());
    const CString text =
        DispatchText(107, L"Error checking in file") + L"\n" + static_cast<const wchar_t*>(description);
    ShowMessage(context.parentWindow, text, kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
}

// CheckIn takes the window as a long. Windows handles have only 32 significant bits, so the
// narrowing keeps their value in a 64-bit process.
long WindowArgument(HWND window) { return static_cast<long>(reinterpret_cast<LONG_PTR>(window)); }

}  // namespace

CmdUnlockFile::CmdUnlockFile(Action* owner)
    : Cmd(TypeUnlockFile, owner, DispatchText(106, L"Check in file"), CString()) {}

bool CmdUnlockFile::Edit(HWND parent) {
    // The editor is built on the string-file library.
    if (!StringLibraryReady()) return false;
    CUnlockFileDlg dialog(file_, comment_, GetOwner(), GetVault(), overwrite_, CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.file, dialog.comment, dialog.overwrite != 0);
    return true;
}

// Fields are read in the order they were written. Archives older than kFirstVersionWithOverwrite
// have no overwrite flag; reading one would consume the data that follows, so it is set to false
// instead.
void CmdUnlockFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, file_, comment_);
    if (archive.IsStoring() || loadedVersion_ >= kFirstVersionWithOverwrite) {
        SerializeFlag(archive, overwrite_);
    } else {
        overwrite_ = false;
    }
}

// Returns true on every path, including a refused path, a vault error and a caught exception, so
// the result does not tell whether the file was checked in.
bool CmdUnlockFile::Run(ActionData* context) {
    if (!context || !context->vault || !context->action) return true;
    try {
        VarHandler variables(context);
        const ExpandedText expanded = variables.ExpandWithOrigins(file_, false);
        const CString& path = expanded.Text();
        const CString comment = variables.ExpandString(comment_, false);
        if (!IsConfinedPath(expanded)) {
            ShowMessage(context->parentWindow,
                        DispatchText(107, L"Error checking in file") + L"\n" +
                            DispatchText(owntext::kPathLeavesFolder),
                        kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
            return true;
        }

        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> folder;
        HRESULT hr = context->vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder);
        // Only S_OK with both objects finds the file; a success without them is no answer.
        if (hr == S_OK && (!file || !folder)) hr = E_POINTER;
        if (hr != S_OK) {
            ReportError(*context, hr);
            return true;
        }
        long folderId = 0;
        hr = folder->GetId(&folderId);
        if (FAILED(hr)) {
            ReportError(*context, hr);
            return true;
        }
        // A failed question is taken as checked out: the check-in itself then tells.
        VARIANT_BOOL locked = VARIANT_FALSE;
        if (SUCCEEDED(file->IsLocked(&locked)) && locked == VARIANT_FALSE) return true;

        // The check-out command of a before-state-change run found the file checked out here and
        // kept it so: it stays checked out for this one check-in.
        if (context->beforeStateChange && context->action->keptCheckedOut) {
            // Cleared on use, so a second check-in command in the same run goes on to the real
            // check-in.
            context->action->keptCheckedOut = false;
            context->action->refresh = true;
            return true;
        }

        {
            // The block ends the recorded operation right after the check-in, before any error
            // message waits for the user. Both get the same Flags().
            TempotraceOperation recorded({std::wstring(path.GetString())}, Flags());
            hr = file->CheckIn(WindowArgument(context->parentWindow), _bstr_t(comment.GetString()), Flags(),
                               nullptr);
        }
        if (SUCCEEDED(hr)) {
            context->action->refresh = true;
        } else {
            ReportError(*context, hr);
        }
    } catch (const _com_error&) {
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    return true;
}

void CmdUnlockFile::Set(const wchar_t* file, const wchar_t* comment, bool overwrite) {
    file_ = file;
    comment_ = comment;
    overwrite_ = overwrite;
    // Comes last, so that the text is built from the new values.
    SetText(BuildText());
}
