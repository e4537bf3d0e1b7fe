/*
 * Saves actions to a file and loads them back: a header text, the record version, the count and
 * the records. Unlike the clipboard payload, the file names its version, and the loader passes
 * that to ReadActionRecords. File and archive exceptions are turned into a status with a message,
 * and a load hands over its actions only after the last record was read.
 */
#include "ActionFile.h"

#include "ActionRecords.h"
#include "Archive.h"
#include "File.h"
#include "Texts.h"

namespace {

constexpr int kArchiveBufferSize = 4096;

ActionFileResult Failure(ActionFileStatus status, const CString& message) {
    return ActionFileResult{status, message};
}

CString NotActionFileText() { return DispatchText(1, L"This file is not a valid Tavorin Action file"); }

// Reads the header, version, count and records into `actionsRead`; NotActionFile for a header
// that differs (case included). Throws the class library's exceptions.
ActionFileStatus ReadActions(CFile& file, ActionList& actionsRead) {
    CArchive archive(&file, CArchive::load, kArchiveBufferSize);
    CString header;
    archive >> header;
    // Tested before the version and count are read, so that a foreign file's bytes are not taken
    // for a record count.
    if (header != kActionFileHeader) return ActionFileStatus::NotActionFile;
    unsigned version = 0;
    int count = 0;
    archive >> version >> count;
    ReadActionRecords(archive, version, count, actionsRead, true);
    return ActionFileStatus::Ok;
}

}  // namespace

CString FileErrorText(const CFileException& error, const wchar_t* path) {
    wchar_t* systemText = nullptr;
    // Without a system error code there is nothing to look up; the length 0 then leads to the
    // cause number below, as does a failed lookup.
    const DWORD length = error.m_lOsError == 0
                             ? 0
                             : FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                                  FORMAT_MESSAGE_IGNORE_INSERTS,
                                              nullptr, static_cast<DWORD>(error.m_lOsError), 0,
                                              reinterpret_cast<wchar_t*>(&systemText), 0, nullptr);
    CString reason;
    if (length > 0) {
        reason = CString(systemText, static_cast<int>(length));
        // FormatMessageW allocated this buffer, so it is freed here, after the copy into reason.
        LocalFree(systemText);
        // System messages end in a line break: "Access denied.\r\n" loses its "\n" in the first
        // pass and its "\r" in the second.
        while (!reason.IsEmpty() && (reason.Right(1) == L"\n" || reason.Right(1) == L"\r")) {
            reason = reason.Left(reason.GetLength() - 1);
        }
    } else {
        reason.Format(L"File error %d.", error.m_cause);
    }
    CString text;
    // Format takes variable arguments, so the CString is cast to the plain pointer that %s
    // expects.
    text.Format(L"%s: %s", path ? path : L"", static_cast<const wchar_t*>(reason));
    return text;
}

ActionFileResult WriteActionFile(const wchar_t* path, const std::vector<Action*>& actions) {
    CFile file;
    CFileException openError;
    // modeCreate truncates an existing file here, before the first record is serialised.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &openError)) {
        return Failure(ActionFileStatus::CannotCreate, FileErrorText(openError, path));
    }
    try {
        CArchive archive(&file, CArchive::store, kArchiveBufferSize);
        archive << CString(kActionFileHeader) << static_cast<unsigned>(Action::kRecordVersion);
        WriteActionRecords(archive, actions);
        // Closed inside the try, archive before file: the last buffered bytes are written only
        // now, and a full disk may not show until then.
        archive.Close();
        file.Close();
    } catch (const CFileException& error) {
        return Failure(ActionFileStatus::FileError, FileErrorText(error, path));
    } catch (const CArchiveException&) {
        // FileErrorText takes a file exception, so an archive failure is reported under the
        // generic cause.
        return Failure(ActionFileStatus::FileError,
                       FileErrorText(CFileException(CFileException::genericException), path));
    }
    return {};
}

ActionFileResult ReadActionFile(const wchar_t* path, ActionList& actionsRead) {
    CFile file;
    CFileException openError;
    // Others may read the file during the load but not write to it, so the records cannot change
    // between two buffer fills.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &openError)) {
        return Failure(ActionFileStatus::CannotOpen, FileErrorText(openError, path));
    }
    ActionList read;
    try {
        if (ReadActions(file, read) != ActionFileStatus::Ok) {
            return Failure(ActionFileStatus::NotActionFile, NotActionFileText());
        }
    } catch (const CFileException& error) {
        return Failure(ActionFileStatus::FileError, FileErrorText(error, path));
    } catch (const CArchiveException&) {
        // Truncated, or a record this version cannot read: not an action file it can use.
        return Failure(ActionFileStatus::NotActionFile, NotActionFileText());
    }
    // Moves the list nodes over without copying an action, behind those the caller already had.
    actionsRead.splice(actionsRead.end(), read);
    return {};
}
