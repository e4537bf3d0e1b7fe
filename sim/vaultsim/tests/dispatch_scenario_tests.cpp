// The dispatch add-in's scenario sections: the sample read, lines with one fault each refused
// with their line, and the actions stored in the vault as the add-in reads them back.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Action.h"
#include "ActionStore.h"
#include "Archive.h"
#include "Cmd.h"
#include "DispatchActions.h"
#include "FileCommands.h"
#include "GenerateFileCommand.h"
#include "HexStringFile.h"
#include "JumpCommands.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "RegistryCommand.h"
#include "SetCardVarCommand.h"
#include "ShellCommand.h"
#include "VaultFileCommands.h"
#include "WaitCommand.h"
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

// Joins with a comma and no blank, so Part and Drawing become "Part,Drawing". The comma depends on
// whether anything has been joined so far, not on the position in the list.
std::wstring Joined(const std::vector<CString>& texts) {
    std::wstring joined;
    for (const CString& text : texts) joined += (joined.empty() ? L"" : L",") + std::wstring(text);
    return joined;
}

// Every stored field of a command through its class's getters, "name=value" separated by "; ",
// for the types whose fields are more than their list text.
std::wstring Fields(const Cmd& command) {
    // The "; " follows the last field as well, which is why the expected strings in the tables
    // below end with it.
    auto field = [](const wchar_t* name, const CString& value) {
        return std::wstring(name) + L"=" + std::wstring(value) + L"; ";
    };
    // Takes flags and enumerators alike as unsigned, so a set flag shows as 1 and a clear one as
    // 0.
    auto number = [&](const wchar_t* name, unsigned value) { return field(name, std::to_wstring(value).c_str()); };
    // A dynamic_cast of a pointer gives null on a mismatch where one of a reference would throw,
    // so a failed test just falls through to the next. The first match returns, so a class has to
    // be tested before any base class it shares with others, or its extra fields would go missing
    // from the text.
    const Cmd* c = &command;
    if (auto* edit = dynamic_cast<const CmdEditBox*>(c))
        return field(L"variable", edit->GetVariableName()) + field(L"prompt", edit->GetPrompt());
    if (auto* combo = dynamic_cast<const CmdComboBox*>(c))
        return field(L"variable", combo->GetVariableName()) + field(L"prompt", combo->GetPrompt()) +
               field(L"choices", Joined(combo->GetChoices()).c_str());
    if (auto* yesNo = dynamic_cast<const CmdYesNoBox*>(c))
        return field(L"variable", yesNo->GetVariableName()) + field(L"prompt", yesNo->GetPrompt()) +
               field(L"yes", yesNo->GetYesValue()) + field(L"no", yesNo->GetNoValue());
    if (auto* message = dynamic_cast<const CmdOkMsgBox*>(c)) return field(L"message", message->GetMessageText());
    if (auto* send = dynamic_cast<const CmdSendMsg*>(c))
        return field(L"users", Joined(send->GetUsers()).c_str()) +
               field(L"groups", Joined(send->GetGroups()).c_str()) + field(L"subject", send->GetSubject()) +
               field(L"message", send->GetMessageText());
    if (auto* registry = dynamic_cast<const CmdRegistry*>(c))
        return field(L"key", registry->GetKeyPath()) + field(L"value", registry->GetValue()) +
               number(L"type", registry->GetValueType());
    if (auto* wait = dynamic_cast<const CmdWait*>(c))
        return field(L"target", wait->GetTarget()) + number(L"condition", wait->GetCondition());
    if (auto* shell = dynamic_cast<const CmdShell*>(c))
        return field(L"verb", shell->GetVerb()) + field(L"file", shell->GetFile()) +
               field(L"parameters", shell->GetParameters()) + number(L"wait", shell->GetWait()) +
               number(L"mode", shell->GetMode());
    if (auto* generate = dynamic_cast<const CmdGenerateFile*>(c))
        return field(L"template", generate->GetTemplatePath()) + field(L"output", generate->GetOutputPath()) +
               field(L"result", generate->GetResultVariable()) + number(L"counter", generate->GetUseCounter()) +
               number(L"append", generate->GetAppend());
    if (auto* remove = dynamic_cast<const CmdDeleteFile*>(c))
        return field(L"path", remove->GetPath()) + number(L"vault", remove->GetFromVault());
    if (auto* get = dynamic_cast<const CmdGetFile*>(c))
        return field(L"path", get->GetPath()) + number(L"older", get->GetRefreshOlder());
    if (auto* checkIn = dynamic_cast<const CmdUnlockFile*>(c))
        return field(L"file", checkIn->GetFile()) + field(L"comment", checkIn->GetComment()) +
               number(L"overwrite", checkIn->GetOverwrite());
    // Create folder and check out file are reported here, with the path as their one field. Delete
    // file and get file have a flag besides the path and are caught further up.
    if (auto* path = dynamic_cast<const PathCmd*>(c)) return field(L"path", path->GetPath());
    // Move folder, move file and copy file share this branch; they differ in their type number and
    // list text, which the test compares separately.
    if (auto* paths = dynamic_cast<const SourceTargetCmd*>(c))
        return field(L"source", paths->GetSource()) + field(L"target", paths->GetTarget());
    // In the expected values below target is 1 when a file is given, 2 for a folder and 0 when the
    // line names neither; the path that was not given stays empty.
    if (auto* card = dynamic_cast<const CmdSetCardVar*>(c))
        return number(L"target", card->GetTarget()) + field(L"file", card->GetFilePath()) +
               field(L"folder", card->GetFolderPath()) + field(L"value", card->GetValue()) +
               field(L"variable", card->GetVariableName()) + number(L"type", card->GetVariableType()) +
               field(L"configurations", Joined(card->GetConfigurations()).c_str());
    // Labels, jumps, cancel and the block commands end here. For those of them with a list text in
    // the table, that text is what checks their setting.
    return L"";
}

// A scenario folder of one ini text, with files\Bracket.fhdprt beside it.
struct ScenarioFolder {
    // The member `folder` is constructed before this body runs, so its path can be written to at
    // once. The part file gives add events and [file] sections a source named Bracket.fhdprt.
    explicit ScenarioFolder(const std::string& ini) {
        std::filesystem::create_directory(std::filesystem::path(folder.path() + L"\\files"));
        std::ofstream(std::filesystem::path(folder.path() + L"\\files\\Bracket.fhdprt")) << "type: part\n";
        // Binary mode keeps the "\n" of the text as it stands, with no "\r" added on the way to
        // the disk.
        std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary) << ini;
    }
    // Has to outlive the LoadScenario call that reads from it, so the tests keep the
    // ScenarioFolder in a local variable and pass folder.folder.path().
    standin::TempFolder folder;
};

// Loads the sample folder beside the test program and checks the sections one after the other. The
// counts are asserted before the elements are indexed, so a section that comes back short ends the
// test instead of reading past the end of a vector.
TEST(DispatchScenario, ReadsTheSample) {
    Scenario scenario;
    std::wstring error;
    // The loader's message is wide while the test output is narrow, hence Narrow on the error here
    // and in the tests below.
    ASSERT_TRUE(LoadScenario(DispatchSample(), &scenario, &error)) << Narrow(error);

    ASSERT_EQ(1u, scenario.users.size());
    EXPECT_EQ(L"Anna", scenario.users[0].name);
    EXPECT_FALSE(scenario.users[0].administrator);
    ASSERT_EQ(1u, scenario.workflows.size());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // the one-element lists further down do without them.
    EXPECT_EQ((std::vector<std::wstring>{L"Work in progress", L"Released"}), scenario.workflows[0].states);
    ASSERT_EQ(2u, scenario.workflows[0].transitions.size());
    // A transition is a pair of state names, from and to; `second` is the state it leads to.
    EXPECT_EQ(L"Released", scenario.workflows[0].transitions[0].second);
    EXPECT_EQ(std::vector<std::wstring>{L"Shop"}, scenario.users[0].groups);
    ASSERT_EQ(3u, scenario.files.size());
    EXPECT_EQ(L"Released", scenario.files[0].workflowState);

    ASSERT_EQ(4u, scenario.actions.size());
    const ScenarioAction& refuse = scenario.actions[0];
    EXPECT_EQ(L"Refuse check-out of released files", refuse.name);
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationCheckOut), refuse.activation);
    // The activation bit for check-out also covers check-in, as the third action shows. lockKind
    // tells which lock event is meant, and lockAfter whether the action runs before or after it,
    // so the three have to be read together.
    EXPECT_EQ(Action::LockKindCheckOut, refuse.lockKind);
    EXPECT_FALSE(refuse.lockAfter);
    EXPECT_EQ(L"%\\Projects\\%", refuse.path);
    // The five commands form a branch: a jump to "refuse" when the state is Released, a jump to
    // "done" in any case, the label "refuse", cancel TRUE, the label "done". A Released file thus
    // reaches the cancel at index 3, and a file in another state skips it.
    ASSERT_EQ(5u, refuse.commands.size());
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeJump), refuse.commands[0].type);
    EXPECT_EQ(static_cast<unsigned>(CmdJump::OperatorEqual), refuse.commands[0].jumpOperator);
    EXPECT_EQ(L"%SelectedFileCurrentWorkflowState%", refuse.commands[0].first);
    EXPECT_EQ(L"Released", refuse.commands[0].second);
    EXPECT_EQ(L"refuse", refuse.commands[0].label);
    // A jump without a test is stored as an operator of its own rather than as a comparison that
    // happens to hold.
    EXPECT_EQ(static_cast<unsigned>(CmdJump::OperatorAlways), refuse.commands[1].jumpOperator);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeCancel), refuse.commands[3].type);
    EXPECT_EQ(L"TRUE", refuse.commands[3].text);
    const ScenarioAction& check = scenario.actions[1];
    EXPECT_EQ(L"Dispatch\\Check the selected documents", check.menu);
    // No "on" event is involved here: the menu line by itself sets the activation to the menu
    // command bit and nothing else.
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationMenuCommand), check.activation);
    ASSERT_EQ(4u, check.commands.size());
    // Index 0 opens the loop over the documents and index 3 closes it, so the two commands between
    // them are the loop's body. The pair has to match, since the add-in warns about a block left
    // open.
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeAllDocuments), check.commands[0].type);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeEndAllDocuments), check.commands[3].type);
    const ScenarioAction& reason = scenario.actions[2];
    EXPECT_EQ(Action::LockKindCheckIn, reason.lockKind);
    EXPECT_FALSE(reason.lockAfter);
    // The name is declared without percent signs; the combo box at index 0 then fills this
    // variable from the user's choice.
    EXPECT_EQ(std::vector<std::wstring>{L"Reason"}, reason.runtimeVariables);
    ASSERT_EQ(3u, reason.commands.size());
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeComboBox), reason.commands[0].type);
    // The check-in event further down answers with "Design change", so that entry has to stay
    // among these choices for the answer to fit.
    EXPECT_EQ((std::vector<std::wstring>{L"Design change", L"Correction", L"Release"}), reason.commands[0].choices);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeOkMsgBox), reason.commands[1].type);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeRegistry), reason.commands[2].type);

    ASSERT_EQ(6u, scenario.events.size());
    // Paths are the vault items an event works on. The add event has none, because its file comes
    // from outside the vault and is held in source and folder instead; the menu event has the
    // folder it is run on.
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
    // The messages count from 1, as the run's own "Event 1" headings do, while the vector counts
    // from 0.
    for (std::size_t i = 0; i < scenario.events.size(); ++i) {
        EXPECT_EQ(expected[i].kind, scenario.events[i].kind) << "event " << i + 1;
        EXPECT_EQ(expected[i].paths, scenario.events[i].paths) << "event " << i + 1;
    }
    EXPECT_EQ(L"Hinge pin thicker", scenario.events[2].comment);
    // The answer line stands under the check-in and is kept with that event, where the combo box
    // of the check-in action will ask for it.
    ASSERT_EQ(1u, scenario.events[2].answers.size());
    EXPECT_EQ(ScenarioAnswer::Kind::Choice, scenario.events[2].answers[0].kind);
    EXPECT_EQ(L"Design change", scenario.events[2].answers[0].text);
    EXPECT_EQ(L"Released", scenario.events[3].state);
    EXPECT_EQ(L"Latch.fhdprt", scenario.events[4].source);
    EXPECT_EQ(L"Projects", scenario.events[4].folder);
    // Searching backwards from position 0 can match only at the very start, so 0 means "begins
    // with" and anything else is npos. The content is already in memory here: the loader read the
    // file while it read the event line.
    EXPECT_EQ(0u, scenario.events[4].content.rfind("# The latch of the lid", 0))
        << scenario.events[4].content;
    EXPECT_EQ(L"Dispatch\\Check the selected documents", scenario.events[5].menu);
    // The event keeps its line as written, and that is the text the run prints in the event's
    // heading.
    EXPECT_EQ(L"check out Projects\\Lid.fhddrw", scenario.events[0].text);
}

TEST(DispatchScenario, ReadsEveryFormOfCommandAndEvent) {
    // The sections stand in an unusual order on purpose of the check: [folders] comes last, yet
    // the events above it already use Parts\Sub. References between sections therefore have to be
    // resolved after the whole text has been read, or at least not in the order of the lines.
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
    // Four lines add one bit each: menu, after check-in (under the check-out bit), before add and
    // after state change. The menu is given as the number 205 and sets the menu bit just as a text
    // does.
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationMenuCommand | Action::ActivationCheckOut |
                                    Action::ActivationAdd | Action::ActivationStateChange),
              action.activation);
    EXPECT_EQ(Action::LockKindCheckIn, action.lockKind);
    // The before or after of each "on" line is kept separately for lock, add and state change. One
    // action can therefore run after a check-in and a state change but before an add, as this one
    // does.
    EXPECT_TRUE(action.lockAfter);
    EXPECT_FALSE(action.addAfter);
    EXPECT_TRUE(action.stateAfter);
    // What a jump line is split into. "%A% >= 10 -> l" has to give the operator ">=" with 10 on
    // the right, and not ">" with "= 10". "no case" is cut off the second operand and becomes a
    // flag, and the two existence tests have a first operand but an empty second one.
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
        // at() throws when a command is missing, which the test framework reports as a failure;
        // plain indexing would read past the end.
        const ScenarioCommand& jump = action.commands.at(i);
        EXPECT_EQ(jumps[i].op, jump.jumpOperator) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].first, jump.first) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].second, jump.second) << "jump " << i + 1;
        EXPECT_EQ(jumps[i].noCase, jump.noCase) << "jump " << i + 1;
    }
    // The four jumps take indexes 0 to 3, so the configuration block follows at 4 and 5.
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeAllConfigs), action.commands.at(4).type);
    EXPECT_EQ(static_cast<unsigned>(Cmd::TypeEndAllConfigs), action.commands.at(5).type);

    ASSERT_EQ(5u, scenario.events.size());
    // A comma separates the paths of one event. The first path exists only through the add event
    // above, the second through the [file] section.
    EXPECT_EQ((std::vector<std::wstring>{L"Parts\\Sub\\Bracket.fhdprt", L"Parts\\Bracket.fhdprt"}),
              scenario.events[1].paths)
        << "a file added by an earlier event is known to the later ones";
    // A check-in line without the word "comment" is valid and leaves the comment empty.
    EXPECT_TRUE(scenario.events[2].comment.empty());
    // A menu event with a bare number names the command by its id: commandId is 100, and both the
    // menu text and the paths stay empty as the line has no "on" part.
    EXPECT_EQ(100, scenario.events[4].commandId);
    EXPECT_TRUE(scenario.events[4].menu.empty());
    EXPECT_TRUE(scenario.events[4].paths.empty());
}

// Each line made into the add-in's command, read back through the command class's getters.
TEST(DispatchScenario, AnEventLineKeepsItsPathsAsTheyStand) {
    // "=" and the other characters Windows allows in names.
    ScenarioFolder folder("[file Parts\\Lid=v2; (draft) #1.fhdprt]\n"
                          "[events]\ncheck out Parts\\Lid=v2; (draft) #1.fhdprt\n");
    // ScenarioFolder writes only Bracket.fhdprt, so the file with the unusual name is put beside
    // it here, before the scenario is loaded.
    std::ofstream(std::filesystem::path(folder.folder.path() + L"\\files\\Lid=v2; (draft) #1.fhdprt"))
        << "type: part\n";
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.folder.path(), &scenario, &error)) << Narrow(error);
    // The line must stay one event with one path. Reading "=" as the end of a key, or ";" or "#"
    // as the start of a remark, would cut the path short or lose the line.
    ASSERT_EQ(1u, scenario.events.size());
    EXPECT_EQ(std::vector<std::wstring>{L"Parts\\Lid=v2; (draft) #1.fhdprt"}, scenario.events[0].paths);
}

// Builds one action out of the table's lines, loads it, turns it into the add-in's command objects
// and compares those with the table, row by row. A new command type needs a row here with its
// line, its fields in the order Fields writes them, and its list text.
TEST(DispatchScenario, EveryCommandTypeHasALineWithAllItsFields) {
    const struct {
        unsigned type;
        const char* line;
        const wchar_t* fields;  // Fields(); empty: the list text is the command's only setting
        // Null where the list text is not compared. A message keeps everything behind its colon,
        // so the "|" and "=" in "a | b = c" are part of the text, while the other types split
        // their line at these signs.
        const wchar_t* listText;
    } cases[] = {
        {Cmd::TypeEditBox, "edit box: Name = Your name, please?", L"variable=Name; prompt=Your name, please?; ",
         L"Name"},
        {Cmd::TypeLabel, "label: here", L"", L"here"},
        {Cmd::TypeOkMsgBox, "message: a | b = c", L"message=a | b = c; ", L"a | b = c"},
        {Cmd::TypeAllDocuments, "for all documents", L"", L"Block START"},
        {Cmd::TypeEndAllDocuments, "end for all documents", L"", nullptr},
        {Cmd::TypeComboBox, "combo box: Kind = Which? | Part | Drawing",
         L"variable=Kind; prompt=Which?; choices=Part,Drawing; ", L"Kind = Part | Drawing | "},
        {Cmd::TypeYesNoBox, "yes no box: Sure = Really? | sure | not sure",
         L"variable=Sure; prompt=Really?; yes=sure; no=not sure; ", L"Sure = sure || not sure"},
        {Cmd::TypeJump, "jump: %A% = 1 -> l", L"", L"IF %A% = 1 THEN GOTO l"},
        {Cmd::TypeRegistry, "registry: HKEY_CURRENT_USER\\Software\\X\\Count = 7 | dword",
         L"key=HKEY_CURRENT_USER\\Software\\X\\Count; value=7; type=2; ", nullptr},
        {Cmd::TypeWait, "wait: C:\\In\\go.txt | file deleted", L"target=C:\\In\\go.txt; condition=1; ", nullptr},
        {Cmd::TypeDeleteFile, "delete file: %P% | from vault", L"path=%P%; vault=1; ", L"DELETE %P% FROM_VAULT"},
        {Cmd::TypeShell, "shell: open | C:\\Tools\\x.exe | -q %P% | wait | command line",
         L"verb=open; file=C:\\Tools\\x.exe; parameters=-q %P%; wait=1; mode=1; ",
         L"open C:\\Tools\\x.exe -q %P%"},
        {Cmd::TypeGenerateFile, "generate file: T.txt -> O.txt | into Out | numbered | append",
         L"template=T.txt; output=O.txt; result=Out; counter=1; append=1; ", L"T.txt -> O.txt"},
        {Cmd::TypeCreateFolder, "create folder: %R%\\New", L"path=%R%\\New; ", L"%R%\\New"},
        {Cmd::TypeMoveFolder, "move folder: C:\\A -> C:\\B", L"source=C:\\A; target=C:\\B; ", L"C:\\A -> C:\\B"},
        {Cmd::TypeMoveFile, "move file: a.txt -> b.txt", L"source=a.txt; target=b.txt; ", L"a.txt -> b.txt"},
        {Cmd::TypeLockFile, "check out file: %P%", L"path=%P%; ", L"%P%"},
        {Cmd::TypeUnlockFile, "check in file: %P% | overwrite | comment done right",
         L"file=%P%; comment=done right; overwrite=1; ", L"%P%"},
        {Cmd::TypeCopyFile, "copy file: a.txt -> %R%\\Shop", L"source=a.txt; target=%R%\\Shop; ",
         L"a.txt => %R%\\Shop"},
        {Cmd::TypeAllConfigs, "for all configurations", L"", nullptr},
        {Cmd::TypeEndAllConfigs, "end for all configurations", L"", nullptr},
        {Cmd::TypeCancel, "cancel: FALSE", L"", L"FALSE"},
        {Cmd::TypeGetFile, "get file: %P% | refresh older", L"path=%P%; older=1; ", L"%P%"},
        {Cmd::TypeSendMsg, "send message: Released | %P% is out | groups Shop, QA | users Anna",
         L"users=Anna; groups=Shop,QA; subject=Released; message=%P% is out; ", L"Released%P% is out"},
        {Cmd::TypeSetCardVar, "set card variable: Number = %S% | file %P% | configurations Large, Small",
         L"target=1; file=%P%; folder=; value=%S%; variable=Number; type=2; configurations=Large,Small; ",
         nullptr},
    };
    // The card variable has to be named under [variables], or the loader refuses the action. Its
    // type there is also what the last row expects: integer becomes type 2, and yes/no becomes
    // type 4 in the second scenario below.
    std::string ini = "[variables]\nNumber = integer\n[action All]\nmenu = All\n";
    for (const auto& c : cases) ini += std::string("command = ") + c.line + "\n";
    ScenarioFolder folder(ini);
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.folder.path(), &scenario, &error)) << Narrow(error);
    standin::TempFolder root;
    // The model stands on an empty folder and gets no files here; BuildActions takes it as an
    // argument, and both calls in this test use the same one.
    standin::VaultModel model(root.path());
    ActionList actions;
    BuildActions(scenario, model, &actions);
    ASSERT_EQ(1u, actions.size());
    // With the sizes equal, the loop below can move through the commands and the table together
    // without running off either end.
    ASSERT_EQ(std::size(cases), actions.front()->Commands().size());

    std::set<unsigned> types;
    auto command = actions.front()->Commands().begin();
    for (const auto& c : cases) {
        // Steps on to the next command and yields the present one: the inner dereference gives the
        // list's pointer, the outer one the command itself.
        const Cmd& made = **command++;
        types.insert(made.GetType());
        EXPECT_EQ(c.type, made.GetType()) << c.line;
        EXPECT_EQ(c.fields, Fields(made)) << c.line;
        // Comparing a wstring with a null pointer is undefined, so rows without a list text have
        // to be skipped.
        if (c.listText) {
            EXPECT_EQ(c.listText, std::wstring(made.GetText())) << c.line;
        }
    }
    // The set drops duplicates, so two rows of the same type cannot stand in for a missing one.
    // When kLastType is raised for a new type, this fails until the table has a row for it.
    EXPECT_EQ(Cmd::kLastType, types.size()) << "every stored type 1 to 25 has a line";

    // The forms that differ from the first ones only in an option.
    ScenarioFolder others(
        "[variables]\nDone = yes/no\n[action Others]\nmenu = Others\n"
        "command = registry: HKEY_CURRENT_USER\\X\\V = x | string\n"
        "command = wait: HKEY_CURRENT_USER\\X\\V | registry value set\n"
        "command = shell: print | a.txt | \n"
        "command = set card variable: Done = yes | folder %F%\n"
        "command = set card variable: Done = no\n");
    // Loads into the Scenario that still holds the first result. The action is taken from the
    // front of the list below and must have five commands, not 25, so the load has to replace the
    // old content rather than add to it.
    ASSERT_TRUE(LoadScenario(others.folder.path(), &scenario, &error)) << Narrow(error);
    ActionList more;
    BuildActions(scenario, model, &more);
    // One entry for each command line above, in the same order. A string value is type 0 where the
    // dword above was 2, and waiting for a registry value is condition 2 where a deleted file was
    // 1. A shell line that ends after its last bar has empty parameters and both options at 0.
    const wchar_t* expected[] = {
        L"key=HKEY_CURRENT_USER\\X\\V; value=x; type=0; ",
        L"target=HKEY_CURRENT_USER\\X\\V; condition=2; ",
        L"verb=print; file=a.txt; parameters=; wait=0; mode=0; ",
        L"target=2; file=; folder=%F%; value=yes; variable=Done; type=4; configurations=; ",
        L"target=0; file=; folder=; value=no; variable=Done; type=4; configurations=; ",
    };
    // Checked before the walk below, which advances the iterator once per expected text and does
    // not look for the end of the list.
    ASSERT_EQ(std::size(expected), more.front()->Commands().size());
    command = more.front()->Commands().begin();
    for (const wchar_t* fields : expected) EXPECT_EQ(fields, Fields(**command++));
}

TEST(DispatchScenario, ReadsTheAnswersOfAnEventAndACopy) {
    // The answers belong to the menu event above them. The second one is "type" followed by
    // blanks, and the last event checks out a file that exists only because of the copy before it.
    ScenarioFolder folder(
        "[file Parts\\Bracket.fhdprt]\n[folders]\nArchive\n"
        "[action A]\nmenu = A\nrun-time variable = Name\nrun-time variable = Kind\n"
        "[events]\nmenu A on Parts\\Bracket.fhdprt\nanswer choose Design change\nanswer type  \n"
        "answer type Mia Berg\nanswer yes\nanswer NO\nanswer cancel wait\n"
        "copy Parts\\Bracket.fhdprt to Archive\ncheck out Archive\\Bracket.fhdprt\n");
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(folder.folder.path(), &scenario, &error)) << Narrow(error);
    EXPECT_EQ((std::vector<std::wstring>{L"Name", L"Kind"}), scenario.actions.at(0).runtimeVariables);
    // Nine lines stand under [events], but the six answers are stored inside the menu event, which
    // leaves three events.
    ASSERT_EQ(3u, scenario.events.size());
    using Answer = ScenarioAnswer::Kind;
    // Kind and text in the order of the lines. "type" with nothing but blanks is an empty answer,
    // not a fault; "NO" counts as no, so case does not matter there. Yes, no and cancel wait carry
    // no text.
    const std::pair<Answer, const wchar_t*> answers[] = {
        {Answer::Choice, L"Design change"}, {Answer::Text, L""}, {Answer::Text, L"Mia Berg"},
        {Answer::Yes, L""},   {Answer::No, L""},   {Answer::CancelWait, L""},
    };
    const std::vector<ScenarioAnswer>& read = scenario.events[0].answers;
    ASSERT_EQ(std::size(answers), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(answers[i].first, read[i].kind) << Narrow(read[i].line);
        EXPECT_EQ(answers[i].second, read[i].text) << Narrow(read[i].line);
    }
    // The line is kept without its leading word "answer"; the run prints it in this form when no
    // prompt took the answer.
    EXPECT_EQ(L"choose Design change", read[0].line);
    const ScenarioEvent& copy = scenario.events[1];
    EXPECT_EQ(Kind::Copy, copy.kind);
    // A copy keeps its source among the paths and its target in folder, unlike an add, whose
    // source is a file outside the vault.
    EXPECT_EQ(std::vector<std::wstring>{L"Parts\\Bracket.fhdprt"}, copy.paths);
    EXPECT_EQ(L"Archive", copy.folder);
    // The answers above went to the menu event alone and are not carried over to the event that
    // follows.
    EXPECT_TRUE(copy.answers.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"Archive\\Bracket.fhdprt"}, scenario.events[2].paths)
        << "the copy is known to the later events";
}

// Gives the loader one faulty scenario at a time and expects it to refuse the scenario, name the
// line and leave nothing behind in the output.
TEST(DispatchScenario, NamesTheLineAndTheFaultOfABadLine) {
    const std::string file = "[file Parts\\Bracket.fhdprt]\n";
    const std::string workflow = "[workflow W]\nstate Released\n";
    const std::string action = "[action A]\nmenu = Check\n";
    // The error is the start of the message, so long hints on the right form can be left out. A
    // fault seen only once an action is complete, such as neither a menu nor an event, is reported
    // at the line of its heading. Tasks together with events concern no single line, so that
    // message has no number.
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
        {"combo box without a variable", action + "command = combo box: Which? | a\n",
         "scenario.ini line 3: a combo box command is \"combo box: <variable> = <prompt> | <choice>"},
        {"yes no box without its values", action + "command = yes no box: S = Sure?\n",
         "scenario.ini line 3: a yes no box command is"},
        {"registry value of no type", action + "command = registry: HKEY_CURRENT_USER\\X\\V = 1 | qword\n",
         "scenario.ini line 3: a registry command is"},
        {"wait for nothing known", action + "command = wait: C:\\x | soon\n", "scenario.ini line 3: a wait command is"},
        {"copy without a target", action + "command = copy file: a.txt\n", "scenario.ini line 3: a copy file command is"},
        {"unknown option", action + "command = delete file: a.txt | twice\n",
         "scenario.ini line 3: a delete file command is"},
        {"card variable on a file and a folder",
         action + "command = set card variable: N = 1 | file a | folder b\n",
         "scenario.ini line 3: a set card variable command is"},
        {"card variable not in [variables]", action + "command = set card variable: Number = 1\n",
         "scenario.ini line 1: action A sets the card variable Number, which [variables] does not name"},
        {"run-time variable with percents", action + "run-time variable = %R%\n",
         "scenario.ini line 3: run-time variable needs a name without '%'"},
        {"answer before any event", "[events]\nanswer yes\n",
         "scenario.ini line 2: an answer belongs to an event above it"},
        {"unknown answer", file + "[events]\ncheck out Parts\\Bracket.fhdprt\nanswer maybe\n",
         "scenario.ini line 4: an answer is \"answer choose <entry>\""},
        {"copy of a file not given", file + "[folders]\nArchive\n[events]\ncopy Parts\\Plate.fhdprt to Archive\n",
         "scenario.ini line 5: file Parts\\Plate.fhdprt is not in the vault"},
        {"copy to a folder not given", file + "[events]\ncopy Parts\\Bracket.fhdprt to Archive\n",
         "scenario.ini line 3: folder Archive is not in the vault"},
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
        // A fresh folder and a fresh Scenario for each case, so that nothing from the case before
        // can hide a fault or fill the output.
        ScenarioFolder folder(c.ini);
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(LoadScenario(folder.folder.path(), &scenario, &error)) << c.what;
        // 0 means the message begins with the expected text; a message with other text in front
        // gives npos and fails.
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
        // A refused scenario must not come back half filled, even where valid actions or events
        // stood above the bad line.
        EXPECT_TRUE(scenario.actions.empty() && scenario.events.empty()) << c.what;
    }
}

// What the add-in finds in the dictionary: the stream its own store reads back.
TEST(DispatchScenario, StoresTheActionsAsTheAddInReadsThem) {
    // Goes the whole way from the sample's text to the model's dictionary and back through the
    // add-in's own classes. A mismatch between what is written for the add-in and what it can read
    // shows up here without running the add-in.
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(DispatchSample(), &scenario, &error)) << Narrow(error);
    standin::TempFolder root;
    standin::VaultModel model(root.path());
    // Fills the model from the scenario; the file ids, the states and the dictionary text read
    // below all come from this call.
    ASSERT_TRUE(SeedVault(scenario, model, &error)) << Narrow(error);

    // Files are looked up by their full path below the model's root, not by their path within the
    // vault.
    const long lid = model.FileIdAt(root.path() + L"\\Projects\\Lid.fhddrw");
    EXPECT_EQ(L"Released", model.WorkflowState(lid, 0));
    const long released = model.StateIdByName(L"Released");
    // The state is compared by id as well as by name, so a state that merely has the same name
    // would not pass.
    EXPECT_EQ(released, model.StateId(lid, 0)) << "the workflow's own state";
    // S_OK says that this file may go from Released back to Work in progress, so a released file
    // is not stuck there in the sample.
    EXPECT_EQ(S_OK, model.CanChangeState(lid, model.StateIdByName(L"Work in progress")));

    std::optional<std::wstring> text = model.DictionaryText(kActionDictionaryName, kDictKeyActions);
    // Has to be an ASSERT: the text is dereferenced two lines further on, which is undefined for
    // an empty optional.
    ASSERT_TRUE(text.has_value());
    HexStringFile stream;
    // The dictionary holds text, so the binary stream is stored as hex digits and has to be turned
    // back into bytes before the archive can read it.
    ASSERT_TRUE(stream.FromHexString(text->c_str()));
    ActionList actions;
    try {
        // The archive lives inside the try block and refers to `stream`, which is declared outside
        // and so outlives it. Data that ends early or does not fit raises a CException, which is
        // turned into a test failure instead of ending the test program.
        CArchive archive(&stream, CArchive::load);
        ActionStore(actions).SerializeActions(archive);
    } catch (const CException&) {
        FAIL() << "the stored actions do not read back";
    }
    ASSERT_EQ(4u, actions.size());
    const Action& refuse = *actions.front();
    // The ids follow the order of the sections, 102 to 105 for the four actions. The menu command
    // is registered with the vault under its action's id, here 103, so inserting an action in the
    // sample moves the ids behind it.
    EXPECT_EQ(102, refuse.GetId());
    EXPECT_EQ(L"Refuse check-out of released files", std::wstring(refuse.GetName()));
    EXPECT_EQ(static_cast<unsigned>(Action::ActivationCheckOut), refuse.GetActivation());
    EXPECT_EQ(Action::LockKindCheckOut, refuse.lockKind);
    EXPECT_FALSE(refuse.lockAfter);
    // For an action that reacts to a lock event the scenario's "path" line ends up as the lock
    // path condition, with its percent signs unchanged.
    EXPECT_EQ(L"%\\Projects\\%", std::wstring(refuse.lockPathCondition));
    // The same five commands that the first test checks as parsed lines, now as type and list text
    // after the round trip. The jump without a test shows as "ALWAYS" with two blanks on both
    // sides, and the comparison is exact, blanks included.
    const std::pair<unsigned, std::wstring> commands[] = {
        {Cmd::TypeJump, L"IF %SelectedFileCurrentWorkflowState% = Released THEN GOTO refuse"},
        {Cmd::TypeJump, L"IF  ALWAYS  THEN GOTO done"},
        {Cmd::TypeLabel, L"refuse"},
        {Cmd::TypeCancel, L"TRUE"},
        {Cmd::TypeLabel, L"done"},
    };
    // Guards the walk below, which moves the iterator on by hand and does not check for the end.
    ASSERT_EQ(std::size(commands), refuse.Commands().size());
    auto command = refuse.Commands().begin();
    for (const auto& [type, listText] : commands) {
        EXPECT_EQ(type, (*command)->GetType()) << Narrow(listText);
        EXPECT_EQ(listText, std::wstring((*command)->GetText()));
        ++command;
    }
    // The actions are reached by stepping from the beginning; the order after reading back is the
    // order of the scenario's sections.
    const Action& check = **std::next(actions.begin());
    EXPECT_EQ(103, check.GetId());
    EXPECT_EQ(L"Dispatch\\Check the selected documents", std::wstring(check.GetMenuText()));
    EXPECT_EQ(L"Block START", std::wstring(check.Commands().front()->GetText()));
    const Action& reason = **std::next(actions.begin(), 2);
    EXPECT_EQ(104, reason.GetId());
    ASSERT_EQ(1u, reason.Variables().size());
    EXPECT_EQ(L"Reason", std::wstring(reason.Variables().front()->GetName()));
    // The variable must come back as a run-time variable, the kind the prompts fill while an
    // action runs.
    EXPECT_EQ(unsigned{Variable::VarTypeRuntimeVariable}, reason.Variables().front()->GetType());
    // The list text puts " | " after each choice, the last one included, hence the blank at the
    // end.
    EXPECT_EQ(L"Reason = Design change | Correction | Release | ",
              std::wstring(reason.Commands().front()->GetText()));
    const Action& release = *actions.back();
    EXPECT_EQ(105, release.GetId());
    // The order matters: the card variable is set between check out and check in, so the new value
    // is part of the version that the check-in makes. The parameter file, the folder and the copy
    // come after that, and the message goes out last.
    const Cmd::Type releaseCommands[] = {Cmd::TypeLockFile, Cmd::TypeSetCardVar, Cmd::TypeUnlockFile,
                                         Cmd::TypeGenerateFile, Cmd::TypeCreateFolder, Cmd::TypeCopyFile,
                                         Cmd::TypeSendMsg};
    ASSERT_EQ(std::size(releaseCommands), release.Commands().size());
    auto next = release.Commands().begin();
    // Compares the types alone; the fields and list texts of these commands are covered by the
    // test of the command lines above.
    for (Cmd::Type type : releaseCommands) EXPECT_EQ(unsigned{type}, (*next++)->GetType());
}

}  // namespace
