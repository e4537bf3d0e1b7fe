// The DXF/DWG option dialog: the keys it writes headless and through its window, the sheet-metal
// mask, the entity check, "Reset All", the enabling rules, the collapsible sheet-metal group and
// the map file's placeholder menu with its shortcut.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ConvOpDWG_DXFDlg.h"
#include "DxfOptionIds.h"
#include "ModalScript.h"
#include "UserActions.h"
#include "setup_support.h"

namespace {

using setuptest::Describe;
using setuptest::SetupPageTest;

// The refusal test passes these two to ExpectMessageBox as the caption and text of the box that an
// OK without a usable entity must show.
constexpr wchar_t kCaption[] = L"FERNHOLD QDV Administration";
constexpr wchar_t kNoEntity[] = L"Please select at least one entity to proceed with conversion.";

// Every key of the dialog, with what a new task gets.
struct KeyDefault {
    // The key name is passed to Value() to look up what was stored for the task.
    const wchar_t* key;
    // The variant's type is part of the expectation, not just its value: switches such as
    // EnableMapFile are a VT_I4 of 0 or 1, while Dxf_High_Quality and Dxf_Enable_Endpoint_Merging
    // are a VT_BOOL.
    _variant_t value;
};

// The list serves both a new task saved headless and the state after a reset, so a changed default
// has to hold for both. The last value follows from the first eight: 2175 = 2048 + 64 + 32 + 16 +
// 8 + 4 + 2 + 1, where 16 is set because SheetMetalMergeCoplanar is 0.
std::vector<KeyDefault> Defaults() {
    return {
        {L"SheetMetalGeometry", _variant_t(1L)},
        {L"SheetMetalHiddenEdges", _variant_t(1L)},
        {L"SheetMetalBendLines", _variant_t(1L)},
        {L"SheetMetalSketches", _variant_t(1L)},
        {L"SheetMetalMergeCoplanar", _variant_t(0L)},
        {L"SheetMetalLibraryFeatures", _variant_t(1L)},
        {L"SheetMetalFormingTools", _variant_t(1L)},
        {L"SheetMetalBoundingBox", _variant_t(1L)},
        {L"EnableMapFile", _variant_t(0L)},
        {L"SheetMetalExportAs", _variant_t(0L)},
        {L"MapFilePath", _variant_t(L"")},
        {L"Dxf_Version", _variant_t(3L)},
        {L"Dxf_Font", _variant_t(0L)},
        {L"Dxf_Line_Style", _variant_t(0L)},
        {L"Dxf_Enable_Endpoint_Merging", _variant_t(false)},
        {L"Dxf_High_Quality", _variant_t(false)},
        {L"Dxf_End_Point_Merging", _variant_t(L"")},
        {L"Dxf_Splines_Export", _variant_t(0L)},
        {L"SheetMetalOptions", _variant_t(2175L)},
    };
}

// Handles this thread's posted messages as a dialog's message loop does: each is first offered to
// the windows of this library (PreTranslateMessage), then translated (WM_KEYDOWN gives WM_CHAR).
void PumpThroughLoop() {
    // PeekMessageW returns at once when the queue is empty, so this drains what is queued and
    // never waits. A menu opened by one of these messages runs its own loop inside the call and
    // reads the keys queued behind it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message taken by PreTranslateMessage is finished. Dispatching it as well would let the
        // window handle the same key a second time.
        if (AfxPreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Only the message is posted; the keyboard state of the thread does not show Alt as held. The
// message itself has to say so through its type and bit 29 of lParam.
void PostAltKey(HWND target, UINT key) {
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    // The lParam is built as for a real key press: repeat count 1, the scan code from bit 16, and
    // bit 29 for Alt held. Where V has scan code 0x2F this gives 0x202F0001.
    PostMessageW(target, WM_SYSKEYDOWN, key, 1 | (scan << 16) | (1u << 29));
}

// Keys that answer the placeholder menu if it opens: the first entry, chosen. When no menu opens,
// they go to the window instead and change nothing there.
void QueueMenuAnswer(HWND target) {
    // The keys must be in the queue before the menu appears, because the call that opens a popup
    // menu returns only once it is closed. Callers therefore queue them before the click, or
    // directly behind the posted Alt key, and not after the pump.
    mfctest::PostKey(target, VK_DOWN);
    mfctest::PostKey(target, VK_RETURN);
}

// Common base of the dialog tests. It owns one dialog at a time; tests store values with Seed,
// open the dialog or run it headless, and read the outcome back through Value, Int and Text.
class DxfOptionsTest : public SetupPageTest {
  protected:
    // The dialog goes first, because it was built on the task, vault and host window that the base
    // fixture provides.
    void TearDown() override {
        dialog_.reset();
        SetupPageTest::TearDown();
    }

    // The dialog as the frame shows it: a child window, shown, with the vault handed in.
    CConvOpDWG_DXFDlg& Open(CWnd* parent = nullptr) {
        // A second Open in one test replaces the dialog: the new object is constructed first, then
        // the assignment destroys the old one. A reference returned by an earlier Open is dangling
        // from then on.
        dialog_ =
            std::make_unique<CConvOpDWG_DXFDlg>(Task(), L"DXF Format (*.dxf)", parent ? parent : Host());
        // The vault is handed over before the window is created, just as WriteHeadless hands it
        // over before loading.
        dialog_->SetSecondPointer(Vault());
        // This is an EXPECT because ASSERT can only be used in functions returning void; a failed
        // creation is reported here and the test runs on.
        EXPECT_TRUE(dialog_->CreateChild(parent ? parent : Host()));
        ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
        ::UpdateWindow(dialog_->m_hWnd);
        return *dialog_;
    }
    // Dialog() and Control() dereference dialog_, so they may only be called after a dialog has
    // been made.
    HWND Dialog() const { return dialog_->m_hWnd; }
    HWND Control(int id) const { return ::GetDlgItem(dialog_->m_hWnd, id); }

    // Runs load, OK and write without ever creating a window, on a local object that leaves
    // dialog_ untouched. LoadOptions(false) takes the stored values, in contrast to the reset
    // values that LoadOptions(true) gives.
    void WriteHeadless() {
        CConvOpDWG_DXFDlg headless(Task(), L"", nullptr);
        headless.SetSecondPointer(Vault());
        headless.LoadOptions(false);
        headless.OnOK();
        EXPECT_EQ(S_OK, headless.WriteResult());
    }

    // A missing key and a value of another type both give -999, which no test expects. A number
    // stored as text or as VT_BOOL thus fails the comparison instead of being converted silently.
    long Int(const wchar_t* key) const {
        auto value = Value(key);
        return value && value->vt == VT_I4 ? value->lVal : -999;
    }
    // Follows the same idea as Int: a missing or non-text value gives a marker that differs from
    // an empty string. The length comes from the BSTR itself, so the whole text is compared even
    // if it contained a null character.
    std::wstring Text(const wchar_t* key) const {
        auto value = Value(key);
        return value && value->vt == VT_BSTR ? std::wstring(value->bstrVal, SysStringLen(value->bstrVal))
                                             : L"(not text)";
    }

    // The selection of the map-file edit.
    void SelectInPath(long start, long end) {
        // The start is included and the end is not, so 0 to 7 in "C:\root\maps" selects "C:\root"
        // and leaves the backslash behind it. Equal values only place the caret.
        CHARRANGE range{start, end};
        ::SendMessageW(Control(IDC_DXF_MAP_FILE_PATH), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }

    // Empty until Open or a test fills it; released in TearDown.
    std::unique_ptr<CConvOpDWG_DXFDlg> dialog_;
};

// Nothing is seeded here, so every value found afterwards comes from the dialog's own defaults.
TEST_F(DxfOptionsTest, HeadlessWritesEveryKeyWithItsDefaultForANewTask) {
    WriteHeadless();
    for (const KeyDefault& expected : Defaults()) {
        auto stored = Value(expected.key);
        // An ASSERT, since the lines below dereference the value.
        ASSERT_TRUE(stored) << setuptest::Narrow(expected.key);
        // The type is checked on its own because VarCmp can convert between types and would not
        // reliably notice, say, a VT_I4 where a VT_BOOL belongs.
        EXPECT_EQ(expected.value.vt, stored->vt)
            << setuptest::Narrow(expected.key) << ": " << Describe(stored);
        // VarCmp takes non-const pointers though it only reads, hence the casts.
        EXPECT_EQ(VARCMP_EQ,
                  VarCmp(&*stored, const_cast<VARIANT*>(static_cast<const VARIANT*>(&expected.value)),
                         LOCALE_USER_DEFAULT, 0))
            << setuptest::Narrow(expected.key) << ": " << Describe(stored);
    }
}

TEST_F(DxfOptionsTest, TheSheetMetalMaskFollowsTheEntityValuesAtEverySave) {
    const wchar_t* const keys[] = {L"SheetMetalGeometry",      L"SheetMetalHiddenEdges",
                                   L"SheetMetalBendLines",     L"SheetMetalSketches",
                                   L"SheetMetalMergeCoplanar", L"SheetMetalLibraryFeatures",
                                   L"SheetMetalFormingTools",  L"SheetMetalBoundingBox"};
    struct Case {
        const char* name;
        long values[8];  // in the order of keys
        long mask;
    };
    const Case cases[] = {
        {"defaults", {1, 1, 1, 1, 0, 1, 1, 1}, 2175},
        // Hidden edges, library features and forming tools go with the geometry.
        {"geometry off", {0, 1, 1, 1, 0, 1, 1, 1}, 2048 + 16 + 8 + 4},
        {"merge coplanar on clears its bit", {1, 1, 1, 1, 1, 1, 1, 1}, 2175 - 16},
        {"geometry with hidden edges only", {1, 1, 0, 0, 1, 0, 0, 0}, 1 + 2},
        {"library features and forming tools", {1, 0, 0, 0, 1, 1, 1, 0}, 1 + 32 + 64},
        {"everything off but the merge", {0, 0, 0, 0, 0, 0, 0, 0}, 16},
    };
    for (const Case& c : cases) {
        // All eight keys are stored anew for each case, so nothing the previous case saved can
        // leak into this one.
        for (std::size_t i = 0; i < std::size(keys); ++i) Seed(keys[i], _variant_t(c.values[i]));
        // A stored mask is never read: it is computed at every save.
        Seed(L"SheetMetalOptions", _variant_t(5L));
        WriteHeadless();
        EXPECT_EQ(c.mask, Int(L"SheetMetalOptions")) << c.name;
    }
}

// The path is 12 + 300 + 4 = 316 characters long and the distance 300, both beyond a 256-character
// buffer. The path is checked in the window and again after saving, which tells a cut on loading
// from a cut on saving.
TEST_F(DxfOptionsTest, TextOptionsLongerThan256CharactersPassTheWindowWhole) {
    const std::wstring path = L"<VaultPath>\\" + std::wstring(300, L'm') + L".map";
    const std::wstring distance(300, L'7');
    // Both switches are stored on, so the two edits are in use when the dialog saves.
    Seed(L"EnableMapFile", _variant_t(1L));
    Seed(L"MapFilePath", _variant_t(path.c_str()));
    Seed(L"Dxf_Enable_Endpoint_Merging", _variant_t(true));
    Seed(L"Dxf_End_Point_Merging", _variant_t(distance.c_str()));
    CConvOpDWG_DXFDlg& dialog = Open();
    EXPECT_EQ(path, mfctest::GetText(Dialog(), IDC_DXF_MAP_FILE_PATH));
    dialog.OnOK();
    EXPECT_EQ(path, Text(L"MapFilePath"));
    EXPECT_EQ(distance, Text(L"Dxf_End_Point_Merging"));
}

TEST_F(DxfOptionsTest, OkWithoutAnEnabledCheckedEntityIsRefusedAndWritesNothing) {
    // Each case names the boxes to clear; the rest of the entity list is checked. The mask counts
    // only for accepted cases, so refused ones leave it at 0.
    struct Case {
        const char* name;
        std::vector<int> unchecked;
        bool refused;
        long mask;
    };
    // A checked box counts only while it is enabled, which the second case shows. Merge coplanar
    // is no entity and keeps its default of 0, so the accepted masks contain 16: the bounding box
    // alone gives 2048 + 16 = 2064.
    const Case cases[] = {
        {"no entity",
         {IDC_DXF_GEOMETRY, IDC_DXF_HIDDEN_EDGES, IDC_DXF_BEND_LINES, IDC_DXF_SKETCHES,
          IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS, IDC_DXF_BOUNDING_BOX},
         true,
         0},
        // Hidden edges, library features and forming tools stay checked but are disabled.
        {"only entities that need the geometry",
         {IDC_DXF_GEOMETRY, IDC_DXF_BEND_LINES, IDC_DXF_SKETCHES, IDC_DXF_BOUNDING_BOX},
         true,
         0},
        {"geometry off, the rest on", {IDC_DXF_GEOMETRY}, false, 2048 + 16 + 8 + 4},
        {"only the bounding box",
         {IDC_DXF_GEOMETRY, IDC_DXF_HIDDEN_EDGES, IDC_DXF_BEND_LINES, IDC_DXF_SKETCHES,
          IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS},
         false,
         2048 + 16},
    };
    const int entities[] = {IDC_DXF_GEOMETRY,    IDC_DXF_HIDDEN_EDGES,     IDC_DXF_BEND_LINES,
                            IDC_DXF_SKETCHES,    IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS,
                            IDC_DXF_BOUNDING_BOX};
    for (const Case& c : cases) {
        // A fresh dialog per case. An accepted case has stored its boxes and the next dialog loads
        // them, so the loop below sets every entity explicitly instead of relying on defaults.
        CConvOpDWG_DXFDlg& dialog = Open();
        for (int id : entities)
            mfctest::SetCheck(Dialog(), id,
                              std::find(c.unchecked.begin(), c.unchecked.end(), id) == c.unchecked.end());
        // Cleared after the dialog is set up, so the check for SetValue calls further down sees
        // only what OnOK and WriteResult do.
        Log().Clear();
        // The message box is modal and would hold OnOK until someone answers it, so the script has
        // to be in place before the call.
        mfctest::ModalScript script;
        if (c.refused) {
            script.ExpectMessageBox(IDOK, kCaption, kNoEntity);
        }
        dialog.OnOK();
        EXPECT_TRUE(script.Verify()) << c.name << "\n" << setuptest::Narrow(script.Summary());
        EXPECT_EQ(c.refused, dialog.HasError() != FALSE) << c.name;
        if (c.refused) {
            // The masks keep the button set and the icon and drop the other style bits, such as
            // the default button. MB_OK is 0, so the result must equal MB_ICONWARNING alone.
            EXPECT_EQ(UINT(MB_OK | MB_ICONWARNING),
                      script.Records().at(0).style & (MB_TYPEMASK | MB_ICONMASK))
                << c.name;
            // The refusal must also reach a caller that asks for the result after OnOK, and that
            // request must not write either; the log is checked after it.
            EXPECT_EQ(CConvOpDlg::kOptionRefused, dialog.WriteResult()) << c.name;
            EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty()) << c.name;
            // The dialog stays open, so the user can correct the selection.
            EXPECT_TRUE(::IsWindowVisible(Dialog())) << c.name;
        } else {
            EXPECT_EQ(c.mask, Int(L"SheetMetalOptions")) << c.name;
        }
    }
}

TEST_F(DxfOptionsTest, CheckBoxesEnableTheControlsThatDependOnThem) {
    // One check box and the controls that must be enabled exactly while it is checked.
    struct Rule {
        int checkBox;
        std::vector<int> dependents;
    };
    const Rule rules[] = {
        {IDC_DXF_GEOMETRY, {IDC_DXF_HIDDEN_EDGES, IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS}},
        {IDC_DXF_ENABLE_MAP_FILE, {IDC_DXF_MAP_FILE_PATH, IDC_DXF_MAP_FILE_MENU}},
        {IDC_DXF_ENABLE_MERGING, {IDC_DXF_MERGING_DISTANCE, IDC_DXF_HIGH_QUALITY}},
    };
    // Loaded on: map files and merging are stored on, geometry is on by default.
    Seed(L"EnableMapFile", _variant_t(1L));
    // Merging is off by default, so without this value its dependents would start out disabled.
    Seed(L"Dxf_Enable_Endpoint_Merging", _variant_t(true));
    Open();
    for (const Rule& rule : rules) {
        // Going on, off and on again tests both directions, including that the dependents come
        // back after being disabled.
        for (bool checked : {true, false, true}) {
            mfctest::SetCheck(Dialog(), rule.checkBox, checked);
            for (int id : rule.dependents)
                EXPECT_EQ(checked, mfctest::IsEnabled(Dialog(), id)) << rule.checkBox << " -> " << id;
        }
    }
    // Entities that do not need the geometry never follow it.
    mfctest::SetCheck(Dialog(), IDC_DXF_GEOMETRY, false);
    for (int id : {IDC_DXF_BEND_LINES, IDC_DXF_SKETCHES, IDC_DXF_BOUNDING_BOX})
        EXPECT_TRUE(mfctest::IsEnabled(Dialog(), id)) << id;
}

// The stored numbers are positions in the lists, and most differ from the defaults so that a
// dialog ignoring the store would be noticed. Version 7 is R2013, counting from R12 as 0; the
// default 3 would be R2000-2002.
TEST_F(DxfOptionsTest, TheDialogOpensWithTheStoredStateOfItsControls) {
    Seed(L"SheetMetalGeometry", _variant_t(0L));
    Seed(L"Dxf_Version", _variant_t(7L));
    Seed(L"Dxf_Font", _variant_t(-1L));
    Seed(L"Dxf_Line_Style", _variant_t(1L));
    Seed(L"Dxf_Splines_Export", _variant_t(1L));
    Seed(L"SheetMetalExportAs", _variant_t(1L));
    Open();
    EXPECT_FALSE(mfctest::IsChecked(Dialog(), IDC_DXF_GEOMETRY));
    // Hidden edges are disabled because geometry is stored as 0. The map file path and merging
    // distance below are disabled because their switches were not stored and default to off.
    EXPECT_FALSE(mfctest::IsEnabled(Dialog(), IDC_DXF_HIDDEN_EDGES));
    EXPECT_FALSE(mfctest::IsEnabled(Dialog(), IDC_DXF_MAP_FILE_PATH));
    EXPECT_FALSE(mfctest::IsEnabled(Dialog(), IDC_DXF_MERGING_DISTANCE));
    EXPECT_TRUE(mfctest::IsChecked(Dialog(), IDC_DXF_SPLINES_AS_POLYLINES));
    EXPECT_TRUE(mfctest::IsChecked(Dialog(), IDC_DXF_SEPARATE_FILES));
    // The lists keep their order in the sorted combo boxes; -1 shows the first entry.
    const std::vector<std::wstring> versions{L"R12",        L"R13",   L"R14",   L"R2000-2002", L"R2004-2006",
                                             L"R2007-2009", L"R2010", L"R2013", L"R2018"};
    EXPECT_EQ(versions, mfctest::ComboItems(Dialog(), IDC_DXF_VERSION));
    EXPECT_EQ((std::vector<std::wstring>{L"AutoCAD STANDARD only", L"TrueType"}),
              mfctest::ComboItems(Dialog(), IDC_DXF_FONTS));
    EXPECT_EQ((std::vector<std::wstring>{L"AutoCAD Standard Styles", L"FERNHOLD Custom Styles"}),
              mfctest::ComboItems(Dialog(), IDC_DXF_LINE_STYLES));
    EXPECT_EQ(7, mfctest::ComboSelection(Dialog(), IDC_DXF_VERSION));
    // The stored -1 is no valid position, so the list falls back to entry 0.
    EXPECT_EQ(0, mfctest::ComboSelection(Dialog(), IDC_DXF_FONTS));
    EXPECT_EQ(1, mfctest::ComboSelection(Dialog(), IDC_DXF_LINE_STYLES));

    // A choice in a list is what is saved.
    mfctest::SelectCombo(Dialog(), IDC_DXF_VERSION, 1);
    mfctest::SelectCombo(Dialog(), IDC_DXF_FONTS, 1);
    mfctest::ChooseRadio(Dialog(), IDC_DXF_SPLINES_AS_SPLINES);
    mfctest::SetCheck(Dialog(), IDC_DXF_BEND_LINES, false);
    dialog_->OnOK();
    EXPECT_EQ(1, Int(L"Dxf_Version"));
    EXPECT_EQ(1, Int(L"Dxf_Font"));
    // The line style and the separate-files choice were not touched, so saving must return the
    // values that were loaded.
    EXPECT_EQ(1, Int(L"Dxf_Line_Style"));
    EXPECT_EQ(0, Int(L"Dxf_Splines_Export"));
    EXPECT_EQ(1, Int(L"SheetMetalExportAs"));
    EXPECT_EQ(0, Int(L"SheetMetalBendLines"));
    // Geometry is off, which drops 1, 2, 32 and 64, and clearing bend lines drops 4. That leaves
    // 2048 + 16 + 8 = 2072.
    EXPECT_EQ(2048 + 16 + 8, Int(L"SheetMetalOptions"));
}

// Each seeded value differs from its reset value; a control that the reset forgets would therefore
// still show or save the old one.
TEST_F(DxfOptionsTest, ResetAllShowsTheResetValuesAndWritesOnlyAtOk) {
    Seed(L"EnableMapFile", _variant_t(1L));
    Seed(L"MapFilePath", _variant_t(L"<VaultPath>\\maps\\layers.map"));
    Seed(L"Dxf_Enable_Endpoint_Merging", _variant_t(true));
    Seed(L"Dxf_High_Quality", _variant_t(true));
    Seed(L"Dxf_End_Point_Merging", _variant_t(L"0.5"));
    Seed(L"Dxf_Version", _variant_t(8L));
    Seed(L"Dxf_Font", _variant_t(1L));
    Seed(L"Dxf_Line_Style", _variant_t(1L));
    Seed(L"SheetMetalGeometry", _variant_t(0L));
    Seed(L"SheetMetalMergeCoplanar", _variant_t(1L));
    Seed(L"SheetMetalExportAs", _variant_t(1L));
    Seed(L"Dxf_Splines_Export", _variant_t(1L));
    CConvOpDWG_DXFDlg& dialog = Open();

    // Called on the open dialog, this puts the reset values into the controls and leaves the store
    // alone.
    dialog.LoadOptions(true);
    for (int id : {IDC_DXF_ENABLE_MAP_FILE, IDC_DXF_ENABLE_MERGING, IDC_DXF_HIGH_QUALITY})
        EXPECT_FALSE(mfctest::IsChecked(Dialog(), id)) << id;
    // High quality appears in both lists: the reset clears it, and merging being off also disables
    // it.
    for (int id :
         {IDC_DXF_MAP_FILE_PATH, IDC_DXF_MAP_FILE_MENU, IDC_DXF_MERGING_DISTANCE, IDC_DXF_HIGH_QUALITY})
        EXPECT_FALSE(mfctest::IsEnabled(Dialog(), id)) << id;
    for (int id : {IDC_DXF_GEOMETRY, IDC_DXF_HIDDEN_EDGES, IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS}) {
        EXPECT_TRUE(mfctest::IsChecked(Dialog(), id)) << id;
        // Geometry was loaded as off, so its dependents were disabled until now. The reset has to
        // apply the enabling rules again, not just set the check marks.
        EXPECT_TRUE(mfctest::IsEnabled(Dialog(), id)) << id;
    }
    EXPECT_EQ(L"", mfctest::GetText(Dialog(), IDC_DXF_MAP_FILE_PATH));
    EXPECT_EQ(L"", mfctest::GetText(Dialog(), IDC_DXF_MERGING_DISTANCE));
    EXPECT_EQ(3, mfctest::ComboSelection(Dialog(), IDC_DXF_VERSION));
    EXPECT_EQ(0, mfctest::ComboSelection(Dialog(), IDC_DXF_FONTS));
    EXPECT_EQ(0, mfctest::ComboSelection(Dialog(), IDC_DXF_LINE_STYLES));
    EXPECT_TRUE(mfctest::IsChecked(Dialog(), IDC_DXF_SINGLE_FILE));
    EXPECT_TRUE(mfctest::IsChecked(Dialog(), IDC_DXF_SPLINES_AS_SPLINES));
    // Nothing is written before OK.
    EXPECT_EQ(8, Int(L"Dxf_Version"));
    EXPECT_EQ(L"<VaultPath>\\maps\\layers.map", Text(L"MapFilePath"));

    dialog.OnOK();
    // Compares with the same list as a new task, so a reset followed by OK must leave the same
    // values. The computed mask is included: it returns to 2175.
    for (const KeyDefault& expected : Defaults()) {
        auto stored = Value(expected.key);
        ASSERT_TRUE(stored) << setuptest::Narrow(expected.key);
        EXPECT_EQ(VARCMP_EQ,
                  VarCmp(&*stored, const_cast<VARIANT*>(static_cast<const VARIANT*>(&expected.value)),
                         LOCALE_USER_DEFAULT, 0))
            << setuptest::Narrow(expected.key) << ": " << Describe(stored);
    }
}

// The frame as the sheet-metal group sees it: a window with the placeholder of the option dialog
// (389) and "Reset All" (400).
class FakeFrame {
  public:
    // For a child window the menu argument carries the control id, which is how 389 and 400 can be
    // found. The placeholder is 480 pixels high and not visible; the group test uses that height
    // to fit the frame.
    FakeFrame() {
        window_ =
            CreateWindowExW(WS_EX_CONTROLPARENT, L"#32770", L"Frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10,
                            10, 640, 700, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 500, 480, window_, reinterpret_cast<HMENU>(389),
                        nullptr, nullptr);
        CreateWindowExW(0, L"BUTTON", L"Reset All", WS_CHILD | WS_VISIBLE, 5, 600, 80, 24, window_,
                        reinterpret_cast<HMENU>(400), nullptr, nullptr);
    }
    // Destroying the frame destroys its child windows too. In a test that opens the dialog on a
    // local frame, the dialog's window is therefore gone before TearDown releases the dialog
    // object.
    ~FakeFrame() { DestroyWindow(window_); }
    FakeFrame(const FakeFrame&) = delete;
    FakeFrame& operator=(const FakeFrame&) = delete;
    // FromHandle only wraps the handle, in a temporary object if none is mapped yet. The window
    // still belongs to this class.
    CWnd* Wnd() const { return CWnd::FromHandle(window_); }
    void SetHeight(int height) {
        RECT rect{};
        GetWindowRect(window_, &rect);
        // SWP_NOMOVE makes the zero position irrelevant, so only the height changes. It is the
        // outer height, the same measure that Height() returns.
        SetWindowPos(window_, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    int Height() const {
        RECT rect{};
        GetWindowRect(window_, &rect);
        return rect.bottom - rect.top;
    }

  private:
    HWND window_ = nullptr;
};

class DxfSheetMetalGroupTest : public DxfOptionsTest {
  protected:
    int DialogHeight() const {
        RECT rect{};
        GetWindowRect(Dialog(), &rect);
        return rect.bottom - rect.top;
    }
    // BottomOf and DialogBottom both use screen coordinates, so they can be compared directly.
    int BottomOf(int id) const {
        RECT rect{};
        GetWindowRect(Control(id), &rect);
        return rect.bottom;
    }
    int DialogBottom() const {
        RECT rect{};
        GetWindowRect(Dialog(), &rect);
        return rect.bottom;
    }
    // A left click on the header at x pixels from its left edge, on the icon's height.
    void ClickHeader(int id, int x) {
        ::UpdateWindow(Dialog());
        RECT client{};
        GetClientRect(Control(id), &client);
        // Two pixels above the lower edge of the header. The tests use x = 2 to hit the icon and x
        // = 60 to miss it.
        POINT point{x, client.bottom - 2};
        ClientToScreen(Control(id), &point);
        // The real cursor is moved to the same spot that the messages name, so the click means the
        // same whether a handler reads the cursor or the message. The ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(SetCursorPos(point.x, point.y));
        POINT local{x, client.bottom - 2};
        SendMessageW(Control(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
        SendMessageW(Control(id), WM_LBUTTONUP, 0, MAKELPARAM(local.x, local.y));
    }
    // Both conditions must hold, so a half-switched group does not count as expanded. The reverse
    // proves less, which is why the first test also checks the single controls when collapsed.
    bool Expanded() const {
        return mfctest::IsShown(Dialog(), IDC_DXF_GEOMETRY) &&
               !mfctest::IsShown(Dialog(), IDC_DXF_SHEETMETAL_COLLAPSED);
    }
};

TEST_F(DxfSheetMetalGroupTest, StartsCollapsedAndTheHeaderIconsToggleItAndTheFrameHeight) {
    FakeFrame frame;
    Open(frame.Wnd());
    // The frame fits itself to the option dialog once it is made.
    frame.SetHeight(frame.Height() - 480 + DialogHeight());
    // The frame has just given up the placeholder's 480 pixels for the dialog's real height: from
    // 700, a dialog of 300 would leave 520. All later frame heights are measured against this
    // value.
    const int frameBefore = frame.Height();
    // Collapsed: the dialog ends with the collapsed header, the group's controls are hidden.
    EXPECT_FALSE(Expanded());
    EXPECT_TRUE(mfctest::IsShown(Dialog(), IDC_DXF_SHEETMETAL_COLLAPSED));
    EXPECT_FALSE(mfctest::IsShown(Dialog(), IDC_DXF_SHEETMETAL_EXPANDED));
    for (int id : {IDC_DXF_GEOMETRY, IDC_DXF_BOUNDING_BOX, IDC_DXF_SINGLE_FILE, IDC_DXF_SHEETMETAL_FRAME})
        EXPECT_FALSE(mfctest::IsShown(Dialog(), id)) << id;
    // The dialog must end exactly at the visible header, with no empty space where the hidden
    // controls lie.
    EXPECT_EQ(BottomOf(IDC_DXF_SHEETMETAL_COLLAPSED), DialogBottom());
    const int collapsedHeight = DialogHeight();
    EXPECT_EQ(frameBefore, frame.Height());

    // Beside the icon nothing happens.
    ClickHeader(IDC_DXF_SHEETMETAL_COLLAPSED, 60);
    EXPECT_FALSE(Expanded());

    ClickHeader(IDC_DXF_SHEETMETAL_COLLAPSED, 2);
    EXPECT_TRUE(Expanded());
    EXPECT_TRUE(mfctest::IsShown(Dialog(), IDC_DXF_SHEETMETAL_EXPANDED));
    EXPECT_EQ(BottomOf(IDC_DXF_SHEETMETAL_FRAME), DialogBottom());
    // The frame has to grow by the same number of pixels as the dialog; the exact amount depends
    // on the layout, so it is measured and not written down.
    const int grown = DialogHeight() - collapsedHeight;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(frameBefore + grown, frame.Height());

    ClickHeader(IDC_DXF_SHEETMETAL_EXPANDED, 60);
    EXPECT_TRUE(Expanded());
    ClickHeader(IDC_DXF_SHEETMETAL_EXPANDED, 2);
    EXPECT_FALSE(Expanded());
    // Collapsing must restore both heights exactly, or the window would drift with every toggle.
    EXPECT_EQ(collapsedHeight, DialogHeight());
    EXPECT_EQ(frameBefore, frame.Height());
}

TEST_F(DxfSheetMetalGroupTest, ExpandingAndCollapsingChangeNoValue) {
    Seed(L"SheetMetalGeometry", _variant_t(0L));
    Seed(L"SheetMetalExportAs", _variant_t(1L));
    Seed(L"SheetMetalMergeCoplanar", _variant_t(1L));
    Open();
    dialog_->OnOK();
    // This is a copy of everything the first save wrote, taken without any toggling, so the second
    // save has a full set of keys to match.
    const auto before = TaskState().Values();

    Open();
    ClickHeader(IDC_DXF_SHEETMETAL_COLLAPSED, 2);
    // Without this check a click that missed the icon would let the test pass without ever
    // toggling the group.
    ASSERT_TRUE(Expanded());
    ClickHeader(IDC_DXF_SHEETMETAL_EXPANDED, 2);
    ClickHeader(IDC_DXF_SHEETMETAL_COLLAPSED, 2);
    dialog_->OnOK();
    // The equal count rules out added keys, and the loop below rules out missing or changed ones.
    ASSERT_EQ(before.size(), TaskState().Values().size());
    for (const auto& [key, value] : before) {
        auto after = Value(key.c_str());
        ASSERT_TRUE(after) << setuptest::Narrow(key);
        EXPECT_EQ(VARCMP_EQ, VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(&value)), &*after,
                                    LOCALE_USER_DEFAULT, 0))
            << setuptest::Narrow(key) << ": " << Describe(after);
    }
}

class DxfMapFileTest : public DxfOptionsTest {
  protected:
    // Opens the dialog with map files on and the path given, its caret in the path.
    void OpenWithPath(const wchar_t* path, bool mapFilesOn = true) {
        // Both values are stored before the window opens, so the dialog loads them as it would for
        // an existing task. Calling this again replaces the previous dialog.
        Seed(L"EnableMapFile", _variant_t(mapFilesOn ? 1L : 0L));
        Seed(L"MapFilePath", _variant_t(path));
        Open();
        ::SetFocus(Control(IDC_DXF_MAP_FILE_PATH));
    }
    // Presses OK and therefore writes the task. Checks on the text in the window have to come
    // before it.
    std::wstring SavedPath() {
        dialog_->OnOK();
        return Text(L"MapFilePath");
    }
};

TEST_F(DxfMapFileTest, TheMenuEntryReplacesTheSelection) {
    OpenWithPath(L"C:\\root\\maps\\layers.map");
    SelectInPath(0, 7);
    // Calls the entry's action directly, without a menu. The selected "C:\root" is replaced and
    // the rest of the path stays as it was.
    dialog_->InsertVaultPath();
    EXPECT_EQ(L"<VaultPath>\\maps\\layers.map", SavedPath());
}

TEST_F(DxfMapFileTest, TheButtonOpensTheMenu) {
    OpenWithPath(L"X\\layers.map");
    SelectInPath(0, 1);
    // Queued before the click, since the click opens the menu, which then takes these keys from
    // the queue.
    QueueMenuAnswer(Control(IDC_DXF_MAP_FILE_PATH));
    mfctest::Click(Dialog(), IDC_DXF_MAP_FILE_MENU);
    // Handles whatever the click left in the queue before the path is read.
    PumpThroughLoop();
    EXPECT_EQ(L"<VaultPath>\\layers.map", SavedPath());
}

TEST_F(DxfMapFileTest, TypedTextIsTheSavedPath) {
    OpenWithPath(L"");
    mfctest::SetText(Dialog(), IDC_DXF_MAP_FILE_PATH, L"D:\\maps\\layers.map");
    EXPECT_EQ(L"D:\\maps\\layers.map", SavedPath());
}

TEST_F(DxfMapFileTest, WithoutAVaultTheTypedPathIsStillTaken) {
    // Built by hand, because Open would hand in the vault; this dialog never gets one.
    dialog_ = std::make_unique<CConvOpDWG_DXFDlg>(Task(), L"DXF Format (*.dxf)", Host());
    ASSERT_TRUE(dialog_->CreateChild(Host()));
    mfctest::SetCheck(Dialog(), IDC_DXF_ENABLE_MAP_FILE, true);
    mfctest::SetText(Dialog(), IDC_DXF_MAP_FILE_PATH, L"<VaultPath>\\layers.map");
    EXPECT_EQ(L"<VaultPath>\\layers.map", SavedPath());
}

TEST_F(DxfMapFileTest, TheVaultRootTypedAtTheStartTurnsIntoThePlaceholder) {
    OpenWithPath(L"");
    const std::wstring root = Model().RootPath();
    mfctest::SetText(Dialog(), IDC_DXF_MAP_FILE_PATH, root + L"\\maps\\layers.map");
    // An empty example text means there is nothing to compare, so the test is skipped rather than
    // failed.
    if (mfctest::GetText(Dialog(), IDC_DXF_MAP_FILE_EXAMPLE).empty())
        GTEST_SKIP() << "the path example helpers are not in this build";
    // The example shows the real folder, while the saved path below carries the placeholder in its
    // place.
    EXPECT_EQ(L"Example: " + root + L"\\maps\\layers.map",
              mfctest::GetText(Dialog(), IDC_DXF_MAP_FILE_EXAMPLE));
    EXPECT_EQ(L"<VaultPath>\\maps\\layers.map", SavedPath());
}

TEST_F(DxfMapFileTest, AltVOpensTheMenuOnlyWhileTheMapFileCheckBoxIsOn) {
    struct Case {
        const char* name;
        bool loadedOn;
        bool checkedOn;
        bool inserted;
    };
    // The two flags are varied separately to show that the current state of the check box decides,
    // not the one that was loaded.
    const Case cases[] = {
        {"loaded on", true, true, true},
        {"switched on after loading", false, true, true},
        {"switched off after loading", true, false, false},
        {"loaded off", false, false, false},
    };
    for (const Case& c : cases) {
        OpenWithPath(L"X\\layers.map", c.loadedOn);
        mfctest::SetCheck(Dialog(), IDC_DXF_ENABLE_MAP_FILE, c.checkedOn);
        SelectInPath(0, 1);
        // Alt+V where the focus is, in the path's edit or on another control of the dialog.
        for (int target : {IDC_DXF_MAP_FILE_PATH, IDC_DXF_GEOMETRY}) {
            // The Alt key goes in first and the answers behind it, so a menu opened by it finds
            // them waiting.
            PostAltKey(Control(target), 'V');
            QueueMenuAnswer(Control(target));
            PumpThroughLoop();
        }
        // The shortcut is sent twice. The first time the placeholder replaces the selected "X",
        // the second time it is inserted at the caret behind the first one, giving two in a row.
        // With the box off, both attempts leave the text alone.
        const std::wstring expected = c.inserted ? L"<VaultPath><VaultPath>\\layers.map" : L"X\\layers.map";
        EXPECT_EQ(expected, mfctest::GetText(Dialog(), IDC_DXF_MAP_FILE_PATH)) << c.name;
    }
}

TEST_F(DxfMapFileTest, PlainVStillTypesInTheEditsAndStaysFreeForOtherWindows) {
    // Merging has to be on, because a disabled edit cannot take the focus or the key.
    Seed(L"Dxf_Enable_Endpoint_Merging", _variant_t(true));
    OpenWithPath(L"");
    // Nothing holds V as a system-wide hot key while the dialog is open.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, 0, 'V')) << GetLastError();
    // Given back at once, since this registration would itself take V away from every other
    // window.
    UnregisterHotKey(nullptr, 1);
    for (int id : {IDC_DXF_MAP_FILE_PATH, IDC_DXF_MERGING_DISTANCE}) {
        ::SetFocus(Control(id));
        // The key arrives as WM_KEYDOWN and becomes text only when TranslateMessage adds the
        // WM_CHAR. If the dialog swallowed plain V in PreTranslateMessage, the edit would stay
        // empty.
        mfctest::PostKey(Control(id), 'V');
        PumpThroughLoop();
        EXPECT_EQ(L"v", mfctest::GetText(Dialog(), id)) << id;
    }
    dialog_->OnOK();
    EXPECT_EQ(L"v", Text(L"MapFilePath"));
    EXPECT_EQ(L"v", Text(L"Dxf_End_Point_Merging"));
}

}  // namespace
