// The label and jump commands: the tests, the label search and the stored form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Archive.h"
#include "File.h"
#include "JumpCommands.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "engine_fixture.h"

using enginetest::ActionRun;
using enginetest::Briefs;
using enginetest::ProbeCmd;
using enginetest::Text;
using Briefed = std::vector<std::wstring>;

namespace {

// The name is stored without percent signs; the jump's operands refer to it as "%state%".
void AddStaticVariable(Action& action, const wchar_t* name, const wchar_t* value) {
    auto variable = std::make_unique<Variable>();
    variable->SetName(name);
    variable->SetType(Variable::VarTypeStaticString);
    variable->SetValue(value);
    action.Variables().push_back(std::move(variable));
}

// op is a plain unsigned so that rows can also pass numbers outside the operator list, such as 8.
// The operands are borrowed pointers, so the strings behind them must outlive the row.
struct JumpTest {
    unsigned op;
    const wchar_t* first;
    const wchar_t* second;
    bool noCase;
    bool jumps;
};

// jump { skipped } label "target" after: whether the jump skipped the probe.
bool Jumps(const JumpTest& test, ActionRun& run) {
    // Needs a fresh run, since the commands are appended and the log is counted. Without a jump
    // the log holds "skipped" and "after", two entries; with one it holds "after" alone. The last
    // entry is checked first, because a run that stopped early could also leave a single entry.
    run.Add<CmdJump>().Set(test.op, test.first, test.second, L"target", test.noCase);
    run.Probe(L"skipped");
    run.Add<CmdLabel>().SetText(L"target");
    run.Probe(L"after");
    run.Run();
    if (run.log.empty() || run.log.back().tag != L"after") ADD_FAILURE() << "the run did not reach its end";
    return run.log.size() == 1;
}

std::wstring Describe(const JumpTest& test) {
    return L"operator " + std::to_wstring(test.op) + L" '" + test.first + L"' '" + test.second + L"'" +
           (test.noCase ? L" NO_CASE" : L"");
}

TEST(Jump, ComparesTheExpandedTexts) {
    // The greater-than operators compare numbers, not texts: 10 is above 9 although "10" sorts
    // before "9". A text without a number counts as 0, so "abc" is not greater than "0" but is
    // greater or equal. " 1.5e3mm" is read as 1500, past the leading blank and up to the unit.
    // With "nan" both comparisons are false, even against itself.
    const JumpTest cases[] = {
        {CmdJump::OperatorAlways, L"a", L"b", false, true},
        {CmdJump::OperatorEqual, L"%state%", L"Released", false, false},
        {CmdJump::OperatorEqual, L"%state%", L"Released", true, true},
        {CmdJump::OperatorEqual, L"%state%", L"released", false, true},
        {CmdJump::OperatorNotEqual, L"%state%", L"Released", false, true},
        {CmdJump::OperatorNotEqual, L"%state%", L"Released", true, false},
        {CmdJump::OperatorGreater, L"10", L"9", false, true},
        {CmdJump::OperatorGreater, L"abc", L"0", false, false},
        {CmdJump::OperatorGreaterOrEqual, L"abc", L"0", false, true},
        {CmdJump::OperatorGreater, L" 1.5e3mm", L"999", false, true},
        {CmdJump::OperatorGreaterOrEqual, L"-2", L"-1", false, false},
        {CmdJump::OperatorGreater, L"nan", L"0", false, false},
        {CmdJump::OperatorGreaterOrEqual, L"nan", L"nan", false, false},
        {CmdJump::OperatorNone, L"a", L"a", false, false},
        {8, L"a", L"a", false, false},
    };
    for (const JumpTest& test : cases) {
        // A new run per row, because Jumps appends its commands to the action it is given.
        ActionRun run;
        AddStaticVariable(run.action, L"state", L"released");
        EXPECT_EQ(test.jumps, Jumps(test, run)) << Describe(test);
    }
}

TEST(Jump, ExistsAsFileSearchesTheLocalFileSystem) {
    standin::TempFolder folder;
    ASSERT_TRUE(folder.created());
    const std::wstring file = folder.path() + L"\\part.txt";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before a jump looks for it.
    std::ofstream(std::filesystem::path(file)) << "x";
    const std::wstring missing = folder.path() + L"\\missing.txt";
    const std::wstring txtPattern = folder.path() + L"\\*.txt";
    const std::wstring docPattern = folder.path() + L"\\*.doc";

    // A folder counts as existing too, and a pattern does when at least one file fits it: "*.txt"
    // finds part.txt, "*.doc" finds nothing. An empty path does not exist.
    const JumpTest cases[] = {
        {CmdJump::OperatorExistsAsFile, file.c_str(), L"", false, true},
        {CmdJump::OperatorExistsAsFile, folder.path().c_str(), L"", false, true},
        {CmdJump::OperatorExistsAsFile, txtPattern.c_str(), L"", false, true},
        {CmdJump::OperatorExistsAsFile, docPattern.c_str(), L"", false, false},
        {CmdJump::OperatorExistsAsFile, missing.c_str(), L"ignored", false, false},
        {CmdJump::OperatorExistsAsFile, L"", L"", false, false},
    };
    for (const JumpTest& test : cases) {
        ActionRun run;
        EXPECT_EQ(test.jumps, Jumps(test, run)) << Describe(test);
    }
}

TEST(Jump, ExistsInVaultAsksForAFileAndThenForAFolder) {
    standin::TempFolder root;
    ASSERT_TRUE(root.created());
    standin::StandIn client(root.path());
    long folder = client.Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    ASSERT_NE(0, client.Model().AddFile(folder, L"a.prt"));
    const std::wstring folderPath = root.path() + L"\\Parts";
    const std::wstring filePath = folderPath + L"\\a.prt";
    const std::wstring missingPath = folderPath + L"\\b.prt";

    // The folder row jumps although no file has that path, which takes the second look-up. A path
    // outside the vault root and an empty path count as not existing.
    const JumpTest cases[] = {
        {CmdJump::OperatorExistsInVault, folderPath.c_str(), L"", false, true},
        {CmdJump::OperatorExistsInVault, filePath.c_str(), L"", false, true},
        {CmdJump::OperatorExistsInVault, missingPath.c_str(), L"", false, false},
        {CmdJump::OperatorExistsInVault, L"Z:\\outside\\a.prt", L"", false, false},
        {CmdJump::OperatorExistsInVault, L"", L"", false, false},
    };
    for (const JumpTest& test : cases) {
        ActionRun run;
        ASSERT_HRESULT_SUCCEEDED(client.CreateVault(&run.context.vault));
        EXPECT_EQ(test.jumps, Jumps(test, run)) << Describe(test);
    }

    // A failing look-up counts as not existing.
    client.Log().Clear();
    // Both look-ups are made to fail for a folder that does exist, the one that jumped in the
    // first row. A jump here would mean an error was taken for a hit.
    client.Log().Fail(L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED);
    client.Log().Fail(L"IVdxVault5::GetFolderFromPath", E_ACCESSDENIED);
    ActionRun run;
    ASSERT_HRESULT_SUCCEEDED(client.CreateVault(&run.context.vault));
    EXPECT_FALSE(Jumps({CmdJump::OperatorExistsInVault, folderPath.c_str(), L"", false, false}, run));
    // One call each: a failed file look-up must not keep the folder from being asked for, and
    // neither is tried again.
    EXPECT_EQ(1u, client.Log().CallsTo(L"IVdxVault5::GetFileFromPath").size());
    EXPECT_EQ(1u, client.Log().CallsTo(L"IVdxVault5::GetFolderFromPath").size());
}

TEST(Jump, TheFirstLabelAfterTheJumpWins) {
    ActionRun run;
    run.Probe(L"start");
    // This label has the same text but stands before the jump. A search from the start of the list
    // would pick it and run "between" again without end; the search has to begin behind the jump
    // and find the later label first.
    run.Add<CmdLabel>().SetText(L"L");
    run.Probe(L"between");
    run.Add<CmdJump>().Set(CmdJump::OperatorAlways, L"", L"", L"L", false);
    run.Probe(L"skipped");
    run.Add<CmdLabel>().SetText(L"L");
    run.Probe(L"end");

    run.Run();
    EXPECT_EQ((Briefed{L"start", L"between", L"end"}), Briefs(run.log));
}

TEST(Jump, WrapsToALabelBeforeTheJump) {
    ActionRun run;
    run.Probe(L"start");
    run.Add<CmdLabel>().SetText(L"L");
    // Nothing else stops this loop. On its third run the probe sets the next command to the end of
    // the list, so the jump is taken twice and "loop" is logged three times.
    run.Probe(L"loop").endRunOn = 3;
    run.Add<CmdJump>().Set(CmdJump::OperatorAlways, L"", L"", L"L", false);
    run.Probe(L"skipped");

    run.Run();
    EXPECT_EQ((Briefed{L"start", L"loop", L"loop", L"loop"}), Briefs(run.log));
}

TEST(Jump, AMissingLabelLeavesTheNextCommandAndReportsFalse) {
    struct Case {
        bool jumpIsLast;
        const wchar_t* target;
    };
    // "l" differs from the label "L" only in case: labels match exactly, NO_CASE or not.
    const Case cases[] = {{false, L"l"}, {true, L"l"}, {false, L"Other"}, {true, L"Other"}};
    for (const Case& test : cases) {
        ActionRun run;
        run.Add<CmdLabel>().SetText(L"L");
        run.Probe(L"before");
        CmdJump& jump = run.Add<CmdJump>();
        // NO_CASE is set on purpose: it applies to the operands, so the target "l" must still miss
        // the label "L".
        jump.Set(CmdJump::OperatorAlways, L"", L"", test.target, true);
        if (!test.jumpIsLast) run.Probe(L"after");

        CommandList& list = run.action.Commands();
        // The position a run would go to after the jump: the "after" probe, or the end when the
        // jump is the last command. It is set by hand because the jump is called directly here,
        // outside the action's own run.
        const CommandPosition afterJump = test.jumpIsLast ? list.end() : std::prev(list.end());
        run.context.nextCommand = afterJump;
        EXPECT_FALSE(jump.Run(&run.context)) << Text(test.target);
        EXPECT_TRUE(run.context.nextCommand == afterJump) << Text(test.target);

        // The direct call ran no probe, so the log is still empty. In the whole run the jump
        // reports false again, and "after" must run all the same: a missing label does not end the
        // run.
        run.Run();
        const Briefed expected = test.jumpIsLast ? Briefed{L"before"} : Briefed{L"before", L"after"};
        EXPECT_EQ(expected, Briefs(run.log)) << Text(test.target);
    }
}

TEST(Jump, ListTextShowsTheOperatorAndTheCaseFlag) {
    struct Case {
        unsigned op;
        bool noCase;
        const wchar_t* text;
    };
    // ALWAYS leaves out both operands and the NO_CASE mark, even though the flag is set. An
    // operator without a text, such as 9, puts the operands side by side with no blank between
    // them.
    const Case cases[] = {
        {CmdJump::OperatorAlways, true, L"IF  ALWAYS  THEN GOTO L"},
        {CmdJump::OperatorEqual, true, L"IF a = b NO_CASE THEN GOTO L"},
        {CmdJump::OperatorGreater, false, L"IF a > b THEN GOTO L"},
        {CmdJump::OperatorGreaterOrEqual, false, L"IF a >= b THEN GOTO L"},
        {CmdJump::OperatorNotEqual, false, L"IF a != b THEN GOTO L"},
        {CmdJump::OperatorExistsAsFile, false, L"IF a EXISTS AS FILE b THEN GOTO L"},
        {CmdJump::OperatorExistsInVault, true, L"IF a EXISTS IN VAULT b NO_CASE THEN GOTO L"},
        {CmdJump::OperatorNone, false, L"IF ab THEN GOTO L"},
        {9, false, L"IF ab THEN GOTO L"},
    };
    Action action;
    for (const Case& test : cases) {
        CmdJump jump(&action);
        jump.Set(test.op, L"a", L"b", L"L", test.noCase);
        // GetText gives the text kept by the command and BuildText makes it anew, so both are
        // compared to show that Set has refreshed the kept one.
        EXPECT_EQ(test.text, Text(jump.GetText())) << "operator " << test.op;
        EXPECT_EQ(test.text, Text(jump.BuildText())) << "operator " << test.op;
    }
}

TEST(Jump, NewCommandsAndTheirEditors) {
    Action action;
    CmdJump jump(&action);
    EXPECT_EQ(Cmd::TypeJump, jump.GetType());
    EXPECT_EQ(L"Jump", Text(jump.GetName()));
    EXPECT_EQ(L"Conditional jump", Text(jump.GetDescription()));
    // A new jump has no operator and ignores case. Its text is empty rather than built from these
    // defaults, and an editor that returns false must leave it so.
    EXPECT_EQ(unsigned{CmdJump::OperatorNone}, jump.GetOperator());
    EXPECT_TRUE(jump.GetNoCase());
    EXPECT_EQ(L"", Text(jump.GetText()));
    EXPECT_FALSE(jump.Edit(nullptr));
    EXPECT_EQ(L"", Text(jump.GetText()));

    CmdLabel label(&action);
    EXPECT_EQ(Cmd::TypeLabel, label.GetType());
    EXPECT_EQ(L"Label", Text(label.GetName()));
    EXPECT_EQ(L"Label defined by user", Text(label.GetDescription()));
    EXPECT_FALSE(label.Edit(nullptr));
    EXPECT_EQ(L"", Text(label.GetText()));
    // The null context shows that running a label does not touch the context; it is just a place
    // to jump to.
    EXPECT_TRUE(label.Run(nullptr));
}

// The jump record after the common part: u32 operator, label, first, second, u32 case flag.
std::unique_ptr<CmdJump> LoadJump(Action& action, unsigned op, const wchar_t* label, unsigned caseFlag) {
    // The record starts at the text, without the command type, because Serialize does not read the
    // type when loading. The storing archive is closed in its own block before the same file is
    // read, and the seek is needed because writing leaves the position at the end.
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << CString(L"stored text") << op << CString(label) << CString(L"x") << CString(L"y") << caseFlag;
        out.Close();
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    auto jump = std::make_unique<CmdJump>(&action);
    jump->Serialize(in);
    return jump;
}

TEST(Jump, ReadsTheStoredRecordAndTheCaseFlagOnlyWhenItIsOne) {
    Action action;
    // The value 2 tells a test for exactly 1 from a test for non-zero: it has to load as false.
    for (unsigned caseFlag : {0u, 1u, 2u}) {
        std::unique_ptr<CmdJump> jump = LoadJump(action, CmdJump::OperatorGreater, L"L", caseFlag);
        // The text comes from the record and is not rebuilt on loading; otherwise it would show
        // the operands x and y.
        EXPECT_EQ(L"stored text", Text(jump->GetText()));
        EXPECT_EQ(unsigned{CmdJump::OperatorGreater}, jump->GetOperator());
        EXPECT_EQ(L"L", Text(jump->GetLabel()));
        EXPECT_EQ(L"x", Text(jump->GetFirst()));
        EXPECT_EQ(L"y", Text(jump->GetSecond()));
        EXPECT_EQ(caseFlag == 1, jump->GetNoCase()) << "stored flag " << caseFlag;
    }
}

TEST(Jump, StoresWhatItReads) {
    Action action;
    CmdJump stored(&action);
    // The empty second operand checks that an empty string keeps its place in the record and does
    // not shift the fields behind it.
    stored.Set(CmdJump::OperatorExistsInVault, L"%path%", L"", L"found", true);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        stored.Serialize(out);
        out.Close();
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    // Storing writes the type in front, but loading expects it to have been read already, so that
    // a reader can choose the class to create. Left in the archive, its bytes would be taken for
    // the start of the text.
    unsigned type = 0;
    in >> type;
    EXPECT_EQ(unsigned{Cmd::TypeJump}, type);
    CmdJump loaded(&action);
    loaded.Serialize(in);
    EXPECT_EQ(Text(stored.GetText()), Text(loaded.GetText()));
    EXPECT_EQ(stored.GetOperator(), loaded.GetOperator());
    EXPECT_EQ(L"%path%", Text(loaded.GetFirst()));
    EXPECT_EQ(L"", Text(loaded.GetSecond()));
    EXPECT_EQ(L"found", Text(loaded.GetLabel()));
    EXPECT_TRUE(loaded.GetNoCase());
}

}  // namespace
