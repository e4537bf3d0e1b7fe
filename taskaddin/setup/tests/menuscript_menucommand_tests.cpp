// The menu command page: what it shows for each task type and for stored values, how it reads a
// display flag stored with another type and a host that hands back no record array, and what its
// save accepts and writes.
#include <gtest/gtest.h>

#include <string>

#include "MenuCommandDlg.h"
#include "MenuScriptIds.h"
#include "ModalScript.h"
#include "SetupResources.h"
#include "TaskValues.h"
#include "UserActions.h"
#include "menuscript_support.h"

namespace {

using setuptest::Describe;
using setuptest::Hex;

// What the page displays at one moment. editsEnabled is true only if both the text and the help
// edit are enabled, so false means that at least one is not.
struct Shown {
    bool checked;
    std::wstring menuText;
    std::wstring help;
    bool editsEnabled;
};

class MenuCommandPageTest : public menuscripttest::PageTest {
  protected:
    // A page of the type, created and loaded as the setup hook does; the load's result.
    HRESULT Open(long taskType) {
        // The task type is fixed at construction and decides which defaults the load shows.
        page_ = std::make_unique<CMenuCommandDlg>(taskType);
        EXPECT_TRUE(page_->Create(IDD_MENU_COMMAND, Host()));
        return page_->LoadSettings(Task());
    }
    HWND Page() const { return page_->m_hWnd; }
    Shown Read() const {
        return {mfctest::IsChecked(Page(), IDC_MENUCMD_DISPLAY), mfctest::GetText(Page(), IDC_MENUCMD_TEXT),
                mfctest::GetText(Page(), IDC_MENUCMD_HELP),
                mfctest::IsEnabled(Page(), IDC_MENUCMD_TEXT) && mfctest::IsEnabled(Page(), IDC_MENUCMD_HELP)};
    }
    // Compares field by field with EXPECT, so one mismatch does not hide the others; the label
    // names the case in the failure.
    void ExpectShown(const Shown& expected, const std::string& label) const {
        const Shown shown = Read();
        EXPECT_EQ(expected.checked, shown.checked) << label;
        EXPECT_EQ(expected.menuText, shown.menuText) << label;
        EXPECT_EQ(expected.help, shown.help) << label;
        EXPECT_EQ(expected.editsEnabled, shown.editsEnabled) << label;
    }

    std::unique_ptr<CMenuCommandDlg> page_;
};

TEST_F(MenuCommandPageTest, NewTaskShowsTheDefaultsOfItsType) {
    // Type 0 gets the same defaults as a script task. Where the command is not displayed, its
    // texts are still filled in but the edits are disabled.
    const struct {
        long type;
        Shown shown;
    } cases[] = {
        {TaskTypeConversion,
         {true, L"Convert Files", L"Converts FERNHOLD files from one format to another", true}},
        {TaskTypePrint, {true, L"Print Files", L"Prints selected documents with FERNHOLD", true}},
        {TaskTypeScript, {false, L"Execute Script", L"Executes script on selected documents", false}},
        {0, {false, L"Execute Script", L"Executes script on selected documents", false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S_OK, Open(c.type));
        ExpectShown(c.shown, "type " + std::to_string(c.type));
    }
}

TEST_F(MenuCommandPageTest, StoredFlagAndRecordOverTheDefaults) {
    // A conversion task defaults to a ticked box and "Convert Files", so both the flag and the
    // texts shown here can only come from the stored values. Of the two records only the first is
    // used.
    Seed(L"__menucmd_display", _variant_t(false));
    TaskState().SetMenuCmds({{1, L"Export", 0x4001, L"Exports the files"}, {2, L"Second", 0, L"ignored"}});
    EXPECT_EQ(S_OK, Open(TaskTypeConversion));
    ExpectShown({false, L"Export", L"Exports the files", false}, "stored");

    // The box starts unticked, so the first click ticks it and the second clears it again; the
    // edits follow each time.
    mfctest::Click(Page(), IDC_MENUCMD_DISPLAY);
    EXPECT_TRUE(Read().editsEnabled) << "checking the box enables the texts";
    mfctest::Click(Page(), IDC_MENUCMD_DISPLAY);
    EXPECT_FALSE(Read().editsEnabled);
}

// Only a VT_BOOL has a boolean field; reading it off a number or a text gave whatever bits lay
// there (1.0 and 65536 read as false, any text as true).
TEST_F(MenuCommandPageTest, DisplayFlagStoredWithAnotherTypeIsConverted) {
    const struct {
        const char* label;
        _variant_t stored;
        HRESULT load;
        bool checked;
    } cases[] = {
        {"VT_I4 65536", _variant_t(65536L, VT_I4), S_OK, true},
        {"VT_R8 1.0", _variant_t(1.0), S_OK, true},
        {"VT_I4 0", _variant_t(0L, VT_I4), S_OK, false},
        {"VT_BSTR False", _variant_t(L"False"), S_OK, false},
        {"VT_BSTR True", _variant_t(L"True"), S_OK, true},
    };
    for (const auto& c : cases) {
        Seed(L"__menucmd_display", c.stored);
        // A script task leaves the box unticked by default, so a tick here has to come from the
        // stored value.
        EXPECT_EQ(c.load, Open(TaskTypeScript)) << c.label;
        EXPECT_EQ(c.checked, Read().checked) << c.label;
        EXPECT_EQ(c.checked, Read().editsEnabled) << c.label;
    }
}

TEST_F(MenuCommandPageTest, FailedReadsAreReportedAndLeaveThePageAsCreated) {
    const struct {
        const char* label;
        const wchar_t* call;
        const wchar_t* storedDisplay;  // null: none
        HRESULT fault;
    } cases[] = {
        {"display value", L"IVdxTaskProperties::GetValue", nullptr, E_ACCESSDENIED},
        {"records", L"IVdxTaskProperties::GetMenuCmds", nullptr, E_FAIL},
        {"display that does not convert", nullptr, L"maybe", DISP_E_TYPEMISMATCH},
    };
    for (const auto& c : cases) {
        // Needed before each case: the last one can only reach its conversion once the faults of
        // the first two are gone.
        Log().ClearFaults();
        if (c.call) Log().Fail(c.call, c.fault);
        if (c.storedDisplay) Seed(L"__menucmd_display", _variant_t(c.storedDisplay));
        EXPECT_EQ(c.fault, Open(TaskTypeConversion)) << c.label;
        // The page stays blank with the edits enabled. None of the conversion defaults appear, so
        // a failed load does not leave the page half filled.
        ExpectShown({false, L"", L"", true}, c.label);
    }
}

// A host that answers S_OK without an array has no records for the task: the page shows the
// type's defaults instead of failing on the missing array's bounds.
TEST_F(MenuCommandPageTest, NullRecordArrayReadsAsNoRecords) {
    Log().Hollow(L"IVdxTaskProperties::GetMenuCmds");
    // Starts as a failure: if Open throws, the assignment never happens and the check on hr fails
    // too.
    HRESULT hr = E_UNEXPECTED;
    EXPECT_NO_THROW(hr = Open(TaskTypePrint));
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    ExpectShown({true, L"Print Files", L"Prints selected documents with FERNHOLD", true}, "null array");
}

TEST_F(MenuCommandPageTest, SaveWritesTheFlagOrRefusesAMissingOrLongMenuText) {
    // One character more than the 255 that are allowed.
    const std::wstring tooLong(256, L'm');
    const struct {
        const char* label;
        bool display;
        std::wstring menuText;
        HRESULT result;
        const wchar_t* message;  // null: none
        // A refused save returns 1, which is S_FALSE. SUCCEEDED accepts that value, so a caller
        // has to compare with S_OK to notice the refusal.
        const wchar_t* written;  // null: nothing written
    } cases[] = {
        {"display with text", true, L"Run", S_OK, nullptr, L"True"},
        {"no display, empty text", false, L"", S_OK, nullptr, L"False"},
        {"display, blank text", true, L"  \t ", 1, L"Please enter menu command.", nullptr},
        {"display, 256 characters", true, tooLong, 1, L"Enter no more than 255 characters.", nullptr},
    };
    for (const auto& c : cases) {
        // The text reaches the page through a stored record and the load, not by typing. Spaces
        // and tabs alone count as missing, but only while the command is displayed.
        TaskState().SetMenuCmds({{3, c.menuText, 0x4001, L"help"}});
        ASSERT_EQ(S_OK, Open(TaskTypeScript)) << c.label;
        mfctest::SetCheck(Page(), IDC_MENUCMD_DISPLAY, c.display);
        // Forgets the calls made so far, so the writes counted below belong to the save.
        Log().Clear();
        mfctest::ModalScript script;
        if (c.message) script.ExpectMessageBox(IDOK, {}, c.message);
        EXPECT_EQ(c.result, page_->SaveSettings(Task())) << c.label;
        EXPECT_TRUE(script.Verify()) << c.label;
        const auto writes = Log().CallsTo(L"IVdxTaskProperties::SetValue");
        if (!c.written) {
            EXPECT_TRUE(writes.empty()) << c.label;
            // A refused save has stored nothing, so there is no value left to check.
            continue;
        }
        const auto stored = Value(L"__menucmd_display");
        // ASSERT ends the test here if the value is absent or not a VT_BOOL, because the next
        // check reads boolVal directly.
        ASSERT_TRUE(stored && stored->vt == VT_BOOL) << c.label << ": " << Describe(stored);
        // Wrapped in std::wstring because == on two wide literals would compare their addresses,
        // not their characters.
        EXPECT_EQ(std::wstring(c.written) == L"True" ? VARIANT_TRUE : VARIANT_FALSE, stored->boolVal)
            << c.label;
        EXPECT_EQ(c.menuText, std::wstring(page_->MenuText()))
            << c.label << ": the field keeps the text as typed";
    }
}

}  // namespace
