// The editors of the shell and check-in commands: each opens on the command's fields, takes
// what the user changes through the controls on OK (the command's fields and its list text),
// changes nothing on Cancel, and the command reads back from its record as stored.
#include <ModalScript.h>
#include <UserActions.h>
#include <shlobj.h>

#include <functional>
#include <string>

#include "Archive.h"
#include "CheckInCommand.h"
#include "DialogResources.h"
#include "File.h"
#include "RunEditorIds.h"
#include "ShellCommand.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"
#include "dialogs_runeditors_fixture.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// Cases compare this path as plain text, so its spelling, capital C included, has to match the
// file the command stores in command line mode. A failed folder lookup is only recorded as a test
// failure and the function still returns a string.
std::wstring SystemCmd() {
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, folder));
    return std::wstring(folder) + L"\\Cmd.exe";
}

// verb|file|parameters|wait|mode|list text
std::string Describe(const CmdShell& shell) {
    // The mode goes in as its number: the expected texts below have 0 for a shell command and 1
    // for a command line.
    return Narrow(std::wstring(shell.GetVerb().GetString()) + L"|" + shell.GetFile().GetString() + L"|" +
                  shell.GetParameters().GetString() + L"|" + (shell.GetWait() ? L"wait" : L"no wait") + L"|" +
                  std::to_wstring(shell.GetMode()) + L"|" + shell.GetText().GetString());
}

// Gives file|comment|overwrite or new version|list text, so a command with all of it empty or off
// reads "||new version|".
std::string Describe(const CmdUnlockFile& checkIn) {
    return Narrow(std::wstring(checkIn.GetFile().GetString()) + L"|" + checkIn.GetComment().GetString() + L"|" +
                  (checkIn.GetOverwrite() ? L"overwrite" : L"new version") + L"|" + checkIn.GetText().GetString());
}

// The fixture owns the action and the commands under test get a raw pointer to it. They are locals
// of the test bodies, so they are gone before the action is.
class RunEditorsTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(1, L"Release");
    }
    // Edits the command: `act` runs in the editor of `templateId`, then `button` closes it.
    bool Edit(Cmd& command, UINT templateId, const std::function<void(HWND)>& act, int button) {
        // The script has to be filled before command.Edit, which runs the dialog modally and comes
        // back only once it is closed. The checks here are EXPECTs because an ASSERT cannot be
        // used in a function that returns a value.
        ModalScript script;
        script.ExpectDialog(templateId, act, button);
        command.SetVault(vault_);
        const bool confirmed = command.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        return confirmed;
    }

    std::unique_ptr<Action> action_;
};

// What the controls show before the user touches them. The round trip test compares it field by
// field, so that a failure names the field, while the rows of RoundTripGroup compare it whole.
struct ShellOpened {
    bool commandLine;
    std::wstring line, verb, file, parameters;
    bool wait;
    bool operator==(const ShellOpened&) const = default;
};

ShellOpened ShellOpenedIn(HWND d) {
    // The values follow the member order of ShellOpened. Four neighbours are strings, so swapping
    // two of them would still compile.
    return {mfctest::IsChecked(d, IDC_SHELL_COMMAND_LINE_MODE), mfctest::GetText(d, IDC_SHELL_COMMAND_LINE),
            mfctest::GetText(d, IDC_SHELL_VERB),          mfctest::GetText(d, IDC_SHELL_FILE),
            mfctest::GetText(d, IDC_SHELL_PARAMETERS),    mfctest::IsChecked(d, IDC_SHELL_WAIT)};
}

// One scenario: `store` fills the command, `opened` is what the editor must then show, `act` is
// the user's change, and `confirmed` is the Describe text expected after OK. Cancel needs no
// entry, as it must leave the text from before.
struct ShellCase {
    const char* what;
    std::function<void(CmdShell&)> store;
    ShellOpened opened;
    std::function<void(HWND)> act;
    std::string confirmed;
};

std::vector<ShellCase> ShellCases() {
    // 3 + 400 = 403 characters, longer than MAX_PATH, so a path-sized buffer on the way would cut
    // the text and fail the comparison. The lambda below copies the string because it runs after
    // this function has returned.
    const std::wstring longParameters = L"-o " + std::wstring(400, L'p');
    const std::wstring cmd = SystemCmd();
    return {
        {"shell command, typed verb and long parameters",
         [](CmdShell& c) { c.Set(L"print", L"C:\\Docs\\a.txt", L"-x", false, CmdShell::ModeShellCommand); },
         {false, L"", L"print", L"C:\\Docs\\a.txt", L"-x", false},
         [longParameters](HWND d) {
             // "runas" is not among the four verbs the combo box offers, so the editor has to take
             // the typed text and not a list selection.
             mfctest::SetText(d, IDC_SHELL_VERB, L"runas");
             mfctest::SetText(d, IDC_SHELL_FILE, L"C:\\Tools\\b.exe");
             mfctest::SetText(d, IDC_SHELL_PARAMETERS, longParameters);
             mfctest::SetCheck(d, IDC_SHELL_WAIT, true);
         },
         "runas|C:\\Tools\\b.exe|" + Narrow(longParameters) + "|wait|0|runas C:\\Tools\\b.exe " +
             Narrow(longParameters)},
        {"command line shown without its prefix and stored with it",
         [cmd](CmdShell& c) { c.Set(L"Open", cmd.c_str(), L"/c dir", true, CmdShell::ModeCommandLine); },
         {true, L"dir", L"", L"", L"", true},
         [](HWND d) {
             // Only the bare line is typed. On OK the "/c " prefix has to come back, giving the
             // parameters "/c copy a.txt b.txt", while verb and file stay as stored.
             mfctest::SetText(d, IDC_SHELL_COMMAND_LINE, L"copy a.txt b.txt");
             mfctest::SetCheck(d, IDC_SHELL_WAIT, false);
         },
         "Open|" + Narrow(cmd) + "|/c copy a.txt b.txt|no wait|1|Open " + Narrow(cmd) + " /c copy a.txt b.txt"},
        {"command line without the prefix shown whole",
         [cmd](CmdShell& c) { c.Set(L"Open", cmd.c_str(), L"dir /q", false, CmdShell::ModeCommandLine); },
         {true, L"dir /q", L"", L"", L"", false}, [](HWND) {},
         "Open|" + Narrow(cmd) + "|/c dir /q|no wait|1|Open " + Narrow(cmd) + " /c dir /q"},
        {"a new command, switched to the command line",
         [](CmdShell&) {},
         {false, L"", L"", L"", L"", false},
         [](HWND d) {
             // The mode is switched first because the line's edit box starts out disabled. The two
             // checks after it show that the radio button swaps the enabled controls at once, not
             // only when the editor opens.
             mfctest::ChooseRadio(d, IDC_SHELL_COMMAND_LINE_MODE);
             EXPECT_TRUE(mfctest::IsEnabled(d, IDC_SHELL_COMMAND_LINE));
             EXPECT_FALSE(mfctest::IsEnabled(d, IDC_SHELL_FILE));
             mfctest::SetText(d, IDC_SHELL_COMMAND_LINE, L"echo %PartNo%");
         },
         "Open|" + Narrow(cmd) + "|/c echo %PartNo%|no wait|1|Open " + Narrow(cmd) + " /c echo %PartNo%"},
        {"a new command confirmed empty", [](CmdShell&) {}, {false, L"", L"", L"", L"", false}, [](HWND) {},
         "|||no wait|0|  "},
    };
}

// Each case runs once with Cancel and once with OK, on a new command each time, so nothing from
// one pass reaches the next.
TEST_F(RunEditorsTest, ShellEditorRoundTrip) {
    for (const ShellCase& c : ShellCases()) {
        SCOPED_TRACE(c.what);
        for (int button : {IDCANCEL, IDOK}) {
            CmdShell shell(action_.get());
            c.store(shell);
            const std::string before = Describe(shell);
            std::vector<std::wstring> verbs;
            ShellOpened opened{};
            bool lineEnabled = false, fieldsEnabled = false;
            // The controls exist only while the editor is open, so their state is copied out here
            // and compared after it closes. All reading comes before c.act, which changes the same
            // controls.
            const bool confirmed = Edit(shell, IDD_SHELL, [&](HWND d) {
                verbs = mfctest::ComboItems(d, IDC_SHELL_VERB);
                opened = ShellOpenedIn(d);
                // Of the two mode buttons exactly one must be checked; both on or both off fails.
                EXPECT_NE(opened.commandLine, mfctest::IsChecked(d, IDC_SHELL_COMMAND_MODE));
                lineEnabled = mfctest::IsEnabled(d, IDC_SHELL_COMMAND_LINE);
                fieldsEnabled = mfctest::IsEnabled(d, IDC_SHELL_VERB) && mfctest::IsEnabled(d, IDC_SHELL_FILE) &&
                                mfctest::IsEnabled(d, IDC_SHELL_PARAMETERS);
                c.act(d);
            }, button);
            EXPECT_EQ((std::vector<std::wstring>{L"open", L"edit", L"print", L"explore"}), verbs);
            EXPECT_EQ(c.opened.commandLine, opened.commandLine);
            EXPECT_EQ(c.opened.line, opened.line);
            EXPECT_EQ(c.opened.verb, opened.verb);
            EXPECT_EQ(c.opened.file, opened.file);
            EXPECT_EQ(c.opened.parameters, opened.parameters);
            EXPECT_EQ(c.opened.wait, opened.wait);
            // The enabled controls follow the mode: the line is enabled in command line mode only,
            // and in shell command mode verb, file and parameters must all be enabled.
            EXPECT_EQ(c.opened.commandLine, lineEnabled);
            EXPECT_NE(c.opened.commandLine, fieldsEnabled);
            EXPECT_EQ(button == IDOK, confirmed);
            EXPECT_EQ(button == IDOK ? c.confirmed : before, Describe(shell));
            // The record is written and read after Cancel as well as after OK, so stored and
            // edited fields both make the trip. The ASSERT stops before a null command would be
            // dereferenced.
            const auto reread = runeditors::Reread(shell, action_.get());
            ASSERT_TRUE(reread);
            EXPECT_EQ(Describe(shell), Describe(static_cast<CmdShell&>(*reread)));
        }
    }
}

// `file` and `comment` point to string literals, which live as long as the program, so copies of a
// case can be kept freely.
struct CheckInCase {
    const char* what;
    const wchar_t *file, *comment;
    bool overwrite;
    std::function<void(HWND)> act;
    std::string confirmed;
};

std::vector<CheckInCase> CheckInCases() {
    const std::wstring longComment = L"Released " + std::wstring(500, L'c');
    // 9 + 300 + 4 = 313 characters, past MAX_PATH. The list text is the file alone, so the long
    // path is expected twice in the confirmed text.
    const std::wstring longFile = L"C:\\Vault\\" + std::wstring(300, L'f') + L".prt";
    return {
        {"all three changed, long texts", L"%PathToSelectedFile%", L"By %NameOfLoggedInUser%", false,
         [longFile, longComment](HWND d) {
             mfctest::SetText(d, IDC_UNLOCK_FILE, longFile);
             mfctest::SetText(d, IDC_UNLOCK_COMMENT, longComment);
             mfctest::SetCheck(d, IDC_UNLOCK_OVERWRITE, true);
         },
         Narrow(longFile + L"|" + longComment + L"|overwrite|" + longFile)},
        {"overwrite cleared, texts emptied", L"C:\\Vault\\a.prt", L"x", true,
         [](HWND d) {
             // Emptied fields must be stored as empty and not be taken as unchanged. The list text
             // follows the file and becomes empty too, which leaves "||new version|".
             mfctest::SetText(d, IDC_UNLOCK_FILE, L"");
             mfctest::SetText(d, IDC_UNLOCK_COMMENT, L"");
             mfctest::SetCheck(d, IDC_UNLOCK_OVERWRITE, false);
         },
         "||new version|"},
    };
}

TEST_F(RunEditorsTest, CheckInEditorRoundTrip) {
    for (const CheckInCase& c : CheckInCases()) {
        SCOPED_TRACE(c.what);
        for (int button : {IDCANCEL, IDOK}) {
            CmdUnlockFile checkIn(action_.get());
            checkIn.Set(c.file, c.comment, c.overwrite);
            const std::string before = Describe(checkIn);
            std::wstring file, comment;
            // Starts as the opposite of the expected value, so the check below fails if the editor
            // never opened and nothing was read.
            bool overwrite = !c.overwrite;
            const bool confirmed = Edit(checkIn, IDD_UNLOCK_FILE, [&](HWND d) {
                file = mfctest::GetText(d, IDC_UNLOCK_FILE);
                comment = mfctest::GetText(d, IDC_UNLOCK_COMMENT);
                overwrite = mfctest::IsChecked(d, IDC_UNLOCK_OVERWRITE);
                c.act(d);
            }, button);
            EXPECT_EQ(c.file, file);
            EXPECT_EQ(c.comment, comment);
            EXPECT_EQ(c.overwrite, overwrite);
            EXPECT_EQ(button == IDOK, confirmed);
            EXPECT_EQ(button == IDOK ? c.confirmed : before, Describe(checkIn));
            const auto reread = runeditors::Reread(checkIn, action_.get());
            ASSERT_TRUE(reread);
            EXPECT_EQ(Describe(checkIn), Describe(static_cast<CmdUnlockFile&>(*reread)));
        }
    }
}

// This group's rows for the tests that take every command type on into the vault.
roundtrips::EditorGroup RoundTripGroup() {
    using roundtrips::EditorGroup;
    // A row hands over only a Cmd, so the real type picks the Describe overload. "?" for another
    // type equals no confirmed text and makes the row fail.
    auto describe = [](const Cmd& command) {
        if (auto* shell = dynamic_cast<const CmdShell*>(&command)) return Describe(*shell);
        if (auto* checkIn = dynamic_cast<const CmdUnlockFile*>(&command)) return Describe(*checkIn);
        return std::string("?");
    };
    // The second member is a step on the action and the vault model, which does nothing for these
    // editors. The rows start empty and are filled by the two loops.
    EditorGroup group{"shell and check-in editors", [](Action&, standin::VaultModel&) {}, describe, {}};
    for (const ShellCase& c : ShellCases()) {
        // The case is captured by value, since the vector from ShellCases() is gone after the loop
        // while the row's functions are called later.
        auto make = [c](Action* owner) {
            auto shell = std::make_unique<CmdShell>(owner);
            c.store(*shell);
            return shell;
        };
        auto act = [c](HWND dialog) {
            // The opening state is checked before c.act changes it, the same order as in the round
            // trip test above.
            EXPECT_TRUE(c.opened == ShellOpenedIn(dialog));
            c.act(dialog);
        };
        group.rows.push_back({std::string("shell: ") + c.what, make, IDD_SHELL, act, c.confirmed});
    }
    for (const CheckInCase& c : CheckInCases()) {
        auto make = [c](Action* owner) {
            auto checkIn = std::make_unique<CmdUnlockFile>(owner);
            checkIn->Set(c.file, c.comment, c.overwrite);
            return checkIn;
        };
        auto act = [c](HWND dialog) {
            EXPECT_EQ(c.file, mfctest::GetText(dialog, IDC_UNLOCK_FILE));
            EXPECT_EQ(c.comment, mfctest::GetText(dialog, IDC_UNLOCK_COMMENT));
            EXPECT_EQ(c.overwrite, mfctest::IsChecked(dialog, IDC_UNLOCK_OVERWRITE));
            c.act(dialog);
        };
        // The row reuses the case's confirmed text, so a change to a case alters what both the
        // test above and this group expect.
        group.rows.push_back({std::string("check in: ") + c.what, make, IDD_UNLOCK_FILE, act, c.confirmed});
    }
    return group;
}

}  // namespace
}  // namespace dialogtest

// RoundTripGroup sits in an unnamed namespace and cannot be reached from other source files; this
// function is the way in for them.
roundtrips::EditorGroup roundtrips::RunEditorRoundTrips() {
    return dialogtest::RoundTripGroup();
}
