// What the commands that work on vault files and folders share: the host calls they make the same
// way, and the messages they report failures with.
//
// A host call that answers success without handing out its object is a failure of that call
// (kNoObject): the commands report it like any other failure and never use the missing object.
#pragma once
#include <windows.h>

#include "ActionData.h"
#include "CString.h"
#include "ComPtr.h"
#include "vdx.h"

// The code that stands for "the host answered success but gave no object".
inline constexpr HRESULT kNoObject = E_POINTER;
// The client's answer of a folder's sub-folder lookup when there is no such folder.
inline constexpr HRESULT E_VDX_FOLDER_NOT_FOUND = static_cast<HRESULT>(0x80040214);

// The parent window as the host takes it, a 32-bit handle.
long HostWindow(const ActionData& context);

// The folder with that id (the vault's object of kind 2). The answer is the host's, kNoObject for
// a success other than S_FALSE without a folder; without a vault it is S_FALSE.
HRESULT FolderById(const ActionData& context, long folderId, ComPtr<IVdxFolder>& folder);
// The folder's local path; false when it cannot be read.
bool FolderLocalPath(IVdxFolder* folder, CString* path);
// The vault's lookups by local path, S_FALSE when there is no vault. A success other than S_FALSE
// without its objects answers kNoObject.
HRESULT FolderByPath(const ActionData& context, const CString& path, ComPtr<IVdxFolder>& folder);
HRESULT FileByPath(const ActionData& context, const CString& path, ComPtr<IVdxFile>& file,
                   ComPtr<IVdxFolder>& parent);

// The second of the vault's two texts for a code; the code as 0x%08X when the vault cannot tell.
CString VaultErrorText(const ActionData& context, HRESULT code);
// Shows heading + "\n" + cause + the vault's text for the code on the parent window, caption
// "Dispatch", warning icon.
void ShowVaultError(const ActionData& context, const CString& heading, HRESULT code,
                    const CString& cause = CString());
// Shows the text on the parent window, caption "Dispatch", warning icon.
void ShowWarning(const ActionData& context, const CString& text);

// The system's message for a Win32 error code in the user's default language, empty when the
// system has none.
CString SystemMessage(DWORD code);

// The running action's view is refreshed after a menu run.
void RequestRefresh(ActionData& context);
