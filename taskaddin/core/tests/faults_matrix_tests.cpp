// The run hook under a CAD application that misbehaves, one fault a row, each through a whole
// run of three files on the vault stand-in with the CAD stand-in as a real process: how the task
// ends, that the application is gone and the CAD settings are back, that what was made before
// the fault is in the vault and nothing the vault does not know is left in its folders, that the
// error log names the fault, and that the same add-in object then runs a task cleanly.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_support.h"
#include "when_shown.h"

namespace runtest {
namespace {

// Opens the source, runs the row's directives (one a line) when it is `faultyFile`, then saves
// the source as PDF beside itself.
std::wstring FaultMacro(const std::wstring& directives, const std::wstring& faultyFile) {
    std::wstring macro = L"#ferncad directives\nopen \"<Filepath>\"\n";
    for (std::size_t start = 0; start < directives.size();) {
        const std::size_t end = std::min(directives.find(L'\n', start), directives.size());
        macro += directives.substr(start, end - start) + L" if \"<Filepath>\" = \"" + faultyFile + L"\"\n";
        start = end + 1;
    }
    return macro + L"save \"<Filepath>.pdf\"\n";
}

// The files under `folder` that the vault does not know.
std::vector<std::wstring> UnknownFiles(const VaultModel& model, const std::wstring& folder) {
    std::vector<std::wstring> unknown;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file() && model.FileIdAt(entry.path().wstring()) == 0)
            unknown.push_back(entry.path().wstring());
    return unknown;
}

// The progress of a run counts against the range it gave first: 1 + files steps, no position
// beyond it, ending at its end, whichever way the run went.
void ExpectProgressCountsTrue(const std::vector<standin::ProgressCall>& progress, long total) {
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(standin::ProgressCall::Kind::Range, progress.front().kind) << "a position before the range";
    EXPECT_EQ(total, progress.front().value);
    long reached = 0;
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(standin::ProgressCall::Kind::Position, progress[i].kind) << "call " << i;
        EXPECT_LE(reached, progress[i].value) << "call " << i;
        EXPECT_GE(total, progress[i].value) << "call " << i;
        reached = progress[i].value;
    }
    EXPECT_EQ(total, progress.back().kind == standin::ProgressCall::Kind::Position ? progress.back().value : 0);
}

using FaultMatrix = TaskRunTest;

TEST_F(FaultMatrix, EachFaultEndsTheTaskSoundlyAndTheAddInRunsTheNextTask) {
    constexpr const wchar_t* kStartFailed = L"Failed to start FERNHOLD 2024.";
    constexpr const wchar_t* kMacroFailed = L"Failed to run FERNHOLD macro.";
    struct Case {
        const char* name;
        const wchar_t* knob;  // set on the stand-in before the run, or none
        DWORD knobValue;
        const wchar_t* directive;  // misbehaves in the second file, or none
        const wchar_t* revisionOnHold;  // set as the Revision knob once the "Hold" window shows
        unsigned probes;
        long status;
        const wchar_t* message;
        int outputs;  // of the first this many files (the fault came in the next)
    } cases[] = {
        {"never registers", L"NeverRegister", 1, nullptr, nullptr, 8, 9, kStartFailed, 0},
        {"registers late", L"RegisterDelay", 1500, nullptr, nullptr, 40, 7, L"", 3},
        // The second file makes the application grow; the restart after it gets an older one.
        {"wrong revision after a restart", nullptr, 0, L"dialog Hold\ngrow 320", L"31.2", 40, 9,
         L"Failed to attach event handlers to FERNHOLD.", 2},
        {"refuses to exit", L"RefuseExit", 1, nullptr, nullptr, 40, 7, L"", 3},
        {"exits at start", L"ExitAtStart", 1, nullptr, nullptr, 8, 9, kStartFailed, 0},
        {"crashes in the middle of a file", nullptr, 0, L"crash", nullptr, 40, 9, kMacroFailed, 1},
        {"hangs in the middle of a file", nullptr, 0, L"hang", nullptr, 40, 9, kMacroFailed, 1},
        {"shows a dialog", nullptr, 0, L"dialog \"Fernhold Warning\"", nullptr, 40, 7, L"", 3},
        {"grows its memory", nullptr, 0, L"grow 320", nullptr, 40, 7, L"", 3},
        {"fails a macro call once", L"FailMacroCalls", 1, nullptr, nullptr, 40, 7, L"", 3},
    };
    keepAddIn = true;
    VaultModel& model = client.Model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row on files of its own, so that what one row left cannot pass for another's.
        const long folder = model.AddFolder(VaultModel::kRootFolderId, std::wstring(c.name, c.name + strlen(c.name)));
        const long files[] = {model.AddFile(folder, L"First.fhdprt", 1, "type: part\nconfigurations: Default\n"),
                              model.AddFile(folder, L"Second.fhdprt", 1, "type: part\nconfigurations: Default\n"),
                              model.AddFile(folder, L"Third.fhdprt", 1, "type: part\nconfigurations: Default\n")};
        NewTask();
        SetValue(taskvalue::kScript, _variant_t(FaultMacro(c.directive ? c.directive : L"", PathOf(files[1])).c_str()));
        UseCustomStl();
        TaskRunTiming timing = ShortRunTiming();
        timing.controller.findProbes = c.probes;
        timing.controller.watchdog.passes = 100;
        taskrun_testing::SetTiming(timing);
        addInRef = nullptr;  // a new add-in object takes the timing; the second task reuses it
        if (c.knob) standIn.Set(c.knob, c.knobValue);
        std::optional<WhenShown> hold;
        if (c.revisionOnHold)
            hold.emplace(L"Hold", [this, &c] { standIn.Set(L"Revision", std::wstring(c.revisionOnHold)); });
        const std::wstring settings = CadSettings();

        const HRESULT hr = Run({files[0], files[1], files[2]});
        hold.reset();
        if (c.knob) standIn.Set(c.knob, 0);
        standIn.Set(L"Revision", std::wstring(L"32.3"));

        EXPECT_EQ(c.status == 7, SUCCEEDED(hr)) << Hex(hr);
        const auto final = FinalStatus();
        ASSERT_TRUE(final) << "no status was set";
        EXPECT_EQ(c.status, final->status) << Narrow(final->message.value_or(L"(none)"));
        const std::wstring message = final->message.value_or(L"");
        if (c.message) {
            EXPECT_EQ(c.message, message) << "result " << Hex(final->result);
        } else {
            EXPECT_FALSE(message.empty()) << "a failure without a message";
        }
        ExpectCadStoppedAndSettingsBack(settings);
        ExpectProgressCountsTrue(task->Progress(), 4);
        for (int i = 0; i < 3; ++i) {
            const long output = model.FileIdAt(PathOf(files[i]) + L".pdf");
            EXPECT_EQ(i < c.outputs, output != 0) << "output of file " << i + 1;
            EXPECT_FALSE(output && model.IsCheckedOut(output)) << "output of file " << i + 1;
        }
        for (const std::wstring& path : UnknownFiles(model, Root()))
            ADD_FAILURE() << "left in the vault's folders, unknown to the vault: " << Narrow(path);
        const long log = model.FileIdAt(LogPath());
        if (c.status == 9) {
            EXPECT_NE(0, log) << "no error log in the vault";
            EXPECT_FALSE(log && model.IsCheckedOut(log));
            EXPECT_NE(std::wstring::npos, ReadAll(LogPath()).find(message)) << Narrow(ReadAll(LogPath()));
        } else {
            EXPECT_FALSE(Exists(LogPath())) << Narrow(ReadAll(LogPath()));
        }

        // The same add-in object, the application well again: a task of the first file alone.
        NewTask();
        const HRESULT again = Run({files[0]});
        EXPECT_EQ(S_OK, again) << Hex(again);
        ExpectFinalStatus(7, L"");
        EXPECT_NE(0, model.FileIdAt(PathOf(files[0]) + L".pdf"));
        for (const std::wstring& path : UnknownFiles(model, Root()))
            ADD_FAILURE() << "after the second task, unknown to the vault: " << Narrow(path);
    }
}

}  // namespace
}  // namespace runtest
