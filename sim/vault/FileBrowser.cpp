/*
 * Shows a modal dialog in which the user picks vault files by type, and gives tests a way to drive
 * it while it is open. BrowseVaultFiles parses the filter, builds the dialog in memory and passes
 * a Browse on its own stack to BrowseProc, which keeps the pointer in DWLP_USER. The list is
 * filled at start and again on a change of type. Its entries carry file ids, and these ids lead
 * from a selection back to the model. On OK the chosen paths travel back through the Browse; the
 * functions at the end work on the same controls through window messages.
 */
#include "FileBrowser.h"

// clang-format off
#include <windows.h>
#include <shlwapi.h>
// clang-format on


#include "DialogTemplate.h"

namespace standin {

namespace {

// Lives on the stack of BrowseVaultFiles for as long as the dialog runs. The model and the title
// are references, so both must outlive the modal call.
struct Browse {
    const VaultModel& model;
    std::vector<FileType> types;
    const std::wstring& title;
    std::vector<std::wstring> chosen;
};

HWND Types(HWND dialog) { return GetDlgItem(dialog, kFileBrowserTypesId); }
HWND List(HWND dialog) { return GetDlgItem(dialog, kFileBrowserListId); }

// Strips spaces but not tabs. For " *.prt " the first other character is at 1 and the last at 5,
// so 5 characters from 1 are kept. Text of nothing but spaces gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// Keeps empty parts, so n separators give n + 1 parts: "a||b" gives "a", "" and "b". The result
// has at least one part, even for empty text.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::wstring::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// One matching pattern is enough. PathMatchSpecW ignores case, so "*.prt" also takes "A.PRT".
bool Matches(const FileType& type, const std::wstring& name) {
    for (const std::wstring& pattern : type.patterns)
        if (PathMatchSpecW(name.c_str(), pattern.c_str())) return true;
    return false;
}

// Expects a path below the root and a root without a trailing backslash, as lengths alone decide
// the cut. With the root "C:\Vault" (8 characters), "C:\Vault\Parts\a.prt" is cut at 9, past the
// backslash, and gives "Parts\a.prt".
std::wstring RelativePath(const VaultModel& model, const std::wstring& path) {
    const std::wstring& root = model.RootPath();
    return path.size() > root.size() ? path.substr(root.size() + 1) : path;
}

// The vault's files of the type, folder by folder, with their ids as the entries' data.
void ListFiles(HWND dialog, const Browse& browse, long folderId) {
    std::optional<VaultFolder> folder = browse.model.Folder(folderId);
    if (!folder) return;
    // The box's index is used directly as the index into browse.types. It is CB_ERR (-1) when the
    // filter gave no types, and the list then stays empty.
    const LRESULT index = SendMessageW(Types(dialog), CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= static_cast<LRESULT>(browse.types.size())) return;
    for (long fileId : folder->fileIds) {
        std::optional<VaultFile> file = browse.model.File(fileId);
        if (!file || !Matches(browse.types[static_cast<std::size_t>(index)], file->name)) continue;
        const std::wstring text = RelativePath(browse.model, file->localPath);
        const LRESULT entry =
            SendMessageW(List(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The id has to go with the entry, because the text is just a relative path and the
        // selection is resolved by id later.
        SendMessageW(List(dialog), LB_SETITEMDATA, static_cast<WPARAM>(entry), fileId);
    }
    // A folder's own files come before those of its subfolders. The list box has no LBS_SORT, so
    // this order is the one shown.
    for (long subFolderId : folder->subFolderIds) ListFiles(dialog, browse, subFolderId);
}

// Emptying the list also drops the selection, so a choice does not survive a change of type.
void Refill(HWND dialog, const Browse& browse) {
    SendMessageW(List(dialog), LB_RESETCONTENT, 0, 0);
    ListFiles(dialog, browse, VaultModel::kRootFolderId);
}

std::vector<std::wstring> ChosenPaths(HWND dialog, const VaultModel& model) {
    std::vector<std::wstring> paths;
    const int count = static_cast<int>(SendMessageW(List(dialog), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL gives a positive number for a selected entry, 0 for an unselected one and
        // LB_ERR (-1) on failure, hence the test against 0.
        if (SendMessageW(List(dialog), LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
        const long fileId = static_cast<long>(SendMessageW(List(dialog), LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (std::optional<VaultFile> file = model.File(fileId)) paths.push_back(file->localPath);
    }
    return paths;
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const Browse& browse = *reinterpret_cast<Browse*>(lParam);
            SetWindowTextW(dialog, browse.title.c_str());
            // The box has no CBS_SORT, so the names keep the order of browse.types. ListFiles
            // depends on that.
            for (const FileType& type : browse.types)
                SendMessageW(Types(dialog), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type.name.c_str()));
            SendMessageW(Types(dialog), CB_SETCURSEL, 0, 0);
            // CB_SETCURSEL sends no CBN_SELCHANGE, so the first fill has to be done here.
            Refill(dialog, browse);
            return TRUE;
        }
        case WM_COMMAND: {
            auto* browse = reinterpret_cast<Browse*>(GetWindowLongPtrW(dialog, DWLP_USER));
            const int id = LOWORD(wParam);
            if (id == kFileBrowserTypesId && HIWORD(wParam) == CBN_SELCHANGE) {
                Refill(dialog, *browse);
                return TRUE;
            }
            // Escape and the close button also arrive as IDCANCEL, so they end the dialog as
            // Cancel does.
            if (id != IDOK && id != IDCANCEL) return FALSE;
            if (id == IDOK) {
                browse->chosen = ChosenPaths(dialog, browse->model);
                // OK means files: without a choice there is nothing to hand back.
                if (browse->chosen.empty()) return TRUE;
            }
            EndDialog(dialog, id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

std::vector<FileType> ParseFileFilter(const std::wstring& filter) {
    std::vector<FileType> types;
    const std::vector<std::wstring> parts = Split(filter, L'|');
    // Parts are taken in pairs of name and patterns, and a last part without a partner is ignored.
    // "Part|*.prt; *.fhdprt||" splits into "Part", "*.prt; *.fhdprt", "" and "": the first pair
    // becomes a type with two patterns, and the second has none and ends the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileType type{Trimmed(parts[i]), {}};
        for (const std::wstring& pattern : Split(parts[i + 1], L';'))
            if (!Trimmed(pattern).empty()) type.patterns.push_back(Trimmed(pattern));
        if (type.patterns.empty()) break;
        types.push_back(std::move(type));
    }
    return types;
}

HRESULT BrowseVaultFiles(const VaultModel& model, HWND owner, const std::wstring& filter, const std::wstring& title,
                         std::vector<std::wstring>* paths) {
    paths->clear();
    DialogTemplate dialog(L"", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 260,
                          200);
    dialog.Add(L"COMBOBOX", L"", kFileBrowserTypesId, 7, 7, 246, 120, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    dialog.Add(DialogTemplate::Class::ListBox, L"", kFileBrowserListId, 7, 26, 246, 144,
               WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT);
    dialog.Add(DialogTemplate::Class::Button, L"OK", IDOK, 149, 178, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON);
    dialog.Add(DialogTemplate::Class::Button, L"Cancel", IDCANCEL, 203, 178, 50, 14, WS_TABSTOP | BS_PUSHBUTTON);
    Browse browse{model, ParseFileFilter(filter), title, {}};
    // Cleared so that an error code left by an earlier call is not taken for a failure of the
    // dialog.
    SetLastError(ERROR_SUCCESS);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, BrowseProc,
                                             reinterpret_cast<LPARAM>(&browse));
    // IDOK is 1 and IDCANCEL is 2, so 0 and -1 can only mean that the dialog did not run.
    // ERROR_CANCELLED stands in when no error was set, since HRESULT_FROM_WIN32(ERROR_SUCCESS)
    // would be S_OK.
    if (result == -1 || result == 0) {
        DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_CANCELLED);
    }
    if (result != IDOK) return S_FALSE;
    *paths = std::move(browse.chosen);
    return S_OK;
}

bool ChooseBrowsedFileType(HWND dialog, const std::wstring& name) {
    const int count = static_cast<int>(SendMessageW(Types(dialog), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(Types(dialog), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence the
        // extra character.
        std::wstring text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
        SendMessageW(Types(dialog), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        if (_wcsnicmp(text.c_str(), name.c_str(), name.size()) != 0) continue;
        SendMessageW(Types(dialog), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        // Setting the selection by message does not notify the dialog, so the notification is sent
        // by hand. As SendMessageW waits for BrowseProc, the list is already refilled on return.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileBrowserTypesId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Types(dialog)));
        return true;
    }
    return false;
}

std::vector<long> BrowsedFiles(HWND dialog) {
    std::vector<long> ids;
    const int count = static_cast<int>(SendMessageW(List(dialog), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        ids.push_back(static_cast<long>(SendMessageW(List(dialog), LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return ids;
}

// Looks up every id before it touches the selection, so a false result leaves the selection as it
// was. With 12, 7 and 9 listed, asking for 9 and 12 gives the indexes 2 and 0. An empty request
// clears the selection and returns true.
bool ChooseBrowsedFiles(HWND dialog, const std::vector<long>& fileIds) {
    const std::vector<long> listed = BrowsedFiles(dialog);
    std::vector<int> indexes;
    for (long fileId : fileIds) {
        int found = -1;
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == fileId) found = static_cast<int>(i);
        if (found < 0) return false;
        indexes.push_back(found);
    }
    // The index -1 addresses all entries, so this clears the old selection before the new one is
    // set.
    SendMessageW(List(dialog), LB_SETSEL, FALSE, -1);
    for (int index : indexes) SendMessageW(List(dialog), LB_SETSEL, TRUE, index);
    return true;
}

}  // namespace standin
