/*
 * Tests the scaling arithmetic and the pattern edit against real windows. The scaling numbers hold
 * at 96 dots per inch only. The edit tests share a fixture that builds a dialog with a rich edit
 * and a button, binds a Blob to it and records the text at each callback. The menu test has to act
 * while mbShowMenu blocks, so a timer reads the open popup and posts the keys that choose an
 * entry.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "Glimpane.h"
#include "TestWindows.h"

namespace {

// RGB() leaves the top byte zero, so this value cannot equal a colour that was set explicitly.
constexpr COLORREF kAutomatic = 0xFF000000;  // the text colour of the system

bool Same(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
std::string Describe(SIZE s) { return std::to_string(s.cx) + " x " + std::to_string(s.cy); }

TEST(DPIHelperAt96, ScalesNothingAndGivesTheImageSizes) {
    CDPIHelper* helper = CDPIHelper::get();
    ASSERT_NE(nullptr, helper);
    EXPECT_EQ(helper, CDPIHelper::get()) << "one shared instance";
    // Stops here on another display, where the pixel values below would all be off.
    ASSERT_EQ(96, helper->getSystemDPI()) << "these tests expect a 96 dots-per-inch display";
    EXPECT_EQ(96, helper->getDPI_OS());
    EXPECT_EQ(10, helper->scaleX(10));
    EXPECT_EQ(480, helper->scaleX(480));
    EXPECT_EQ(7, helper->scaleY(7));
    EXPECT_EQ(-11, helper->getOrvxLogFontHeight(8));
    const struct {
        const char* name;
        SIZE got;
        SIZE expected;
    } sizes[] = {
        {"use 3", helper->getDesiredBitmapImageSz(3), {16, 16}},
        {"use 4", helper->getDesiredBitmapImageSz(4), {32, 32}},
        {"unknown use", helper->getDesiredBitmapImageSz(77), {0, 0}},
        {"use 3, empty size", helper->getDesiredBitmapImageSize(3, {0, 0}), {16, 16}},
        {"use 3, given size", helper->getDesiredBitmapImageSize(3, {20, 10}), {20, 10}},
        {"explorer toolbar", helper->getToolbarButtonSizeExp(), {24, 24}},
        {"client toolbar", helper->getToolbarButtonSizeFH(), {32, 32}},
    };
    for (const auto& s : sizes) EXPECT_TRUE(Same(s.expected, s.got)) << s.name << ": " << Describe(s.got);

    CDPIHelper copy;
    copy = *helper;
    EXPECT_EQ(96, copy.getSystemDPI());
    // From here on helper points to a deleted object, so the checks below call get again.
    CDPIHelper::deleteInstance();
    ASSERT_NE(nullptr, CDPIHelper::get()) << "a new instance after deleteInstance";
    EXPECT_EQ(16, CDPIHelper::get()->scaleX(16));
}

class Recorder : public BlobCallback {
  public:
    // Reads the text back inside the callback, which shows that the new text is already in place
    // when the notice comes.
    void mvOnBlobTextChanged(Blob& blob) override { texts.push_back(blob.moGetText()); }
    std::vector<std::wstring> texts;
};

constexpr int kEditId = 234;
constexpr int kMenuButtonId = 235;

class BlobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog_ = testwin::MakeDialog(400, 100);
        ASSERT_TRUE(dialog_);
        // The Blob exists before the control, as a dialog member does: it brings the rich edit class.
        HWND edit = testwin::AddControl(dialog_.get(), L"RichEdit20W", L"", kEditId, {10, 10, 300, 30}, WS_BORDER);
        ASSERT_NE(nullptr, edit) << "no rich edit, error " << GetLastError();
        testwin::AddControl(dialog_.get(), L"BUTTON", L">", kMenuButtonId, {310, 10, 340, 30});
        // Binding comes after the control exists, because Bind looks it up by id and stays unbound
        // when it finds none.
        blob_.mvDDX_Control(dialog_.get(), kEditId);
        blob_.mvRegisterCallback(&recorder_);
    }

    // Selects the single character at position and reads its format, so it moves the selection.
    // The automatic flag is checked first, as crTextColor does not count when it is set.
    COLORREF ColourAt(LONG position) {
        HWND edit = blob_.mroGetCtrl();
        CHARRANGE range{position, position + 1};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwEffects & CFE_AUTOCOLOR) ? kAutomatic : format.crTextColor;
    }

    Blob blob_;
    testwin::UniqueWindow dialog_;
    Recorder recorder_;
};

TEST_F(BlobTest, SetsAndReturnsTheTextAndTellsTheCallback) {
    EXPECT_EQ(GetDlgItem(dialog_.get(), kEditId), blob_.mroGetCtrl());
    blob_.mvSetText(L"C:\\Out\\<Filename>.pdf");
    EXPECT_EQ(L"C:\\Out\\<Filename>.pdf", blob_.moGetText());
    // SetWindowTextW may raise EN_CHANGE by itself; the quiet count keeps that from adding a
    // second notice.
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\Out\\<Filename>.pdf"}, recorder_.texts) << "one notice per change";

    recorder_.texts.clear();
    HWND edit = blob_.mroGetCtrl();
    SendMessageW(edit, EM_SETSEL, -1, -1);
    SendMessageW(edit, WM_CHAR, L'x', 0);  // typed
    EXPECT_EQ(L"C:\\Out\\<Filename>.pdfx", blob_.moGetText());
    ASSERT_FALSE(recorder_.texts.empty()) << "typing is a change";
    // Looks at the last notice only, so the test does not depend on how many notices one keystroke
    // gives.
    EXPECT_EQ(L"C:\\Out\\<Filename>.pdfx", recorder_.texts.back());
}

TEST_F(BlobTest, MarksRegisteredPatterns) {
    blob_.mvAddPattern(L"<Filename>", false, L"File name");
    blob_.mvAddPattern(L"%Title%", true, L"Title", nullptr, L"Variables");
    // The positions follow from this text: a is 0, <Filename> covers 1 to 10, b is 11 and %Title%
    // starts at 12. Rows 10 and 11 check that the colour stops exactly at the end of the match.
    blob_.mvSetText(L"a<Filename>b%Title%");
    const struct {
        const char* name;
        LONG position;
        COLORREF colour;
    } cases[] = {
        {"plain text", 0, kAutomatic},
        {"placeholder", 1, RGB(0, 0, 192)},
        {"placeholder end", 10, RGB(0, 0, 192)},
        {"between", 11, kAutomatic},
        {"variable", 12, RGB(0, 128, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.colour, ColourAt(c.position)) << c.name << " at " << c.position;
}

// The popup menu as the user sees it, read from within its own loop, and the keys that choose.
struct MenuScript {
    std::vector<std::wstring> topItems;
    std::vector<std::wstring> variablesItems;
    std::vector<WPARAM> keys;
};
// A timer procedure gets no pointer from its caller, so the script reaches it through this global.
MenuScript* currentScript = nullptr;

std::vector<std::wstring> MenuItems(HMENU menu) {
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Holds 79 characters and the terminator; longer item texts would be cut.
        wchar_t text[80] = {};
        GetMenuStringW(menu, i, text, 80, MF_BYPOSITION);
        items.push_back(text);
    }
    return items;
}

// Runs from the menu's own message loop, which dispatches timer messages while mbShowMenu is
// blocked. Until the popup is visible it returns with the timer still running and tries again at
// the next tick.
void CALLBACK WhileMenuShows(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !currentScript || !IsWindowVisible(popup)) return;
    // Stopped before the keys are posted, so that a later tick cannot post them twice.
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    currentScript->topItems = MenuItems(menu);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // With several submenus the last one would win; the test registers one path only.
        if (HMENU sub = GetSubMenu(menu, i)) currentScript->variablesItems = MenuItems(sub);
    }
    // Posted, not sent, so that the menu's loop handles the keys in order after this procedure has
    // returned.
    for (WPARAM key : currentScript->keys) PostMessageW(popup, WM_KEYDOWN, key, 0);
}

TEST_F(BlobTest, MenuListsThePatternsAndInsertsTheChosenOne) {
    blob_.mvAddPattern(L"<Filename>", false, L"File name");
    blob_.mvAddPattern(L"%Title%", true, L"Title", nullptr, L"Variables");
    // There is no label here, so the description becomes the menu text.
    blob_.mvAddPattern(L"<VaultPath>", false, nullptr, L"Vault Root Folder Path");
    blob_.mvSetText(L"C:\\.pdf");
    // Position 3 lies between "C:\" and ".pdf", where the chosen placeholder must appear.
    SendMessageW(blob_.mroGetCtrl(), EM_SETSEL, 3, 3);
    recorder_.texts.clear();

    // Down selects the first entry, File name, and Return chooses it: command 1, which is pattern
    // 0.
    MenuScript script{{}, {}, {VK_DOWN, VK_RETURN}};
    currentScript = &script;
    // Must be set before mbShowMenu, which returns only when the menu has closed.
    SetTimer(nullptr, 0, 10, WhileMenuShows);
    EXPECT_TRUE(blob_.mbShowMenu(kMenuButtonId, nullptr));
    // The script is a local variable, so the global must not outlive it.
    currentScript = nullptr;

    EXPECT_EQ((std::vector<std::wstring>{L"File name", L"Variables", L"Vault Root Folder Path"}), script.topItems);
    EXPECT_EQ(std::vector<std::wstring>{L"Title"}, script.variablesItems);
    EXPECT_EQ(L"C:\\<Filename>.pdf", blob_.moGetText());
    EXPECT_EQ(std::vector<std::wstring>{L"C:\\<Filename>.pdf"}, recorder_.texts);
}

// Text set before binding is dropped, not kept for later. mbShowMenu must return false without
// opening a menu, as there is no script here to close one.
TEST(BlobUnbound, DoesNothing) {
    Blob blob;
    EXPECT_EQ(nullptr, blob.mroGetCtrl());
    blob.mvSetText(L"text");
    EXPECT_EQ(L"", blob.moGetText());
    EXPECT_FALSE(blob.mbShowMenu(235));
}

}  // namespace
