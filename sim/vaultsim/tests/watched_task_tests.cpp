// The task instance of a scenario run: progress and status sets shown as they come, status reads
// answered as the scenario plays them, every call reaching the stand-in's task instance.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "Scenario.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "WatchedTaskInstance.h"

namespace {

using namespace vaultsim;
using vaultsim_test::Hex;
using vaultsim_test::Narrow;

// S_OK, or a failure that shows the HRESULT.
testing::AssertionResult Ok(HRESULT hr) {
    // Only S_OK passes. Other success codes such as S_FALSE fail here, which a SUCCEEDED test
    // would let through.
    if (hr == S_OK) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << Hex(hr);
}

struct WatchedTask : ::testing::Test {
    // The keys of answers are the numbers of the status reads, counted from 1, and the values are
    // the statuses those reads find.
    void Make(std::map<long, long> answers) {
        ASSERT_TRUE(Ok(standIn.CreateTaskInstance(state, &inner)));
        auto print = [this](const std::wstring& line) { lines.push_back(Narrow(line)); };
        ASSERT_TRUE(Ok(CreateWatchedTaskInstance(inner, state, std::move(answers), print, &task)));
    }
    std::string Lines() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    standin::TempFolder root;
    standin::StandIn standIn{root.path()};
    std::shared_ptr<standin::TaskInstanceState> state = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> inner;
    ComPtr<IVdxTaskInstance> task;
    std::vector<std::string> lines;
};

TEST_F(WatchedTask, ShowsProgressAndStatusSetsAsTheyCome) {
    Make({});
    EXPECT_TRUE(Ok(task->SetProgressRange(5, 0, _bstr_t(L"C:\\Vault\\Parts\\Bracket.fhdprt"))));
    EXPECT_TRUE(Ok(task->SetProgressPos(1, _bstr_t(L"C:\\Vault\\Parts\\Plate.fhdprt"))));
    EXPECT_TRUE(Ok(task->SetProgressPos(4, _bstr_t(L"Adding files to vault..."))));
    // An empty text gives "[5/5]" with no space after the bracket.
    EXPECT_TRUE(Ok(task->SetProgressPos(5, _bstr_t(L""))));
    EXPECT_TRUE(Ok(task->SetStatus(9, E_FAIL, _bstr_t(L"No file converted."), _variant_t(), 0)));
    const std::vector<std::string> expected = {
        "[0/5] C:\\Vault\\Parts\\Bracket.fhdprt",   "[1/5] C:\\Vault\\Parts\\Plate.fhdprt",
        "[4/5] Adding files to vault...",           "[5/5]",
        "status set to 9 (finished with an error)",
    };
    EXPECT_EQ(expected, lines) << Lines();
    // Four entries, as the range call counts as progress along with the three position calls.
    EXPECT_EQ(4u, state->Progress().size()) << "the calls reach the stand-in";
    ASSERT_EQ(1u, state->StatusCalls().size());
    // The printed line shows only the status, so the HRESULT passed with it is checked in the
    // recorded call.
    EXPECT_EQ(E_FAIL, state->StatusCalls()[0].result);
}

TEST_F(WatchedTask, PlaysTheStatusAnswersAtTheirReads) {
    Make({{2, kStatusSuspendRequested}, {4, kStatusResumeRequested}, {6, kStatusCancelRequested}});
    // What each read finds, and the status the run sets after it (0: none), as a suspended run does.
    struct Step {
        long found;
        // Reads 2, 4 and 6 are played: read 2 finds 10 and the test sets 5, which the unplayed
        // read 3 then finds; read 4 finds 11 and 3 is set, which read 5 finds.
        long set;
    } steps[] = {{0, 0}, {10, 5}, {5, 0}, {11, 3}, {3, 0}, {6, 0}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Starts at -1 so that a read that leaves it untouched cannot pass for the 0 expected from
        // read 1.
        long status = -1;
        HRESULT hr = task->GetStatus(&status);
        EXPECT_EQ(S_OK, hr) << "read " << i + 1 << ": " << Hex(hr);
        EXPECT_EQ(steps[i].found, status) << "read " << i + 1;
        if (steps[i].set != 0) {
            EXPECT_TRUE(Ok(task->SetStatus(steps[i].set, S_OK, nullptr, _variant_t(), 0)));
        }
    }
    // Unplayed reads print nothing, so six reads and two sets give five lines.
    const std::vector<std::string> expected = {
        "status read 2 finds 10 (suspend requested)", "status set to 5 (suspended)",
        "status read 4 finds 11 (resume requested)",  "status set to 3 (running)",
        "status read 6 finds 6 (cancel requested)",
    };
    EXPECT_EQ(expected, lines) << Lines();
}

}  // namespace
