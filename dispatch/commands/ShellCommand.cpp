/*
 * Expands a stored verb, file and parameters, turns them into one shell call and, when asked,
 * holds the action until the started process ends. Run expands the texts, PrepareRequest derives
 * the call's fields and mask from them, and Record lays these out for ShellExecuteExW. The record
 * holds pointers into the request, so the request has to stay alive and unchanged until the call
 * returns.
 */
#include "ShellCommand.h"

#include <pathcch.h>
#include <shellapi.h>

#include <vector>

#include "ActionData.h"
#include "CommandFields.h"
#include "CommandLineQuoting.h"
#include "Handles.h"
#include "MakerLibraries.h"
#include "ShellDlg.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

constexpr wchar_t kExploreVerb[] = L"explore";
constexpr ULONG kUnknownVerbMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_CLASSNAME;

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t'; }

// Both scans stop where they meet, so a text of blanks alone gives an empty one. For " open "
// first ends at 1 and last at 5, and Mid(1, 4) gives "open".
CString TrimBlanks(const CString& text) {
    int first = 0;
    int last = text.GetLength();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.Mid(first, last - first);
}

// The file's folder: the path without its last element, whatever its length.
CString FolderOf(const CString& file) {
    // The call shortens the path in place and needs a writable buffer whose size counts the
    // closing null, hence the + 1. "C:\a\b.txt" becomes "C:\a".
    std::vector<wchar_t> path(file.GetString(), file.GetString() + file.GetLength() + 1);
    if (FAILED(PathCchRemoveFileSpec(path.data(), path.size()))) return file;
    return CString(path.data());
}

const wchar_t* TextOrNull(const CString& text) { return text.IsEmpty() ? nullptr : text.GetString(); }

}  // namespace

SHELLEXECUTEINFOW ShellRequest::Record() const {
    SHELLEXECUTEINFOW record{};
    record.cbSize = sizeof record;
    record.fMask = mask;
    record.nShow = SW_SHOWNORMAL;
    record.lpVerb = verb;
    record.lpFile = file;
    record.lpParameters = parameters;
    record.lpDirectory = TextOrNull(directory);
    record.lpClass = TextOrNull(className);
    return record;
}

CmdShell::CmdShell(Action* owner)
    : Cmd(TypeShell, owner, DispatchText(65, L"Shell Execute"), DispatchText(66, L"Execute with shell")) {}

bool CmdShell::Edit(HWND parent) {
    // The editor is built on the string-file library.
    if (!StringLibraryReady()) return false;
    CShellDlg dialog(verb_, file_, parameters_, GetWait(), mode_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.verb, dialog.file, dialog.parameters, dialog.wait != 0, dialog.mode);
    return true;
}

void CmdShell::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, verb_, file_, parameters_, wait_);
    // The mode comes last because older records end before it; reading it from one of them would
    // take bytes that belong to whatever follows. The loaded version must therefore be set before
    // the fields are read.
    if (archive.IsStoring() || loadedVersion_ >= kFirstVersionWithMode) SerializeFields(archive, mode_);
}

const CmdShell::VerbMaskTable& CmdShell::VerbMasks() {
    static const VerbMaskTable masks{{L"Open", 0}, {L"Edit", 0}, {L"Print", 0}};
    return masks;
}

ShellRequest CmdShell::PrepareRequest(const CString& verb, const CString& file, const CString& parameters,
                                      bool wait) {
    ShellRequest request;
    request.verb = TrimBlanks(verb);
    // The table finds this as "Open", since it ignores case, so an empty verb gets mask 0 and not
    // the mask of unknown verbs.
    if (request.verb.IsEmpty()) request.verb = L"open";
    request.parameters = parameters;
    if (request.verb.CompareNoCase(kExploreVerb) == 0) {
        request.file = FolderOf(file);
        request.directory = request.file;
        request.className = L"Folder";
        request.mask = SEE_MASK_CLASSNAME;
        return request;
    }
    request.file = file;
    const auto known = VerbMasks().find(request.verb);
    request.mask = known != VerbMasks().end() ? known->second : kUnknownVerbMask;
    // Without this flag the shell gives no process handle and Run would have nothing to wait for.
    // "Print" with a wait gives 0 | 0x40 = 0x40.
    if (wait) request.mask |= SEE_MASK_NOCLOSEPROCESS;
    return request;
}

// A failing shell call tells nothing; a value that would break the command line is told.
bool CmdShell::Run(ActionData* context) {
    VarHandler variables(context);
    const CString verb = variables.ExpandString(verb_, false);
    const CString file = variables.ExpandString(file_, false);
    CString parameters;
    if (mode_ != ModeCommandLine) {
        parameters = variables.ExpandString(parameters_, false);
    } else if (!QuoteCommandLineValues(variables.ExpandWithOrigins(parameters_, false), &parameters)) {
        ShowMessage(context->parentWindow, DispatchText(owntext::kValueBreaksCommandLine), kDispatchCaption,
                    MB_OK | MB_ICONWARNING);
        return false;
    }

    const ShellRequest request = PrepareRequest(verb, file, parameters, GetWait());
    SHELLEXECUTEINFOW record = request.Record();
    if (!ShellExecuteExW(&record)) return false;
    // Only a wait asks for the process; the action holds until it ends.
    const UniqueHandle process(record.hProcess);
    // The handle can be null even for a wait, for example when a program that is already running
    // takes over the document; the run then ends at once. The exit code is not read, so a program
    // that fails still counts as a success.
    if (process) WaitForSingleObject(process.get(), INFINITE);
    return true;
}

void CmdShell::Set(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool wait,
                   unsigned mode) {
    verb_ = verb;
    file_ = file;
    parameters_ = parameters;
    // An OK in the editor reduces the stored number to 0 or 1; only loading keeps other values.
    wait_ = wait ? 1 : 0;
    mode_ = mode;
    SetText(BuildText());
}
