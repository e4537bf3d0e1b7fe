#include "CheckInCommand.h"

#include <comutil.h>

#include <exception>

#include "ActionData.h"
#include "CommandFields.h"
#include "Exceptions.h"
#include "TempotraceClient.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

// A segment of dots (and blanks, which Windows drops at a segment's end): a parent or the same
// folder, whatever the number of dots.
bool IsDotSegment(const CString& segment) {
    bool dot = false;
    for (int i = 0; i < segment.GetLength(); ++i) {
        if (segment[i] != L'.' && segment[i] != L' ') return false;
        dot = dot || segment[i] == L'.';
    }
    return dot;
}

int CountDotSegments(const CString& path) {
    int count = 0;
    int start = 0;
    for (int i = 0; i <= path.GetLength(); ++i) {
        if (i < path.GetLength() && path[i] != L'\\' && path[i] != L'/') continue;
        if (IsDotSegment(path.Mid(start, i - start))) ++count;
        start = i + 1;
    }
    return count;
}

// The root of a path: "\\server\share" or "X:" or "\" (a leading separator), empty for none.
CString RootOf(const CString& path) {
    auto separator = [&path](int i) { return i < path.GetLength() && (path[i] == L'\\' || path[i] == L'/'); };
    if (separator(0) && separator(1)) {
        int end = 2;
        for (int parts = 0; parts < 2 && end <= path.GetLength(); ++parts) {
            while (end < path.GetLength() && !separator(end)) ++end;
            if (parts == 0) ++end;
        }
        return path.Left(end);
    }
    if (path.GetLength() >= 2 && path[1] == L':') return path.Left(2);
    if (separator(0)) return path.Left(1);
    return CString();
}

// Whether the values that the expansion put into the written path keep the file where the
// administrator put it: they add no dot segment, and they change no root that the administrator
// wrote out (a path that starts with a reference takes its root from the value by design).
bool ValuesKeepThePath(const CString& written, const CString& expanded) {
    if (CountDotSegments(expanded) > CountDotSegments(written)) return false;
    const CString writtenRoot = RootOf(written);
    if (writtenRoot.Find(L'%') >= 0 || (writtenRoot.IsEmpty() && written.Left(1) == L"%")) return true;
    return RootOf(expanded).CompareNoCase(writtenRoot) == 0;
}

// "Error checking in file", a line break and the vault's description of the code.
void ReportError(const ActionData& context, HRESULT code) {
    _bstr_t name;
    _bstr_t description;
    context.vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress());
    const CString text =
        DispatchText(107, L"Error checking in file") + L"\n" + static_cast<const wchar_t*>(description);
    ShowMessage(context.parentWindow, text, kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
}

long WindowArgument(HWND window) { return static_cast<long>(reinterpret_cast<LONG_PTR>(window)); }

}  // namespace

CmdUnlockFile::CmdUnlockFile(Action* owner)
    : Cmd(TypeUnlockFile, owner, DispatchText(106, L"Check in file"), CString()) {}

bool CmdUnlockFile::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdUnlockFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, file_, comment_);
    if (archive.IsStoring() || loadedVersion_ >= kFirstVersionWithOverwrite) {
        SerializeFlag(archive, overwrite_);
    } else {
        overwrite_ = false;
    }
}

bool CmdUnlockFile::Run(ActionData* context) {
    if (!context || !context->vault || !context->action) return true;
    try {
        VarHandler variables(context);
        const CString path = variables.ExpandString(file_, false);
        const CString comment = variables.ExpandString(comment_, false);
        if (!ValuesKeepThePath(file_, path)) {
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
            context->action->keptCheckedOut = false;
            context->action->refresh = true;
            return true;
        }

        {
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
    SetText(BuildText());
}
