// CmdVaultHelpers: the vault steps that the generate command and the vault file commands share,
// each on the run context (its window, vault and numbering counter). A step that fails has told
// the user in a modal message box on the run context's window (caption "Dispatch", warning icon)
// and answers false; the caller only stops.
//
// A host call that answers success without the object it was asked for counts as failed with
// E_POINTER: nothing goes on with a null object.
#pragma once
#include <windows.h>

#include "ActionData.h"
#include "CString.h"
#include "vdx.h"

class CmdVaultHelpers {
  public:
    // The user ids of the vault start at 1: an id above 0 is a user.
    static constexpr long kNoUser = 0;

    // The vault's two texts for a failing code, "first\nsecond"; without them the system's
    // message for the code; for a code of zero or above "Unknown or unspecified error.".
    static CString GetCmdErrorText(HRESULT code, IVdxVault5* vault);
    // The second of the vault's texts for the code (its description); the system's message when
    // the vault gives none.
    static CString GetVaultDescription(HRESULT code, IVdxVault5* vault);
    // heading + "\n" + GetVaultDescription, style MB_OK | MB_ICONEXCLAMATION.
    static void ReportVaultError(ActionData* context, const CString& heading, HRESULT code);

    // The logged-in user's id, or -1 after a message.
    static long GetCurrentUserId(ActionData* context);
    // Whether the file is checked out at all (a user id above 0), and whether by the current user
    // into `folder` on this computer. False after a message.
    static bool GetCheckOutState(ActionData* context, IVdxFolder* folder, IVdxFile* file, const CString& path,
                                 bool* checkedOut, bool* checkedOutHere);
    // Checks the file out into `folder` and tells the change recorder.
    static bool CheckOutFile(ActionData* context, IVdxFolder* folder, IVdxFile* file, const CString& path);
    // Gives back a check-out that this command made and must not keep (the local copy becomes
    // the latest version again).
    static bool UndoCheckOut(ActionData* context, const CString& path);
    // Checks the vault file at `path` in with the comment "Checked in by Tavorin Dispatch.",
    // announced to the change recorder around the check-in.
    static bool CheckInFile(ActionData* context, const CString& path);
    // Writes the latest version of the file over its local copy at `path`.
    static bool GetLatestVersion(ActionData* context, IVdxFile* file, const CString& path);
    // Adds the local file to the vault folder it lies in (left checked out for CheckInFile); false
    // without a message for a path outside the vault.
    static bool AddFileToVault(ActionData* context, const CString& path);
    // Puts the run's next number at the end of the file's name (before the extension: the last
    // "." of the name, not of a folder) and counts it up.
    static void MakeUniqueFileName(CString& path, ActionData* context);

    // The change recorder's record of a check-out of `path`, when it records and watches the
    // vault.
    static void ReportCheckOut(ActionData* context, const CString& path);
    // The vault's root folder path for the recorder; empty when the vault gives none.
    static CString RootFolderPath(ActionData* context);
};
