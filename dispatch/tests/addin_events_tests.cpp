// The add-in inside the vault client's operations (the stand-in's HostEvents): registration
// first, then check-outs, adds, state changes and menu commands that call HandleCommand the way
// the client does, with before-hooks that refuse the operation.
#include <gtest/gtest.h>

#include <fstream>

#include "HostEvents.h"
#include "MessageBoxes.h"
#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::EventResult;
using standin::HostEvents;
using standin::VaultModel;

// Runs each test through the client's side: Start stores the actions and has them registered, then
// events_ performs an operation and calls the add-in for the hooks it registered. Tests judge the
// outcome by the event's result, by the model and by the probes the actions left in the log.
class ClientEvents : public AddInTestWithFiles {
  protected:
    // Stores the actions, lets the add-in register them and makes the client's operations.
    template <class... Actions>
    void Start(Actions... actions) {
        // Seeding has to come before Describe, which registers commands and hooks from the stored
        // list; an action stored later would have no hook for the client to call. Settings that
        // influence registration, such as the vault version, must also be made before Start.
        Seed(std::move(actions)...);
        Description description;
        ASSERT_EQ(S_OK, Describe(&description.info));
        events_ = std::make_unique<HostEvents>(*client_, addIn_, registrations_);
    }

    static std::unique_ptr<Action> HookAction(int id, const wchar_t* tag, unsigned activation) {
        auto action = NewAction(id, activation);
        // The probe precedes the cancel, so an action that refuses the operation still leaves its
        // trace. The tests rely on this to tell a refusal by the action from a hook that never
        // ran.
        AddProbe(*action, ProbeText(tag));
        AddCancelUnlessKeep(*action);
        return action;
    }

    std::wstring Seen(const wchar_t* tag, const wchar_t* name, long folderId) {
        // Has to match what ProbeText expands to for the file, for example
        // "co-before:Bracket.prt:" followed by the path of Parts.
        return std::wstring(tag) + L":" + name + L":" + FolderPath(folderId);
    }

    AdministratorSetting setting_{std::nullopt};
    std::unique_ptr<HostEvents> events_;
};

TEST_F(ClientEvents, BeforeCheckOutRefusesAndAfterCheckOutSeesTheFilesDone) {
    auto before = HookAction(102, L"co-before", Action::ActivationCheckOut);
    before->lockKind = Action::LockKindCheckOut;
    before->lockAfter = false;
    auto after = HookAction(103, L"co-after", Action::ActivationCheckOut);
    // Only the kind is set, so this action relies on lockAfter being true by default; the same
    // goes for addAfter in the add test.
    after->lockKind = Action::LockKindCheckOut;
    Start(std::move(before), std::move(after));

    EventResult refused = events_->CheckOut({bracket_});
    EXPECT_TRUE(refused.refused) << Narrow(standin::EventSummary(refused));
    EXPECT_FALSE(Model().IsCheckedOut(bracket_));
    // A single probe: the refusal also kept the after-hook from running.
    EXPECT_EQ(std::vector<std::wstring>{Seen(L"co-before", L"Bracket.prt", parts_)}, Probes())
        << Joined(Probes());

    // Without this the probe of the refused check-out would still be counted below.
    Log().Clear();
    EventResult done = events_->CheckOut({keep_});
    EXPECT_EQ(S_OK, done.result) << Narrow(standin::EventSummary(done));
    EXPECT_TRUE(Model().IsCheckedOut(keep_));
    const std::vector<std::wstring> expected = {Seen(L"co-before", L"Keep.prt", parts_),
                                                Seen(L"co-after", L"Keep.prt", parts_)};
    EXPECT_EQ(expected, Probes()) << Joined(Probes());
}

TEST_F(ClientEvents, BeforeAddRefusesAndAfterAddByPathRunsOnTheNewFile) {
    auto before = HookAction(102, L"add-before", Action::ActivationAdd);
    before->addAfter = false;
    auto after = HookAction(103, L"add-after", Action::ActivationAdd);
    Start(std::move(before), std::move(after));
    standin::TempFolder incoming;
    ASSERT_TRUE(incoming.created());
    const std::wstring bolt = incoming.path() + L"\\Bolt.prt";
    // The temporary stream closes at the end of the statement, so the file is complete on the disk
    // before the client adds it.
    std::ofstream(bolt.c_str()) << "bolt";

    EventResult refused = events_->AddFiles({bolt}, other_);
    EXPECT_TRUE(refused.refused) << Narrow(standin::EventSummary(refused));
    EXPECT_EQ(0, Model().FileIdAt(FolderPath(other_) + L"\\Bolt.prt"));
    EXPECT_EQ(std::vector<std::wstring>{Seen(L"add-before", L"Bolt.prt", other_)}, Probes())
        << Joined(Probes());

    // The before-hook by path finds no file yet and runs nothing; the after-hook finds it.
    Log().Clear();
    // Bolt.prt is not the name the cancel spares, so the before-hook would have refused it again
    // had it run; the after-hook's cancel comes too late to undo the add.
    EventResult added = events_->AddFilesByPath({bolt}, other_);
    EXPECT_TRUE(added.performed) << Narrow(standin::EventSummary(added));
    EXPECT_NE(0, Model().FileIdAt(FolderPath(other_) + L"\\Bolt.prt"));
    EXPECT_EQ(std::vector<std::wstring>{Seen(L"add-after", L"Bolt.prt", other_)}, Probes())
        << Joined(Probes());
}

TEST_F(ClientEvents, StateChangeRunsAnActionOnceWithTheFilesItsConditionMatches) {
    const long release = Model().AddWorkflow(L"Release");
    const long work = Model().AddState(release, L"Work in progress");
    ASSERT_TRUE(release && work);
    auto action = NewAction(102, Action::ActivationStateChange);
    action->stateId = static_cast<unsigned>(work);
    // The % stands for any rest of the path, so Bracket.prt and Keep.prt under Parts match while
    // Plate.prt under Other drops out of the action's files.
    action->statePathCondition = (FolderPath(parts_) + L"\\%").c_str();
    // Outside the loop, so it counts runs of the action: one "run" for three changed files shows
    // that the files were handed over together. The probe inside the loop then names each matching
    // file.
    AddProbe(*action, L"run");
    action->Commands().push_back(std::make_unique<CmdAllDocuments>(action.get()));
    AddProbe(*action, L"file:%NameOfSelectedFile%");
    action->Commands().push_back(std::make_unique<CmdEndAllDocuments>(action.get()));
    Start(std::move(action));

    EventResult changed = events_->ChangeState({bracket_, plate_, keep_}, work);
    EXPECT_EQ(S_OK, changed.result) << Narrow(standin::EventSummary(changed));
    EXPECT_EQ((std::vector<std::wstring>{L"run", L"file:Bracket.prt", L"file:Keep.prt"}), Probes())
        << Joined(Probes());
}

TEST_F(ClientEvents, MenuCommandOnFilesAndFolders) {
    Start(MenuAction(102, L"A"));
    EventResult result = events_->RunMenuCommand(102, {bracket_}, {other_}, parts_);
    EXPECT_TRUE(result.performed) << Narrow(standin::EventSummary(result));
    // The selected folder Other stands for the file in it, so Plate.prt gets a probe although only
    // Bracket.prt was selected as a file.
    EXPECT_EQ((std::vector<std::wstring>{L"A:" + FilePath(bracket_), L"A:" + FilePath(plate_)}), Probes())
        << Joined(Probes());
    // Must be an ASSERT, since the next lines dereference the result.
    ASSERT_NE(nullptr, result.CallOf(HookMenuCommand));
    EXPECT_EQ(S_OK, result.CallOf(HookMenuCommand)->result);
    EXPECT_EQ(0, result.CallOf(HookMenuCommand)->cancel);
}

TEST_F(ClientEvents, AdministrationOnAVaultThatOffersItToEveryoneIsRefusedToOthers) {
    // Set before Start, because the add-in decides at registration whether the vault offers the
    // command to everyone. From 6.4 on it does, so a user who is no administrator can reach it and
    // has to be turned away when it runs.
    Model().SetVersion(6, 4);
    Start(MenuAction(102, L"A"));
    // Created before the command runs, so that the refusal is recorded here and can be read back.
    dispatchtest::MessageBoxes boxes;
    EventResult result = events_->RunMenuCommand(kAdministrationCommandId, {}, {}, parts_);
    EXPECT_TRUE(result.performed) << Narrow(standin::EventSummary(result));
    ASSERT_EQ(1u, boxes.Boxes().size()) << Narrow(boxes.Summary());
    EXPECT_EQ(L"You are not allowed to administer the actions of this vault.", boxes.Boxes()[0].text);
    // The refusal must also leave the stored list alone. Start seeded it through the model and not
    // through this interface, so one logged SetText would mean a write by the add-in.
    EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty());
}

}  // namespace
}  // namespace addintest
