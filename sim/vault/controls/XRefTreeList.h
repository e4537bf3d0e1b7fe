// The client's file-reference tree-list control (coclass XRefTreeListCtrl, vdx.idl tells how its
// user works with it). VdxControls.dll serves it in-process; the client's installation copies
// and registers that library (ClientInstallation.h).
//
// The control's window (class kXRefTreeListClass) holds one report list view, id
// kXRefTreeListViewId, with tick boxes: one list item per shown row, children indented one level
// below their parent. A dialog driver acts on it as a user does:
//     mfctest::DoubleClickListViewItem(control, kXRefTreeListViewId, row);   // expands, collapses
//     ListView_SetCheckState(list, row, TRUE);   // a tick: the list view tells the control
// and reads it with mfctest::ListViewRows (the cells, in the user's column order) and
// ListView_GetItemState (state image 0: no tick box, 1 unticked, 2 ticked; the indent by
// LVIF_INDENT; image 1 for a row that names an icon of its own).
#pragma once
#include <windows.h>

#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

constexpr wchar_t kXRefTreeListClass[] = L"VdxXRefTreeList";
constexpr int kXRefTreeListViewId = 100;

// The column types and the header each has (the tick column's header comes from the user).
constexpr long kColumnName = 0;
constexpr long kColumnFolder = 1;
constexpr long kColumnConfiguration = 2;
constexpr long kColumnTick = 27;
constexpr long kColumnStatus = 29;
constexpr long kColumnVersion = 19;
constexpr long kColumnAttachedVersion = 4;
// The text id of the tick column's header (IFileRefCmd::GetCmdString).
constexpr long kTickHeaderText = 6;

class TreeListWindow;

class XRefTreeListObject : public CComObjectRootEx<CComSingleThreadModel>, public IXRefTreeListCtrl {
  public:
    BEGIN_COM_MAP(XRefTreeListObject)
    COM_INTERFACE_ENTRY(IXRefTreeListCtrl)
    END_COM_MAP()

    void FinalRelease();

    STDMETHODIMP Create(long parent, long left, long top, long width, long height, IFileRefCmd* cmd,
                        BSTR name) override;
    STDMETHODIMP GetWindow(long* window) override;
    STDMETHODIMP Refresh() override;

  private:
    TreeListWindow* window_ = nullptr;  // owned by its window; null once the window is gone
    friend class TreeListWindow;
};

}  // namespace standin
