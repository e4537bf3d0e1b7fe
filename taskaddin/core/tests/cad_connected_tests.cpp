// The connected start through the desktop launcher stand-in: when it applies, the command line it
// gives the launcher, and how the connected application is found among the running ones.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "cad_support.h"

namespace fhtest {
namespace {

constexpr wchar_t kPlatformKey[] = L"Software\\Merovan\\ROZUZEROVOV\\Servers\\NIMBARA";
constexpr wchar_t kExtraArguments[] = L"RIVIrerodiDevazuviExtraCommandLineArguments";

std::wstring Text(const CString& text) { return text.GetString(); }

CLSID CadClassId() {
    CLSID classId{};
    CLSIDFromProgID(L"FernCad.Application.32", &classId);
    return classId;
}

// The words of a command line as a started program reads them.
std::vector<std::wstring> Words(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> result(words, words + (words ? count : 0));
    LocalFree(words);
    return result;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t value[64] = {};
    GetEnvironmentVariableW(name, value, 64);
    return value;
}

class ConnectedTest : public ControllerTest {
  protected:
    void SetUp() override {
        RegisterLauncher();
        retries.Set(3);
        ControllerTest::SetUp();
        // Long enough for the launcher to have started the application by the next attempt.
        FHManagerTiming timing = ShortTiming();
        timing.connectedAttemptWaitMs = 500;
        MakeController(timing);
    }
    void TearDown() override {
        ControllerTest::TearDown();
        UnregisterLauncher();
        SetEnvironmentVariableW(kExtraArguments, nullptr);
    }

    // What the controller gives the launcher with the platform values of the installation.
    std::wstring ExpectedCommandLine(const std::wstring& tenant = L"FH7531") const {
        return L"\"" + LauncherFolder() +
               L"\\ORNAVEX.exe\" -run \"RIVIrerodiDevazuvi.exe\" -object "
               L"\"-Url=\\\"https://space.nimbara.example/enterprise\\\" --AppName=\\\"FHXCFHK_AP\\\" "
               L"-MyAppsURL=\\\"https://apps.nimbara.example/myapps\\\" -tenant=\\\"" +
               tenant + L"\\\" -3DRegistryURL=\\\"https://registry.nimbara.example/3dregistry\\\"\"";
    }

    ScopedValue retries{HKEY_LOCAL_MACHINE, kVelmoraMachineKey, L"TaskOnFHCRetries"};
};

// The launcher starts the application connected; an application that the test started itself
// runs beside it and answers that it is not the connected one.
TEST_F(ConnectedTest, StartsThroughTheLauncherAndTakesTheConnectedApplication) {
    ScopedValue tenant(HKEY_CURRENT_USER, kPlatformKey, L"Tenant");
    tenant.Set(L"FH 7531");
    ASSERT_EQ(0u, RunToEnd(L"cmd /c start \"\" \"" + CadExecutable() + L"\" /B")) << "the plain application";
    ASSERT_TRUE(WaitUntil([&] { return standIn.RecordHas(L": registered Fernhold_PID_"); }));
    const DWORD plain = standIn.Started(L"FERNCAD.EXE").at(0);

    Start();
    const DWORD connected = manager->ProcessId();
    EXPECT_NE(plain, connected);
    EXPECT_TRUE(standIn.RecordHas(std::to_wstring(connected) +
                                  L": mode background, connected yes, extra arguments \"/BQdv\""));
    EXPECT_EQ(1u, trace.CountOf(L"Success running Command 60029, regression mode = 1\t"));
    EXPECT_EQ(1u, trace.CountOf(L"Found correct FH process: " + std::to_wstring(connected) + L"\t"));

    // Every value from the registry stays one word through both of the launcher's readings.
    const std::vector<DWORD> launchers = standIn.Started(L"ORNAVEX.exe");
    ASSERT_EQ(1u, launchers.size()) << Narrow(standIn.Record());
    EXPECT_EQ(ExpectedCommandLine(L"FH 7531"), standIn.CommandLineOf(launchers[0]));
    const std::vector<std::wstring> words = Words(standIn.CommandLineOf(launchers[0]));
    ASSERT_EQ(5u, words.size());
    EXPECT_EQ(LauncherFolder() + L"\\ORNAVEX.exe", words[0]);
    EXPECT_EQ(L"RIVIrerodiDevazuvi.exe", words[2]);
    const std::vector<std::wstring> object = Words(L"program " + words[4]);
    const std::vector<std::wstring> expected = {
        L"program",
        L"-Url=https://space.nimbara.example/enterprise",
        L"--AppName=FHXCFHK_AP",
        L"-MyAppsURL=https://apps.nimbara.example/myapps",
        L"-tenant=FH 7531",
        L"-3DRegistryURL=https://registry.nimbara.example/3dregistry"};
    EXPECT_EQ(expected, object);

    EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    ASSERT_TRUE(standIn.WaitForExit(connected));
    EXPECT_TRUE(IsRunning(plain)) << "the plain application is not the controller's";
}

// An application older than 32.3 has no connected form: every attempt passes it by, and the start
// fails with message 10. "TaskOnFHCRetries" 0 means 24 attempts.
TEST_F(ConnectedTest, RefusesAnApplicationOlderThan32_3) {
    standIn.Set(L"Revision", std::wstring(L"32.2"));
    for (DWORD setting : {3u, 0u}) {
        retries.Set(setting);
        const DWORD attempts = setting ? setting : 24;
        const HRESULT hr = manager->StartApplication();
        EXPECT_EQ(E_FAIL, hr) << Hex(hr);
        EXPECT_EQ(L"Failed to start FERNHOLD 2024.", Text(manager->GetLastErrorText()));
        EXPECT_FALSE(manager->Application());
        const std::wstring all = std::to_wstring(attempts);
        EXPECT_EQ(1u, trace.CountOf(L"Retries count is " + all + L"\t"));
        EXPECT_EQ(1u, trace.CountOf(L"Attempt " + all + L" of " + all + L"\t"));
        EXPECT_EQ(0u, trace.CountOf(L"Attempt " + std::to_wstring(attempts + 1) + L" of " + all + L"\t"));
        EXPECT_LE(1u, trace.CountOf(L"Unsupported FH version for running QDV Tasks on FHC\t"));
        EXPECT_EQ(0u, trace.CountOf(L"Found correct FH process: "));
    }
}

// A connected start that finds no application ends the launcher, which would otherwise go on and
// could start an application later.
TEST_F(ConnectedTest, EndsTheLauncherWhenNoConnectedApplicationIsFound) {
    standIn.Set(L"Revision", std::wstring(L"32.2"));
    standIn.Set(L"LauncherStays", 1);
    retries.Set(1);

    const HRESULT hr = manager->StartApplication();

    EXPECT_EQ(E_FAIL, hr) << Hex(hr);
    const std::vector<DWORD> launchers = standIn.Started(L"ORNAVEX.exe");
    ASSERT_EQ(1u, launchers.size());
    ASSERT_TRUE(standIn.WaitForExit(launchers[0])) << "the launcher still runs";
    EXPECT_EQ(255u, standIn.ExitCode(launchers[0]).value_or(0)) << "the launcher was not ended by the controller";
}

// The connected start applies only when it is enabled, the launcher and the data file are there
// and the platform's four values can be carried on the command line.
TEST_F(ConnectedTest, UsesTheLauncherOnlyWhenEverythingIsThere) {
    const std::wstring dataFile = LauncherFolder() + L"\\Nimbara.dat";
    const std::wstring dataFileInCadFolder = CadFolder() + L"\\Nimbara.dat";
    struct Case {
        const char* name;
        std::optional<DWORD> enable;
        bool dataFileInLauncherFolder;
        bool dataFileInCadFolder;
        std::optional<std::wstring> tenant;
        bool connected;
    };
    for (const Case& c :
         {Case{"complete", std::nullopt, true, false, std::nullopt, true},
          Case{"enabled", 1, true, false, std::nullopt, true},
          Case{"disabled", 0, true, false, std::nullopt, false},
          Case{"data file beside the application", std::nullopt, false, true, std::nullopt, true},
          Case{"no data file", std::nullopt, false, false, std::nullopt, false},
          Case{"no tenant", std::nullopt, true, false, std::wstring(), false},
          Case{"a quote in the tenant", std::nullopt, true, false, std::wstring(L"FH\" -evil"), false}}) {
        ScopedValue enable(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, L"EnableTaskOnFHC");
        ScopedValue tenant(HKEY_CURRENT_USER, kPlatformKey, L"Tenant");
        if (c.enable) enable.Set(*c.enable);
        if (c.tenant) tenant.Set(*c.tenant);
        if (!c.dataFileInLauncherFolder) MoveFileW(dataFile.c_str(), (dataFile + L".away").c_str());
        if (c.dataFileInCadFolder)
            CopyFileW((dataFile + L".away").c_str(), dataFileInCadFolder.c_str(), FALSE);
        SetEnvironmentVariableW(kExtraArguments, nullptr);

        const std::wstring commandLine = Text(manager->BuildConnectedCommandLine(CadClassId()));
        EXPECT_EQ(c.connected ? ExpectedCommandLine() : L"", commandLine) << c.name;
        EXPECT_EQ(c.connected ? L"/BQdv" : L"", Environment(kExtraArguments)) << c.name;

        DeleteFileW(dataFileInCadFolder.c_str());
        if (!c.dataFileInLauncherFolder) MoveFileW((dataFile + L".away").c_str(), dataFile.c_str());
    }
}

// A backslash that ends a value cannot escape the quote that closes it.
TEST_F(ConnectedTest, KeepsABackslashAtTheEndOfAValueInsideItsQuotes) {
    ScopedValue tenant(HKEY_CURRENT_USER, kPlatformKey, L"Tenant");
    tenant.Set(L"FH7531\\");
    const std::vector<std::wstring> words = Words(Text(manager->BuildConnectedCommandLine(CadClassId())));
    ASSERT_EQ(5u, words.size());
    const std::vector<std::wstring> object = Words(L"program " + words[4]);
    ASSERT_EQ(6u, object.size());
    EXPECT_EQ(L"-tenant=FH7531\\", object[4]);
}

}  // namespace
}  // namespace fhtest
