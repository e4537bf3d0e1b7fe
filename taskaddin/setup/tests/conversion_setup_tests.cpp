// The conversion settings page in the task setup: what it shows for the stored values, what it
// writes, and its configuration and sheet sub-pages.
#include <string>

#include "AdvancedConvOpDlg.h"
#include "ModalScript.h"
#include "TaskValues.h"
#include "conversion_fixture.h"

namespace conversiontest {
namespace {

using setuptest::Describe;
using setuptest::Hex;

// A missing value gives the fallback, so a fallback of -1 tells "not written" from a stored 0. A
// value of another type records a test failure and also gives the fallback, because lVal means
// nothing unless the type is VT_I4.
long ValueOr(const std::optional<_variant_t>& value, long fallback) {
    if (!value) return fallback;
    EXPECT_EQ(VT_I4, value->vt) << Describe(value);
    return value->vt == VT_I4 ? value->lVal : fallback;
}

// A missing value, another type and a null string all give "(no text)", so none of them can pass
// for a stored empty string. The length comes from the BSTR itself, not from a search for its
// terminator.
std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR || !value->bstrVal) return L"(no text)";
    return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

// Opens the page with nothing seeded, checks what the controls show, then saves untouched. The
// written numbers must therefore match the defaults just seen on the page.
TEST_F(ConversionPageTest, ANewTaskShowsTheDefaultsAndSavesThem) {
    Open(false);
    const auto formats = mfctest::ComboItems(PageWindow(), IDC_CONVSET_FORMAT);
    // Stops the test here if the count is off, because the lines below index up to item 23. The 24
    // items are the prompt and formats 1 to 23.
    ASSERT_EQ(24u, formats.size());
    EXPECT_EQ(L"<Prompt the user>", formats[0]);
    // An item's position is not its format number: format 23 sits at 11, which moves 11 to 22 one
    // place down, so the last item, 23, is format 22.
    EXPECT_EQ(L"Vistral Web HTML (*.html)", formats[11]);  // 1 to 10, then 23, then 11 to 22
    EXPECT_EQ(L"VRML (*.wrl)", formats[23]);
    EXPECT_EQ(0, mfctest::ComboSelection(PageWindow(), IDC_CONVSET_FORMAT));
    EXPECT_FALSE(mfctest::IsEnabled(PageWindow(), IDC_CONVSET_OPTIONS));
    EXPECT_EQ((std::vector<std::wstring>{L"Configurations", L"Sheets"}),
              TabTexts(PageWindow(), IDC_CONVSET_OUTPUT_TABS));
    EXPECT_TRUE(mfctest::IsChecked(PageWindow(), IDC_CONVSET_REFS_LATEST));
    EXPECT_TRUE(mfctest::IsChecked(PageWindow(), IDC_CONVSET_REFS_USER));
    EXPECT_FALSE(mfctest::IsShown(PageWindow(), IDC_CONVSET_PATH));  // set on the output file details page
    ASSERT_NE(nullptr, Confs());
    EXPECT_TRUE(HasVisibleStyle(Confs()));
    EXPECT_FALSE(HasVisibleStyle(Sheets()));
    EXPECT_TRUE(mfctest::IsChecked(Confs(), IDC_CONFS_ALL));
    EXPECT_TRUE(mfctest::IsChecked(Confs(), IDC_CONFS_ONE_EACH));
    EXPECT_FALSE(mfctest::IsEnabled(Confs(), IDC_CONFS_NAME));
    EXPECT_EQ(L"Default", mfctest::GetText(Confs(), IDC_CONFS_NAME));

    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    EXPECT_EQ(0, ValueOr(Value(L"FileFormat"), -1));
    // 6 is 2 for the latest versions plus 4 for letting the user change it, the two boxes found
    // checked above.
    EXPECT_EQ(6, ValueOr(Value(L"SourceRefs"), -1));
    // 3 is 2 for all configurations plus 1 for letting the user change the choice.
    EXPECT_EQ(3, ValueOr(Value(L"OutputConfs"), -1));
    // 5 is 4 for one file each plus 1 for letting the user change it. The sheet values below are
    // built the same way.
    EXPECT_EQ(5, ValueOr(Value(L"FileConfs"), -1));
    EXPECT_EQ(3, ValueOr(Value(L"OutputSheets"), -1));
    EXPECT_EQ(5, ValueOr(Value(L"FileSheets"), -1));
    // The named choice was not selected, so no name may appear in the task, not even the "Default"
    // that the disabled field shows.
    EXPECT_FALSE(Value(L"NamedConf").has_value());
    EXPECT_FALSE(Value(L"NamedSheet").has_value());
}

TEST_F(ConversionPageTest, SourceRefsShowAndSaveBack) {
    struct Case {
        long stored;
        bool asBuilt;
        bool userMayChange;
    };
    // The value is a sum: 1 as built, 2 latest, 4 user may change. So 5 is as built and open to
    // change, while 2 is latest and fixed.
    for (const Case& c :
         {Case{5, true, true}, Case{1, true, false}, Case{2, false, false}, Case{6, false, true}}) {
        SCOPED_TRACE(c.stored);
        Seed(L"SourceRefs", _variant_t(c.stored, VT_I4));
        Open(false);
        EXPECT_EQ(c.asBuilt, mfctest::IsChecked(PageWindow(), IDC_CONVSET_REFS_ASBUILT));
        EXPECT_EQ(!c.asBuilt, mfctest::IsChecked(PageWindow(), IDC_CONVSET_REFS_LATEST));
        EXPECT_EQ(c.userMayChange, mfctest::IsChecked(PageWindow(), IDC_CONVSET_REFS_USER));
        // Overwrites the seeded value once the page has loaded it. Without this, the check after
        // the save would pass even if the page wrote nothing.
        Seed(L"SourceRefs", _variant_t(0L, VT_I4));
        ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
        EXPECT_EQ(c.stored, ValueOr(Value(L"SourceRefs"), -1));
    }
}

// The stored format may be a number or a display name. Whatever came in, the save must write a
// VT_I4 number, and what matches no item falls back to 0, the prompt.
TEST_F(ConversionPageTest, TheStoredFormatSelectsItsItem) {
    struct Case {
        _variant_t stored;
        long selected;
    };
    const Case cases[] = {
        {_variant_t(18L, VT_I4), 18},
        {_variant_t(L"STEP (*.step)"), 18},
        {_variant_t(static_cast<short>(18)), 18},  // another type counts as the number
        {_variant_t(L"18"), 0},                    // a text is a display name
        {_variant_t(L"Nothing (*.xyz)"), 0},
        {_variant_t(99L, VT_I4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.stored));
        Seed(L"FileFormat", c.stored);
        Open(false);
        EXPECT_EQ(c.selected, Page().SelectedFormat());
        ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
        EXPECT_EQ(c.selected, ValueOr(Value(L"FileFormat"), -1));
    }
}

TEST_F(ConversionPageTest, TheOptionsButtonFollowsTheFormat) {
    Open(false);
    // The same page stays open for the whole loop, so format 2 also proves that the tabs hidden
    // for format 1 come back.
    for (long format = 0; format <= 23; ++format) {
        SCOPED_TRACE(format);
        ChooseFormat(format);
        EXPECT_EQ(format, Page().SelectedFormat());
        // The expected state is asked of the options dialog itself, so this test needs no list of
        // its own of the formats that have options.
        EXPECT_EQ(CAdvancedConvOpDlg::HasOptions(format),
                  mfctest::IsEnabled(PageWindow(), IDC_CONVSET_OPTIONS));
        // The 3D PDF format puts the Assembly/Part tabs in the place of the Configurations/Sheets tabs.
        EXPECT_EQ(format != 1, mfctest::IsShown(PageWindow(), IDC_CONVSET_OUTPUT_TABS));
        EXPECT_EQ(format == 1, mfctest::IsShown(PageWindow(), IDC_CONVSET_3DPDF_TABS));
    }
}

TEST_F(ConversionPageTest, AnswersTheHostsQuestions) {
    Open(false);
    ChooseFormat(18);
    const LRESULT index = SendMessageW(PageWindow(), WM_USER + 102, 0, 0);
    // The answer is an item index, not a format number: format 18 sits at item 19, because 23 is
    // listed ahead of 11 to 22.
    EXPECT_EQ(mfctest::ComboSelection(PageWindow(), IDC_CONVSET_FORMAT), index);
    // The views check with the 3D PDF pages as they start: no question, the user may go on.
    mfctest::ModalScript script;
    // The script expects no message box, so a question raised by this message would fail the test.
    EXPECT_EQ(0, SendMessageW(PageWindow(), WM_USER + 101, 0, 0));
    EXPECT_TRUE(script.Verify());
    // Only at launch does the page tell its parent of a format change.
    EXPECT_EQ(0, FormatChangedMessages());
}

// A failing write stops the save there: the values after it are not written.
TEST_F(ConversionPageTest, AFailedWriteStopsTheSave) {
    Open(false);
    // A first save without faults shows where the FileFormat write falls among the writes. Option
    // writes come before it, so its place is looked up and not fixed here.
    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    const auto writes = Log().CallsTo(L"IVdxTaskProperties::SetValue");
    int fileFormatWrite = 0;
    // rfind with position 0 matches only at the start of the text, so this loop stops at the first
    // write whose arguments begin with FileFormat.
    while (fileFormatWrite < static_cast<int>(writes.size()) &&
           writes[fileFormatWrite].args.rfind(L"FileFormat", 0) != 0)
        ++fileFormatWrite;
    // If no such write was found, the fault below would be set past the last write and never
    // strike.
    ASSERT_LT(fileFormatWrite, static_cast<int>(writes.size()));

    Log().Clear();
    // The fault counts calls from 1 while the index counts from 0, so index 0 means the first
    // call.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, fileFormatWrite + 1);
    EXPECT_EQ(E_ACCESSDENIED, Page().SaveSettings(Task()));
    const auto failed = Log().CallsTo(L"IVdxTaskProperties::SetValue");
    // The failing call is logged too. With the fault on call n, exactly n calls prove that nothing
    // was written after it.
    ASSERT_EQ(static_cast<size_t>(fileFormatWrite + 1), failed.size());
    EXPECT_EQ(0u, failed.back().args.rfind(L"FileFormat", 0)) << failed.back().args;
}

// A failed option write fails the save before the page's own values, so that the setup stays
// open on this page; every format's options are still written.
TEST_F(ConversionPageTest, AFailedOptionWriteFailsTheSave) {
    Open(false);
    // The first write of a save belongs to the options, so this fault strikes before the page's
    // own values.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 1);
    mfctest::ModalScript script;
    // The failure is reported in a message box, which the script answers with OK; without that
    // expectation the save would have no answer to its box.
    script.ExpectMessageBox(IDOK);
    EXPECT_EQ(E_ACCESSDENIED, Page().SaveSettings(Task()));
    EXPECT_TRUE(script.Verify());
    EXPECT_FALSE(Value(L"FileFormat").has_value());
    EXPECT_FALSE(Value(L"OutputConfs").has_value());
    EXPECT_TRUE(Value(L"VdrwOkayToMeasure").has_value());  // the last format's options (23)
}

// ---- The configuration and sheet sub-pages

struct SubPageCase {
    const char* what;
    long format;
    int outputRadio;  // configurations page ids; the sheets page's follow from them
    // What the test tries to choose, not what must be written: the format may rule it out, as the
    // STEP case shows.
    bool allInOne;
    bool paperSpace;
    // Expected sums. For the output values 1 is user may change, 2 all, 4 last active, 8 named.
    // For the file values 1 is user may change, 2 all in one, 4 one file each, 8 paper space. So
    // 13 is 8 + 4 + 1.
    long outputConfs, fileConfs, outputSheets, fileSheets;
};

// Gives the sheets page radio that matches a configurations page radio. Any id but "all" and
// "last" becomes the named one, so a further choice would need its own case.
int SheetsId(int confsId) {
    switch (confsId) {
        case IDC_CONFS_ALL:
            return IDC_SHEETS_ALL;
        case IDC_CONFS_LAST:
            return IDC_SHEETS_LAST;
        default:
            return IDC_SHEETS_NAMED;
    }
}

TEST_F(ConversionPageTest, TheSubPagesWriteTheirChoices) {
    const SubPageCase cases[] = {
        {"all in one for the prompt", 0, IDC_CONFS_ALL, true, false, 3, 3, 3, 3},
        {"all in one for the viewer format", 10, IDC_CONFS_ALL, true, false, 3, 3, 3, 3},
        {"all in one for web HTML", 23, IDC_CONFS_ALL, true, false, 3, 3, 3, 3},
        {"sheets only in one PDF", 5, IDC_CONFS_ALL, true, false, 3, 5, 3, 3},
        {"not with the last active one", 10, IDC_CONFS_LAST, true, false, 5, 5, 5, 5},
        {"never for STEP", 18, IDC_CONFS_ALL, true, true, 3, 5, 3, 5},
        {"paper space for DXF", 8, IDC_CONFS_ALL, false, true, 3, 5, 3, 13},
        {"paper space for DWG, all in one", 9, IDC_CONFS_ALL, true, true, 3, 5, 3, 11},
        {"named", 18, IDC_CONFS_NAMED, false, false, 9, 5, 9, 5},
    };
    for (const SubPageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(false);
        ChooseFormat(c.format);
        mfctest::ChooseRadio(Confs(), c.outputRadio);
        mfctest::ChooseRadio(Sheets(), SheetsId(c.outputRadio));
        if (c.allInOne) {
            // A hidden or disabled group keeps what was chosen before: choose it at format 0.
            ChooseFormat(0);
            mfctest::ChooseRadio(Confs(), IDC_CONFS_ALL_IN_ONE);
            mfctest::ChooseRadio(Sheets(), IDC_SHEETS_ALL_IN_ONE);
            // Going back to the case's format decides what is written. For STEP the earlier
            // all-in-one choice must not count, so 5 is saved and not 3.
            ChooseFormat(c.format);
        }
        // The box is set even where the format hides it. STEP must then still write 5, while DWG
        // with all in one writes 8 + 2 + 1 = 11.
        mfctest::SetCheck(Sheets(), IDC_SHEETS_PAPER_SPACE, c.paperSpace);
        ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
        EXPECT_EQ(c.outputConfs, ValueOr(Value(L"OutputConfs"), -1));
        EXPECT_EQ(c.fileConfs, ValueOr(Value(L"FileConfs"), -1));
        EXPECT_EQ(c.outputSheets, ValueOr(Value(L"OutputSheets"), -1));
        EXPECT_EQ(c.fileSheets, ValueOr(Value(L"FileSheets"), -1));
    }
}

TEST_F(ConversionPageTest, TheMultiFileGroupFollowsTheFormat) {
    struct Case {
        long format;
        bool confFiles, sheetFiles, paperSpace;
    };
    const Case cases[] = {{0, true, true, false},    {5, false, true, false}, {8, false, true, true},
                          {9, false, true, true},    {10, true, true, false}, {23, true, true, false},
                          {18, false, false, false}, {1, false, false, false}};
    // One page serves all the cases, so groups hidden for one format must show again for a later
    // one.
    Open(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ChooseFormat(c.format);
        EXPECT_EQ(c.confFiles, mfctest::IsShown(Confs(), IDC_CONFS_ALL_IN_ONE));
        EXPECT_EQ(c.sheetFiles, mfctest::IsShown(Sheets(), IDC_SHEETS_ALL_IN_ONE));
        EXPECT_EQ(c.paperSpace, mfctest::IsShown(Sheets(), IDC_SHEETS_PAPER_SPACE));
    }
    // The last active sheet leaves nothing to put in one file.
    ChooseFormat(8);
    // Format 8 is used because it shows both the file group and the paper space box, so their
    // change here comes from the radio alone.
    mfctest::ChooseRadio(Sheets(), IDC_SHEETS_LAST);
    EXPECT_FALSE(mfctest::IsEnabled(Sheets(), IDC_SHEETS_ALL_IN_ONE));
    EXPECT_FALSE(mfctest::IsShown(Sheets(), IDC_SHEETS_PAPER_SPACE));
    mfctest::ChooseRadio(Sheets(), IDC_SHEETS_NAMED);
    EXPECT_TRUE(mfctest::IsEnabled(Sheets(), IDC_SHEETS_ALL_IN_ONE));
    EXPECT_TRUE(mfctest::IsEnabled(Sheets(), IDC_SHEETS_NAME));
    EXPECT_TRUE(mfctest::IsShown(Sheets(), IDC_SHEETS_PAPER_SPACE));
}

TEST_F(ConversionPageTest, TheStoredChoicesLoad) {
    Seed(L"FileFormat", _variant_t(8L, VT_I4));
    // 4 alone is the last active one without the 1, so the box for user changes must load
    // unchecked.
    Seed(L"OutputConfs", _variant_t(4L, VT_I4));
    // 6 holds both 2 and 4; the page is expected to show all in one and not one file each.
    Seed(L"FileConfs", _variant_t(L"6"));  // converted
    Seed(L"OutputSheets", _variant_t(9L, VT_I4));
    Seed(L"NamedSheet", _variant_t(L"Sheet*"));
    // 11 is 8 + 2 + 1, so paper space, all in one and user changes must all load as checked.
    Seed(L"FileSheets", _variant_t(11L, VT_I4));
    Open(false);
    EXPECT_TRUE(mfctest::IsChecked(Confs(), IDC_CONFS_LAST));
    EXPECT_FALSE(mfctest::IsChecked(Confs(), IDC_CONFS_OUTPUT_USER));
    EXPECT_TRUE(mfctest::IsChecked(Confs(), IDC_CONFS_ALL_IN_ONE));
    EXPECT_FALSE(mfctest::IsChecked(Confs(), IDC_CONFS_FILE_USER));
    EXPECT_TRUE(mfctest::IsChecked(Sheets(), IDC_SHEETS_NAMED));
    EXPECT_TRUE(mfctest::IsChecked(Sheets(), IDC_SHEETS_OUTPUT_USER));
    EXPECT_EQ(L"Sheet*", mfctest::GetText(Sheets(), IDC_SHEETS_NAME));
    EXPECT_TRUE(mfctest::IsEnabled(Sheets(), IDC_SHEETS_NAME));
    EXPECT_TRUE(mfctest::IsChecked(Sheets(), IDC_SHEETS_ALL_IN_ONE));
    EXPECT_TRUE(mfctest::IsChecked(Sheets(), IDC_SHEETS_PAPER_SPACE));
    EXPECT_TRUE(mfctest::IsChecked(Sheets(), IDC_SHEETS_FILE_USER));
}

// The name is written only with the named choice; another choice keeps the stored name.
TEST_F(ConversionPageTest, TheNameIsWrittenOnlyWithTheNamedChoice) {
    Seed(L"NamedConf", _variant_t(L"Stored"));
    Open(false);
    mfctest::ChooseRadio(Confs(), IDC_CONFS_NAMED);
    // The text is typed while the named choice is active, and another choice is made before the
    // save, so the field and the stored name differ.
    mfctest::SetText(Confs(), IDC_CONFS_NAME, L"Default*");
    mfctest::ChooseRadio(Confs(), IDC_CONFS_LAST);
    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    EXPECT_EQ(L"Stored", TextOf(Value(L"NamedConf")));
    // Nothing is typed again: the field must have kept its text through the other choice for this
    // save to write it.
    mfctest::ChooseRadio(Confs(), IDC_CONFS_NAMED);
    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    EXPECT_EQ(9, ValueOr(Value(L"OutputConfs"), -1));
    EXPECT_EQ(L"Default*", TextOf(Value(L"NamedConf")));
}

// Stored names of any length load and save whole.
TEST_F(ConversionPageTest, LongNamesLoadAndSaveWhole) {
    // Both names are long enough to show up a fixed-size buffer that cuts text on loading or
    // saving.
    const std::wstring confName(3000, L'c');
    const std::wstring sheetName = std::wstring(2000, L's') + L"*";
    // 8 is the named choice without user changes. Both pages need the named choice here, or the
    // save would not write the names.
    Seed(L"OutputConfs", _variant_t(8L, VT_I4));
    Seed(L"NamedConf", _variant_t(confName.c_str()));
    Seed(L"OutputSheets", _variant_t(9L, VT_I4));
    Seed(L"NamedSheet", _variant_t(sheetName.c_str()));
    Open(false);
    // Empties the stored names after the page has read them, so that the full text found after the
    // save can only come from the page.
    Seed(L"NamedConf", _variant_t(L""));
    Seed(L"NamedSheet", _variant_t(L""));
    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    EXPECT_EQ(confName, TextOf(Value(L"NamedConf")));
    EXPECT_EQ(sheetName, TextOf(Value(L"NamedSheet")));
}

}  // namespace
}  // namespace conversiontest
