// Action files (*.acn): the actions an administrator writes out of one vault and reads into
// another. The administration dialog asks for the path and shows the result; these functions
// only write and read.
//
// Layout, through the class library's archive: the text "Tavorin Omvar Action", the u32 record
// version (written as 3402), the u32 count, then the records of that version.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "CString.h"
#include "Exceptions.h"

inline constexpr wchar_t kActionFileHeader[] = L"Tavorin Omvar Action";
inline constexpr wchar_t kActionFileExtension[] = L"acn";

// What went wrong, and the caption the dialog shows the message with.
enum class ActionFileStatus {
    Ok,
    CannotCreate,   // "Error saving file" (string 180); the dialog checks the vault's check-out first
    CannotOpen,     // "Error opening file" (string 2)
    NotActionFile,  // "Error loading data" (string 3), error icon
    FileError,      // "CFileException": a file error while writing or reading
};

struct ActionFileResult {
    ActionFileStatus status = ActionFileStatus::Ok;
    CString message;  // the text to show; empty for Ok

    bool Ok() const { return status == ActionFileStatus::Ok; }
};

// Creates (or truncates) the file and writes the actions in the given order.
ActionFileResult WriteActionFile(const wchar_t* path, const std::vector<Action*>& actions);

// Reads every action of the file, each marked modified, and appends them to `actionsRead` only
// when the whole file could be read; a wrong header, a truncated file or a record that cannot be
// read appends nothing. The caller gives the actions their new ids.
ActionFileResult ReadActionFile(const wchar_t* path, ActionList& actionsRead);

// The text of a file error: the path and what Windows says of its error code.
CString FileErrorText(const CFileException& error, const wchar_t* path);
