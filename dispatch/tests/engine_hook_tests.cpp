// The hook runners and the path condition: which actions an event runs, with which files, and
// when a before-event is cancelled.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OmvarAddIn.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "engine_fixture.h"

using enginetest::ProbeCmd;
using enginetest::ProbeLog;
using enginetest::ProbeRun;
using Tags = std::vector<std::wstring>;

namespace {

// A vault over a temporary root and the run context of the lock and add hooks.
class HookTest : public ::testing::Test {
  protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on a
    // vault in the context. The context holds plain pointers to the fixture's lists, and a test
    // that fills files_ therefore changes what the hooks see. context_.action is left unset here.
    void SetUp() override {
        ASSERT_TRUE(root_.created());
        ASSERT_HRESULT_SUCCEEDED(client_.CreateVault(&context_.vault));
        context_.files = &files_;
        context_.selectedFolders = &selectedFolders_;
    }

    // Plain concatenation with no separator added, so relative has to start with a backslash, as
    // in "\\Docs\\a.txt".
    std::wstring InVault(const wchar_t* relative) const { return root_.path() + relative; }
    std::vector<CString> Paths(std::initializer_list<const wchar_t*> relatives) const {
        std::vector<CString> paths;
        for (const wchar_t* relative : relatives) paths.emplace_back(InVault(relative).c_str());
        return paths;
    }

    // An action whose one command is a probe tagged with `tag`.
    Action& AddAction(const wchar_t* tag, unsigned activation) {
        // The action is on the heap before its probe is built, because the probe keeps the raw
        // owner pointer. Moving the unique_ptr into the list leaves that address unchanged, so the
        // returned reference also stays valid while more actions are added. It ends when a test
        // calls actions_.clear().
        auto action = std::make_unique<Action>();
        action->SetActivation(activation);
        action->Commands().push_back(std::make_unique<ProbeCmd>(action.get(), log_, tag));
        actions_.push_back(std::move(action));
        return *actions_.back();
    }
    // The cast holds only for actions made by AddAction, whose first command is a ProbeCmd. An
    // action with an empty command list must not be passed.
    static ProbeCmd& ProbeOf(Action& action) { return static_cast<ProbeCmd&>(*action.Commands().front()); }

    // The probes of a fixture write to one shared log, so the tags come out in the order the
    // actions ran, across actions.
    Tags RanTags() const {
        Tags tags;
        for (const ProbeRun& run : log_) tags.push_back(run.tag);
        return tags;
    }

    // The declaration order matters: client_ is initialised from root_.path(), so root_ has to
    // come first. Members are destroyed in reverse, so context_ goes before the client that made
    // its vault and before the lists it points to.
    standin::TempFolder root_;
    standin::StandIn client_{root_.path()};
    FileSelection files_;
    std::vector<long> selectedFolders_;
    ActionData context_;
    ActionList actions_;
    ProbeLog log_;
};

// ---- MatchPathCondition

TEST_F(HookTest, PathConditionMatchesAnyRunBelowTheVaultRootIgnoringCase) {
    // The texts are owned strings because many rows are joined with the temporary root at run
    // time.
    struct Case {
        std::wstring condition;
        std::wstring path;
        bool matches;
    };
    const std::wstring root = root_.path();
    // Take "%\\projects\\%.txt" against "\\Projects\\A\\b.txt" below the root: the first "%" takes
    // nothing, the second takes "A\\b", and ".txt" ends the path. A condition without a trailing
    // "%" must reach the end of the path, so "\\parts\\a" does not match "\\Parts\\A.prt". For
    // "x.txt.txt" the matcher may not settle for the first ".txt", as "%" has to take "x.txt".
    const Case cases[] = {
        {L"", root + L"\\a.txt", true},
        {L"%", root + L"\\a.txt", true},
        {L"%", L"D:\\elsewhere\\a.txt", true},
        {L"%\\projects\\%.txt", root + L"\\Projects\\A\\b.txt", true},
        {L"%\\PROJECTS\\%.TXT", root + L"\\projects\\a\\b.txt", true},
        {L"%\\projects\\%.txt", root + L"\\Docs\\A\\b.txt", false},
        // "%" takes any run, also one that holds the text behind it.
        {L"%.txt", L"x.txt.txt", true},
        {L"%.txt", root + L"\\x.txt.txt", true},
        {L"%.fhddrw", root + L"\\Lid.fhddrw drafts\\Lid.fhddrw", true},
        {L"%.fhddrw", root + L"\\Lid.fhddrw drafts\\Lid.fhdprt", false},
        {L"%a%b%c", L"xaybzc", true},
        {L"%a%b%c", L"xcybza", false},
        // Every letter is compared without its case, not only the ASCII ones.
        {L"%\\\u00e4nderung\\%", root + L"\\\u00c4nderung\\A.fhdprt", true},
        {L"%\\\u00c9T\u00c9\\%", root + L"\\\u00e9t\u00e9\\A.fhdprt", true},
        // The root is removed from the condition as well: nothing is left, which matches anything.
        {root, root + L"\\Any\\file.prt", true},
        {root, L"D:\\elsewhere\\file.prt", true},
        {root + L"\\Parts\\%", root + L"\\parts\\a.prt", true},
        {root + L"\\Parts\\%", root + L"\\Docs\\a.prt", false},
        {L"\\parts\\a.prt", root + L"\\Parts\\A.prt", true},
        {L"\\parts\\a", root + L"\\Parts\\A.prt", false},
        {L"\\parts\\long\\%", root + L"\\parts", false},
        {L"%%\\a%%%.prt", root + L"\\x\\ab.prt", true},
        {L"%b%a", L"xbya", true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.matches,
                  COmvarAddIn::MatchPathCondition(test.condition.c_str(), test.path.c_str(), context_))
            << "condition '" << test.condition << "' path '" << test.path << "'";
    }
}

TEST_F(HookTest, WithoutTheRootPathOnlyAnEmptyConditionMatches) {
    // The failure is set after SetUp has created the vault, so just the root look-up fails. "%"
    // would otherwise match any path; its false result shows that a non-empty condition needs the
    // root before it is compared, while an empty one is decided without it.
    client_.Log().Fail(L"IVdxVault5::GetRootFolderPath", E_FAIL);
    const CString path = InVault(L"\\a.txt").c_str();

    EXPECT_TRUE(COmvarAddIn::MatchPathCondition(L"", path, context_));
    EXPECT_FALSE(COmvarAddIn::MatchPathCondition(L"%", path, context_));

    // A context that was never given a vault has to end the same way as a vault whose root look-up
    // fails.
    ActionData noVault;
    EXPECT_TRUE(COmvarAddIn::MatchPathCondition(L"", path, noVault));
    EXPECT_FALSE(COmvarAddIn::MatchPathCondition(L"%", path, noVault));
}

// ---- lock and add hooks

TEST_F(HookTest, LockHookRunsTheActionsOfItsKindAfterFlagAndPath) {
    // lockAfter is not set here, so this action relies on a new action's default, which is to run
    // after the event. The "before check-out" action has to switch it off.
    Action& afterCheckOut = AddAction(L"after check-out", Action::ActivationCheckOut);
    afterCheckOut.lockKind = Action::LockKindCheckOut;
    Action& beforeCheckOut = AddAction(L"before check-out", Action::ActivationCheckOut);
    beforeCheckOut.lockKind = Action::LockKindCheckOut;
    beforeCheckOut.lockAfter = false;
    Action& afterCheckIn = AddAction(L"after check-in", Action::ActivationCheckOut);
    afterCheckIn.lockKind = Action::LockKindCheckIn;
    // Two activation bits are set at once, so the hook has to test for the check-out bit rather
    // than compare the whole value.
    Action& parts = AddAction(L"parts only", Action::ActivationCheckOut | Action::ActivationMenuCommand);
    parts.lockKind = Action::LockKindCheckOut;
    parts.lockPathCondition = L"%\\parts\\%";
    // The lock settings count only with the check-out activation.
    Action& notActive = AddAction(L"add", Action::ActivationAdd);
    notActive.lockKind = Action::LockKindCheckOut;

    struct Case {
        bool after;
        int lockKind;
        std::vector<CString> paths;
        Tags ran;
    };
    // In the second row one matching path out of two is enough for "parts only", and "after
    // check-out" still runs once, not once per path. The first row has no path under Parts, so
    // "parts only" stays out.
    const Case cases[] = {
        {true, Action::LockKindCheckOut, Paths({L"\\Docs\\a.txt"}), {L"after check-out"}},
        {true,
         Action::LockKindCheckOut,
         Paths({L"\\Docs\\a.txt", L"\\Parts\\b.prt"}),
         {L"after check-out", L"parts only"}},
        {false, Action::LockKindCheckOut, Paths({L"\\Parts\\b.prt"}), {L"before check-out"}},
        {true, Action::LockKindCheckIn, Paths({L"\\Parts\\b.prt"}), {L"after check-in"}},
        {true, Action::LockKindUndoCheckOut, Paths({L"\\Parts\\b.prt"}), {}},
        // No items, nothing to run.
        {true, Action::LockKindCheckOut, {}, {}},
    };
    for (const Case& test : cases) {
        // The actions are shared by the rows, so the log is emptied to keep the tags of an earlier
        // row out of this one.
        log_.clear();
        // Starting from true proves that the hook writes the flag itself, even in the rows where
        // no action runs.
        bool cancel = true;
        bool ran =
            COmvarAddIn::RunLockHook(actions_, test.paths, context_, test.after, test.lockKind, &cancel);
        EXPECT_EQ(test.ran, RanTags()) << "after " << test.after << " kind " << test.lockKind;
        // The return value tells whether at least one action ran, so it has to be false exactly
        // when the expected tag list is empty.
        EXPECT_EQ(!test.ran.empty(), ran) << "after " << test.after << " kind " << test.lockKind;
        EXPECT_FALSE(cancel);
    }
}

// The add hook has no kind to compare: the activation, the after flag and the path decide. The
// check-out action is there to show that another activation keeps an action out.
TEST_F(HookTest, AddHookRunsTheActionsOfItsAfterFlagAndPath) {
    AddAction(L"after add", Action::ActivationAdd);
    AddAction(L"before add", Action::ActivationAdd).addAfter = false;
    AddAction(L"parts only", Action::ActivationAdd).addPathCondition = L"%.prt";
    AddAction(L"check-out", Action::ActivationCheckOut);

    struct Case {
        bool after;
        std::vector<CString> paths;
        Tags ran;
    };
    const Case cases[] = {
        {true, Paths({L"\\Docs\\a.txt"}), {L"after add"}},
        {true, Paths({L"\\Docs\\a.txt", L"\\Parts\\b.prt"}), {L"after add", L"parts only"}},
        {false, Paths({L"\\Parts\\b.prt"}), {L"before add"}},
        {true, {}, {}},
    };
    for (const Case& test : cases) {
        log_.clear();
        // Preset to true for the same reason as in the lock test: the row without paths must clear
        // it as well.
        bool cancel = true;
        bool ran = COmvarAddIn::RunAddHook(actions_, test.paths, context_, test.after, &cancel);
        EXPECT_EQ(test.ran, RanTags()) << "after " << test.after << ", " << test.paths.size() << " paths";
        EXPECT_EQ(!test.ran.empty(), ran);
        EXPECT_FALSE(cancel);
    }
}

using Runner = std::function<bool(ActionList&, ActionData&, bool after, bool* cancel)>;

// Gives both hooks one signature, so that a rule they share is written as one test and run for
// each. The name appears in failure messages, and the activation is what a test's actions need to
// be picked by that runner.
struct RunnerCase {
    const char* name;
    unsigned activation;
    Runner run;
};

// Both the lock and the add runner, with one check-out or add item.
std::vector<RunnerCase> LockAndAddRunners(const std::vector<CString>& paths) {
    // The lambdas copy the paths. The tests build them as a temporary inside the loop header, and
    // that temporary can be gone before the loop body calls the runner, so a captured reference
    // could dangle.
    return {
        {"lock", Action::ActivationCheckOut,
         [paths](ActionList& actions, ActionData& context, bool after, bool* cancel) {
             return COmvarAddIn::RunLockHook(actions, paths, context, after, Action::LockKindCheckOut,
                                             cancel);
         }},
        {"add", Action::ActivationAdd,
         [paths](ActionList& actions, ActionData& context, bool after, bool* cancel) {
             return COmvarAddIn::RunAddHook(actions, paths, context, after, cancel);
         }},
    };
}

// Sets the fields of both hooks, so a test need not know which runner it is on. The lock kind has
// to be the one the lock runner passes, or the action would not be chosen.
void SetAfter(Action& action, bool after) {
    action.lockKind = Action::LockKindCheckOut;
    action.lockAfter = after;
    action.addAfter = after;
}

// The probe raises the flag through context->action, so this also needs the runner to point the
// context at the action being run. "second" does not cancel, yet the event stays cancelled: a
// later action must not overwrite an earlier one's answer.
TEST_F(HookTest, ABeforeEventActionThatCancelsCancelsTheEventAndTheOthersStillRun) {
    for (const RunnerCase& runner : LockAndAddRunners(Paths({L"\\a.txt"}))) {
        actions_.clear();
        log_.clear();
        Action& first = AddAction(L"first", runner.activation);
        SetAfter(first, false);
        ProbeOf(first).cancels = true;
        SetAfter(AddAction(L"second", runner.activation), false);

        bool cancel = false;
        EXPECT_TRUE(runner.run(actions_, context_, false, &cancel)) << runner.name;
        EXPECT_TRUE(cancel) << runner.name;
        EXPECT_EQ((Tags{L"first", L"second"}), RanTags()) << runner.name;
    }
}

// The first half sets the action's own flag before the run, while its probe raises nothing, so a
// true result could come only from the old value. The second half has a probe that does raise the
// flag, but after the event, and the caller's preset true still has to become false.
TEST_F(HookTest, AnOldCancelFlagIsClearedAndAnAfterEventNeverCancels) {
    for (const RunnerCase& runner : LockAndAddRunners(Paths({L"\\a.txt"}))) {
        actions_.clear();
        Action& stale = AddAction(L"stale", runner.activation);
        SetAfter(stale, false);
        stale.cancel = true;
        bool cancel = true;
        runner.run(actions_, context_, false, &cancel);
        EXPECT_FALSE(cancel) << runner.name << ": the flag of an earlier run";
        EXPECT_FALSE(stale.cancel) << runner.name;

        actions_.clear();
        Action& after = AddAction(L"after", runner.activation);
        SetAfter(after, true);
        ProbeOf(after).cancels = true;
        cancel = true;
        EXPECT_TRUE(runner.run(actions_, context_, true, &cancel)) << runner.name;
        EXPECT_FALSE(cancel) << runner.name << ": after the event";
    }
}

TEST_F(HookTest, HooksShareOneContextWithoutResettingIt) {
    AddAction(L"first", Action::ActivationAdd);
    AddAction(L"second", Action::ActivationAdd);
    files_.Append(L"a.prt", 1001, true, 1);
    files_.Append(L"b.prt", 1002, true, 1);
    // Position 1 is the second document, b.prt. If the runner or the first action's run moved the
    // context back to the start, a probe would record a.prt instead.
    context_.SetPositions(1);

    // The null shows that a caller with no interest in cancelling may leave the flag pointer out.
    COmvarAddIn::RunAddHook(actions_, Paths({L"\\b.prt"}), context_, true, nullptr);
    ASSERT_EQ(2u, log_.size());
    EXPECT_EQ(L"b.prt", log_[0].currentName);
    EXPECT_EQ(L"b.prt", log_[1].currentName);
}

// ---- state-change hook

class StateHookTest : public HookTest {
  protected:
    // The 7 is the folder id, the same for each element, which is why the tests expect 7 for each
    // file. The elements are owned by elements_ and lent to the hook through pointers_; being on
    // the heap, they keep their addresses as the list grows.
    StateActionData& AddElement(const wchar_t* relative, long fileId, unsigned stateId) {
        elements_.push_back(std::make_unique<StateActionData>(context_.vault, nullptr,
                                                              InVault(relative).c_str(), fileId, 7, stateId));
        pointers_.push_back(elements_.back().get());
        return *elements_.back();
    }
    Action& AddStateAction(const wchar_t* tag, unsigned stateId, bool after, const wchar_t* condition) {
        Action& action = AddAction(tag, Action::ActivationStateChange);
        action.stateId = stateId;
        action.stateAfter = after;
        action.statePathCondition = condition;
        return action;
    }

    std::vector<std::unique_ptr<StateActionData>> elements_;
    std::vector<StateActionData*> pointers_;
};

TEST_F(StateHookTest, AnActionRunsOnceWithAllTheFilesItWantsInEventOrder) {
    AddStateAction(L"released parts", 5, true, L"%\\parts\\%");
    AddStateAction(L"other state", 9, true, L"");
    AddStateAction(L"before", 5, false, L"");
    AddStateAction(L"docs", 5, true, L"%\\docs\\%");
    AddElement(L"\\Parts\\a.prt", 1001, 5);
    AddElement(L"\\Parts\\b.prt", 1002, 6);
    AddElement(L"\\Parts\\c.prt", 1003, 5);

    bool cancel = true;
    EXPECT_TRUE(COmvarAddIn::RunStateHook(actions_, pointers_, true, &cancel));
    EXPECT_FALSE(cancel);
    ASSERT_EQ(1u, log_.size());
    const ProbeRun& run = log_[0];
    EXPECT_EQ(L"released parts", run.tag);
    EXPECT_EQ((Tags{L"a.prt", L"c.prt"}), run.names);
    EXPECT_EQ((std::vector<long>{1001, 1003}), run.fileIds);
    EXPECT_EQ((std::vector<long>{7, 7}), run.folderIds);
    EXPECT_EQ(0u, run.flagCount);
    EXPECT_EQ(L"a.prt", run.currentName);
    EXPECT_FALSE(run.beforeStateChange);
    EXPECT_TRUE(run.hasVault);
}

// "stale" begins with its cancel flag raised and must end with it lowered, while the cancel of the
// action before it still reaches the caller. The "after" action would cancel too, but the first
// call must not run it.
TEST_F(StateHookTest, ABeforeEventRunsWithTheFlagSetAndMayCancel) {
    Action& cancelling = AddStateAction(L"cancelling", 5, false, L"");
    ProbeOf(cancelling).cancels = true;
    Action& stale = AddStateAction(L"stale", 5, false, L"");
    stale.cancel = true;
    ProbeOf(AddStateAction(L"after", 5, true, L"")).cancels = true;
    AddElement(L"\\a.prt", 1001, 5);

    bool cancel = false;
    EXPECT_TRUE(COmvarAddIn::RunStateHook(actions_, pointers_, false, &cancel));
    EXPECT_TRUE(cancel);
    ASSERT_EQ(2u, log_.size());
    EXPECT_EQ(L"cancelling", log_[0].tag);
    EXPECT_TRUE(log_[0].beforeStateChange);
    EXPECT_EQ(L"stale", log_[1].tag);
    EXPECT_FALSE(stale.cancel);

    log_.clear();
    // The caller's flag is still true from the first call, so the false expected below shows that
    // the hook clears it. The same action list now gives just the "after" run.
    EXPECT_TRUE(COmvarAddIn::RunStateHook(actions_, pointers_, true, &cancel));
    ASSERT_EQ(1u, log_.size());
    EXPECT_EQ(L"after", log_[0].tag);
    EXPECT_FALSE(log_[0].beforeStateChange);
    EXPECT_FALSE(cancel) << "an after-event never cancels";
}

// The one action waits for state 9 and the file goes to state 5. The preset flag must be cleared
// although nothing ran.
TEST_F(StateHookTest, NoMatchingActionRunsNothing) {
    AddStateAction(L"other state", 9, true, L"");
    AddElement(L"\\a.prt", 1001, 5);

    bool cancel = true;
    EXPECT_FALSE(COmvarAddIn::RunStateHook(actions_, pointers_, true, &cancel));
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(log_.empty());
}

}  // namespace
