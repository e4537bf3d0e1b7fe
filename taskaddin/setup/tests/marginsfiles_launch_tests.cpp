// The margins tab of the print launch dialog over a task instance, the template loading of the
// launch dialogs from the add-in's module, and the size grip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DllDlg.h"
#include "MarginsFilesIds.h"
#include "ModalScript.h"
#include "PrintUIMarginsDlg.h"
#include "SetupResources.h"
#include "SizeGrip.h"
#include "TaskObjects.h"
#include "UserActions.h"
#include "VelmoraApp.h"
#include "WinApp.h"
#include "setup_support.h"

namespace setuptest {
namespace {

using mfctest::GetText;
using mfctest::IsChecked;
using mfctest::IsEnabled;
using mfctest::IsShown;

// The edits that the custom margins radio button enables, in the order in which the page writes
// their values.
constexpr int kMarginEdits[] = {IDC_LAUNCHMARGINS_TOP, IDC_LAUNCHMARGINS_BOTTOM, IDC_LAUNCHMARGINS_LEFT,
                                IDC_LAUNCHMARGINS_RIGHT};

// A test seeds values straight into the instance's state, opens the page, works its controls and
// calls UpdateData(TRUE), which writes through the interface. Only that last path reaches
// instanceLog_, so the log shows the page's own calls and not the seeds.
class LaunchMarginsTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        NewInstance();
    }
    // A task instance with nothing stored.
    void NewInstance() {
        // The page was given the old instance, so it goes before that is replaced. The log is
        // kept, and calls from before stay in it until a test clears it.
        page_.reset();
        instanceState_ = std::make_shared<standin::TaskInstanceState>();
        ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(instanceState_, instanceLog_, &instance_));
    }
    // The tab as the launch dialog makes it, over the task instance.
    PrintUIMarginsDlg& Open() {
        // Replaces an earlier page, so each call starts again from the values stored by then.
        page_ = std::make_unique<PrintUIMarginsDlg>();
        // Has to come before Create: the controls are to show the stored values as soon as the
        // page exists.
        page_->SetTaskInstance(instance_);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(page_->Create(IDD_PRINT_LAUNCH_MARGINS, Host()));
        return *page_;
    }
    // Type 1 offers a section at launch; 0 and 2 both hide it. With no type stored the section is
    // offered too.
    void SeedTypes(long margin, long header, long footer) {
        SeedInstance(L"__printer_margintype", _variant_t(margin, VT_I4));
        SeedInstance(L"__printer_headertype", _variant_t(header, VT_I4));
        SeedInstance(L"__printer_footertype", _variant_t(footer, VT_I4));
    }
    void SeedInstance(const wchar_t* name, const _variant_t& value) { instanceState_->SetValue(name, value); }
    std::optional<_variant_t> InstanceValue(const wchar_t* name) const { return instanceState_->Value(name); }
    // The names written, in order.
    std::vector<std::wstring> Written() const {
        std::vector<std::wstring> names;
        // The logged arguments start with the name, so everything before the first comma is taken.
        // A write that was refused is in the log as well, which the failure test counts on.
        for (const auto& call : instanceLog_->CallsTo(L"IVdxTaskInstance::SetValue"))
            names.push_back(call.args.substr(0, call.args.find(L',')));
        return names;
    }
    HWND Page() const { return page_->m_hWnd; }
    RECT Position(int id) const {
        RECT rect{};
        GetWindowRect(GetDlgItem(Page(), id), &rect);
        // Maps both corners from the screen to the page's client area, so positions from pages
        // opened one after the other can be compared.
        MapWindowPoints(nullptr, Page(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    std::shared_ptr<standin::TaskInstanceState> instanceState_ = std::make_shared<standin::TaskInstanceState>();
    std::shared_ptr<standin::CallLog> instanceLog_ = std::make_shared<standin::CallLog>();
    ComPtr<IVdxTaskInstance> instance_;
    // Declared last and so destroyed first, before the instance it works on.
    std::unique_ptr<PrintUIMarginsDlg> page_;
};

TEST_F(LaunchMarginsTest, OnlyTheSectionsChosenAtLaunchShowAndCloseUp) {
    // With nothing stored all three sections show, which gives the positions before anything
    // closes up.
    Open();
    const int marginsTop = Position(IDC_LAUNCHMARGINS_GROUP).top;
    const int headerTop = Position(IDC_LAUNCHMARGINS_HEADER_GROUP).top;
    const int headerEditTop = Position(IDC_LAUNCHMARGINS_HEADER_LEFT).top;

    // Margins hidden by 0, header offered by 1, footer hidden by 2.
    SeedTypes(0, 1, 2);
    Open();
    // Samples group, buttons, labels, edits and units, since a section has to disappear with
    // everything in it.
    for (int id : {IDC_LAUNCHMARGINS_GROUP, IDC_LAUNCHMARGINS_PRINTER, IDC_LAUNCHMARGINS_CUSTOM,
                   IDC_LAUNCHMARGINS_TOP_LABEL, IDC_LAUNCHMARGINS_TOP, IDC_LAUNCHMARGINS_RIGHT_UNIT,
                   IDC_LAUNCHMARGINS_FOOTER_GROUP, IDC_LAUNCHMARGINS_FOOTER, IDC_LAUNCHMARGINS_FOOTER_LEFT_LABEL,
                   IDC_LAUNCHMARGINS_FOOTER_RIGHT})
        EXPECT_FALSE(IsShown(Page(), id)) << id;
    for (int id : {IDC_LAUNCHMARGINS_HEADER_GROUP, IDC_LAUNCHMARGINS_HEADER, IDC_LAUNCHMARGINS_HEADER_CENTER})
        EXPECT_TRUE(IsShown(Page(), id)) << id;
    EXPECT_EQ(marginsTop, Position(IDC_LAUNCHMARGINS_HEADER_GROUP).top);
    // The controls inside move by the same distance as their group. If the margins started at 10,
    // the header at 100 and its edit at 120, the edit would now be at 120 - (100 - 10) = 30.
    EXPECT_EQ(headerEditTop - (headerTop - marginsTop), Position(IDC_LAUNCHMARGINS_HEADER_LEFT).top);

    // Only the footer: it moves up by both sections.
    SeedTypes(2, 0, 1);
    Open();
    EXPECT_TRUE(IsShown(Page(), IDC_LAUNCHMARGINS_FOOTER_RIGHT));
    EXPECT_FALSE(IsShown(Page(), IDC_LAUNCHMARGINS_HEADER_LEFT));
    EXPECT_EQ(marginsTop, Position(IDC_LAUNCHMARGINS_FOOTER_GROUP).top);
}

TEST_F(LaunchMarginsTest, StartsFromTheStoredValuesAndWritesOnlyTheTypesWhenNothingIsChosen) {
    SeedTypes(1, 1, 1);
    // The values lie around a half: 10.4 goes down and 10.6 up, while 10.5 tells rounding to even,
    // which gives 10, from rounding up, which would give 11. The right margin is not stored and so
    // stays empty.
    SeedInstance(L"__printer_margintop", _variant_t(10.4f));
    SeedInstance(L"__printer_marginbottom", _variant_t(10.5f));
    SeedInstance(L"__printer_marginleft", _variant_t(10.6f));
    SeedInstance(L"__printer_headercenter", _variant_t(L"Stored header"));
    SeedInstance(L"__printer_footerleft", _variant_t(L"Stored\r\nfooter"));
    Open();
    // A stored type of 1 only offers the section; it chooses nothing in it. The page therefore
    // opens with the printer's margins and the header unticked.
    EXPECT_TRUE(IsChecked(Page(), IDC_LAUNCHMARGINS_PRINTER));
    EXPECT_EQ(L"10", GetText(Page(), IDC_LAUNCHMARGINS_TOP));
    EXPECT_EQ(L"10", GetText(Page(), IDC_LAUNCHMARGINS_BOTTOM)) << "a half goes to the even neighbour";
    EXPECT_EQ(L"11", GetText(Page(), IDC_LAUNCHMARGINS_LEFT));
    EXPECT_EQ(L"", GetText(Page(), IDC_LAUNCHMARGINS_RIGHT));
    EXPECT_FALSE(IsChecked(Page(), IDC_LAUNCHMARGINS_HEADER));
    EXPECT_EQ(L"Stored header", GetText(Page(), IDC_LAUNCHMARGINS_HEADER_CENTER));
    EXPECT_EQ(L"Stored\r\nfooter", GetText(Page(), IDC_LAUNCHMARGINS_FOOTER_LEFT));
    // Stored texts and margins are shown although their edits are disabled until the user picks
    // custom margins or ticks the header or footer.
    for (int id : {IDC_LAUNCHMARGINS_TOP, IDC_LAUNCHMARGINS_TOP_LABEL, IDC_LAUNCHMARGINS_HEADER_LEFT,
                   IDC_LAUNCHMARGINS_HEADER_LEFT_LABEL, IDC_LAUNCHMARGINS_FOOTER_RIGHT})
        EXPECT_FALSE(IsEnabled(Page(), id)) << id;

    // The exchange from the controls to the instance. Each type goes from 1 to 0, while the stored
    // margins and texts are not written again.
    ASSERT_TRUE(page_->UpdateData(TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"__printer_margintype", L"__printer_headertype", L"__printer_footertype"}),
              Written());
    for (const wchar_t* type : {L"__printer_margintype", L"__printer_headertype", L"__printer_footertype"}) {
        // The type is checked first because lVal is only meaningful in a variant that holds a
        // VT_I4.
        EXPECT_EQ(VT_I4, InstanceValue(type)->vt);
        EXPECT_EQ(0, InstanceValue(type)->lVal);
    }
}

TEST_F(LaunchMarginsTest, WritesTheUsersChoicesIntoTheTaskInstance) {
    Open();  // nothing stored: every section is chosen at launch
    mfctest::ChooseRadio(Page(), IDC_LAUNCHMARGINS_CUSTOM);
    for (int id : kMarginEdits) EXPECT_TRUE(IsEnabled(Page(), id)) << id;
    // Left empty on purpose, to go through the exchange as 0 rather than stop it.
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_TOP, L"");
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_BOTTOM, L"12");
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_LEFT, L"5");
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_RIGHT, L"40");
    mfctest::SetCheck(Page(), IDC_LAUNCHMARGINS_HEADER, true);
    EXPECT_TRUE(IsEnabled(Page(), IDC_LAUNCHMARGINS_HEADER_RIGHT));
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_HEADER_LEFT, L"Two\r\nlines");
    mfctest::SetText(Page(), IDC_LAUNCHMARGINS_HEADER_RIGHT, L"Right");
    ASSERT_TRUE(page_->UpdateData(TRUE));

    // The names come in the order of the exchange. A ticked header writes its type and all three
    // texts, the untouched centre one included; the unticked footer writes only its type.
    EXPECT_EQ((std::vector<std::wstring>{L"__printer_margintop", L"__printer_marginbottom", L"__printer_marginleft",
                                         L"__printer_marginright", L"__printer_headertype", L"__printer_headerleft",
                                         L"__printer_headercenter", L"__printer_headerright",
                                         L"__printer_footertype"}),
              Written());
    // Margins are written as whole numbers in a VT_I4, though the page also reads stored floats.
    EXPECT_EQ(VT_I4, InstanceValue(L"__printer_margintop")->vt);
    EXPECT_EQ(0, InstanceValue(L"__printer_margintop")->lVal) << "an empty margin is 0";
    EXPECT_EQ(12, InstanceValue(L"__printer_marginbottom")->lVal);
    EXPECT_EQ(40, InstanceValue(L"__printer_marginright")->lVal);
    EXPECT_FALSE(InstanceValue(L"__printer_margintype").has_value()) << "custom margins keep type 1";
    // A ticked header is stored as type 2 and the unticked footer below as type 0.
    EXPECT_EQ(2, InstanceValue(L"__printer_headertype")->lVal);
    EXPECT_EQ(L"Two\r\nlines", std::wstring(InstanceValue(L"__printer_headerleft")->bstrVal));
    EXPECT_EQ(0, InstanceValue(L"__printer_footertype")->lVal);
}

// A write the task instance refuses is told to the user and fails the exchange at its control,
// so that the launch dialog's OK does not go on; nothing behind it is written.
TEST_F(LaunchMarginsTest, AFailedWriteFailsTheExchangeAtItsControl) {
    // nth is the SetValue call that is refused, counted within one exchange, and control is where
    // the focus must be afterwards.
    struct Case {
        const char* name;
        bool customMargins;
        int nth;
        int control;
    };
    // With custom margins the writes are top, bottom, left, right, header type, left header text,
    // so the 2nd fails at the bottom margin and the 6th at the header text. With the printer's
    // margins the 1st is the margin type and the 2nd the header type.
    const Case cases[] = {
        {"a margin", true, 2, IDC_LAUNCHMARGINS_BOTTOM},
        {"the margin type", false, 1, IDC_LAUNCHMARGINS_PRINTER},
        {"the header type", false, 2, IDC_LAUNCHMARGINS_HEADER},
        {"a header text", true, 6, IDC_LAUNCHMARGINS_HEADER_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewInstance();
        Open();
        mfctest::ChooseRadio(Page(), c.customMargins ? IDC_LAUNCHMARGINS_CUSTOM : IDC_LAUNCHMARGINS_PRINTER);
        // The header is ticked only along with custom margins, as its texts are written only then;
        // unticked, its type is still written and can fail.
        mfctest::SetCheck(Page(), IDC_LAUNCHMARGINS_HEADER, c.customMargins);
        // NewInstance keeps the log, so without this the writes of the case before would be
        // counted below.
        instanceLog_->Clear();
        instanceLog_->Fail(L"IVdxTaskInstance::SetValue", E_ACCESSDENIED, c.nth);
        mfctest::ModalScript script;
        // Scripted before the exchange, because the message box is modal and comes up inside
        // UpdateData.
        script.ExpectMessageBox(IDOK, {}, L"Access denied.");
        EXPECT_FALSE(page_->UpdateData(TRUE));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        instanceLog_->ClearFaults();
        // The refused write is logged too, so exactly nth names mean that the exchange went no
        // further.
        EXPECT_EQ(static_cast<size_t>(c.nth), Written().size());
        EXPECT_EQ(GetDlgItem(Page(), c.control), GetFocus());
    }
}

TEST_F(LaunchMarginsTest, WithoutATaskInstanceThePageReadsAndWritesNothing) {
    // Made by hand, because Open gives the page a task instance.
    page_ = std::make_unique<PrintUIMarginsDlg>();
    ASSERT_TRUE(page_->Create(IDD_PRINT_LAUNCH_MARGINS, Host()));
    EXPECT_TRUE(page_->UpdateData(TRUE));
    EXPECT_TRUE(instanceLog_->Calls().empty());
}

// A dialog of the add-in's templates comes from its module, whatever module is current.
TEST_F(SetupPageTest, TheLaunchDialogsTemplatesComeFromTheGivenModule) {
    // The resource handle is shared state of the module, so it is kept here and put back once the
    // dialogs have run.
    HINSTANCE current = AfxGetResourceHandle();
    // Makes a module current that lacks these templates, as the failing dialog further down shows.
    // A dialog that still comes up must have used the module it was given.
    AfxSetResourceHandle(GetModuleHandleW(L"kernel32.dll"));
    CDllDlg fromAddIn(GetAddInInstance(), IDD_PRINT_LAUNCH_MARGINS, Host());
    EXPECT_TRUE(fromAddIn.Create(IDD_PRINT_LAUNCH_MARGINS, Host()));
    EXPECT_TRUE(IsWindow(GetDlgItem(fromAddIn.m_hWnd, IDC_LAUNCHMARGINS_FOOTER)));
    CDllDlg modal(GetAddInInstance(), IDD_SCRIPT_DIALOG, Host());
    {
        // A scope of its own ends the script before the resource handle is put back.
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_SCRIPT_DIALOG, {}, IDOK);
        EXPECT_EQ(IDOK, modal.DoModal());
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
    AfxSetResourceHandle(current);

    // When the template cannot be loaded, Create returns false and DoModal gives IDCANCEL, so a
    // caller that only looks for IDOK treats it as a cancel. The same holds for a module without
    // the template and for a template id of 0.
    CDllDlg withoutModule(nullptr, IDD_SCRIPT_DIALOG, Host());
    EXPECT_FALSE(withoutModule.Create(IDD_PRINT_LAUNCH_MARGINS, Host()));
    EXPECT_EQ(IDCANCEL, withoutModule.DoModal());
    CDllDlg elsewhere(GetModuleHandleW(L"kernel32.dll"), IDD_SCRIPT_DIALOG, Host());
    EXPECT_FALSE(elsewhere.Create(IDD_PRINT_LAUNCH_MARGINS, Host()));
    EXPECT_EQ(IDCANCEL, elsewhere.DoModal());
    CDllDlg withoutTemplate(GetAddInInstance(), 0, Host());
    EXPECT_EQ(IDCANCEL, withoutTemplate.DoModal());
}

// Lets the grip paint into a bitmap in memory and reads single pixels back, so the result depends
// neither on the screen nor on windows lying over the grip.
class SizeGripTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        // In the host's client coordinates, 14 by 14 pixels. The right and bottom edges are
        // exclusive, so 113 is the last point inside.
        ASSERT_TRUE(grip_.Create(L"", WS_CHILD | WS_VISIBLE, RECT{100, 100, 114, 114}, Host()));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 14;
        // A negative height makes the bitmap top-down, with its first row at the top.
        info.bmiHeader.biHeight = -14;
        info.bmiHeader.biPlanes = 1;
        // 32 bits hold each colour exactly, so pixels can be compared with == against system
        // colours.
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(bitmap_ && dc_);
        // A new memory DC holds only a 1 by 1 monochrome bitmap. That one is kept in order to
        // select it back at the end.
        old_ = SelectObject(dc_, bitmap_);
        const RECT all{0, 0, 14, 14};
        // Fills everything with a known colour, so that a pixel the grip did not touch can be
        // recognised.
        HBRUSH background = CreateSolidBrush(kBackground);
        FillRect(dc_, &all, background);
        DeleteObject(background);
    }
    void TearDown() override {
        // A bitmap cannot be deleted while it is selected into a DC, hence this order: old bitmap
        // back, DC deleted, then the bitmap. The checks cover a SetUp that stopped halfway.
        if (dc_) SelectObject(dc_, old_);
        if (dc_) DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
        SetupPageTest::TearDown();
    }
    // Sent directly, so the drawing is finished on return; the grip draws into the DC passed in
    // wParam.
    void Paint() { grip_.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc_)); }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

    static constexpr COLORREF kBackground = RGB(1, 2, 3);
    SizeGrip grip_;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST_F(SizeGripTest, EveryPointReportsTheBottomRightSizingBorder) {
    for (POINT point : {POINT{100, 100}, POINT{107, 107}, POINT{113, 113}}) {
        // WM_NCHITTEST takes screen coordinates. The points are the first, a middle and the last
        // pixel of the grip.
        ClientToScreen(HostWindow(), &point);
        EXPECT_EQ(HTBOTTOMRIGHT, grip_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)));
    }
}

TEST_F(SizeGripTest, WithoutVisualStylesItDrawsSixDots) {
    // Selects the dots; the test of the lines leaves the flag as the grip sets it.
    grip_.classic = false;
    Paint();
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The grip replaces this one shadow colour with another, and the expected colour has to
    // follow. A COLORREF is 0x00BBGGRR, so RGB(172, 168, 153) becomes RGB(184, 181, 161).
    if (shadow == 0x0099A8AC) shadow = 0x00A1B5B8;
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    int shadowPixels = 0;
    int highlightPixels = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            // A comparison adds 1 or 0, so this counts the matching pixels.
            shadowPixels += At(x, y) == shadow;
            highlightPixels += At(x, y) == highlight;
        }
    // A dot is a 2 by 2 shadow square over a highlight square shifted one pixel right and down.
    // The shadow hides one highlight pixel, which leaves 4 dark and 3 light pixels for each of the
    // six dots.
    EXPECT_EQ(6 * 4, shadowPixels);
    EXPECT_EQ(6 * 3, highlightPixels);
    // The dot at the corner and the one furthest left.
    EXPECT_EQ(shadow, At(9, 9));
    // The pixel where the two squares of the corner dot overlap: it must be dark, so the shadow is
    // drawn last.
    EXPECT_EQ(shadow, At(10, 10));
    EXPECT_EQ(highlight, At(11, 11));
    EXPECT_EQ(shadow, At(1, 9));
    EXPECT_EQ(kBackground, At(0, 0));
}

TEST_F(SizeGripTest, ClassicLinesRunDiagonallyInThreeLightAndDarkBands) {
    // No flag is set here, so this also checks that a new grip draws the classic lines.
    Paint();
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Each line k runs from (k, 12) up to the right edge; along the bottom row: light, dark, dark.
    EXPECT_EQ(highlight, At(1, 12));
    EXPECT_EQ(shadow, At(2, 12));
    EXPECT_EQ(shadow, At(3, 12));
    // The gap between two bands; the bands start at columns 1, 5 and 9, four apart.
    EXPECT_EQ(kBackground, At(4, 12));
    EXPECT_EQ(highlight, At(5, 12));
    EXPECT_EQ(highlight, At(9, 12));
    EXPECT_EQ(shadow, At(11, 12));
    // A line goes one column right for each row up: from (1, 12), eleven steps lead to (12, 1), so
    // column 12 is the last one drawn.
    EXPECT_EQ(highlight, At(12, 1)) << "line 1 ends at the right edge";
}

}  // namespace
}  // namespace setuptest
