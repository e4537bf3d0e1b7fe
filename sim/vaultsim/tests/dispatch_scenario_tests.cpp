// The dispatch add-in's scenario sections: the sample read, lines with one fault each refused
// with their line, and the actions stored in the vault as the add-in reads them back.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Action.h"
#include "ActionStore.h"
#include "Archive.h"
#include "Cmd.h"
#include "DispatchActions.h"
#include "HexStringFile.h"
#include "JumpCommands.h"
#include "ProgramRun.h"
#include "Scenario.h"
#include "ScenarioVault.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim;
using vaultsim_test::BesideThisProgram;
using vaultsim_test::Narrow;
using Kind = ScenarioEvent::Kind;

std::wstring DispatchSample() { return BesideThisProgram(L"sample-dispatch"); }

// A scenario folder of one ini text, with files\Bracket.fhdprt beside it.
struct ScenarioFolder {
    explicit ScenarioFolder(const std::string& ini) {
        std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
        std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Bracket.fhdprt")) << "type: part\n";
        std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary) << ini;
    }
    standin::TempFolder folder;
};

TEST(DispatchScenario, ReadsTheSample) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(DispatchSample(), &scenario, &error)) << Narrow(error);

    ASSERT_EQ(1u, scenario.users.size());
    EXPECT_EQ(L"Anna", scenario.users[0].name);
    EXPECT_FALSE(scenario.users[0].administrator);
    ASSERT_EQ(1u, scenario.workflows.size());
    EXPECT_EQ((std::vector<std::wstring>{L"Work in progress", L"Released"}), scenario.workflows[0].states);
    ASSERT_EQ(2u, scenario.workflows[0].transitions.size());
    EXPECT_EQ(L"Released", scenario.workflows[0].transitions[0].second);
    ASSERT_EQ(2u, scenario.files.size());
    EXPECT_EQ(L"Released", scenario.files[0].workflowState);

    ASSERT_EQ(2u, scenario.actions.size());
    const ScenarioAction& refuse = scenario.actions[0];
    EXPECT_EQ(L"Refuse check-out of released files", refuse.name);
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationCheckOut), refuse.activation);
    EXPECT_EQ(Action::LockKindCheckOut, refuse.lockKind);
    EXPECT_FALSE(refuse.lockAfter);
    EXPECT_EQ(L"%\\Projects\\%", refuse.path);
    ASSERT_EQ(5u, refuse.commands.size());
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeJump), refuse.commands[0].type);
    EXPECT_EQ(static_cast<unsigned>(CmdJump::OperatorEqual), refuse.commands[0].jumpOperator);
    EXPECT_EQ(L"%SelectedFileCurrentWorkflowState%", refuse.commands[0].first);
    EXPECT_EQ(L"Released", refuse.commands[0].second);
    EXPECT_EQ(L"refuse", refuse.commands[0].label);
    EXPECT_EQ(static_cast<unsigned>(CmdJump::OperatorAlways), refuse.commands[1].jumpOperator);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeCancel), refuse.commands[3].type);
    EXPECT_EQ(L"TRUE", refuse.commands[3].text);
    const ScenarioAction& check = scenario.actions[1];
    EXPECT_EQ(L"Dispatch\\Check the selected documents", check.menu);
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationMenuCommand), check.activation);
    ASSERT_EQ(4u, check.commands.size());
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeAllDocuments), check.commands[0].type);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeEndAllDocuments), check.commands[3].type);

    ASSERT_EQ(6u, scenario.events.size());
    const struct {
        Kind kind;
        std::vector<std::wstring> paths;
    } expected[] = {
        {Kind::CheckOut, {L"Projects\\Lid.fhddrw"}},
        {Kind::CheckOut, {L"Projects\\Hinge.fhdprt"}},
        {Kind::CheckIn, {L"Projects\\Hinge.fhdprt"}},
        {Kind::ChangeState, {L"Projects\\Hinge.fhdprt"}},
        {Kind::Add, {}},
        {Kind::Menu, {L"Projects"}},
    };
    for (std::size_t i = 0; i < scenario.events.size(); ++i) {
        EXPECT_EQ(expected[i].kind, scenario.events[i].kind) << "event " << i + 1;
        EXPECT_EQ(expected[i].paths, scenario.events[i].paths) << "event " << i + 1;
    }
    EXPECT_EQ(L"Hinge pin thicker", scenario.events[2].comment);
    EXPECT_EQ(L"Released", scenario.events[3].state);
    EXPECT_EQ(L"Latch.fhdprt", scenario.events[4].source);
    EXPECT_EQ(L"Projects", scenario.events[4].folder);
    EXPECT_EQ(0u, scenario.events[4].content.rfind("# The latch of the lid", 0))
        << scenario.events[4].content;
    EXPECT_EQ(L"Dispatch\\Check the selected documents", scenario.events[5].menu);
    EXPECT_EQ(L"check out Projects\\Lid.fhddrw", scenario.events[0].text);
}

TEST(DispatchScenario, ReadsEveryFormOfCommandAndEvent) {
    ScenarioFolder folder(
        "[serial Drawings]\nformat = DWG-%04d\nnext = 7\n"
        "[file Parts\\Bracket.fhdprt]\n"
        "[action All]\nmenu = 205\non = after check-in\non = before add\non = after state change\n"
        "state = Released\n"
        "command = jump: %A% >= 10 -> l\ncommand = jump: %B% != x no case -> l\n"
        "command = jump: C:\\Temp\\*.txt exists as file -> l\ncommand = jump: %P% exists in vault -> l\n"
        "command = for all configurations\ncommand = end for all configurations\n"
        "[workflow W]\nstate Released\n"
        "[events]\nadd Bracket.fhdprt to Parts\\Sub\ncheck out Parts\\Sub\\Bracket.fhdprt, "
        "Parts\\Bracket.fhdprt\n"
        "check in Parts\\Sub\\Bracket.fhdprt\nundo check out Parts\\Bracket.fhdprt\nmenu 100\n"
        "[folders]\nParts\\Sub\n");
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.folder.path(), &scenario, &error)) << Narrow(error);
    ASSERT_EQ(1u, scenario.serials.size());
    EXPECT_EQ(L"DWG-%04d", scenario.serials[0].format);
    EXPECT_EQ(7, scenario.serials[0].next);

    const ScenarioAction& action = scenario.actions.at(0);
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationMenuCommand | Action::ActivationCheckOut |
                                    Action::ActivationAdd | Action::ActivationStateChange),
              action.activation);
    EXPECT_EQ(Action::LockKindCheckIn, action.lockKind);
    EXPECT_TRUE(action.lockAfter);
    EXPECT_FALSE(action.addAfter);
    EXPECT_TRUE(action.stateAfter);
    const struct {
        unsigned op;
        const wchar_t* first;
        const wchar_t* second;
        bool noCase;
    } jumps[] = {
        {CmdJump::OperatorGreaterOrEqual, L"%A%", L"10", false},
        {CmdJump::OperatorNotEqual, L"%B%", L"x", true},
        {CmdJump::OperatorExistsAsFile, L"C:\\Temp\\*.txt", L"", false},
        {CmdJump::OperatorExistsInVault, L"%P%", L"", false},
    };
    for (std::size_t i = 0; i < std::size(jumps); ++i) {
        const ScenarioCommand& jump = action.commands.at(i);
        EXPECT_EQ(jumps[i].op, jump.jumpOperator) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].first, jump.first) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].second, jump.second) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].noCase, jump.noCase) << "jump " << i + 1;
    }
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeAllConfigs), action.commands.at(4).type);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeEndAllConfigs), action.commands.at(5).type);

    ASSERT_EQ(5u, scenario.events.size());
    EXPECT_EQ((std::vector<std::wstring>{L"Parts\\Sub\\Bracket.fhdprt", L"Parts\\Bracket.fhdprt"}),
              scenario.events[1].paths)
        << "a file added by an earlier event is known to the later ones";
    EXPECT_TRUE(scenario.events[2].comment.empty());
    EXPECT_EQ(100, scenario.events[4].commandId);
    EXPECT_TRUE(scenario.events[4].menu.empty());
    EXPECT_TRUE(scenario.events[4].paths.empty());
}

TEST(DispatchScenario, NamesTheLineAndTheFaultOfABadLine) {
    const std::string file = "[file Parts\\Bracket.fhdprt]\n";
    const std::string workflow = "[workflow W]\nstate Released\n";
    const std::string action = "[action A]\nmenu = Check\n";
    struct Case {
        const char* what;
        std::string ini;
        std::string error;
    } cases[] = {
        {"action without a name", "[action]\n",
         "scenario.ini line 1: [action] needs a name: [action <name>]"},
        {"user twice", "[user Anna]\n[user anna]\n", "scenario.ini line 2: user anna is given twice"},
        {"admin not yes or no", "[user Anna]\nadmin = maybe\n",
         "scenario.ini line 2: admin is yes or no, not \"maybe\""},
        {"transition to a state not given", workflow + "transition Released -> Obsolete\n",
         "scenario.ini line 3: \"Obsolete\" is not a state of workflow W"},
        {"bad workflow line", workflow + "Released\n",
         "scenario.ini line 3: a workflow line is \"state <name>\" or \"transition <from> -> <to>\""},
        {"serial next below 0", "[serial S]\nnext = -1\n",
         "scenario.ini line 2: next needs a number from 0: \"-1\""},
        {"file state of no workflow", file + "state = Approved\n",
         "scenario.ini line 2: state Approved is not a state of any [workflow]"},
        {"unknown event time", action + "on = during check-out\n",
         "scenario.ini line 3: on is before or after check-out, check-in, undo check-out, state change or "
         "add"},
        {"two lock events", action + "on = before check-out\non = after check-in\n",
         "scenario.ini line 4: an action reacts to one of check-out, check-in and undo check-out"},
        {"jump without an operator", action + "command = jump: %X% Released -> l\n",
         "scenario.ini line 3: a jump tests \"<first> = | != | > | >= <second> [no case]\""},
        {"jump without a label", action + "command = jump: always\n",
         "scenario.ini line 3: a jump is \"jump: <test> -> <label>\""},
        {"cancel neither TRUE nor FALSE", action + "command = cancel: yes\n",
         "scenario.ini line 3: cancel is TRUE or FALSE, not \"yes\""},
        {"unknown command", action + "command = print: x\n",
         "scenario.ini line 3: unknown command \"print: x\""},
        {"action that nothing runs", "[action A]\ndescription = idle\n",
         "scenario.ini line 1: action A has neither a menu nor an \"on\" event"},
        {"state change to a state not given",
         workflow + "[action A]\non = before state change\nstate = Approved\n",
         "scenario.ini line 3: action A reacts to a state change: its state = names no state of a "
         "[workflow]"},
        {"unknown event", "[events]\nfly Parts\\Bracket.fhdprt\n",
         "scenario.ini line 2: unknown event \"fly Parts\\Bracket.fhdprt\""},
        {"event on a file not given", file + "[events]\ncheck out Parts\\Plate.fhdprt\n",
         "scenario.ini line 3: file Parts\\Plate.fhdprt is not in the vault"},
        {"event on a path leaving the vault", "[events]\ncheck in ..\\Bracket.fhdprt\n",
         "scenario.ini line 2: not a vault path below the root: \"..\\Bracket.fhdprt\""},
        {"state change to no state",
         file + workflow + "[events]\nchange state Parts\\Bracket.fhdprt to Gone\n",
         "scenario.ini line 5: state Gone is not a state of any [workflow]"},
        {"add of a file not in files", file + "[events]\nadd Plate.fhdprt to Parts\n",
         "scenario.ini line 3: cannot read files\\Plate.fhdprt: 0x80070002"},
        {"add to a folder not given", file + "[events]\nadd Bracket.fhdprt to Drawings\n",
         "scenario.ini line 3: folder Drawings is not in the vault"},
        {"menu no action has", file + action + "[events]\nmenu Print on Parts\n",
         "scenario.ini line 5: no action has the menu \"Print\""},
        {"tasks and events together", file + "[task]\n[events]\ncheck out Parts\\Bracket.fhdprt\n",
         "scenario.ini: a scenario runs either its tasks or its [events], not both"},
    };
    for (const Case& c : cases) {
        ScenarioFolder folder(c.ini);
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(LoadScenario(folder.folder.path(), &scenario, &error)) << c.what;
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
        EXPECT_TRUE(scenario.actions.empty() && scenario.events.empty()) << c.what;
    }
}

// What the add-in finds in the dictionary: the stream its own store reads back.
TEST(DispatchScenario, StoresTheActionsAsTheAddInReadsThem) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(DispatchSample(), &scenario, &error)) << Narrow(error);
    standin::TempFolder root;
    standin::VaultModel model(root.path());
    ASSERT_TRUE(SeedVault(scenario, model, &error)) << Narrow(error);

    const long lid = model.FileIdAt(root.path() + L"\\Projects\\Lid.fhddrw");
    EXPECT_EQ(L"Released", model.WorkflowState(lid, 0));
    const long released = model.StateIdByName(L"Released");
    EXPECT_EQ(released, model.StateId(lid, 0)) << "the workflow's own state";
    EXPECT_EQ(S_OK, model.CanChangeState(lid, model.StateIdByName(L"Work in progress")));

    std::optional<std::wstring> text = model.DictionaryText(kActionDictionaryName, kDictKeyActions);
    ASSERT_TRUE(text.has_value());
    HexStringFile stream;
    ASSERT_TRUE(stream.FromHexString(text->c_str()));
    ActionList actions;
    try {
        CArchive archive(&stream, CArchive::load);
        ActionStore(actions).SerializeActions(archive);
    } catch (const CException&) {
        FAIL() << "the stored actions do not read back";
    }
    ASSERT_EQ(2u, actions.size());
    const Action& refuse = *actions.front();
    EXPECT_EQ(102, refuse.GetId());
    EXPECT_EQ(L"Refuse check-out of released files", std::wstring(refuse.GetName()));
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationCheckOut), refuse.GetActivation());
    EXPECT_EQ(Action::LockKindCheckOut, refuse.lockKind);
    EXPECT_FALSE(refuse.lockAfter);
    EXPECT_EQ(L"%\\Projects\\%", std::wstring(refuse.lockPathCondition));
    const std::pair<unsigned, std::wstring> commands[] = {
        {Cmd::TypeJump, L"IF %SelectedFileCurrentWorkflowState% = Released THEN GOTO refuse"},
        {Cmd::TypeJump, L"IF  ALWAYS  THEN GOTO done"},
        {Cmd::TypeLabel, L"refuse"},
        {Cmd::TypeCancel, L"TRUE"},
        {Cmd::TypeLabel, L"done"},
    };
    ASSERT_EQ(std::size(commands), refuse.Commands().size());
    auto command = refuse.Commands().begin();
    for (const auto& [type, listText] : commands) {
        EXPECT_EQ(type, (*command)->GetType()) << Narrow(listText);
        EXPECT_EQ(listText, std::wstring((*command)->GetText()));
        ++command;
    }
    const Action& check = *actions.back();
    EXPECT_EQ(103, check.GetId());
    EXPECT_EQ(L"Dispatch\\Check the selected documents", std::wstring(check.GetMenuText()));
    EXPECT_EQ(L"Block START", std::wstring(check.Commands().front()->GetText()));
}

}  // namespace
