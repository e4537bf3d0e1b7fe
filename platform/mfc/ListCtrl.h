// CListCtrl: the list-view control. In report view (LVS_REPORT) rows have columns; with
// LVS_OWNERDATA the control holds no rows, only a count (SetItemCountEx), and asks for each
// cell with LVN_GETDISPINFO, which a derived class can answer itself with a reflected handler.
#pragma once
#include <windows.h>
// The headers below need the Windows types first.
#include <commctrl.h>

#include "CString.h"
#include "CStringList.h"
#include "Window.h"

class CImageList;

class CListCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_LISTVIEWW, L"", style, rect, parent, id);
    }

    // Columns. format: LVCFMT_LEFT and the like; subItem -1 gives the column its own index.
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column) { return Bool(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column))); }
    int GetColumnWidth(int column) const {
        return Int(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
    BOOL SetColumnWidth(int column, int width) {
        return Bool(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width));
    }
    // The number of columns (the header's items).
    int GetColumnCount() const;

    // Rows. Each returns the new row's index, -1 on failure.
    int InsertItem(int item, LPCWSTR text);
    int InsertItem(int item, LPCWSTR text, int image);
    int InsertItem(const LVITEMW* item) {
        return Int(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int item) { return Bool(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return Bool(SendMessage(LVM_DELETEALLITEMS)); }
    int GetItemCount() const { return Int(SendMessage(LVM_GETITEMCOUNT)); }
    // Owner data: the number of rows the control shows; flags LVSICF_NOINVALIDATEALL and the like.
    void SetItemCount(int count) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)); }
    BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL) {
        return Bool(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), static_cast<LPARAM>(flags)));
    }

    BOOL SetItem(const LVITEMW* item) {
        return Bool(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItem(LVITEMW* item) const {
        return Bool(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;

    // States: LVIS_SELECTED, LVIS_FOCUSED, ...; item -1 sets every row.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const {
        return static_cast<UINT>(
            SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
    }
    // The next row after item (-1: from the start) with the LVNI_ flags, -1 when none.
    int GetNextItem(int item, int flags) const {
        return Int(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // A walk over the selected rows: the position names the next one, null past the last.
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& position) const;

    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    DWORD SetExtendedStyle(DWORD styles) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(styles)));
    }
    // kind: LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE. The control destroys its lists unless it
    // has LVS_SHAREIMAGELISTS; with it, the caller keeps the list alive.
    HIMAGELIST SetImageList(CImageList* images, int kind);
    HIMAGELIST GetImageList(int kind) const {
        return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
    }

    BOOL EnsureVisible(int item, BOOL partialOK) {
        return Bool(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
    }
    // code: LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL.
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int code, RECT& rect) const;
    int HitTest(POINT point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) const {
        return Int(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    int GetTopIndex() const { return Int(SendMessage(LVM_GETTOPINDEX)); }
    int GetCountPerPage() const { return Int(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL RedrawItems(int first, int last) {
        return Bool(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
    }
    BOOL Update(int item) { return Bool(SendMessage(LVM_UPDATE, static_cast<WPARAM>(item))); }
    HWND GetHeaderCtrl() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    // The first row whose text (or, with LVFI_PARAM, item data) matches, after start.
    int FindItem(LVFINDINFOW* find, int start = -1) const {
        return Int(SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
    }
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
        return Bool(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
    }

  private:
    static int Int(LRESULT value) { return static_cast<int>(value); }
    static BOOL Bool(LRESULT value) { return value ? TRUE : FALSE; }
};
