// The dispatch sample run end to end by vaultsim.exe as a process with the Dispatch.dll of the
// build tree: its actions registered, a check-out refused, the other events done, and what each
// left in the vault. (Runs under the lock of the client's registry keys: the run registers the
// add-in.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ServerRegistration.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim_test;

// vaultsim leaves the add-in registered, as an installed client keeps its add-ins; the test
// removes it again.
struct DispatchSample : ::testing::Test {
    void TearDown() override {
        const std::wstring dispatch = BesideThisProgram(L"..\\..\\dispatch\\Dispatch.dll");
        DWORD code = 0;
        standin::RunRegsvr32(L"/u /s", dispatch, &code);
    }
};

// The lines of event `number`: its heading "Event 2 (line 41): ..." and those under it.
Outcome EventPart(const Outcome& run, int number) {
    const std::string heading = "Event " + std::to_string(number) + " (";
    Outcome part;
    for (const std::string& line : run.lines) {
        if (part.lines.empty() && line.rfind(heading, 0) != 0) continue;
        if (!part.lines.empty() && line.rfind("Event ", 0) == 0) break;
        part.lines.push_back(line);
    }
    return part;
}

TEST_F(DispatchSample, RefusesTheReleasedFilesCheckOutAndLetsTheOtherEventsHappen) {
    const Outcome run = RunProgram(BesideThisProgram(L"vaultsim.exe"),
                                   L"--scenario \"" + BesideThisProgram(L"sample-dispatch") + L"\"");
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("Name: Dispatch")) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("  command 103 \"Dispatch\\Check the selected documents\", flags 16384"))
        << run.Text();
    EXPECT_TRUE(run.Has("  hook 3, flags 0")) << "the before-check-out hook\n" << run.Text();

    struct Expected {
        int event;
        const char* heading;  // after "Event n (line m): "
        std::vector<std::string> lines;
    } expected[] = {
        {1,
         "check out Projects\\Lid.fhddrw",
         {"  refused by the add-in", "  Projects\\Lid.fhddrw: checked in, state Released, version 1"}},
        {2,
         "check out Projects\\Hinge.fhdprt",
         {"  done", "  Projects\\Hinge.fhdprt: checked out by Admin, state Work in progress, version 1"}},
        {3,
         "check in Projects\\Hinge.fhdprt comment Hinge pin thicker",
         {"  no hook of the add-in", "  done",
          "  Projects\\Hinge.fhdprt: checked in, state Work in progress, version 2"}},
        {4,
         "change state Projects\\Hinge.fhdprt to Released",
         {"  done", "  Projects\\Hinge.fhdprt: checked in, state Released, version 2"}},
        {5,
         "add Latch.fhdprt to Projects",
         {"  done", "  Projects\\Latch.fhdprt: checked in, no state, version 1"}},
        {6, "menu Dispatch\\Check the selected documents on Projects", {"  done"}},
    };
    for (const Expected& e : expected) {
        const Outcome part = EventPart(run, e.event);
        ASSERT_FALSE(part.lines.empty()) << "event " << e.event << "\n" << run.Text();
        const std::string& heading = part.lines.front();
        EXPECT_EQ(e.heading, heading.substr(heading.find("): ") + 3)) << run.Text();
        for (const std::string& line : e.lines) EXPECT_TRUE(part.Has(line)) << line << "\n" << run.Text();
    }
    EXPECT_TRUE(EventPart(run, 1).HasStartingWith("  hook 3 (before check-out): 0x00000000 (")) << run.Text();
    EXPECT_TRUE(EventPart(run, 1).HasEndingWith(", cancel 1, refresh 0")) << run.Text();
    EXPECT_TRUE(EventPart(run, 2).HasEndingWith(", cancel 0, refresh 0")) << run.Text();
    EXPECT_TRUE(EventPart(run, 6).HasStartingWith("  hook 1 (menu command): 0x00000000 (")) << run.Text();
    // The refusing action read the state of the file to be checked out; the menu action walked
    // every document below the selected folder.
    EXPECT_TRUE(EventPart(run, 1).Has("  the add-in asked the vault about: Projects\\Lid.fhddrw"))
        << run.Text();
    EXPECT_TRUE(
        EventPart(run, 6).Has("  the add-in asked the vault about: Projects\\Lid.fhddrw, "
                              "Projects\\Hinge.fhdprt, Projects\\Latch.fhdprt"))
        << run.Text();
}

// An action whose blocks do not pair up makes the add-in warn in a message box: the run shows it
// and answers it instead of waiting for a person, and the vault's refusal is a result too.
TEST_F(DispatchSample, AnswersTheAddInsMessageBoxesAndReportsWhatTheVaultRefused) {
    standin::TempFolder folder;
    std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
    std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Hinge.fhdprt")) << "type: part\n";
    std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary)
        << "[workflow Design]\nstate Work in progress\nstate Released\n"
           "[file Projects\\Hinge.fhdprt]\nstate = Released\n"
           "[action Unbalanced]\nmenu = Unbalanced\ncommand = for all documents\n"
           "[events]\nmenu Unbalanced on Projects\\Hinge.fhdprt\n"
           "change state Projects\\Hinge.fhdprt to Work in progress\n";
    const Outcome run =
        RunProgram(BesideThisProgram(L"vaultsim.exe"), L"--scenario \"" + folder.path() + L"\"");
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    const Outcome menu = EventPart(run, 1);
    EXPECT_TRUE(
        menu.Has("  message box \"Dispatch\": Mismatch error.  There are 1 start blocks and 0 end blocks "
                 "in this action. (answered OK)"))
        << run.Text();
    EXPECT_TRUE(menu.Has("  done")) << run.Text();
    const Outcome change = EventPart(run, 2);
    EXPECT_TRUE(change.HasStartingWith("  not done: 0x")) << "no transition leads back\n" << run.Text();
    EXPECT_TRUE(change.Has("  Projects\\Hinge.fhdprt: checked in, state Released, version 1")) << run.Text();
}

}  // namespace
