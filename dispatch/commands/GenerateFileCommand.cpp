/*
 * Writes a text file by expanding the variable references in each line of a template, with vault
 * work before and after. Run expands both paths and refuses them if a value leads out of the named
 * place, then brings in the template, makes the output writable, writes it, and finally adds or
 * checks in the result. PrepareOutput decides that last step and hands it over as an AfterWriting
 * value, so it has to run before WriteFromTemplate. A failed write ends with the check-out undone
 * if this run made it.
 */
#include "GenerateFileCommand.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "ActionData.h"
#include "CmdVaultHelpers.h"
#include "ComPtr.h"
#include "CommandFields.h"
#include "ConfinedPath.h"
#include "GenerateFileDlg.h"
#include "MakerLibraries.h"
#include "Texts.h"
#include "VarHandler.h"

CmdGenerateFile::CmdGenerateFile(Action* owner)
    : Cmd(TypeGenerateFile, owner, DispatchText(31, L"Generate parameter file"),
          DispatchText(32, L"Generate file based on template")) {}

bool CmdGenerateFile::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CGenerateFileDlg dialog(outputPath_, templatePath_, resultVariable_, useCounter_, append_, GetOwner(), GetVault(),
                            CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    // The check boxes deliver button states, compared with BST_CHECKED to become the bools that
    // Set takes. Until OK the command's fields stay as they were.
    Set(dialog.outputPath, dialog.templatePath, dialog.variableName, dialog.useCounter == BST_CHECKED,
        dialog.append == BST_CHECKED);
    return true;
}

void CmdGenerateFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    // The order of the fields is the layout of the stored record; reordering them would make
    // existing records read back into the wrong fields.
    SerializeFields(archive, outputPath_, templatePath_, resultVariable_, useCounter_, append_);
}

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONWARNING;

HWND Window(ActionData* context) { return context ? context->parentWindow : nullptr; }

void ShowPathRefused(ActionData* context, const CString& path) {
    CString text;
    text.Format(DispatchText(owntext::kPathRefused), path.GetString());
    ShowMessage(Window(context), text, kDispatchCaption, kWarning);
}

// "Error generating parameter file.\n\n" and the system's description of the file error.
void ShowFileError(ActionData* context, DWORD error) {
    // Stays empty when the system has no text for the code, so the heading then appears alone.
    wchar_t description[256] = {};
    // Without IGNORE_INSERTS a system text with a placeholder such as %1 would ask for arguments
    // that are not passed.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, description,
                   256, nullptr);
    ShowMessage(Window(context), DispatchText(121, L"Error generating parameter file.\n\n") + description,
                kDispatchCaption, kWarning);
}

// Closes the file on every early return. The result of fclose is lost here, which is why
// WriteFromTemplate closes a finished output itself.
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The last error of the C runtime's file call, as the system numbers it.
DWORD LastFileError() {
    const DWORD error = GetLastError();
    // A runtime call can fail without setting a system error; the fallback keeps the message from
    // describing a success.
    return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

// One line of the text file without its line end; false at the end of the file or on an error.
bool ReadLine(FILE* file, std::string* line) {
    line->clear();
    char buffer[512];
    // A long line arrives in pieces of at most 511 characters: 1200 characters and their line end
    // come as 511, 511 and 179, and only the last piece ends the loop.
    while (fgets(buffer, sizeof buffer, file)) {
        *line += buffer;
        if (!line->empty() && line->back() == '\n') {
            line->pop_back();
            return true;
        }
    }
    // Text without a closing line end still counts as a line: "a\nb" gives "a" and "b", while
    // "a\n" gives only "a". After a read error the partial line is dropped.
    return !line->empty() && !ferror(file);
}

CString FromNarrow(const std::string& text) {
    // The first call only measures. The size is passed explicitly, so no terminator is counted and
    // ReleaseBuffer gets the exact length; an empty line measures 0 and stays empty.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    CString wide;
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                            wide.GetBufferSetLength(length), length);
        wide.ReleaseBuffer(length);
    }
    return wide;
}

std::string ToNarrow(const CString& text) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    // Measured in bytes, since one character can take several in a multi-byte code page.
    // Characters that the code page lacks cannot survive this step.
    std::string narrow(length > 0 ? length : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), narrow.data(), length, nullptr,
                            nullptr);
    return narrow;
}

// Copies the template to the output line by line, each line expanded; false after the message
// of the file error. Lines written before an error stay written.
bool WriteFromTemplate(ActionData* context, const CString& templatePath, const CString& outputPath,
                       bool append) {
    // Cleared so that a code left by some earlier call is not reported as the reason for this
    // failure.
    SetLastError(ERROR_SUCCESS);
    // The template is opened before the output, because "wt" empties an existing file: a missing
    // template must not cost the old output.
    File source(_wfopen(templatePath, L"rt"));
    if (!source) {
        ShowFileError(context, LastFileError());
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    File output(_wfopen(outputPath, append ? L"at" : L"wt"));
    if (!output) {
        ShowFileError(context, LastFileError());
        return false;
    }
    VarHandler variables(context);
    std::string line;
    while (ReadLine(source.get(), &line)) {
        // ReadLine has removed the line end, so one is put back, also after a last template line
        // that had none. A value containing line breaks yields several output lines.
        const std::string expanded = ToNarrow(variables.ExpandString(FromNarrow(line), false)) + "\n";
        if (fputs(expanded.c_str(), output.get()) < 0) {
            ShowFileError(context, LastFileError());
            return false;
        }
    }
    // ReadLine answers false both at the end and on an error; only this check keeps a half-read
    // template from passing as complete.
    if (ferror(source.get())) {
        ShowFileError(context, LastFileError());
        return false;
    }
    // Closing flushes the buffered text, so a full disk may show only here. The pointer is
    // released first, or the deleter would close the file a second time.
    FILE* written = output.release();
    if (fclose(written) != 0) {
        ShowFileError(context, LastFileError());
        return false;
    }
    return true;
}

// A template in the vault is read from its latest version unless it is checked out here.
bool PrepareTemplate(ActionData* context, const CString& path) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    // Any answer but S_OK leaves the path to be opened as an ordinary file; if it does not exist,
    // WriteFromTemplate reports that.
    if (context->vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder) != S_OK) return true;
    bool checkedOut = false, checkedOutHere = false;
    if (!CmdVaultHelpers::GetCheckOutState(context, folder, file, path, &checkedOut, &checkedOutHere))
        return false;
    // A template checked out here may hold local edits, so it is used as it stands and not fetched
    // over.
    return checkedOutHere || CmdVaultHelpers::GetLatestVersion(context, file, path);
}

// What the vault needs after the output is written.
enum class AfterWriting { Nothing, AddAndCheckIn, CheckIn };

// Prepares the vault for writing the output; false after a message.
bool PrepareOutput(ActionData* context, const CString& path, AfterWriting* after) {
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = context->vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder);
    // A success without its objects is turned into a failure, since the calls below use both.
    if (hr == S_OK && (!file || !folder)) hr = E_POINTER;
    if (FAILED(hr)) {
        CString text;
        text.Format(
            DispatchText(123, L"Error generating parameter file.\n\n Failed to access the file '%s'.\n\n%s"),
            path.GetString(), CmdVaultHelpers::GetCmdErrorText(hr, context->vault).GetString());
        ShowMessage(Window(context), text, kDispatchCaption, kWarning);
        return false;
    }
    // What remains is a success such as S_FALSE: the vault has no such file yet, so it can be
    // added only once it is written.
    if (hr != S_OK) {
        *after = AfterWriting::AddAndCheckIn;
        return true;
    }
    bool checkedOut = false, checkedOutHere = false;
    if (!CmdVaultHelpers::GetCheckOutState(context, folder, file, path, &checkedOut, &checkedOutHere))
        return false;
    // A check-out that already existed is left in place, with no check-in afterwards. This is
    // tested before checkedOut, which below stands for a check-out elsewhere.
    if (checkedOutHere) {
        *after = AfterWriting::Nothing;
        return true;
    }
    if (checkedOut) {
        CString text;
        text.Format(
            DispatchText(122,
                         L"Error generating parameter file.\n\n The file '%s' is checked out by someone "
                         L"else or in a different folder."),
            path.GetString());
        ShowMessage(Window(context), text, kDispatchCaption, kWarning);
        return false;
    }
    // Comes last because it changes the vault: from here on Run must either check the file in or
    // undo the check-out.
    if (!CmdVaultHelpers::CheckOutFile(context, folder, file, path)) return false;
    *after = AfterWriting::CheckIn;
    return true;
}

}  // namespace

bool CmdGenerateFile::Run(ActionData* context) {
    if (!context || !context->vault) return false;
    VarHandler variables(context);
    const ExpandedText output = variables.ExpandWithOrigins(outputPath_, false);
    const ExpandedText templateText = variables.ExpandWithOrigins(templatePath_, false);
    // Before anything is touched: a value must not lead the output, or the template read, out of
    // the place that the administrator's path names.
    for (const ExpandedText* path : {&output, &templateText}) {
        if (!IsConfinedPath(*path)) {
            ShowPathRefused(context, path->Text());
            return false;
        }
    }
    CString outputPath = output.Text();
    const CString templatePath = templateText.Text();
    // Changes outputPath in place, so everything below must use outputPath and not output.Text().
    if (useCounter_) CmdVaultHelpers::MakeUniqueFileName(outputPath, context);
    // Set before the writing, so the variable receives the path even when a later step fails.
    variables.SetVariable(resultVariable_, outputPath);
    if (context->action) context->action->refresh = true;

    // The template comes first, so that a failure here leaves the output without a needless
    // check-out.
    if (!PrepareTemplate(context, templatePath)) return false;
    AfterWriting after = AfterWriting::Nothing;
    if (!PrepareOutput(context, outputPath, &after)) return false;
    if (!WriteFromTemplate(context, templatePath, outputPath, append_ != 0)) {
        // A partial file is never checked in: the check-out made for it is given back.
        if (after == AfterWriting::CheckIn) CmdVaultHelpers::UndoCheckOut(context, outputPath);
        return false;
    }
    // Failures from here on have their messages; the file is written all the same.
    if (after == AfterWriting::AddAndCheckIn) {
        // The check-in depends on the add: a file that the vault did not take is not checked in.
        if (CmdVaultHelpers::AddFileToVault(context, outputPath))
            CmdVaultHelpers::CheckInFile(context, outputPath);
    } else if (after == AfterWriting::CheckIn) {
        CmdVaultHelpers::CheckInFile(context, outputPath);
    }
    return true;
}

void CmdGenerateFile::Set(const wchar_t* outputPath, const wchar_t* templatePath,
                          const wchar_t* resultVariable, bool useCounter, bool append) {
    outputPath_ = outputPath;
    templatePath_ = templatePath;
    resultVariable_ = resultVariable;
    useCounter_ = useCounter ? 1 : 0;
    append_ = append ? 1 : 0;
    SetText(BuildText());
}
