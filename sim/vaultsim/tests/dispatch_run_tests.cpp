// The dispatch sample run end to end by vaultsim.exe as a process with the Dispatch.dll of the
// build tree: its actions registered, a check-out refused, the other events done, and what each
// left in the vault. (Runs under the lock of the client's registry keys: the run registers the
// add-in.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ServerRegistration.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim_test;

// Where the sample's check-in action keeps the last reason, and where its release action copies
// a released file (the shop's folder outside the vault).
constexpr wchar_t kSampleKey[] = L"Software\\Fernhold\\Dispatch sample";
constexpr wchar_t kShopFolder[] = L"C:\\Shop";
constexpr wchar_t kShopCopy[] = L"C:\\Shop\\Hinge.fhdprt";

void RemoveWhatTheSampleWrote() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kSampleKey);
    DeleteFileW(kShopCopy);
    RemoveDirectoryW(kShopFolder);
}

// vaultsim leaves the add-in registered, as an installed client keeps its add-ins; the test
// removes it again, and what the sample wrote into the registry.
struct DispatchSample : ::testing::Test {
    void SetUp() override { RemoveWhatTheSampleWrote(); }
    void TearDown() override {
        const std::wstring dispatch = BesideThisProgram(L"..\\..\\dispatch\\Dispatch.dll");
        DWORD code = 0;
        standin::RunRegsvr32(L"/u /s", dispatch, &code);
        RemoveWhatTheSampleWrote();
    }

    // Runs vaultsim on a scenario folder of this ini text, with files\Hinge.fhdprt.
    static Outcome RunScenario(const standin::TempFolder& folder, const std::string& ini) {
        std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
        std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Hinge.fhdprt")) << "type: part\n";
        std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary) << ini;
        return RunProgram(BesideThisProgram(L"vaultsim.exe"), L"--scenario \"" + folder.path() + L"\"");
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

// The temporary folders named like those of the run's processes ("vlt<process id>-<n>").
std::set<std::wstring> TemporaryFolders() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    std::set<std::wstring> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::wstring(temp, length), ignored))
        if (entry.path().filename().wstring().rfind(L"vlt", 0) == 0) found.insert(entry.path().wstring());
    return found;
}

// What a process of that id left: the folders named after it that were not there before it ran
// (process ids come again, and earlier programs of that id may have left theirs).
std::vector<std::wstring> TemporaryFoldersOf(DWORD processId, const std::set<std::wstring>& before) {
    const std::wstring prefix = L"vlt" + std::to_wstring(processId) + L"-";
    std::vector<std::wstring> left;
    for (const std::wstring& folder : TemporaryFolders()) {
        const std::wstring name = std::filesystem::path(folder).filename().wstring();
        if (name.rfind(prefix, 0) == 0 && !before.count(folder)) left.push_back(folder);
    }
    return left;
}

// The run's vault and client installation go with it: also after the dispatch add-in loaded the
// maker's libraries from the installation, and with vault paths beyond MAX_PATH.
TEST_F(DispatchSample, LeavesNoTemporaryFolderBehind) {
    std::string deep;
    for (int i = 0; i < 9; ++i) deep += (i ? "\\Folder" : "Folder") + std::to_string(i) + "_of_a_deep_project_tree";
    standin::TempFolder longPaths;
    const struct {
        const char* name;
        std::function<Outcome()> run;
    } cases[] = {
        {"the sample",
         [] { return RunProgram(BesideThisProgram(L"vaultsim.exe"), L"--scenario \"" + BesideThisProgram(L"sample-dispatch") + L"\""); }},
        {"a path over 260 characters",
         [&] { return RunScenario(longPaths, "[folders]\n" + deep + "\n\n[events]\nadd Hinge.fhdprt to " + deep + "\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::wstring> before = TemporaryFolders();
        const Outcome run = c.run();
        ASSERT_EQ(0u, run.exitCode) << run.Text();
        for (const std::wstring& left : TemporaryFoldersOf(run.processId, before)) {
            ADD_FAILURE() << "left behind: " << Narrow(left);
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(L"\\\\?\\" + left), ignored);
        }
    }
}

TEST_F(DispatchSample, RefusesTheReleasedFilesCheckOutAndLetsTheOtherEventsHappen) {
    const Outcome run = RunProgram(BesideThisProgram(L"vaultsim.exe"),
                                   L"--scenario \"" + BesideThisProgram(L"sample-dispatch") + L"\"");
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("Name: Dispatch")) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("  command 103 \"Dispatch\\Check the selected documents\", flags 16384"))
        << run.Text();
    EXPECT_TRUE(run.Has("  hook 3, flags 0")) << "the before-check-out hook\n" << run.Text();
    EXPECT_TRUE(run.Has("  hook 5, flags 0")) << "the before-check-in hook\n" << run.Text();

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
         {"  choice \"Why is Hinge.fhdprt checked in?\": Design change",
          "  message box \"Dispatch\": Hinge.fhdprt is checked in for: Design change (answered OK)", "  done",
          "  Projects\\Hinge.fhdprt: checked in, state Work in progress, version 2"}},
        {4,
         "change state Projects\\Hinge.fhdprt to Released",
         {"  hook 10 (after state change): 0x00000000 (Success.), cancel 0, refresh 0", "  done",
          "  message to Anna: Released in Projects: A file of Projects is released: its number is on its card "
          "and its parameter file lies beside it.",
          "  the add-in asked the vault about: Projects\\Hinge.fhdprt, Templates\\Parameters.txt, "
          "Projects\\Hinge.fhdprt.txt",
          "  Projects\\Hinge.fhdprt: checked in, state Released, version 3", "    card Number = DWG-0001"}},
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
    EXPECT_TRUE(EventPart(run, 3).HasStartingWith("  hook 5 (before check-in): 0x00000000 (")) << run.Text();
    // The reason chosen went into the registry through the action's run-time variable.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kSampleKey, 0, KEY_READ, &key));
    wchar_t reason[64] = L"";
    DWORD size = sizeof(reason);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Check-in reason", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(reason), &size));
    RegCloseKey(key);
    EXPECT_STREQ(L"Design change", reason);
    // The release action copied the released file to the shop's folder outside the vault.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(kShopCopy)) << "no copy in the shop";
    EXPECT_TRUE(EventPart(run, 6).HasStartingWith("  hook 1 (menu command): 0x00000000 (")) << run.Text();
    // The refusing action read the state of the file to be checked out; the menu action walked
    // every document below the selected folder.
    EXPECT_TRUE(EventPart(run, 1).Has("  the add-in asked the vault about: Projects\\Lid.fhddrw"))
        << run.Text();
    EXPECT_TRUE(
        EventPart(run, 6).Has("  the add-in asked the vault about: Projects\\Lid.fhddrw, "
                              "Projects\\Hinge.fhdprt, Projects\\Hinge.fhdprt.txt, Projects\\Latch.fhdprt"))
        << run.Text();
}

// An action whose blocks do not pair up makes the add-in warn in a message box: the run shows it
// and answers it instead of waiting for a person, and the vault's refusal is a result too.
TEST_F(DispatchSample, AnswersTheAddInsMessageBoxesAndReportsWhatTheVaultRefused) {
    standin::TempFolder folder;
    const Outcome run = RunScenario(folder,
                                    "[workflow Design]\nstate Work in progress\nstate Released\n"
                                    "[file Projects\\Hinge.fhdprt]\nstate = Released\n"
                                    "[action Unbalanced]\nmenu = Unbalanced\ncommand = for all documents\n"
                                    "[events]\nmenu Unbalanced on Projects\\Hinge.fhdprt\n"
                                    "change state Projects\\Hinge.fhdprt to Work in progress\n");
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

// The run-time prompts take the event's answers in order and are printed with them; a prompt
// whose kind the next answer is not gets its default button, and what no prompt took is shown.
TEST_F(DispatchSample, AnswersTheRunTimePromptsInOrderAndPrintsEach) {
    standin::TempFolder folder;
    const std::string never = Narrow(folder.path()) + "\\never.txt";
    const Outcome run = RunScenario(
        folder,
        "[file Projects\\Hinge.fhdprt]\n"
        "[action Ask]\nmenu = Ask\nrun-time variable = Name\nrun-time variable = Sure\n"
        "run-time variable = Kind\n"
        "command = edit box: Name = Your name?\n"
        "command = yes no box: Sure = Sure, %Name%? | sure | not sure\n"
        "command = combo box: Kind = Which kind? | Part | Drawing\n"
        "command = message: [%Name%] is %Sure%: [%Kind%]\n"
        "[action Wait]\nmenu = Wait\n"
        "command = wait: " + never + " | file created\ncommand = message: the wait is over\n"
        "[events]\n"
        "menu Ask on Projects\\Hinge.fhdprt\nanswer type Mia\nanswer no\nanswer choose Drawing\n"
        "menu Wait on Projects\\Hinge.fhdprt\nanswer cancel wait\n"
        "menu Ask on Projects\\Hinge.fhdprt\nanswer yes\nanswer choose Sheet\nanswer type left over\n");
    ASSERT_EQ(0u, run.exitCode) << run.Text();

    const struct {
        int event;
        std::vector<std::string> lines;  // in this order
    } expected[] = {
        {1,
         {"  text \"Your name?\": typed \"Mia\"", "  message box \"Dispatch\": Sure, Mia? (answered No)",
          "  choice \"Which kind?\": Drawing", "  message box \"Dispatch\": [Mia] is not sure: [Drawing] (answered OK)",
          "  done"}},
        {2,
         {"  wait \"Waiting for " + never + " to be created\": Cancel",
          "  message box \"Dispatch\": the wait is over (answered OK)", "  done"}},
        {3,
         {"  text \"Your name?\": typed \"\" (no answer in the scenario)",
          "  message box \"Dispatch\": Sure, ? (answered Yes)",
          "  choice \"Which kind?\": Cancel (no entry \"Sheet\")",
          "  message box \"Dispatch\": [] is sure: [] (answered OK)", "  answer not used: type left over",
          "  done"}},
    };
    for (const auto& e : expected) {
        const Outcome part = EventPart(run, e.event);
        std::size_t at = 0;
        for (const std::string& line : e.lines) {
            at = part.Find(line, at);
            EXPECT_LT(at, part.lines.size()) << "event " << e.event << ", in order: " << line << "\n" << run.Text();
        }
    }
}

// A copy of a vault file runs the before-add actions on the copied file: hook 19 finds it by the
// item's first text, so an action whose path condition holds refuses the copy, and nothing is
// copied; elsewhere the copy is made and the after-add actions see it.
TEST_F(DispatchSample, ACopiedVaultFileRunsTheAddActionsOfItsFolder) {
    standin::TempFolder folder;
    const Outcome run = RunScenario(folder,
                                    "[file Projects\\Hinge.fhdprt]\n[folders]\nArchive\nShop\n"
                                    "[action Keep the archive]\non = before add\npath = %\\Archive\\%\n"
                                    "command = message: no copy of %NameOfSelectedFile% here\n"
                                    "command = cancel: TRUE\n"
                                    "[action Tell]\non = after add\n"
                                    "command = message: %NameOfSelectedFile% in %NameOfCurrentFolder%\n"
                                    "[events]\ncopy Projects\\Hinge.fhdprt to Archive\n"
                                    "copy Projects\\Hinge.fhdprt to Shop\n");
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    const Outcome refused = EventPart(run, 1);
    EXPECT_TRUE(refused.HasStartingWith("  hook 19 (before add by path): 0x00000000 (")) << run.Text();
    EXPECT_TRUE(refused.Has("  message box \"Dispatch\": no copy of Hinge.fhdprt here (answered OK)"))
        << run.Text();
    EXPECT_TRUE(refused.HasEndingWith(", cancel 1, refresh 0")) << run.Text();
    EXPECT_TRUE(refused.Has("  refused by the add-in")) << run.Text();
    EXPECT_TRUE(refused.Has("  Archive\\Hinge.fhdprt: not in the vault")) << run.Text();
    const Outcome copied = EventPart(run, 2);
    EXPECT_TRUE(copied.HasEndingWith(", cancel 0, refresh 0")) << run.Text();
    EXPECT_TRUE(copied.HasStartingWith("  hook 20 (after add by path): 0x00000000 (")) << run.Text();
    EXPECT_TRUE(copied.Has("  message box \"Dispatch\": Hinge.fhdprt in Shop (answered OK)")) << run.Text();
    EXPECT_TRUE(copied.Has("  Shop\\Hinge.fhdprt: checked in, no state, version 1")) << run.Text();
}

}  // namespace
