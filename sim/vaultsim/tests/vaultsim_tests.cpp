// vaultsim.exe run as a process against the test add-in: the lines it prints and its exit
// codes for a good run and for each failure, those of a scenario run that stop before the run
// included (runs under the client_registry lock: vaultsim installs the client, and the test
// add-in registers itself).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "ProgramRun.h"
#include "ServerRegistration.h"
#include "TempFolder.h"
#include "TestAddInIds.h"

namespace {

using namespace vaultsim_test;

// Each test drives vaultsim.exe as a separate process through Run and judges it by the returned
// Outcome, its exit code and printed lines. The program and the test add-in DLL are looked up
// beside the test program, so both must be there before a test starts.
struct VaultSim : ::testing::Test {
    const std::wstring vaultsim = BesideThisProgram(L"vaultsim.exe");
    const std::wstring addIn = BesideThisProgram(L"VaultSimTestAddIn.dll");

    Outcome Run(const std::wstring& arguments) { return RunProgram(vaultsim, arguments); }
    // The DLL path is quoted because it may contain spaces. The text in more is appended as it
    // stands, so a caller that passes a further path has to quote it itself.
    std::wstring WithAddIn(const std::wstring& more) { return L"--dll \"" + addIn + L"\" " + more; }

    // Unregisters the add-in after each test, as runs with --dll can leave it registered. The exit
    // code is not checked, so a test that never got as far as registering still ends normally.
    void TearDown() override {
        DWORD code = 0;
        standin::RunRegsvr32(L"/u /s", addIn, &code);
    }
};

// Tells by opening the client's key for reading under HKEY_LOCAL_MACHINE. Every failure to open it
// counts as not installed, not just a missing key.
bool ClientInstalled() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, standin::kClientKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST_F(VaultSim, DescribesTheAddInAndCallsItsHooks) {
    Outcome run = Run(WithAddIn(
        L"--progid VaultSimTest.AddIn --text OK --hook 40 --hook 41 --hook 42 --hook 43 --hook 44"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    // The lines must come first in the output and in this order. Hook 43 stands after 45, so the
    // hooks are not sorted by number, and hook 45 is listed although the command line does not
    // call it. The three literals of the command entry join into one line.
    const char* expected[] = {
        "Name: Vaultsim Test Add-in",
        "Company: Fernhold Test",
        "Description: Answers every task hook",
        "             Version 1, Build 3",
        "Version: 1000003",
        "Required host version: 34.0",
        "Registered: 7",
        "  command 1000 \"Test command\", flags 3, status \"Runs the test\", tooltip \"Test tip\", toolbar "
        "button 0, "
        "toolbar flags 0",
        "  hook 40, flags 0",
        "  hook 41, flags 0",
        "  hook 42, flags 0",
        "  hook 44, flags 0",
        "  hook 45, flags 0",
        "  hook 43, flags 0",
    };
    // Has to precede the loop, which indexes run.lines by the position in expected: with 14
    // expected lines and only 13 printed, run.lines[13] would be out of range. More lines are
    // fine, since the hook results follow the description.
    ASSERT_GE(run.lines.size(), std::size(expected)) << run.Text();
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i], run.lines[i]) << run.Text();
    // Matched by its start only, which leaves the wording after the parenthesis open.
    EXPECT_TRUE(run.HasStartingWith("Hook 40: 0x00000000 (")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 40, window 0x0, text \"OK\", items 0")) << run.Text();
    // Hook 41 replaces the text given with --text, yet hook 44, called later, shows "OK" again, so
    // the replacement is not carried over. The refresh value repeats the hook number, which ties
    // each result line to its hook.
    EXPECT_TRUE(run.Has("  cancel 0, refresh 41, window 0x0, text \"Accepted\", items 0")) << run.Text();
    EXPECT_TRUE(run.Has("  cancel 0, refresh 44, window 0x0, text \"OK\", items 0")) << run.Text();
    EXPECT_FALSE(ClientInstalled()) << "the client's installation is removed at the end";
}

TEST_F(VaultSim, TakesAClassIdInsteadOfAProgId) {
    Outcome run = Run(WithAddIn(L"--clsid " + std::wstring(kTestAddInClsid) + L" --hook 42"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("Name: Vaultsim Test Add-in")) << run.Text();
    // Without --text the hook's text is shown as (none), unquoted, which sets it apart from a
    // quoted text.
    EXPECT_TRUE(run.Has("  cancel 0, refresh 42, window 0x0, text (none), items 0")) << run.Text();
}

TEST_F(VaultSim, EachFailureHasItsMessageAndExitCode) {
    standin::TempFolder temp;
    std::wstring notADll = temp.path() + L"\\NotADll.dll";
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before a run reads it. As the file exists, the run passes the check for a missing
    // DLL, exit code 10, and fails at registration with 11.
    std::ofstream(std::filesystem::path(notADll)) << "not a DLL";
    const std::wstring sample = BesideThisProgram(L"sample-conversion");
    // Each faulty scenario needs its own folder because the file name is fixed to scenario.ini.
    // The folder temp gets none, which the row for a folder without a scenario depends on.
    standin::TempFolder badScenario;
    std::ofstream(std::filesystem::path(badScenario.path() + L"\\scenario.ini"))
        << "[variables]\nWeight = heavy\n";
    standin::TempFolder personsSetup;
    std::ofstream(std::filesystem::path(personsSetup.path() + L"\\scenario.ini"))
        << "[task]\n[setup]\npage = Script\n";
    standin::TempFolder missingScript;
    // This scenario is well formed, so it gets past reading, where the other two stop with 18. It
    // fails with 23 when task 1 looks for resource 212 in the add-in DLL.
    std::ofstream(std::filesystem::path(missingScript.path() + L"\\scenario.ini"))
        << "[task]\nscript resource = 212\n";
    // One row is one run. For example, the row "hook failed" calls hooks 44, 45 and 43 and expects
    // exit code 15 with a message naming hook 45 and 0x80070005, the HRESULT for access denied.
    struct Case {
        const char* what;
        std::wstring arguments;
        // Code 2 stands for a command line that is refused, whether an argument is missing,
        // unknown or in conflict with another. The higher codes tell apart the later stages, such
        // as 10 for the DLL, 12 for the class and 18 for the scenario.
        DWORD exitCode;
        // Compared with the start of a printed line. Rows with an HRESULT end at the opening
        // parenthesis, so the error's description is not pinned.
        std::string messageStart;
    } cases[] = {
        {"no arguments", L"", 2, "vaultsim: --dll is missing"},
        {"unknown argument", L"--frobnicate 1", 2, "vaultsim: unknown argument: --frobnicate"},
        {"hook not a number", WithAddIn(L"--progid VaultSimTest.AddIn --hook forty"), 2,
         "vaultsim: --hook needs a number: forty"},
        {"DLL missing", L"--dll \"" + temp.path() + L"\\Missing.dll\" --progid VaultSimTest.AddIn", 10,
         "vaultsim: DLL not found: "},
        {"registration failed", L"--dll \"" + notADll + L"\" --progid VaultSimTest.AddIn", 11,
         "vaultsim: registration failed: regsvr32 /s "},
        {"not registered", WithAddIn(L"--progid VaultSimTest.Missing"), 12,
         "vaultsim: class not registered: ProgID VaultSimTest.Missing: 0x800401F3 ("},
        {"no IVdxAddIn5 (the standard font object)",
         WithAddIn(L"--clsid {0BE35203-8F91-11CE-9DE3-00AA004BB851}"), 13,
         "vaultsim: {0BE35203-8F91-11CE-9DE3-00AA004BB851} offers no IVdxAddIn5: 0x80004002 ("},
        {"hook failed", WithAddIn(L"--progid VaultSimTest.AddIn --hook 44 --hook 45 --hook 43"), 15,
         "vaultsim: hook 45 failed: 0x80070005 ("},
        {"hooks in a scenario run", L"--scenario \"" + sample + L"\" --hook 43", 2,
         "vaultsim: --hook and --text do not go with --scenario"},
        {"CAD application outside a scenario run", WithAddIn(L"--progid VaultSimTest.AddIn --cad x.exe"), 2,
         "vaultsim: --cad goes with --scenario"},
        {"administration outside a scenario run", WithAddIn(L"--progid VaultSimTest.AddIn --administrate"), 2,
         "vaultsim: --administrate goes with --scenario"},
        {"administration of a task scenario", L"--scenario \"" + sample + L"\" --administrate", 2,
         "vaultsim: --administrate needs a scenario with [events] or [action] sections"},
        {"setup outside a scenario run", WithAddIn(L"--progid VaultSimTest.AddIn --setup"), 2,
         "vaultsim: --setup goes with --scenario"},
        {"setup and administration", L"--scenario \"" + sample + L"\" --setup --administrate", 2,
         "vaultsim: give one of --administrate, --setup and --launch"},
        {"launch outside a scenario run", WithAddIn(L"--progid VaultSimTest.AddIn --launch"), 2,
         "vaultsim: --launch goes with --scenario"},
        {"details outside a scenario run", WithAddIn(L"--progid VaultSimTest.AddIn --details"), 2,
         "vaultsim: --details goes with --scenario"},
        {"details of a setup", L"--scenario \"" + sample + L"\" --setup --details", 2,
         "vaultsim: --details goes with none of --administrate, --setup and --launch"},
        {"details of a dispatch scenario",
         L"--scenario \"" + BesideThisProgram(L"sample-dispatch") + L"\" --details", 2,
         "vaultsim: --details needs a scenario of tasks, not one with [events]"},
        {"setup of a dispatch scenario",
         L"--scenario \"" + BesideThisProgram(L"sample-dispatch") + L"\" --setup", 2,
         "vaultsim: --setup needs a scenario of tasks, not one with [events]"},
        {"no scenario in the folder", L"--scenario \"" + temp.path() + L"\"", 18,
         "vaultsim: scenario " + Narrow(temp.path()) + ": cannot read " + Narrow(temp.path()) +
             "\\scenario.ini: 0x80070002 ("},
        {"bad scenario", L"--scenario \"" + badScenario.path() + L"\"", 18,
         "vaultsim: scenario " + Narrow(badScenario.path()) +
             ": scenario.ini line 2: variable Weight needs a type: text, integer, floating point, yes/no or "
             "date"},
        {"a person's setup steps in a run", L"--scenario \"" + personsSetup.path() + L"\"", 18,
         "vaultsim: scenario " + Narrow(personsSetup.path()) +
             ": scenario.ini line 2: [setup] ends with ok or cancel in a run"},
        {"SCRIPT resource missing", WithAddIn(L"--scenario \"" + missingScript.path() + L"\""), 23,
         "vaultsim: scenario " + Narrow(missingScript.path()) +
             ": task 1: cannot read the SCRIPT resource 212 of " + Narrow(addIn) + ": 0x80070716 ("},
        {"CAD application missing",
         WithAddIn(L"--scenario \"" + sample + L"\" --cad \"" + temp.path() + L"\\FERNCAD.EXE\""), 19,
         "vaultsim: CAD application not found: "},
    };
    // The checks are EXPECT ones, so a failing row does not hide those after it, and c.what names
    // the row. TearDown runs after the last row, not between rows, so no row may count on the
    // add-in being unregistered; the "not registered" row uses a ProgID of its own.
    for (const Case& c : cases) {
        Outcome run = Run(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.what << "\n" << run.Text();
        EXPECT_TRUE(run.HasStartingWith(c.messageStart)) << c.what << "\n" << run.Text();
        // The client's installation must be gone after a failure as well, however far the run got.
        EXPECT_FALSE(ClientInstalled()) << c.what;
    }
    Outcome usage = Run(L"");
    EXPECT_TRUE(usage.HasStartingWith("usage: vaultsim.exe --dll <path>")) << usage.Text();
    // Runs the "hook failed" row again because the loop keeps no Outcome, this time to check the
    // hooks around the failing one.
    Outcome hookFailed = Run(WithAddIn(L"--progid VaultSimTest.AddIn --hook 44 --hook 45 --hook 43"));
    EXPECT_TRUE(hookFailed.HasStartingWith("Hook 44: ")) << "hooks before the failure ran\n"
                                                         << hookFailed.Text();
    EXPECT_FALSE(hookFailed.HasStartingWith("Hook 43: ")) << "the run stops at the failure\n"
                                                          << hookFailed.Text();
}

}  // namespace
