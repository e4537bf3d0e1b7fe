// The clipboard payload of copied actions: the registered format "TavorinOmvarActionFormat"
// holding, in movable global memory, the zero-terminated UTF-16 hex text of a u32 count and that
// many action records of version 3402. The payload carries no version of its own.
//
// Copy and paste in the administration dialog, also from one vault into another.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "CString.h"

inline constexpr wchar_t kActionClipboardFormatName[] = L"TavorinOmvarActionFormat";

// The registered format; 0 when it cannot be registered.
UINT ActionClipboardFormat();
// Whether the clipboard holds copied actions.
bool IsActionPayloadOnClipboard();

// The payload's hex text. Throws the class library's exceptions.
CString WriteActionPayload(const std::vector<Action*>& actions);
// Appends the payload's actions, each marked modified, to `actionsRead`; false and nothing
// appended when the text is not a readable payload.
bool ReadActionPayload(const wchar_t* hex, ActionList& actionsRead);

enum class ClipboardStatus {
    Ok,
    ArchiveFailed,    // the actions could not be serialised ("Error creating archive")
    ClipboardFailed,  // opening, registering, allocating or setting failed ("Error in clipboard handling")
    NoActions,        // the format is not on the clipboard ("There is no available action in clipboard")
    NoData,           // the format is there without data
    Unreadable,       // the data is no readable payload; nothing was read
};

// Empties the clipboard, owned by `owner`, and puts the actions' payload on it.
ClipboardStatus CopyActionsToClipboard(HWND owner, const std::vector<Action*>& actions);
// Appends the actions of the clipboard's payload to `pasted`, all or nothing.
ClipboardStatus PasteActionsFromClipboard(HWND owner, ActionList& pasted);
