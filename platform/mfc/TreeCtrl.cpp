/*
 * Turns method calls into tree-view messages, with TVITEMW or TVINSERTSTRUCTW structures whose
 * mask says which fields the control reads or fills. Items are named by the HTREEITEM that
 * insertion returns, and their text, images, state and data are kept by the control. Both
 * InsertItem overloads here build the structure and pass it to the one that takes a pointer.
 */
#include "TreeCtrl.h"

#include "ImageList.h"

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    // The cast is needed because the same structure also serves for reading text; an insert does
    // not write through the pointer.
    insert.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    return InsertItem(&insert);
}

// TVM_GETITEMW reports success but no length, so the length is taken from the string itself. A
// result that fills the buffer may be cut: 300 characters arrive as 255 at first, and the buffer
// doubles to 512 for another try.
CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    for (int size = 256;; size *= 2) {
        CString text;
        TVITEMW info = {};
        info.mask = TVIF_TEXT;
        info.hItem = item;
        info.cchTextMax = size;
        info.pszText = text.GetBufferSetLength(size);
        // Leaving on failure also ends the loop for an item the control does not know; the result
        // is then an empty string.
        if (!SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return CString();
        // GetBufferSetLength made the string size characters long; this must come before GetLength
        // so that it counts up to the NUL.
        text.ReleaseBuffer();
        if (text.GetLength() < size - 1) return text;
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
    TVITEMW info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = const_cast<LPWSTR>(text);
    return Bool(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    // 0 means either a failed lookup or stored data of 0.
    return SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)) ? static_cast<DWORD_PTR>(info.lParam)
                                                                         : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEMW info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return Bool(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TVITEMW info = {};
    // Both images are set together; pass the same index twice for an item that should look alike
    // selected or not.
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = item;
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    return Bool(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    TVITEMW info = {};
    info.mask = TVIF_STATE;
    info.hItem = item;
    info.state = state;
    // Bits outside mask keep their value, so TVIS_BOLD as mask with a state of 0 removes bold and
    // leaves the rest.
    info.stateMask = mask;
    return Bool(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
    TVHITTESTINFO info = {};
    info.pt = point;
    HTREEITEM item =
        reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    // The flags tell which part of an item, or which side outside the tree, was hit; item is null
    // when the point is on none.
    if (flags) *flags = info.flags;
    return item;
}

HIMAGELIST CTreeCtrl::SetImageList(CImageList* images, int kind) {
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                    reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr)));
}
