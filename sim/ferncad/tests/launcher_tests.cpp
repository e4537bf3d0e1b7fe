// The desktop launcher stand-in: its registration, and the connected start of FERNCAD.EXE that
// ORNAVEX.exe makes from the controller's command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "StandInProcess.h"

namespace ferncad::test {

namespace {

// Read under HKEY_LOCAL_MACHINE. Its Path value is the folder that holds ORNAVEX.exe, without the
// file name.
const wchar_t kLauncherKey[] = L"SOFTWARE\\Merovan\\ZOZAveduvezod\\RIVIrerodiDevazuvi";
// Read under HKEY_CURRENT_USER. ControllerCommandLine takes the addresses and the tenant from its
// values.
const wchar_t kPlatformKey[] = L"Software\\Merovan\\ROZUZEROVOV\\Servers\\NIMBARA";
const wchar_t kExtraArguments[] = L"RIVIrerodiDevazuviExtraCommandLineArguments";

// The quotes keep a path with spaces one argument. Quotes inside the text are not escaped, which a
// Windows path cannot contain anyway.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A key that cannot be opened gives no value instead of an error, so callers choose the fallback
// text that a failed comparison then shows.
std::optional<std::wstring> RegistryText(HKEY root, const wchar_t* path, const wchar_t* name) {
    RegKey key;
    if (!key.Open(root, path)) return std::nullopt;
    return key.Text(name);
}

// Sets an environment variable of this process for the life of the object.
class EnvironmentValueScope {
  public:
    EnvironmentValueScope(const wchar_t* name, const wchar_t* value) : m_name(name) {
        SetEnvironmentVariableW(name, value);
    }
    // The variable is removed, not set back to an earlier value, so scopes for the same name must
    // not be nested.
    ~EnvironmentValueScope() { SetEnvironmentVariableW(m_name, nullptr); }
    EnvironmentValueScope(const EnvironmentValueScope&) = delete;
    EnvironmentValueScope& operator=(const EnvironmentValueScope&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass a constant.
    const wchar_t* m_name;
};

class Launcher : public ::testing::Test {
  protected:
    // Registration is done once and shared by the tests of the suite, so a test that unregisters
    // something must register it again.
    static void SetUpTestSuite() {
        ASSERT_EQ(0u, RunToEnd(Quoted(BesideTests(L"FERNCAD.EXE")) + L" /regserver"));
        ASSERT_EQ(0u, RunToEnd(Quoted(BesideTests(L"launcher\\ORNAVEX.exe")) + L" /regserver"));
    }
    static void TearDownTestSuite() {
        RunToEnd(Quoted(BesideTests(L"launcher\\ORNAVEX.exe")) + L" /unregserver");
        RunToEnd(Quoted(BesideTests(L"FERNCAD.EXE")) + L" /unregserver");
    }

    // The command line the controller builds from the launcher's registry values.
    static std::wstring ControllerCommandLine(const std::wstring& program = L"RIVIrerodiDevazuvi.exe") {
        // A missing value becomes empty text, so a command line is still built and the failure
        // shows later, in the record.
        auto value = [](const wchar_t* name) {
            return RegistryText(HKEY_CURRENT_USER, kPlatformKey, name).value_or(L"");
        };
        // The backslashes before the inner quotes keep them as characters of the -object argument
        // instead of ending it.
        return Quoted(BesideTests(L"launcher\\ORNAVEX.exe")) + L" -run " + Quoted(program) +
               L" -object \"-Url=" + value(L"SpaceURL") + L" --AppName=\\\"FHXCFHK_AP\\\" -MyAppsURL=" +
               value(L"MyAppsURL") + L" -tenant=" + value(L"Tenant") + L" -3DRegistryURL=" +
               value(L"RegistryURL");
    }

    // The process id in the stand-in's first record line ("FERNCAD.EXE <pid>: started ...").
    DWORD StandInProcessId() const {
        // The first match counts, so the record must hold only the start in question. "FERNCAD.EXE
        // " is 12 characters long, and strtoul stops at the colon: "FERNCAD.EXE 4312: started"
        // gives 4312. Without a match the id is 0.
        std::string record = knobs.Record();
        size_t at = record.find("FERNCAD.EXE ");
        return at == std::string::npos ? 0
                                       : static_cast<DWORD>(strtoul(record.c_str() + at + 12, nullptr, 10));
    }

    // The folder is declared before the knobs because they are built from it, and so it is also
    // destroyed after them.
    TempFolder folder;
    Knobs knobs{folder};
};

TEST_F(Launcher, RegistersTheKeysAConnectedStartLooksFor) {
    EXPECT_EQ(FolderOf(BesideTests(L"launcher\\ORNAVEX.exe")),
              RegistryText(HKEY_LOCAL_MACHINE, kLauncherKey, L"Path").value_or(L"(missing)"));
    for (const wchar_t* name : {L"SpaceURL", L"MyAppsURL", L"RegistryURL", L"Tenant"})
        EXPECT_FALSE(RegistryText(HKEY_CURRENT_USER, kPlatformKey, name).value_or(L"").empty())
            << Narrow(name);
    for (const wchar_t* file : {L"ORNAVEX.exe", L"RIVIrerodiDevazuvi.exe", L"Nimbara.dat"})
        EXPECT_TRUE(FileExists(BesideTests(std::wstring(L"launcher\\") + file))) << Narrow(file);

    // The checks between unregistering and registering again are EXPECTs, so that a failure there
    // does not leave the launcher unregistered for the next test.
    ASSERT_EQ(0u, RunToEnd(Quoted(BesideTests(L"launcher\\ORNAVEX.exe")) + L" /unregserver"));
    EXPECT_FALSE(RegistryText(HKEY_LOCAL_MACHINE, kLauncherKey, L"Path"));
    EXPECT_FALSE(RegistryText(HKEY_CURRENT_USER, kPlatformKey, L"Tenant"));
    ASSERT_EQ(0u, RunToEnd(Quoted(BesideTests(L"launcher\\ORNAVEX.exe")) + L" /regserver"));
}

TEST_F(Launcher, StartsTheCadApplicationConnectedInTheModeOfItsEnvironment) {
    const struct {
        const wchar_t* extra;
        const char* mode;
    } cases[] = {{L"/BQdv", "background"}, {L"/RQdv", "regression"}};
    for (const auto& c : cases) {
        // The record of the previous case would otherwise satisfy the waits below, and
        // StandInProcessId would return the process that has already exited.
        DeleteFileW(folder.File(L"record.log").c_str());
        // Set before the launcher starts, because a process gets a copy of its parent's
        // environment at its creation.
        EnvironmentValueScope environment(kExtraArguments, c.extra);
        ASSERT_EQ(0u, RunToEnd(ControllerCommandLine())) << "ORNAVEX.exe";
        const std::string extra = Narrow(c.extra);
        ASSERT_TRUE(knobs.WaitForRecord("mode " + std::string(c.mode) +
                                        ", connected yes, extra arguments \"" + extra + "\""))
            << knobs.Record();
        Process cad(StandInProcessId());
        ASSERT_TRUE(cad.Started()) << knobs.Record();
        EXPECT_TRUE(knobs.RecordHas("FERNCAD.EXE\" " + extra + " -object \"-Url=https://")) << knobs.Record();
        EXPECT_TRUE(knobs.RecordHas("RIVIrerodiDevazuvi.exe\" -object \"-Url=")) << knobs.Record();

        IFernCadPtr application = WaitForApplication(cad.Id(), L"Fernhold_LaunchComplete_PID_");
        ASSERT_TRUE(application) << "connected instance " << cad.Id() << " not in the running-object table";
        _variant_t connected;
        HRESULT hr = application->RunCommand(kCommandConnected, _variant_t(), &connected);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        EXPECT_EQ(VT_BOOL, connected.vt);
        EXPECT_EQ(VARIANT_TRUE, connected.boolVal) << c.mode;
        EXPECT_EQ(S_OK, application->ExitApplication());
        // The test gives up its reference before it waits, so that it holds nothing of the
        // application while that exits.
        application = nullptr;
        DWORD exitCode = ~0u;
        EXPECT_TRUE(cad.WaitForExit(exitCode)) << "connected instance did not exit";
        EXPECT_EQ(0u, exitCode);
    }
}

TEST_F(Launcher, StartsNothingWhenTheProgramToRunIsNotInItsFolder) {
    // A refused program shows in three ways: exit code 2, the reason in the record, and no line of
    // a started FERNCAD.EXE.
    EXPECT_EQ(2u, RunToEnd(ControllerCommandLine(L"Elsewhere.exe")));
    EXPECT_TRUE(knobs.RecordHas("-run names no program of this folder")) << knobs.Record();
    EXPECT_FALSE(knobs.RecordHas("FERNCAD.EXE")) << knobs.Record();
}

}  // namespace

}  // namespace ferncad::test
