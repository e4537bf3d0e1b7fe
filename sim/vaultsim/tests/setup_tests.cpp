// A scenario's [setup]: its steps as the loader reads them, and run against the client's task
// setup dialog with a fake add-in's pages: what the pages were told, what was stored, and how a
// step that cannot be done, a refused OK, a Cancel and a message box opened by a step end.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddIn.h"
#include "ClientInstallation.h"
#include "ClientWindow.h"
#include "FakeSetupAddIn.h"
#include "ModalScript.h"
#include "Output.h"
#include "ProgramRun.h"
#include "Scenario.h"
#include "SetupRun.h"
#include "TaskSetupDialog.h"
#include "TempFolder.h"
#include "UserActions.h"
#include "VaultSim.h"

namespace {

using namespace vaultsim;
using fakesetup::FakeSetupAddIn;
using vaultsim_test::BesideThisProgram;
using vaultsim_test::Hex;
using vaultsim_test::Narrow;
using Kind = ScenarioSetupStep::Kind;

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before LoadScenario opens it. Binary mode keeps the line ends as the test wrote them.
bool LoadIni(const std::string& ini, Scenario* scenario, std::wstring* error) {
    standin::TempFolder folder;
    std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary) << ini;
    return LoadScenario(folder.path(), scenario, error);
}

// A missing value and a value that is not text both give "(none)", which keeps them apart from a
// stored empty text, returned as "".
std::wstring TextValue(const standin::TaskPropertiesState& task, const std::wstring& name) {
    std::optional<_variant_t> value = task.Value(name);
    if (!value || value->vt != VT_BSTR) return L"(none)";
    return value->bstrVal;
}

TEST(SetupSection, ReadsEachStepOfATask) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(
        LoadIni("[task]\nname = First\n[task]\nname = Second\n[setup]\npage = Output File Details\n"
                "type 234 = <Path>\\<Filename>_setup\ntype 201 =\npick 211 = STEP (*.step)\n"
                "tick 236\nuntick 245\nclick 238\nok\n",
                &scenario, &error))
        << Narrow(error);
    ASSERT_EQ(2u, scenario.tasks.size());
    EXPECT_TRUE(scenario.tasks[0].setup.empty());
    const std::vector<ScenarioSetupStep>& steps = scenario.tasks[1].setup;
    // A step without a control id has control 0. An empty value is accepted for type, as in "type
    // 201 =", while page and pick need one, as the test of bad steps shows.
    struct Expected {
        Kind kind;
        int control;
        std::wstring text;
        int line;
    } expected[] = {
        {Kind::Page, 0, L"Output File Details", 6},
        {Kind::Type, 234, L"<Path>\\<Filename>_setup", 7},
        {Kind::Type, 201, L"", 8},
        {Kind::Pick, 211, L"STEP (*.step)", 9},
        {Kind::Tick, 236, L"", 10},
        {Kind::Untick, 245, L"", 11},
        {Kind::Click, 238, L"", 12},
        {Kind::Ok, 0, L"", 13},
    };
    ASSERT_EQ(std::size(expected), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(expected[i].kind, steps[i].kind) << i;
        EXPECT_EQ(expected[i].control, steps[i].control) << i;
        EXPECT_EQ(expected[i].text, steps[i].text) << i;
        EXPECT_EQ(expected[i].line, steps[i].lineNumber) << i;
    }
    // Besides its parsed parts a step keeps its own text, without a line end; the run prints this
    // text in its "Setup line" output.
    EXPECT_EQ(L"pick 211 = STEP (*.step)", steps[3].line);
    EXPECT_EQ(L"ok", steps[7].line);
}

TEST(SetupSection, NamesTheLineAndTheFaultOfABadStep) {
    struct Case {
        const char* what;
        std::string ini;
        std::string error;
    } cases[] = {
        {"unknown step", "[setup]\npress 12\nok\n",
         "scenario.ini line 2: a setup step is page, type, pick, tick, untick, click, ok or cancel, not "
         "\"press 12\""},
        {"control not a number", "[setup]\ntype output = x\nok\n",
         "scenario.ini line 2: type needs a control id from 1 to 65535: \"output\""},
        {"page without a title", "[setup]\npage =\nok\n", "scenario.ini line 2: page needs a page's title"},
        {"pick without an item", "[setup]\npick 211\nok\n",
         "scenario.ini line 2: pick needs the item's text"},
        {"tick with a value", "[setup]\ntick 236 = yes\nok\n", "scenario.ini line 2: tick takes no value"},
        {"ok with a value", "[setup]\nok = now\n", "scenario.ini line 2: ok takes no value"},
        {"a step after ok", "[setup]\nok\nclick 238\n",
         "scenario.ini line 3: nothing follows ok or cancel in [setup]"},
        {"two for one task", "[task]\n[setup]\nok\n[setup]\ncancel\n",
         "scenario.ini line 4: the task has a [setup] already"},
        {"in a scenario of events", "[setup]\nok\n[events]\nmenu 100 on Projects\n",
         "scenario.ini line 1: [setup] belongs to a task; this scenario runs [events]"},
    };
    for (const Case& c : cases) {
        Scenario scenario;
        std::wstring error;
        EXPECT_FALSE(LoadIni(c.ini, &scenario, &error)) << c.what;
        // rfind with position 0 can match only at the start, so this compares the beginning of the
        // message and allows more text after it.
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
    }
}

// The administration's steps: the same control steps as a setup's and a list-view row, no page,
// ok or cancel.
TEST(AdministrateSection, ReadsItsStepsAndNamesABadOne) {
    // The page, ok and cancel steps of a setup have no place here, and row is the addition: it
    // picks a list-view row by the text of its first column.
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadIni("[administrate]\nrow 201 = Release a file\nclick 202\ntype 233 = Shop\npick 232 = Jump\n"
                        "tick 213\nuntick 211\n",
                        &scenario, &error))
        << Narrow(error);
    const Kind kinds[] = {Kind::Row, Kind::Click, Kind::Type, Kind::Pick, Kind::Tick, Kind::Untick};
    ASSERT_EQ(std::size(kinds), scenario.administrate.size());
    for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(kinds[i], scenario.administrate[i].kind) << i;
    // The line of the section's header, one before that of its first step.
    EXPECT_EQ(1, scenario.administrateLine);
    EXPECT_EQ(201, scenario.administrate[0].control);
    EXPECT_EQ(L"Release a file", scenario.administrate[0].text);
    EXPECT_EQ(2, scenario.administrate[0].lineNumber);

    // The last case has no steps at all: an empty [administrate] already counts as the scenario's
    // one, so the second header is the fault.
    struct Case {
        std::string ini;
        std::string error;
    } cases[] = {
        {"[administrate]\nok\n",
         "scenario.ini line 2: an administration step is type, pick, tick, untick, click or row, not \"ok\""},
        {"[administrate]\nrow 201\n", "scenario.ini line 2: row needs the row's first column"},
        {"[administrate]\nclick 202 = now\n", "scenario.ini line 2: click takes no value"},
        {"[administrate]\n[administrate]\n", "scenario.ini line 2: the scenario has an [administrate] already"},
    };
    for (const Case& c : cases) {
        Scenario bad;
        EXPECT_FALSE(LoadIni(c.ini, &bad, &error)) << c.ini;
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.ini << "\n  got: " << Narrow(error);
    }
}

// Steps that leave the dialog open load (a person's setup starts with them); a run refuses them.
TEST(SetupSection, ARunTakesOnlyStepsThatCloseTheDialog) {
    struct Case {
        const char* what;
        std::string ini;
        std::string error;  // of the run; empty: it runs
    } cases[] = {
        {"ends with ok", "[task]\n[setup]\npage = Script\nok\n", ""},
        {"ends with cancel", "[setup]\ncancel\n", ""},
        {"no [setup]", "[task]\nname = Plain\n", ""},
        {"ends with a page", "[task]\nname = A\n[task]\n[setup]\npage = Script\n",
         "scenario.ini line 4: [setup] ends with ok or cancel in a run"},
        {"no steps", "[task]\n[setup]\n", "scenario.ini line 2: [setup] ends with ok or cancel in a run"},
    };
    for (const Case& c : cases) {
        Scenario scenario;
        std::wstring error;
        ASSERT_TRUE(LoadIni(c.ini, &scenario, &error)) << c.what << ": " << Narrow(error);
        // The case's empty error text stands for success, so the one field gives both the expected
        // answer and the expected message.
        const bool runs = c.error.empty();
        EXPECT_EQ(runs, CheckSetupsForRun(scenario, &error)) << c.what;
        if (!runs) {
            EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
        }
    }
}

// A [launch]: the steps of each dialog up to its ok or cancel, the vault paths they add checked
// against the scenario's vault.
bool LoadLaunchIni(const std::string& launch, Scenario* scenario, std::wstring* error) {
    standin::TempFolder folder;
    std::filesystem::create_directories(std::filesystem::path(folder.path()) / L"files");
    std::ofstream(std::filesystem::path(folder.path()) / L"files" / L"A.fhdprt", std::ios::binary) << "part";
    std::ofstream(std::filesystem::path(folder.path() + L"\\scenario.ini"), std::ios::binary)
        << "[folders]\nParts\n[file Parts\\A.fhdprt]\n[file B.fhdprt]\nfrom = A.fhdprt\n[task]\n" << launch;
    return LoadScenario(folder.path(), scenario, error);
}

TEST(LaunchSection, ReadsTheStepsOfEachDialogAndNamesTheFaultOfABadOne) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadLaunchIni("[launch]\nadd folder = Parts\nadd files = parts/a.fhdprt, B.fhdprt\nok\n"
                              "pick 211 = STEP (*.step)\ntick 301\nok\n",
                              &scenario, &error))
        << Narrow(error);
    const std::vector<ScenarioSetupStep>& steps = scenario.tasks.at(0).launch;
    // Unlike a [setup], a [launch] goes on after ok: the first ok closes one dialog and the steps
    // after it belong to the next. They stay in one flat list, where the ok steps mark the
    // borders.
    ASSERT_EQ(6u, steps.size());
    EXPECT_EQ(Kind::AddFolder, steps[0].kind);
    EXPECT_EQ(std::vector<std::wstring>{L"Parts"}, steps[0].paths);
    EXPECT_EQ(Kind::AddFiles, steps[1].kind);
    // The slash becomes a backslash but the letters stay as written: parts/a.fhdprt is found as
    // Parts\A.fhdprt without regard to case, and the step still says parts\a.fhdprt.
    EXPECT_EQ((std::vector<std::wstring>{L"parts\\a.fhdprt", L"B.fhdprt"}), steps[1].paths);
    EXPECT_EQ(Kind::Ok, steps[2].kind);
    EXPECT_EQ(Kind::Pick, steps[3].kind);
    EXPECT_EQ(211, steps[3].control);
    EXPECT_EQ(Kind::Tick, steps[4].kind);
    EXPECT_EQ(13, steps[5].lineNumber);
    EXPECT_TRUE(CheckSetupsForRun(scenario, &error)) << Narrow(error);
    // The print launch dialog's: its tree's rows by file name, its tabs by title.
    ASSERT_TRUE(LoadLaunchIni("[launch]\ntick file = Plate.fhdprt\nuntick file = Frame.fhdasm\npage = Margins\n"
                              "type 273 = 20\nok\n",
                              &scenario, &error))
        << Narrow(error);
    const std::vector<ScenarioSetupStep>& print = scenario.tasks.at(0).launch;
    ASSERT_EQ(5u, print.size());
    // The tree steps carry the file name as their text, and no control id is checked for them.
    const struct {
        Kind kind;
        const wchar_t* text;
    } expected[] = {{Kind::TickFile, L"Plate.fhdprt"}, {Kind::UntickFile, L"Frame.fhdasm"}, {Kind::Page, L"Margins"},
                    {Kind::Type, L"20"}, {Kind::Ok, L""}};
    for (std::size_t i = 0; i < print.size(); ++i) {
        EXPECT_EQ(expected[i].kind, print[i].kind) << i;
        EXPECT_EQ(expected[i].text, print[i].text) << i;
    }

    // Paths are split at the comma before they are looked up, so "Parts, Parts" is refused as two
    // folders although both name the same one. In a list of files the message names the path that
    // is not found, here the second, and not the whole list.
    struct Case {
        const char* what;
        std::string launch;
        std::string error;
    } cases[] = {
        {"unknown step", "[launch]\nrow 201 = Parts\nok\n",
         "scenario.ini line 8: a launch step is add folder, add files, page, type, pick, tick, untick, tick file, "
         "untick file, click, ok or cancel, not \"row 201\""},
        {"a tree step without a name", "[launch]\ntick file\nok\n",
         "scenario.ini line 8: tick file needs the file's name: \"tick file = <name>\""},
        {"a tab without a title", "[launch]\npage =\nok\n",
         "scenario.ini line 8: page needs a tab's title: \"page = <title>\""},
        {"two folders", "[launch]\nadd folder = Parts, Parts\nok\n", "scenario.ini line 8: add folder takes one folder"},
        {"a folder not in the vault", "[launch]\nadd folder = Drawings\nok\n",
         "scenario.ini line 8: folder Drawings is not in the vault"},
        {"a file not in the vault", "[launch]\nadd files = Parts\\A.fhdprt, Parts\\C.fhdprt\nok\n",
         "scenario.ini line 8: file Parts\\C.fhdprt is not in the vault"},
        {"two for one task", "[launch]\nok\n[launch]\ncancel\n", "scenario.ini line 9: the task has a [launch] already"},
    };
    for (const Case& c : cases) {
        Scenario bad;
        EXPECT_FALSE(LoadLaunchIni(c.launch, &bad, &error)) << c.what;
        EXPECT_EQ(0u, Narrow(error).rfind(c.error, 0)) << c.what << "\n  got: " << Narrow(error);
    }
    // Steps that leave a dialog open are a person's.
    ASSERT_TRUE(LoadLaunchIni("[launch]\nadd folder = Parts\n", &scenario, &error)) << Narrow(error);
    // The load above succeeds and the run's check refuses, the same division as for [setup]. The
    // line named is again the header's, 7.
    EXPECT_FALSE(CheckSetupsForRun(scenario, &error));
    EXPECT_EQ(0u, Narrow(error).rfind("scenario.ini line 7: [launch] ends with ok or cancel in a run", 0))
        << Narrow(error);
}

TEST(SetupSection, TheSampleSetsItsConversionUpThroughThePages) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(BesideThisProgram(L"sample-setup"), &scenario, &error)) << Narrow(error);
    ASSERT_EQ(1u, scenario.tasks.size());
    const std::vector<ScenarioSetupStep>& steps = scenario.tasks[0].setup;
    // The first four steps and the last are checked and the size is only bounded from below, so
    // the sample may gain steps between them without a change here.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(Kind::Page, steps[0].kind);
    EXPECT_EQ(L"Conversion Settings", steps[0].text);
    EXPECT_EQ(L"pick 211 = STEP (*.step)", steps[1].line);
    EXPECT_EQ(L"Output File Details", steps[2].text);
    EXPECT_EQ(L"type 234 = <VaultPath>\\Exchange\\<Filename>_<Configuration>", steps[3].line);
    EXPECT_EQ(Kind::Ok, steps.back().kind);
}

// COM and the client installation are set up once for the suite, while the client, its vault
// folder, the fake add-in and the task's stored values are new for each test. A test sets the
// fake's fields, runs SetUp with a task, then compares the return code, the printed lines, what
// the fake saw and what was stored.
class SetupRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        base = new standin::TempFolder;
        HRESULT hr = standin::ClientInstallation::Install(base->path(), standin::TypeLibBesideProgram(),
                                                          &installation);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
    }
    static void TearDownTestSuite() {
        // The installation goes first because it was made in base's folder, and COM is closed
        // last, after what was set up under it.
        installation.reset();
        delete base;
        CoUninitialize();
    }

    // Overrides the hook that GoogleTest calls before each test; the overload with a task below is
    // the one the tests call themselves.
    void SetUp() override {
        const std::wstring root = temp.path() + L"\\Vault";
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<Client>(root);
        ASSERT_EQ(S_OK, client->Create());
        // One call sets both the interface given to the dialog and the pointer through which a
        // test reaches the fake's fields, so a test that wants a fresh fake must replace the two
        // together.
        addIn = fakesetup::MakeFakeSetupAddIn(addInObject);
        ASSERT_TRUE(addIn);
        ASSERT_TRUE(window.Handle());
    }

    // The task of a scenario of `task` lines under [task] and the steps under [setup].
    ScenarioTask Task(const std::string& task, const std::string& steps) {
        Scenario scenario;
        std::wstring error;
        EXPECT_TRUE(LoadIni("[task]\n" + task + "[setup]\n" + steps, &scenario, &error)) << Narrow(error);
        // EXPECT_TRUE does not stop the test, so after a failed load there may be no task to
        // index, and an empty one is returned instead.
        return scenario.tasks.empty() ? ScenarioTask{} : scenario.tasks[0];
    }

    // With scripted true the steps are done as in a run; with false a person has the dialog. The
    // printed lines start empty on each call, but properties keeps what an earlier call stored, so
    // a test that needs an empty store puts in a new one.
    int SetUp(const ScenarioTask& task, bool scripted = true) {
        lines.clear();
        return SetUpTask(
            task, *client, addInObject, window.Handle(), scripted, properties,
            [this](const std::wstring& line) { lines.push_back(line); }, &closedWithOk);
    }

    bool Printed(const std::wstring& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Joins the lines for failure messages, and for checks on their order, which Printed cannot
    // make.
    std::string Lines() const {
        std::string all;
        for (const std::wstring& line : lines) all += Narrow(line) + "\n";
        return all;
    }

    static standin::TempFolder* base;
    static std::unique_ptr<standin::ClientInstallation> installation;

    // Members are destroyed in reverse order, so the client is gone before the temporary folder
    // that holds its vault.
    standin::TempFolder temp;
    std::unique_ptr<Client> client;
    ComPtr<IVdxAddIn5> addInObject;
    FakeSetupAddIn* addIn = nullptr;
    ClientWindow window;
    std::shared_ptr<standin::TaskPropertiesState> properties =
        std::make_shared<standin::TaskPropertiesState>();
    std::vector<std::wstring> lines;
    bool closedWithOk = false;
};

standin::TempFolder* SetupRunTest::base = nullptr;
std::unique_ptr<standin::ClientInstallation> SetupRunTest::installation;

TEST_F(SetupRunTest, DoesTheStepsOnThePagesAndKeepsWhatTheyStoredOnOk) {
    const ScenarioTask task = Task("name = Convert\ninteger FileFormat = 5\n",
                                   "type 234 = <Path>\\<Filename>\npage = Second\npick 211 = STEP (*.step)\n"
                                   "tick 236\npage = Third\nclick 238\ntick 236\nuntick 236\nok\n");

    EXPECT_EQ(kSucceeded, SetUp(task)) << Lines();

    EXPECT_TRUE(closedWithOk);
    EXPECT_EQ(L"Convert", properties->TaskText());
    EXPECT_EQ(L"<Path>\\<Filename>", TextValue(*properties, L"First: edit"))
        << "the first page before any page line";
    EXPECT_EQ(L"STEP (*.step)", TextValue(*properties, L"Second: pick"));
    EXPECT_EQ(VARIANT_TRUE, properties->Value(L"Second: tick")->boolVal);
    EXPECT_EQ(L"clicked", TextValue(*properties, L"Third: edit"));
    EXPECT_EQ(VARIANT_FALSE, properties->Value(L"Third: tick")->boolVal) << "ticked, then unticked";
    // These lines are looked up one by one, so their order is not tested; the check after the loop
    // does that for the first two steps.
    const wchar_t* expected[] = {
        L"Setup line 6: page = Second", L"Setup line 7: pick 211 = STEP (*.step)",
        L"Setup: closed with OK",       L"Stored task values:",
        L"  integer FileFormat = 5",    L"  text Second: pick = STEP (*.step)",
        L"  yes/no Second: tick = yes",
    };
    for (const wchar_t* line : expected) EXPECT_TRUE(Printed(line)) << Narrow(line) << "\n" << Lines();
    // Position 0 means that nothing was printed before the first step, and that the next step's
    // line follows it directly.
    EXPECT_EQ(0u, Lines().find("Setup line 5: type 234 = <Path>\\<Filename>\nSetup line 6")) << Lines();
}

// Each case has an ok after the step that fails, and it must not be carried out: the run gives up
// at the failing step and closes with Cancel.
TEST_F(SetupRunTest, AStepThatCannotBeDoneClosesWithCancelAndStoresNothing) {
    struct Case {
        const char* what;
        std::string steps;
        std::wstring problem;
        // 0 leaves the controls as they are. The setting covers all pages, yet the message names
        // the page that is open: the check box is hidden on First too, but the step is tried on
        // Second.
        int disabled = 0, hidden = 0;  // controls of every page
    } cases[] = {
        {"no such page", "page = Nowhere\nok\n", L"no page \"Nowhere\" (the pages: First, Second, Third)"},
        {"no such control", "type 999 = x\nok\n", L"control 999 is not on page \"First\""},
        {"no such item", "pick 211 = IGES (*.igs)\nok\n",
         L"combo box 211 has no item \"IGES (*.igs)\" (it has: Adobe PDF (*.pdf), STEP (*.step))"},
        {"typing into a check box", "type 236 = x\nok\n", L"control 236 takes no typing (Button)"},
        {"ticking an edit", "tick 234\nok\n", L"control 234 is no check box"},
        {"a disabled control", "click 238\nok\n", L"control 238 is disabled on page \"First\"",
         fakesetup::kFakeButtonId},
        {"a hidden control", "page = Second\ntick 236\nok\n", L"control 236 is hidden on page \"Second\"", 0,
         fakesetup::kFakeCheckId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake and a new store for each case, so that neither the calls seen nor the values
        // of one case can satisfy the checks of the next.
        addIn = fakesetup::MakeFakeSetupAddIn(addInObject);
        addIn->disabledControl = c.disabled;
        addIn->hiddenControl = c.hidden;
        properties = std::make_shared<standin::TaskPropertiesState>();

        EXPECT_EQ(kSetupStepFailed, SetUp(Task("", c.steps)));

        EXPECT_FALSE(closedWithOk);
        EXPECT_TRUE(Printed(L"Setup: line 3 cannot be done: " + c.problem) ||
                    Printed(L"Setup: line 4 cannot be done: " + c.problem))
            << Lines();
        ASSERT_FALSE(addIn->seen.empty());
        EXPECT_EQ(L"Cancel", addIn->seen.back().text) << "closed as a person gives up";
        EXPECT_TRUE(properties->Values().empty());
    }
}

TEST_F(SetupRunTest, ARefusedOkClosesWithCancelAndEndsTheRun) {
    // One refusal means that a second OK would be taken. The run does not try one: it presses
    // Cancel and returns kSetupRefused, in contrast to the person's setup further down, which goes
    // on.
    addIn->refusals = 1;
    addIn->refusedPage = L"Third";

    EXPECT_EQ(kSetupRefused, SetUp(Task("", "ok\n")));

    EXPECT_FALSE(closedWithOk);
    EXPECT_TRUE(
        Printed(L"Setup: Cancel: hook 41 " + HresultText(S_OK) + L", cancel 0, text \"Cancel\" -> closed"))
        << Lines();
    // The result text stands in the middle of the line, so the line is matched by its start and by
    // its end from "cancel -1" on. The two must be in the same line.
    bool refusal = false;
    for (const std::wstring& line : lines)
        refusal = refusal || (line.rfind(L"Setup: OK: hook 41 ", 0) == 0 &&
                              line.find(L", cancel -1, text \"Third\" -> stays open on \"Third\"") !=
                                  std::wstring::npos);
    EXPECT_TRUE(refusal) << Lines();
    EXPECT_TRUE(Printed(L"Setup: closed with Cancel")) << Lines();
}

// Cancel as a step is a success, unlike the Cancel that follows a failed step or a refused OK.
// "(none)" shows that the typed text was not stored at all, not even as an empty value.
TEST_F(SetupRunTest, CancelClosesWithoutTheValues) {
    EXPECT_EQ(kSucceeded, SetUp(Task("", "type 234 = typed\ncancel\n")));

    EXPECT_FALSE(closedWithOk);
    EXPECT_EQ(L"(none)", TextValue(*properties, L"First: edit"));
    EXPECT_TRUE(Printed(L"Setup: closed with Cancel")) << Lines();
}

// The boxes a step opens take their default button; the setup dialog under them is never
// answered for the steps, however often it comes back.
TEST_F(SetupRunTest, AMessageBoxOfAStepTakesItsDefaultButton) {
    addIn->clickMessage = L"Sure?";

    EXPECT_EQ(kSucceeded, SetUp(Task("", "click 238\nclick 238\ncancel\n")));

    // The exact count matters: one box for each click, and none answered twice.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), L"Setup: message box \"Fake pages\": Sure? -> OK"))
        << Lines();
    // With a third entry, the setup dialog would have been closed or tried once more than the
    // steps asked for.
    ASSERT_EQ(2u, addIn->seen.size()) << "hook 40 and Cancel's hook 41\n" << Lines();
    EXPECT_EQ(L"Cancel", addIn->seen[1].text);
    EXPECT_TRUE(Printed(L"Setup: closed with Cancel")) << Lines();
}

TEST_F(SetupRunTest, AMessageBoxWhileThePagesStartTakesItsDefaultButton) {
    // This box opens before any step is done, so the answering of boxes must already work while
    // the add-in's setup hook runs.
    addIn->setupMessage = L"Starting";

    EXPECT_EQ(kSucceeded, SetUp(Task("", "ok\n")));

    EXPECT_TRUE(Printed(L"Setup: message box \"Fake pages\": Starting -> OK")) << Lines();
    EXPECT_TRUE(closedWithOk);
}

TEST_F(SetupRunTest, APersonsSetupIgnoresTheSteps) {
    // The expected dialog must be announced before SetUp is called, because the modal dialog holds
    // that call until something closes it.
    mfctest::ModalScript script;
    script.ExpectDialog(standin::kTaskSetupCaption, {}, IDOK);

    EXPECT_EQ(kSucceeded, SetUp(Task("", "type 234 = typed\ncancel\n"), false));

    EXPECT_TRUE(script.Verify());
    // The task's steps end with cancel, so OK here can only be the person's. The edit is stored as
    // "" and not as "typed", which shows that the type step was left out too, while "(none)" would
    // mean that OK stored nothing.
    EXPECT_TRUE(closedWithOk);
    EXPECT_EQ(L"", TextValue(*properties, L"First: edit"));
}

// The steps of a [setup] that leaves the dialog open are done for a person, who then has the
// dialog on the page they end on.
TEST_F(SetupRunTest, APersonsSetupStartsWhereStepsThatLeaveTheDialogOpenEnd) {
    mfctest::ModalScript script;
    script.ExpectDialog(standin::kTaskSetupCaption, {}, IDOK);

    EXPECT_EQ(kSucceeded, SetUp(Task("", "type 234 = typed\npage = Second\nclick 238\n"), false)) << Lines();

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    ASSERT_EQ(2u, addIn->seen.size()) << "hook 40 and the person's OK\n" << Lines();
    EXPECT_EQ(L"Second", addIn->seen[1].visiblePage) << "the person had the page of the last page line";
    EXPECT_TRUE(closedWithOk);
    // The values of both pages are stored, although the dialog was closed while Second was
    // showing.
    EXPECT_EQ(L"typed", TextValue(*properties, L"First: edit"));
    EXPECT_EQ(L"clicked", TextValue(*properties, L"Second: edit"));
    EXPECT_TRUE(Printed(L"Setup line 4: page = Second")) << Lines();
}

// What a person's step opens waits for the person (the option frame a last step opens stays).
TEST_F(SetupRunTest, ABoxOfAPersonsStepWaitsForThePerson) {
    addIn->clickMessage = L"Sure?";
    // The dialog is expected first and the box second, since the box opens over the dialog that is
    // already there. The person answers OK in the box and then leaves the dialog with Cancel.
    mfctest::ModalScript script;
    script.ExpectDialog(standin::kTaskSetupCaption, {}, IDCANCEL);
    script.ExpectMessageBox(IDOK, L"Fake pages", L"Sure?");

    EXPECT_EQ(kSucceeded, SetUp(Task("", "click 238\n"), false)) << Lines();

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    // A run prints such a line when it answers a box by itself; its absence here shows that the
    // answer came from the script that plays the person.
    for (const std::wstring& line : lines)
        EXPECT_NE(0u, line.rfind(L"Setup: message box", 0)) << "answered for the person\n" << Lines();
}

// A person whose OK the add-in refuses goes on from the page it names and closes the dialog.
TEST_F(SetupRunTest, APersonsOkRefusedOnceThenTakenSucceeds) {
    addIn->refusals = 1;
    addIn->refusedPage = L"Third";
    mfctest::ModalScript script;
    // The callback's click on OK is the one refused, and the dialog stays open. The IDOK given as
    // last argument is the second OK, which is taken as the fake has no refusals left.
    script.ExpectDialog(
        standin::kTaskSetupCaption, [](HWND dialog) { mfctest::Click(dialog, IDOK); }, IDOK);

    // The single ok step closes the dialog, so for a person it is ignored and both clicks come
    // from the script. The result is kSucceeded, where the same first refusal ends a run with
    // kSetupRefused.
    EXPECT_EQ(kSucceeded, SetUp(Task("", "ok\n"), false)) << Lines();

    EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
    EXPECT_TRUE(closedWithOk);
    EXPECT_TRUE(Printed(L"Setup: closed with OK")) << Lines();
}

TEST_F(SetupRunTest, AFailedSetupHookEndsTheRun) {
    // Hook 40 is the add-in's first call. Its failure ends the setup before the ok step, so one
    // call is seen and no hook 41 follows.
    addIn->setupResult = E_ACCESSDENIED;

    EXPECT_EQ(kHookFailed, SetUp(Task("", "ok\n")));

    EXPECT_TRUE(Printed(L"Setup: hook 40 " + HresultText(E_ACCESSDENIED) + L", pages: none")) << Lines();
    EXPECT_EQ(1u, addIn->seen.size());
}

}  // namespace
