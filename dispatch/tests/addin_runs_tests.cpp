// Action runs through the DLL inside the client's operations: the loop commands over the selected
// files and a file's configurations, jumps that make a before-check-out action refuse, and the
// load of the stored list behind another client's lock and from a damaged text.
#include <gtest/gtest.h>

#include <fstream>

#include "HostEvents.h"
#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::EventResult;
using standin::HostEvents;
using standin::Registration;
using standin::VaultModel;

// "c<id>/<flags hex>" for commands, "h<code>/<flags hex>" for hooks, in registration order.
std::vector<std::wstring> Registered(const standin::CmdMgrState& state) {
    std::vector<std::wstring> seen;
    for (const Registration& r : state.Registrations()) {
        wchar_t text[64];
        // A command with id 102 and flags 0x4000 becomes "c102/4000", a hook with code 3 and no
        // flags "h3/0".
        swprintf(text, 64, r.kind == Registration::Kind::Command ? L"c%ld/%lx" : L"h%ld/%lx", r.id, r.flags);
        seen.push_back(text);
    }
    return seen;
}

// A before-check-out action that refuses exactly when the jump's test holds.
std::unique_ptr<Action> RefuseWhen(unsigned op, const std::wstring& first, const std::wstring& second,
                                   bool noCase) {
    // The commands in order are the tested jump to "refuse", an unconditional jump to "end", the
    // label "refuse", the cancel and the label "end". When the test holds, the run lands just
    // before the cancel; when it does not, the second jump carries it past the cancel.
    auto action = NewAction(102, Action::ActivationCheckOut);
    action->lockKind = Action::LockKindCheckOut;
    action->lockAfter = false;
    // Each command is given the raw action pointer. It stays valid when the action is returned and
    // passed on, because moving a unique_ptr leaves the object where it is.
    auto test = std::make_unique<CmdJump>(action.get());
    test->Set(op, first.c_str(), second.c_str(), L"refuse", noCase);
    action->Commands().push_back(std::move(test));
    // Without this jump a failed test would run on into the cancel, and every case would refuse.
    auto pass = std::make_unique<CmdJump>(action.get());
    pass->Set(CmdJump::OperatorAlways, L"", L"", L"end", false);
    action->Commands().push_back(std::move(pass));
    auto refuse = std::make_unique<CmdLabel>(action.get());
    refuse->SetText(L"refuse");
    action->Commands().push_back(std::move(refuse));
    auto cancel = std::make_unique<CmdCancel>(action.get());
    cancel->SetText(L"TRUE");
    action->Commands().push_back(std::move(cancel));
    auto end = std::make_unique<CmdLabel>(action.get());
    end->SetText(L"end");
    action->Commands().push_back(std::move(end));
    return action;
}

struct JumpCase {
    const char* label;
    unsigned op;
    std::wstring first;
    std::wstring second;
    bool noCase;
    bool refused;
};

// Runs stored actions from end to end. Start stores an action, has the add-in describe itself,
// which registers what the stored list asks for, and builds the HostEvents through which a test
// raises the client's operations. Tests with several cases call Restart for each one, so the
// registrations of one case do not reach the next.
class ActionRuns : public AddInTestWithFiles {
  protected:
    // A new add-in and command manager, as a client that starts again; the vault stays.
    void Restart() {
        registrations_ = std::make_shared<standin::CmdMgrState>();
        HRESULT hr = client_->CreateCmdMgr(registrations_, &cmdMgr_);
        ASSERT_EQ(S_OK, hr) << "command manager: " << std::hex << hr;
        hr = CreateAddIn();
        ASSERT_EQ(S_OK, hr) << "CoCreateInstance: " << std::hex << hr;
    }

    // Stores the action, lets the add-in register it and makes the client's operations.
    void Start(std::unique_ptr<Action> action) {
        // Reset first, so that events_ stays null when Describe fails. An ASSERT leaves only this
        // helper and the caller runs on, which is why CheckOutUnder looks at events_ before using
        // it.
        events_.reset();
        Seed(std::move(action));
        Description description;
        HRESULT hr = AddInTest::Describe(&description.info);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        events_ = std::make_unique<HostEvents>(*client_, addIn_, registrations_);
    }

    // One check-out of the file under a fresh add-in with the case's action: the hook ran and
    // refused it (nothing checked out) or let it be done (then undone for the next case).
    void CheckOutUnder(const JumpCase& c, long fileId) {
        Restart();
        Start(RefuseWhen(c.op, c.first, c.second, c.noCase));
        if (!events_) return;
        EventResult result = events_->CheckOut({fileId});
        const std::string summary = Narrow(standin::EventSummary(result));
        // Checked for the cases that let the check-out through as well: if no hook ran, the file
        // would be checked out just the same and the case would seem to pass.
        EXPECT_TRUE(result.Called(HookBeforeCheckOut)) << c.label << ": " << summary;
        EXPECT_EQ(c.refused, result.refused) << c.label << ": " << summary;
        EXPECT_EQ(!c.refused, result.performed) << c.label << ": " << summary;
        EXPECT_EQ(!c.refused, Model().IsCheckedOut(fileId)) << c.label << ": " << summary;
        // Several cases may use the same file, and a check-out left standing would spoil the next
        // one.
        if (Model().IsCheckedOut(fileId)) {
            HRESULT hr = Model().UndoCheckOut(fileId);
            ASSERT_EQ(S_OK, hr) << c.label << ": " << std::hex << hr;
        }
    }

    std::optional<std::wstring> StoredText(const wchar_t* key) {
        return Model().DictionaryText(kActionDictionaryName, key);
    }

    AdministratorSetting setting_{std::nullopt};
    std::unique_ptr<HostEvents> events_;
};

// ---- loops

TEST_F(ActionRuns, ForAllDocumentsRunsItsBlockOncePerSelectedFileInSelectionOrder) {
    auto action = NewAction(102, Action::ActivationMenuCommand, L"Tools\\Each");
    AddProbe(*action, L"before");
    action->Commands().push_back(std::make_unique<CmdAllDocuments>(action.get()));
    AddProbe(*action, L"doc:%NameOfSelectedFile%");
    action->Commands().push_back(std::make_unique<CmdEndAllDocuments>(action.get()));
    AddProbe(*action, L"after");
    Start(std::move(action));

    // The selection is not in alphabetical order, Plate before Bracket before Keep, so a loop that
    // sorted the names would fail.
    EventResult result = events_->RunMenuCommand(102, {plate_, bracket_, keep_}, {}, parts_);
    EXPECT_TRUE(result.performed) << Narrow(standin::EventSummary(result));
    const std::vector<std::wstring> expected = {L"before", L"doc:Plate.prt", L"doc:Bracket.prt", L"doc:Keep.prt",
                                                L"after"};
    EXPECT_EQ(expected, Probes()) << Joined(Probes());
}

TEST_F(ActionRuns, ForAllConfigurationsInsideTheDocumentLoopVisitsEachConfigurationOfEachFile) {
    const long frame = Model().AddFile(parts_, L"Frame.asm");
    ASSERT_NE(0, frame);
    Model().SetConfigurations(frame, {L"Default", L"Left", L"Right"});
    auto action = NewAction(102, Action::ActivationMenuCommand, L"Tools\\Configurations");
    action->Commands().push_back(std::make_unique<CmdAllDocuments>(action.get()));
    action->Commands().push_back(std::make_unique<CmdAllConfigs>(action.get()));
    AddProbe(*action, L"config:%NameOfSelectedFile%:%CurrentConfig%");
    action->Commands().push_back(std::make_unique<CmdEndAllConfigs>(action.get()));
    // This probe stands between the two loop ends, so it runs once per file after the inner loop
    // and shows which configuration is current then.
    AddProbe(*action, L"done:%NameOfSelectedFile%:%CurrentConfig%");
    action->Commands().push_back(std::make_unique<CmdEndAllDocuments>(action.get()));
    Start(std::move(action));

    // Bracket.prt has no configuration of its own: the inner block is skipped for it.
    EventResult result = events_->RunMenuCommand(102, {frame, bracket_}, {}, parts_);
    EXPECT_TRUE(result.performed) << Narrow(standin::EventSummary(result));
    const std::vector<std::wstring> expected = {
        L"config:Frame.asm:Default", L"config:Frame.asm:Left", L"config:Frame.asm:Right",
        L"done:Frame.asm:",  // the configuration before the loop comes back
        L"done:Bracket.prt:"};
    EXPECT_EQ(expected, Probes()) << Joined(Probes());
}

// ---- jumps

TEST_F(ActionRuns, BeforeCheckOutRefusesOnlyWhenTheComparisonHolds) {
    const wchar_t* state = L"%SelectedFileCurrentWorkflowState%";
    const wchar_t* version = L"%CurrentVersionOfFile%";
    // An empty workflowState means that none is set. Two of the number cases give the opposite
    // answer when compared as text: "10" sorts before "9" and would not refuse, "2" sorts after
    // "10" and would.
    const struct {
        JumpCase jump;
        long versions;
        const wchar_t* workflowState;
    } cases[] = {
        {{"= the same state", CmdJump::OperatorEqual, state, L"Approved", false, true}, 1, L"Approved"},
        {{"= the state in other case", CmdJump::OperatorEqual, state, L"APPROVED", false, false}, 1, L"Approved"},
        {{"= NO_CASE, the state in other case", CmdJump::OperatorEqual, state, L"APPROVED", true, true},
         1,
         L"Approved"},
        {{"= NO_CASE, another state", CmdJump::OperatorEqual, state, L"Approved", true, false}, 1, L"Work"},
        {{"> 10 over 9, as numbers", CmdJump::OperatorGreater, version, L"9", false, true}, 10, L""},
        {{"> 3 over 3", CmdJump::OperatorGreater, version, L"3", false, false}, 3, L""},
        {{"> 2 over 10, as numbers", CmdJump::OperatorGreater, version, L"10", false, false}, 2, L""},
    };
    int index = 0;
    for (const auto& c : cases) {
        const long fileId = Model().AddFile(parts_, L"Case" + std::to_wstring(++index) + L".prt", c.versions);
        ASSERT_NE(0, fileId) << c.jump.label;
        if (*c.workflowState) Model().SetWorkflowState(fileId, 0, c.workflowState);
        CheckOutUnder(c.jump, fileId);
    }
}

TEST_F(ActionRuns, BeforeCheckOutRefusesOnlyWhenTheFileExistsLocally) {
    standin::TempFolder exports;
    ASSERT_TRUE(exports.created());
    const std::wstring folder = exports.path() + L"\\";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the first case looks for it.
    std::ofstream((folder + L"Bracket.step").c_str()) << "step";
    // The vault file has the same name as the exported one, so "%NameOfSelectedFile%" leads to an
    // existing file for step. For bracket_ it gives Bracket.prt, which is not in the export
    // folder.
    const long step = Model().AddFile(parts_, L"Bracket.step");
    ASSERT_NE(0, step);
    // The second operand stays empty in these cases, as the test concerns one path only. In
    // "Brack*.st?p" the star stands for "et" and the question mark for "e".
    const struct {
        JumpCase jump;
        long fileId;
    } cases[] = {
        {{"the file", CmdJump::OperatorExistsAsFile, folder + L"Bracket.step", L"", false, true}, step},
        {{"a missing file", CmdJump::OperatorExistsAsFile, folder + L"Bracket.iges", L"", false, false}, step},
        {{"a wildcard that matches", CmdJump::OperatorExistsAsFile, folder + L"Brack*.st?p", L"", false, true},
         step},
        {{"a wildcard that matches nothing", CmdJump::OperatorExistsAsFile, folder + L"*.iges", L"", false, false},
         step},
        {{"the selected file's name", CmdJump::OperatorExistsAsFile, folder + L"%NameOfSelectedFile%", L"", false,
          true},
         step},
        {{"another selected file's name", CmdJump::OperatorExistsAsFile, folder + L"%NameOfSelectedFile%", L"",
          false, false},
         bracket_},
    };
    for (const auto& c : cases) CheckOutUnder(c.jump, c.fileId);
}

// ---- the stored list

std::unique_ptr<Action> BeforeCheckOutAction(int id) {
    // No commands are added, because the load only has to register a hook for the action. The lock
    // test sees it as "h3/0".
    auto action = NewAction(id, Action::ActivationCheckOut);
    action->lockKind = Action::LockKindCheckOut;
    action->lockAfter = false;
    return action;
}

// The lock of a client that never finished stays in the dictionary: the load waits one attempt
// (the DLL's own timing), takes the lock over once and goes on.
TEST_F(ActionRuns, LoadTakesOverALockLeftByAnotherClient) {
    Seed(MenuAction(102, L"A"), BeforeCheckOutAction(103));
    // Plants the entry with the same text, "Busy", that the add-in's own test-and-set calls carry.
    Model().SetDictionaryText(kActionDictionaryName, kDictKeyLock, L"Busy");
    const std::optional<std::wstring> storedList = StoredText(kDictKeyActions);

    Description description;
    HRESULT hr = AddInTest::Describe(&description.info);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // The whole list in order: c100 is there beside the stored actions, c102 comes from action 102
    // and h3 from action 103.
    EXPECT_EQ((std::vector<std::wstring>{L"c100/200", L"c102/4000", L"h3/0"}), Registered(*registrations_))
        << Joined(Registered(*registrations_));

    // The calls on the lock, in order: "T" a test-and-set, "R" a removal; "G" the list's read.
    const std::wstring lockArgs = std::wstring(kActionDictionaryName) + L", " + kDictKeyLock;
    const std::wstring listArgs = std::wstring(kActionDictionaryName) + L", " + kDictKeyActions;
    // Calls with other arguments add no letter. Three refused attempts before the takeover would
    // read "TTTRTGR".
    std::wstring sequence;
    for (const standin::Call& call : Log().Calls()) {
        if (call.name == L"IVdxDictionary::TestAndSetText" && call.args == lockArgs + L", Busy") sequence += L'T';
        if (call.name == L"IVdxDictionary::RemoveText" && call.args == lockArgs) sequence += L'R';
        if (call.name == L"IVdxDictionary::GetText" && call.args == listArgs) sequence += L'G';
    }
    // Refused while the other client's entry stood, then one removal, the lock taken at once, the
    // list read and the lock given back.
    const size_t removal = sequence.find(L'R');
    ASSERT_NE(std::wstring::npos, removal) << Narrow(sequence);
    // The index of the first removal is the number of calls before it. "TTRTGR" gives 2 and
    // passes; "TRTGR" gives 1 and fails.
    EXPECT_GT(removal, 1u) << "the load did not retry before taking the lock over: " << Narrow(sequence);
    // A 'G' in this part would mean that the list was read without holding the lock.
    EXPECT_EQ(std::wstring(removal, L'T'), sequence.substr(0, removal)) << Narrow(sequence);
    EXPECT_EQ(L"RTGR", sequence.substr(removal)) << Narrow(sequence);

    EXPECT_EQ(std::nullopt, StoredText(kDictKeyLock)) << "the lock was left behind";
    EXPECT_EQ(storedList, StoredText(kDictKeyActions));
    EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty());
}

TEST_F(ActionRuns, ADamagedStoredListRegistersOnlyTheAdministrationAndStaysAsItWas) {
    ActionList actions;
    actions.push_back(MenuAction(102, L"A"));
    actions.push_back(BeforeCheckOutAction(103));
    const std::wstring whole = StoredTextOf(actions).GetString();
    // The first case replaces characters 0-1 and 22-23 in place: 2 + 20 + 2 = 24, where the rest
    // goes on, so the length is unchanged and only the bad digit is at fault. The cut clears the
    // lowest bit to keep the length even, for example 202 / 2 = 101, then 100. That case therefore
    // fails on the missing end and not on half a hex pair.
    const struct {
        const char* label;
        std::wstring text;
    } cases[] = {
        {"a character that is no hex digit", L"FE" + whole.substr(2, 20) + L"G0" + whole.substr(24)},
        {"an odd length", whole + L"0"},
        {"the stream cut short", whole.substr(0, (whole.size() / 2) & ~size_t{1})},
    };
    AdministratorSetting administrator(L"Admin");
    Model().SetVersion(6, 3);
    for (const auto& c : cases) {
        Restart();
        // Cleared after the restart and before the load, so the reads and writes counted below
        // belong to this load alone.
        Log().Clear();
        Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, c.text);
        Description description;
        HRESULT hr = AddInTest::Describe(&description.info);
        // Damage in the list is not passed to the client as a failure of the add-in.
        EXPECT_EQ(S_OK, hr) << c.label << ": " << std::hex << hr;
        // Neither 102 nor 103 may appear, not even from the cut stream, whose front part is
        // undamaged.
        EXPECT_EQ(std::vector<std::wstring>{L"c100/20040"}, Registered(*registrations_))
            << c.label << ": " << Joined(Registered(*registrations_));
        EXPECT_EQ(1u, ListReads()) << c.label;
        // The damaged text has to stay in the vault as it was, not be replaced by an empty list.
        EXPECT_EQ(std::optional<std::wstring>(c.text), StoredText(kDictKeyActions)) << c.label;
        EXPECT_TRUE(Log().CallsTo(L"IVdxDictionary::SetText").empty()) << c.label;
        // The lock has to be given back on this path too, or the next load would find it taken.
        EXPECT_EQ(std::nullopt, StoredText(kDictKeyLock)) << c.label << ": the lock was left behind";
    }
}

}  // namespace
}  // namespace addintest
