// Action::Run and Action::CheckBlocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JumpCommands.h"
#include "LoopCommands.h"
#include "MessageBoxes.h"
#include "engine_fixture.h"

using dispatchtest::MessageBoxes;
using enginetest::ActionRun;
using enginetest::Briefs;
using enginetest::ProbeCmd;

namespace {

// A command of a block type, or a probe for any other entry.
void AddOfType(ActionRun& run, unsigned type) {
    // The type is known only at run time while Add takes the command class as a template argument,
    // so each block type needs a branch of its own.
    switch (type) {
        case Cmd::TypeAllDocuments:
            run.Add<CmdAllDocuments>();
            break;
        case Cmd::TypeEndAllDocuments:
            run.Add<CmdEndAllDocuments>();
            break;
        case Cmd::TypeAllConfigs:
            run.Add<CmdAllConfigs>();
            break;
        case Cmd::TypeEndAllConfigs:
            run.Add<CmdEndAllConfigs>();
            break;
        default:
            run.Probe(L"probe");
            break;
    }
}

// The types are listed in the order of the commands: 4 and 5 start and end a document block, 20
// and 21 a configuration block.
struct BlockCase {
    std::vector<unsigned> types;
    bool passes;
    const wchar_t* message;  // the mismatch text, when the check fails
};

TEST(ActionBlocks, CountsDocumentBlocksUntilAnEndHasNoStart) {
    // For {4, 5, 5, 4} the counts go 1/0, 1/1, 1/2; the walk stops there, so the last start is
    // missing from the message. {4, 4, 5} is walked to its end and fails because 2 and 1 differ.
    const BlockCase cases[] = {
        {{}, true, nullptr},
        {{4, 5}, true, nullptr},
        {{4, 4, 5, 5, 4, 5}, true, nullptr},
        // The walk stops at the first end without a start.
        {{5, 4, 4}, false, L"Mismatch error.\n There are 0 start blocks and 1 end blocks in this action."},
        {{4, 5, 5, 4}, false, L"Mismatch error.\n There are 1 start blocks and 2 end blocks in this action."},
        {{4, 4, 5}, false, L"Mismatch error.\n There are 2 start blocks and 1 end blocks in this action."},
        // Configuration blocks are not counted.
        {{20, 20, 21}, true, nullptr},
        {{21, 4, 5, 20}, true, nullptr},
    };
    for (const BlockCase& test : cases) {
        ActionRun run;
        for (unsigned type : test.types) AddOfType(run, type);
        // Must be in place before CheckBlocks, which reports a mismatch in a message box. A new
        // one per case keeps the boxes of the cases apart.
        MessageBoxes boxes;
        ASSERT_TRUE(boxes.Installed());

        EXPECT_EQ(test.passes, run.action.CheckBlocks(&run.context))
            << "case of " << test.types.size() << " commands";
        if (test.passes) {
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Summary();
        } else {
            // ASSERT rather than EXPECT, because the lines below index the first box.
            ASSERT_EQ(1u, boxes.Boxes().size()) << boxes.Summary();
            EXPECT_EQ(L"Dispatch", boxes.Boxes()[0].caption);
            EXPECT_EQ(test.message, boxes.Boxes()[0].text);
        }
    }
}

// The check covers the whole action before anything else happens: even the probe in front of the
// stray end is neither reset nor run.
TEST(ActionRun, RefusedBlocksNeitherResetNorRunAnyCommand) {
    ActionRun run;
    ProbeCmd& probe = run.Probe(L"first");
    run.Add<CmdEndAllDocuments>();
    MessageBoxes boxes;

    EXPECT_FALSE(run.Run());
    EXPECT_EQ(0, probe.resets);
    EXPECT_EQ(0, probe.runs);
    EXPECT_EQ(1u, boxes.Boxes().size()) << boxes.Summary();
}

TEST(ActionRun, ResetsEveryCommandOnceThenRunsThemInOrder) {
    ActionRun run;
    ProbeCmd& a = run.Probe(L"a");
    ProbeCmd& b = run.Probe(L"b");
    ProbeCmd& c = run.Probe(L"c");

    EXPECT_TRUE(run.Run());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), Briefs(run.log));
    for (const ProbeCmd* probe : {&a, &b, &c}) EXPECT_EQ(1, probe->resets);
}

// Running out of commands by an empty next command is a normal end, so Run still returns true.
TEST(ActionRun, EmptyNextCommandEndsTheRun) {
    ActionRun run;
    run.Probe(L"a").endRunOn = 1;
    run.Probe(L"b");

    EXPECT_TRUE(run.Run());
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), Briefs(run.log));
}

TEST(ActionRun, JumpToTheFirstCommandRepeatsWithoutANewReset) {
    ActionRun run;
    run.Add<CmdLabel>().SetText(L"top");
    ProbeCmd& body = run.Probe(L"body");
    // The jump is unconditional, so this is the only way out of the loop. Passes 1 and 2 go on to
    // the jump and back to "top"; pass 3 ends the run, which gives 3 runs and a single reset.
    body.endRunOn = 3;
    run.Add<CmdJump>().Set(CmdJump::OperatorAlways, L"", L"", L"top", false);

    EXPECT_TRUE(run.Run());
    EXPECT_EQ(3, body.runs);
    EXPECT_EQ(1, body.resets);
}

// The throwing probe is logged as well, so the log shows that it was reached and that the run went
// on with the command after it.
TEST(ActionRun, ACommandThatThrowsDoesNotEndTheRun) {
    ActionRun run;
    run.Probe(L"throws").throws = true;
    run.Probe(L"next");

    EXPECT_TRUE(run.Run());
    EXPECT_EQ((std::vector<std::wstring>{L"throws", L"next"}), Briefs(run.log));
}

TEST(ActionRun, ClearsTheKeptCheckedOutFlagOfAnEarlierRun) {
    ActionRun run;
    run.Probe(L"a");
    run.action.keptCheckedOut = true;

    EXPECT_TRUE(run.Run());
    ASSERT_EQ(1u, run.log.size());
    // The log entry holds the flag as it was when the probe ran. Checking it there, and not on the
    // action afterwards, proves that the flag is cleared before the first command.
    EXPECT_FALSE(run.log[0].keptCheckedOut);
}

}  // namespace
