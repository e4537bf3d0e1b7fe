// The printer page: its task values through the controls, a load that failed, and the in-place
// editor of the paper list's printer cells.
#include <memory>
#include <string>
#include <vector>

#include "FocusEdit.h"
#include "PrinterDlg.h"
#include "PrinterPaperIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

using Rows = std::vector<std::vector<std::wstring>>;

// Row order of the paper list, which the tests use as plain row numbers: row 0 is A, row 5 is A0,
// row 8 is A3, row 9 is A4 and row 10 is Default.
const std::vector<std::wstring> kPapers = {L"A",  L"B",  L"C",  L"D",  L"E",      L"A0",
                                           L"A1", L"A2", L"A3", L"A4", L"Default"};
// Runs parallel to kPapers, so entry i is the task value behind row i; a paper added to one list
// has to go into the other at the same place.
const std::vector<std::wstring> kPaperKeys = {
    L"__printer_papsize_A",  L"__printer_papsize_B",  L"__printer_papsize_C",  L"__printer_papsize_D",
    L"__printer_papsize_E",  L"__printer_papsize_A0", L"__printer_papsize_A1", L"__printer_papsize_A2",
    L"__printer_papsize_A3", L"__printer_papsize_A4", L"__printer_papsize_DEF"};

// Gives the text of a stored string value. An absent value, or one of another type, yields a
// marker that describes it, so a comparison with an empty string tells "stored as empty" from "not
// stored at all".
std::wstring Text(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR) {
        const std::string described = Describe(value);
        return L"(no text: " + std::wstring(described.begin(), described.end()) + L")";
    }
    return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

class PrinterPageTest : public SetupPageTest {
  protected:
    // The page is a child of the host window that the base class destroys, so it has to go first,
    // while its parent still exists.
    void TearDown() override {
        page.reset();
        SetupPageTest::TearDown();
    }
    // Creates and shows the page, then returns what LoadSettings returned. The tests expect
    // S_FALSE when nothing or little more than the mode is stored, and S_OK once mode, name and
    // list are there, even if most paper sizes are not. If the load fails or throws, page stays
    // set, which the failed-load test relies on to call SaveSettings afterwards.
    HRESULT Open() {
        page = std::make_unique<CPrinterDlg>();
        if (!page->Create(IDD_PRINTER_PAGE, Host())) {
            ADD_FAILURE() << "the page's window";
            return E_FAIL;
        }
        page->ShowWindow(SW_SHOW);
        return page->LoadSettings(Task());
    }
    HWND Page() const { return page->m_hWnd; }
    HWND List() const { return GetDlgItem(Page(), IDC_PRINTER_PAPERS); }
    // Null while no edit is running, which is how the tests see that one has ended. It is looked
    // up afresh on each call because the window comes and goes with the edit.
    HWND Editor() const { return GetDlgItem(List(), IDC_PRINTER_CELL_EDITOR); }
    std::vector<std::wstring> Printers() const {
        std::vector<std::wstring> names;
        // Column 1 holds the printer; column 0 is the paper size.
        for (const auto& row : mfctest::ListViewRows(Page(), IDC_PRINTER_PAPERS)) names.push_back(row[1]);
        return names;
    }
    std::wstring PrinterOf(int row) const { return Printers().at(row); }
    std::vector<bool> Enabled() const {
        return {mfctest::IsEnabled(Page(), IDC_PRINTER_NAME), mfctest::IsEnabled(Page(), IDC_PRINTER_LIST),
                mfctest::IsEnabled(Page(), IDC_PRINTER_PAPERS)};
    }
    // A left click on a cell, as the list gets it, and what follows from it.
    void ClickCell(int row, int column) {
        RECT cell{};
        // The message takes its input through the rectangle it fills: top carries the column and
        // left the part wanted. Both are overwritten by the cell's real coordinates.
        cell.top = column;
        cell.left = LVIR_LABEL;  // LVIR_BOUNDS of column 0 is the whole row
        // A failed assertion here leaves only this helper, not the test, so callers that need an
        // edit assert Editor() themselves.
        ASSERT_TRUE(SendMessageW(List(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)));
        SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        SendMessageW(List(), WM_LBUTTONUP, 0,
                     MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        // The button messages are sent and so handled at once; this lets anything posted in
        // response run before the caller looks.
        mfctest::PumpMessages();
    }
    // The page in the mode whose list takes clicks (a disabled list cannot take the focus).
    HRESULT OpenByPaperSize() {
        // Mode 2 is the choice by paper size, the one in which the list is enabled.
        Seed(L"__printer_prseltype", _variant_t(2L, VT_I4));
        return Open();
    }
    // Types into the running editor and lets its change timer run out.
    void Type(const std::wstring& text) {
        mfctest::SetText(List(), IDC_PRINTER_CELL_EDITOR, text);
        // The timer message is sent directly instead of waiting for it. A test that sets the text
        // without this step leaves the row unchanged until the edit is committed.
        SendMessageW(Editor(), WM_TIMER, FocusEdit::kChangeTimer, 0);
    }

    std::unique_ptr<CPrinterDlg> page;
};

TEST_F(PrinterPageTest, ATaskWithoutPrinterValuesShowsAndSavesTheDefaults) {
    ASSERT_EQ(S_FALSE, Open());
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PRINTER_ALWAYS));
    EXPECT_EQ(L"", mfctest::GetText(Page(), IDC_PRINTER_NAME));
    EXPECT_EQ(L"", mfctest::GetText(Page(), IDC_PRINTER_LIST));
    const Rows rows = mfctest::ListViewRows(Page(), IDC_PRINTER_PAPERS);
    ASSERT_EQ(kPapers.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ((std::vector<std::wstring>{kPapers[i], L""}), rows[i]);
    // Enabled() reports the printer name, the printer list and the paper list in that order; each
    // mode enables exactly one of them.
    EXPECT_EQ((std::vector<bool>{true, false, false}), Enabled());
    RECT window;
    GetWindowRect(List(), &window);
    const int width = window.right - window.left;
    // The first column takes a fifth, rounded down, and the second takes the remainder, so
    // together they fill the window's width: 403 pixels would give 80 and 323.
    EXPECT_EQ(width / 5, ListView_GetColumnWidth(List(), 0));
    EXPECT_EQ(width - width / 5, ListView_GetColumnWidth(List(), 1));

    // Moves the controls' contents into the page's members, from which SaveSettings writes;
    // without it a change made in the controls would not be saved.
    ASSERT_TRUE(page->UpdateData(TRUE));
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    const auto mode = Value(L"__printer_prseltype");
    ASSERT_TRUE(mode);
    EXPECT_EQ(VT_I4, mode->vt);
    EXPECT_EQ(0, mode->lVal);
    EXPECT_EQ(L"", Text(Value(L"__printer_prname")));
    EXPECT_EQ(L"", Text(Value(L"__printer_prnamelist")));
    // Every size is written even when empty; Text would return its marker for a key left out.
    for (const std::wstring& key : kPaperKeys) EXPECT_EQ(L"", Text(Value(key.c_str()))) << Narrow(key);
}

TEST_F(PrinterPageTest, StoredValuesShowAndWhatTheUserChangesIsSaved) {
    // The mode is stored as text here, while the page itself saves it as VT_I4, so loading has to
    // convert it.
    Seed(L"__printer_prseltype", _variant_t(L"2"));
    Seed(L"__printer_prname", _variant_t(L"Plotter"));
    Seed(L"__printer_prnamelist", _variant_t(L"PDF\r\nPlotter\r\n"));
    Seed(L"__printer_papsize_A0", _variant_t(L"Plotter"));
    Seed(L"__printer_papsize_DEF", _variant_t(L"PDF"));
    ASSERT_EQ(S_OK, Open());
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PRINTER_BY_PAPER));
    EXPECT_EQ((std::vector<bool>{false, false, true}), Enabled());
    EXPECT_EQ(L"Plotter", mfctest::GetText(Page(), IDC_PRINTER_NAME));
    EXPECT_EQ(L"PDF\r\nPlotter\r\n", mfctest::GetText(Page(), IDC_PRINTER_LIST));
    // Rows 5 and 10 are A0 and Default, the two sizes seeded above.
    EXPECT_EQ(L"Plotter", PrinterOf(5));
    EXPECT_EQ(L"PDF", PrinterOf(10));

    mfctest::ChooseRadio(Page(), IDC_PRINTER_PROMPT);
    EXPECT_EQ((std::vector<bool>{false, true, false}), Enabled());
    mfctest::SetText(Page(), IDC_PRINTER_LIST, L"Plotter\r\n\r\nPDF");
    mfctest::ChooseRadio(Page(), IDC_PRINTER_ALWAYS);
    EXPECT_EQ((std::vector<bool>{true, false, false}), Enabled());
    mfctest::SetText(Page(), IDC_PRINTER_NAME, L"PDF");
    ASSERT_TRUE(page->UpdateData(TRUE));
    ASSERT_EQ(S_OK, page->SaveSettings(Task()));
    EXPECT_EQ(0, Value(L"__printer_prseltype")->lVal);
    EXPECT_EQ(L"PDF", Text(Value(L"__printer_prname")));
    // Disabled, the list keeps what was typed, line breaks and all.
    EXPECT_EQ(L"Plotter\r\n\r\nPDF", Text(Value(L"__printer_prnamelist")));
    EXPECT_EQ(L"Plotter", Text(Value(L"__printer_papsize_A0")));
    EXPECT_EQ(L"PDF", Text(Value(L"__printer_papsize_DEF")));
}

// The controls of a page whose load failed hold defaults, not the task's values: saving them
// would overwrite what the task has.
TEST_F(PrinterPageTest, APageWhoseLoadFailedSavesNothing) {
    struct Case {
        const char* what;
        // Counts GetValue calls from the start of the load: the mode is read first, so 2 hits the
        // printer name, and 6 falls among the paper sizes that follow.
        int failingRead;  // 0: none
        const wchar_t* storedMode;
    } cases[] = {
        {"the printer name", 2, L"1"},
        {"a paper size's printer", 6, L"1"},
        {"a mode that is no number", 0, L"perhaps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one task and one log, so a fault left from the previous case could fail
        // the wrong read in this one.
        Log().ClearFaults();
        Seed(L"__printer_prseltype", _variant_t(c.storedMode));
        Seed(L"__printer_papsize_A", _variant_t(L"Kept"));
        if (c.failingRead) Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, c.failingRead);
        HRESULT loaded = S_OK;
        // A load may report failure by its result or by throwing _com_error; either way the code
        // is kept for comparison with what the save returns.
        try {
            loaded = Open();
        } catch (const _com_error& error) {
            loaded = error.Error();
        }
        EXPECT_TRUE(FAILED(loaded));
        // Forgets the calls made so far, so that the check for SetValue below sees only those of
        // the save.
        Log().Clear();
        // The save refuses with the same error the load ended with, not with a general one.
        EXPECT_EQ(loaded, page->SaveSettings(Task()));
        EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
        EXPECT_EQ(L"Kept", Text(Value(L"__printer_papsize_A")));
        page.reset();
    }
}

TEST_F(PrinterPageTest, AFailedWriteStopsTheSave) {
    ASSERT_EQ(S_FALSE, Open());
    // The writes go mode, printer name, printer list, A, B, so the fifth is the second paper size.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 5);  // the printer of B
    EXPECT_EQ(E_ACCESSDENIED, page->SaveSettings(Task()));
    // Exactly five calls means nothing was tried after the failure. Values written before it stay,
    // as A shows; there is no rollback.
    EXPECT_EQ(5u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_TRUE(Value(L"__printer_papsize_A"));
    EXPECT_FALSE(Value(L"__printer_papsize_B"));
}

TEST_F(PrinterPageTest, APrinterCellEditsInPlace) {
    Seed(L"__printer_papsize_A", _variant_t(L"PDF"));
    ASSERT_EQ(S_FALSE, OpenByPaperSize());
    ClickCell(0, 0);
    EXPECT_EQ(nullptr, Editor()) << "the paper size cell does not edit";

    ClickCell(0, 1);
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(Editor(), GetFocus());
    EXPECT_EQ(L"PDF", mfctest::GetText(List(), IDC_PRINTER_CELL_EDITOR));
    // Starting values that cannot pass, so an unanswered message shows up. The expected 0 to 3 is
    // the whole of "PDF", selected so that typing replaces it.
    DWORD start = 1, end = 0;
    SendMessageW(Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(3u, end);
    Type(L"Plotter");
    EXPECT_EQ(L"Plotter", PrinterOf(0)) << "the row follows the typing";

    // Enter commits what was typed; the editor takes the key.
    mfctest::SetText(List(), IDC_PRINTER_CELL_EDITOR, L"Plotter 2");
    // The key is posted, then taken from the queue by hand and given to MFC's pre-translation.
    // TRUE there means the message is consumed and would not be dispatched any further.
    mfctest::PostKey(Editor(), VK_RETURN);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, Editor(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_TRUE(AfxPreTranslateMessage(&msg));
    EXPECT_EQ(nullptr, Editor());
    EXPECT_EQ(L"Plotter 2", PrinterOf(0));

    // A click on another printer cell commits the running edit to its own row.
    ClickCell(1, 1);
    mfctest::SetText(List(), IDC_PRINTER_CELL_EDITOR, L"PDF");
    // No timer ran after the text was set, so row 1 can only have received "PDF" from the commit
    // that this click causes.
    ClickCell(2, 1);
    EXPECT_EQ(L"PDF", PrinterOf(1));
    EXPECT_EQ(L"", PrinterOf(2));
    EXPECT_NE(nullptr, Editor());
}

// Escape gives the row the name it had when the edit began, though the typing had reached the
// row already and the editor's focus loss that follows would commit the typed text.
TEST_F(PrinterPageTest, EscapeRestoresThePrinterTheRowHad) {
    Seed(L"__printer_papsize_A3", _variant_t(L"PDF"));
    ASSERT_EQ(S_FALSE, OpenByPaperSize());
    ClickCell(8, 1);
    ASSERT_NE(nullptr, Editor());
    ASSERT_EQ(Editor(), GetFocus());
    Type(L"Plotter");
    // Without the typed name already in the row, the restore checked below would prove nothing.
    ASSERT_EQ(L"Plotter", PrinterOf(8));
    mfctest::SendKey(Editor(), VK_ESCAPE);
    mfctest::PumpMessages();
    EXPECT_EQ(nullptr, Editor());
    EXPECT_EQ(L"PDF", PrinterOf(8));
    EXPECT_TRUE(GetFocus() == Page() || IsChild(Page(), GetFocus())) << "the focus is on the page";
    ASSERT_TRUE(page->UpdateData(TRUE));
    ASSERT_EQ(S_OK, page->SaveSettings(Task()));
    // The restored name has to reach the stored value too, not just the visible cell.
    EXPECT_EQ(L"PDF", Text(Value(L"__printer_papsize_A3")));
}

TEST_F(PrinterPageTest, ArrowsAndTabMoveTheEditToTheNeighbouringRow) {
    ASSERT_EQ(S_FALSE, OpenByPaperSize());
    struct Case {
        const char* what;
        int row;
        UINT key;
        bool shift;
        // The row expected to be in edit after the key. There is no wrapping: Down on row 10 and
        // Up or Shift+Tab on row 0 end the edit.
        int editedNext;  // -1: the edit only ends
    } cases[] = {
        {"Down on A4", 9, VK_DOWN, false, 10},  {"Down on Default", 10, VK_DOWN, false, -1},
        {"Up on B", 1, VK_UP, false, 0},        {"Up on A", 0, VK_UP, false, -1},
        {"Tab on C", 2, VK_TAB, false, 3},      {"Shift+Tab on A", 0, VK_TAB, true, -1},
        {"Shift+Tab on E", 4, VK_TAB, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClickCell(c.row, 1);
        ASSERT_NE(nullptr, Editor());
        mfctest::SetText(List(), IDC_PRINTER_CELL_EDITOR, L"moved from");
        {
            // The block bounds how long Shift is held, so it is released again before the messages
            // are pumped and the next case starts.
            std::unique_ptr<mfctest::HeldKey> shift;
            if (c.shift) shift = std::make_unique<mfctest::HeldKey>(VK_SHIFT);
            mfctest::SendKey(Editor(), c.key);
        }
        mfctest::PumpMessages();
        EXPECT_EQ(L"moved from", PrinterOf(c.row)) << "the edit is committed";
        if (c.editedNext < 0) {
            EXPECT_EQ(nullptr, Editor());
            // When there is no neighbouring row, the focus goes back to the list instead of
            // leaving it.
            EXPECT_EQ(List(), GetFocus());
        } else {
            ASSERT_NE(nullptr, Editor());
            mfctest::SetText(List(), IDC_PRINTER_CELL_EDITOR, L"moved to");
            // Taking the focus away commits the new edit, and the row that receives "moved to"
            // shows which one was being edited. It also closes the editor before the next case
            // clicks.
            SetFocus(List());
            mfctest::PumpMessages();
            EXPECT_EQ(L"moved to", PrinterOf(c.editedNext));
        }
    }
}

// Which window is the cell editor is asked of the editor object; a registered message that
// writes the class name through a pointer it was handed is not answered.
TEST_F(PrinterPageTest, TheCellEditorIsKnownByATypedCallOnly) {
    ASSERT_EQ(S_FALSE, OpenByPaperSize());
    ClickCell(3, 1);
    ASSERT_NE(nullptr, Editor());
    FocusEdit* editor = FocusEdit::FromWindow(Editor());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(std::wstring(L"FocusEdit"), editor->ClassName());
    // Windows that are not cell editors give null, so the call can be used on any of the page's
    // windows to tell them apart.
    EXPECT_EQ(nullptr, FocusEdit::FromWindow(List()));
    EXPECT_EQ(nullptr, FocusEdit::FromWindow(Page()));

    const UINT message = RegisterWindowMessageW(L"WM_GET_HWNDCLASSNAME");
    wchar_t buffer[64];
    // Fills the buffer with a known pattern of 63 characters and a terminator; if anything
    // answered the message by writing a name, the comparison below would differ.
    wmemset(buffer, L'x', 63);
    buffer[63] = 0;
    SendMessageW(Editor(), message, reinterpret_cast<WPARAM>(buffer), std::size(buffer));
    EXPECT_EQ(std::wstring(63, L'x'), buffer);
}

}  // namespace
}  // namespace setuptest
