/*
 * Shows the vault's folders as a tree in a modal dialog and returns the id of the chosen one.
 * BrowseVaultFolder builds the dialog in memory and passes a Browse on its stack to BrowseProc,
 * which fills the tree at start and stores the choice on OK. Tree items carry folder ids, and 0
 * stands for no folder throughout. SelectBrowsedFolder and BrowsedFolder work on the open dialog
 * from outside; BrowseProc reads its own result through the latter.
 */
#include "FolderBrowser.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "DialogTemplate.h"

namespace standin {

namespace {

// References to the caller's arguments, valid because the modal call returns before they go away.
struct Browse {
    const VaultModel& model;
    const std::wstring& prompt;
    long chosen = 0;
};

HWND Tree(HWND dialog) { return GetDlgItem(dialog, kFolderBrowserTreeId); }

// Adds the folder and, by recursion, everything below it. Returns null if the model lacks the
// folder or the tree refuses the item.
HTREEITEM AddFolderItem(HWND tree, const VaultModel& model, long folderId, HTREEITEM parent) {
    std::optional<VaultFolder> folder = model.Folder(folderId);
    if (!folder) return nullptr;
    std::wstring label = folder->name;
    if (folderId == VaultModel::kRootFolderId) label = model.Name();
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    // pszText is not const, hence data() on a local copy. The tree copies the text during the
    // insert, so the label may go afterwards.
    insert.item.pszText = label.data();
    insert.item.lParam = folderId;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // Stops here because a null parent would put the subfolders at the top level of the tree.
    if (!item) return nullptr;
    for (long subFolderId : folder->subFolderIds) AddFolderItem(tree, model, subFolderId, item);
    // Has to follow the subfolders, as an item without children cannot be expanded.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    return item;
}

long ItemFolder(HWND tree, HTREEITEM item) {
    if (!item) return 0;
    TVITEMW read{};
    read.mask = TVIF_PARAM;
    read.hItem = item;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read))) return 0;
    return static_cast<long>(read.lParam);
}

// Depth first, in the order the tree shows the items.
HTREEITEM FindItem(HWND tree, HTREEITEM item, long folderId) {
    // Walks the siblings and searches below each before moving on. With A (holding A1) and B under
    // the root, the order is root, A, A1, B. A leaf's null child ends the recursion.
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        if (ItemFolder(tree, item) == folderId) return item;
        if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), folderId)) return found;
    }
    return nullptr;
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const Browse& browse = *reinterpret_cast<Browse*>(lParam);
            SetDlgItemTextW(dialog, kFolderBrowserPromptId, browse.prompt.c_str());
            HTREEITEM root = AddFolderItem(Tree(dialog), browse.model, VaultModel::kRootFolderId, TVI_ROOT);
            // If the root could not be added this selects nothing, and OK then has no effect.
            SendMessageW(Tree(dialog), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id != IDOK && id != IDCANCEL) return FALSE;
            auto* browse = reinterpret_cast<Browse*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (id == IDOK) {
                browse->chosen = BrowsedFolder(dialog);
                // OK means a folder: without a selection there is nothing to hand back.
                if (browse->chosen == 0) return TRUE;
            }
            EndDialog(dialog, id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

HRESULT BrowseVaultFolder(const VaultModel& model, HWND owner, const std::wstring& prompt, long* folderId) {
    *folderId = 0;
    // Registers the tree view class. It has to come before the dialog is created, which fails if
    // the class of a control is unknown.
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    DialogTemplate dialog(kFolderBrowserCaption,
                          WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 220,
                          200);
    dialog.Add(DialogTemplate::Class::Static, L"", kFolderBrowserPromptId, 7, 7, 206, 20, SS_LEFT);
    dialog.Add(WC_TREEVIEWW, L"", kFolderBrowserTreeId, 7, 30, 206, 140,
               WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    dialog.Add(DialogTemplate::Class::Button, L"OK", IDOK, 109, 178, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON);
    dialog.Add(DialogTemplate::Class::Button, L"Cancel", IDCANCEL, 163, 178, 50, 14,
               WS_TABSTOP | BS_PUSHBUTTON);
    Browse browse{model, prompt};
    // Cleared so that the error read below belongs to the dialog and not to an earlier call.
    SetLastError(ERROR_SUCCESS);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, BrowseProc,
                                             reinterpret_cast<LPARAM>(&browse));
    // Neither IDOK (1) nor IDCANCEL (2) falls here, so this is a dialog that did not run. The
    // fallback code keeps the result a failure even when no error was set.
    if (result == -1 || result == 0) {
        DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_CANCELLED);
    }
    if (result != IDOK) return S_FALSE;
    *folderId = browse.chosen;
    return S_OK;
}

bool SelectBrowsedFolder(HWND dialog, long folderId) {
    HWND tree = Tree(dialog);
    HTREEITEM item = FindItem(tree, TreeView_GetRoot(tree), folderId);
    // An unknown id gives false and leaves the current selection in place.
    return item && SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// With no selection the item is null, which ItemFolder turns into 0.
long BrowsedFolder(HWND dialog) {
    HWND tree = Tree(dialog);
    return ItemFolder(tree, TreeView_GetSelection(tree));
}

}  // namespace standin
