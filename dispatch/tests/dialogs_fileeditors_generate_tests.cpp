// The generate-parameter-file editor: its fields, flags and run-time variable as it opens and as
// OK hands them to the command (and its record), Cancel, the browse buttons, and the variables
// editor reached from it, whose changes the variable list shows at once.
#include <ModalScript.h>
#include <UserActions.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Archive.h"
#include "DialogResources.h"
#include "File.h"
#include "FileEditorIds.h"
#include "GenerateFileCommand.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// Scripts the modal generate-file editor and compares what the command holds afterwards with what
// the script typed into the dialog. The fixture gives each test a fresh action with one static
// string variable, Out; a test adds run-time variables as needed, builds a command over that
// action and opens it through Edit. Small helpers flatten a command into one string, reload it
// from an in-memory archive and take a snapshot of the variable combo. The stored values, edit
// steps and expected strings of the first test also feed the shared round-trip rows, so changing
// them affects both.
constexpr int kFileNameBox = 1148;
const std::wstring kNone = L"There are no run-time variables to show.";
// 13 + 300 + 4 = 317 characters, more than MAX_PATH (260), so a path cut at that size shows up in
// the comparison with kChangedFields.
const std::wstring kLong = L"C:\\Templates\\" + std::wstring(300, L't') + L".txt";

// Joins output, template, variable, counter flag and append flag with bars, the flags as 1 or 0;
// an empty variable leaves two bars together, as in "C:\o.txt|C:\t.tpl||1|1".
std::string FieldsOf(const CmdGenerateFile& command) {
    return Narrow(std::wstring(command.GetOutputPath().GetString()) + L"|" + command.GetTemplatePath().GetString() +
                  L"|" + command.GetResultVariable().GetString() + L"|" + (command.GetUseCounter() ? L"1" : L"0") +
                  L"|" + (command.GetAppend() ? L"1" : L"0"));
}

// The record begins with the type number, which is read here to choose the class; the copy's own
// Serialize then continues behind it. The result is null when Create knows no such type, so
// callers check it first.
std::unique_ptr<Cmd> ReadBack(Cmd& command, Action& owner) {
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        command.Serialize(archive);
        archive.Close();
    }
    // The store archive must be closed by now, because CArchive buffers its output; the file
    // position then stands at the end and has to go back before loading.
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load);
    unsigned type = 0;
    archive >> type;
    std::unique_ptr<Cmd> copy = Cmd::Create(type, &owner);
    if (copy) copy->Serialize(archive);
    return copy;
}

// What the editor shows of the variable choice.
struct Choice {
    std::vector<std::wstring> items;
    std::wstring selected;
    bool enabled = false;
};

Choice ChoiceOf(HWND dialog) {
    Choice choice;
    choice.items = mfctest::ComboItems(dialog, IDC_GENERATEFILE_VARIABLE);
    const int at = mfctest::ComboSelection(dialog, IDC_GENERATEFILE_VARIABLE);
    // With nothing selected the index is negative, and selected stays empty.
    if (at >= 0 && at < static_cast<int>(choice.items.size())) choice.selected = choice.items[at];
    choice.enabled = mfctest::IsEnabled(dialog, IDC_GENERATEFILE_VARIABLE);
    return choice;
}

// The command is built on the raw pointer of action_, so after ResetAction a test has to call
// Command again before it opens the editor.
class GenerateEditorTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        ResetAction();
    }
    void ResetAction() {
        action_ = MakeAction(3, L"Parameters");
        AddVariable(L"Out", Variable::VarTypeStaticString);
    }
    void AddVariable(const wchar_t* name, unsigned type) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(type);
        action_->Variables().push_back(std::move(variable));
    }
    // Replaces the fixture's command, so a reference from an earlier call is no longer valid after
    // this one.
    CmdGenerateFile& Command(const wchar_t* output, const wchar_t* templ, const wchar_t* variable, bool counter,
                             bool append) {
        command_ = std::make_unique<CmdGenerateFile>(action_.get());
        command_->SetVault(vault_);
        command_->Set(output, templ, variable, counter, append);
        return *command_;
    }
    // Returns true when the editor was confirmed. The editor call is modal, so all dialogs must be
    // announced before it: first the editor itself, then through `inside` those that its handler
    // `act` opens, in the order they appear.
    bool Edit(const mfctest::DialogAction& act, int button, const std::function<void(ModalScript&)>& inside = {}) {
        ModalScript script;
        script.ExpectDialog(IDD_GENERATE_FILE, act, button);
        if (inside) inside(script);
        const bool confirmed = command_->Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        return confirmed;
    }

    // Declared before command_ and therefore destroyed after it, as the command refers to this
    // action.
    std::unique_ptr<Action> action_;
    std::unique_ptr<CmdGenerateFile> command_;
};

// The stored command of the round trip, over the run-time variables Result and Other.
void StoreTheRoundTrip(CmdGenerateFile& command) {
    // Every value differs from what ChangeEveryField leaves behind, so a field that is not written
    // back cannot match by chance.
    command.Set(L"C:\\Out\\p.txt", L"C:\\T\\p.tpl", L"Other", false, true);
}

// What the editor opens on for it, then every field changed.
void ChangeEveryField(HWND dialog) {
    EXPECT_EQ("C:\\Out\\p.txt", Narrow(mfctest::GetText(dialog, IDC_GENERATEFILE_OUTPUT)));
    EXPECT_EQ("C:\\T\\p.tpl", Narrow(mfctest::GetText(dialog, IDC_GENERATEFILE_TEMPLATE)));
    EXPECT_FALSE(mfctest::IsChecked(dialog, IDC_GENERATEFILE_COUNTER));
    EXPECT_TRUE(mfctest::IsChecked(dialog, IDC_GENERATEFILE_APPEND));
    const Choice opened = ChoiceOf(dialog);
    // Out is missing from the list because it is a static string; the run-time variables appear in
    // the order they were added, which makes index 0 below Result.
    EXPECT_EQ((std::vector<std::wstring>{L"Result", L"Other"}), opened.items);
    EXPECT_EQ("Other", Narrow(opened.selected));
    EXPECT_TRUE(opened.enabled);
    mfctest::SetText(dialog, IDC_GENERATEFILE_TEMPLATE, kLong);
    mfctest::SetText(dialog, IDC_GENERATEFILE_OUTPUT, L"C:\\Out\\%Out%.txt");
    mfctest::SetCheck(dialog, IDC_GENERATEFILE_COUNTER, true);
    mfctest::SetCheck(dialog, IDC_GENERATEFILE_APPEND, false);
    mfctest::SelectCombo(dialog, IDC_GENERATEFILE_VARIABLE, 0);
}

// Built from kLong, so it has to stay below it: objects in one source file are initialised in
// order of definition. %Out% is expected literally, not expanded.
const std::string kChangedFields = Narrow(L"C:\\Out\\%Out%.txt|" + kLong + L"|Result|1|0");
const std::string kChangedText = Narrow(kLong + L" -> C:\\Out\\%Out%.txt");

TEST_F(GenerateEditorTest, OkTakesFieldsFlagsAndVariableAndTheRecordKeepsThem) {
    AddVariable(L"Result", Variable::VarTypeRuntimeVariable);
    AddVariable(L"Other", Variable::VarTypeRuntimeVariable);
    CmdGenerateFile& command = Command(L"", L"", L"", false, false);
    StoreTheRoundTrip(command);
    EXPECT_TRUE(Edit(ChangeEveryField, IDOK));

    EXPECT_EQ(kChangedFields, FieldsOf(command));
    EXPECT_EQ(kChangedText, Narrow(command.GetText().GetString()));
    std::unique_ptr<Cmd> copy = ReadBack(command, *action_);
    // A failed cast covers both a null copy and a wrong class, and stopping here keeps the
    // static_cast below valid.
    ASSERT_NE(nullptr, dynamic_cast<CmdGenerateFile*>(copy.get()));
    EXPECT_EQ(kChangedFields, FieldsOf(static_cast<CmdGenerateFile&>(*copy)));
    EXPECT_EQ(Narrow(command.GetText().GetString()), Narrow(copy->GetText().GetString()));
}

TEST_F(GenerateEditorTest, TheVariableChoiceByWhatTheActionHolds) {
    struct Case {
        const char* name;
        bool runTimeVariable;  // the action has "Result" as a run-time variable
        const wchar_t* stored;
        std::vector<std::wstring> items;
        std::wstring selected;
        bool enabled;
        const char* storedAtOk;
    };
    // The stored name "Gone" is listed after Result and survives OK. Without run-time variables
    // the combo is disabled and shows the notice as its single entry, yet OK stores an empty name
    // and not the notice.
    const Case cases[] = {
        // A name that is no longer a run-time variable stays selectable.
        {"stored name gone", true, L"Gone", {L"Result", L"Gone"}, L"Gone", true, "Gone"},
        {"nothing stored", true, L"", {L"Result"}, L"", true, ""},
        {"no run-time variables", false, L"", {kNone}, kNone, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new action, Result from one case would still be there in the next, and the
        // last case needs none.
        ResetAction();
        if (c.runTimeVariable) AddVariable(L"Result", Variable::VarTypeRuntimeVariable);
        Command(L"o", L"t", c.stored, false, false);
        Choice opened;
        EXPECT_TRUE(Edit([&](HWND dialog) { opened = ChoiceOf(dialog); }, IDOK));
        EXPECT_EQ(c.items, opened.items);
        EXPECT_EQ(Narrow(c.selected), Narrow(opened.selected));
        EXPECT_EQ(c.enabled, opened.enabled);
        EXPECT_EQ(c.storedAtOk, Narrow(command_->GetResultVariable().GetString()));
    }
}

TEST_F(GenerateEditorTest, CancelChangesNothing) {
    AddVariable(L"Result", Variable::VarTypeRuntimeVariable);
    CmdGenerateFile& command = Command(L"C:\\o.txt", L"C:\\t.tpl", L"", true, true);
    // A text that the fields would not produce, so that rebuilding the list text on Cancel would
    // be noticed.
    command.SetText(L"as listed");
    EXPECT_FALSE(Edit(
        [](HWND dialog) {
            mfctest::SetText(dialog, IDC_GENERATEFILE_OUTPUT, L"x");
            mfctest::SetCheck(dialog, IDC_GENERATEFILE_COUNTER, false);
            mfctest::SelectCombo(dialog, IDC_GENERATEFILE_VARIABLE, 0);
        },
        IDCANCEL));
    EXPECT_EQ("C:\\o.txt|C:\\t.tpl||1|1", FieldsOf(command));
    EXPECT_EQ("as listed", Narrow(command.GetText().GetString()));
}

TEST_F(GenerateEditorTest, BrowsePutsTheChosenFileAndCancelLeavesTheField) {
    const std::filesystem::path chosen = std::filesystem::path(root_.path()) / L"chosen.tpl";
    // The temporary stream is closed at the end of this statement, so the file exists and is not
    // held open when the chooser gets its path.
    std::ofstream(chosen) << "x";
    Command(L"C:\\o.txt", L"C:\\t.tpl", L"", false, false);
    std::wstring templ, output;
    EXPECT_TRUE(Edit(
        [&](HWND dialog) {
            mfctest::Click(dialog, IDC_GENERATEFILE_BROWSE_TEMPLATE);
            mfctest::Click(dialog, IDC_GENERATEFILE_BROWSE_OUTPUT);
            templ = mfctest::GetText(dialog, IDC_GENERATEFILE_TEMPLATE);
            output = mfctest::GetText(dialog, IDC_GENERATEFILE_OUTPUT);
        },
        IDOK, [&](ModalScript& script) {
            // Both choosers have the same title, so only the order tells them apart: the first
            // answers the template button, the second the output button.
            script.ExpectDialog(L"Open", [&](HWND chooser) { mfctest::SetText(chooser, kFileNameBox, chosen.wstring()); });
            script.ExpectDialog(L"Open", {}, IDCANCEL);
        }));
    // Compared without regard to case, since Windows paths may come back in another casing.
    EXPECT_EQ(0, _wcsicmp(chosen.wstring().c_str(), templ.c_str())) << Narrow(templ);
    EXPECT_EQ("C:\\o.txt", Narrow(output));
    EXPECT_EQ(0, _wcsicmp(chosen.wstring().c_str(), command_->GetTemplatePath().GetString()));
}

// A run-time variable made in the variables editor is offered at once, and stays in the action
// also when the generate editor is cancelled.
TEST_F(GenerateEditorTest, TheVariablesEditorFillsTheChoiceAgain) {
    for (const int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        ResetAction();
        Command(L"o", L"t", L"", false, false);
        Choice before, after;
        Edit(
            [&](HWND dialog) {
                before = ChoiceOf(dialog);
                // The nested variables editor runs within this click, so the next line already
                // reads the refilled combo.
                mfctest::Click(dialog, IDC_GENERATEFILE_VARIABLES);
                after = ChoiceOf(dialog);
            },
            button, [](ModalScript& script) {
                script.ExpectDialog(IDD_SET_VARIABLES, [](HWND editor) {
                    mfctest::Click(editor, IDC_ADD_VARIABLE);
                    mfctest::SetText(editor, IDC_VARIABLE_NAME, L"Result");
                    const auto types = mfctest::ComboItems(editor, IDC_VARIABLE_TYPE);
                    const auto at = std::find(types.begin(), types.end(), L"Runtime variable");
                    // Leaves only this handler when the type is not found; the checks after Edit
                    // still run.
                    ASSERT_NE(types.end(), at);
                    mfctest::SelectCombo(editor, IDC_VARIABLE_TYPE, static_cast<int>(at - types.begin()));
                });
            });
        EXPECT_EQ(std::vector<std::wstring>{kNone}, before.items);
        EXPECT_FALSE(before.enabled);
        EXPECT_EQ(std::vector<std::wstring>{L"Result"}, after.items);
        EXPECT_EQ("Result", Narrow(after.selected));
        EXPECT_TRUE(after.enabled);
        // The variable is kept either way, but its name reaches the command only through OK.
        EXPECT_EQ(button == IDOK ? "Result" : "", Narrow(command_->GetResultVariable().GetString()));
        ASSERT_EQ(2u, action_->Variables().size());
        EXPECT_EQ("Result", Narrow(action_->Variables().back()->GetName().GetString()));
    }
}

// This group's rows for the tests that take every command type on into the vault.
roundtrips::EditorGroup RoundTripGroup() {
    using roundtrips::EditorGroup;
    auto arrange = [](Action& action, standin::VaultModel&) {
        for (const auto& [name, type] : {std::pair{L"Out", Variable::VarTypeStaticString},
                                         std::pair{L"Result", Variable::VarTypeRuntimeVariable},
                                         std::pair{L"Other", Variable::VarTypeRuntimeVariable}}) {
            auto variable = std::make_unique<Variable>();
            variable->SetName(name);
            variable->SetType(type);
            action.Variables().push_back(std::move(variable));
        }
    };
    // The part before "#" is the fields and the part after it the list text, the same layout as
    // the expected string in the row below.
    auto describe = [](const Cmd& command) {
        return FieldsOf(dynamic_cast<const CmdGenerateFile&>(command)) + "#" +
               Narrow(command.GetText().GetString());
    };
    return {"generate file",
            arrange,
            describe,
            {{"generate file",
              [](Action* owner) {
                  auto command = std::make_unique<CmdGenerateFile>(owner);
                  StoreTheRoundTrip(*command);
                  return command;
              },
              IDD_GENERATE_FILE, ChangeEveryField, kChangedFields + "#" + kChangedText}}};
}

}  // namespace
}  // namespace dialogtest

// Gives other source files a way to the rows, since RoundTripGroup itself has internal linkage.
roundtrips::EditorGroup roundtrips::GenerateEditorRoundTrips() {
    return dialogtest::RoundTripGroup();
}
