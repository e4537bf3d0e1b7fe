// VListCtrl on a real list view: rows answer the cells, sort on a column click, and hear the
// events that hit them, driven as a user's actions would send them.
#include <ModalScript.h>
#include <UserActions.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestHostWindow.h"
#include "VListCtrl.h"

namespace {

constexpr int kListId = 300;

// One record shared by the rows of a test, which hold it by reference. It has to outlive them,
// because their destructors still write to it.
struct Events {
    std::vector<std::string> log;
    int destroyed = 0;
    bool handled = true;  // what the rows answer to OnMouse and OnMouseMove
};

// Cuts each wide character down to a char, which keeps the text intact only for ASCII such as the
// row texts here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "; ";
    return text;
}

// A row of fixed texts; its name is its first text. Logs every event it hears.
class TestRow : public VListCtrlItem {
  public:
    // The list of texts must not be empty, because Name() reads its first element whenever an
    // event is logged.
    TestRow(Events& events, std::vector<std::wstring> texts) : m_events(events), m_texts(std::move(texts)) {}
    ~TestRow() override { ++m_events.destroyed; }

    // A column without a text answers with an empty string. lstrcpynW copies at most size - 1
    // characters and ends the text with a null, so the caller's buffer is not overrun.
    void GetText(int column, wchar_t* text, int size) override {
        const bool known = column >= 0 && column < static_cast<int>(m_texts.size());
        lstrcpynW(text, known ? m_texts[static_cast<std::size_t>(column)].c_str() : L"", size);
    }
    // The image number depends on the column, so a test can tell from the answer which column was
    // asked: column 1 gives 11.
    int GetColumnImage(int column) override { return 10 + column; }
    // Logs the point exactly as it arrives, which lets a test tell client from screen coordinates.
    // The answer comes from Events::handled, so a test can choose whether the row claims the
    // event.
    bool OnMouse(UINT kind, CPoint point, UINT keyFlags, int listIndex, int column, VListCtrl*) override {
        Log("mouse " + std::to_string(kind) + " at " + At(point) + " keys " + std::to_string(keyFlags),
            listIndex, column);
        return m_events.handled;
    }
    void OnDeleteKey() override { m_events.log.push_back("delete " + Name()); }
    void OnVScroll(VListCtrl*, UINT code) override {
        m_events.log.push_back("scroll " + std::to_string(code) + " " + Name());
    }
    void OnMouseWheel(VListCtrl*, UINT keyFlags, short delta) override {
        m_events.log.push_back("wheel " + std::to_string(keyFlags) + " " + std::to_string(delta) + " " +
                               Name());
    }
    bool OnMouseMove(int listIndex, int column, const CRect& cell, UINT, CPoint point, VListCtrl*) override {
        Log("move at " + At(point) + " cell " + At(cell.TopLeft()), listIndex, column);
        return m_events.handled;
    }
    // Unlike the other mouse events, a hover is claimed whatever Events::handled says.
    bool OnHover(int listIndex, int column, const CRect& cell, UINT keyFlags, CPoint point,
                 VListCtrl*) override {
        Log("hover at " + At(point) + " cell " + At(cell.TopLeft()) + " keys " + std::to_string(keyFlags),
            listIndex, column);
        return true;
    }

    std::string Name() const { return Narrow(m_texts.front()); }
    static std::string At(CPoint point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

  private:
    // Adds the shared ending, so the expected strings have one form, such as "mouse 1 at 105,30
    // keys 1 index 1 column 1 three". Changing a word here breaks the comparisons in the tests
    // below.
    void Log(const std::string& what, int listIndex, int column) {
        m_events.log.push_back(what + " index " + std::to_string(listIndex) + " column " +
                               std::to_string(column) + " " + Name());
    }

    Events& m_events;
    std::vector<std::wstring> m_texts;
};

// Replaces the beep with a counter, so a test can check how often it was asked for.
class BeepCountingList : public VListCtrl {
  public:
    int beeps = 0;

  protected:
    void BeepOutsideColumns() override { ++beeps; }
};

class VListCtrlTest : public ::testing::Test {
  protected:
    static constexpr int kFirstWidth = 100;
    static constexpr int kSecondWidth = 80;

    // A failed ASSERT here makes GoogleTest skip the test body, so tests may rely on both windows.
    // The host opens first because it is the list's parent. With LVS_OWNERDATA the control keeps
    // no texts and asks its parent for each cell it needs.
    void SetUp() override {
        ASSERT_TRUE(host.Open()) << "error " << GetLastError();
        ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                                CRect(0, 0, 380, 200), &host, kListId));
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, kFirstWidth);
        list.InsertColumn(1, L"Size", LVCFMT_LEFT, kSecondWidth);
    }

    // Rows named by their first text; the hidden ones are not shown.
    void Fill(const std::vector<std::vector<std::wstring>>& rows, const std::vector<int>& hidden = {}) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The row is handed to the list and not deleted here; it goes away when the last
            // reference to it is dropped.
            auto* row = new TestRow(events, rows[i]);
            // The hidden numbers are positions in rows, counted before anything is hidden.
            row->SetVisible(std::find(hidden.begin(), hidden.end(), static_cast<int>(i)) == hidden.end());
            list.AddRow(row);
        }
        // An owner-data list shows only as many items as it was told, so the count is updated once
        // the rows are in and their visibility is set.
        list.UpdateItemCount();
    }

    std::vector<std::vector<std::wstring>> Shown() { return mfctest::ListViewRows(host, kListId); }

    // A point inside the row's cell of the column; column 2 is right of the last column.
    CPoint InCell(int index, int column) {
        // Starts from the row's own rectangle, so header height and horizontal scrolling are
        // included. The x is 5 pixels into the column: bounds.left + 105 for column 1, and
        // bounds.left + 185 for column 2, past the 180 pixels that the two columns fill. Only
        // columns 0 to 2 have an entry in starts.
        CRect bounds;
        list.GetItemRect(index, bounds, LVIR_BOUNDS);
        const int starts[] = {0, kFirstWidth, kFirstWidth + kSecondWidth};
        return CPoint(bounds.left + starts[column] + 5, (bounds.top + bounds.bottom) / 2);
    }

    // Presses and releases the button in the middle of the header item, so the header itself turns
    // the pair into a column click. Both messages are sent, not posted, and have been handled when
    // this returns.
    void ClickHeader(int column) {
        HWND header = list.GetHeaderCtrl();
        CRect item;
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
        LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageW(header, WM_LBUTTONUP, 0, point);
    }

    static LPARAM Position(CPoint point) { return MAKELPARAM(point.x, point.y); }

    // Declared before the list and so destroyed after it: rows released by the list's destructor
    // can still count themselves in destroyed.
    Events events;
    TestHostWindow host;
    BeepCountingList list;
};

// With the middle row hidden, visible index 1 is the third row, and index 2 has no item although
// the list holds three rows.
TEST_F(VListCtrlTest, VisibleRowsAnswerTheCells) {
    Fill({{L"first", L"1"}, {L"hidden", L"2"}, {L"third", L"3"}}, {1});
    EXPECT_EQ(2, list.GetItemCount());
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{{L"first", L"1"}, {L"third", L"3"}}), Shown());
    EXPECT_EQ("third", static_cast<TestRow*>(list.GetVisibleItem(1).Get())->Name());
    EXPECT_EQ(nullptr, list.GetVisibleItem(2).Get());

    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    item.iSubItem = 1;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(11, item.iImage);

    // Requests the control would not make: past the rows, and past the visible rows only.
    for (int index : {2, 3, -1}) {
        // The text and the image number are preset to values that no row gives, so a request left
        // unanswered can be told from one answered with empty text or image 0.
        wchar_t text[16] = L"untouched";
        NMLVDISPINFOW request{};
        request.hdr = {list.m_hWnd, kListId, LVN_GETDISPINFOW};
        request.item.mask = LVIF_TEXT | LVIF_IMAGE;
        request.item.iItem = index;
        request.item.pszText = text;
        request.item.cchTextMax = 16;
        request.item.iImage = -7;
        // Sent to the host because a list view addresses its notifications to its parent.
        SendMessageW(host, WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&request));
        EXPECT_STREQ(L"untouched", text) << "index " << index;
        EXPECT_EQ(-7, request.item.iImage) << "index " << index;
    }
}

// The sort column counts from 1 and its sign is the direction: 1 is column 0 ascending, -1 the
// same column descending. Clicking the current column flips the sign (1, -1, 1), and clicking
// another one starts it ascending, so column 1 gives 2. Its texts "1", "2", "3" then put gamma
// first.
TEST_F(VListCtrlTest, ColumnClicksSortDescendingThenAscendingThenByTheOtherColumn) {
    Fill({{L"beta", L"2"}, {L"Alpha", L"3"}, {L"hidden", L"0"}, {L"gamma", L"1"}}, {2});
    EXPECT_EQ(1, list.GetSortColumn());
    const struct {
        int column;
        int sortColumn;
        std::vector<std::wstring> names;
    } clicks[] = {
        {0, -1, {L"gamma", L"beta", L"Alpha"}},
        {0, 1, {L"Alpha", L"beta", L"gamma"}},
        {1, 2, {L"gamma", L"beta", L"Alpha"}},
    };
    for (const auto& click : clicks) {
        ClickHeader(click.column);
        EXPECT_EQ(click.sortColumn, list.GetSortColumn()) << "click on column " << click.column;
        std::vector<std::wstring> names;
        for (const auto& row : Shown()) names.push_back(row.front());
        EXPECT_EQ(click.names, names) << "click on column " << click.column;
    }
    // The hidden row is sorted with the others: "0" comes first in the second column.
    EXPECT_EQ("hidden", static_cast<TestRow*>(list.GetRow(0))->Name());
}

TEST_F(VListCtrlTest, SortColumnThreeFromColumnTwoClickedAfterColumnOne) {
    list.InsertColumn(2, L"Kind", LVCFMT_LEFT, 50);
    Fill({{L"b", L"", L"y"}, {L"a", L"", L"z"}, {L"c", L"", L"x"}});
    // The first two clicks take the sort column from 1 to -1 and back to 1; the click on index 2
    // then gives 3. The order c, b, a follows from x, y, z in that column and differs from both
    // the order of filling and the order by name.
    for (int column : {0, 0, 2}) ClickHeader(column);
    EXPECT_EQ(3, list.GetSortColumn());
    std::vector<std::wstring> names;
    for (const auto& row : Shown()) names.push_back(row.front());
    EXPECT_EQ((std::vector<std::wstring>{L"c", L"b", L"a"}), names);
}

// A difference at character 255 still counts, but one at character 256 does not: a buffer of 256
// holds 255 characters and the closing null. The sortColumn of a case gives only the direction.
TEST_F(VListCtrlTest, DefaultCompareIgnoresCaseAndLooksAt256Characters) {
    const std::wstring cut254(254, L'x'), cut255(255, L'x');
    const struct {
        std::wstring first, second;
        int sortColumn;
        int sign;
    } cases[] = {
        {L"Alpha", L"ALPHA", 1, 0},           {L"apple", L"Banana", 1, -1},
        {L"apple", L"Banana", -1, 1},         {cut254 + L"a", cut254 + L"B", 1, -1},
        {cut255 + L"a", cut255 + L"b", 1, 0}, {L"same", L"same", -1, 0},
    };
    for (const auto& c : cases) {
        RefPtr<TestRow> first(new TestRow(events, {L"name", c.first}));
        RefPtr<TestRow> second(new TestRow(events, {L"name", c.second}));
        // The texts under test are in the second column, so the sort column is 2 or -2. The first
        // column is "name" in both rows, so comparing the wrong column would give 0 and fail the
        // cases that expect an order.
        const int order = first->Compare(second, 2 * (c.sortColumn > 0 ? 1 : -1));
        // Only the sign of the result is checked, since its size carries no promise.
        EXPECT_EQ(c.sign, (order > 0) - (order < 0))
            << Narrow(c.first.substr(0, 8)) << " (" << c.first.size() << ") against "
            << Narrow(c.second.substr(0, 8)) << " (" << c.second.size() << "), sort " << c.sortColumn
            << ": got " << order;
    }
}

TEST_F(VListCtrlTest, CtrlAReachesEveryRowOnlyWhenFresh) {
    Fill({{L"one"}, {L"two"}, {L"three"}});
    // The helper is a named variable so that it lives until the end of the test and covers both
    // characters sent below.
    mfctest::HeldKey control(VK_CONTROL);
    // Ctrl+A arrives as character code 1. This first form must select nothing, while the plain one
    // after it selects all three rows.
    mfctest::SendChar(list, 1, 1, true);
    EXPECT_TRUE(mfctest::ListViewSelection(host, kListId).empty());
    mfctest::SendChar(list, 1);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), mfctest::ListViewSelection(host, kListId));
}

// Without a selection neither key reaches a row. Item 1 is then "three", because the hidden row
// takes up no index.
TEST_F(VListCtrlTest, KeysReachTheFirstSelectedRow) {
    Fill({{L"one"}, {L"hidden"}, {L"three"}}, {1});
    list.SetEventMask(VListCtrl::kSpaceBar);
    mfctest::SendKey(list, VK_DELETE);
    mfctest::SendChar(list, L' ');
    EXPECT_TRUE(events.log.empty()) << "nothing selected: " << Joined(events.log);

    mfctest::SelectListViewItem(host, kListId, 1);
    CRect icon;
    // The space bar brings no mouse position, so the row is given a point one pixel inside its
    // icon rectangle, and the expected text is built from the same rectangle.
    list.GetSubItemRect(1, 0, LVIR_ICON, icon);
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"Delete held", [&] { mfctest::SendKey(list, VK_DELETE, 2); }, {}},
        {"Delete", [&] { mfctest::SendKey(list, VK_DELETE); }, {"delete three"}},
        {"space",
         [&] { mfctest::SendChar(list, L' '); },
         {"mouse 2 at " + TestRow::At(CPoint(icon.left + 1, icon.top + 1)) +
          " keys 0 index 1 column 0 three"}},
    };
    for (const auto& c : cases) {
        events.log.clear();
        c.act();
        EXPECT_EQ(c.expected, events.log) << c.what << ": got " << Joined(events.log);
    }
    // With the mask cleared and the row still selected, only the missing bit can keep the space
    // from the row.
    list.SetEventMask(0);
    events.log.clear();
    mfctest::SendChar(list, L' ');
    EXPECT_TRUE(events.log.empty()) << "space without its bit: " << Joined(events.log);
}

TEST_F(VListCtrlTest, ButtonsReachTheRowUnderTheCell) {
    Fill({{L"one", L"1"}, {L"hidden", L"2"}, {L"three", L"3"}}, {1});
    list.SetEventMask(VListCtrlItem::kLeftDown | VListCtrlItem::kDoubleClick);
    const CPoint secondCell = InCell(1, 1);
    const std::string at = TestRow::At(secondCell);

    // The "keys 1" expected below is MK_LBUTTON as sent with the message.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, Position(secondCell));
    EXPECT_EQ((std::vector<std::string>{"mouse 1 at " + at + " keys 1 index 1 column 1 three"}), events.log);
    EXPECT_TRUE(mfctest::ListViewSelection(host, kListId).empty()) << "a handled click is not the list's";

    events.log.clear();
    // The message carries MK_LBUTTON, but the row is expected to hear of a double click with keys
    // 0.
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, Position(InCell(0, 0)));
    EXPECT_EQ((std::vector<std::string>{"mouse 32 at " + TestRow::At(InCell(0, 0)) +
                                        " keys 0 index 0 column 0 one"}),
              events.log);

    // Not in the mask: the row hears nothing.
    events.log.clear();
    // The release is posted before the press is sent because a list view waits for the button to
    // come up while it handles a press; without the queued message the test could hang there.
    PostMessageW(list, WM_RBUTTONUP, 0, Position(secondCell));
    SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, Position(secondCell));
    // Delivers what is still queued, so a late event would be in the log before it is checked.
    mfctest::PumpMessages();
    EXPECT_TRUE(events.log.empty()) << Joined(events.log);
}

// The left button is in the mask, so only the position keeps the row from hearing the click. Press
// and release together must beep once.
TEST_F(VListCtrlTest, ClickRightOfTheLastColumnBeepsAndReachesNoRow) {
    Fill({{L"one", L"1"}, {L"two", L"2"}});
    list.SetEventMask(VListCtrlItem::kLeftDown);
    PostMessageW(list, WM_LBUTTONUP, 0, Position(InCell(0, 2)));
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, Position(InCell(0, 2)));
    mfctest::PumpMessages();
    EXPECT_TRUE(events.log.empty()) << Joined(events.log);
    EXPECT_EQ(1, list.beeps);
    EXPECT_FALSE(list.HitTestCell(InCell(1, 2)).has_value());
    auto cell = list.HitTestCell(InCell(1, 1));
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(1, cell->index);
    EXPECT_EQ(1, cell->column);
}

// Windows marks a context menu opened from the keyboard with the point -1,-1. Such a request goes
// to the selected row with column 0, and to no row when nothing is selected.
TEST_F(VListCtrlTest, ContextMenuReachesTheRowByMouseOrSelection) {
    Fill({{L"one", L"1"}, {L"two", L"2"}});
    list.SetEventMask(VListCtrlItem::kContextMenu);
    const LPARAM keyboard = MAKELPARAM(-1, -1);

    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), keyboard);
    EXPECT_TRUE(events.log.empty()) << "no selection: " << Joined(events.log);

    mfctest::SelectListViewItem(host, kListId, 1);
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), keyboard);
    // WM_CONTEXTMENU carries screen coordinates, and the row is given them unconverted. Row 0
    // hears this one although row 1 is selected: the point decides, not the selection.
    CPoint screen = InCell(0, 1);
    list.ClientToScreen(&screen);
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), Position(screen));
    EXPECT_EQ(
        (std::vector<std::string>{"mouse 16 at -1,-1 keys 0 index 1 column 0 two",
                                  "mouse 16 at " + TestRow::At(screen) + " keys 0 index 0 column 1 one"}),
        events.log);
}

TEST_F(VListCtrlTest, HoverReachesTheCellUnderTheCursorWhenTheTimerFires) {
    Fill({{L"one", L"1"}, {L"two", L"2"}});
    const CPoint point = InCell(1, 1);
    CRect cell;
    list.GetSubItemRect(1, 1, LVIR_ICON, cell);
    SendMessageW(list, WM_MOUSEMOVE, 0, Position(point));
    EXPECT_EQ((std::vector<std::string>{"move at " + TestRow::At(point) + " cell " +
                                        TestRow::At(cell.TopLeft()) + " index 1 column 1 two"}),
              events.log);

    CPoint screen = point;
    list.ClientToScreen(&screen);
    // WM_TIMER carries no mouse position, so the real cursor has to be over the cell. The check
    // that follows stops the test if the cursor could not be moved, as on a locked desktop.
    ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
    CPoint cursor;
    GetCursorPos(&cursor);
    ASSERT_EQ(TestRow::At(screen), TestRow::At(cursor)) << "the cursor did not move";
    // Drops the move event, so that only what the timer causes is compared.
    events.log.clear();
    // Sends the timer message directly, so the test does not wait for the hover delay.
    SendMessageW(list, WM_TIMER, VListCtrl::kHoverTimer, 0);
    EXPECT_EQ((std::vector<std::string>{"hover at " + TestRow::At(point) + " cell " +
                                        TestRow::At(cell.TopLeft()) + " keys 0 index 1 column 1 two"}),
              events.log);
}

// The row that hears these is the first of all rows, even when hidden. The numbers in the log are
// SB_LINEDOWN (1), MK_SHIFT (4) and one wheel notch towards the user (-120), which travels as a
// WORD and is read back as a signed short.
TEST_F(VListCtrlTest, ScrollAndWheelReachTheFirstRow) {
    Fill({{L"hidden"}, {L"two"}}, {0});
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ((std::vector<std::string>{"scroll 1 hidden", "wheel 4 -120 hidden"}), events.log);
}

TEST_F(VListCtrlTest, DestructionDropsTheListsReferences) {
    // This reference is held outside the list, so the row must survive the list's end.
    RefPtr<TestRow> kept(new TestRow(events, {L"kept"}));
    {
        BeepCountingList other;
        ASSERT_TRUE(other.Create(LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 100, 100), &host, kListId + 1));
        other.AddRow(new TestRow(events, {L"one"}));
        // Positions out of range are moved to the nearest end: -5 inserts at the front and 99 at
        // the back, which gives kept, one, three.
        other.InsertRow(-5, kept);
        other.InsertRow(99, new TestRow(events, {L"three"}));
        other.UpdateItemCount();
        EXPECT_EQ((std::vector<std::vector<std::wstring>>{{L"kept"}, {L"one"}, {L"three"}}),
                  mfctest::ListViewRows(host, kListId + 1));
    }
    // The list has gone with the block. "one" and "three" had no other owner and are destroyed, so
    // the count is 2 and not 3.
    EXPECT_EQ(2, events.destroyed);
    EXPECT_EQ("kept", kept->Name());
}

}  // namespace
