// The conversion settings page at launch, on the task instance: it offers only what the stored
// values leave to the user, and the launch hook offers the page only when something is left.
#include <map>
#include <string>

#include "ModalScript.h"
#include "PathPatterns.h"
#include "conversion_fixture.h"

namespace conversiontest {
namespace {

using setuptest::Describe;

// The 3D PDF sub-pages' controls.
constexpr int kPart3DViews = 463;

class LaunchPageTest : public ConversionPageTest {
  protected:
    // A launch where nothing is left to the user; each test opens up what it looks at.
    // withPrompt false leaves PromptOutput absent.
    void SeedFixedTask(long format, bool withPrompt = true) {
        SeedLaunch(L"FileFormat", _variant_t(format, VT_I4));
        if (withPrompt) SeedLaunch(L"PromptOutput", _variant_t(false));
        SeedLaunch(L"SourceRefs", _variant_t(2L, VT_I4));
        SeedLaunch(L"OutputConfs", _variant_t(2L, VT_I4));
        SeedLaunch(L"FileConfs", _variant_t(4L, VT_I4));
        SeedLaunch(L"OutputSheets", _variant_t(2L, VT_I4));
        SeedLaunch(L"FileSheets", _variant_t(4L, VT_I4));
        SeedLaunch(L"AsmThemeAndViewsChecks", _variant_t(4L, VT_I4));
        SeedLaunch(L"PartThemeAndViewsChecks", _variant_t(4L, VT_I4));
    }
    HWND AsmPage() const { return ChildDialog(PageWindow(), IDD_ASM_TEMPLATE); }
    HWND PartPage() const { return ChildDialog(PageWindow(), IDD_PART_TEMPLATE); }
    long LaunchNumber(const wchar_t* name) const {
        const auto value = LaunchValue(name);
        return value && value->vt == VT_I4 ? value->lVal : -1;
    }
};

TEST_F(LaunchPageTest, TheFormatListHasNoPromptAndNothingSelected) {
    CConversionSettingsPageDlg page(Vault(), TaskOf(true), true, Host());
    ASSERT_TRUE(page.Create(IDD_CONVERSION_SETTINGS, Host()));
    const auto formats = mfctest::ComboItems(page.m_hWnd, IDC_CONVSET_FORMAT);
    ASSERT_EQ(23u, formats.size());
    EXPECT_EQ(L"3D PDF - MBD (*.pdf)", formats[0]);
    EXPECT_EQ(CB_ERR, SendMessageW(page.m_hWnd, WM_USER + 102, 0, 0));
    EXPECT_EQ(-1, page.SelectedFormat());
}

// What each stored value leaves to the user, and whether the page is then offered at all.
TEST_F(LaunchPageTest, OffersOnlyWhatTheTaskLeavesToTheUser) {
    struct Case {
        const char* what;
        std::map<std::wstring, _variant_t> values;  // over a task that leaves nothing
        bool offered;
        int shown;                       // the control that tells the choice is there (0: none)
        std::vector<std::wstring> tabs;  // when they are shown
        bool withPrompt = true;
    };
    const Case cases[] = {
        {"nothing", {}, false, 0, {}},
        {"the format", {{L"FileFormat", _variant_t(0L, VT_I4)}}, true, IDC_CONVSET_FORMAT, {}},
        {"the output path", {{L"PromptOutput", _variant_t(true)}}, true, IDC_CONVSET_PATH, {}},
        {"the output path, by default", {}, true, IDC_CONVSET_PATH, {}, false},
        {"the references", {{L"SourceRefs", _variant_t(6L, VT_I4)}}, true, IDC_CONVSET_REFS_LATEST, {}},
        {"the configurations",
         {{L"OutputConfs", _variant_t(3L, VT_I4)}},
         true,
         IDC_CONVSET_OUTPUT_TABS,
         {L"Configurations"}},
        {"the sheets",
         {{L"OutputSheets", _variant_t(5L, VT_I4)}},
         true,
         IDC_CONVSET_OUTPUT_TABS,
         {L"Sheets"}},
        {"both",
         {{L"OutputConfs", _variant_t(3L, VT_I4)}, {L"OutputSheets", _variant_t(3L, VT_I4)}},
         true,
         IDC_CONVSET_OUTPUT_TABS,
         {L"Configurations", L"Sheets"}},
        {"only the multi-configuration file choice",
         {{L"FileFormat", _variant_t(10L, VT_I4)}, {L"FileConfs", _variant_t(5L, VT_I4)}},
         false,
         IDC_CONVSET_OUTPUT_TABS,
         {L"Configurations"}},
        {"a file choice the format does not have", {{L"FileConfs", _variant_t(5L, VT_I4)}}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewLaunchTask();
        SeedFixedTask(18, c.withPrompt);
        for (const auto& [name, value] : c.values) SeedLaunch(name.c_str(), value);
        Open(true, 8);
        EXPECT_EQ(c.offered, Page().HasUserChoices());
        for (int id :
             {IDC_CONVSET_FORMAT, IDC_CONVSET_PATH, IDC_CONVSET_REFS_LATEST, IDC_CONVSET_OUTPUT_TABS})
            EXPECT_EQ(id == c.shown, mfctest::IsShown(PageWindow(), id)) << "control " << id;
        EXPECT_FALSE(mfctest::IsShown(PageWindow(), IDC_CONVSET_REFS_USER));
        if (c.shown == IDC_CONVSET_OUTPUT_TABS) {
            EXPECT_EQ(c.tabs, TabTexts(PageWindow(), IDC_CONVSET_OUTPUT_TABS));
        }
    }
}

// A page offered for its output path alone gives the tabs no room: it is shorter, by the tab
// control, than the same page that also offers the Configurations tab.
TEST_F(LaunchPageTest, NoTabLeftFoldsTheTabGroup) {
    const auto height = [](HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect.bottom - rect.top;
    };
    SeedFixedTask(18);
    SeedLaunch(L"PromptOutput", _variant_t(true));
    Open(true, 8);
    const int withoutTabs = height(PageWindow());
    NewLaunchTask();
    SeedFixedTask(18);
    SeedLaunch(L"PromptOutput", _variant_t(true));
    SeedLaunch(L"OutputConfs", _variant_t(3L, VT_I4));
    Open(true, 8);
    EXPECT_EQ(height(GetDlgItem(PageWindow(), IDC_CONVSET_OUTPUT_TABS)), height(PageWindow()) - withoutTabs);
}

TEST_F(LaunchPageTest, AStoredFormatIsKeptAndThePromptSelectsTheFirst) {
    SeedFixedTask(0);
    Open(true);
    EXPECT_EQ(0, mfctest::ComboSelection(PageWindow(), IDC_CONVSET_FORMAT));
    EXPECT_EQ(1, Page().SelectedFormat());
    ChooseFormat(18);
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    EXPECT_EQ(18, LaunchNumber(L"FileFormat"));
    EXPECT_EQ(2, LaunchNumber(L"SourceRefs"));  // 241 is hidden and keeps its loaded state
}

// Tabs map to their sub-pages by identity: a Sheets tab alone shows and edits the sheets page.
TEST_F(LaunchPageTest, ASheetsTabAloneShowsTheSheetsPage) {
    SeedFixedTask(18);
    SeedLaunch(L"OutputSheets", _variant_t(3L, VT_I4));
    Open(true);
    ASSERT_EQ(std::vector<std::wstring>{L"Sheets"}, TabTexts(PageWindow(), IDC_CONVSET_OUTPUT_TABS));
    EXPECT_TRUE(HasVisibleStyle(Sheets()));
    EXPECT_FALSE(HasVisibleStyle(Confs()));
    mfctest::Notify(PageWindow(), IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGING);
    mfctest::Notify(PageWindow(), IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGE);
    EXPECT_TRUE(HasVisibleStyle(Sheets()));
    EXPECT_FALSE(HasVisibleStyle(Confs()));
    mfctest::ChooseRadio(Sheets(), IDC_SHEETS_NAMED);
    mfctest::SetText(Sheets(), IDC_SHEETS_NAME, L"Cover*");
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    EXPECT_EQ(9, LaunchNumber(L"OutputSheets"));
    EXPECT_EQ(2, LaunchNumber(L"OutputConfs"));
}

TEST_F(LaunchPageTest, TwoTabsSwitchTheirPages) {
    SeedFixedTask(18);
    SeedLaunch(L"OutputConfs", _variant_t(3L, VT_I4));
    SeedLaunch(L"OutputSheets", _variant_t(3L, VT_I4));
    Open(true);
    EXPECT_TRUE(HasVisibleStyle(Confs()));
    EXPECT_FALSE(HasVisibleStyle(Sheets()));
    mfctest::Notify(PageWindow(), IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGING);
    SendDlgItemMessageW(PageWindow(), IDC_CONVSET_OUTPUT_TABS, TCM_SETCURSEL, 1, 0);
    mfctest::Notify(PageWindow(), IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGE);
    EXPECT_FALSE(HasVisibleStyle(Confs()));
    EXPECT_TRUE(HasVisibleStyle(Sheets()));
}

// A file choice the user may not change stays out of sight, also when the format has it.
TEST_F(LaunchPageTest, AFixedFileChoiceStaysHidden) {
    SeedFixedTask(10);
    SeedLaunch(L"OutputConfs", _variant_t(3L, VT_I4));
    Open(true);
    EXPECT_TRUE(mfctest::IsShown(Confs(), IDC_CONFS_ALL));
    EXPECT_FALSE(mfctest::IsShown(Confs(), IDC_CONFS_ALL_IN_ONE));
    mfctest::ChooseRadio(Confs(), IDC_CONFS_LAST);
    mfctest::ChooseRadio(Confs(), IDC_CONFS_ALL);
    EXPECT_FALSE(mfctest::IsShown(Confs(), IDC_CONFS_ALL_IN_ONE));
    EXPECT_FALSE(mfctest::IsShown(Confs(), IDC_CONFS_FILE_USER));
}

TEST_F(LaunchPageTest, TellsTheParentOfEveryFormatChange) {
    SeedFixedTask(0);
    Open(true);
    const int afterLoad = FormatChangedMessages();
    EXPECT_GE(afterLoad, 1);
    ChooseFormat(5);
    EXPECT_EQ(afterLoad + 1, FormatChangedMessages());
}

// A stored output path of any length loads and saves whole.
TEST_F(LaunchPageTest, ALongOutputPathLoadsAndSavesWhole) {
    const std::wstring path = L"C:\\Out\\" + std::wstring(6000, L'x') + L"\\<Filename>";
    SeedFixedTask(18);
    SeedLaunch(L"PromptOutput", _variant_t(true));
    SeedLaunch(L"OutputPath", _variant_t(path.c_str()));
    Open(true);
    SeedLaunch(L"OutputPath", _variant_t(L""));
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    const auto saved = LaunchValue(L"OutputPath");
    ASSERT_TRUE(saved && saved->vt == VT_BSTR) << Describe(saved);
    EXPECT_EQ(path.size(), SysStringLen(saved->bstrVal));
    EXPECT_EQ(path, std::wstring(saved->bstrVal, SysStringLen(saved->bstrVal)));
}

// The used variables are those of the patterns as saved, each once, in the vault's order.
TEST_F(LaunchPageTest, TheUsedVariablesFollowThePatternsOfEachSave) {
    for (const wchar_t* name : {L"Project", L"Material", L"Number", L"Unused"}) Model().AddVariable(name);
    SeedFixedTask(18);
    SeedLaunch(L"PromptOutput", _variant_t(true));
    SeedLaunch(L"OutputPath", _variant_t(L"C:\\%Number%\\%Project%_%material%_Material"));
    SeedLaunch(L"OutputPath2", _variant_t(L"%Number%\\%Material%"));
    Open(true);
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    EXPECT_EQ(L"Project,Material,Number", std::wstring(LaunchValue(L"UsedVariables")->bstrVal));
    SeedLaunch(L"OutputPath2", _variant_t(L""));
    mfctest::SetText(PageWindow(), IDC_CONVSET_PATH, L"C:\\%Unused%");
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    EXPECT_EQ(L"Unused", std::wstring(LaunchValue(L"UsedVariables")->bstrVal));
}

// ---- The 3D PDF tabs at launch

class PdfLaunchTest : public LaunchPageTest {};

// With only parts selected, the Part tab alone shows the part page and its edits go to the part values.
TEST_F(PdfLaunchTest, OnlyPartsShowThePartPageUnderPart) {
    SeedFixedTask(1);
    SeedLaunch(L"AsmThemeAndViewsChecks", _variant_t(9L, VT_I4));
    SeedLaunch(L"PartThemeAndViewsChecks", _variant_t(9L, VT_I4));
    Open(true, 8);
    EXPECT_TRUE(Page().HasUserChoices());
    ASSERT_EQ(std::vector<std::wstring>{L"Part"}, TabTexts(PageWindow(), IDC_CONVSET_3DPDF_TABS));
    ShowWindow(PageWindow(), SW_SHOW);
    mfctest::Notify(PageWindow(), IDC_CONVSET_3DPDF_TABS, TCN_SELCHANGE);
    EXPECT_TRUE(HasVisibleStyle(PartPage()));
    EXPECT_FALSE(HasVisibleStyle(AsmPage()));
    mfctest::Click(PartPage(), kPart3DViews);
    ASSERT_EQ(S_OK, Page().SaveSettings(TaskOf(true)));
    EXPECT_EQ(13, LaunchNumber(L"PartThemeAndViewsChecks"));
    EXPECT_EQ(9, LaunchNumber(L"AsmThemeAndViewsChecks"));
}

// No choice is offered for a kind of document the selection does not hold.
TEST_F(PdfLaunchTest, NoChoiceForAKindNotSelected) {
    struct Case {
        const char* what;
        long asmChecks, partChecks;
        DWORD kinds;
        bool offered;
        std::vector<std::wstring> tabs;
    };
    const Case cases[] = {
        {"part choice, assemblies selected", 4, 1, 4, false, {}},
        {"assembly choice, parts selected", 8, 4, 8, false, {}},
        {"both choices, assemblies selected", 9, 9, 4, true, {L"Assembly"}},
        {"both choices, drawings selected", 9, 9, 16, false, {}},
        {"both choices, both selected", 9, 9, 12, true, {L"Assembly", L"Part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewLaunchTask();
        SeedFixedTask(1);
        SeedLaunch(L"AsmThemeAndViewsChecks", _variant_t(c.asmChecks, VT_I4));
        SeedLaunch(L"PartThemeAndViewsChecks", _variant_t(c.partChecks, VT_I4));
        Open(true, c.kinds);
        EXPECT_EQ(c.offered, Page().HasUserChoices());
        EXPECT_EQ(c.offered, mfctest::IsShown(PageWindow(), IDC_CONVSET_3DPDF_TABS));
        if (c.offered) {
            EXPECT_EQ(c.tabs, TabTexts(PageWindow(), IDC_CONVSET_3DPDF_TABS));
        }
    }
}

TEST_F(PdfLaunchTest, LeavingATabWithoutViewsAsks) {
    Seed(L"FileFormat", _variant_t(1L, VT_I4));
    Seed(L"AsmThemeAndViewsChecks", _variant_t(2L, VT_I4));  // primary views, none chosen
    Open(false);
    for (int answer : {IDNO, IDYES}) {
        mfctest::ModalScript script;
        script.ExpectMessageBox(answer, L"FERNHOLD QDV Administration",
                                L"Are you sure you don't want to specify view(s) to publish at this time?");
        EXPECT_EQ(answer == IDYES ? 0 : 1, SendMessageW(PageWindow(), WM_USER + 101, 0, 0));
        EXPECT_TRUE(script.Verify());
    }
}

}  // namespace
}  // namespace conversiontest
