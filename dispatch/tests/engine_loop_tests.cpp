// The loop commands: document loops over the run's files, configuration loops over the current
// file's configurations in the vault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopCommands.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "engine_fixture.h"

using enginetest::ActionRun;
using enginetest::Briefs;
using enginetest::Text;
using Briefed = std::vector<std::wstring>;

namespace {

// No command runs here. The text is compared before and after Edit, which shows that the block
// caption comes from Edit: it is empty first, and Edit must return true even with a null argument.
TEST(LoopCommands, EditSetsTheBlockTextAndNamesTheCommand) {
    struct Case {
        std::unique_ptr<Cmd> command;
        unsigned type;
        const wchar_t* name;
        const wchar_t* description;
        const wchar_t* text;
    };
    Action action;
    Case cases[] = {
        {std::make_unique<CmdAllDocuments>(&action), 4, L"For all documents", L"Start of block action",
         L"Block START"},
        {std::make_unique<CmdEndAllDocuments>(&action), 5, L"End for all documents", L"End of block action",
         L"Block END"},
        {std::make_unique<CmdAllConfigs>(&action), 20, L"For all configurations", L"Start of block action",
         L"Block START"},
        {std::make_unique<CmdEndAllConfigs>(&action), 21, L"End for all configurations",
         L"End of block action", L"Block END"},
    };
    // Case owns its command through a unique_ptr and cannot be copied, so the loop has to take
    // each entry by reference.
    for (Case& test : cases) {
        EXPECT_EQ(test.type, test.command->GetType());
        EXPECT_EQ(test.name, Text(test.command->GetName()));
        EXPECT_EQ(test.description, Text(test.command->GetDescription()));
        EXPECT_EQ(L"", Text(test.command->GetText())) << test.name;
        EXPECT_TRUE(test.command->Edit(nullptr)) << test.name;
        EXPECT_EQ(test.text, Text(test.command->GetText())) << test.name;
    }
}

// All documents { body } after
void AddDocumentLoop(ActionRun& run) {
    // The second probe stands outside the block. Its log entry therefore tells which document is
    // current once the loop has ended, and it appears even when the body is skipped.
    run.Add<CmdAllDocuments>();
    run.Probe(L"body");
    run.Add<CmdEndAllDocuments>();
    run.Probe(L"after");
}

// With empty lists the start command must go past its end rather than run the body once. The
// remaining entry is a bare "after" because there is no current document to name.
TEST(DocumentLoop, WithoutDocumentsSkipsTheBody) {
    ActionRun run;
    AddDocumentLoop(run);

    EXPECT_TRUE(run.Run());
    EXPECT_EQ(Briefed{L"after"}, Briefs(run.log));
}

TEST(DocumentLoop, RunsTheBodyOncePerDocumentAndAgainOnTheNextRun) {
    ActionRun run;
    AddDocumentLoop(run);
    run.AddDocuments({L"a.prt", L"b.prt", L"c.prt"});
    // The last entry reads "after a.prt", not "after c.prt": when the loop ends, the first
    // document is current again.
    const Briefed expected{L"body a.prt", L"body b.prt", L"body c.prt", L"after a.prt"};

    EXPECT_TRUE(run.Run());
    EXPECT_EQ(expected, Briefs(run.log));
    // Both positions must be back at 0, as the second run below starts without a call to
    // ResetPositions and still has to begin at a.prt.
    EXPECT_EQ(0u, run.context.fileIdPosition);
    EXPECT_EQ(0u, run.context.folderIdPosition);

    run.log.clear();
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(expected, Briefs(run.log));
}

TEST(DocumentLoop, StopsAtTheShortestOfNamesIdsAndFoldersAndIgnoresFlags) {
    struct Case {
        std::vector<CString> names;
        std::vector<long> fileIds;
        std::vector<long> folderIds;
        Briefed expected;
    };
    const Case cases[] = {
        {{L"a.prt", L"b.prt"}, {1001, 1002, 1003}, {1, 1, 1}, {L"body a.prt", L"body b.prt", L"after a.prt"}},
        {{L"a.prt", L"b.prt"}, {1001}, {1, 1}, {L"body a.prt", L"after a.prt"}},
        {{L"a.prt", L"b.prt"}, {1001, 1002}, {}, {L"after a.prt"}},
    };
    for (const Case& test : cases) {
        ActionRun run;
        AddDocumentLoop(run);
        // The lists are assigned directly instead of through AddDocuments, which is what lets
        // their lengths differ. Nothing is supplied for the flags, so the pass count cannot depend
        // on them.
        run.files.names = test.names;
        run.files.fileIds = test.fileIds;
        run.files.folderIds = test.folderIds;
        // The positions are set only after the lists are filled, so that they belong to the lists
        // of this case.
        run.context.ResetPositions();

        run.Run();
        EXPECT_EQ(test.expected, Briefs(run.log))
            << test.fileIds.size() << " ids, " << test.folderIds.size() << " folders";
    }
}

// Both loops move through the same context, so the inner one must start at the first document on
// every pass and then hand the outer one its place back. With two documents that gives 2 outer
// entries and 2 x 2 inner ones; if the place were lost, "outer b.prt" would be missing or
// repeated. Each end also has to pair with its own start, not with the first one in the action.
TEST(DocumentLoop, NestedLoopRunsOverAllDocumentsForEveryOuterPass) {
    ActionRun run;
    run.Add<CmdAllDocuments>();
    run.Probe(L"outer");
    run.Add<CmdAllDocuments>();
    run.Probe(L"inner");
    run.Add<CmdEndAllDocuments>();
    run.Add<CmdEndAllDocuments>();
    run.Probe(L"after");
    run.AddDocuments({L"a.prt", L"b.prt"});

    run.Run();
    EXPECT_EQ((Briefed{L"outer a.prt", L"inner a.prt", L"inner b.prt", L"outer b.prt", L"inner a.prt",
                       L"inner b.prt", L"after a.prt"}),
              Briefs(run.log));
}

// The block check does not count configuration blocks, so this action is not refused and the run
// really reaches the lone end. It must act as a step that does nothing.
TEST(ConfigurationLoop, EndWithoutStartLetsTheRunGoOn) {
    ActionRun run;
    run.Probe(L"before");
    run.Add<CmdEndAllConfigs>();
    run.Probe(L"after");

    EXPECT_TRUE(run.Run());
    EXPECT_EQ((Briefed{L"before", L"after"}), Briefs(run.log));
}

TEST(ConfigurationLoop, WithoutACurrentFileSkipsTheBodyAndAStartWithoutEndEndsTheRun) {
    ActionRun paired;
    paired.Add<CmdAllConfigs>();
    paired.Probe(L"body");
    paired.Add<CmdEndAllConfigs>();
    paired.Probe(L"after");
    // A value set beforehand shows that a skipped loop leaves the current configuration alone; the
    // brief prints it in square brackets.
    paired.context.currentConfiguration = L"Kept";
    paired.Run();
    EXPECT_EQ(Briefed{L"after [Kept]"}, Briefs(paired.log));

    // With no end there is no place behind the body to go on from, so the run stops at the start
    // command and the log stays empty.
    ActionRun unpaired;
    unpaired.Add<CmdAllConfigs>();
    unpaired.Probe(L"body");
    unpaired.Run();
    EXPECT_EQ(Briefed{}, Briefs(unpaired.log));
}

// A vault with files whose configurations the loop lists.
class ConfigurationLoopInVault : public ::testing::Test {
  protected:
    // A failed ASSERT here also keeps the test body from running, so the tests can rely on the
    // vault and the folder being there.
    void SetUp() override {
        ASSERT_TRUE(root_.created());
        ASSERT_HRESULT_SUCCEEDED(client_.CreateVault(&run_.context.vault));
        folder_ = client_.Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        ASSERT_NE(0, folder_);
    }

    // Enters the file both in the vault and in the run's list under the same id, which is how the
    // loop finds its configurations. An empty vector sets no configurations at all.
    long AddFile(const wchar_t* name, const std::vector<std::wstring>& configurations) {
        long id = client_.Model().AddFile(folder_, name);
        EXPECT_NE(0, id) << name;
        if (!configurations.empty()) client_.Model().SetConfigurations(id, configurations);
        run_.files.Append(name, id, true, folder_);
        // Each call puts the run back on the first file, so a test that wants another one must
        // call SetPositions after its last AddFile.
        run_.context.ResetPositions();
        return id;
    }

    // All configurations { body } after
    void AddConfigurationLoop() {
        run_.Add<CmdAllConfigs>();
        run_.Probe(L"body");
        run_.Add<CmdEndAllConfigs>();
        run_.Probe(L"after");
    }

    // The order of these members matters: client_ is built from the path of root_, and destruction
    // goes the other way, so run_ with its vault goes first and the folder last.
    standin::TempFolder root_;
    standin::StandIn client_{root_.path()};
    long folder_ = 0;
    ActionRun run_;
};

TEST_F(ConfigurationLoopInVault, RunsTheBodyPerConfigurationAndRestoresTheConfiguration) {
    AddFile(L"a.prt", {L"Default", L"Long", L"Short"});
    AddConfigurationLoop();
    // Without the restore the last entry would show [Short], the configuration of the final pass.
    run_.context.currentConfiguration = L"Before";

    EXPECT_TRUE(run_.Run());
    EXPECT_EQ((Briefed{L"body a.prt [Default]", L"body a.prt [Long]", L"body a.prt [Short]",
                       L"after a.prt [Before]"}),
              Briefs(run_.log));
}

TEST_F(ConfigurationLoopInVault, SkipsTheBodyForAnEmptyListingAFailingOneOrAnUnknownFile) {
    AddFile(L"a.prt", {L"Default"});
    AddFile(L"b.prt", {});
    AddConfigurationLoop();

    // Position 1 is b.prt, the file without configurations.
    run_.context.SetPositions(1);
    run_.Run();
    EXPECT_EQ(Briefed{L"after b.prt"}, Briefs(run_.log));
    run_.context.ResetPositions();
    run_.log.clear();

    client_.Log().Fail(L"IVdxFile::GetConfigurationList", E_FAIL);
    run_.Run();
    EXPECT_EQ(Briefed{L"after a.prt"}, Briefs(run_.log));

    // The fault has to be cleared first, or the unknown id below would be skipped because of the
    // failing listing and prove nothing. The name stays in the list, so the brief still says
    // a.prt.
    client_.Log().ClearFaults();
    run_.files.fileIds[0] = 99999;
    run_.log.clear();
    run_.Run();
    EXPECT_EQ(Briefed{L"after a.prt"}, Briefs(run_.log));
}

// Only Default is handed out before GetNext fails, so Long and Short get no pass. A walk guided by
// the list position alone might not end here, since the failing call does not advance it. The run
// itself still succeeds.
TEST_F(ConfigurationLoopInVault, AListThatFailsWithoutMovingOnEndsTheWalk) {
    AddFile(L"a.prt", {L"Default", L"Long", L"Short"});
    AddConfigurationLoop();
    client_.Log().Fail(L"IVdxStringList::GetNext", E_FAIL, 2);

    EXPECT_TRUE(run_.Run());
    EXPECT_EQ((Briefed{L"body a.prt [Default]", L"after a.prt"}), Briefs(run_.log));
}

// The "after" probe now lies inside the document loop and is logged once per document. It shows no
// brackets because the configuration is back to empty after each inner loop.
TEST_F(ConfigurationLoopInVault, InsideADocumentLoopListsEachDocumentsOwnConfigurations) {
    AddFile(L"a.prt", {L"X", L"Y"});
    AddFile(L"b.prt", {L"Z"});
    run_.Add<CmdAllDocuments>();
    AddConfigurationLoop();
    run_.Add<CmdEndAllDocuments>();

    EXPECT_TRUE(run_.Run());
    EXPECT_EQ(
        (Briefed{L"body a.prt [X]", L"body a.prt [Y]", L"after a.prt", L"body b.prt [Z]", L"after b.prt"}),
        Briefs(run_.log));
}

}  // namespace
