// CTreeCtrl: the tree-view control. Items are HTREEITEM; null means "none" in every answer.
#pragma once
#include <windows.h>
// The headers below need the Windows types first.
#include <commctrl.h>

#include "CString.h"
#include "Window.h"

class CImageList;

// Holds no state of its own: the inline calls become TVM_ messages to the window in CWnd::m_hWnd
// and wait for its answer, so a window must be bound first.
class CTreeCtrl : public CWnd {
  public:
    // CWnd::Create adds WS_CHILD and, through CreateEx, registers the common control classes
    // before the window is made.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TREEVIEWW, L"", style, rect, parent, id);
    }

    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert) {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
    }
    BOOL DeleteItem(HTREEITEM item) {
        return Bool(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TVM_DELETEITEM takes TVI_ROOT to mean the whole tree, so no walk over the items is needed.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // TVGN_ROOT and TVGN_CARET do not depend on a starting item, hence the null here and in
    // GetSelectedItem.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM item) {
        return Bool(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    // Looks for an inserted child. An item that shows an expand button through its cChildren
    // field, with its children still to be added, answers FALSE.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }

    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    // The item goes in WPARAM and the mask in LPARAM, unlike DeleteItem or Expand, where LPARAM
    // carries the item.
    UINT GetItemState(HTREEITEM item, UINT mask) const {
        return static_cast<UINT>(
            SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
    }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    // action: TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE.
    BOOL Expand(HTREEITEM item, UINT action) {
        return Bool(SendMessage(TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
    }
    // FALSE is not a failure here: the control answers nonzero when it scrolled without having to
    // expand a parent.
    BOOL EnsureVisible(HTREEITEM item) {
        return Bool(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    // kind: TVSIL_NORMAL or TVSIL_STATE; the caller keeps the list alive.
    HIMAGELIST SetImageList(CImageList* images, int kind);

  private:
    // LRESULT is 64 bits wide in a 64-bit build and BOOL is 32, so a plain cast could turn a
    // nonzero answer such as 0x100000000 into FALSE.
    static BOOL Bool(LRESULT value) { return value ? TRUE : FALSE; }
};
