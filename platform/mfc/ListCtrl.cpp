/*
 * Turns method calls into list-view messages, packing arguments into zeroed LVCOLUMNW, LVITEMW or
 * LVHITTESTINFO structures whose mask names the fields that count. Rows, texts and selection live
 * in the control, so answers are read back from it each time. The shorter InsertItem overloads and
 * the item data methods go through the LVITEMW wrappers in the header.
 */
#include "ListCtrl.h"

#include "ImageList.h"

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem) {
    LVCOLUMNW info = {};
    // A negative width leaves LVCF_WIDTH out, so the control ignores the -1 in cx.
    info.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (width >= 0 ? LVCF_WIDTH : 0);
    info.fmt = format;
    info.pszText = const_cast<LPWSTR>(heading);
    info.cx = width;
    info.iSubItem = subItem >= 0 ? subItem : column;
    return Int(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)));
}

int CListCtrl::GetColumnCount() const {
    HWND header = GetHeaderCtrl();
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int CListCtrl::InsertItem(int item, LPCWSTR text) {
    LVITEMW info = {};
    info.mask = LVIF_TEXT;
    info.iItem = item;
    info.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&info);
}

int CListCtrl::InsertItem(int item, LPCWSTR text, int image) {
    LVITEMW info = {};
    info.mask = LVIF_TEXT | LVIF_IMAGE;
    info.iItem = item;
    info.pszText = const_cast<LPWSTR>(text);
    info.iImage = image;
    return InsertItem(&info);
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    LVITEMW info = {};
    info.iSubItem = subItem;
    info.pszText = const_cast<LPWSTR>(text);
    return Bool(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

// A text of 300 characters fills the first buffer with 255 and a NUL; 255 is not below 256 - 1, so
// a second pass with 512 fetches it whole. A text of exactly 255 characters also takes the second
// pass, since it looks the same as a cut one.
CString CListCtrl::GetItemText(int item, int subItem) const {
    // The control answers with the copied length; a full buffer may mean a cut text.
    for (int size = 256;; size *= 2) {
        CString text;
        LVITEMW info = {};
        info.iSubItem = subItem;
        info.cchTextMax = size;
        info.pszText = text.GetBufferSetLength(size);
        int copied =
            Int(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
        // An owner-data control may hand back its own buffer instead of filling ours.
        if (info.pszText != text.GetString()) {
            CString answer = info.pszText ? info.pszText : L"";
            return answer;
        }
        text.ReleaseBuffer();
        if (copied < size - 1) return text;
    }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEMW info = {};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    info.lParam = static_cast<LPARAM>(data);
    return SetItem(&info);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEMW info = {};
    info.mask = LVIF_PARAM;
    info.iItem = item;
    // A failed lookup gives 0, the same as a row whose stored data is 0.
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

// Only the bits in mask change: a state of 0 with LVIS_SELECTED as mask deselects the row.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMW info = {};
    info.state = state;
    info.stateMask = mask;
    return Bool(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

// The position is the row index plus one, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    // With nothing selected GetNextItem gives -1, which becomes the null position.
    int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}

// Returns the row the position names and moves the position on. With rows 2 and 5 selected it
// starts at 3, returns 2 and becomes 6, then returns 5 and becomes null. The next row is looked up
// before returning, so inserting or deleting rows during the walk can make the position name a
// different row. A null position returns -1.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
    int item = static_cast<int>(reinterpret_cast<INT_PTR>(position)) - 1;
    int next = GetNextItem(item, LVNI_SELECTED);
    position = reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
    return item;
}

HIMAGELIST CListCtrl::SetImageList(CImageList* images, int kind) {
    return reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                    reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr)));
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    // The message reads the wanted part from rect->left and then overwrites the whole rectangle
    // with the answer.
    rect->left = static_cast<LONG>(code);
    return Bool(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, RECT& rect) const {
    // Here top carries the column and left the part, both replaced by the resulting rectangle.
    rect.top = subItem;
    rect.left = code;
    return Bool(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
    LVHITTESTINFO info = {};
    info.pt = point;
    // The control fills info.flags during the call, so they are copied afterwards; item is -1 when
    // the point is on no row.
    int item = Int(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (flags) *flags = info.flags;
    return item;
}
