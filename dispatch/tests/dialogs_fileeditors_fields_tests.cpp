// The text-field editors of the file commands, driven as a user drives them: each opens on the
// command's stored settings, takes changed fields (typed, and inserted through each field's "->"
// button) and check states, and OK hands them to the command with its rebuilt list text, at full
// length; Cancel leaves the command as it was. What OK stored is what the command's record reads
// back.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <string>
#include <vector>

#include "Archive.h"
#include "File.h"
#include "FileCommands.h"
#include "FileEditorIds.h"
#include "MenuButton.h"
#include "MessageCommands.h"
#include "RegistryCommand.h"
#include "VaultFileCommands.h"
#include "dialogs_fixture.h"
#include "dialogs_roundtrips.h"

namespace dialogtest {
namespace {

using mfctest::ModalScript;

// Longer than any fixed buffer of 256 characters: a field must keep all of it.
const std::wstring kLong = L"C:\\Deep\\" + std::wstring(300, L'x') + L"\\end.txt";
// Eight characters longer than kLong would give no proof by itself, so the text differs too: 9 +
// 310 + 9 = 328 characters against 8 + 300 + 8 = 316. A row that uses both shows a field cut short
// as well as two fields swapped.
const std::wstring kLonger = L"D:\\Other\\" + std::wstring(310, L'y') + L"\\last.txt";

// The command's own fields, joined by "|".
std::wstring FieldsOf(const Cmd& command) {
    // Flags become "1" or "0", so a delete row that ends on the vault choice reads as its path
    // followed by "|1". Rows compare against this exact form, so a change here has to be carried
    // into the `fields` text of each row.
    auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
    // The casts are tried from top to bottom and the first match decides the format. Commands with
    // two paths end here, as in "C:\A|C:\B".
    if (auto* c = dynamic_cast<const SourceTargetCmd*>(&command))
        return std::wstring(c->GetSource().GetString()) + L"|" + c->GetTarget().GetString();
    // This branch gives the path alone. The delete and get rows expect a flag behind the path, so
    // those commands have to fall through to their own branches below.
    if (auto* c = dynamic_cast<const PathCmd*>(&command)) return c->GetPath().GetString();
    if (auto* c = dynamic_cast<const CmdDeleteFile*>(&command))
        return std::wstring(c->GetPath().GetString()) + L"|" + flag(c->GetFromVault());
    if (auto* c = dynamic_cast<const CmdGetFile*>(&command))
        return std::wstring(c->GetPath().GetString()) + L"|" + flag(c->GetRefreshOlder());
    if (auto* c = dynamic_cast<const CmdOkMsgBox*>(&command)) return c->GetMessageText().GetString();
    if (auto* c = dynamic_cast<const CmdRegistry*>(&command))
        return std::wstring(c->GetKeyPath().GetString()) + L"|" + c->GetValue().GetString() + L"|" +
               std::to_wstring(c->GetValueType());
    // A command type without a branch gives "?", which matches no row's expected fields. A new
    // command type needs its own branch before its row can pass.
    return L"?";
}

// The command written into a record and read back into a new one of its type.
std::unique_ptr<Cmd> ReadBack(Cmd& command, Action& owner) {
    // The record lives in memory only, and the same file object serves first as the target and
    // then as the source.
    CMemFile file;
    {
        // The inner scope ends the storing archive before the loading one is opened on the same
        // file. Close flushes what the archive still buffers; without it the file could lack the
        // end of the record.
        CArchive archive(&file, CArchive::store);
        command.Serialize(archive);
        archive.Close();
    }
    // Storing leaves the file position behind the record, so reading has to start again from the
    // beginning.
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load);
    unsigned type = 0;
    // The record begins with the command's type. It is taken off here because the type decides
    // which class to create, and the new command's Serialize then reads on from the settings
    // behind it.
    archive >> type;
    std::unique_ptr<Cmd> copy = Cmd::Create(type, &owner);
    // When the factory gives no command for the type, nothing more is read and the caller gets the
    // null pointer, which it has to check.
    if (copy) copy->Serialize(archive);
    return copy;
}

// Puts the caret at the end of the field and chooses the first user variable from the menu of
// its "->" button, as a click on the button and on the menu item do.
void InsertFirstVariable(HWND dialog, int menuId, int editId) {
    // The insertion goes to the caret, so an existing text is kept and extended: "C:\In\" has
    // length 6, the caret goes to 6, and the field becomes "C:\In\%Out%".
    const HWND edit = GetDlgItem(dialog, editId);
    const int length = GetWindowTextLengthW(edit);
    // Equal start and end mean a caret without a selection. A selected range would be open to
    // replacement by the inserted text.
    SendMessageW(edit, EM_SETSEL, length, length);
    // FromHandlePermanent finds only the window objects that MFC has attached to a handle.
    // FromHandle could make a temporary plain CWnd instead, on which the cast to CMenuButton would
    // fail.
    auto* button = dynamic_cast<CMenuButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, menuId)));
    ASSERT_NE(nullptr, button) << menuId;
    // The menu is built first, so that the item chosen next comes from the action's present
    // variables.
    button->BuildMenu();
    button->Choose(CMenuButton::kFirstVariableId);
}

// One editor run as data. The `act` step also runs before Cancel, so it must hold real changes for
// that test to mean something, while `fields` and `text` apply to OK only. `fields` has the format
// of FieldsOf.
struct EditorCase {
    const char* name;
    unsigned type;
    UINT templateId;
    std::function<void(Cmd&)> seed;                 // the stored settings
    std::vector<std::pair<int, std::wstring>> shown;  // field texts as the editor opens
    std::vector<std::pair<int, bool>> checks;       // check states as it opens
    std::function<void(HWND)> act;                  // what the user changes
    std::wstring fields;                            // the command's fields after OK
    std::wstring text;                              // its list text after OK
};

// The cast is to a reference, so a row whose `type` and `seed` disagree throws std::bad_cast
// instead of seeding nothing unnoticed.
template <typename T>
T& As(Cmd& command) {
    return dynamic_cast<T&>(command);
}

// Each call builds the rows anew, so the tests share no state through them. The same rows serve
// the OK test, the Cancel test and the round trips into the vault.
std::vector<EditorCase> Cases() {
    using mfctest::ChooseRadio;
    using mfctest::SetCheck;
    using mfctest::SetText;
    return {
        {"copy file", Cmd::TypeCopyFile, IDD_COPY_FILE,
         [](Cmd& c) { As<CmdCopyFile>(c).Set(L"C:\\In\\a.txt", kLong.c_str()); },
         {{IDC_COPYFILE_SOURCE, L"C:\\In\\a.txt"}, {IDC_COPYFILE_TARGET, kLong}},
         {},
         [](HWND d) {
             SetText(d, IDC_COPYFILE_SOURCE, L"C:\\In\\");
             // Where an editor has two fields, MENU1 is the button of the first and MENU2 that of
             // the second. The row pairs the button with the field whose caret it sets.
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU1, IDC_COPYFILE_SOURCE);
             SetText(d, IDC_COPYFILE_TARGET, kLonger);
         },
         L"C:\\In\\%Out%|" + kLonger, L"C:\\In\\%Out% => " + kLonger},
        {"create folder", Cmd::TypeCreateFolder, IDD_CREATE_FOLDER,
         [](Cmd& c) { As<CmdCreateFolder>(c).Set(L"C:\\Vault\\P"); },
         {{IDC_CREATEFOLDER_PATH, L"C:\\Vault\\P"}},
         {},
         [](HWND d) {
             SetText(d, IDC_CREATEFOLDER_PATH, kLong);
             // The insertion comes on top of a text that is already long: 316 characters plus the
             // 5 of "%Out%" make 321, and all of them must arrive.
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU, IDC_CREATEFOLDER_PATH);
         },
         kLong + L"%Out%", kLong + L"%Out%"},
        {"check out file", Cmd::TypeLockFile, IDD_LOCK_FILE,
         [](Cmd& c) { As<CmdLockFile>(c).Set(kLong.c_str()); },
         {{IDC_LOCKFILE_PATH, kLong}},
         {},
         [](HWND d) { InsertFirstVariable(d, IDC_FILEEDITOR_MENU, IDC_LOCKFILE_PATH); },
         kLong + L"%Out%", kLong + L"%Out%"},
        {"move file", Cmd::TypeMoveFile, IDD_MOVE_FILE,
         [](Cmd& c) { As<CmdMoveFile>(c).Set(L"C:\\Vault\\old.txt", L"new.txt"); },
         {{IDC_MOVEFILE_OLD, L"C:\\Vault\\old.txt"}, {IDC_MOVEFILE_NEW, L"new.txt"}},
         {},
         [](HWND d) {
             SetText(d, IDC_MOVEFILE_OLD, kLong);
             SetText(d, IDC_MOVEFILE_NEW, L"renamed-");
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU2, IDC_MOVEFILE_NEW);
         },
         kLong + L"|renamed-%Out%", kLong + L" -> renamed-%Out%"},
        {"move folder", Cmd::TypeMoveFolder, IDD_MOVE_FOLDER,
         [](Cmd& c) { As<CmdMoveFolder>(c).Set(L"C:\\A", L"C:\\B"); },
         {{IDC_MOVEFOLDER_OLD, L"C:\\A"}, {IDC_MOVEFOLDER_NEW, L"C:\\B"}},
         {},
         [](HWND d) {
             // No text is set first, so the variable is appended to the stored path: "C:\A"
             // becomes "C:\A%Out%".
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU1, IDC_MOVEFOLDER_OLD);
             SetText(d, IDC_MOVEFOLDER_NEW, kLonger);
         },
         L"C:\\A%Out%|" + kLonger, L"C:\\A%Out% -> " + kLonger},
        {"message over two lines", Cmd::TypeOkMsgBox, IDD_OK_MSG_BOX,
         [](Cmd& c) { As<CmdOkMsgBox>(c).Set(L"Old"); },
         {{IDC_OKMSGBOX_MESSAGE, L"Old"}},
         {},
         [](HWND d) {
             // The message keeps its line break as two characters, but the list text has to fit
             // one line. Each of the two becomes a space, so "Done:" is followed by two spaces
             // there.
             SetText(d, IDC_OKMSGBOX_MESSAGE, L"Done:\r\n" + kLong);
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU, IDC_OKMSGBOX_MESSAGE);
         },
         L"Done:\r\n" + kLong + L"%Out%", L"Done:  " + kLong + L"%Out%"},
        {"delete file, now from the vault", Cmd::TypeDeleteFile, IDD_DELETE_FILE,
         [](Cmd& c) { As<CmdDeleteFile>(c).Set(L"C:\\t.txt", false); },
         {{IDC_DELETEFILE_PATH, L"C:\\t.txt"}},
         {{IDC_DELETEFILE_FROM_VAULT, false}},
         [](HWND d) {
             SetText(d, IDC_DELETEFILE_PATH, kLong);
             SetCheck(d, IDC_DELETEFILE_FROM_VAULT, true);
         },
         kLong + L"|1", L"DELETE " + kLong + L" FROM_VAULT"},
        {"delete file, no longer from the vault", Cmd::TypeDeleteFile, IDD_DELETE_FILE,
         [](Cmd& c) { As<CmdDeleteFile>(c).Set(L"C:\\t.txt", true); },
         {{IDC_DELETEFILE_PATH, L"C:\\t.txt"}},
         {{IDC_DELETEFILE_FROM_VAULT, true}},
         [](HWND d) {
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU, IDC_DELETEFILE_PATH);
             SetCheck(d, IDC_DELETEFILE_FROM_VAULT, false);
         },
         L"C:\\t.txt%Out%|0", L"DELETE C:\\t.txt%Out%"},
        {"get file, now also over an earlier version", Cmd::TypeGetFile, IDD_GET_FILE,
         [](Cmd& c) { As<CmdGetFile>(c).Set(L"C:\\g.txt", false); },
         {{IDC_GETFILE_PATH, L"C:\\g.txt"}},
         {{IDC_GETFILE_IF_MISSING, true}, {IDC_GETFILE_IF_OLDER, false}},
         [](HWND d) {
             SetText(d, IDC_GETFILE_PATH, kLong);
             // The list text is the bare path for either choice, so only the flag in `fields`
             // tells whether the radio button was taken over.
             ChooseRadio(d, IDC_GETFILE_IF_OLDER);
         },
         kLong + L"|1", kLong},
        {"get file, now only when missing", Cmd::TypeGetFile, IDD_GET_FILE,
         [](Cmd& c) { As<CmdGetFile>(c).Set(L"C:\\g.txt", true); },
         {{IDC_GETFILE_PATH, L"C:\\g.txt"}},
         {{IDC_GETFILE_IF_MISSING, false}, {IDC_GETFILE_IF_OLDER, true}},
         [](HWND d) {
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU, IDC_GETFILE_PATH);
             ChooseRadio(d, IDC_GETFILE_IF_MISSING);
         },
         L"C:\\g.txt%Out%|0", L"C:\\g.txt%Out%"},
        // An unchanged OK gives each flag back as it was stored.
        {"get file over an earlier version, unchanged", Cmd::TypeGetFile, IDD_GET_FILE,
         [](Cmd& c) { As<CmdGetFile>(c).Set(L"C:\\g.txt", true); },
         {{IDC_GETFILE_PATH, L"C:\\g.txt"}},
         {{IDC_GETFILE_IF_MISSING, false}, {IDC_GETFILE_IF_OLDER, true}},
         [](HWND) {},
         L"C:\\g.txt|1", L"C:\\g.txt"},
        {"get file when missing, unchanged", Cmd::TypeGetFile, IDD_GET_FILE,
         [](Cmd& c) { As<CmdGetFile>(c).Set(L"C:\\g.txt", false); },
         {{IDC_GETFILE_PATH, L"C:\\g.txt"}},
         {{IDC_GETFILE_IF_MISSING, true}, {IDC_GETFILE_IF_OLDER, false}},
         [](HWND) {},
         L"C:\\g.txt|0", L"C:\\g.txt"},
        {"registry value, new: String, now DWORD", Cmd::TypeRegistry, IDD_REGISTRY,
         [](Cmd& c) { As<CmdRegistry>(c).Set(L"HKEY_CURRENT_USER\\S\\V", L"1", CmdRegistry::ValueTypeNone); },
         {{IDC_REGISTRY_KEY, L"HKEY_CURRENT_USER\\S\\V"}, {IDC_REGISTRY_VALUE, L"1"}},
         {{IDC_REGISTRY_STRING, true}, {IDC_REGISTRY_DWORD, false}},
         [](HWND d) {
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU1, IDC_REGISTRY_KEY);
             SetText(d, IDC_REGISTRY_VALUE, kLong);
             // The row starts from ValueTypeNone, which the editor shows as String. Choosing DWORD
             // must store 2, the last part of the expected fields; in the rows below String is 0
             // and binary is 1.
             ChooseRadio(d, IDC_REGISTRY_DWORD);
         },
         L"HKEY_CURRENT_USER\\S\\V%Out%|" + kLong + L"|2", L"HKEY_CURRENT_USER\\S\\V%Out% : " + kLong + L" (DWORD)"},
        {"registry value, DWORD, now String", Cmd::TypeRegistry, IDD_REGISTRY,
         [](Cmd& c) { As<CmdRegistry>(c).Set(L"K", L"V", CmdRegistry::ValueTypeDword); },
         {{IDC_REGISTRY_KEY, L"K"}, {IDC_REGISTRY_VALUE, L"V"}},
         {{IDC_REGISTRY_STRING, false}, {IDC_REGISTRY_DWORD, true}},
         [](HWND d) {
             InsertFirstVariable(d, IDC_FILEEDITOR_MENU2, IDC_REGISTRY_VALUE);
             ChooseRadio(d, IDC_REGISTRY_STRING);
         },
         L"K|V%Out%|0", L"K : V%Out% (String)"},
        // The hidden binary choice: kept by an unchanged OK, left for a visible one.
        {"registry value, binary, unchanged", Cmd::TypeRegistry, IDD_REGISTRY,
         [](Cmd& c) { As<CmdRegistry>(c).Set(L"K", L"V", CmdRegistry::ValueTypeBinary); },
         {{IDC_REGISTRY_KEY, L"K"}, {IDC_REGISTRY_VALUE, L"V"}},
         {{IDC_REGISTRY_STRING, false}, {IDC_REGISTRY_DWORD, false}},
         [](HWND) {},
         L"K|V|1", L"K : V (Binary)"},
        {"registry value, binary, now String", Cmd::TypeRegistry, IDD_REGISTRY,
         [](Cmd& c) { As<CmdRegistry>(c).Set(L"K", L"V", CmdRegistry::ValueTypeBinary); },
         {{IDC_REGISTRY_KEY, L"K"}, {IDC_REGISTRY_VALUE, L"V"}},
         {{IDC_REGISTRY_STRING, false}, {IDC_REGISTRY_DWORD, false}},
         [](HWND d) { ChooseRadio(d, IDC_REGISTRY_STRING); },
         L"K|V|0", L"K : V (String)"},
    };
}

// The variable that the "->" buttons insert.
void AddOutVariable(Action& action) {
    // InsertFirstVariable picks the first entry of the menu, so this variable has to come before
    // any other in the action for the rows to find "%Out%".
    auto variable = std::make_unique<Variable>();
    variable->SetName(L"Out");
    variable->SetType(Variable::VarTypeStaticString);
    action.Variables().push_back(std::move(variable));
}

// Joins fields and list text by "#", for example "C:\g.txt|1#C:\g.txt". RoundTripGroup builds its
// expected strings with the same separator, so both places must change together.
std::string DescribeCommand(const Cmd& command) {
    return Narrow(FieldsOf(command) + L"#" + command.GetText().GetString());
}

// Holds the action that the commands under test point to as their owner. The commands are locals
// of each test and so are gone before the action is.
class FileEditorsTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(7, L"Publish");
        AddOutVariable(*action_);
    }

    // Gives a command owned by the caller, tied to the fixture's action and vault and filled with
    // the row's stored settings. It is made anew for each run, so no row sees changes of another.
    std::unique_ptr<Cmd> Seeded(const EditorCase& test) {
        std::unique_ptr<Cmd> command = Cmd::Create(test.type, action_.get());
        command->SetVault(vault_);
        test.seed(*command);
        return command;
    }

    // Opens the command's editor; `seen` reads it as it opens, `act` changes it, `button`
    // closes it. The command's answer.
    bool Edit(Cmd& command, const EditorCase& test, int button, const std::function<void(HWND)>& seen = {}) {
        ModalScript script;
        // The dialog's answer is arranged before Edit is called, because Edit is modal and returns
        // only after the dialog has closed. The handler may therefore capture locals by reference.
        script.ExpectDialog(
            test.templateId,
            [&](HWND dialog) {
                // The opening state is read before `act` changes it. The Cancel test passes no
                // `seen`, hence the check for an empty function.
                if (seen) seen(dialog);
                test.act(dialog);
            },
            button);
        const bool confirmed = command.Edit(nullptr);
        EXPECT_TRUE(script.Verify()) << test.name;
        return confirmed;
    }

    std::unique_ptr<Action> action_;
};

// Checks each row at three points: what the editor shows on opening, what the command holds after
// OK, and what a second command reads from its record.
TEST_F(FileEditorsTest, OkTakesEveryFieldAtFullLengthAndTheRecordKeepsIt) {
    for (const EditorCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<Cmd> command = Seeded(test);
        // The handler only collects the texts and states; they are compared once the dialog has
        // closed.
        std::vector<std::wstring> shown, checks;
        const bool confirmed = Edit(*command, test, IDOK, [&](HWND dialog) {
            for (const auto& [id, text] : test.shown) shown.push_back(mfctest::GetText(dialog, id));
            for (const auto& [id, on] : test.checks) checks.push_back(mfctest::IsChecked(dialog, id) ? L"1" : L"0");
        });
        EXPECT_TRUE(confirmed);
        // The second bound keeps the loop within what was collected, which is nothing if the
        // handler never ran. That case is left to the script's Verify in Edit.
        for (size_t k = 0; k < test.shown.size() && k < shown.size(); ++k)
            EXPECT_EQ(Narrow(test.shown[k].second), Narrow(shown[k])) << "field " << test.shown[k].first;
        for (size_t k = 0; k < test.checks.size() && k < checks.size(); ++k)
            EXPECT_EQ(test.checks[k].second ? "1" : "0", Narrow(checks[k])) << "control " << test.checks[k].first;
        EXPECT_EQ(Narrow(test.fields), Narrow(FieldsOf(*command)));
        EXPECT_EQ(Narrow(test.text), Narrow(command->GetText().GetString()));

        std::unique_ptr<Cmd> copy = ReadBack(*command, *action_);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(Narrow(test.fields), Narrow(FieldsOf(*copy)));
        EXPECT_EQ(Narrow(test.text), Narrow(copy->GetText().GetString()));
    }
}

// The row's changes are made in the dialog before it is cancelled, so a field written through to
// the command too early would show up here.
TEST_F(FileEditorsTest, CancelChangesNothing) {
    for (const EditorCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<Cmd> command = Seeded(test);
        // This marker is a text that no row's settings would produce. A list text rebuilt on
        // Cancel is noticed even if the fields stayed the same.
        command->SetText(L"as listed");
        const std::wstring before = FieldsOf(*command);
        EXPECT_FALSE(Edit(*command, test, IDCANCEL));
        EXPECT_EQ(Narrow(before), Narrow(FieldsOf(*command)));
        EXPECT_EQ("as listed", Narrow(command->GetText().GetString()));
    }
}

// These commands come straight from the factory, with neither settings nor a vault, so the test
// shows each editor's own defaults: empty fields, and for get file and registry the first radio
// button chosen.
TEST_F(FileEditorsTest, ANewCommandOpensEmptyWithTheFirstChoices) {
    struct Fresh {
        unsigned type;
        UINT templateId;
        std::vector<int> fields;
        std::vector<std::pair<int, bool>> checks;
    };
    const Fresh fresh[] = {
        {Cmd::TypeCopyFile, IDD_COPY_FILE, {IDC_COPYFILE_SOURCE, IDC_COPYFILE_TARGET}, {}},
        {Cmd::TypeCreateFolder, IDD_CREATE_FOLDER, {IDC_CREATEFOLDER_PATH}, {}},
        {Cmd::TypeLockFile, IDD_LOCK_FILE, {IDC_LOCKFILE_PATH}, {}},
        {Cmd::TypeMoveFile, IDD_MOVE_FILE, {IDC_MOVEFILE_OLD, IDC_MOVEFILE_NEW}, {}},
        {Cmd::TypeMoveFolder, IDD_MOVE_FOLDER, {IDC_MOVEFOLDER_OLD, IDC_MOVEFOLDER_NEW}, {}},
        {Cmd::TypeOkMsgBox, IDD_OK_MSG_BOX, {IDC_OKMSGBOX_MESSAGE}, {}},
        {Cmd::TypeDeleteFile, IDD_DELETE_FILE, {IDC_DELETEFILE_PATH}, {{IDC_DELETEFILE_FROM_VAULT, false}}},
        {Cmd::TypeGetFile, IDD_GET_FILE, {IDC_GETFILE_PATH}, {{IDC_GETFILE_IF_MISSING, true}, {IDC_GETFILE_IF_OLDER, false}}},
        {Cmd::TypeRegistry, IDD_REGISTRY, {IDC_REGISTRY_KEY, IDC_REGISTRY_VALUE},
         {{IDC_REGISTRY_STRING, true}, {IDC_REGISTRY_DWORD, false}}},
    };
    for (const Fresh& test : fresh) {
        SCOPED_TRACE(test.templateId);
        std::unique_ptr<Cmd> command = Cmd::Create(test.type, action_.get());
        ModalScript script;
        script.ExpectDialog(
            test.templateId,
            [&](HWND dialog) {
                // The checks run inside the handler, since the controls exist only while the
                // dialog is open.
                for (int id : test.fields) EXPECT_EQ("", Narrow(mfctest::GetText(dialog, id))) << id;
                for (const auto& [id, on] : test.checks) EXPECT_EQ(on, mfctest::IsChecked(dialog, id)) << id;
            },
            IDCANCEL);
        EXPECT_FALSE(command->Edit(nullptr));
        EXPECT_TRUE(script.Verify());
    }
}

// This group's rows for the tests that take every command type on into the vault.
roundtrips::EditorGroup RoundTripGroup() {
    using roundtrips::EditorGroup;
    // The rows insert "%Out%", so whoever runs the group has to call this arrange step on the
    // action before an editor opens. The vault model needs nothing from this group.
    EditorGroup group{"file editors", [](Action& action, standin::VaultModel&) { AddOutVariable(action); },
                      [](const Cmd& command) { return DescribeCommand(command); },
                      {}};
    for (const EditorCase& test : Cases()) {
        // The texts and check states it opens on, then the user's changes.
        auto act = [test](HWND dialog) {
            for (const auto& [id, text] : test.shown)
                EXPECT_EQ(Narrow(text), Narrow(mfctest::GetText(dialog, id))) << "field " << id;
            for (const auto& [id, on] : test.checks) EXPECT_EQ(on, mfctest::IsChecked(dialog, id)) << "control " << id;
            test.act(dialog);
        };
        // No vault is set here; the caller gives one to the command it loads back, before opening
        // the editor.
        auto make = [test](Action* owner) {
            std::unique_ptr<Cmd> command = Cmd::Create(test.type, owner);
            test.seed(*command);
            return command;
        };
        // Expected text in the form DescribeCommand gives. For the move folder row it starts
        // "C:\A%Out%|D:\Other\" and has the list text behind the "#".
        group.rows.push_back({test.name, make, test.templateId, act,
                              Narrow(test.fields + L"#" + test.text)});
    }
    return group;
}

}  // namespace
}  // namespace dialogtest

// Defined outside the unnamed namespace so that the vault tests can call it, while the rows and
// helpers stay private to these tests.
roundtrips::EditorGroup roundtrips::FileEditorRoundTrips() {
    return dialogtest::RoundTripGroup();
}
