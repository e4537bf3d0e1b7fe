// FERNCAD.EXE as a real process: its installation, how the controller finds and drives it, its
// macros and events, and the knobs that make it misbehave.
// psapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Knobs.h"
#include "StandInProcess.h"

namespace ferncad::test {

namespace {

// The text of a BSTR that the caller owns, which is freed.
std::wstring Take(BSTR text) {
    // With false, the _bstr_t takes over the BSTR without copying it and frees it on return, after
    // the result has been copied. SysStringLen keeps any embedded null characters, and a null BSTR
    // gives empty text.
    _bstr_t owner(text, false);
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Whether two interface pointers are one COM object (the same IUnknown).
bool SameObject(IUnknown* a, IUnknown* b) {
    // COM promises a stable pointer only for IUnknown, so pointers to other interfaces of one
    // object may differ. Two null pointers do not count as the same object.
    UnknownPtr first(a), second(b);
    return first && first.GetInterfacePtr() == second.GetInterfacePtr();
}

// Always eight digits, so E_FAIL becomes 0x80004005. That is ten characters and the terminator,
// which fit the buffer.
std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Every test runs against an installed stand-in and its own knobs and record.
class StandIn : public ::testing::Test {
  protected:
    // The installation is shared by the tests of the suite, while folder, knobs and process are
    // new for each test.
    static void SetUpTestSuite() {
        ASSERT_EQ(0u, RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /regserver"))
            << "FERNCAD.EXE /regserver";
    }
    static void TearDownTestSuite() { RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /unregserver"); }

    // Starts the stand-in and waits until the controller could reach it.
    IFernCadPtr Start(const std::wstring& arguments = L"/B") {
        // Kept in the member first, because the wait below, ExpectExit and the tests all need the
        // process id. A method that returns a value cannot use ASSERT, so a failed start returns a
        // null pointer that each caller has to check.
        process = StartStandIn(arguments);
        EXPECT_TRUE(process.Started()) << "error " << GetLastError();
        IFernCadPtr application = WaitForApplication(process.Id());
        EXPECT_TRUE(application) << "no Fernhold_PID_" << process.Id() << " in the running-object table";
        return application;
    }

    // Runs a directive macro through the newer call.
    std::pair<bool, long> RunMacroEx(IFernCadPtr& application, const std::string& directives) {
        // The first line marks the file as directives; BothMacroCallsReportHowTheMacroEnded shows
        // what a file without it does. Each call overwrites the same file, and each directive must
        // bring its own line end.
        folder.Write(L"macro.fhb", "#ferncad directives\n" + directives);
        // The start values are those of no successful run, so a call that leaves its outputs alone
        // cannot pass for one that ran with error 0.
        long error = -1;
        VARIANT_BOOL ran = VARIANT_FALSE;
        HRESULT hr = application->RunMacroEx(_bstr_t(folder.File(L"macro.fhb").c_str()), _bstr_t(L"FHMacro1"),
                                             _bstr_t(L"main"), 0, &error, &ran);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        return {ran != VARIANT_FALSE, error};
    }

    // The ASSERT leaves only this helper, not the test that calls it. The application must have
    // been told to exit, or have been ended, before this waits.
    void ExpectExit(DWORD expected) {
        DWORD exitCode = 0;
        ASSERT_TRUE(process.WaitForExit(exitCode)) << "process " << process.Id() << " still runs";
        EXPECT_EQ(expected, exitCode);
    }

    // The order matters: the knobs are built from the folder. Destruction runs the other way, so
    // the process object goes first and the folder last.
    TempFolder folder;
    Knobs knobs{folder};
    Process process;
};

// A null name reads the default value of the key. A missing key gives no value, which the tests
// for unregistering rely on.
std::optional<std::wstring> RegistryText(HKEY root, const std::wstring& path, const wchar_t* name) {
    RegKey key;
    if (!key.Open(root, path)) return std::nullopt;
    return key.Text(name);
}

// The counterpart of RegistryText for DWORD values, with the same answer for a missing key.
std::optional<DWORD> RegistryNumber(HKEY root, const std::wstring& path, const wchar_t* name) {
    RegKey key;
    if (!key.Open(root, path)) return std::nullopt;
    return key.Number(name);
}

const wchar_t kClassKey[] = L"SOFTWARE\\Classes\\CLSID\\{83B8A7E8-4381-4784-988A-D27C1EB8F5ED}";

TEST_F(StandIn, RegistersAsAnInstalledFernhold2024) {
    const std::wstring exe = BesideTests(L"FERNCAD.EXE");
    // Where the name is null, the entry is the default value of its key. A value that is missing
    // compares as "(missing)", so the failure message tells absence from a wrong text.
    const struct {
        HKEY root;
        std::wstring key;
        const wchar_t* name;
        std::wstring text;
    } texts[] = {
        {HKEY_LOCAL_MACHINE, std::wstring(kClassKey) + L"\\LocalServer32", nullptr, exe},
        {HKEY_LOCAL_MACHINE, std::wstring(kClassKey) + L"\\ProgID", nullptr, L"FernCad.Application.32"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\FernCad.Application\\CurVer", nullptr,
         L"FernCad.Application.32"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fernhold\\Fernhold 2024\\Setup", L"Fernhold Folder", FolderOf(exe)},
        {HKEY_CURRENT_USER, L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings",
         L"STL Tessellation Angle Tolerance", L"0.26179939"},
        {HKEY_CURRENT_USER, L"Software\\Fernhold\\AddInsStartup\\{9B6D2E41-58A3-4F7C-A1D0-6C3E8B2F4A95}",
         nullptr, L"Fernhold Toolbox"},
        {HKEY_CURRENT_USER, L"Software\\Fernhold\\Startup\\Applications\\Fernhold Costing", nullptr, L"1"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.text, RegistryText(t.root, t.key, t.name).value_or(L"(missing)")) << Narrow(t.key);
    // Numbers have their own table because they are read as DWORD values. A missing one becomes
    // ~0u, which no entry expects.
    const struct {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        DWORD number;
    } numbers[] = {
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fernhold\\Fernhold 2024\\Setup", L"Fernhold Office Installed", 2},
        {HKEY_CURRENT_USER, L"SOFTWARE\\Fernhold\\Fernhold 2024\\GeneralLast Run Fernhold",
         L"Highest Package", 2},
        {HKEY_CURRENT_USER, L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings", L"STL Tessellation Number",
         60},
        {HKEY_CURRENT_USER, L"Software\\Fernhold\\AddInsStartup\\{3E1F5B2A-7C44-4D0B-9E61-2A8F0C5D7B13}",
         nullptr, 1},
        {HKEY_CURRENT_USER, L"Software\\Fernhold\\Startup\\Applications\\Fernhold Inspect", nullptr, 1},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n.number, RegistryNumber(n.root, n.key, n.name).value_or(~0u)) << Narrow(n.key);

    // The name with the version and the one without it must lead to the same class.
    for (const wchar_t* progId : {L"FernCad.Application.32", L"FernCad.Application"}) {
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(progId, &clsid);
        EXPECT_EQ(S_OK, hr) << Narrow(progId) << " " << Hex(hr);
        EXPECT_TRUE(IsEqualCLSID(CLSID_FernCadApplication, clsid)) << Narrow(progId);
    }
    ITypeLib* library = nullptr;
    // Loading through the registry proves that the registered path leads to a usable library, not
    // just that a key exists. The reference it returns has to be released here.
    HRESULT hr = LoadRegTypeLib(LIBID_FernCad, 32, 0, LOCALE_NEUTRAL, &library);
    EXPECT_EQ(S_OK, hr) << "registered type library 32.0: " << Hex(hr);
    if (library) library->Release();
}

TEST_F(StandIn, CarriesFileVersion32_3) {
    std::wstring exe = BesideTests(L"FERNCAD.EXE");
    DWORD ignored = 0, size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_NE(0u, size) << "error " << GetLastError();
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The pointer it returns points into the data buffer, so the buffer must live as long as info
    // is used.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length));
    // The high word is the major version and the low word the minor one: MAKELONG(3, 32) is 32 *
    // 65536 + 3 = 2097155, which is 32.3.
    EXPECT_EQ(MAKELONG(3, 32), info->dwFileVersionMS);
    EXPECT_EQ(0u, info->dwFileVersionLS);
}

TEST_F(StandIn, UnregisteringRemovesTheClassAndTheInstallation) {
    ASSERT_EQ(0u, RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /unregserver"));
    CLSID clsid{};
    // This is the code for a ProgID that is not registered, so it tells a removed class from other
    // failures.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(L"FernCad.Application.32", &clsid));
    EXPECT_FALSE(
        RegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Fernhold\\Fernhold 2024\\Setup", L"Fernhold Folder"));
    EXPECT_FALSE(RegistryNumber(HKEY_CURRENT_USER,
                                L"Software\\Fernhold\\Startup\\Applications\\Fernhold Inspect", nullptr));
    // Other tests of the suite need the installation, so it is put back. The checks above are
    // EXPECTs, so a failing one does not skip this.
    ASSERT_EQ(0u, RunToEnd(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" /regserver"));
}

TEST_F(StandIn, IsFoundByBothMonikersAndAnswersAsANormalStart) {
    IFernCadPtr application = Start(L"/B");
    ASSERT_TRUE(application);
    IFernCadPtr launchComplete;
    // Looked up directly, without a wait: once the first name is in the table, the second one must
    // be there too.
    HRESULT hr = LookUp(MonikerName(L"Fernhold_LaunchComplete_PID_", process.Id()), launchComplete);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_TRUE(SameObject(application, launchComplete)) << "one application object";

    BSTR revision = nullptr;
    ASSERT_EQ(S_OK, application->RevisionNumber(&revision));
    EXPECT_EQ(L"32.3", Take(revision));
    // The revision has two parts and these texts have three: the base is the major version alone,
    // 32.0.0, and the current one adds the minor version, 32.3.0.
    BSTR base = nullptr, current = nullptr;
    ASSERT_EQ(S_OK, application->VersionTexts(&base, &current));
    EXPECT_EQ(L"32.0.0", Take(base));
    EXPECT_EQ(L"32.3.0", Take(current));

    _variant_t connected;
    hr = application->RunCommand(kCommandConnected, _variant_t(), &connected);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(VT_BOOL, connected.vt);
    EXPECT_EQ(VARIANT_FALSE, connected.boolVal) << "only a launcher start is connected";

    EXPECT_TRUE(knobs.RecordHas("mode background, connected no, extra arguments \"\"")) << knobs.Record();
    EXPECT_TRUE(knobs.RecordHas("start-up add-ins on: Software\\Fernhold\\AddInsStartup\\{3E1F5B2A"))
        << knobs.Record();
}

TEST_F(StandIn, AnswersLateBoundCallsThroughItsTypeLibrary) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    // GetIDsOfNames takes names that are not const although it only reads them, hence the cast.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"RevisionNumber")};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = application->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    _variant_t revision;
    // The call goes by the id just found, with no arguments, as a script would make it. The result
    // arrives in a _variant_t, which frees the text itself.
    hr = application->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &revision, nullptr,
                             nullptr);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ASSERT_EQ(VT_BSTR, revision.vt);
    EXPECT_STREQ(L"32.3", revision.bstrVal);
}

TEST_F(StandIn, ExitsOnTheExitCall) {
    IFernCadPtr application = Start(L"/R");
    ASSERT_TRUE(application);
    EXPECT_TRUE(knobs.RecordHas("mode regression, connected no")) << knobs.Record();
    HRESULT hr = application->ExitApplication();
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    // Released before the wait, so the test keeps no reference to an application that is exiting.
    application = nullptr;
    ExpectExit(0);
    EXPECT_TRUE(knobs.RecordHas("exiting")) << knobs.Record();
    IFernCadPtr gone;
    // Checked only after the process has ended. The name must no longer lead to an object, or a
    // controller could pick up a dead instance.
    EXPECT_HRESULT_FAILED(LookUp(MonikerName(L"Fernhold_PID_", process.Id()), gone));
}

TEST_F(StandIn, OffersItsFrameAndKeepsPreferencesAndSwitches) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    DispatchPtr frameObject;
    ASSERT_EQ(S_OK, application->Frame(&frameObject));
    IFernFramePtr frame;
    // Frame hands out a plain IDispatch, so the frame's own interface has to be asked for.
    HRESULT hr = frameObject.QueryInterface(__uuidof(IFernFrame), &frame);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    long handle = 0;
    ASSERT_EQ(S_OK, frame->WindowHandle(&handle));
    // The handle travels as a 32-bit long. Window handles have only 32 significant bits, so
    // widening it through LONG_PTR gives the same window in a 64-bit process.
    HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle));
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The window must belong to the started process, since a number alone could name a window of
    // some other program.
    EXPECT_EQ(process.Id(), owner);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(L"Fernhold CAD", title);

    ASSERT_EQ(S_OK, application->put_Visible(VARIANT_FALSE));
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(S_OK, application->put_UserControl(VARIANT_FALSE));
    // Starts as the opposite of the expected answer, so a getter that writes nothing fails the
    // test.
    VARIANT_BOOL on = VARIANT_TRUE;
    ASSERT_EQ(S_OK, application->get_UserControl(&on));
    EXPECT_EQ(VARIANT_FALSE, on);

    ASSERT_EQ(S_OK, application->SetPreferenceSwitch(290, VARIANT_TRUE));
    VARIANT_BOOL value = VARIANT_FALSE;
    ASSERT_EQ(S_OK, application->GetPreferenceSwitch(290, &value));
    EXPECT_EQ(VARIANT_TRUE, value);
    // The variable still holds VARIANT_TRUE from switch 290, so VARIANT_FALSE shows that the call
    // wrote an answer for a switch it has no value for.
    ASSERT_EQ(S_OK, application->GetPreferenceSwitch(291, &value));
    EXPECT_EQ(VARIANT_FALSE, value) << "a switch never set is off";
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(S_OK, application->SetPreferenceNumber(253, 7, &done));
    EXPECT_EQ(VARIANT_TRUE, done);
    long number = 0;
    ASSERT_EQ(S_OK, application->GetPreferenceNumber(253, &number));
    EXPECT_EQ(7, number);
}

// The controller's way with events: each application event makes it advise every new document.
struct ControllerLikeSinks {
    // All sinks add to this one list, so the order of events from different sources can be
    // checked.
    std::vector<Event> events;
    std::shared_ptr<EventSink> application;
    std::vector<std::shared_ptr<EventSink>> documents;
    // Holding a reference keeps each object alive, so its address cannot be reused by a later
    // document that would then be taken for a known one.
    std::vector<UnknownPtr> seen;
    IFernCadPtr cad;

    explicit ControllerLikeSinks(IFernCadPtr app) : cad(std::move(app)) {
        application = MakeSink("application", DIID_DFernCadEvents, events);
        // Set before Advise, so that no event arrives without the handler. The handler keeps this,
        // so the object must stay where it was built.
        application->onEvent = [this](const Event&) { AttachDocuments(); };
        EXPECT_EQ(S_OK, application->Advise(cad));
    }

    // The sinks are disconnected while cad still holds the application, and before the event list
    // they write to is destroyed.
    ~ControllerLikeSinks() {
        for (auto& sink : documents) sink->Unadvise();
        application->Unadvise();
    }

    // Runs inside an application event and calls back into the application. It walks the whole
    // list each time, whatever the event was, and leaves known documents alone, so the several
    // events that one opened document raises still attach a single set of sinks.
    void AttachDocuments() {
        IFernDocumentPtr document;
        cad->FirstDocument(&document);
        while (document) {
            UnknownPtr identity(document);
            bool known = false;
            for (const auto& s : seen) known = known || SameObject(s, identity);
            if (!known) {
                seen.push_back(identity);
                Attach(document);
            }
            // A second pointer takes the result, because & on a COM smart pointer releases what it
            // holds, and here that would be the document being called.
            IFernDocumentPtr next;
            document->NextDocument(&next);
            document = next;
        }
    }

    void Attach(const IFernDocumentPtr& document) {
        long type = 0;
        document->DocumentType(&type);
        // A type that is neither part nor assembly is treated as a drawing. This local name hides
        // the member list, which is why the list is written as this->events below.
        const IID& events = type == kPart       ? DIID_DPartEvents
                            : type == kAssembly ? DIID_DAssemblyEvents
                                                : DIID_DDrawingEvents;
        auto sink = MakeSink(type == kPart       ? "part"
                             : type == kAssembly ? "assembly"
                                                 : "drawing",
                             events, this->events);
        EXPECT_EQ(S_OK, sink->Advise(document));
        documents.push_back(sink);
        // Views are sources of their own, and the print event comes from them. Views that appear
        // after this walk are not attached.
        IFernModelViewPtr view;
        document->FirstModelView(&view);
        while (view) {
            auto viewSink = MakeSink("view", DIID_DViewEvents, this->events);
            EXPECT_EQ(S_OK, viewSink->Advise(view));
            documents.push_back(viewSink);
            IFernModelViewPtr next;
            view->NextModelView(&next);
            view = next;
        }
    }

    // "source id argument" of every event whose source is not the application.
    std::vector<std::string> DocumentEvents() const {
        // The argument is cut to its file name, so the expected lines do not depend on the
        // temporary folder: a save to ...\out\Bracket.step by event 76 reads "part 76
        // Bracket.step".
        std::vector<std::string> lines;
        for (const auto& e : events)
            if (e.source != "application")
                lines.push_back(e.source + " " + std::to_string(e.id) + " " +
                                Narrow(FileNameOf(e.firstArgument)));
        return lines;
    }
};

// Has the same form without the source. An event with no argument leaves a space at the end, as in
// "7 ".
std::vector<std::string> ApplicationEvents(const std::vector<Event>& events) {
    std::vector<std::string> lines;
    for (const auto& e : events)
        if (e.source == "application")
            lines.push_back(std::to_string(e.id) + " " + Narrow(FileNameOf(e.firstArgument)));
    return lines;
}

TEST_F(StandIn, AMacroSavesExportsAndPrintsAndTheSinksHearOfEveryFile) {
    folder.Write(L"Bracket.fcpart",
                 "type: part\nconfigurations: Default\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n");
    folder.Write(L"Frame.fcasm", "type: assembly\ncomponents: Bracket.fcpart\n");
    folder.Write(L"Bracket.fcdrawing", "type: drawing\nsheets: Sheet1\nviews: Front, Top\n");
    CreateDirectoryW(folder.File(L"out").c_str(), nullptr);
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    // Made after the start and before the macro, so that the sinks are in place for the first
    // open. As it is declared after the application, it is also destroyed before it.
    ControllerLikeSinks sinks(application);

    const std::string in = Narrow(folder.Path()) + "\\", out = in + "out\\";
    // Opens a part, an assembly and a drawing in turn. The save directives act on the document
    // opened last, and the format follows from the file extension.
    auto [ran, error] = RunMacroEx(application, "open " + in +
                                                    "Bracket.fcpart\n"
                                                    "save " +
                                                    out +
                                                    "Bracket.step\n"
                                                    "save " +
                                                    out +
                                                    "Bracket.dxf\n"
                                                    "export-flat-pattern " +
                                                    out +
                                                    "Flat.dxf each\n"
                                                    "open " +
                                                    in +
                                                    "Frame.fcasm\n"
                                                    "save " +
                                                    out +
                                                    "Frame.step\n"
                                                    "save " +
                                                    out +
                                                    "Frame.dwg\n"
                                                    "open " +
                                                    in +
                                                    "Bracket.fcdrawing\n"
                                                    "save " +
                                                    out +
                                                    "Bracket.pdf\n"
                                                    "save " +
                                                    out +
                                                    "Sheet.dxf\n"
                                                    "print " +
                                                    out + "printed.txt\n");
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, error);

    // Each open brings the same three events: 22 and 12 with the file, then 7 without an argument.
    // The document sinks are attached during these, in time for the first save.
    EXPECT_EQ((std::vector<std::string>{"22 Bracket.fcpart", "12 Bracket.fcpart", "7 ", "22 Frame.fcasm",
                                        "12 Frame.fcasm", "7 ", "22 Bracket.fcdrawing",
                                        "12 Bracket.fcdrawing", "7 "}),
              ApplicationEvents(sinks.events));
    // A STEP or PDF save gives one event, while DXF and DWG give the save event and then the
    // export event. The flat pattern export announces Flat.dxf once, although it writes one file
    // per pattern, and printing names the printer instead of a file.
    EXPECT_EQ(
        (std::vector<std::string>{"part 76 Bracket.step", "part 76 Bracket.dxf", "part 26 Bracket.dxf",
                                  "part 76 Flat.dxf", "part 26 Flat.dxf", "assembly 94 Frame.step",
                                  "assembly 94 Frame.dwg", "assembly 31 Frame.dwg", "drawing 7 Bracket.pdf",
                                  "drawing 7 Sheet.dxf", "drawing 23 Sheet.dxf", "view 10 Fernhold PDF"}),
        sinks.DocumentEvents());
    for (const auto& e : sinks.events) {
        // The source is checked for drawings because the application also sends an event numbered
        // 7, which has nothing to do with a save.
        bool saved = e.id == kPartSaveAsNotify || e.id == kAssemblySaveAsNotify ||
                     (e.source == "drawing" && e.id == kSaveNotify);
        bool exported =
            e.id == kPartExportDxfDwg || e.id == kAssemblyExportDxfDwg || e.id == kDrawingExportDxfDwg;
        // A DXF or DWG export is announced as its save is.
        if (saved || exported) {
            EXPECT_FALSE(e.fileExisted)
                << "announced before it was written: " << e.id << " " << Narrow(e.firstArgument);
        }
    }
    EXPECT_NE(std::string::npos, ReadFileText(folder.File(L"out\\Bracket.step")).find("format: STEP\n"));
    // With "each", the pattern name is put before the requested name, so Flat.dxf becomes
    // "Flat-Pattern2 - Flat.dxf".
    EXPECT_NE(
        std::string::npos,
        ReadFileText(folder.File(L"out\\Flat-Pattern2 - Flat.dxf")).find("flat-pattern: Flat-Pattern2\n"));
    EXPECT_FALSE(FileExists(folder.File(L"out\\Flat.dxf"))) << "one file per flat pattern";
    EXPECT_NE(std::string::npos, ReadFileText(folder.File(L"out\\Frame.step")).find("type: assembly\n"));
    EXPECT_NE(std::string::npos, ReadFileText(folder.File(L"out\\Bracket.pdf")).find("sheet: Sheet1\n"));
    EXPECT_NE(std::string::npos,
              ReadFileText(folder.File(L"out\\printed.txt")).find("printer: Fernhold PDF\n"));
}

TEST_F(StandIn, BothMacroCallsReportHowTheMacroEnded) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    folder.Write(L"other.fhb", "Sub main()\nEnd Sub\n");
    // The two results are separate. "return false" is a failed run with error 0, so the error
    // alone does not show success. Error 28 stands for a file that could not be opened, whether
    // document or macro, and 27 for a directive that needs an open document. A file without the
    // directives line counts as run.
    const struct {
        const char* what;
        std::string text;  // written to the macro file; empty: the file is missing
        bool ran;
        long error;
    } cases[] = {
        {"runs", "#ferncad directives\n", true, 0},
        {"fails with a code", "#ferncad directives\nfail 2\n", false, 2},
        {"returns false", "#ferncad directives\nreturn false\n", false, 0},
        {"cannot open its document",
         "#ferncad directives\nopen " + Narrow(folder.File(L"none.fcpart")) + "\n", false, 28},
        {"saves without a document", "#ferncad directives\nsave " + Narrow(folder.File(L"x.pdf")) + "\n",
         false, 27},
        {"is a VBA module", "Sub main()\nEnd Sub\n", true, 0},
        {"is missing", "", false, 28},
    };
    for (const auto& c : cases) {
        std::wstring file = folder.File(L"case.fhb");
        // Removed first, so that the case with empty text really finds no file instead of that of
        // the case before it.
        DeleteFileW(file.c_str());
        if (!c.text.empty()) folder.Write(L"case.fhb", c.text);
        long error = -1;
        VARIANT_BOOL ran = VARIANT_FALSE;
        HRESULT hr = application->RunMacroEx(_bstr_t(file.c_str()), _bstr_t(L"FHMacro1"), _bstr_t(L"main"), 0,
                                             &error, &ran);
        // The call itself succeeds even when the macro fails; the outcome is only in the output
        // values.
        EXPECT_EQ(S_OK, hr) << c.what << " " << Hex(hr);
        EXPECT_EQ(c.ran, ran != VARIANT_FALSE) << c.what;
        EXPECT_EQ(c.error, error) << c.what;
        // The older call has no error output, so only its result can be compared. It runs the same
        // file a second time.
        VARIANT_BOOL olderRan = VARIANT_FALSE;
        hr = application->RunMacro(_bstr_t(file.c_str()), _bstr_t(L"FHMacro1"), _bstr_t(L"main"), &olderRan);
        EXPECT_EQ(S_OK, hr) << c.what << " " << Hex(hr);
        EXPECT_EQ(c.ran, olderRan != VARIANT_FALSE) << c.what << " (older call)";
    }
    // These lines come from the "fail 2" case. The record keeps the error for the older call too,
    // although its caller cannot see it.
    EXPECT_TRUE(knobs.RecordHas("by RunMacroEx: ran 0, error 2")) << knobs.Record();
    EXPECT_TRUE(knobs.RecordHas("by RunMacro: ran 0, error 2")) << knobs.Record();
}

struct FoundWindow {
    HWND window = nullptr;
    DWORD processId = 0;
    std::wstring parentTitle;
};

// Gives the first window of the process with exactly this title, or nothing. It looks once, so
// callers that expect a window to appear must repeat it.
std::optional<FoundWindow> FindTopLevelWindow(DWORD processId, const std::wstring& title) {
    // EnumWindows takes a plain function, so the lambda can capture nothing and gets its input and
    // result through this struct. The reference to the title holds because EnumWindows returns
    // only after its last callback.
    struct Search {
        DWORD processId;
        const std::wstring& title;
        std::optional<FoundWindow> found;
    } search{processId, title, std::nullopt};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            wchar_t text[260] = {};
            GetWindowTextW(window, text, 260);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // TRUE goes on to the next window. Checking the process as well keeps a window with
            // the same title in another program out of the result.
            if (owner != s.processId || s.title != text) return TRUE;
            FoundWindow found{window, owner, L""};
            // For a popup window GetParent gives its owner, which is how the "owner" part of the
            // directive becomes visible here.
            if (HWND parent = GetParent(window)) {
                GetWindowTextW(parent, text, 260);
                found.parentTitle = text;
            }
            s.found = found;
            // FALSE ends the enumeration. EnumWindows then reports failure, so its return value is
            // not used as a sign of success.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(StandIn, ADialogIsARealWindowThatWaitsForItsAnswer) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    // Each row pairs a dialog with the message that answers it and the word the record must use
    // for that answer. The second row also has an owner window, whose title must be found as the
    // parent's.
    const struct {
        std::string directive;
        std::wstring title, parentTitle;
        UINT message;
        WPARAM key;
        const char* answer;
    } cases[] = {
        {"dialog \"Fernhold Warning\"", L"Fernhold Warning", L"", WM_KEYDOWN, VK_RETURN, "Enter"},
        {"dialog Drevane owner \"Fernhold Session\"", L"Drevane", L"Fernhold Session", WM_KEYDOWN, VK_ESCAPE,
         "Escape"},
        {"dialog \"Microsoft Visual Basic [break] - FHMacro1\"", L"Microsoft Visual Basic [break] - FHMacro1",
         L"", WM_CLOSE, 0, "WM_CLOSE"},
    };
    for (const auto& c : cases) {
        // The answer comes from another thread, as the watchdog's does, while this one is in the call.
        std::optional<FoundWindow> seen;
        // RunMacroEx does not return until the dialog is answered, so the same thread could not do
        // both. The thread writes seen, and the test reads it only after the join.
        std::thread answerer([&] {
            // The search has a time limit, so a dialog that does not appear ends this thread
            // instead of leaving it to loop.
            const ULONGLONG end = GetTickCount64() + kPatienceMs;
            while (!(seen = FindTopLevelWindow(process.Id(), c.title)) && GetTickCount64() < end) Sleep(50);
            if (!seen) return;
            // Posted instead of sent, so this thread does not wait for the dialog to handle it. A
            // key press is completed with its release, which WM_CLOSE has no use for.
            PostMessageW(seen->window, c.message, c.key, 0);
            if (c.message == WM_KEYDOWN) PostMessageW(seen->window, WM_KEYUP, c.key, 0);
        });
        auto [ran, error] = RunMacroEx(application, c.directive + "\n");
        // Must come before the first ASSERT. Leaving the test with a thread that has not been
        // joined would end the whole test program.
        answerer.join();
        ASSERT_TRUE(seen) << "no window \"" << Narrow(c.title) << "\" of process " << process.Id();
        EXPECT_EQ(process.Id(), seen->processId);
        EXPECT_EQ(c.parentTitle, seen->parentTitle) << Narrow(c.title);
        EXPECT_TRUE(ran) << Narrow(c.title);
        EXPECT_EQ(0, error);
        EXPECT_TRUE(knobs.RecordHas("dialog \"" + Narrow(c.title) + "\" answered " + c.answer))
            << knobs.Record();
    }
}

// The first field must hold the size of the struct for the call to work. A failed call gives 0,
// which the caller can tell from a real size.
SIZE_T WorkingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{sizeof(counters)};
    return GetProcessMemoryInfo(process, &counters, sizeof(counters)) ? counters.WorkingSetSize : 0;
}

TEST_F(StandIn, GrowsItsWorkingSet) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    SIZE_T before = WorkingSet(process.Handle());
    // A failed reading would give a baseline of 0 and make the comparison below meaningless.
    ASSERT_NE(0u, before);
    // The working set counts memory that is resident, so the directive has to use what it
    // reserves, and still hold it after the macro has returned.
    auto [ran, error] = RunMacroEx(application, "grow 96\n");
    EXPECT_TRUE(ran);
    SIZE_T after = WorkingSet(process.Handle());
    // 96 * 1024 * 1024 is 100,663,296 bytes. Only a lower limit is checked, as the process may
    // grow for other reasons too.
    EXPECT_GE(after, before + 96u * 1024 * 1024) << "before " << before << ", after " << after;
}

TEST_F(StandIn, ACrashEndsTheCallAndTheProcessWithExitCode5) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    folder.Write(L"crash.fhb", "#ferncad directives\ncrash\n");
    long error = 0;
    VARIANT_BOOL ran = VARIANT_TRUE;
    // Called directly, because the fixture's RunMacroEx expects S_OK and here the call has to
    // fail.
    HRESULT hr = application->RunMacroEx(_bstr_t(folder.File(L"crash.fhb").c_str()), _bstr_t(L"FHMacro1"),
                                         _bstr_t(L"main"), 0, &error, &ran);
    // Which of these arrives depends on how far the call had come when the process went away, so
    // each of them counts as a crash.
    EXPECT_TRUE(hr == RPC_E_DISCONNECTED || hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED) ||
                hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE))
        << Hex(hr);
    ExpectExit(5);
}

TEST_F(StandIn, AHangingMacroNeverReturnsUntilTheProcessIsEnded) {
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    folder.Write(L"hang.fhb", "#ferncad directives\nhang\n");
    // This thread is blocked in the macro call, so another one has to end the process. It waits
    // for the record line first, so that the process is ended while the macro hangs and not before
    // it starts.
    std::thread stopper([&] {
        if (knobs.WaitForRecord("hanging")) TerminateProcess(process.Handle(), 255);
    });
    long error = 0;
    VARIANT_BOOL ran = VARIANT_TRUE;
    HRESULT hr = application->RunMacroEx(_bstr_t(folder.File(L"hang.fhb").c_str()), _bstr_t(L"FHMacro1"),
                                         _bstr_t(L"main"), 0, &error, &ran);
    stopper.join();
    // Any failure will do, since the point is that the call returns once its server is gone.
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    // The code given to TerminateProcess, which shows that the process did not end by itself.
    ExpectExit(255);
}

TEST_F(StandIn, WalksAndClosesItsDocuments) {
    folder.Write(L"Bracket.fcpart",
                 "type: part\nconfigurations: Large, Default\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n");
    folder.Write(L"Frame.fcasm", "type: assembly\ncomponents: Bracket.fcpart\n");
    folder.Write(L"Broken.fcpart", "type: sketch\n");
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    IFernDocumentPtr part, assembly, again, missing, broken;
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &part));
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Frame.fcasm").c_str()), &assembly));
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &again));
    EXPECT_TRUE(SameObject(part, again)) << "an open document is not opened twice";
    EXPECT_HRESULT_FAILED(application->OpenDocument(_bstr_t(folder.File(L"None.fcpart").c_str()), &missing));
    HRESULT hr = application->OpenDocument(_bstr_t(folder.File(L"Broken.fcpart").c_str()), &broken);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), hr) << Hex(hr);

    // Documents come in the order they were opened. The walk ends after two with S_OK and a null
    // pointer, so the repeated open and the two failed ones have added nothing.
    IFernDocumentPtr first, second, end;
    ASSERT_EQ(S_OK, application->FirstDocument(&first));
    ASSERT_TRUE(first);
    ASSERT_EQ(S_OK, first->NextDocument(&second));
    ASSERT_TRUE(second);
    ASSERT_EQ(S_OK, second->NextDocument(&end));
    EXPECT_FALSE(end);
    long types[2] = {};
    first->DocumentType(&types[0]);
    second->DocumentType(&types[1]);
    EXPECT_EQ(kPart, types[0]);
    EXPECT_EQ(kAssembly, types[1]);
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, first->ActiveConfigurationName(&text));
    // The first configuration in the file is the active one, even though another is called
    // Default.
    EXPECT_EQ(L"Large", Take(text));
    ASSERT_EQ(S_OK, first->PathName(&text));
    EXPECT_EQ(folder.File(L"Bracket.fcpart"), Take(text));

    _variant_t features;
    ASSERT_EQ(S_OK, first->FlatPatternFeatures(&features));
    // A list for a macro: VARIANT elements that hold the objects.
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, features.vt);
    std::vector<std::wstring> names;
    // The bound gives the number of elements, and the index assumes that the array starts at 0.
    for (LONG i = 0; i < static_cast<LONG>(features.parray->rgsabound[0].cElements); ++i) {
        _variant_t element;
        // The element is a copy with its own reference, which the _variant_t releases at the end
        // of each pass.
        ASSERT_EQ(S_OK, SafeArrayGetElement(features.parray, &i, &element));
        ASSERT_EQ(VT_DISPATCH, element.vt);
        IFernFeaturePtr feature;
        ASSERT_EQ(S_OK, DispatchPtr(element.pdispVal).QueryInterface(__uuidof(IFernFeature), &feature));
        BSTR name = nullptr;
        feature->Name(&name);
        names.push_back(Take(name));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Flat-Pattern1", L"Flat-Pattern2"}), names);

    // Only the events of the document's own type can be advised.
    ConnectionPointContainerPtr container;
    // The container lists what a sink may connect to. The document is a part, so asking it for
    // drawing events must be refused.
    ASSERT_EQ(S_OK, part.QueryInterface(IID_IConnectionPointContainer, &container));
    ConnectionPointPtr point;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(DIID_DDrawingEvents, &point));

    // As the controller does, a sink unadvises from inside its destroy notification.
    std::vector<Event> events;
    auto partSink = MakeSink("part", DIID_DPartEvents, events);
    auto assemblySink = MakeSink("assembly", DIID_DAssemblyEvents, events);
    // Starts as a value that a successful Unadvise does not return, so S_OK below proves that the
    // call was made inside the event.
    HRESULT unadvised = E_PENDING;
    // The sink is captured by reference. A copy of the shared pointer inside its own handler would
    // keep the sink alive for good.
    partSink->onEvent = [&](const Event& e) {
        if (e.id == kDestroyNotify) unadvised = partSink->Unadvise();
    };
    ASSERT_EQ(S_OK, partSink->Advise(part));
    ASSERT_EQ(S_OK, assemblySink->Advise(assembly));
    VARIANT_BOOL closed = VARIANT_FALSE;
    ASSERT_EQ(S_OK, application->CloseAllDocuments(VARIANT_TRUE, &closed));
    EXPECT_EQ(VARIANT_TRUE, closed);
    // Exactly one event per document: the part's sink leaving in the middle of the closing must
    // not cost the assembly its notification.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("part", events[0].source);
    EXPECT_EQ(kDestroyNotify, events[0].id);
    EXPECT_EQ("assembly", events[1].source);
    EXPECT_EQ(kDestroyNotify, events[1].id);
    EXPECT_EQ(S_OK, unadvised) << Hex(unadvised);
    IFernDocumentPtr none;
    ASSERT_EQ(S_OK, application->FirstDocument(&none));
    EXPECT_FALSE(none);
}

// A macro closes the active document: it is out of the walk when its destroy notification comes.
TEST_F(StandIn, AMacroClosesTheActiveDocument) {
    folder.Write(L"Bracket.fcpart", "type: part\n");
    folder.Write(L"Frame.fcasm", "type: assembly\n");
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    IFernDocumentPtr part;
    // Opened by the test before the macro, so that a sink can be attached. The macro's own open
    // then has to give this same document.
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &part));
    std::vector<Event> events;
    auto sink = MakeSink("part", DIID_DPartEvents, events);
    // A value that no count reaches, so a handler that does not run is not mistaken for an empty
    // walk.
    size_t documentsAtDestroy = ~size_t{0};
    // Counts the open documents from inside the notification, because the state at that moment is
    // what matters, not the one after the macro.
    sink->onEvent = [&](const Event&) {
        documentsAtDestroy = 0;
        IFernDocumentPtr document;
        application->FirstDocument(&document);
        for (; document; ++documentsAtDestroy) {
            IFernDocumentPtr next;
            document->NextDocument(&next);
            document = next;
        }
    };
    ASSERT_EQ(S_OK, sink->Advise(part));

    // Opening the assembly and then the part again makes the part the active document, so "close"
    // must take that one. The paths are in quotes here, which the directives accept as well as
    // bare ones.
    auto [ran, error] =
        RunMacroEx(application, "open \"" + Narrow(folder.File(L"Frame.fcasm")) + "\"\nopen \"" +
                                    Narrow(folder.File(L"Bracket.fcpart")) + "\"\nclose\n");
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, error);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kDestroyNotify, events[0].id);
    EXPECT_EQ(1u, documentsAtDestroy) << "only the assembly is left in the walk";
    EXPECT_TRUE(knobs.RecordHas("closed " + Narrow(folder.File(L"Bracket.fcpart")))) << knobs.Record();
    // A sink can still be disconnected after its document has been closed.
    EXPECT_EQ(S_OK, sink->Unadvise());

    // The assembly is still open but does not become active by itself, so the second close has
    // nothing to act on and ends with error 27.
    std::tie(ran, error) = RunMacroEx(application, "close\n");
    EXPECT_FALSE(ran) << "no document is active after a close";
    EXPECT_EQ(27, error);
}

// A VARIANT of another type fails the test and gives an empty list, so its contents are not read
// as an array.
std::vector<DispatchPtr> Objects(const VARIANT& array) {
    std::vector<DispatchPtr> objects;
    EXPECT_EQ(VT_ARRAY | VT_DISPATCH, array.vt);
    if (array.vt != (VT_ARRAY | VT_DISPATCH)) return objects;
    for (LONG i = 0; i < static_cast<LONG>(array.parray->rgsabound[0].cElements); ++i) {
        DispatchPtr element;
        // The element comes with a reference of its own, which the smart pointer takes over and
        // releases.
        EXPECT_EQ(S_OK, SafeArrayGetElement(array.parray, &i, &element));
        objects.push_back(element);
    }
    return objects;
}

// A drawing's views come per sheet; their text items keep a displayed text that can be written.
TEST_F(StandIn, OffersTheDrawingViewsOfEverySheetWithTheirTexts) {
    // Sheet3 has no view on purpose. A view-text line names the view, then the text and, if it
    // differs, the displayed text, so Front has "Rev B" but shows "Rev A".
    folder.Write(L"Bracket.fcdrawing",
                 "type: drawing\nsheets: Sheet1, Sheet2, Sheet3\ndrawing-view: Sheet1, Front\n"
                 "drawing-view: Sheet1, Top\ndrawing-view: Sheet2, Detail\nview-text: Front, Rev B, Rev A\n"
                 "view-text: Detail, Scale 2:1\n");
    folder.Write(L"Bracket.fcpart", "type: part\n");
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    IFernDocumentPtr drawing, part;
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcdrawing").c_str()), &drawing));
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &part));

    _variant_t none;
    ASSERT_EQ(S_OK, part->DrawingViews(&none));
    EXPECT_EQ(VT_EMPTY, none.vt) << "a part has no drawing views";

    _variant_t sheets;
    ASSERT_EQ(S_OK, drawing->DrawingViews(&sheets));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, sheets.vt);
    // Each sheet has its place in the outer array, even one without views, so the index tells the
    // sheet.
    ASSERT_EQ(3u, sheets.parray->rgsabound[0].cElements);
    std::vector<std::vector<std::wstring>> names;
    // Kept outside the loop, so that the text item can still be used after the arrays it came from
    // are released.
    IFernTextItemPtr revision;
    for (LONG i = 0; i < 3; ++i) {
        _variant_t sheet;
        ASSERT_EQ(S_OK, SafeArrayGetElement(sheets.parray, &i, &sheet));
        // Added before the empty sheet is skipped, so that Sheet3 still has its own, empty entry
        // in the comparison.
        names.emplace_back();
        if (sheet.vt == VT_EMPTY) continue;
        for (DispatchPtr object : Objects(sheet)) {
            IFernDrawingViewPtr view;
            ASSERT_EQ(S_OK, object.QueryInterface(__uuidof(IFernDrawingView), &view));
            BSTR name = nullptr;
            view->Name(&name);
            names.back().push_back(Take(name));
            _variant_t items;
            ASSERT_EQ(S_OK, view->TextItems(&items));
            // Only the text of Front is kept for the checks below.
            if (names.back().back() == L"Front") {
                std::vector<DispatchPtr> texts = Objects(items);
                ASSERT_EQ(1u, texts.size());
                ASSERT_EQ(S_OK, texts[0].QueryInterface(__uuidof(IFernTextItem), &revision));
            }
        }
    }
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{{L"Front", L"Top"}, {L"Detail"}, {}}), names);

    ASSERT_TRUE(revision);
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, revision->get_Text(&text));
    EXPECT_EQ(L"Rev B", Take(text));
    ASSERT_EQ(S_OK, revision->get_DisplayedText(&text));
    // The two texts differ until the displayed one is written, so the next check shows that the
    // write took effect.
    EXPECT_EQ(L"Rev A", Take(text));
    ASSERT_EQ(S_OK, revision->put_DisplayedText(_bstr_t(L"Rev B")));
    ASSERT_EQ(S_OK, revision->get_DisplayedText(&text));
    EXPECT_EQ(L"Rev B", Take(text));
}

TEST_F(StandIn, IsReachedByItsClassAsALocalServer) {
    IFernCadPtr application;
    // COM starts the process from its registration here, not the fixture, so the test does not
    // know the process id yet.
    HRESULT hr = CoCreateInstance(CLSID_FernCadApplication, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IFernCad),
                                  reinterpret_cast<void**>(&application));
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    DispatchPtr frameObject;
    ASSERT_EQ(S_OK, application->Frame(&frameObject));
    IFernFramePtr frame;
    ASSERT_EQ(S_OK, frameObject.QueryInterface(__uuidof(IFernFrame), &frame));
    long handle = 0;
    frame->WindowHandle(&handle);
    DWORD id = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle)), &id);
    // The id comes from the owner of the frame window. It is taken before the exit call, while the
    // window exists, and put in the member that ExpectExit uses.
    process = Process(id);
    ASSERT_TRUE(process.Started()) << "process of the frame: " << id;
    EXPECT_EQ(S_OK, application->ExitApplication());
    // All three pointers refer to the same process, so each is given up before the wait for its
    // end.
    frame = nullptr;
    frameObject = nullptr;
    application = nullptr;
    ExpectExit(0);
}

// Knobs

TEST_F(StandIn, NeverRegisteringLeavesTheTableWithoutIt) {
    knobs.Set(L"NeverRegister", 1);
    // Started directly, because Start waits for the name in the table and would report its absence
    // as a failure.
    process = StartStandIn(L"/B");
    ASSERT_TRUE(knobs.WaitForRecord("not registering")) << knobs.Record();
    // A stand-in that registers does so at once; a second of looking finds nothing here.
    IFernCadPtr application;
    EXPECT_FALSE(WaitUntil(
        [&] { return SUCCEEDED(LookUp(MonikerName(L"Fernhold_PID_", process.Id()), application)); }, 1000));
    // The process goes on running without its name, which is the state the controller has to cope
    // with.
    EXPECT_TRUE(process.IsRunning());
}

TEST_F(StandIn, RegistersLateWhenTold) {
    // This knob is given on the command line, while other tests set theirs through the Knobs
    // object.
    process = StartStandIn(L"/B -RegisterDelay=5000");
    ASSERT_TRUE(knobs.WaitForRecord("registering in 5000 ms")) << knobs.Record();
    IFernCadPtr application;
    EXPECT_HRESULT_FAILED(LookUp(MonikerName(L"Fernhold_PID_", process.Id()), application))
        << "registered before its time";
    application = WaitForApplication(process.Id());
    EXPECT_TRUE(application);
    EXPECT_TRUE(knobs.RecordHas("registered Fernhold_PID_")) << knobs.Record();
}

TEST_F(StandIn, ReportsAnotherRevisionWhenTold) {
    knobs.Set(L"Revision", std::wstring(L"31.2"));
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    BSTR revision = nullptr, base = nullptr, current = nullptr;
    ASSERT_EQ(S_OK, application->RevisionNumber(&revision));
    EXPECT_EQ(L"31.2", Take(revision));
    // Both texts follow from the knob: 31.2 gives the base 31.0.0 and the current version 31.2.0.
    ASSERT_EQ(S_OK, application->VersionTexts(&base, &current));
    EXPECT_EQ(L"31.0.0", Take(base));
    EXPECT_EQ(L"31.2.0", Take(current));
}

TEST_F(StandIn, RefusesToExitWhenTold) {
    knobs.Set(L"RefuseExit", 1);
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    // The refused call still returns S_OK, so a caller learns of the refusal only because the
    // process stays.
    EXPECT_EQ(S_OK, application->ExitApplication());
    EXPECT_TRUE(knobs.RecordHas("exit refused")) << knobs.Record();
    BSTR revision = nullptr;
    EXPECT_EQ(S_OK, application->RevisionNumber(&revision)) << "still serving after the exit call";
    SysFreeString(revision);
    EXPECT_TRUE(process.IsRunning());
}

// The count lives in the knob itself, so that it goes on over the restarts a failed call brings.
TEST_F(StandIn, FailsAsManyMacroCallsAsTheKnobSaysThenRunsThem) {
    knobs.Set(L"FailMacroCalls", 2);
    IFernCadPtr application = Start();
    ASSERT_TRUE(application);
    // The macro itself would succeed, so the failures below can come only from the knob.
    folder.Write(L"macro.fhb", "#ferncad directives\nreturn true\n");
    const _bstr_t file(folder.File(L"macro.fhb").c_str());
    HRESULT results[3] = {};
    for (HRESULT& hr : results) {
        long error = -1;
        VARIANT_BOOL ran = VARIANT_FALSE;
        hr = application->RunMacroEx(file, _bstr_t(L"FHMacro1"), _bstr_t(L"main"), 0, &error, &ran);
    }
    // With the knob at 2, the first call fails and leaves 1, the second fails and leaves 0, and
    // the third runs the macro.
    EXPECT_EQ(E_FAIL, results[0]) << Hex(results[0]);
    EXPECT_EQ(E_FAIL, results[1]) << Hex(results[1]);
    EXPECT_EQ(S_OK, results[2]) << Hex(results[2]);
    // Starts at 7 so that a read that fails does not look like the expected 0. The size goes in as
    // the room available and comes back as the bytes written.
    DWORD left = 7, size = sizeof(left);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, ferncad::kKnobKey, L"FailMacroCalls",
                                          RRF_RT_REG_DWORD, nullptr, &left, &size));
    EXPECT_EQ(0u, left);
    EXPECT_TRUE(knobs.RecordHas("by RunMacroEx: call failed")) << knobs.Record();
    EXPECT_TRUE(knobs.RecordHas("by RunMacroEx: ran 1, error 0")) << knobs.Record();
}

TEST_F(StandIn, ExitsAtOnceAfterTheStartWhenTold) {
    // Started directly and waited for at once: the process ends by itself, without an exit call,
    // and before its name could be found.
    process = StartStandIn(L"/B -ExitAtStart");
    ExpectExit(0);
    EXPECT_TRUE(knobs.RecordHas("exiting at start")) << knobs.Record();
    // The missing line shows that the exit came before the registration, so a controller would not
    // find the instance at all.
    EXPECT_FALSE(knobs.RecordHas("registered")) << knobs.Record();
}

}  // namespace

}  // namespace ferncad::test
