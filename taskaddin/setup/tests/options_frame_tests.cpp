// The option frame run modally with a format's option dialog inside it, and what the option
// dialogs of the formats do there.
#include <algorithm>

#include "Glimpane.h"
#include "Lexicore.h"
#include "options_fixture.h"

namespace optionstest {
namespace {

using mfctest::ComboItems;
using mfctest::ComboSelection;
using mfctest::IsChecked;
using mfctest::IsEnabled;

std::wstring TitleOf(HWND window) {
    // Longer titles are cut at 255 characters; a window without a title gives an empty text.
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A window's rectangle in the frame's client coordinates.
RECT InFrameClient(HWND frame, HWND window) {
    RECT rect = WindowRect(window);
    // The two corners of the rectangle are mapped as two points, from the screen (null) to the
    // frame's client area.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring SelectedText(HWND dialog, int id) {
    const int selection = ComboSelection(dialog, id);
    // A list without a selection gives "(none)". For an index beyond the entries, at() throws and
    // the test fails instead of reading past the end.
    return selection < 0 ? L"(none)" : ComboItems(dialog, id).at(static_cast<std::size_t>(selection));
}

TEST_F(OptionsTest, TitleNamesTheFormatWithoutItsPattern) {
    struct Case {
        const wchar_t* optionsText;
        const wchar_t* title;
    };
    // The name is the text before the opening parenthesis, without the blanks around it: "
    // IGES\t(*.igs)" gives "IGES". A text without a parenthesis gives an empty name and not the
    // whole text.
    const Case cases[] = {{L"Adobe PDF (*.pdf)", L"Advanced Scripting Options (Adobe PDF)"},
                          {L"  IGES\t(*.igs)", L"Advanced Scripting Options (IGES)"},
                          {L"Adobe PDF", L"Advanced Scripting Options ()"}};
    for (const Case& c : cases) {
        mfctest::ModalScript script;
        std::wstring title;
        // The title is copied while the frame is open, since its window no longer exists when
        // RunFrame returns. This expectation is added before RunFrame, which then appends its own
        // for the host window getting the activation back.
        script.ExpectDialog(
            IDD_ADVANCED_CONVOP, [&](HWND frame) { title = TitleOf(frame); }, IDCANCEL);
        // The format is 5 in every case while the title differs, so the title comes from the text
        // passed in and not from the format number.
        EXPECT_EQ(IDCANCEL, RunFrame(script, 5, c.optionsText));
        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(std::wstring(c.title), title);
    }
}

// The frame takes the option dialog's size in place of its placeholder's, but is never narrower
// than 480 pixels (scaled); its buttons follow the new size.
TEST_F(OptionsTest, FrameFitsAroundItsOptionDialog) {
    // Scaled by the same helper class for the screen's resolution, so that the test holds on
    // displays with other settings than 100 percent.
    const int narrowest = CDPIHelper::get()->scaleX(480);
    for (long format : {5L, 13L}) {  // a narrow and a wide option dialog
        SCOPED_TRACE(testing::Message() << "format " << format);
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND frame, HWND options) {
                                EXPECT_TRUE(IsWindowVisible(options));
                                // A wider frame leaves room beside the option dialog: no frame
                                // of the placeholder may show there.
                                EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame, IDC_ADVCONVOP_PLACEHOLDER)));
                                // Screen rectangles are turned into client coordinates before they
                                // are compared, because the position of the frame on the screen is
                                // of no interest.
                                const RECT placed = InFrameClient(frame, options);
                                EXPECT_EQ(0, placed.left);
                                EXPECT_EQ(0, placed.top);
                                RECT client{};
                                GetClientRect(frame, &client);
                                const RECT outer = WindowRect(frame);
                                const int frameWidth = outer.right - outer.left;
                                const int optionsWidth = placed.right - placed.left;
                                // The width of the window's edges: the whole frame less its client
                                // area. It is measured rather than assumed, as it depends on the
                                // system's theme and scaling.
                                const int border = frameWidth - client.right;
                                // With edges of 16 pixels and a limit of 480, an option dialog 400
                                // wide would give 416 and so a frame of 480; one 600 wide would
                                // give a frame of 616.
                                EXPECT_EQ(std::max(border + optionsWidth, narrowest), frameWidth);
                                // Makes sure that the two formats still stand for the two sides of
                                // the maximum. If a changed dialog template made both narrow or
                                // both wide, one side would go untested without notice.
                                if (format == 5) {
                                    EXPECT_LT(border + optionsWidth, narrowest);
                                } else {
                                    EXPECT_GT(border + optionsWidth, narrowest);
                                }
                                // The button row lies below the option dialog, its margins kept.
                                RECT margin{0, 0, 7, 26};
                                // The margins are in dialog units, which depend on the frame's
                                // font. MapDialogRect turns them into pixels: 7 units horizontally
                                // at the sides, 26 vertically for the button row.
                                MapDialogRect(frame, &margin);
                                // One pixel of tolerance, here and for the side margins, takes up
                                // the rounding from dialog units to pixels.
                                EXPECT_NEAR(placed.bottom + margin.bottom, client.bottom, 1);
                                const RECT reset =
                                    InFrameClient(frame, GetDlgItem(frame, IDC_ADVCONVOP_RESET_ALL));
                                const RECT help = InFrameClient(frame, GetDlgItem(frame, IDC_ADVCONVOP_HELP));
                                const RECT ok = InFrameClient(frame, GetDlgItem(frame, IDOK));
                                EXPECT_GE(ok.top, placed.bottom);
                                EXPECT_LE(ok.bottom, client.bottom);
                                // Reset All and Help share one row, at the left and the right
                                // margin. When the frame is widened, Help has to move with the
                                // right edge while Reset All stays.
                                EXPECT_EQ(reset.top, help.top);
                                EXPECT_NEAR(margin.right, reset.left, 1);
                                EXPECT_NEAR(margin.right, client.right - help.right, 1);
                            }),
                            IDCANCEL);
        EXPECT_EQ(IDCANCEL, RunFrame(script, format));
        EXPECT_TRUE(script.Verify());
    }
}

// "Reset All" puts the reset values into the controls; only OK writes them.
TEST_F(OptionsTest, ResetAllIsWrittenByOkOnly) {
    // Runs the same steps with both buttons. The values are seeded anew in each round because OK
    // has changed them in the first.
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        Seed(L"VrmlOutputAsUnit", I4(3));
        Seed(L"VrmlSaveAssemblyAsOneFile", Bool(false));
        // Empties the record of calls, so that the count of writes after Cancel covers what the
        // frame did and nothing from before it.
        Log().Clear();
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND frame, HWND options) {
                                // Shows that the frame started from the stored 3 (Inches) and not
                                // from the reset values; otherwise the change to Meters below
                                // would prove nothing.
                                EXPECT_EQ(L"Inches", SelectedText(options, IDC_CONVOP_VRML_UNIT));
                                mfctest::Click(frame, IDC_ADVCONVOP_RESET_ALL);
                                // The reset value is Meters, stored as 2, although a new task's
                                // list starts at Millimeters. The values of Reset All and those of
                                // a new task are therefore two sets that must not be merged.
                                EXPECT_EQ(L"Meters", SelectedText(options, IDC_CONVOP_VRML_UNIT));
                                EXPECT_TRUE(IsChecked(options, IDC_CONVOP_VRML_ONE_FILE));
                            }),
                            button);
        EXPECT_EQ(button, RunFrame(script, 22));
        EXPECT_TRUE(script.Verify());
        if (button == IDOK) {
            EXPECT_TRUE(Stored(L"VrmlOutputAsUnit", I4(2)));
            EXPECT_TRUE(Stored(L"VrmlSaveAssemblyAsOneFile", Bool(true)));
        } else {
            // Cancel makes no write at all, which is stricter than writing the old values back.
            EXPECT_EQ(0u, Writes());
            EXPECT_TRUE(Stored(L"VrmlOutputAsUnit", I4(3)));
        }
    }
}

TEST_F(OptionsTest, HelpOpensTheFormatsSection) {
    struct Case {
        long format;
        const wchar_t* section;
    };
    // Several formats share a section because they share an option dialog: 6 and 20, 10 and 23, 16
    // and 17. Neighbouring rows never name the same section, so a click that opened nothing would
    // leave the previous row's section and fail. Keep this in mind when adding rows.
    const Case cases[] = {{3, L"ConvOpACISDlg"},     {5, L"ConvOpPDFDlg"},      {6, L"ConvOpTifPsdDlg"},
                          {10, L"ConvOpVistralDlg"}, {13, L"ConvOpIGESDlg"},    {17, L"ConvOpParasolidDlg"},
                          {18, L"ConvOpStepDlg"},    {19, L"ConvOpSTLDlg"},     {20, L"ConvOpTifPsdDlg"},
                          {22, L"ConvOpVRMLDlg"},    {23, L"ConvOpVistralDlg"}, {16, L"ConvOpParasolidDlg"}};
    for (const Case& c : cases) {
        mfctest::ModalScript script;
        // Help is a button of the frame itself, so this action does not go through InFrame and
        // needs no option dialog.
        script.ExpectDialog(
            IDD_ADVANCED_CONVOP, [](HWND frame) { mfctest::Click(frame, IDC_ADVCONVOP_HELP); }, IDCANCEL);
        EXPECT_EQ(IDCANCEL, RunFrame(script, c.format));
        EXPECT_TRUE(script.Verify());
        // Read after the frame has closed, from what the last help call left behind; nothing in
        // this loop resets it between cases.
        EXPECT_EQ(std::wstring(c.section), std::wstring(StrWnd::mzLastHelpSection()))
            << "format " << c.format;
        EXPECT_EQ(std::wstring(L"Velmora"), std::wstring(StrWnd::mzLastHelpFile())) << "format " << c.format;
    }
}

// A new task's lists select the entry whose item data is the default, wherever the entry stands.
TEST_F(OptionsTest, ListsSelectTheirEntriesByItemData) {
    struct Case {
        long format;
        int combo;
        const wchar_t* selected;
        std::size_t entries;
    };
    // Nothing is seeded, so each list shows the default of its format. Comparing texts and not
    // positions keeps the rows valid for sorted lists; the number of entries catches a line that
    // was lost or added.
    const Case cases[] = {
        {3, IDC_CONVOP_ACIS_VERSION, L"33.0", 25},
        {3, IDC_CONVOP_ACIS_UNIT, L"Millimeters", 5},
        {16, IDC_CONVOP_PARASOLID_VERSION, L"35.1", 33},
        {13, IDC_CONVOP_IGES_REPRESENTATION, L"Trimmed Surface (type 144)", 3},
        {13, IDC_CONVOP_IGES_CURVE_REPRESENTATION, L"B-Splines (Entity type 126)", 2},
        {13, IDC_CONVOP_IGES_SYSTEM, L"STANDARD", 11},
        {18, IDC_CONVOP_STEP_VERSION, L"AP203", 3},
        {20, IDC_CONVOP_TIFPSD_IMAGE_TYPE, L"RGB full color", 3},
        {6, IDC_CONVOP_TIFPSD_COMPRESSION, L"Uncompressed", 3},
        {22, IDC_CONVOP_VRML_UNIT, L"Millimeters", 5},
        {19, IDC_CONVOP_STL_UNIT, L"Millimeters", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", combo box " << c.combo);
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND, HWND options) {
                                EXPECT_EQ(c.entries, ComboItems(options, c.combo).size());
                                // If the item data were put on the wrong lines, the default would
                                // select another text here even though its number is right.
                                EXPECT_EQ(std::wstring(c.selected), SelectedText(options, c.combo));
                            }),
                            IDCANCEL);
        EXPECT_EQ(IDCANCEL, RunFrame(script, c.format));
        EXPECT_TRUE(script.Verify());
    }
}

// The IGES representation lists are sorted by their texts; the system list keeps its order.
TEST_F(OptionsTest, IgesListsAndTheirSwitches) {
    mfctest::ModalScript script;
    // Checks the lists as opened, then moves both switches and makes two choices that OK must turn
    // into stored numbers.
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND, HWND options) {
                            const std::vector<std::wstring> sorted{L"Bounded Surface (type 143)",
                                                                   L"Manifold Solid (type 186)",
                                                                   L"Trimmed Surface (type 144)"};
                            EXPECT_EQ(sorted, ComboItems(options, IDC_CONVOP_IGES_REPRESENTATION));
                            // In a sorted list "ALIAS" would come near the top by its letter;
                            // "STANDARD", the default, is an entry of the same list. Sorting it
                            // would break the selection by position further down.
                            EXPECT_EQ(L"ALIAS", ComboItems(options, IDC_CONVOP_IGES_SYSTEM).at(2));
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_IGES_REPRESENTATION));
                            EXPECT_FALSE(IsEnabled(options, IDC_CONVOP_IGES_CURVE_REPRESENTATION));
                            // Each check box governs one list: the solid one the surface
                            // representations, the wireframe one the curve representations.
                            mfctest::SetCheck(options, IDC_CONVOP_IGES_SOLID_SURFACE, false);
                            mfctest::SetCheck(options, IDC_CONVOP_IGES_WIREFRAME, true);
                            EXPECT_FALSE(IsEnabled(options, IDC_CONVOP_IGES_REPRESENTATION));
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_IGES_CURVE_REPRESENTATION));
                            // Chosen while the list is disabled, and still stored below: disabling
                            // a list does not keep its value from being written.
                            mfctest::SelectCombo(options, IDC_CONVOP_IGES_REPRESENTATION, 1);
                            mfctest::SelectCombo(options, IDC_CONVOP_IGES_SYSTEM, 2);
                        }),
                        IDOK);
    EXPECT_EQ(IDOK, RunFrame(script, 13));
    EXPECT_TRUE(script.Verify());
    EXPECT_TRUE(Stored(L"IgesExportSolidSurface", Bool(false)));
    EXPECT_TRUE(Stored(L"IgesExportWireframe", Bool(true)));
    // Position 1 is "Manifold Solid (type 186)" after sorting, and its item data is 3. Storing the
    // position would give 1.
    EXPECT_TRUE(Stored(L"IgesRepresentation", I4(3)));
    // Position 2 is "ALIAS", whose item data is 10, so an unsorted list too must be saved by item
    // data.
    EXPECT_TRUE(Stored(L"IgesSystem", I4(10)));
}

// ACIS and STEP: the geometry is a radio pair and the sketch check box.
TEST_F(OptionsTest, GeometryChoiceOfAcisAndStep) {
    struct Case {
        long format;
        const wchar_t* key;
        int solid, curves, sketch;
    };
    // One stored number covers the three controls: 0 is solid geometry, 1 is 3D curves and 2 is 3D
    // curves with the sketch entities. The sketch box has a meaning with curves alone and is
    // disabled with solid geometry.
    const Case cases[] = {
        {3, L"AcisGeometry", IDC_CONVOP_ACIS_SOLID, IDC_CONVOP_ACIS_CURVES, IDC_CONVOP_ACIS_SKETCH},
        {18, L"StepGeometry", IDC_CONVOP_STEP_SOLID, IDC_CONVOP_STEP_CURVES, IDC_CONVOP_STEP_SKETCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Stored 2: 3D curves with the sketch entities.
        Seed(c.key, I4(2));
        // One script serves the three runs of a case. Each run's expectation is added just before
        // the run, and a single Verify at the end covers them together.
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND, HWND options) {
                                EXPECT_TRUE(IsChecked(options, c.curves));
                                EXPECT_FALSE(IsChecked(options, c.solid));
                                EXPECT_TRUE(IsChecked(options, c.sketch));
                                EXPECT_TRUE(IsEnabled(options, c.sketch));
                                mfctest::ChooseRadio(options, c.solid);
                                EXPECT_FALSE(IsEnabled(options, c.sketch));
                            }),
                            IDOK);
        // RunFrame adds the expectation for the host window in the first run of a test and not in
        // later ones, so these repeated runs need no handling of their own.
        EXPECT_EQ(IDOK, RunFrame(script, c.format));
        // The sketch box was checked when the frame opened, but with solid geometry it must not
        // count: the result is 0 and not 2.
        EXPECT_TRUE(Stored(c.key, I4(0)));
        // From solid geometry to 3D curves, then with the sketch entities.
        script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([&](HWND, HWND options) {
                                // A new frame that loads the 0 stored by the run before, so this
                                // also checks that a stored solid geometry opens with the sketch
                                // box disabled.
                                EXPECT_FALSE(IsEnabled(options, c.sketch));
                                mfctest::ChooseRadio(options, c.curves);
                                EXPECT_TRUE(IsEnabled(options, c.sketch));
                                // Unchecked on purpose, so that the stored 1 does not depend on
                                // how the box stood after the change from solid geometry.
                                mfctest::SetCheck(options, c.sketch, false);
                            }),
                            IDOK);
        EXPECT_EQ(IDOK, RunFrame(script, c.format));
        EXPECT_TRUE(Stored(c.key, I4(1)));
        // Starts from the stored 1, where curves are already chosen. Checking the box alone has to
        // raise the number to 2.
        script.ExpectDialog(IDD_ADVANCED_CONVOP,
                            InFrame([&](HWND, HWND options) { mfctest::SetCheck(options, c.sketch, true); }),
                            IDOK);
        EXPECT_EQ(IDOK, RunFrame(script, c.format));
        EXPECT_TRUE(Stored(c.key, I4(2)));
        EXPECT_TRUE(script.Verify());
    }
}

// A stored value that no entry has leaves its list without a selection and is written back as it is.
TEST_F(OptionsTest, UnlistedValueIsKept) {
    // 99 is no item data of the version list, as can happen when a task was set up with a value
    // this list does not know.
    Seed(L"AcisVersion", I4(99));
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND, HWND options) {
                            EXPECT_EQ(-1, ComboSelection(options, IDC_CONVOP_ACIS_VERSION));
                            // Another control is changed so that OK has a real edit to store
                            // beside the value that must survive.
                            mfctest::SelectCombo(options, IDC_CONVOP_ACIS_UNIT, 3);
                        }),
                        IDOK);
    EXPECT_EQ(IDOK, RunFrame(script, 3));
    EXPECT_TRUE(script.Verify());
    // The missing selection must not reach the storage: neither -1 nor the first entry's number
    // may replace the 99.
    EXPECT_TRUE(Stored(L"AcisVersion", I4(99)));
    EXPECT_TRUE(Stored(L"AcisOutputAsUnit", I4(3)));
}

// The controls that the web HTML form keeps disabled. With the measure box there are eleven
// controls but ten keys, because the two configuration radio buttons share one.
constexpr int kVistralGroup2[] = {
    IDC_CONVOP_VISTRAL_ALLOW_STL, IDC_CONVOP_VISTRAL_SHADED,     IDC_CONVOP_VISTRAL_BOM,
    IDC_CONVOP_VISTRAL_MOTION,    IDC_CONVOP_VISTRAL_ALL_CONFS,  IDC_CONVOP_VISTRAL_LAST_CONF,
    IDC_CONVOP_VISTRAL_RECALC,    IDC_CONVOP_VISTRAL_FILE_PROPS, IDC_CONVOP_VISTRAL_FILE_PROPS_EACH,
    IDC_CONVOP_VISTRAL_LAYERS};

// The web HTML form offers "Enable measure" only, also after "Reset All"; it writes all ten keys.
TEST_F(OptionsTest, VistralHtmlOffersMeasureOnly) {
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND frame, HWND options) {
                            // The first pass checks the form as opened and then clicks Reset All;
                            // the second checks what the reset left. Reset All puts values into
                            // the controls, and refreshing their states must not enable this group
                            // again.
                            for (int pass = 0; pass < 2; ++pass) {
                                SCOPED_TRACE(pass == 0 ? "opened" : "after Reset All");
                                EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_VISTRAL_MEASURE));
                                for (int id : kVistralGroup2)
                                    EXPECT_FALSE(IsEnabled(options, id)) << "control " << id;
                                mfctest::Click(frame, IDC_ADVCONVOP_RESET_ALL);
                            }
                            // Set after the last reset, so that the stored value comes from this
                            // click and cannot have been overwritten by the reset values.
                            mfctest::SetCheck(options, IDC_CONVOP_VISTRAL_MEASURE, true);
                        }),
                        IDOK);
    EXPECT_EQ(IDOK, RunFrame(script, 23));
    EXPECT_TRUE(script.Verify());
    // The disabled controls are written too, so the task holds a full set of values whichever of
    // them the form offers. The test seeds nothing, hence the count needs no clearing beforehand.
    EXPECT_EQ(10u, Writes());
    EXPECT_TRUE(Stored(L"VdrwOkayToMeasure", Bool(true)));
}

TEST_F(OptionsTest, VistralMotionStudiesAndFileProperties) {
    // Both switches start off, so that the controls depending on them are seen disabled first and
    // enabled after the click.
    Seed(L"VdrwSaveMotionStudies", Bool(false));
    Seed(L"VdrwSaveFileProperties", Bool(false));
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_ADVANCED_CONVOP, InFrame([](HWND, HWND options) {
                            for (int id : {IDC_CONVOP_VISTRAL_ALL_CONFS, IDC_CONVOP_VISTRAL_LAST_CONF,
                                           IDC_CONVOP_VISTRAL_RECALC, IDC_CONVOP_VISTRAL_FILE_PROPS_EACH})
                                EXPECT_FALSE(IsEnabled(options, id)) << "control " << id;
                            // The radio pair has a choice even while it is disabled, so enabling
                            // it never shows two empty buttons.
                            EXPECT_TRUE(IsChecked(options, IDC_CONVOP_VISTRAL_LAST_CONF));
                            mfctest::SetCheck(options, IDC_CONVOP_VISTRAL_MOTION, true);
                            for (int id : {IDC_CONVOP_VISTRAL_ALL_CONFS, IDC_CONVOP_VISTRAL_LAST_CONF,
                                           IDC_CONVOP_VISTRAL_RECALC})
                                EXPECT_TRUE(IsEnabled(options, id)) << "control " << id;
                            mfctest::ChooseRadio(options, IDC_CONVOP_VISTRAL_ALL_CONFS);
                            // Recalculation goes with the last configuration: it was enabled
                            // together with the radio pair and is switched off again as soon as
                            // all configurations are chosen.
                            EXPECT_FALSE(IsEnabled(options, IDC_CONVOP_VISTRAL_RECALC));
                            mfctest::SetCheck(options, IDC_CONVOP_VISTRAL_FILE_PROPS, true);
                            // The box for each component hangs on the file properties box alone;
                            // the motion study choices above leave it as it is.
                            EXPECT_TRUE(IsEnabled(options, IDC_CONVOP_VISTRAL_FILE_PROPS_EACH));
                        }),
                        IDOK);
    EXPECT_EQ(IDOK, RunFrame(script, 10));
    EXPECT_TRUE(script.Verify());
    EXPECT_TRUE(Stored(L"VdrwSaveMotionStudies", Bool(true)));
    // The radio pair is stored as a single truth value, true for all configurations.
    EXPECT_TRUE(Stored(L"VdrwSaveMotionStudiesToAllConfs", Bool(true)));
    EXPECT_TRUE(Stored(L"VdrwSaveFileProperties", Bool(true)));
}

}  // namespace
}  // namespace optionstest
