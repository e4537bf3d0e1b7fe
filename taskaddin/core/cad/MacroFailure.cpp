/*
 * Builds the text for a failed macro run by looking the error code up in a fixed table and joining
 * the pieces that TaskText returns for the message numbers.
 */
#include "MacroFailure.h"

#include <windows.h>

#include "TaskText.h"

namespace {

struct MacroFailureReason {
    long errorCode;
    UINT message;
    const wchar_t* defaultText;
};

// The codes the newer macro-run call reports; the others (3, 4, 11, 16 to 19, 21, 24, 26 and
// everything outside 1 to 28) carry no reason.
constexpr MacroFailureReason kReasons[] = {
    {1, 96, L"Invalid argument provided in macro."},
    {2, 97, L"Macros are disabled."},
    {5, 98, L"Out of memory."},
    {6, 99, L"Invalid procedure name."},
    {7, 100, L"Invalid property type."},
    {8, 101, L"Sub or Function expected."},
    {9, 102, L"Invalid parameter count."},
    {10, 103, L"Invalid variable type."},
    {12, 104, L"Unhandled exception."},
    {13, 105, L"Value overflow."},
    {14, 106, L"Type mismatch."},
    {15, 107, L"Required parameter missing."},
    {20, 108, L"Call failed."},
    {22, 109, L"Invalid index provided."},
    {23, 110, L"Permission denied."},
    {25, 111, L"Too many open files."},
    {27, 112, L"File save failed."},
    {28, 193, L"File open failed."},
};

// Searches the table from the start and returns a pointer into it, which stays valid because the
// table is constant. A code without an entry, such as 0 or 3, gives null, and the caller then
// leaves the reason out.
const MacroFailureReason* FindReason(long errorCode) {
    for (const MacroFailureReason& reason : kReasons) {
        if (reason.errorCode == errorCode) return &reason;
    }
    return nullptr;
}

}  // namespace

CString MacroFailureMessage(long errorCode) {
    CString message = TaskText(12, L"Failed to run FERNHOLD macro.");
    // With the default texts, code 7 gives "Failed to run FERNHOLD macro. Reason: Invalid property
    // type."
    if (const MacroFailureReason* reason = FindReason(errorCode)) {
        message += L' ';
        message += TaskText(95, L"Reason:");
        message += L' ';
        message += TaskText(reason->message, reason->defaultText);
    }
    return message;
}
