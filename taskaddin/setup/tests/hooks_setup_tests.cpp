// Hooks 40 and 41 on the add-in object: which pages each task type gets, how they are registered
// with the task properties, and what the setup's OK saves. The pages are the real ones, created in
// the test's host window as in the client's task setup dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "ChangedStringFile.h"
#include "ConversionSettingsPageDlg.h"
#include "FileCardPageDlg.h"
#include "FileDetailsPageDlg.h"
#include "FilesDlg.h"
#include "MarginsDlg.h"
#include "MenuCommandDlg.h"
#include "ModalScript.h"
#include "OutputFileDetailsPageDlg.h"
#include "PaperSizeDlg.h"
#include "PrinterDlg.h"
#include "ScriptPageDlg.h"
#include "TaskValues.h"
#include "UserActions.h"
#include "DataExchange.h"
#include "VelmoraAddIn.h"
#include "SetupResources.h"
#include "setup_support.h"

namespace setuptest {
namespace {

class SetupHooksTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        // CreateInstance returns an object with a reference count of zero, so the AddRef that
        // follows makes the fixture its owner.
        ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn_));
        addIn_->AddRef();
    }
    void TearDown() override {
        // A test may have released the object itself and cleared the pointer. The release comes
        // before the base tear-down because the pages held by the object are children of the host
        // window.
        if (addIn_) addIn_->Release();
        addIn_ = nullptr;
        SetupPageTest::TearDown();
    }

    // A hook call as the client makes it; text is the pressed button's caption (hook 41).
    HRESULT Hook(long type, const wchar_t* text = nullptr, IUnknown* taskObject = nullptr, HWND window = nullptr) {
        // Zeroed, so that cancel and every other field not set below start at 0 for each call.
        VdxCmd cmd{};
        cmd.type = type;
        // The record carries the window as a long. Window handles fit in 32 bits, and PageWindow
        // turns them back with LongToHandle.
        cmd.window = HandleToLong(window ? window : HostWindow());
        cmd.vault = Vault();
        cmd.taskObject = taskObject ? taskObject : Task();
        const BSTR handedIn = text ? SysAllocString(text) : nullptr;
        cmd.text = handedIn;
        SAFEARRAY* items = nullptr;
        const HRESULT hr = addIn_->HandleCommand(&cmd, &items);
        // The answers are copied before the strings are freed, so a test can read them after the
        // call.
        lastCancel_ = cmd.cancel;
        lastText_ = cmd.text ? std::wstring(cmd.text) : std::wstring(L"(null)");
        // As the client does: its own text, and a new one that the add-in put there.
        if (cmd.text != handedIn) SysFreeString(cmd.text);
        // The caller still owns the text it passed, so an add-in that answers with another text
        // must replace the pointer without freeing the old one. A null text is fine here, as
        // SysFreeString ignores it.
        SysFreeString(handedIn);
        return hr;
    }
    HRESULT OpenSetup() { return Hook(HookTaskSetup); }
    HRESULT Press(const wchar_t* button) { return Hook(HookTaskSetupButton, button); }

    // Each setup adds a list of pages; the last one belongs to the latest setup. Without a setup
    // the result is empty.
    std::vector<std::wstring> PageTitles() const {
        std::vector<std::wstring> titles;
        const auto lists = TaskState().PageLists();
        if (!lists.empty())
            for (const auto& page : lists.back()) titles.push_back(page.title);
        return titles;
    }
    // Looks in the latest setup only and gives null for a title that it did not register.
    HWND PageWindow(const wchar_t* title) const {
        const auto lists = TaskState().PageLists();
        if (!lists.empty())
            for (const auto& page : lists.back())
                if (page.title == title) return static_cast<HWND>(LongToHandle(page.window));
        return nullptr;
    }
    // Counts from the last Log().Clear(), so tests clear the log after the setup when they want to
    // see only what the button did.
    size_t Calls(const wchar_t* name) const { return Log().CallsTo(name).size(); }

    CComObject<CVelmora>* addIn_ = nullptr;
    short lastCancel_ = 0;
    std::wstring lastText_;
};

// These lists are compared whole, so both the titles and their order must match what the hook
// registers.
const std::vector<std::wstring> kConversionPages = {L"Menu Command", L"Conversion Settings", L"File Card",
                                                    L"Output File Details"};
const std::vector<std::wstring> kScriptPages = {L"Menu Command", L"Script"};
const std::vector<std::wstring> kPrintPages = {L"Menu Command", L"Printer", L"Paper Size, Scale and Orientation",
                                               L"Margins", L"Files"};

// The same add-in object and task serve all cases, so every setup after the first also has to
// replace the pages of the one before.
TEST_F(SetupHooksTest, EachTaskTypeGetsItsPagesInOrderAsChildrenOfTheHostsDialog) {
    struct Case {
        const char* name;
        std::optional<long> type;
        std::vector<std::wstring> titles;
    };
    const Case cases[] = {
        {"conversion", TaskTypeConversion, kConversionPages},
        {"print", TaskTypePrint, kPrintPages},
        {"script", TaskTypeScript, kScriptPages},
        {"no type yet", std::nullopt, kScriptPages},
        {"an unknown type", 7, kScriptPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type) Seed(L"__type", _variant_t(*c.type, VT_I4));
        ASSERT_EQ(S_OK, OpenSetup());
        EXPECT_EQ(c.titles, PageTitles());
        const auto pages = TaskState().PageLists().back();
        for (const auto& page : pages) {
            const HWND window = static_cast<HWND>(LongToHandle(page.window));
            EXPECT_TRUE(IsWindow(window)) << Narrow(page.title);
            // The pages must be direct children of the window handed in with the command.
            EXPECT_EQ(HostWindow(), GetParent(window)) << Narrow(page.title);
            EXPECT_TRUE(page.hasAddIn) << Narrow(page.title);
        }
        // The flags do not depend on the task type: the same number is expected for each case.
        EXPECT_EQ(23, TaskState().Flags().back());
    }
}

TEST_F(SetupHooksTest, PageTitlesComeFromTheAddInsStringFile) {
    standin::ChangedStringFile strings(L"Velmora");
    // The titles are changed before the setup runs, as the hook takes them while it registers the
    // pages. With no type stored the task gets the two script pages, whose titles are entries 129
    // and 2.
    ASSERT_TRUE(strings.Change(L"TS", 129, L"Menu entry")) << Narrow(strings.Path());
    ASSERT_TRUE(strings.Change(L"TS", 2, L"Macro"));
    ASSERT_EQ(S_OK, OpenSetup());
    EXPECT_EQ((std::vector<std::wstring>{L"Menu entry", L"Macro"}), PageTitles());
}

// Three failures, each with its own result: a task object without task properties, a window that
// no longer exists, and a host that refuses the flags. None of them may register pages.
TEST_F(SetupHooksTest, RefusesRecordsWithoutTaskPropertiesOrWindowAndPassesHostFailures) {
    ComPtr<IVdxTaskInstance> instance;
    ASSERT_EQ(S_OK, standin::StandIn(VaultRoot()).CreateTaskInstance(std::make_shared<standin::TaskInstanceState>(),
                                                                      &instance));
    EXPECT_EQ(E_POINTER, Hook(HookTaskSetup, nullptr, instance));
    const HWND gone = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Destroying the window leaves a handle that is not null but names no window, so a null check
    // alone would not catch it.
    DestroyWindow(gone);
    EXPECT_EQ(E_INVALIDARG, Hook(HookTaskSetup, nullptr, nullptr, gone));
    Log().Fail(L"IVdxTaskProperties::SetFlag", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, OpenSetup());
    EXPECT_TRUE(TaskState().PageLists().empty());
    // After the host's failure no page is left in the add-in's slot either.
    EXPECT_FALSE(addIn_->m_menuCommandPage);
}

TEST_F(SetupHooksTest, ASecondSetupDestroysThePagesOfTheFirst) {
    ASSERT_EQ(S_OK, OpenSetup());
    const HWND firstMenuPage = PageWindow(L"Menu Command");
    ASSERT_TRUE(IsWindow(firstMenuPage));
    // The first setup had no type and made script pages; changing the type shows that pages which
    // the new set does not use are dropped too.
    Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
    ASSERT_EQ(S_OK, OpenSetup());
    EXPECT_FALSE(IsWindow(firstMenuPage));
    // The conversion set has no script page, so its slot must be emptied and not keep the old one.
    EXPECT_FALSE(addIn_->m_scriptPage);
    EXPECT_EQ(kConversionPages, PageTitles());
}

// The caption is compared exactly: other case, a trailing blank or extra letters do not count as
// OK, and a null caption is accepted without a save. The log is not cleared after the setup, so
// the zero counts also show that opening it writes nothing.
TEST_F(SetupHooksTest, OnlyTheOkButtonSaves) {
    ASSERT_EQ(S_OK, OpenSetup());
    for (const wchar_t* button : {L"Ok", L"OK ", L"OKAY", L"Cancel", L"Apply"}) {
        SCOPED_TRACE(Narrow(button));
        EXPECT_EQ(S_OK, Press(button));
    }
    EXPECT_EQ(S_OK, Hook(HookTaskSetupButton, nullptr));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetValue"));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
}

TEST_F(SetupHooksTest, OkWritesTheMenuCommandOfTheTask) {
    // A new conversion task offers its menu command with the page's defaults.
    Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
    ASSERT_EQ(S_OK, OpenSetup());
    ASSERT_EQ(S_OK, Press(L"OK"));
    EXPECT_EQ(0, lastCancel_);
    auto commands = TaskState().MenuCmds();
    ASSERT_EQ(1u, commands.size());
    // The task type doubles as the command's id.
    EXPECT_EQ(TaskTypeConversion, commands[0].cmdId);
    EXPECT_EQ(L"Convert Files", commands[0].menuText);
    EXPECT_EQ(0x4001, commands[0].flags);
    EXPECT_EQ(L"Converts FERNHOLD files from one format to another", commands[0].statusText);

    // With the page's box off the host gets an empty list.
    mfctest::SetCheck(PageWindow(L"Menu Command"), 419, false);
    ASSERT_EQ(S_OK, Press(L"OK"));
    EXPECT_TRUE(TaskState().MenuCmds().empty());
    EXPECT_EQ(VARIANT_FALSE, Value(L"__menucmd_display")->boolVal);
}


TEST_F(SetupHooksTest, AMenuCommandPageThatRefusesKeepsTheSetupOpenOnItAndSavesNothing) {
    ASSERT_EQ(S_OK, OpenSetup());  // a script task: its menu command is off
    const HWND menuPage = PageWindow(L"Menu Command");
    mfctest::SetCheck(menuPage, 419, true);
    // Blanks alone count as no menu text.
    mfctest::SetText(menuPage, 416, L"   ");
    Log().Clear();
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, {}, L"Please enter menu command.");
    EXPECT_EQ(S_OK, Press(L"OK"));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // Refusal is not reported as an error: the hook returns S_OK, sets cancel to -1 (VARIANT_TRUE)
    // and puts the title of the page to stay on into the text.
    EXPECT_EQ(-1, lastCancel_);
    EXPECT_EQ(L"Menu Command", lastText_);
    // The menu command page is checked before anything is written, so not even the display flag is
    // stored.
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetValue"));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
}

TEST_F(SetupHooksTest, OkSavesTheScriptPageOfEveryTypeThatShowsIt) {
    struct Case {
        const char* name;
        std::optional<long> type;
    };
    // The case without a type has to run first, because its OK stores __type and the task is
    // shared.
    for (const Case& c : {Case{"no type yet", std::nullopt}, Case{"script", TaskTypeScript}, Case{"unknown type", 7}}) {
        SCOPED_TRACE(c.name);
        // Empties the script left by the previous case, so that finding a string afterwards proves
        // that this OK wrote it.
        TaskState().SetValue(L"__script", _variant_t());
        if (c.type) Seed(L"__type", _variant_t(*c.type, VT_I4));
        ASSERT_EQ(S_OK, OpenSetup());
        ASSERT_EQ(S_OK, Press(L"OK"));
        ASSERT_TRUE(Value(L"__script").has_value());
        EXPECT_EQ(VT_BSTR, Value(L"__script")->vt);
        // A missing type is stored as the script type, while an unknown one such as 7 is kept as
        // it is.
        EXPECT_EQ(c.type.value_or(TaskTypeScript), Value(L"__type")->lVal);
        EXPECT_EQ(0, Value(L"__fh_version")->lVal);
        EXPECT_TRUE(TaskState().MenuCmds().empty()) << "a script task's menu command is off by default";
    }
}

// A print task's pages are loaded at setup, so that an OK saves what they loaded.
TEST_F(SetupHooksTest, APrintTasksPagesShowTheStoredValuesAndOkSavesThem) {
    Seed(L"__type", _variant_t(long(TaskTypePrint), VT_I4));
    Seed(L"__printer_margintype", _variant_t(long(MarginsCustom), VT_I4));
    Seed(L"__printer_margintop", _variant_t(6.5f));
    Seed(L"__printer_refversiontype", _variant_t(long(RefVersionLatest), VT_I4));
    // The task's text becomes the last part of the default log path checked below, as no
    // ErrorLogPath is stored.
    TaskState().SetTaskText(L"Print drawings");
    ASSERT_EQ(S_OK, OpenSetup());
    // Control 273 holds the top margin and 274 the bottom one.
    EXPECT_EQ(L"6.5", mfctest::GetText(PageWindow(L"Margins"), 273));
    EXPECT_TRUE(mfctest::IsChecked(PageWindow(L"Files"), 311));
    mfctest::SetText(PageWindow(L"Margins"), 274, L"9");
    ASSERT_EQ(S_OK, Press(L"OK"));
    EXPECT_EQ(0, lastCancel_);
    // Top was loaded and not touched, bottom was typed: 6.5 must survive the save and 9 must
    // arrive as a float.
    EXPECT_EQ(6.5f, Value(L"__printer_margintop")->fltVal);
    EXPECT_EQ(9.0f, Value(L"__printer_marginbottom")->fltVal);
    EXPECT_EQ(L"\\Logs\\Print drawings", std::wstring(Value(L"ErrorLogPath")->bstrVal));
    EXPECT_EQ(RefVersionLatest, Value(L"__printer_refversiontype")->lVal);
    ASSERT_EQ(1u, TaskState().MenuCmds().size());
    EXPECT_EQ(TaskTypePrint, TaskState().MenuCmds()[0].cmdId);
}

// Stand-ins for the four print pages in the add-in's slots: each records that it was validated
// and refuses its input when told to.
template <class Page>
class Checked : public Page {
  public:
    template <class... Args>
    Checked(std::vector<std::string>& log, const char* name, bool refuse, Args&&... args)
        : Page(std::forward<Args>(args)...), log_(log), name_(name), refuse_(refuse) {}

  protected:
    // MFC calls this in both directions. Only the saving one is logged, so loading a page does not
    // count as validating it.
    void DoDataExchange(CDataExchange* dx) override {
        if (dx->m_bSaveAndValidate) log_.push_back(name_);
        // Fail() throws, so the page's own exchange is not reached. The name was logged before
        // that, which is why a refusing page is the last one in the list.
        if (dx->m_bSaveAndValidate && refuse_) dx->Fail();
        Page::DoDataExchange(dx);
    }

  private:
    // Refers to the test's list, which must outlive the page. validated_ does, because the pages
    // go with the add-in in TearDown, before the fixture's members.
    std::vector<std::string>& log_;
    const char* name_;
    bool refuse_;
};

class PrintSaveTest : public SetupHooksTest {
  protected:
    // A print task's setup whose pages are replaced by checked ones, created and loaded as the
    // hook does; the page named `refusing` refuses its input.
    void OpenWithCheckedPages(const std::string& refusing) {
        Seed(L"__type", _variant_t(long(TaskTypePrint), VT_I4));
        // The real setup runs first to register the titles and make the pages; the assignments
        // below then destroy the four print pages and put the checked ones in their slots.
        ASSERT_EQ(S_OK, OpenSetup());
        addIn_->m_printerPage = Make<CPrinterDlg>("printer", refusing);
        addIn_->m_paperSizePage = Make<CPaperSizeDlg>("paper size", refusing);
        addIn_->m_marginsPage = Make<CMarginsDlg>("margins", refusing);
        addIn_->m_filesPage = Make<CFilesDlg>("files", refusing, Vault(), Task());
        // Cleared last, so that the calls counted later come from the button and not from the
        // setup or the loading.
        Log().Clear();
    }
    template <class Page, class... Args>
    std::unique_ptr<Page> Make(const char* name, const std::string& refusing, Args&&... args) {
        // Returned as a pointer to the plain page, the type of the add-in's slot; the virtual
        // destructor lets the slot delete the derived object.
        auto page = std::make_unique<Checked<Page>>(validated_, name, refusing == name, std::forward<Args>(args)...);
        EXPECT_TRUE(page->Create(page->GetTemplateId(), Host()));
        // Loaded like a real page, since a print page that was not loaded fails its save.
        page->LoadSettings(Task());
        return page;
    }
    // The print values written by the last OK.
    std::vector<std::wstring> PrintValuesWritten() const {
        std::vector<std::wstring> names;
        // The logged arguments begin with the value's name, which ends at the first comma. Other
        // values written by the same OK, such as the menu command's, are left out.
        for (const auto& call : Log().CallsTo(L"IVdxTaskProperties::SetValue"))
            if (call.args.rfind(L"__printer_", 0) == 0 || call.args.rfind(L"ErrorLogPath", 0) == 0)
                names.push_back(call.args.substr(0, call.args.find(L',')));
        return names;
    }

    std::vector<std::string> validated_;
};

// The first page that refuses its input keeps the setup open on it: the pages behind it are not
// validated, no print page is saved, and the menu command is still written.
TEST_F(PrintSaveTest, APageThatRefusesItsInputKeepsTheSetupOnItAndNothingOfThePrintIsSaved) {
    struct Case {
        std::string refusing;
        std::wstring title;
        // The pages expected to be validated: those up to and including the refusing one.
        std::vector<std::string> validated;
    };
    const Case cases[] = {
        {"printer", L"Printer", {"printer"}},
        {"paper size", L"Paper Size, Scale and Orientation", {"printer", "paper size"}},
        {"margins", L"Margins", {"printer", "paper size", "margins"}},
        {"files", L"Files", {"printer", "paper size", "margins", "files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusing);
        validated_.clear();
        OpenWithCheckedPages(c.refusing);
        EXPECT_EQ(S_OK, Press(L"OK"));
        EXPECT_EQ(c.validated, validated_);
        EXPECT_EQ(-1, lastCancel_);
        EXPECT_EQ(c.title, lastText_);
        // Pages in front of the refusing one accepted their input, yet they are not saved either:
        // all four are validated before the first is written.
        EXPECT_TRUE(PrintValuesWritten().empty());
        EXPECT_EQ(1u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
    }
    // All four accepting: all are saved in their order.
    validated_.clear();
    // An empty name matches no page, so none refuses.
    OpenWithCheckedPages("");
    EXPECT_EQ(S_OK, Press(L"OK"));
    EXPECT_EQ((std::vector<std::string>{"printer", "paper size", "margins", "files"}), validated_);
    EXPECT_EQ(0, lastCancel_);
    const auto written = PrintValuesWritten();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(L"ErrorLogPath", written.back()) << "the files page is saved last";
    // A count of one shows that the margins page is saved once in one OK.
    EXPECT_EQ(1, std::count(written.begin(), written.end(), L"__printer_margintype"));
}

// A print page whose save fails told the user why; the setup stays on it, the pages behind it are
// not saved, and the menu command is still written. Here the margins page could not load, so
// that it writes nothing over the stored values.
TEST_F(PrintSaveTest, APageWhoseSaveFailsKeepsTheSetupOnIt) {
    Seed(L"__printer_margintype", _variant_t(long(MarginsCustom), VT_I4));
    OpenWithCheckedPages("");
    // Only created, without LoadSettings, so it accepts its input but fails when it is saved.
    addIn_->m_marginsPage = std::make_unique<CMarginsDlg>();
    ASSERT_TRUE(addIn_->m_marginsPage->Create(IDD_MARGINS_PAGE, Host()));
    mfctest::ModalScript script;
    // Only the caption is given here; the message itself is left open.
    script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration");
    EXPECT_EQ(S_OK, Press(L"OK"));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(-1, lastCancel_);
    EXPECT_EQ(L"Margins", lastText_);
    EXPECT_EQ(MarginsCustom, Value(L"__printer_margintype")->lVal);
    // The printer and paper size pages come first and may have been saved, so the check is limited
    // to the margins page's own values.
    for (const std::wstring& name : PrintValuesWritten())
        EXPECT_TRUE(name.find(L"margin") == std::wstring::npos && name.find(L"header") == std::wstring::npos &&
                    name != L"__printer_showprintdlg")
            << Narrow(name) << " was written";
    EXPECT_EQ(1u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
}

// Pages that record their own destruction, in the object's slots.
template <class Page>
class Recording : public Page {
  public:
    // The log and the name come first; the remaining arguments go to the page's constructor
    // unchanged.
    template <class... Args>
    Recording(std::vector<std::string>& log, const char* name, Args&&... args)
        : Page(std::forward<Args>(args)...), log_(log), name_(name) {}
    // The name is logged before the page's own destructor runs, so the list shows the order in
    // which destruction begins.
    ~Recording() override { log_.push_back(name_); }

  private:
    std::vector<std::string>& log_;
    const char* name_;
};

// Fills all ten slots at once, which no single task type does, so that one run shows the whole
// order.
void FillPages(CVelmora& addIn, std::vector<std::string>& log, IVdxVault5* vault, IVdxTaskProperties* task) {
    addIn.m_menuCommandPage = std::make_unique<Recording<CMenuCommandDlg>>(log, "menu command", TaskTypeScript);
    addIn.m_detailsPage = std::make_unique<Recording<CFileDetailsPageDlg>>(log, "details", nullptr, nullptr,
                                                                           TaskTypeConversion, true);
    addIn.m_filesPage = std::make_unique<Recording<CFilesDlg>>(log, "files", vault, task);
    addIn.m_marginsPage = std::make_unique<Recording<CMarginsDlg>>(log, "margins");
    addIn.m_paperSizePage = std::make_unique<Recording<CPaperSizeDlg>>(log, "paper size");
    addIn.m_printerPage = std::make_unique<Recording<CPrinterDlg>>(log, "printer");
    addIn.m_conversionSettingsPage =
        std::make_unique<Recording<CConversionSettingsPageDlg>>(log, "conversion settings", vault, task, false);
    // This page is given a plain pointer to the conversion settings page, so that one has to be
    // made first.
    addIn.m_outputFileDetailsPage = std::make_unique<Recording<COutputFileDetailsPageDlg>>(
        log, "output file details", vault, task, addIn.m_conversionSettingsPage.get());
    addIn.m_fileCardPage = std::make_unique<Recording<CFileCardPageDlg>>(log, "file card", vault);
    addIn.m_scriptPage = std::make_unique<Recording<CScriptPageDlg>>(log, "script", true, TaskTypeScript);
}

// This is not simply the reverse of the order in FillPages: the conversion settings page goes
// before the file card and output file details pages. The latter was given a pointer to it, which
// must therefore not be used once destruction has begun.
const std::vector<std::string> kDestructionOrder = {"script",  "conversion settings", "file card", "output file details",
                                                    "printer", "paper size",          "margins",   "files",
                                                    "details", "menu command"};

TEST_F(SetupHooksTest, PagesAreDestroyedInTheirOrderBySetupAndByTheLastRelease) {
    std::vector<std::string> log;
    FillPages(*addIn_, log, Vault(), Task());
    addIn_->DestroySetupPages();
    EXPECT_EQ(kDestructionOrder, log);
    log.clear();
    // The slots are empty after the first call, so a second one must do nothing.
    addIn_->DestroySetupPages();
    EXPECT_TRUE(log.empty()) << "pages destroyed twice";

    FillPages(*addIn_, log, Vault(), Task());
    // The fixture holds the only reference, so this deletes the object. The pointer is cleared
    // afterwards to keep TearDown from releasing it again.
    addIn_->Release();
    addIn_ = nullptr;
    EXPECT_EQ(kDestructionOrder, log);
}


// An option that the conversion settings page cannot write keeps the setup open on that page: the
// page's own values and the later pages are not saved; the menu command still is.
class UnwrittenOptionTest : public SetupHooksTest {
  protected:
    void PressOkOnANewConversionTask(bool refusedAngle) {
        Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
        // 0.1 is below the lower limit of 0.49999943, so the page itself refuses the value that it
        // loaded. Without the seed the host's write fails instead.
        if (refusedAngle) Seed(L"StlCustomAngle", _variant_t(0.1));
        ASSERT_EQ(S_OK, OpenSetup());
        Log().Clear();
        // The menu command's display flag is written first, then the options.
        if (!refusedAngle) Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 2);
        mfctest::ModalScript script;
        // The two ways to fail differ in the message; what happens after it must be the same for
        // both.
        script.ExpectMessageBox(IDOK, {}, refusedAngle ? kAngleRefused : L"Access denied.");
        EXPECT_EQ(S_OK, Press(L"OK"));
        Log().ClearFaults();
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(-1, lastCancel_);
        EXPECT_EQ(L"Conversion Settings", lastText_);
        // The task is new and had no such values, so finding one would mean that the save went on
        // after the failure.
        EXPECT_FALSE(Value(L"FileFormat").has_value()) << "the page's own values were written";
        EXPECT_FALSE(Value(L"OutputPath").has_value()) << "the output file details page was saved";
        EXPECT_EQ(1u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
    }

    static constexpr const wchar_t* kAngleRefused =
        L"Please enter angle tolerance value greater than or equal to 0.49999943 and less than or equal to "
        L"30.0000057";
};

TEST_F(UnwrittenOptionTest, ARefusedStlAngle) { PressOkOnANewConversionTask(true); }

TEST_F(UnwrittenOptionTest, AHostWriteFailure) { PressOkOnANewConversionTask(false); }

// A page that could not read the stored values does not write over them at OK.
TEST_F(SetupHooksTest, AMenuCommandPageWhoseLoadFailedSavesNothing) {
    TaskState().SetMenuCmds({standin::MenuCmd{TaskTypeScript, L"Stored text", 0x4001, L"Stored help"}});
    Log().Fail(L"IVdxTaskProperties::GetMenuCmds", E_ACCESSDENIED);
    // A page that cannot load does not make the setup fail; the failure comes back at OK.
    ASSERT_EQ(S_OK, OpenSetup());
    // Writing would succeed again from here on, so the zero counts below show that the page held
    // back by itself.
    Log().ClearFaults();
    Log().Clear();
    // Here the hook returns the load's own error code, unlike a refused input, which gives S_OK
    // with cancel set.
    EXPECT_EQ(E_ACCESSDENIED, Press(L"OK"));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetValue"));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
    ASSERT_EQ(1u, TaskState().MenuCmds().size());
    EXPECT_EQ(L"Stored text", TaskState().MenuCmds()[0].menuText);
}

TEST_F(SetupHooksTest, AConversionSettingsPageWhoseLoadFailedKeepsTheSetupOnItAndSavesNothingOfIt) {
    Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
    Seed(L"FileFormat", _variant_t(long(OutputFormatStep), VT_I4));
    Seed(L"SourceRefs", _variant_t(L"not a number"));  // cannot be read as the references' bits
    // As with the menu command page, the setup opens although the page could not read its values.
    ASSERT_EQ(S_OK, OpenSetup());
    Log().Clear();
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK, L"FERNHOLD QDV Administration");
    EXPECT_EQ(S_OK, Press(L"OK"));
    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_EQ(-1, lastCancel_);
    EXPECT_EQ(L"Conversion Settings", lastText_);
    EXPECT_EQ(OutputFormatStep, Value(L"FileFormat")->lVal);
    // The unreadable text is still there: it was not replaced by a default number.
    EXPECT_EQ(VT_BSTR, Value(L"SourceRefs")->vt);
    EXPECT_FALSE(Value(L"StepVersion").has_value()) << "options were written";
}

}  // namespace
}  // namespace setuptest
