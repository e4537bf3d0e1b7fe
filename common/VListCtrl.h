// VListCtrl: a report list view in owner-data mode whose rows are objects. Each row
// (VListCtrlItem) gives its own cell texts and images, compares itself with another row for the
// sort on a column click, and hears the mouse, keyboard and scroll events that hit it.
//
// The owner adds rows (the list holds one reference on each), then calls UpdateItemCount so that
// the control shows the visible ones: list index n is the n-th visible row in row order. Which
// button and key events reach the rows is chosen with SetEventMask; mouse moves, hover (the
// mouse resting 300 ms on a cell), Delete, Ctrl+A, scrolling and the wheel always do.
#pragma once
#include <optional>
#include <vector>

#include "ListCtrl.h"
#include "RefObj.h"

class VListCtrl;

class VListCtrlItem : public RefObj {
  public:
    // Event kinds of OnMouse.
    enum : UINT {
        kLeftDown = 1,
        kLeftUp = 2,
        kRightDown = 4,
        kRightUp = 8,
        kContextMenu = 16,
        kDoubleClick = 32,
    };

    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

    // Writes the cell's text, null-terminated, into text (size characters).
    virtual void GetText(int column, wchar_t* text, int size) = 0;
    virtual int GetColumnImage(int column);
    // -1: no image.
    virtual int GetImage();
    // Below, at or above zero; sortColumn is the column plus one, negative for descending. By
    // default the first 256 characters of the column's texts, without regard to case.
    virtual int Compare(VListCtrlItem* other, int sortColumn);
    // true: handled, the list does no default processing of the event.
    virtual bool OnMouse(UINT kind, CPoint point, UINT keyFlags, int listIndex, int column, VListCtrl* list);
    virtual void OnDeleteKey();
    virtual void OnVScroll(VListCtrl* list, UINT code);
    virtual void OnMouseWheel(VListCtrl* list, UINT keyFlags, short delta);
    // cell: the icon area of the cell.
    virtual bool OnMouseMove(int listIndex, int column, const CRect& cell, UINT keyFlags, CPoint point,
                             VListCtrl* list);
    virtual bool OnHover(int listIndex, int column, const CRect& cell, UINT keyFlags, CPoint point,
                         VListCtrl* list);

  protected:
    VListCtrlItem() = default;
    ~VListCtrlItem() override = default;

  private:
    bool m_visible = true;
};

class VListCtrl : public CListCtrl {
  public:
    // Event mask bits: the OnMouse kinds, and the space bar (delivered as kLeftUp).
    static constexpr UINT kSpaceBar = 64;
    static constexpr UINT_PTR kHoverTimer = 7;
    static constexpr UINT kHoverDelay = 300;
    static constexpr int kHitTestColumns = 20;

    struct Cell {
        int index;
        int column;
    };

    VListCtrl();
    ~VListCtrl() override;

    void SetEventMask(UINT mask) { m_eventMask = mask; }
    UINT GetEventMask() const { return m_eventMask; }

    // Takes the list's reference on the row; position is clamped to 0 .. row count.
    void InsertRow(int position, VListCtrlItem* row);
    void AddRow(VListCtrlItem* row) { InsertRow(GetRowCount(), row); }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The row at an array position (hidden rows included), without a reference; null outside.
    VListCtrlItem* GetRow(int position) const;
    int GetVisibleCount() const;
    // Sets the control's item count to the visible rows.
    void UpdateItemCount();

    // The n-th visible row, null when there are fewer.
    RefPtr<VListCtrlItem> GetVisibleItem(int n) const;
    std::optional<Cell> HitTestCell(CPoint point);
    // s not 0 becomes the sort column; then sorts the rows (hidden ones too) by it, unless it is 0.
    void SortItems(int sortColumn);
    int GetSortColumn() const { return m_sortColumn; }

  protected:
    // The default beep of a hit right of every column.
    virtual void BeepOutsideColumns();

  private:
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    LRESULT OnButton(UINT kind, WPARAM keyFlags, LPARAM position);
    LRESULT OnLeftDown(WPARAM wParam, LPARAM lParam) {
        return OnButton(VListCtrlItem::kLeftDown, wParam, lParam);
    }
    LRESULT OnLeftUp(WPARAM wParam, LPARAM lParam) {
        return OnButton(VListCtrlItem::kLeftUp, wParam, lParam);
    }
    LRESULT OnRightDown(WPARAM wParam, LPARAM lParam) {
        return OnButton(VListCtrlItem::kRightDown, wParam, lParam);
    }
    LRESULT OnRightUp(WPARAM wParam, LPARAM lParam) {
        return OnButton(VListCtrlItem::kRightUp, wParam, lParam);
    }
    LRESULT OnDoubleClick(WPARAM, LPARAM lParam) { return OnButton(VListCtrlItem::kDoubleClick, 0, lParam); }
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    int FirstSelected() const { return GetNextItem(-1, LVNI_SELECTED); }
    // The list control's sub-item hit test: the cell, its row and its icon rectangle.
    struct CellUnder {
        int index;
        int column;
        RefPtr<VListCtrlItem> row;
        CRect rect;
    };
    std::optional<CellUnder> SubItemUnder(CPoint point) const;
    std::optional<Cell> ReportHitTest(CPoint point);

    UINT m_eventMask = 0;
    std::vector<RefPtr<VListCtrlItem>> m_rows;
    int m_sortColumn = 1;
};
