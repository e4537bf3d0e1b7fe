// The client's file browser, behind IVdxVault5::BrowseForFiles: a modal dialog over the owner,
// captioned with the caller's title, with a choice of the caller's file types (the filter's
// names, the first chosen at first), the vault's files of the chosen type in a list (their paths
// below the vault root, folder by folder as the vault holds them; several may be chosen) and the
// buttons OK and Cancel. OK without a chosen file does nothing.
//
// A test answers it with mfctest::ModalScript by its caption and chooses files with
// ChooseBrowsedFiles:
//     script.ExpectDialog(L"Select Files", [&](HWND dialog) {
//         standin::ChooseBrowsedFileType(dialog, L"All files");
//         ASSERT_TRUE(standin::ChooseBrowsedFiles(dialog, {bracketId, plateId}));
//     }, IDOK);
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "VaultModel.h"

namespace standin {

inline constexpr int kFileBrowserTypesId = 1001;
inline constexpr int kFileBrowserListId = 1002;

// One file type of a filter: its name and its patterns ("*.fhdprt").
struct FileType {
    std::wstring name;
    std::vector<std::wstring> patterns;
};
// The types of a filter text ("Part (*.prt;*.fhdprt)|*.prt; *.fhdprt|...||"), in order; an entry
// without patterns ends it.
std::vector<FileType> ParseFileFilter(const std::wstring& filter);

// S_OK with the full local paths of the chosen files, S_FALSE when the user cancelled, the
// failure when the dialog could not be shown (an owner that is no window, say).
HRESULT BrowseVaultFiles(const VaultModel& model, HWND owner, const std::wstring& filter, const std::wstring& title,
                         std::vector<std::wstring>* paths);

// Chooses the first file type whose name starts with `name` (case ignored), as a person's choice in
// the box does; false when there is none.
bool ChooseBrowsedFileType(HWND dialog, const std::wstring& name);
// Chooses exactly these files in the list; false (nothing chosen) when one is not listed.
bool ChooseBrowsedFiles(HWND dialog, const std::vector<long>& fileIds);
// The ids of the files listed under the chosen type, in the list's order.
std::vector<long> BrowsedFiles(HWND dialog);

}  // namespace standin
