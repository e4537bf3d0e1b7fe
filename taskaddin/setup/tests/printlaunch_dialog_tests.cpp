// The print launch dialog with the client's file-reference tree: what it lists and ticks, and
// what OK writes into the command's items and the task instance.
#include <map>

#include "printlaunch_fixture.h"

namespace printlaunchtest {
namespace {

using setuptest::Describe;

// The script's callback runs while the dialog is open and copies what it reads into locals; the
// checks follow once Launch has returned. Ending with IDCANCEL makes Launch report false.
TEST_F(PrintLaunchTest, ListsTheFilesWithTheirReferencesAndDrawings) {
    std::vector<TreeRow> start, expanded;
    std::wstring total;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        start = Rows(dialog);
        Expand(dialog, 0);
        expanded = Rows(dialog);
        total = mfctest::GetText(dialog, IDC_PRINTUI_TOTAL);
    }, IDCANCEL);
    EXPECT_FALSE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    ASSERT_EQ(1u, start.size());
    const std::wstring folder = FolderPath();
    // The cells are name, folder, configuration, tick, status, version, referenced. The tick cell
    // has no text: a tick is held as the row's state image and is read into TreeRow::tick.
    EXPECT_EQ((std::vector<std::wstring>{L"Frame.fhdasm", folder, L"", L"", L"", L"2", L"2"}), start[0].cells);
    const struct {
        const wchar_t* name;
        int level;
        int tick;
        const wchar_t* status;
        const wchar_t* version;
    } expected[] = {
        {L"Frame.fhdasm", 0, 1, L"", L"2"},   // the command's own file
        {L"Bracket.fhdprt", 1, 0, L"", L"3"},  // references: not by default
        {L"Plate.fhdprt", 1, 0, L"", L"1"},
        {L"Notes.txt", 1, -1, L"Unsupported File Format", L"1"},
        {L"Frame.fhddrw", 1, 1, L"", L"1"},  // drawings: by default
    };
    ASSERT_EQ(std::size(expected), expanded.size());
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        EXPECT_EQ(expected[i].name, expanded[i].cells[0]) << i;
        EXPECT_EQ(expected[i].level, expanded[i].level) << i;
        EXPECT_EQ(expected[i].tick, expanded[i].tick) << i;
        EXPECT_EQ(expected[i].status, expanded[i].cells[4]) << i;
        EXPECT_EQ(expected[i].version, expanded[i].cells[5]) << i;
    }
    // Two rows start ticked, the frame and its drawing, at one copy each.
    EXPECT_EQ(L"Total: 2", total);
}

// __printer_autoselectrefstype decides which of the references and drawings start ticked; the
// command's own files always do. Without showing the dialog the ticks go straight into the items.
TEST_F(PrintLaunchTest, TicksReferencesAndDrawingsByTheTasksRule) {
    // The expected ids read like two bits: 1 adds the drawing, 2 the references, and 3 both, with
    // the drawing ahead of the references. The notes are a reference of the frame too, but no rule
    // adds them, as their format is not supported.
    struct Case {
        long rule;
        std::vector<long> printed;
    } cases[] = {
        {0, {frame}},
        {1, {frame, drawing}},
        {2, {frame, bracket, plate}},
        {3, {frame, drawing, bracket, plate}},
    };
    for (const Case& c : cases) {
        // The cases share one task instance, so a launch also finds what the one before it stored.
        // The command array is built anew by Launch, so items do not carry over.
        SeedLaunch(L"__printer_autoselectrefstype", _variant_t(c.rule, VT_I4));
        mfctest::ModalScript script;
        EXPECT_TRUE(Launch({frame}, false)) << "rule " << c.rule;
        EXPECT_TRUE(script.Verify()) << "rule " << c.rule;
        EXPECT_EQ(c.printed, ItemIds()) << "rule " << c.rule;
    }
}

// The frame and its drawing start ticked. Unticking the frame and ticking the two parts leaves
// drawing, bracket and plate, so the command's own file drops out of the items.
TEST_F(PrintLaunchTest, OkWritesOneRecordPerTickedRow) {
    std::wstring total;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        Expand(dialog, 0);
        Tick(dialog, 0, false);  // the frame itself
        Tick(dialog, 1, true);   // the bracket
        Tick(dialog, 2, true);   // the plate
        // The total is read in the same callback, right after the copies are typed, so it must
        // follow the edit box while the dialog is open: 3 ticked rows times 2 copies give 6.
        mfctest::SetText(dialog, IDC_PRINTUI_COPIES, L"2");
        total = mfctest::GetText(dialog, IDC_PRINTUI_TOTAL);
    });
    ASSERT_TRUE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    EXPECT_EQ(L"Total: 6", total);
    const std::vector<Item> items = Items();
    const std::wstring folder = FolderPath();
    const struct {
        long fileId;
        const wchar_t* name;
        long version;
    } expected[] = {{drawing, L"Frame.fhddrw", 1}, {bracket, L"Bracket.fhdprt", 3}, {plate, L"Plate.fhdprt", 1}};
    ASSERT_EQ(std::size(expected), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(expected[i].fileId, items[i].fileId) << i;
        EXPECT_EQ(parts, items[i].folderId) << i;
        EXPECT_EQ(folder + L"\\" + expected[i].name, items[i].path) << i;
        EXPECT_EQ(L"", items[i].configuration) << i;
        EXPECT_EQ(1, items[i].kind) << i;
        EXPECT_EQ(expected[i].version, items[i].version) << i;
        EXPECT_TRUE(items[i].restZero) << i;
    }
    EXPECT_EQ(2, LaunchNumber(L"__printer_copycount"));
}

TEST_F(PrintLaunchTest, OkWritesTheUsersPrintChoices) {
    SeedLaunch(L"__printer_scalefit", _variant_t(false));
    // Type 2 is stored first, so the 0 expected below must come from choosing the "attached"
    // button.
    SeedLaunch(L"__printer_refversiontype", _variant_t(2L, VT_I4));
    std::vector<std::wstring> printers, papers;
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        printers = mfctest::ComboItems(dialog, IDC_PRINTUI_PRINTER);
        papers = mfctest::ComboItems(dialog, IDC_PRINTUI_PAPER);
        mfctest::SelectCombo(dialog, IDC_PRINTUI_PRINTER, 0);
        mfctest::SelectCombo(dialog, IDC_PRINTUI_PAPER, 8);  // A3
        mfctest::ChooseRadio(dialog, IDC_PRINTUI_LANDSCAPE);
        mfctest::SetText(dialog, IDC_PRINTUI_SCALE, L"75");
        mfctest::SetText(dialog, IDC_PRINTUI_COPIES, L"3");
        mfctest::ChooseRadio(dialog, IDC_PRINTUI_REF_ATTACHED);
    });
    ASSERT_TRUE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    EXPECT_EQ((std::vector<std::wstring>{L"Office", L"Plotter"}), printers);
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"E", L"A0", L"A1", L"A2", L"A3", L"A4"}), papers);
    EXPECT_EQ("vt 8 Office", Describe(LaunchValue(L"__printer_prname")));
    // For A3 the stored number is one above its combo index: 8 becomes 9.
    const std::map<std::wstring, long> numbers = {
        {L"__printer_defpapsize", 9},   {L"__printer_deforientation", 1}, {L"__printer_scalevalue", 75},
        {L"__printer_copycount", 3},    {L"__printer_refversiontype", 0},
    };
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(number, LaunchNumber(name.c_str())) << setuptest::Narrow(name) << ": " << Describe(LaunchValue(name.c_str()));
}

TEST_F(PrintLaunchTest, HiddenAppliesTheStoredDefaults) {
    SeedLaunch(L"__printer_deforientation", _variant_t(1L, VT_I4));
    SeedLaunch(L"__printer_defpapsize", _variant_t(7L, VT_I4));
    mfctest::ModalScript script;
    EXPECT_TRUE(Launch({frame}, false));
    EXPECT_TRUE(script.Verify()) << "nothing shows";
    EXPECT_EQ("vt 8 Plotter", Describe(LaunchValue(L"__printer_prname")));
    EXPECT_EQ(7, LaunchNumber(L"__printer_defpapsize"));
    EXPECT_EQ(1, LaunchNumber(L"__printer_deforientation"));
    // Nothing seeds a copy count; the 1 is written by the hidden dialog itself.
    EXPECT_EQ(1, LaunchNumber(L"__printer_copycount"));
    // No selection rule is stored here, and the result is that of rule 1: the frame and its
    // drawing.
    EXPECT_EQ((std::vector<long>{frame, drawing}), ItemIds());
}

// The version buttons list the tree again; a tick the user changed stays as it was.
TEST_F(PrintLaunchTest, AnotherVersionOfReferencesKeepsTheUsersTicks) {
    // Starting from type 2 makes the later choice of "attached" a real change, which lists the
    // tree a second time.
    SeedLaunch(L"__printer_refversiontype", _variant_t(2L, VT_I4));
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_PRINT_LAUNCH, [&](HWND dialog) {
        Expand(dialog, 0);
        Tick(dialog, 1, true);   // the bracket
        Tick(dialog, 4, false);  // the drawing
        mfctest::ChooseRadio(dialog, IDC_PRINTUI_REF_ATTACHED);
    });
    ASSERT_TRUE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    // Both changes go against the defaults, so a second listing that set the ticks anew would give
    // frame and drawing instead.
    EXPECT_EQ((std::vector<long>{frame, bracket}), ItemIds());
    std::vector<std::wstring> listed;
    // Takes the last argument of each logged call: the text after the last comma, where 2 skips
    // the comma and the blank. Two calls are expected, one for the opening and one for the version
    // button.
    for (const auto& call : Log().CallsTo(L"IVdxBatchListing::CreateList"))
        listed.push_back(call.args.substr(call.args.rfind(L", ") + 2));
    EXPECT_EQ((std::vector<std::wstring>{L"14", L"30"}), listed);
}

TEST_F(PrintLaunchTest, AFailedListingCancelsTheLaunch) {
    // The listing fails while the dialog is being set up, so the tree cannot be created: one box
    // reports the failed listing, a second the control, and Launch gives false without a button
    // pressed in the dialog.
    Log().Fail(L"IVdxBatchListing::GetRows", E_ACCESSDENIED);
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK);
    // The box's owner, not yet shown, is activated when the box goes; it ends by itself.
    script.ExpectDialog(IDD_PRINT_LAUNCH, {}, 0);
    script.ExpectMessageBox(IDOK, L"Print Task");
    EXPECT_FALSE(Launch({frame}));
    ASSERT_TRUE(script.Verify());
    const auto boxes = script.MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    // A position of 0 means the text starts with this sentence; what follows it is not compared.
    EXPECT_EQ(0u, boxes[0].text.find(L"Failed to read information about selected files.\n")) << setuptest::Narrow(boxes[0].text);
    EXPECT_EQ(0u, boxes[1].text.find(L"Could not create the IXRefTreeListCtrl control.\n")) << setuptest::Narrow(boxes[1].text);
    // The masks keep the button set and the icon and drop other style bits.
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), boxes[1].style & (MB_TYPEMASK | MB_ICONMASK));
}

}  // namespace
}  // namespace printlaunchtest
