// The controller's start, stop and health check against FERNCAD.EXE as a real process, and what it
// reads from the installation and the task.
#include "cad_support.h"
#include "TaskValues.h"
#include "VaultStandIn.h"

namespace fhtest {
namespace {

std::wstring Text(const CString& text) { return text.GetString(); }

std::wstring ClassIdText() {
    CLSID classId{};
    CLSIDFromProgID(L"FernCad.Application", &classId);
    wchar_t text[40] = {};
    StringFromGUID2(classId, text, 40);
    return text;
}

CLSID CadClassId() {
    CLSID classId{};
    CLSIDFromProgID(L"FernCad.Application", &classId);
    return classId;
}

bool PreferenceSwitch(IFernCad* application, long preference) {
    VARIANT_BOOL value = VARIANT_FALSE;
    EXPECT_EQ(S_OK, application->GetPreferenceSwitch(preference, &value));
    return value != VARIANT_FALSE;
}

using StartTest = ControllerTest;

// The start prepares the application as the run needs it: preferences set, hidden, its window
// hidden, the user out of control, the version read from its revision.
TEST_F(StartTest, StartsTheApplicationHiddenAndStopsItPolitely) {
    Start();
    const DWORD id = manager->ProcessId();
    EXPECT_EQ(L"FERNCAD.EXE " + std::to_wstring(id) + L": started \"" + CadExecutable() + L"\" /B",
              standIn.LineOf(id, L"started "));
    EXPECT_TRUE(standIn.RecordHas(std::to_wstring(id) + L": mode background, connected no"));
    EXPECT_EQ(32, manager->VersionMajor());
    EXPECT_EQ(3, manager->VersionMinor());

    IFernCad* application = manager->Application();
    EXPECT_TRUE(PreferenceSwitch(application, 290));
    EXPECT_TRUE(PreferenceSwitch(application, 291));
    EXPECT_FALSE(PreferenceSwitch(application, 30));
    long number = -1;
    EXPECT_EQ(S_OK, application->GetPreferenceNumber(253, &number));
    EXPECT_EQ(0, number);
    VARIANT_BOOL visible = VARIANT_TRUE, background = VARIANT_FALSE, userControl = VARIANT_TRUE;
    application->get_Visible(&visible);
    application->get_BackgroundControl(&background);
    application->get_UserControl(&userControl);
    EXPECT_EQ(VARIANT_FALSE, visible);
    EXPECT_EQ(VARIANT_TRUE, background);
    EXPECT_EQ(VARIANT_FALSE, userControl);
    ComPtr<IDispatch> frameObject;
    ASSERT_EQ(S_OK, application->Frame(&frameObject));
    IFernFramePtr frame;
    ASSERT_EQ(S_OK, frameObject.QueryInterface(IID_IFernFrame, &frame));
    long window = 0;
    ASSERT_EQ(S_OK, frame->WindowHandle(&window));
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(static_cast<LONG_PTR>(window))));
    frame = nullptr;
    frameObject = nullptr;

    ASSERT_TRUE(WaitUntil([&] { return standIn.IsWatched(id); }));
    const HRESULT hr = manager->StopApplication(S_OK);
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(L"", Text(manager->GetLastErrorText()));
    EXPECT_FALSE(manager->Application());
    ASSERT_TRUE(standIn.WaitForExit(id));
    EXPECT_EQ(0u, standIn.ExitCode(id).value_or(~0u)) << "ended by its exit call, not terminated";
}

struct StartCase {
    const char* name;
    const wchar_t* knob;  // set to 1, or to the delay for RegisterDelay
    DWORD value;
    unsigned probes;
    HRESULT expected;
    const wchar_t* message;
};

class StartCases : public ControllerTest, public testing::WithParamInterface<StartCase> {};

// The application enters the running-object table at once, late, or never; a process that never
// does is ended after the probes and the start fails with message 10.
TEST_P(StartCases, WaitsForTheApplicationToRegister) {
    const StartCase& c = GetParam();
    if (c.knob) standIn.Set(c.knob, c.value);
    FHManagerTiming timing = ShortTiming();
    timing.findProbes = c.probes;
    MakeController(timing);

    const HRESULT hr = manager->StartApplication();
    EXPECT_EQ(c.expected, hr) << Hex(hr) << " " << Narrow(Text(manager->GetLastErrorText()));
    EXPECT_EQ(c.message, Text(manager->GetLastErrorText()));
    const std::vector<DWORD> started = standIn.Started(L"FERNCAD.EXE");
    ASSERT_EQ(1u, started.size());
    if (FAILED(c.expected)) {
        EXPECT_FALSE(manager->Application());
        ASSERT_TRUE(standIn.WaitForExit(started[0])) << "the process that never registered still runs";
        EXPECT_EQ(255u, standIn.ExitCode(started[0]).value_or(0));
    } else {
        EXPECT_EQ(started[0], manager->ProcessId());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registration, StartCases,
    testing::Values(StartCase{"AtOnce", nullptr, 0, 120, S_OK, L""},
                    StartCase{"Late", L"RegisterDelay", 1500, 120, S_OK, L""},
                    StartCase{"Never", L"NeverRegister", 1, 5, E_FAIL, L"Failed to start FERNHOLD 2024."}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Both moniker forms find the application; the setting is read once per process.
TEST_F(StartTest, LooksForTheMonikerThatUseOldMonikerNames) {
    struct Case {
        std::optional<DWORD> useOldMoniker;
        const wchar_t* prefix;
    };
    for (const Case& c : {Case{std::nullopt, L"Fernhold_PID_"}, Case{1, L"Fernhold_PID_"},
                          Case{0, L"Fernhold_LaunchComplete_PID_"}}) {
        ScopedValue setting(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, L"UseOldMoniker");
        if (c.useOldMoniker)
            setting.Set(*c.useOldMoniker);
        else
            setting.Delete();
        fhmanager_testing::ForgetMonikerChoice();
        Start();
        EXPECT_EQ(1u, trace.CountOf(L"Using moniker " + std::wstring(c.prefix) +
                                    std::to_wstring(manager->ProcessId()) + L"\t"))
            << Narrow(c.prefix);
        EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    }
}

// The command line quotes the executable's path, which has a blank, and selects the mode.
TEST_F(StartTest, StartsInRegressionModeWhenTheUserSettingForcesIt) {
    struct Case {
        DWORD force;
        const wchar_t* arguments;
        const wchar_t* mode;
    };
    for (const Case& c : {Case{0, L" /B", L"mode background"}, Case{1, L" /R", L"mode regression"}}) {
        ScopedValue force(HKEY_CURRENT_USER, kVelmoraUserKey, L"ForceRegressionMode");
        force.Set(c.force);
        Start();
        const DWORD id = manager->ProcessId();
        EXPECT_EQ(L"\"" + CadExecutable() + L"\"" + c.arguments, standIn.CommandLineOf(id));
        EXPECT_TRUE(standIn.RecordHas(std::to_wstring(id) + L": " + c.mode)) << Narrow(c.mode);
        EXPECT_EQ(c.force != 0, manager->IsRegressionMode());
        EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    }
}

// A refused exit call leaves the process running: it is terminated after the polls, and the stop
// still succeeds.
TEST_F(StartTest, TerminatesAnApplicationThatDoesNotExit) {
    standIn.Set(L"RefuseExit", 1);
    Start();
    const DWORD id = manager->ProcessId();
    ASSERT_TRUE(WaitUntil([&] { return standIn.IsWatched(id); }));
    const HRESULT hr = manager->StopApplication(S_OK);
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(L"", Text(manager->GetLastErrorText()));
    EXPECT_TRUE(standIn.RecordHas(std::to_wstring(id) + L": exit refused"));
    ASSERT_TRUE(standIn.WaitForExit(id));
    EXPECT_EQ(255u, standIn.ExitCode(id).value_or(0));
}

// A caller's failure skips the polite close: the process is terminated at once.
TEST_F(StartTest, AFailedCallerSkipsThePoliteClose) {
    Start();
    const DWORD id = manager->ProcessId();
    ASSERT_TRUE(WaitUntil([&] { return standIn.IsWatched(id); }));
    EXPECT_EQ(S_OK, manager->StopApplication(E_ABORT));
    ASSERT_TRUE(standIn.WaitForExit(id));
    EXPECT_EQ(255u, standIn.ExitCode(id).value_or(0));
    EXPECT_FALSE(standIn.RecordHas(std::to_wstring(id) + L": exiting"));
}

class InstallationTest : public ControllerTest {
  protected:
    void TearDown() override {
        ControllerTest::TearDown();
        RegisterCad();  // what a test changed in the registration is written anew
    }
};

// Without any registered class the start fails with message 8; version year 0 leaves no number.
TEST_F(InstallationTest, ReportsAnApplicationThatIsNotInstalled) {
    UnregisterCad();
    for (long year : {2024L, 0L}) {
        MakeController(ShortTiming(), year);
        const HRESULT hr = manager->StartApplication();
        EXPECT_TRUE(FAILED(hr)) << Hex(hr);
        EXPECT_EQ(year ? L"FERNHOLD 2024 is not installed." : L"FERNHOLD is not installed.",
                  Text(manager->GetLastErrorText()));
        EXPECT_TRUE(standIn.Started(L"FERNCAD.EXE").empty());
    }
}

// Year 2024 finds the executable through the installation's folder; year 0 through the class's
// server path, and the class's ProgID then names the year, or 0 when it has no version number.
TEST_F(InstallationTest, FindsTheExecutableAndTheYearItRuns) {
    struct Case {
        long year;
        const wchar_t* progId;
        long expectedYear;
    };
    const std::wstring classKey = L"SOFTWARE\\Classes\\CLSID\\" + ClassIdText() + L"\\ProgID";
    for (const Case& c : {Case{2024, L"FernCad.Application.32", 2024},
                          Case{0, L"FernCad.Application.32", 2024}, Case{0, L"FernCad.Application", 0}}) {
        ScopedValue progId(HKEY_LOCAL_MACHINE, classKey, L"");
        progId.Set(c.progId);
        MakeController(ShortTiming(), c.year);
        EXPECT_EQ(CadExecutable(), Text(manager->GetExecutablePath(CadClassId())))
            << c.year << " " << Narrow(c.progId);
        EXPECT_EQ(c.expectedYear, manager->VersionYear()) << c.year << " " << Narrow(c.progId);
    }
}

// A year whose class is not registered starts the default version as year 0, and a class whose
// ProgID has no version keeps it 0: the failure message then carries no number.
TEST_F(InstallationTest, AnUnregisteredYearFallsBackToTheDefaultVersion) {
    ScopedValue progId(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + ClassIdText() + L"\\ProgID", L"");
    progId.Set(L"FernCad.Application");
    standIn.Set(L"NeverRegister", 1);
    FHManagerTiming timing = ShortTiming();
    timing.findProbes = 2;
    MakeController(timing, 2030);
    EXPECT_EQ(E_FAIL, manager->StartApplication());
    EXPECT_EQ(0, manager->VersionYear());
    EXPECT_EQ(1u, trace.CountOf(L"oVeClsID: FernCad.Application.38\t")) << Narrow(trace.Text());
    EXPECT_EQ(L"Failed to start FERNHOLD.", Text(manager->GetLastErrorText()));
}

// The product type comes from the user's last run, else from the installed office package.
TEST_F(InstallationTest, ReadsTheProductType) {
    const std::wstring version = L"SOFTWARE\\Fernhold\\Fernhold 2031";
    struct Case {
        std::optional<DWORD> highestPackage;
        std::optional<DWORD> officeInstalled;
        DWORD expected;
    };
    for (const Case& c :
         {Case{5, 3, 5}, Case{std::nullopt, 1, 1}, Case{std::nullopt, 2, 2}, Case{std::nullopt, 3, 4},
          Case{std::nullopt, 4, 8}, Case{std::nullopt, 7, 0}, Case{std::nullopt, std::nullopt, 0}}) {
        ScopedValue package(HKEY_CURRENT_USER, version + L"\\GeneralLast Run Fernhold", L"Highest Package");
        ScopedValue office(HKEY_LOCAL_MACHINE, version + L"\\Setup", L"Fernhold Office Installed");
        if (c.highestPackage) package.Set(*c.highestPackage);
        if (c.officeInstalled) office.Set(*c.officeInstalled);
        MakeController(ShortTiming(), 2031);
        EXPECT_EQ(c.expected, manager->GetProductType());
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, version.c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, version.c_str());
}

// Regression mode: forced for an unknown or old version without a product type, by the user
// setting, or after a product-type error.
TEST_F(InstallationTest, DecidesTheRegressionMode) {
    struct Case {
        long year;  // 2031 has no product type
        bool withPath;
        DWORD force;
        bool expected;
    };
    for (const Case& c : {Case{2024, true, 0, false}, Case{2024, false, 0, false}, Case{2024, true, 1, true},
                          Case{2031, true, 0, false}, Case{2031, false, 0, true}}) {
        ScopedValue force(HKEY_CURRENT_USER, kVelmoraUserKey, L"ForceRegressionMode");
        force.Set(c.force);
        MakeController(ShortTiming(), c.year);
        manager->DecideRegressionMode(c.withPath ? CadExecutable().c_str() : L"");
        EXPECT_EQ(c.expected, manager->IsRegressionMode())
            << "year " << c.year << (c.withPath ? " with" : " without") << " path, force " << c.force;
    }
}

using HealthTest = ControllerTest;

// Every health check and every recorded file ages the application; at 100 it is restarted.
TEST_F(HealthTest, RestartsTheApplicationWhenItIsOld) {
    struct Case {
        int filesPerCheck;
        int restartingCheck;
    };
    for (const Case& c : {Case{0, 101}, Case{1, 51}}) {
        Start();
        const DWORD first = manager->ProcessId();
        int restartingCheck = 0;
        for (int check = 1; check <= 200 && !restartingCheck; ++check) {
            for (int file = 0; file < c.filesPerCheck; ++file) manager->CountRecordedFile();
            manager->CheckHealth();
            if (manager->ProcessId() != first) restartingCheck = check;
        }
        EXPECT_EQ(c.restartingCheck, restartingCheck) << c.filesPerCheck << " files per check";
        EXPECT_TRUE(manager->Application());
        EXPECT_FALSE(IsRunning(first));
        EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    }
    EXPECT_EQ(2u, trace.CountOf(L"Restarting FH, mlInstanceAge greater than 100, result: 0\t"));
}

// A working set that grew past twice the first check's and past 256 MiB restarts the application.
TEST_F(HealthTest, RestartsTheApplicationWhenItsWorkingSetGrew) {
    struct Case {
        int mebibytes;
        bool restarts;
    };
    for (const Case& c : {Case{16, false}, Case{300, true}}) {
        Start();
        const DWORD first = manager->ProcessId();
        manager->CheckHealth();  // the baseline
        const std::string macro =
            "#ferncad directives\ngrow " + std::to_string(c.mebibytes) + "\nreturn true\n";
        EXPECT_EQ(S_OK, Thrown([&] { manager->RunMacro(_bstr_t(macro.c_str())); }));
        manager->CheckHealth();
        EXPECT_EQ(c.restarts, manager->ProcessId() != first) << c.mebibytes << " MiB";
        EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    }
    EXPECT_EQ(1u, trace.CountOf(L"Restarting FH, memory usage exceeded, result: 0\t"));
}

// A health check without an application starts one; a start that fails is thrown.
TEST_F(HealthTest, StartsAnApplicationWhenNoneRuns) {
    manager->CheckHealth();
    EXPECT_TRUE(manager->Application());
    EXPECT_EQ(1u, standIn.Started(L"FERNCAD.EXE").size());
    EXPECT_EQ(S_OK, manager->StopApplication(S_OK));

    standIn.Set(L"NeverRegister", 1);
    FHManagerTiming timing = ShortTiming();
    timing.findProbes = 2;
    MakeController(timing);
    EXPECT_EQ(E_FAIL, Thrown([&] { manager->CheckHealth(); }));
    EXPECT_EQ(L"Failed to start FERNHOLD 2024.", Text(manager->GetLastErrorText()));
}

// The choices of a conversion task give the labels of its outputs.
class TaskChoicesTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(state, log, &task)); }
    void Set(const wchar_t* name, const _variant_t& value) { state->SetValue(name, value); }

    std::shared_ptr<standin::CallLog> log = std::make_shared<standin::CallLog>();
    std::shared_ptr<standin::TaskInstanceState> state = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> task;
    FHManager manager;
};

TEST_F(TaskChoicesTest, LabelsOutputsByTheTasksChoices) {
    struct Case {
        long fileChoice;
        long outputChoice;
        const wchar_t* configurationLabel;
        const wchar_t* sheetLabel;
    };
    Set(L"NamedConf", _variant_t(L"Large"));
    Set(L"NamedSheet", _variant_t(L"Sheet3"));
    for (const Case& c : {Case{4, 2, L"Default", L"Sheet1"}, Case{0, 2, L"All configurations", L"All sheets"},
                          Case{1, 8, L"Large", L"Sheet3"}, Case{0, 4, L"Default", L"Sheet1"},
                          Case{0, 10, L"All configurations", L"All sheets"}}) {
        Set(L"FileConfs", _variant_t(c.fileChoice));
        Set(L"FileSheets", _variant_t(c.fileChoice));
        Set(L"OutputConfs", _variant_t(c.outputChoice));
        Set(L"OutputSheets", _variant_t(c.outputChoice));
        manager.Init(nullptr, TaskTypeConversion, task, 2024);
        EXPECT_EQ(c.configurationLabel, Text(manager.GetConfigurationLabel(L"Default")))
            << "file " << c.fileChoice << ", output " << c.outputChoice;
        EXPECT_EQ(c.sheetLabel, Text(manager.GetSheetLabel(L"Sheet1")))
            << "file " << c.fileChoice << ", output " << c.outputChoice;
    }
}

TEST_F(TaskChoicesTest, ReadsTheChoicesOfConversionTasksOnly) {
    Set(L"OutputConfs", _variant_t(L"2"));  // a text that converts
    Set(L"SheetMetalExportAs", _variant_t(1L));
    manager.Init(nullptr, TaskTypePrint, task, 2024);
    EXPECT_EQ(L"Default", Text(manager.GetConfigurationLabel(L"Default")));
    EXPECT_FALSE(manager.IsSheetMetalExportAs());

    manager.Init(nullptr, TaskTypeConversion, task, 2024);
    EXPECT_EQ(L"All configurations", Text(manager.GetConfigurationLabel(L"Default")));
    EXPECT_TRUE(manager.IsSheetMetalExportAs());

    Set(L"SheetMetalExportAs", _variant_t(2L));
    manager.Init(nullptr, TaskTypeConversion, task, 2024);
    EXPECT_FALSE(manager.IsSheetMetalExportAs());
}

TEST_F(TaskChoicesTest, AChoiceThatDoesNotConvertIsThrown) {
    Set(L"FileSheets", _variant_t(L"many"));
    const HRESULT hr = Thrown([&] { manager.Init(nullptr, TaskTypeConversion, task, 2024); });
    EXPECT_EQ(DISP_E_TYPEMISMATCH, hr) << Hex(hr);
}

}  // namespace
}  // namespace fhtest
