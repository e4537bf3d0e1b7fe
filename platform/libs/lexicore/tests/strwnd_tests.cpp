/*
 * Exercises StrWnd on real windows: localising a dialog from a string file, laying out anchored
 * controls, storing the window size, control groups, tooltips and the help request. The window
 * tests build a dialog, hand it to mbInitStrWnd, act through StrWnd and then read text, rectangle
 * or style back from the windows themselves. The default-file stack and the stored window size
 * outlive a single StrWnd, so the tests that touch them also undo them.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "Lexicore.h"
#include "LexicoreFixture.h"
#include "TestWindows.h"

using lexicore_tests::StringFolder;
using testwin::ControlRect;
using testwin::ControlText;
using testwin::MakeDialog;
using testwin::UniqueWindow;

namespace {

// Four LONG values take at most 11 characters each, which with braces, commas and the final NUL
// makes 50, so 64 is enough.
std::string Describe(const RECT& r) {
    char text[64] = {};
    snprintf(text, sizeof(text), "{%ld,%ld,%ld,%ld}", r.left, r.top, r.right, r.bottom);
    return text;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// The default string file of a test, pushed for its duration.
class PushedFile {
  public:
    // Tying the push to an object pops the file even when a failed ASSERT leaves the test early;
    // otherwise the next test would find it on the stack.
    explicit PushedFile(const wchar_t* file) { gvPushDefaultFile(file); }
    ~PushedFile() { gvPopDefaultFile(); }
};

// 65535 is the 16-bit form of -1, the id that dialog templates commonly give to statics no code
// addresses.
constexpr int kUnnamed = 0xFFFF;

// Holds a dialog with template texts beside a string file that covers only part of it, so that a
// test can tell replaced texts from kept ones.
class StrWndLocalising : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog_ = MakeDialog(300, 200, L"Template caption");
        ASSERT_TRUE(dialog_) << "no dialog, error " << GetLastError();
        testwin::AddControl(dialog_.get(), L"STATIC", L"template ten", 10, {10, 10, 100, 30});
        testwin::AddControl(dialog_.get(), L"BUTTON", L"template eleven", 11, {10, 40, 100, 60});
        testwin::AddControl(dialog_.get(), L"STATIC", L"template unnamed", kUnnamed, {10, 70, 100, 90});
        // Key 0 is the caption, the other keys are control ids. Two entries are traps: 65535
        // matches kUnnamed and would show if unnamed statics were localised, and 11 stands in
        // another section and would show if the section were ignored.
        folder_.Write(L"Dialogs",
                      "[LocDlg]\r\n0=Localised caption\r\n10=Localised ten\r\n65535=never used\r\n"
                      "[TS]\r\n11=not this section\r\n");
    }
    StringFolder folder_;
    UniqueWindow dialog_;
    // Declared after dialog_ and therefore destroyed before it, while the window still exists.
    StrWnd strWnd_;
};

TEST_F(StrWndLocalising, TakesCaptionAndControlTextsFromTheSection) {
    PushedFile pushed(L"Dialogs");
    ASSERT_TRUE(strWnd_.mbInitStrWnd(dialog_.get(), L"LocDlg", 1, L"", L"", L""));
    EXPECT_TRUE(strWnd_.mbIsStrWndInitialized());
    EXPECT_EQ(L"Localised caption", testwin::Text(dialog_.get()));
    EXPECT_EQ(L"Localised ten", ControlText(dialog_.get(), 10));
    EXPECT_EQ(L"template eleven", ControlText(dialog_.get(), 11)) << "no entry: the template's text";
    EXPECT_EQ(L"template unnamed", ControlText(dialog_.get(), kUnnamed)) << "unnamed statics are not localised";
}

TEST_F(StrWndLocalising, KeepsTheTemplateWithoutStringFile) {
    const struct {
        const char* name;
        const wchar_t* file;
        const wchar_t* section;
    } cases[] = {
        {"missing file", L"Absent", L"LocDlg"},
        {"missing section", L"Dialogs", L"NoSuchDlg"},
        {"no section", L"Dialogs", L""},
    };
    // The cases share one dialog, which works because none of them may change a text.
    // Initialisation has to succeed all the same: having nothing to localise with is not an error.
    for (const auto& c : cases) {
        PushedFile pushed(c.file);
        StrWnd strWnd;
        EXPECT_TRUE(strWnd.mbInitStrWnd(dialog_.get(), c.section, 0, L"", L"", L"")) << c.name;
        EXPECT_EQ(L"Template caption", testwin::Text(dialog_.get())) << c.name;
        EXPECT_EQ(L"template ten", ControlText(dialog_.get(), 10)) << c.name;
    }
}

TEST(StrWndInit, RefusesAMissingWindowAndEndsOnDeInitialize) {
    StrWnd strWnd;
    EXPECT_FALSE(strWnd.mbInitStrWnd(nullptr, L"LocDlg", 0));
    EXPECT_FALSE(strWnd.mbIsStrWndInitialized());
    UniqueWindow dialog = MakeDialog(100, 100);
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"LocDlg", 0));
    strWnd.mvDeInitialize();
    EXPECT_FALSE(strWnd.mbIsStrWndInitialized());
}

// Controls at the same place, one per anchor; the dialog grows by (100, 60).
TEST(StrWndLayout, AnchoredControlsKeepTheirDistances) {
    UniqueWindow dialog = MakeDialog(300, 200);
    ASSERT_TRUE(dialog) << "error " << GetLastError();
    const RECT start{100, 80, 150, 100};
    // The anchor is a sum of edge bits: 1 left, 2 top, 4 right, 8 bottom. A far edge alone moves
    // the control, while both edges of a direction stretch it: 4 shifts 100..150 to 200..250, and
    // 5 keeps the left at 100 and takes the right to 250. With no bit for a direction the control
    // stays put there, as with 0.
    const struct {
        int anchor;
        RECT grown;
    } cases[] = {
        {0, {100, 80, 150, 100}},   {1, {100, 80, 150, 100}},   {2, {100, 80, 150, 100}},
        {4, {200, 80, 250, 100}},   {8, {100, 140, 150, 160}},  {12, {200, 140, 250, 160}},
        {15, {100, 80, 250, 160}},  {9, {100, 140, 150, 160}},  {7, {100, 80, 250, 100}},
        {5, {100, 80, 250, 100}},   {10, {100, 80, 150, 160}},
    };
    StrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"", 0));
    for (const auto& c : cases) {
        // The id carries the anchor, so 1012 is the control with anchor 12; the anchors in the
        // table must therefore differ. The controls are fixed while the client area is still 300
        // by 200, the size from which the growth counts.
        testwin::AddControl(dialog.get(), L"STATIC", L"", 1000 + c.anchor, start);
        strWnd.mvFixCtrl(1000 + c.anchor, c.anchor);
    }
    testwin::SetClientSize(dialog.get(), 400, 260);
    ASSERT_EQ(400, testwin::ClientSize(dialog.get()).cx);
    for (int pass = 0; pass < 2; ++pass) {  // a second update must not move anything further
        strWnd.mvUpdateFixedCtrls();
        for (const auto& c : cases) {
            RECT got = ControlRect(dialog.get(), 1000 + c.anchor);
            EXPECT_TRUE(Same(c.grown, got)) << "anchor " << c.anchor << " pass " << pass << ": " << Describe(got);
        }
    }
    // The size passed in decides, not the window's own, which is still 400 by 260; at 300 by 200
    // the growth is zero and the controls return to their start.
    strWnd.mvUpdateFixedCtrls(300, 200);
    for (const auto& c : cases) {
        RECT got = ControlRect(dialog.get(), 1000 + c.anchor);
        EXPECT_TRUE(Same(start, got)) << "anchor " << c.anchor << " back at the first size: " << Describe(got);
    }
}

TEST(StrWndLayout, SetCtrlPosBecomesTheNewReference) {
    UniqueWindow dialog = MakeDialog(300, 200);
    testwin::AddControl(dialog.get(), L"STATIC", L"", 13006, {280, 180, 300, 200});
    StrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"", 1));
    strWnd.mvFixCtrl(13006, 12);
    EXPECT_TRUE(Same(RECT{280, 180, 300, 200}, strWnd.moGetCtrlPos(13006)));
    // From here on the distances count from the new place: growing by 50 and 30 takes 270,170 to
    // 320,200. Had the first place remained the reference, the result would start at 330,210.
    strWnd.mvSetCtrlPos(13006, {270, 170, 290, 190}, 0);
    strWnd.mvUpdateFixedCtrls(350, 230);
    RECT got = strWnd.moGetCtrlPos(13006);
    EXPECT_TRUE(Same(RECT{320, 200, 340, 220}, got)) << Describe(got);
    // The assignment inside the check keeps the answer for the failure message.
    EXPECT_TRUE(IsRectEmpty(&(got = strWnd.moGetCtrlPos(4711)))) << "no such control: " << Describe(got);
}

TEST(StrWndLayout, AutoSizeFitsTheTextAndKeepsTheNamedCorner) {
    UniqueWindow dialog = MakeDialog(400, 200);
    const wchar_t* text = L"A text far wider than ten pixels";
    StrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"", 0));
    // In the corner value, bit 4 keeps the right edge at 110; without it the left edge stays at
    // 100. Bit 2 is set throughout, and the top stays at 20 while the height goes from 10 to 14.
    const struct {
        const char* name;
        int maxWidth;
        int corner;
    } cases[] = {{"left kept", 0, 2}, {"capped", 50, 2}, {"right kept", 0, 4 | 2}};
    for (const auto& c : cases) {
        HWND control = testwin::AddControl(dialog.get(), L"STATIC", text, 449, {100, 20, 110, 30});
        strWnd.mvAutoSizeCtrl(449, 0, c.maxWidth, 14, 1, c.corner);
        RECT got = strWnd.moGetCtrlPos(449);
        EXPECT_EQ(14, got.bottom - got.top) << c.name << " " << Describe(got);
        EXPECT_EQ(20, got.top) << c.name << " " << Describe(got);
        if (c.maxWidth) {
            EXPECT_EQ(c.maxWidth, got.right - got.left) << c.name << " " << Describe(got);
        } else {
            // Only a lower bound, because the exact width depends on the font.
            EXPECT_GT(got.right - got.left, 60) << c.name << " " << Describe(got);
        }
        EXPECT_EQ((c.corner & 4) ? 110 : 100, (c.corner & 4) ? got.right : got.left) << c.name << " " << Describe(got);
        // The next case creates its control under the same id, and two children numbered 449 would
        // make a search by id ambiguous.
        DestroyWindow(control);
    }
}

TEST(StrWndLayout, WindowSizeIsKeptPerSectionWhenFlagged) {
    const wchar_t* section = L"LexicoreTestsSizeDlg";
    UniqueWindow dialog = MakeDialog(300, 200);
    StrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), section, 1));
    SetWindowPos(dialog.get(), nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER);
    // True stores the current size and false restores it, so the 350 by 250 set in between must
    // give way to 420 by 330. Both SetWindowPos and GetWindowRect count the whole window with its
    // frame, so the numbers compare directly.
    strWnd.mvFlushWindowSize(true);
    SetWindowPos(dialog.get(), nullptr, 0, 0, 350, 250, SWP_NOMOVE | SWP_NOZORDER);
    strWnd.mvFlushWindowSize(false);
    RECT window{};
    GetWindowRect(dialog.get(), &window);
    EXPECT_EQ(420, window.right - window.left) << Describe(window);
    EXPECT_EQ(330, window.bottom - window.top) << Describe(window);

    StrWnd unflagged;  // flag 0: nothing is stored or restored
    ASSERT_TRUE(unflagged.mbInitStrWnd(dialog.get(), section, 0));
    SetWindowPos(dialog.get(), nullptr, 0, 0, 350, 250, SWP_NOMOVE | SWP_NOZORDER);
    unflagged.mvFlushWindowSize(true);
    unflagged.mvFlushWindowSize(false);
    GetWindowRect(dialog.get(), &window);
    EXPECT_EQ(350, window.right - window.left) << Describe(window);
    // The size lies in the registry under the section's name and would outlive the test run.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Fernhold\\Lexicore\\WindowSizes", section);
}

TEST(StrWndGroups, ShowEnableAndMoveTheirMembersOnly) {
    UniqueWindow dialog = MakeDialog(300, 200);
    for (int id = 1; id <= 4; ++id) testwin::AddControl(dialog.get(), L"BUTTON", L"b", id, {10, id * 20, 60, id * 20 + 15});
    StrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"", 0));
    strWnd.mvAddControl(1, 1);
    // A member can be named by its window handle as well as by its id.
    strWnd.mvAddControl(1, GetDlgItem(dialog.get(), 2));
    strWnd.mvAddControl(2, 3);
    strWnd.mvAddControl(1, 4711);  // no such control: ignored

    strWnd.mvShowGroup(1, false);
    strWnd.mvEnableGroup(2, false);
    strWnd.mvMoveGroup(1, 5, 7);
    // Group 1 was hidden and moved by 5 and 7, which takes control 1 from {10,20,60,35} to
    // {15,27,65,42}. Control 3 shows that disabling neither hides nor moves, and control 4, in no
    // group, must be untouched.
    const struct {
        int id;
        bool visible;
        bool enabled;
        RECT place;
    } expected[] = {
        {1, false, true, {15, 27, 65, 42}},
        {2, false, true, {15, 47, 65, 62}},
        {3, true, false, {10, 60, 60, 75}},
        {4, true, true, {10, 80, 60, 95}},
    };
    for (const auto& e : expected) {
        HWND control = GetDlgItem(dialog.get(), e.id);
        // IsWindowVisible would also ask the parent windows; the style bit tells the control's own
        // state.
        EXPECT_EQ(e.visible, (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0) << "control " << e.id;
        EXPECT_EQ(e.enabled, IsWindowEnabled(control) != FALSE) << "control " << e.id;
        RECT got = ControlRect(dialog.get(), e.id);
        EXPECT_TRUE(Same(e.place, got)) << "control " << e.id << " " << Describe(got);
    }
    EXPECT_TRUE(strWnd.mbShowCtrl(1, true));
    EXPECT_TRUE(strWnd.mbEnableCtrl(3, true));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.get(), 3)));
    EXPECT_FALSE(strWnd.mbShowCtrl(4711, true));
    EXPECT_FALSE(strWnd.mbEnableCtrl(4711, true));
}

// Refuses the tips of control 11; records what it was asked.
class PickyStrWnd : public StrWnd {
  public:
    bool mbPermitToolTip(int controlId, const wchar_t* text) override {
        // Recorded before the answer, so a refused text is noted too.
        asked = text;
        return controlId != 11;
    }
    std::wstring asked;
};

// Travels through the LPARAM of the enumeration: the owner goes in, the match comes out.
struct ToolTipSearch {
    HWND owner;
    HWND found;
};

// A tooltip control is a top-level window tied to the dialog by ownership, so it is recognised by
// class and owner, not looked for among the children. Returning FALSE after a match ends the
// enumeration.
BOOL CALLBACK FindToolTip(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ToolTipSearch*>(data);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 && GetWindow(window, GW_OWNER) == search->owner) search->found = window;
    return search->found == nullptr;
}

// Sees only windows of the calling thread, so it must run on the thread that created the tooltip;
// null means that the dialog has none.
HWND ToolTipOf(HWND dialog) {
    ToolTipSearch search{dialog, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindToolTip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(StrWndToolTips, AddsPermittedTipsToOneToolTipControl) {
    UniqueWindow dialog = MakeDialog(300, 200);
    testwin::AddControl(dialog.get(), L"BUTTON", L"b", 10, {10, 10, 60, 30});
    testwin::AddControl(dialog.get(), L"BUTTON", L"b", 11, {10, 40, 60, 60});
    PickyStrWnd strWnd;
    ASSERT_TRUE(strWnd.mbInitStrWnd(dialog.get(), L"", 0));
    EXPECT_TRUE(strWnd.mbAddToolTip(10, L"First tip"));
    EXPECT_EQ(L"First tip", strWnd.asked) << "the virtual slot is consulted";
    EXPECT_TRUE(strWnd.mbAddToolTip(10, L"Changed tip")) << "a second tip replaces the first";
    EXPECT_FALSE(strWnd.mbAddToolTip(11, L"Refused tip"));
    EXPECT_FALSE(strWnd.mbAddToolTip(4711, L"No control"));

    HWND toolTip = ToolTipOf(dialog.get());
    ASSERT_NE(nullptr, toolTip);
    // Four calls leave one tool: the second tip for control 10 replaced the first, and the refused
    // and the unknown control added nothing.
    EXPECT_EQ(1, SendMessageW(toolTip, TTM_GETTOOLCOUNT, 0, 0));
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = dialog.get();
    // The tool is identified by the dialog and the control's window handle, not by the id 10.
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog.get(), 10));
    tool.lpszText = text;
    SendMessageW(toolTip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(std::wstring(L"Changed tip"), text);

    strWnd.mvDeInitialize();
    EXPECT_EQ(nullptr, ToolTipOf(dialog.get())) << "the tooltip control goes with the localisation";
}

// The request needs neither a window nor a StrWnd object: section and file are read back through
// static methods.
TEST(StrWndHelp, RecordsTheRequest) {
    EXPECT_TRUE(StrWnd::mzbShowHelp(nullptr, L"CAdministrateActionsDlg", L"Omvar", 0));
    EXPECT_EQ(std::wstring(L"CAdministrateActionsDlg"), StrWnd::mzLastHelpSection());
    EXPECT_EQ(std::wstring(L"Omvar"), StrWnd::mzLastHelpFile());
}

}  // namespace
