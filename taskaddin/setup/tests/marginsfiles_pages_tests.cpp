// The margins page and the files page of a print task: their values through the controls and back
// into the task values, what a new task shows, and what a failing host call leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilesDlg.h"
#include "FolderBrowser.h"
#include "ForwardingVault.h"
#include "MarginsDlg.h"
#include "MarginsFilesIds.h"
#include "MenuScriptIds.h"
#include "ModalScript.h"
#include "SetupResources.h"
#include "TaskValues.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

using mfctest::GetText;
using mfctest::IsChecked;
using mfctest::IsEnabled;

// Grouped by section because each section has its own radio choice, and choosing one enables only
// that section's edits.
constexpr int kMarginEdits[] = {IDC_MARGINS_TOP, IDC_MARGINS_BOTTOM, IDC_MARGINS_LEFT, IDC_MARGINS_RIGHT};
constexpr int kHeaderEdits[] = {IDC_MARGINS_HEADER_LEFT, IDC_MARGINS_HEADER_CENTER, IDC_MARGINS_HEADER_RIGHT};
constexpr int kFooterEdits[] = {IDC_MARGINS_FOOTER_LEFT, IDC_MARGINS_FOOTER_CENTER, IDC_MARGINS_FOOTER_RIGHT};

// Makes a stored value comparable as text. An absent value gives "(absent)" and one of another
// type "(not text)", so a wrong result fails with a readable message instead of dereferencing
// nothing. The length comes from SysStringLen, so a null character inside the text does not cut it
// short.
std::wstring Text(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR) return L"(" + std::wstring(value ? L"not text" : L"absent") + L")";
    return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

class MarginsPageTest : public SetupPageTest {
  protected:
    // A page made and loaded as the setup hook makes it.
    CMarginsDlg& Open() {
        // The assignment destroys the page of an earlier Open before the new window is created, so
        // a test can call Open again to act as a second setup on the same task.
        page_ = std::make_unique<CMarginsDlg>();
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A failed Create
        // is therefore recorded while the load still runs.
        EXPECT_TRUE(page_->Create(IDD_MARGINS_PAGE, Host()));
        loaded_ = page_->LoadSettings(Task());
        return *page_;
    }
    HWND Page() const { return page_->m_hWnd; }
    // Counts the logged calls since the last Log().Clear(). A call that was made to fail counts
    // too.
    size_t Writes() const { return Log().CallsTo(L"IVdxTaskProperties::SetValue").size(); }

    std::unique_ptr<CMarginsDlg> page_;
    // Starts as a failure, so a test that reads it before Open cannot take it for a successful
    // load.
    HRESULT loaded_ = E_UNEXPECTED;
};

TEST_F(MarginsPageTest, ANewTaskAsksAtLaunchWithEveryValueEditDisabled) {
    Open();
    // S_FALSE is a success code. It marks a load that found nothing stored, where a load with
    // stored values gives S_OK.
    EXPECT_EQ(S_FALSE, loaded_);
    for (int id : {IDC_MARGINS_PROMPT, IDC_MARGINS_HEADER_PROMPT, IDC_MARGINS_FOOTER_PROMPT})
        EXPECT_TRUE(IsChecked(Page(), id)) << id;
    for (int id : kMarginEdits) {
        // The margins already show a number while they are disabled, not an empty edit.
        EXPECT_EQ(L"0", GetText(Page(), id)) << id;
        EXPECT_FALSE(IsEnabled(Page(), id)) << id;
    }
    for (int id : kHeaderEdits) EXPECT_FALSE(IsEnabled(Page(), id)) << id;
    for (int id : kFooterEdits) EXPECT_FALSE(IsEnabled(Page(), id)) << id;
    // Only the edits are disabled; the label and the unit beside them stay enabled.
    EXPECT_TRUE(IsEnabled(Page(), IDC_MARGINS_TOP_LABEL));
    EXPECT_TRUE(IsEnabled(Page(), IDC_MARGINS_TOP_UNIT));
}

TEST_F(MarginsPageTest, ValuesRoundTripThroughTheControls) {
    Open();
    mfctest::ChooseRadio(Page(), IDC_MARGINS_ALWAYS);
    // The three choices are independent: with the margins set to always, their edits open while
    // the header edits stay closed.
    for (int id : kMarginEdits) EXPECT_TRUE(IsEnabled(Page(), id)) << id;
    for (int id : kHeaderEdits) EXPECT_FALSE(IsEnabled(Page(), id)) << id;
    mfctest::SetText(Page(), IDC_MARGINS_TOP, L"12.5");
    // The blanks around the number are accepted and dropped: the save below stores 7.0.
    mfctest::SetText(Page(), IDC_MARGINS_BOTTOM, L" 7 ");
    mfctest::SetText(Page(), IDC_MARGINS_LEFT, L"0.25");
    mfctest::SetText(Page(), IDC_MARGINS_RIGHT, L"30");
    mfctest::ChooseRadio(Page(), IDC_MARGINS_HEADER_ALWAYS);
    mfctest::SetText(Page(), IDC_MARGINS_HEADER_LEFT, L"Drawing\r\n&[File]");
    mfctest::SetText(Page(), IDC_MARGINS_HEADER_RIGHT, L"Page &[Page]");
    // A section's texts are kept and saved also when it is switched off.
    mfctest::ChooseRadio(Page(), IDC_MARGINS_FOOTER_ALWAYS);
    mfctest::SetText(Page(), IDC_MARGINS_FOOTER_CENTER, L"Confidential");
    mfctest::ChooseRadio(Page(), IDC_MARGINS_FOOTER_NONE);
    // Choosing none closes the edits again, but the text typed while they were open must still
    // reach the save.
    for (int id : kFooterEdits) EXPECT_FALSE(IsEnabled(Page(), id)) << id;
    // UpdateData(TRUE) validates the controls and carries them into the page's members, so it has
    // to succeed before the save is checked.
    ASSERT_TRUE(page_->UpdateData(TRUE));
    ASSERT_EQ(S_OK, page_->SaveSettings(Task()));

    // Three types, four margins and six header and footer texts make 13 writes. Values that were
    // left as they were are written too.
    EXPECT_EQ(13u, Writes());
    EXPECT_EQ(VT_I4, Value(L"__printer_margintype")->vt);
    EXPECT_EQ(2, Value(L"__printer_margintype")->lVal);
    EXPECT_EQ(2, Value(L"__printer_headertype")->lVal);
    EXPECT_EQ(0, Value(L"__printer_footertype")->lVal);
    EXPECT_EQ(VT_R4, Value(L"__printer_margintop")->vt);
    // Exact comparison is sound here, because 12.5, 7, 0.25 and 30 can all be held in a float
    // without rounding.
    EXPECT_EQ(12.5f, Value(L"__printer_margintop")->fltVal);
    EXPECT_EQ(7.0f, Value(L"__printer_marginbottom")->fltVal);
    EXPECT_EQ(0.25f, Value(L"__printer_marginleft")->fltVal);
    EXPECT_EQ(30.0f, Value(L"__printer_marginright")->fltVal);
    EXPECT_EQ(L"Drawing\r\n&[File]", Text(Value(L"__printer_headerleft")));
    // An edit left blank is stored as an empty text. A skipped write would read "(absent)" here.
    EXPECT_EQ(L"", Text(Value(L"__printer_headercenter")));
    EXPECT_EQ(L"Page &[Page]", Text(Value(L"__printer_headerright")));
    EXPECT_EQ(L"Confidential", Text(Value(L"__printer_footercenter")));

    // A second setup shows what the first stored.
    Open();
    EXPECT_EQ(S_OK, loaded_);
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_ALWAYS));
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_HEADER_ALWAYS));
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_FOOTER_NONE));
    // The stored float comes back as it was typed, without padding zeros.
    EXPECT_EQ(L"12.5", GetText(Page(), IDC_MARGINS_TOP));
    EXPECT_EQ(L"0.25", GetText(Page(), IDC_MARGINS_LEFT));
    EXPECT_TRUE(IsEnabled(Page(), IDC_MARGINS_TOP));
    EXPECT_EQ(L"Drawing\r\n&[File]", GetText(Page(), IDC_MARGINS_HEADER_LEFT));
    EXPECT_EQ(L"Confidential", GetText(Page(), IDC_MARGINS_FOOTER_CENTER));
}

// Each stored value is converted to the type the page needs: the text "2" selects always, the
// double 0.0 selects none, and the integers 10 and 17 show as plain digits. The footer type is not
// seeded, so the footer stays at its prompt default while the load still gives S_OK.
TEST_F(MarginsPageTest, StoredValuesOfOtherTypesAreConverted) {
    Seed(L"__printer_margintype", _variant_t(L"2"));
    Seed(L"__printer_headertype", _variant_t(0.0));
    Seed(L"__printer_margintop", _variant_t(10L, VT_I4));
    Seed(L"__printer_marginleft", _variant_t(L"4.5"));
    Seed(L"__printer_footerright", _variant_t(17L, VT_I4));
    Open();
    EXPECT_EQ(S_OK, loaded_);
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_ALWAYS));
    EXPECT_TRUE(IsEnabled(Page(), IDC_MARGINS_TOP));
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_HEADER_NONE));
    EXPECT_TRUE(IsChecked(Page(), IDC_MARGINS_FOOTER_PROMPT));
    EXPECT_EQ(L"10", GetText(Page(), IDC_MARGINS_TOP));
    EXPECT_EQ(L"4.5", GetText(Page(), IDC_MARGINS_LEFT));
    EXPECT_EQ(L"17", GetText(Page(), IDC_MARGINS_FOOTER_RIGHT));
}

TEST_F(MarginsPageTest, AMarginThatIsNoNumberIsRefused) {
    Open();
    mfctest::ChooseRadio(Page(), IDC_MARGINS_ALWAYS);
    // A decimal comma, plain letters, a number beyond the largest float (about 3.4e38) and an
    // empty edit are all refused with the same message.
    for (const wchar_t* text : {L"12,5", L"abc", L"1e99", L""}) {
        SCOPED_TRACE(Narrow(text));
        mfctest::SetText(Page(), IDC_MARGINS_BOTTOM, text);
        mfctest::ModalScript script;
        // The answer has to be scripted before UpdateData, because the message box is modal and
        // holds the call until it is closed.
        script.ExpectMessageBox(IDOK, {}, L"Please enter a number.");
        EXPECT_FALSE(page_->UpdateData(TRUE));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
}

// A write that fails is told to the user and ends the save with its failure, whichever value it is.
TEST_F(MarginsPageTest, AFailedWriteIsReportedAndFailsTheSave) {
    // nth is the position of the failing write within one save. The types are written first (1 to
    // 3), then the margins (4 to 7), then the texts (8 to 13), so the cases reach into each group
    // and include both ends.
    struct Case {
        const char* name;
        int nth;
    };
    for (const Case& c : {Case{"the margin type", 1}, Case{"the footer type", 3}, Case{"a margin", 5},
                          Case{"a header text", 9}, Case{"the last text", 13}}) {
        SCOPED_TRACE(c.name);
        Open();
        // Dropping the earlier calls makes Writes() count this save alone.
        Log().Clear();
        Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, c.nth);
        mfctest::ModalScript script;
        script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration", L"Access denied.");
        EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        // The failing call is logged as well, so a save that stops there shows exactly nth writes.
        // With nth 5, that is four stored values and the failed one.
        EXPECT_EQ(static_cast<size_t>(c.nth), Writes()) << "writes went on after the failure";
        // Removes the fault so that it does not carry over into the next case's page.
        Log().ClearFaults();
    }
}

TEST_F(MarginsPageTest, APageWhoseLoadFailedWritesNothingOverTheStoredValues) {
    Seed(L"__printer_margintype", _variant_t(2L, VT_I4));
    Seed(L"__printer_margintop", _variant_t(8.0f));
    // The three types are read before the margins, which makes the top margin the fourth read.
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 4);  // the top margin
    Open();
    Log().ClearFaults();
    EXPECT_EQ(E_ACCESSDENIED, loaded_);
    // The stored 8 must not show, because its read failed.
    EXPECT_EQ(L"0", GetText(Page(), IDC_MARGINS_TOP)) << "the controls were refreshed";
    Log().Clear();
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration", L"Access denied.");
    // No fault is set any more, so this error can only come from the page itself: it remembers
    // that its load failed and answers the save with the same code. Otherwise the values it shows
    // would replace the stored ones.
    EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(0u, Writes());
    EXPECT_EQ(8.0f, Value(L"__printer_margintop")->fltVal);
}

class FilesPageTest : public SetupPageTest {
  protected:
    // Without an argument the page gets the fixture's vault. A vault passed in has to outlive the
    // page, since it is handed over as a plain pointer.
    CFilesDlg& Open(IVdxVault5* vault = nullptr) {
        page_ = std::make_unique<CFilesDlg>(vault ? vault : Vault(), Task());
        EXPECT_TRUE(page_->Create(IDD_FILES_PAGE, Host()));
        loaded_ = page_->LoadSettings(Task());
        return *page_;
    }
    HWND Page() const { return page_->m_hWnd; }
    // Browses to the folder and answers the browser with OK.
    void BrowseTo(long folderId) {
        // The script is set up first because the browser is modal: the folder is selected and OK
        // pressed while Click is still running.
        mfctest::ModalScript script;
        script.ExpectDialog(standin::kFolderBrowserCaption,
                            [&](HWND dialog) { EXPECT_TRUE(standin::SelectBrowsedFolder(dialog, folderId)); }, IDOK);
        mfctest::Click(Page(), IDC_FILES_LOG_BROWSE);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }

    std::unique_ptr<CFilesDlg> page_;
    HRESULT loaded_ = E_UNEXPECTED;
};

TEST_F(FilesPageTest, ANewTaskShowsTheDefaultsAndTheValuesRoundTrip) {
    // The default log folder is built from the task's text, so the text has to be set before the
    // page loads.
    TaskState().SetTaskText(L"Print drawings");
    Open();
    EXPECT_EQ(S_FALSE, loaded_);
    EXPECT_TRUE(IsChecked(Page(), IDC_FILES_SHOW_DIALOG));
    EXPECT_TRUE(IsChecked(Page(), IDC_FILES_AUTOSELECT_DRAWINGS));
    EXPECT_TRUE(IsChecked(Page(), IDC_FILES_VERSION_PROMPT));
    EXPECT_EQ(L"\\Logs\\Print drawings", GetText(Page(), IDC_FILES_LOG_FOLDER));

    // Each setting is moved off its default, so the second Open cannot pass merely by showing
    // defaults again.
    mfctest::SetCheck(Page(), IDC_FILES_SHOW_DIALOG, false);
    mfctest::ChooseRadio(Page(), IDC_FILES_AUTOSELECT_PARTS);
    mfctest::ChooseRadio(Page(), IDC_FILES_VERSION_LATEST);
    mfctest::SetText(Page(), IDC_FILES_LOG_FOLDER, L"D:\\TaskLogs");
    ASSERT_TRUE(page_->UpdateData(TRUE));
    ASSERT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(VT_BOOL, Value(L"__printer_showprintdlg")->vt);
    EXPECT_EQ(VARIANT_FALSE, Value(L"__printer_showprintdlg")->boolVal);
    EXPECT_EQ(VT_I4, Value(L"__printer_autoselectrefstype")->vt);
    EXPECT_EQ(2, Value(L"__printer_autoselectrefstype")->lVal);
    EXPECT_EQ(1, Value(L"__printer_refversiontype")->lVal);
    // A folder typed by hand is stored as it stands; only browsing turns a path into one below the
    // vault root.
    EXPECT_EQ(L"D:\\TaskLogs", Text(Value(L"ErrorLogPath")));

    Open();
    EXPECT_EQ(S_OK, loaded_);
    EXPECT_FALSE(IsChecked(Page(), IDC_FILES_SHOW_DIALOG));
    EXPECT_TRUE(IsChecked(Page(), IDC_FILES_AUTOSELECT_PARTS));
    EXPECT_TRUE(IsChecked(Page(), IDC_FILES_VERSION_LATEST));
    EXPECT_EQ(L"D:\\TaskLogs", GetText(Page(), IDC_FILES_LOG_FOLDER));
}

// The stored value counts, converted as a boolean; its low 16 bits say nothing for most types.
TEST_F(FilesPageTest, TheShowFlagIsReadByItsValue) {
    struct Case {
        const char* name;
        _variant_t stored;
        bool ticked;
    };
    // 0x10000 has all its low 16 bits clear and yet is not zero, so it must tick the box; the same
    // goes for 0.5. The texts "0" and "False" convert to false although they are not empty.
    const Case cases[] = {
        {"VT_I4 0", _variant_t(0L, VT_I4), false},
        {"VT_I4 1", _variant_t(1L, VT_I4), true},
        {"VT_I4 0x10000", _variant_t(0x10000L, VT_I4), true},
        {"VT_R8 0.5", _variant_t(0.5), true},
        {"VT_BSTR 0", _variant_t(L"0"), false},
        {"VT_BSTR False", _variant_t(L"False"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the value of the case before. It must come ahead of Open, which reads it during
        // the load.
        Seed(L"__printer_showprintdlg", c.stored);
        Open();
        EXPECT_EQ(c.ticked, IsChecked(Page(), IDC_FILES_SHOW_DIALOG));
    }
}

// A vault whose root folder path reads differently from the folders' paths.
class VaultWithRoot : public ForwardingVault {
  public:
    // Takes the real vault for the base class and the root path to report. Only GetRootFolderPath
    // is overridden here.
    VaultWithRoot(IVdxVault5* inner, std::wstring root) : ForwardingVault(inner), root_(std::move(root)) {}
    // Each call allocates a new string, which the caller owns and frees, as COM requires for an
    // out parameter.
    STDMETHODIMP GetRootFolderPath(BSTR* path) override {
        *path = SysAllocString(root_.c_str());
        return S_OK;
    }

  private:
    std::wstring root_;
};

// Works on its own copy, so the caller's path keeps its case.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = towupper(c);
    return text;
}

// The folder below the vault root with a leading and a trailing "\"; a folder that is not below
// it keeps its whole path, however the two paths compare in length.
TEST_F(FilesPageTest, BrowsingGivesTheFolderBelowTheVaultRoot) {
    const long logs = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Logs");
    const long print = Model().AddFolder(logs, L"Print");
    const std::wstring printPath = VaultRoot() + L"\\Logs\\Print";
    struct Case {
        const char* name;
        std::wstring root;  // empty: the stand-in's own
        long folder;
        std::wstring expected;
    };
    // The last root ends in "\Lo" and the folder in "\Logs". The characters match as a prefix, but
    // the next one is "g" and not a separator, so the folder is not below that root and keeps its
    // whole path. The root in other case ends in two backslashes, and neither may leak into the
    // result. The longer root checks that the comparison copes with a folder path that ends first.
    const Case cases[] = {
        {"a folder below the root", L"", print, L"\\Logs\\Print\\"},
        {"the root itself", L"", standin::VaultModel::kRootFolderId, L"\\"},
        {"a root in other case with a trailing backslash", Upper(VaultRoot()) + L"\\\\", print, L"\\Logs\\Print\\"},
        {"a root elsewhere", L"C:\\Elsewhere", print, printPath + L"\\"},
        {"a root longer than the folder's path", printPath + L"\\Deeper\\And\\Deeper", print, printPath + L"\\"},
        {"a root that ends inside a folder name", VaultRoot() + L"\\Lo", logs, VaultRoot() + L"\\Logs\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty root in the case stands for the fixture's own root path.
        VaultWithRoot vault(Vault(), c.root.empty() ? VaultRoot() : c.root);
        Open(&vault);
        BrowseTo(c.folder);
        EXPECT_EQ(c.expected, GetText(Page(), IDC_FILES_LOG_FOLDER));
        // The page was given a pointer to the local vault, and page_ lives longer than this loop
        // body. It is destroyed here so that it never holds a vault that is gone.
        page_.reset();
    }
}

TEST_F(FilesPageTest, AFolderPathOfAnyLengthIsKeptWhole) {
    long folder = standin::VaultModel::kRootFolderId;
    std::wstring below;
    for (wchar_t letter : {L'a', L'b', L'c'}) {
        // Three names of 100 letters with a separator each make 303 characters, more than MAX_PATH
        // (260) even before the root is added.
        const std::wstring name(100, letter);
        folder = Model().AddFolder(folder, name);
        // The new id is the parent of the next folder, so a failed step ends the test here and
        // does not build on id 0.
        ASSERT_NE(0, folder) << "the stand-in could not make the folder";
        below += L"\\" + name;
    }
    // Checks the test's own premise: with a shorter path it would pass without proving anything
    // about length.
    ASSERT_GT(VaultRoot().size() + below.size(), static_cast<size_t>(MAX_PATH));
    Open();
    BrowseTo(folder);
    EXPECT_EQ(below + L"\\", GetText(Page(), IDC_FILES_LOG_FOLDER));
    ASSERT_TRUE(page_->UpdateData(TRUE));
    ASSERT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(below + L"\\", Text(Value(L"ErrorLogPath")));
}

TEST_F(FilesPageTest, BrowsingChangesOnlyTheFolderAndNothingWhenCancelledOrFailing) {
    const long logs = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Logs");
    Open();
    // The change is made in the control only and is not carried into the page's members. If
    // browsing refreshed all controls from the members, the tick would come back, which the last
    // check would notice.
    mfctest::SetCheck(Page(), IDC_FILES_SHOW_DIALOG, false);
    const std::wstring before = GetText(Page(), IDC_FILES_LOG_FOLDER);
    {
        mfctest::ModalScript script;
        script.ExpectDialog(standin::kFolderBrowserCaption, {}, IDCANCEL);
        mfctest::Click(Page(), IDC_FILES_LOG_BROWSE);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
    EXPECT_EQ(before, GetText(Page(), IDC_FILES_LOG_FOLDER));
    // The two calls fail at different points. When BrowseForFolder fails, no dialog appears and
    // only the message is expected. When GetRootFolderPath fails, the browser has already been
    // answered with OK, so the dialog comes first and the message after it.
    for (const wchar_t* call : {L"IVdxVault5::BrowseForFolder", L"IVdxVault5::GetRootFolderPath"}) {
        SCOPED_TRACE(Narrow(call));
        Log().Fail(call, E_ACCESSDENIED);
        mfctest::ModalScript script;
        if (std::wstring(call) != L"IVdxVault5::BrowseForFolder")
            script.ExpectDialog(standin::kFolderBrowserCaption,
                                [&](HWND dialog) { standin::SelectBrowsedFolder(dialog, logs); }, IDOK);
        script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration", L"Access denied.");
        mfctest::Click(Page(), IDC_FILES_LOG_BROWSE);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        Log().ClearFaults();
        EXPECT_EQ(before, GetText(Page(), IDC_FILES_LOG_FOLDER));
    }
    // With the faults cleared the same page browses normally, so an earlier failure or cancel
    // leaves nothing behind.
    BrowseTo(logs);
    EXPECT_EQ(L"\\Logs\\", GetText(Page(), IDC_FILES_LOG_FOLDER));
    EXPECT_FALSE(IsChecked(Page(), IDC_FILES_SHOW_DIALOG)) << "browsing put back the check box";
}

TEST_F(FilesPageTest, AFailedWriteIsReportedAndAPageWhoseLoadFailedWritesNothing) {
    Open();
    Log().Clear();
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 2);
    {
        mfctest::ModalScript script;
        script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration", L"Access denied.");
        EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
    Log().ClearFaults();
    // The first write went through and the second failed. The log folder comes later in the save,
    // so it stays absent.
    EXPECT_EQ(2u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_FALSE(Value(L"ErrorLogPath").has_value());

    // The second half uses a new page whose load fails at the fourth read. Its save must return
    // the load's error without a single write, even though the faults are cleared by then.
    Seed(L"ErrorLogPath", _variant_t(L"D:\\Kept"));
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 4);
    Open();
    Log().ClearFaults();
    EXPECT_EQ(E_ACCESSDENIED, loaded_);
    Log().Clear();
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration", L"Access denied.");
    EXPECT_EQ(E_ACCESSDENIED, page_->SaveSettings(Task()));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(0u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_EQ(L"D:\\Kept", Text(Value(L"ErrorLogPath")));
}

// OK in the script dialog writes to the task straight away, without SaveSettings on the page.
// Cancel leaves the script value absent.
TEST_F(FilesPageTest, TheScriptingOptionsSaveAtOnceOnOkOnly) {
    Open();
    {
        mfctest::ModalScript script;
        script.ExpectDialog(IDD_SCRIPT_DIALOG, {}, IDCANCEL);
        mfctest::Click(Page(), IDC_FILES_SCRIPTING);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    }
    EXPECT_FALSE(Value(L"__script").has_value());
    mfctest::ModalScript script;
    script.ExpectDialog(IDD_SCRIPT_DIALOG, {}, IDOK);
    mfctest::Click(Page(), IDC_FILES_SCRIPTING);
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    ASSERT_TRUE(Value(L"__script").has_value());
    // The task type is stored along with the script, and this page stores it as a print task.
    EXPECT_EQ(TaskTypePrint, Value(L"__type")->lVal);
}

}  // namespace
}  // namespace setuptest
