// The client's folder browser, behind IVdxVault5::BrowseForFolder: a modal dialog over the
// owner, captioned "Browse for Folder", with the caller's prompt above a tree of the vault's
// folders (the root, labelled with the vault's name, and every folder below it, expanded; the
// root selected at first) and the buttons OK and Cancel.
//
// A test answers it with mfctest::ModalScript by its caption and picks a folder with
// SelectBrowsedFolder:
//     script.ExpectDialog(standin::kFolderBrowserCaption, [&](HWND dialog) {
//         standin::SelectBrowsedFolder(dialog, logsFolderId);
//     }, IDOK);
#pragma once
#include <windows.h>

#include <string>

#include "VaultModel.h"

namespace standin {

inline constexpr wchar_t kFolderBrowserCaption[] = L"Browse for Folder";
inline constexpr int kFolderBrowserPromptId = 1001;
inline constexpr int kFolderBrowserTreeId = 1002;

// S_OK with the chosen folder's id, S_FALSE when the user cancelled, the failure when the dialog
// could not be shown (an owner that is no window, say).
HRESULT BrowseVaultFolder(const VaultModel& model, HWND owner, const std::wstring& prompt, long* folderId);

// Selects the folder's item in the browser's tree, as a click on it does; false when the tree has
// no such folder.
bool SelectBrowsedFolder(HWND dialog, long folderId);
// The id of the folder selected in the tree, 0 when none is.
long BrowsedFolder(HWND dialog);

}  // namespace standin
