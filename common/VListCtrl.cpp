/*
 * Runs a list control whose rows are objects: the control asks for texts and images by
 * notification, and mouse, key, timer and scroll messages are passed on to the row concerned.
 * m_rows holds all rows, hidden ones included, while the control's item indexes count visible rows
 * only; GetVisibleItem translates between the two. After rows are added or change visibility,
 * UpdateItemCount has to tell the control the new count. Handlers hold a counted reference to a
 * row while they call it, so the row outlives its own removal from the list.
 */
#include "VListCtrl.h"

#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Counts the terminator, so sorting looks at the first 255 characters of a cell.
constexpr int kCompareLength = 256;

// Every sort of the process, of any list, keeps its column here while it runs.
class SortState {
  public:
    SortState() { InitializeCriticalSection(&m_lock); }
    ~SortState() { DeleteCriticalSection(&m_lock); }
    SortState(const SortState&) = delete;
    SortState& operator=(const SortState&) = delete;

    // Holds the critical section for its own lifetime, so an early exit from a sort releases it
    // too.
    class Lock {
      public:
        explicit Lock(SortState& state) : m_state(state) { EnterCriticalSection(&m_state.m_lock); }
        ~Lock() { LeaveCriticalSection(&m_state.m_lock); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        SortState& m_state;
    };

    // Signed and one-based, as Compare expects it; to be set and read only under the lock.
    int column = 0;

  private:
    CRITICAL_SECTION m_lock;
};

SortState g_sort;

// qsort passes no context to its callback, so the column comes from g_sort. The elements are row
// pointers, hence the extra level of indirection.
int CompareRows(const void* a, const void* b) {
    VListCtrlItem* first = *static_cast<VListCtrlItem* const*>(a);
    VListCtrlItem* second = *static_cast<VListCtrlItem* const*>(b);
    return first->Compare(second, g_sort.column);
}

CPoint PointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

// Bit 30 of a key message tells that the key was already down before it.
bool IsKeyRepeat(LPARAM keyData) { return (keyData & (LPARAM{1} << 30)) != 0; }

}  // namespace

// --- VListCtrlItem ----------------------------------------------------------------------------

int VListCtrlItem::GetColumnImage(int) { return GetImage(); }

int VListCtrlItem::GetImage() { return -1; }

// The sort column is one-based so that its sign can carry the direction: 3 sorts column 2
// ascending, -3 the same column descending. Case is ignored.
int VListCtrlItem::Compare(VListCtrlItem* other, int sortColumn) {
    const int column = std::abs(sortColumn) - 1;
    // Zeroed first, so a row that writes no text for the column compares as empty.
    wchar_t mine[kCompareLength] = {};
    wchar_t theirs[kCompareLength] = {};
    GetText(column, mine, kCompareLength);
    other->GetText(column, theirs, kCompareLength);
    mine[kCompareLength - 1] = theirs[kCompareLength - 1] = L'\0';
    const int order = StrCmpNIW(mine, theirs, kCompareLength);
    return sortColumn < 0 ? -order : order;
}

bool VListCtrlItem::OnMouse(UINT, CPoint, UINT, int, int, VListCtrl*) { return false; }

void VListCtrlItem::OnDeleteKey() {}

void VListCtrlItem::OnVScroll(VListCtrl*, UINT) {}

void VListCtrlItem::OnMouseWheel(VListCtrl*, UINT, short) {}

bool VListCtrlItem::OnMouseMove(int, int, const CRect&, UINT, CPoint, VListCtrl*) { return false; }

bool VListCtrlItem::OnHover(int, int, const CRect&, UINT, CPoint, VListCtrl*) { return false; }

// --- VListCtrl: rows --------------------------------------------------------------------------

VListCtrl::VListCtrl() {
    MapReflectedNotify(LVN_GETDISPINFOW, &VListCtrl::OnGetDispInfo);
    MapReflectedNotify(LVN_COLUMNCLICK, &VListCtrl::OnColumnClick);
    MapMessage(WM_LBUTTONDOWN, &VListCtrl::OnLeftDown);
    MapMessage(WM_LBUTTONUP, &VListCtrl::OnLeftUp);
    MapMessage(WM_RBUTTONDOWN, &VListCtrl::OnRightDown);
    MapMessage(WM_RBUTTONUP, &VListCtrl::OnRightUp);
    MapMessage(WM_LBUTTONDBLCLK, &VListCtrl::OnDoubleClick);
    MapMessage(WM_CONTEXTMENU, &VListCtrl::OnContextMenu);
    MapMessage(WM_CHAR, &VListCtrl::OnChar);
    MapMessage(WM_KEYDOWN, &VListCtrl::OnKeyDown);
    MapMessage(WM_MOUSEMOVE, &VListCtrl::OnMouseMove);
    MapMessage(WM_TIMER, &VListCtrl::OnTimer);
    MapMessage(WM_VSCROLL, &VListCtrl::OnVScroll);
    MapMessage(WM_MOUSEWHEEL, &VListCtrl::OnMouseWheel);
}

VListCtrl::~VListCtrl() {
    m_rows.clear();
    // Sets the control's count to zero as well, so that it stops asking for rows that are gone.
    if (IsWindow()) SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
}

void VListCtrl::InsertRow(int position, VListCtrlItem* row) {
    if (!row) return;
    // Positions out of range are pulled to the nearest end: -1 inserts at the front, a large
    // number appends. The position counts hidden rows too.
    position = std::clamp(position, 0, GetRowCount());
    m_rows.insert(m_rows.begin() + position, RefPtr<VListCtrlItem>(row));
}

VListCtrlItem* VListCtrl::GetRow(int position) const {
    return position >= 0 && position < GetRowCount() ? m_rows[static_cast<std::size_t>(position)].Get()
                                                     : nullptr;
}

int VListCtrl::GetVisibleCount() const {
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row->IsVisible(); }));
}

void VListCtrl::UpdateItemCount() { SetItemCountEx(GetVisibleCount(), LVSICF_NOINVALIDATEALL); }

// Counts down over the visible rows. With A visible, B hidden and C visible, 1 gives C: the test
// on n runs only for visible rows, so B does not use up a number.
RefPtr<VListCtrlItem> VListCtrl::GetVisibleItem(int n) const {
    if (n < 0) return {};
    for (const auto& row : m_rows) {
        if (row->IsVisible() && n-- == 0) return row;
    }
    return {};
}

// Zero sorts again by the last column and direction, for instance after rows were inserted; it
// does nothing if no sort column was ever set.
void VListCtrl::SortItems(int sortColumn) {
    if (sortColumn != 0) m_sortColumn = sortColumn;
    if (m_sortColumn == 0) return;
    // Taken before the column is stored and held until the sort is done, or a sort on another
    // thread could change the column midway.
    SortState::Lock lock(g_sort);
    g_sort.column = m_sortColumn;
    // Plain pointers suffice for qsort, which moves elements as raw bytes; m_rows keeps the rows
    // alive meanwhile.
    std::vector<VListCtrlItem*> order;
    order.reserve(m_rows.size());
    for (const auto& row : m_rows) order.push_back(row.Get());
    std::qsort(order.data(), order.size(), sizeof(VListCtrlItem*), &CompareRows);
    // The sorted holders take their references before the old ones drop theirs.
    m_rows = std::vector<RefPtr<VListCtrlItem>>(order.begin(), order.end());
    Invalidate(TRUE);
}

// --- VListCtrl: hit tests ---------------------------------------------------------------------

std::optional<VListCtrl::Cell> VListCtrl::HitTestCell(CPoint point) {
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT) {
        int index = HitTest(point);
        if (index < 0) return std::nullopt;
        // Outside report view there are no columns, so a hit counts as column 0.
        return Cell{index, 0};
    }
    return ReportHitTest(point);
}

// Walks the rows on screen from the top until one spans the point's height, then adds up column
// widths to find the column. The index returned counts visible rows.
std::optional<VListCtrl::Cell> VListCtrl::ReportHitTest(CPoint point) {
    const int top = GetTopIndex();
    const int end = std::min(GetVisibleCount(), top + GetCountPerPage());
    for (int index = top; index < end; ++index) {
        CRect bounds;
        GetItemRect(index, bounds, LVIR_BOUNDS);
        // Rows run downwards, so once a row starts below the point no later one can contain it.
        if (point.y < bounds.top) return std::nullopt;
        if (point.y >= bounds.bottom) continue;
        // The left edge moves with horizontal scrolling, so the sum stays in client coordinates.
        // With the edge at 0 and widths 50 and 80, x = 60 passes column 0 and falls into column 1,
        // which ends at 130.
        int columnStart = bounds.left;
        for (int column = 0; column < kHitTestColumns; ++column) {
            if (point.x < columnStart) return std::nullopt;
            columnStart += GetColumnWidth(column);
            if (point.x < columnStart) return Cell{index, column};
        }
        // The row matches in height, but the point lies to the right of the last column tested.
        // The search then ends without a hit.
        BeepOutsideColumns();
    }
    return std::nullopt;
}

void VListCtrl::BeepOutsideColumns() { MessageBeep(0); }

std::optional<VListCtrl::CellUnder> VListCtrl::SubItemUnder(CPoint point) const {
    LVHITTESTINFO info{};
    info.pt = point;
    SubItemHitTest(&info);
    // The control reports -1 for a point that is not on an item.
    if (info.iItem < 0 || info.iSubItem < 0) return std::nullopt;
    RefPtr<VListCtrlItem> row = GetVisibleItem(info.iItem);
    if (!row) return std::nullopt;
    CellUnder cell{info.iItem, info.iSubItem, row, CRect()};
    GetSubItemRect(info.iItem, info.iSubItem, LVIR_ICON, cell.rect);
    return cell;
}

// --- VListCtrl: notifications and messages ----------------------------------------------------

void VListCtrl::OnGetDispInfo(NMHDR* header, LRESULT* result) {
    *result = 0;
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    // A cheap first check against all rows; GetVisibleItem then settles whether that many are
    // visible.
    if (item.iItem < 0 || item.iItem >= GetRowCount()) return;
    RefPtr<VListCtrlItem> row = GetVisibleItem(item.iItem);
    if (!row) return;
    // The control supplies the buffer and its size, and the row writes straight into it.
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        row->GetText(item.iSubItem, item.pszText, item.cchTextMax);
    if (item.mask & LVIF_IMAGE) item.iImage = row->GetColumnImage(item.iSubItem);
}

void VListCtrl::OnColumnClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    const bool sameColumn = m_sortColumn != 0 && std::abs(m_sortColumn) - 1 == column;
    // A first click on column 2 sorts by 3, a second by -3, a third by 3 again. Another column
    // starts ascending.
    SortItems(sameColumn ? -m_sortColumn : column + 1);
}

LRESULT VListCtrl::OnButton(UINT kind, WPARAM keyFlags, LPARAM position) {
    // Kinds whose bit is not set in the mask go straight to the control, without a hit test.
    if (m_eventMask & kind) {
        const CPoint point = PointOf(position);
        if (auto cell = HitTestCell(point)) {
            // A row that returns true has used up the event, and the control does not see it;
            // otherwise default handling follows.
            RefPtr<VListCtrlItem> row = GetVisibleItem(cell->index);
            if (row &&
                row->OnMouse(kind, point, static_cast<UINT>(keyFlags), cell->index, cell->column, this))
                return 0;
        }
    }
    return Default();
}

LRESULT VListCtrl::OnContextMenu(WPARAM, LPARAM lParam) {
    if (!(m_eventMask & VListCtrlItem::kContextMenu)) return Default();
    const CPoint screen = PointOf(lParam);
    std::optional<Cell> cell;
    // Both coordinates are -1 when the menu is asked for by keyboard; the first selected row then
    // stands in for the one under the pointer.
    if (screen.x == -1 && screen.y == -1) {
        if (int selected = FirstSelected(); selected >= 0) cell = Cell{selected, 0};
    } else {
        CPoint client = screen;
        ScreenToClient(&client);
        cell = HitTestCell(client);
    }
    if (!cell) return Default();
    RefPtr<VListCtrlItem> row = GetVisibleItem(cell->index);
    // The row gets the point in screen coordinates here, unlike in OnButton, and (-1, -1) for a
    // request by keyboard.
    if (row && row->OnMouse(VListCtrlItem::kContextMenu, screen, 0, cell->index, cell->column, this))
        return 0;
    return Default();
}

LRESULT VListCtrl::OnChar(WPARAM wParam, LPARAM lParam) {
    // Ctrl+A arrives as character 1. Repeats from holding the keys down go on to the default
    // handling instead of selecting again.
    if (wParam == 1 && GetKeyState(VK_CONTROL) < 0 && !IsKeyRepeat(lParam)) {
        for (int index = 0; index < GetRowCount(); ++index) SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
        return 0;
    }
    if (wParam == L' ' && (m_eventMask & kSpaceBar)) {
        const int selected = FirstSelected();
        if (RefPtr<VListCtrlItem> row = GetVisibleItem(selected)) {
            CRect icon;
            GetSubItemRect(selected, 0, LVIR_ICON, icon);
            // The space bar acts as a left click just inside the icon of column 0. The row's
            // answer is ignored, and the control still gets the character.
            row->OnMouse(VListCtrlItem::kLeftUp, CPoint(icon.left + 1, icon.top + 1), 0, selected, 0, this);
        }
    }
    return Default();
}

LRESULT VListCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    // The low word is the repeat count, so a message that stands for several presses at once is
    // not passed to the row.
    if (wParam == VK_DELETE && LOWORD(lParam) == 1) {
        if (RefPtr<VListCtrlItem> row = GetVisibleItem(FirstSelected())) row->OnDeleteKey();
    }
    return Default();
}

LRESULT VListCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    const CPoint point = PointOf(lParam);
    if (auto cell = SubItemUnder(point)) {
        // Each move over a cell restarts the timer under the same id, so the hover comes only once
        // the pointer has rested for the whole delay. It starts before the row is asked, and so
        // runs even if the row uses up the move.
        SetTimer(kHoverTimer, kHoverDelay);
        if (cell->row->OnMouseMove(cell->index, cell->column, cell->rect, static_cast<UINT>(wParam), point,
                                   this))
            return 0;
    }
    return Default();
}

LRESULT VListCtrl::OnTimer(WPARAM wParam, LPARAM) {
    // The control's own timers (label editing, scrolling) still need it.
    if (wParam != kHoverTimer) return Default();
    // Windows timers keep firing, so this one is stopped to give a single hover per rest.
    KillTimer(kHoverTimer);
    CPoint point;
    // The timer message says nothing about the pointer, which may have left the cell since; the
    // cell is therefore looked up again, and outside any cell nothing happens.
    GetCursorPos(&point);
    ScreenToClient(&point);
    if (auto cell = SubItemUnder(point))
        cell->row->OnHover(cell->index, cell->column, cell->rect, 0, point, this);
    return 0;
}

LRESULT VListCtrl::OnVScroll(WPARAM wParam, LPARAM) {
    // The control scrolls first, so the row is told when the new position is already in effect.
    const LRESULT result = Default();
    if (!m_rows.empty()) {
        // The first row in storage order, visible or not, receives scrolling on behalf of the
        // whole list.
        RefPtr<VListCtrlItem> first = m_rows.front();
        first->OnVScroll(this, LOWORD(wParam));
    }
    return result;
}

LRESULT VListCtrl::OnMouseWheel(WPARAM wParam, LPARAM) {
    // Same order as in OnVScroll: the control handles the wheel, then the first row gets the key
    // flags and the signed distance.
    const LRESULT result = Default();
    if (!m_rows.empty()) {
        RefPtr<VListCtrlItem> first = m_rows.front();
        first->OnMouseWheel(this, GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam));
    }
    return result;
}
