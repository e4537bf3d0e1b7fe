// The output file details page: its defaults, what it loads and saves, the used-variable list,
// the examples and the log folder browser.
#include <memory>
#include <string>

#include "ConversionSettingsPageDlg.h"
#include "ModalScript.h"
#include "OutputFileDetailsPageDlg.h"
#include "PathPageIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "FolderBrowser.h"
#include "setup_support.h"

namespace {

using setuptest::SetupPageTest;

constexpr wchar_t kDefaultPattern[] = L"<Path>\\<Filename>_<Extension>_<Configuration>";

class OutputDetailsTest : public SetupPageTest {
  protected:
    // Created and loaded as the setup hook does it, beside a conversion settings page.
    HRESULT Open() {
        // A second Open in one test needs page_.reset() first: this assignment destroys the
        // previous conversion page, and the old details page was given a raw pointer to it.
        conversion_ = std::make_unique<CConversionSettingsPageDlg>(Vault(), Task(), false, Host());
        page_ = std::make_unique<COutputFileDetailsPageDlg>(Vault(), Task(), conversion_.get(), Host());
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function returning HRESULT.
        EXPECT_TRUE(page_->Create(IDD_OUTPUT_FILE_DETAILS, Host()));
        return page_->LoadSettings(Task());
    }
    HWND Page() const { return page_->m_hWnd; }
    std::wstring Get(int id) const { return mfctest::GetText(Page(), id); }

    // A value that is absent or not a string reads as "(none)", so expecting L"" proves that an
    // empty string was really stored. The length comes from the BSTR itself, not from a search for
    // its end.
    std::wstring Text(const wchar_t* name) const {
        const auto value = Value(name);
        return value && value->vt == VT_BSTR ? std::wstring(value->bstrVal, SysStringLen(value->bstrVal))
                                             : L"(none)";
    }
    // Gives VARIANT_TRUE (-1) or VARIANT_FALSE (0) for a stored boolean. The 1 for an absent value
    // or another type equals neither, so both kinds of expectation fail on it.
    int Bool(const wchar_t* name) const {
        const auto value = Value(name);
        return value && value->vt == VT_BOOL ? value->boolVal : 1;
    }

    // Declared before page_ and so destroyed after it: the details page goes first, while the
    // conversion page it was given still exists.
    std::unique_ptr<CConversionSettingsPageDlg> conversion_;
    std::unique_ptr<COutputFileDetailsPageDlg> page_;
};

TEST_F(OutputDetailsTest, NewTaskShowsTheDefaultsAndSavesThem) {
    // Set before Open because the default log path ends in the task's text: "\Logs\" plus "Convert
    // to PDF".
    TaskState().SetTaskText(L"Convert to PDF");
    // With nothing stored the load reports S_FALSE; the tests that seed every value get S_OK.
    EXPECT_EQ(S_FALSE, Open());
    EXPECT_EQ(kDefaultPattern, Get(IDC_OUTDETAILS_PRIMARY_PATH));
    EXPECT_EQ(L"", Get(IDC_OUTDETAILS_SECONDARY_PATH));
    // The default pattern filled with the samples: <Path> gives the vault root, <Filename> "Part",
    // <Extension> "fhdprt" and <Configuration> "Default"; the output format then adds ".pdf".
    EXPECT_EQ(L"Example: " + VaultRoot() + L"\\Part_fhdprt_Default.pdf", Get(IDC_OUTDETAILS_PRIMARY_EXAMPLE));
    // An empty pattern leaves the label alone, without even the extension.
    EXPECT_EQ(L"Example: ", Get(IDC_OUTDETAILS_SECONDARY_EXAMPLE));
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REF_TO_SOURCE));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REPLACE));
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_NEW_VERSION));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_PROMPT_OUTPUT));
    EXPECT_EQ(L"\\Logs\\Convert to PDF", Get(IDC_OUTDETAILS_LOG_PATH));

    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    // The defaults are written out although nobody touched a control, so after the first save the
    // task holds every setting explicitly.
    EXPECT_EQ(L"\\Logs\\Convert to PDF", Text(L"ErrorLogPath"));
    EXPECT_EQ(kDefaultPattern, Text(L"OutputPath"));
    EXPECT_EQ(L"", Text(L"OutputPath2"));
    EXPECT_EQ(VARIANT_FALSE, Bool(L"RefToSource"));
    EXPECT_EQ(VARIANT_TRUE, Bool(L"ReplaceOutput"));
    EXPECT_EQ(VARIANT_TRUE, Bool(L"PromptOutput"));
    // The default pattern has placeholders but no %variable%, so the list is written as an empty
    // string rather than left out.
    EXPECT_EQ(L"", Text(L"UsedVariables"));
}

TEST_F(OutputDetailsTest, StoredValuesAreShownAsStored) {
    // The real root, not <VaultPath>: typed into the edit this text would be rewritten, so it
    // shows whether loading takes the same path.
    const std::wstring stored = VaultRoot() + L"\\Out\\<Filename>";
    Seed(L"ErrorLogPath", _variant_t(L"C:\\Logs"));
    Seed(L"OutputPath", _variant_t(stored.c_str()));
    Seed(L"OutputPath2", _variant_t(L"<Path>\\Copies"));
    Seed(L"RefToSource", _variant_t(L"True"));  // stored as text: converted
    // The three booleans are seeded opposite to the page's defaults, so a control that was not
    // loaded shows up below.
    Seed(L"ReplaceOutput", _variant_t(false));
    Seed(L"PromptOutput", _variant_t(false));
    EXPECT_EQ(S_OK, Open());
    EXPECT_EQ(L"C:\\Logs", Get(IDC_OUTDETAILS_LOG_PATH));
    // Loading rewrites nothing: the vault root stays as stored.
    EXPECT_EQ(stored, Get(IDC_OUTDETAILS_PRIMARY_PATH));
    EXPECT_EQ(L"<Path>\\Copies", Get(IDC_OUTDETAILS_SECONDARY_PATH));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REF_TO_SOURCE));
    // "New version" has no value of its own: it is the other choice to "Replace", checked when
    // ReplaceOutput is false.
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_NEW_VERSION));
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REPLACE));
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_PROMPT_OUTPUT));

    // Shown, the page brings its examples up to date.
    page_->ShowWindow(SW_SHOW);
    // <Path> becomes the vault root here too, and ".pdf" follows the last folder name because the
    // pattern ends there: "<Path>\Copies" gives root + "\Copies.pdf".
    EXPECT_EQ(L"Example: " + VaultRoot() + L"\\Copies.pdf", Get(IDC_OUTDETAILS_SECONDARY_EXAMPLE));
}

TEST_F(OutputDetailsTest, LongTextsLoadAndSaveWhole) {
    // Three characters plus steps of five end at 40003, and the pattern at 40013. Both are past
    // 32767, the text limit an edit control has by default, so a cut on loading or saving would
    // show.
    std::wstring folder = L"C:\\";
    while (folder.size() < 40000) folder += L"Logs\\";
    const std::wstring pattern = folder + L"<Filename>";
    Seed(L"ErrorLogPath", _variant_t(folder.c_str()));
    Seed(L"OutputPath", _variant_t(pattern.c_str()));
    Seed(L"OutputPath2", _variant_t(pattern.c_str()));
    Open();
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(folder, Text(L"ErrorLogPath"));
    EXPECT_EQ(pattern, Text(L"OutputPath"));
    EXPECT_EQ(pattern, Text(L"OutputPath2"));
}

TEST_F(OutputDetailsTest, FailedReadStopsTheLoadAndKeepsTheDefaults) {
    // Each check box value is the opposite of its default. Had the load gone on past the failing
    // read, the expectations on the boxes would not hold.
    Seed(L"RefToSource", _variant_t(true));
    Seed(L"PromptOutput", _variant_t(false));
    Seed(L"ReplaceOutput", _variant_t(false));
    // The last argument picks the call that fails: two reads succeed and the third returns the
    // error.
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 3);  // OutputPath2
    EXPECT_EQ(E_ACCESSDENIED, Open());
    // The failing call is counted as well; a fourth would mean that the load went on.
    EXPECT_EQ(3u, Log().CallsTo(L"IVdxTaskProperties::GetValue").size());
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REF_TO_SOURCE));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_REPLACE));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_OUTDETAILS_PROMPT_OUTPUT));
}

// The controls of a page whose load failed hold defaults, not the task's values: saving them
// would overwrite what the task has.
TEST_F(OutputDetailsTest, PageWhoseLoadFailedDoesNotSave) {
    Seed(L"OutputPath", _variant_t(L"D:\\Kept"));
    Seed(L"PromptOutput", _variant_t(false));
    // The very first read fails, so no control has received a value from the task.
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 1);
    EXPECT_EQ(E_ACCESSDENIED, Open());
    // The save returns the error of the failed load instead of a success that would hide that
    // nothing was written.
    EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
    EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
    EXPECT_EQ(L"D:\\Kept", Text(L"OutputPath"));
    // Destroyed before the second Open, which replaces the conversion page this one was given.
    page_.reset();

    // A value that does not convert fails the load as well.
    Log().ClearFaults();
    // Text is accepted for a boolean only if it converts: "True" does in the test above, "perhaps"
    // does not.
    Seed(L"RefToSource", _variant_t(L"perhaps"));
    // A failing read comes back as an HRESULT, but a failing conversion is thrown as _com_error,
    // so a caller of LoadSettings has to handle both.
    try {
        Open();
        ADD_FAILURE() << "a value that does not convert must be raised";
    } catch (const _com_error& error) {
        // Open assigned page_ before LoadSettings threw, so the page still exists here and has
        // kept the error for its save.
        EXPECT_EQ(error.Error(), page_->SaveSettings(Task()));
    }
    EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
    // Still the seeded false. The control's default is true, so a save from the unloaded page
    // would have changed it.
    EXPECT_EQ(VARIANT_FALSE, Bool(L"PromptOutput"));
}

TEST_F(OutputDetailsTest, FailedWriteStopsTheSave) {
    Open();
    // The second write fails, so one value has been written by then: a save that fails midway can
    // leave the task partly updated.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 2);  // OutputPath
    EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
    EXPECT_EQ(2u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_EQ(L"(none)", Text(L"OutputPath"));
}

TEST_F(OutputDetailsTest, UsedVariablesListWhatThePatternsUseNow) {
    Model().AddVariable(L"Project");
    // Differs from the first only in case, yet counts as a variable of its own.
    Model().AddVariable(L"project");
    Model().AddVariable(L"Material");
    Open();
    // Uses project and Project; "Material" stands here without percent signs and does not count.
    mfctest::SetText(Page(), IDC_OUTDETAILS_PRIMARY_PATH, L"<Path>\\%project%\\Material_%Project%");
    mfctest::SetText(Page(), IDC_OUTDETAILS_SECONDARY_PATH, L"%Material%\\%Project%");
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    // The order is the vault's, not that of the patterns, and Project is listed once although both
    // patterns use it.
    EXPECT_EQ(L"Project,project,Material", Text(L"UsedVariables"));

    // Taken out of the patterns, a variable leaves the list at the next save.
    mfctest::SetText(Page(), IDC_OUTDETAILS_SECONDARY_PATH, L"");
    // The list is built afresh from the current texts, so Material goes: what is left of it in the
    // primary path is only a plain word.
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(L"Project,project", Text(L"UsedVariables"));
    mfctest::SetText(Page(), IDC_OUTDETAILS_PRIMARY_PATH, L"<Path>\\Material");
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(L"", Text(L"UsedVariables"));
}

TEST_F(OutputDetailsTest, TypedVaultRootBecomesThePlaceholder) {
    Open();
    std::wstring lower = VaultRoot();
    // Lower-cased in place to show that the root is recognised whatever its case.
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    // Setting the text notifies the page as typing does; its handler rewrites the root and
    // refreshes the example, with no save or further click needed.
    mfctest::SetText(Page(), IDC_OUTDETAILS_SECONDARY_PATH, lower + L"\\Copies\\<Filename>");
    EXPECT_EQ(L"<VaultPath>\\Copies\\<Filename>", Get(IDC_OUTDETAILS_SECONDARY_PATH));
    EXPECT_EQ(L"Example: " + VaultRoot() + L"\\Copies\\Part.pdf", Get(IDC_OUTDETAILS_SECONDARY_EXAMPLE));
    // Only the edit that changed is rewritten.
    EXPECT_EQ(kDefaultPattern, Get(IDC_OUTDETAILS_PRIMARY_PATH));
}

TEST_F(OutputDetailsTest, FolderBrowserGivesTheChosenFolderAndChangesNothingWhenItFailsOrIsCancelled) {
    Open();
    const std::wstring before = Get(IDC_OUTDETAILS_LOG_PATH);
    {
        // The client's browser that cannot be shown: its error text, nothing else.
        Log().Fail(L"IVdxVault5::BrowseForFolder", E_FAIL);
        // The script has to be in place before the click, because the click does not return until
        // the box it opens has been closed.
        mfctest::ModalScript script;
        script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration");
        mfctest::Click(Page(), IDC_OUTDETAILS_LOG_BROWSE);
        EXPECT_TRUE(script.Verify());
    }
    EXPECT_EQ(before, Get(IDC_OUTDETAILS_LOG_PATH));
    const auto calls = Log().CallsTo(L"IVdxVault5::BrowseForFolder");
    // Fatal, since calls[0] is read next.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"Select a folder:", calls[0].args);
    // Without this the next click would fail in the same way and the browser would not open.
    Log().ClearFaults();

    {
        // Cancelled in the browser.
        mfctest::ModalScript script;
        // No action is given, only the button that ends the dialog.
        script.ExpectDialog(standin::kFolderBrowserCaption, {}, IDCANCEL);
        mfctest::Click(Page(), IDC_OUTDETAILS_LOG_BROWSE);
        EXPECT_TRUE(script.Verify());
    }
    EXPECT_EQ(before, Get(IDC_OUTDETAILS_LOG_PATH));

    // A folder chosen: its absolute local path.
    const long logs = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Logs");
    mfctest::ModalScript script;
    // The callback runs while the browser is open and selects the folder by its id; IDOK then
    // closes the dialog with that selection.
    script.ExpectDialog(standin::kFolderBrowserCaption,
                        [&](HWND dialog) { EXPECT_TRUE(standin::SelectBrowsedFolder(dialog, logs)); }, IDOK);
    mfctest::Click(Page(), IDC_OUTDETAILS_LOG_BROWSE);
    EXPECT_TRUE(script.Verify()) << setuptest::Narrow(script.Summary());
    // The log path keeps the real root: unlike in the output patterns, it is not turned into
    // <VaultPath>.
    EXPECT_EQ(VaultRoot() + L"\\Logs", Get(IDC_OUTDETAILS_LOG_PATH));
}

}  // namespace
