/*
 * Fixes what the command classes show and store: their factory, defaults, list texts and record
 * bytes. The main path is a table of configured commands; a row is made by Cmd::Create, filled in,
 * stored inside an action, compared with bytes written out by hand, read back and stored again.
 * Smaller tests feed hand-made records to the reader to settle odd flags and counts, and call
 * Edit, Run and Reset directly. The expected bytes come from the helpers in model_bytes.h, so a
 * change to the stored layout shows here even if writer and reader change together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "FileCommands.h"
#include "GenerateFileCommand.h"
#include "JumpCommands.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "RegistryCommand.h"
#include "SetCardVarCommand.h"
#include "SetVarCommand.h"
#include "ShellCommand.h"
#include "VaultFileCommands.h"
#include "WaitCommand.h"
#include "model_bytes.h"

using modeltest::Bytes;
using modeltest::EmptyHead;
using modeltest::Hex;
using modeltest::LoadWhole;
using modeltest::Store;
using modeltest::W;

namespace {

// Types 1 to 25 are expected from the factory, in the order of the table. Type 0 exists as
// CmdSetVar, tested at the end, yet the factory returns null for it, just as it does for 26.
TEST(CommandFactory, MakesEveryStoredTypeWithItsNameAndDescription) {
    struct Case {
        unsigned type;
        const wchar_t* name;
        const wchar_t* description;
    };
    const Case cases[] = {
        {1, L"Edit box", L"User defined editbox"},
        {2, L"Label", L"Label defined by user"},
        {3, L"OK MessageBox", L"User defined MessageBox"},
        {4, L"For all documents", L"Start of block action"},
        {5, L"End for all documents", L"End of block action"},
        {6, L"Combo Box", L"Multiple choice selection"},
        {7, L"Yes-No MessageBox", L"Yes-No options"},
        {8, L"Jump", L"Conditional jump"},
        {9, L"Write registry value", L"Writes a value to the windows registry"},
        {10, L"Wait", L"Wait until condition is true"},
        {11, L"Delete file", L"Deletes a file"},
        {12, L"Shell Execute", L"Execute with shell"},
        {13, L"Generate parameter file", L"Generate file based on template"},
        {14, L"Create folder", L""},
        {15, L"Move folder", L""},
        {16, L"Move file", L""},
        {17, L"Check out file", L""},
        {18, L"Check in file", L""},
        {19, L"Copy file", L""},
        {20, L"For all configurations", L"Start of block action"},
        {21, L"End for all configurations", L"End of block action"},
        {22, L"Cancel Tavorin Command", L""},
        {23, L"Get file", L""},
        {24, L"Send Message", L""},
        {25, L"Set card variables", L"Sets file and folder variables"},
    };
    Action owner;
    for (const Case& c : cases) {
        std::unique_ptr<Cmd> command = Cmd::Create(c.type, &owner);
        // An assertion rather than an expectation, because the lines below dereference the
        // command.
        ASSERT_NE(command, nullptr) << "type " << c.type;
        EXPECT_EQ(command->GetType(), c.type);
        EXPECT_EQ(W(command->GetName()), c.name) << "type " << c.type;
        EXPECT_EQ(W(command->GetDescription()), c.description) << "type " << c.type;
        EXPECT_EQ(W(command->GetText()), L"") << "type " << c.type;
        EXPECT_EQ(command->GetOwner(), &owner);
        EXPECT_EQ(command->GetVault(), nullptr);
        EXPECT_FALSE(command->IsRemoved());
    }
    // 0 and 26 are the neighbours of the valid range. The two large values have the top bit set:
    // read as signed they would be negative and slip past a check of the upper bound alone.
    for (unsigned type : {0u, 26u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Cmd::Create(type, &owner), nullptr) << "type " << type;
    }
}

// These are the values a command has before Set or a read. The braces around the enumerators turn
// them into unsigned, so that both sides of the comparison have the same type.
TEST(Commands, NewCommandsHaveTheirDefaults) {
    Action owner;
    EXPECT_EQ(CmdRegistry(&owner).GetValueType(), unsigned{CmdRegistry::ValueTypeNone});
    EXPECT_EQ(CmdWait(&owner).GetCondition(), unsigned{CmdWait::ConditionNone});
    CmdShell shell(&owner);
    EXPECT_EQ(shell.GetMode(), unsigned{CmdShell::ModeShellCommand});
    EXPECT_FALSE(shell.GetWait());
    // A command that was never read from a record still reports a loaded version, 3402, rather
    // than zero.
    EXPECT_EQ(shell.GetLoadedVersion(), 3402u);
    CmdUnlockFile checkIn(&owner);
    EXPECT_FALSE(checkIn.GetOverwrite());
    EXPECT_EQ(checkIn.GetLoadedVersion(), 3402u);
    EXPECT_FALSE(CmdDeleteFile(&owner).GetFromVault());
    EXPECT_FALSE(CmdGetFile(&owner).GetRefreshOlder());
    CmdSetCardVar card(&owner);
    EXPECT_EQ(card.GetTarget(), unsigned{CmdSetCardVar::TargetCurrentDocument});
    EXPECT_EQ(card.GetVariableType(), 0u);
    // The two message switches start on, unlike the other flags checked here, which start off.
    EXPECT_TRUE(card.checkOutMessages);
    EXPECT_TRUE(card.addToVaultMessages);
    CmdGenerateFile generate(&owner);
    EXPECT_FALSE(generate.GetUseCounter());
    EXPECT_FALSE(generate.GetAppend());
}

// One command of every stored type with fields away from their defaults: its list text and the
// payload it stores after its type id and list text.
struct RecordCase {
    unsigned type;
    // Receives the base class; rows that need the fields of one command go through As, the others
    // use SetText or Edit.
    std::function<void(Cmd&)> configure;
    std::wstring text;
    Bytes payload;
};

// The cast is on a reference, so a command of the wrong class throws std::bad_cast and fails the
// test instead of being written to as something it is not.
template <class Command>
Command& As(Cmd& command) {
    return dynamic_cast<Command&>(command);
}

// The payload follows the stored order, which can differ from the order of the arguments of Set:
// the edit box takes "Answer" and then "Name?", but stores "Name?" first. Types 2, 4, 5, 20, 21
// and 22 have an empty payload, so the list text is what carries their state; for type 22 that is
// the "TRUE" which Edit puts there.
std::vector<RecordCase> RecordCases() {
    // The registry row captures this pointer by value, because its lambda runs after this function
    // has returned. The literal it points to lives as long as the program.
    const wchar_t* key = L"HKEY_CURRENT_USER\\Software\\Example\\Level";
    return {
        {1, [](Cmd& c) { As<CmdEditBox>(c).Set(L"Answer", L"Name?"); }, L"Answer",
         Bytes().Text(L"Name?").Text(L"Answer")},
        {2, [](Cmd& c) { c.SetText(L"Start"); }, L"Start", Bytes()},
        {3, [](Cmd& c) { As<CmdOkMsgBox>(c).Set(L"Line 1\r\nLine 2"); }, L"Line 1  Line 2",
         Bytes().Text(L"Line 1\r\nLine 2")},
        {4, [](Cmd& c) { c.SetText(L"Block START"); }, L"Block START", Bytes()},
        {5, [](Cmd& c) { c.SetText(L"Block END"); }, L"Block END", Bytes()},
        {6,
         [](Cmd& c) {
             // The choices are given as b, a to show that their order is kept, not sorted. In the
             // list text a separator follows the last choice too, giving "Pick = b | a | ".
             As<CmdComboBox>(c).Set(L"Pick", L"Which?", {L"b", L"a"});
         },
         L"Pick = b | a | ", Bytes().Text(L"Which?").Text(L"Pick").U32(2).Text(L"b").Text(L"a")},
        {7, [](Cmd& c) { As<CmdYesNoBox>(c).Set(L"V", L"P", L"Y", L"N"); }, L"V = Y || N",
         Bytes().Text(L"P").Text(L"V").Text(L"Y").Text(L"N")},
        {8, [](Cmd& c) { As<CmdJump>(c).Set(CmdJump::OperatorEqual, L"%a%", L"1", L"End", true); },
         L"IF %a% = 1 NO_CASE THEN GOTO End", Bytes().U32(1).Text(L"End").Text(L"%a%").Text(L"1").U32(1)},
        {9, [key](Cmd& c) { As<CmdRegistry>(c).Set(key, L"5", CmdRegistry::ValueTypeDword); },
         std::wstring(key) + L" : 5 (DWORD)", Bytes().Text(key).Text(L"5").U32(2)},
        {10, [](Cmd& c) { As<CmdWait>(c).Set(L"C:\\Temp\\*.lck", CmdWait::ConditionFileDeleted); },
         L"WAIT until File is deleted", Bytes().Text(L"C:\\Temp\\*.lck").U32(1)},
        {11, [](Cmd& c) { As<CmdDeleteFile>(c).Set(L"C:\\a.txt", true); }, L"DELETE C:\\a.txt FROM_VAULT",
         Bytes().Text(L"C:\\a.txt").U32(1)},
        {12,
         [](Cmd& c) { As<CmdShell>(c).Set(L"print", L"C:\\a.txt", L"/q", true, CmdShell::ModeCommandLine); },
         L"print C:\\a.txt /q", Bytes().Text(L"print").Text(L"C:\\a.txt").Text(L"/q").U32(1).U32(1)},
        {13, [](Cmd& c) { As<CmdGenerateFile>(c).Set(L"C:\\Out\\P.txt", L"C:\\T.txt", L"Out", true, true); },
         L"C:\\T.txt -> C:\\Out\\P.txt",
         Bytes().Text(L"C:\\Out\\P.txt").Text(L"C:\\T.txt").Text(L"Out").U32(1).U32(1)},
        {14, [](Cmd& c) { As<CmdCreateFolder>(c).Set(L"%Root%\\New"); }, L"%Root%\\New",
         Bytes().Text(L"%Root%\\New")},
        {15, [](Cmd& c) { As<CmdMoveFolder>(c).Set(L"C:\\a", L"C:\\b"); }, L"C:\\a -> C:\\b",
         Bytes().Text(L"C:\\a").Text(L"C:\\b")},
        {16, [](Cmd& c) { As<CmdMoveFile>(c).Set(L"a.prt", L"b.prt"); }, L"a.prt -> b.prt",
         Bytes().Text(L"a.prt").Text(L"b.prt")},
        {17, [](Cmd& c) { As<CmdLockFile>(c).Set(L"%File%"); }, L"%File%", Bytes().Text(L"%File%")},
        {18, [](Cmd& c) { As<CmdUnlockFile>(c).Set(L"%File%", L"Checked", true); }, L"%File%",
         Bytes().Text(L"%File%").Text(L"Checked").U32(1)},
        {19, [](Cmd& c) { As<CmdCopyFile>(c).Set(L"a", L"C:\\b\\"); }, L"a => C:\\b\\",
         Bytes().Text(L"a").Text(L"C:\\b\\")},
        {20, [](Cmd& c) { c.SetText(L"Block START"); }, L"Block START", Bytes()},
        {21, [](Cmd& c) { c.SetText(L"Block END"); }, L"Block END", Bytes()},
        {22, [](Cmd& c) { c.Edit(nullptr); }, L"TRUE", Bytes()},
        {23, [](Cmd& c) { As<CmdGetFile>(c).Set(L"C:\\p.prt", true); }, L"C:\\p.prt",
         Bytes().Text(L"C:\\p.prt").U32(1)},
        {24,
         [](Cmd& c) {
             // The two name lists are stored after both texts, each with its own count: 2 for ann
             // and bob, 1 for Designers. The list text joins the two texts with nothing between
             // them.
             As<CmdSendMsg>(c).Set({L"ann", L"bob"}, {L"Designers"}, L"Hello", L"World");
         },
         L"HelloWorld",
         Bytes().Text(L"Hello").Text(L"World").U32(2).Text(L"ann").Text(L"bob").U32(1).Text(L"Designers")},
        {25,
         [](Cmd& c) {
             // The target goes first, stored as 2, then the four texts, the variable type 1 and
             // the configurations behind their count of 2. The list text shows none of these
             // fields, so the comparison of bytes is what checks them.
             As<CmdSetCardVar>(c).Set(CmdSetCardVar::TargetFolderByPath, L"C:\\f.prt", L"C:\\Folder",
                                      L"%Name%", L"Title", 1, {L"Default", L"Alt"});
         },
         L"Variables ...",
         Bytes()
             .U32(2)
             .Text(L"C:\\f.prt")
             .Text(L"C:\\Folder")
             .Text(L"%Name%")
             .Text(L"Title")
             .U32(1)
             .U32(2)
             .Text(L"Default")
             .Text(L"Alt")},
    };
}

// After the commands: one variable, so that a payload that reads too much or too little shows.
Bytes VariableTail() {
    // A count of 1, then name, type, value and extra text. The last is empty because the test
    // never calls SetExtra on its variable.
    return Bytes().U32(1).Text(L"Tail").U32(Variable::VarTypeStaticString).Text(L"t").Text(L"");
}

// Each row goes out and back in: the first store is checked against the expected bytes, the read
// must use up the record exactly, and a second store must repeat the first.
TEST(CommandRecord, EveryTypeStoresItsPayloadAndReadsBackTheSame) {
    const std::vector<RecordCase> cases = RecordCases();
    // Raising Cmd::kLastType without adding a row to RecordCases stops the test here.
    ASSERT_EQ(cases.size(), size_t{Cmd::kLastType});
    for (const RecordCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        Action action;
        std::unique_ptr<Cmd> command = Cmd::Create(c.type, &action);
        ASSERT_NE(command, nullptr);
        c.configure(*command);
        // Has to come before the push_back below, since the move leaves command null.
        EXPECT_EQ(W(command->GetText()), c.text);
        action.Commands().push_back(std::move(command));
        auto variable = std::make_unique<Variable>();
        variable->SetName(L"Tail");
        variable->SetType(Variable::VarTypeStaticString);
        variable->SetValue(L"t");
        action.Variables().push_back(std::move(variable));

        Bytes expected = EmptyHead();
        // After the head come four numbers of 1, then the type id, the list text, the payload and
        // the variable. If a payload is read with the wrong length, the reader starts the variable
        // at the wrong byte, and the checks on "Tail" or on leftover bytes fail.
        expected.U32(1).U32(1).U32(1).U32(1).U32(c.type).Text(c.text).Append(c.payload).Append(
            VariableTail());
        const std::vector<BYTE> written = Store(action);
        EXPECT_EQ(written, expected.Get()) << "got      " << Hex(written) << "\nexpected " << Hex(expected);

        // LoadWhole also reports bytes that the record did not use.
        auto read = LoadWhole(written, Action::kRecordVersion);
        ASSERT_EQ(read->Commands().size(), 1u);
        EXPECT_EQ(read->Commands().front()->GetType(), c.type);
        EXPECT_EQ(W(read->Commands().front()->GetText()), c.text);
        ASSERT_EQ(read->Variables().size(), 1u);
        EXPECT_EQ(W(read->Variables().front()->GetName()), L"Tail");
        // Storing again catches fields lost in reading that the list text does not show, such as
        // the path of the wait command, whose text is just "WAIT until File is deleted".
        const std::vector<BYTE> rewritten = Store(*read);
        EXPECT_EQ(rewritten, written) << "got      " << Hex(rewritten) << "\nexpected " << Hex(written);
    }
}

// A stored flag is compared with 1, not tested for being non-zero: 2 and 0xFFFFFFFF read as false,
// like 0.
TEST(CommandRecord, StoredFlagsReadTrueOnlyForOne) {
    // Delete file's from-vault flag, get file's refresh-older flag, check-in's overwrite.
    struct Case {
        unsigned type;
        // Check-in has two texts ahead of its flag, the other two commands one; a missing text
        // would make the reader take the flag for part of a text.
        Bytes texts;  // the payload before the flag
        std::function<bool(Cmd&)> flag;
    };
    const Case cases[] = {
        {Cmd::TypeDeleteFile, Bytes().Text(L"p"), [](Cmd& c) { return As<CmdDeleteFile>(c).GetFromVault(); }},
        {Cmd::TypeGetFile, Bytes().Text(L"p"), [](Cmd& c) { return As<CmdGetFile>(c).GetRefreshOlder(); }},
        {Cmd::TypeUnlockFile, Bytes().Text(L"p").Text(L"c"),
         [](Cmd& c) { return As<CmdUnlockFile>(c).GetOverwrite(); }},
    };
    for (const Case& c : cases) {
        for (uint32_t stored : {0u, 1u, 2u, 0xFFFFFFFFu}) {
            Bytes record = EmptyHead();
            // The first "p" is the list text, the appended texts and the flag are the payload, and
            // the closing 0 is an empty variable list. LoadWhole needs that last number, as the
            // reader expects it after the commands.
            record.U32(1).U32(1).U32(1).U32(1).U32(c.type).Text(L"p").Append(c.texts).U32(stored).U32(0);
            auto action = LoadWhole(record, Action::kRecordVersion);
            ASSERT_EQ(action->Commands().size(), 1u);
            EXPECT_EQ(c.flag(*action->Commands().front()), stored == 1)
                << "type " << c.type << " stored " << stored;
        }
    }
}

// Reading into a command that already holds entries must drop them rather than append. Both
// commands start with one entry, "old", so a reader that kept it would give a count of 1 instead
// of 0.
TEST(CommandRecord, ReadingReplacesChoicesAndConfigurations) {
    Action owner;
    CmdComboBox combo(&owner);
    combo.Set(L"V", L"P", {L"old"});
    CmdSetCardVar card(&owner);
    card.Set(0, L"", L"", L"", L"", 1, {L"old"});

    struct Case {
        Cmd* command;
        Bytes payload;
        // Refers to combo and card by reference, so it sees their state after the read.
        std::function<size_t()> count;
    };
    // The two rows also cover two ways of having no entries: the combo box stores a count of 0,
    // the card command a count of -5, which must give an empty list and not a huge one.
    const Case cases[] = {
        {&combo, Bytes().Text(L"P").Text(L"V").U32(0), [&] { return combo.GetChoices().size(); }},
        {&card, Bytes().U32(0).Text(L"").Text(L"").Text(L"").Text(L"").U32(1).I32(-5),
         [&] { return card.GetConfigurations().size(); }},
    };
    for (const Case& c : cases) {
        // The list text "x" goes before the payload. There is no type id, because that number
        // serves to choose the class and here the command already exists.
        Bytes stored = Bytes().Text(L"x").Append(c.payload);
        CMemFile file;
        file.Write(stored.Get().data(), static_cast<UINT>(stored.Get().size()));
        // Writing leaves the position at the end of the file; without going back, the archive
        // would find nothing to read.
        file.SeekToBegin();
        CArchive archive(&file, CArchive::load);
        c.command->Serialize(archive);
        EXPECT_EQ(c.count(), 0u) << "type " << c.command->GetType();
    }
}

// Each row builds its own command, so no field carries over from one text to the next.
TEST(CommandText, FollowsTheFields) {
    Action owner;
    struct Case {
        const char* what;
        std::function<CString()> build;
        std::wstring text;
    };
    const Case cases[] = {
        {"message with LF, CR and CR LF",
         [&] {
             // CR and LF are replaced one by one, so the CR LF pair turns into two spaces: "a b c
             // d".
             CmdOkMsgBox box(&owner);
             box.Set(L"a\nb\rc\r\nd");
             return box.GetText();
         },
         L"a b c  d"},
        {"delete from the disk",
         [&] {
             CmdDeleteFile del(&owner);
             del.Set(L"C:\\x", false);
             return del.GetText();
         },
         L"DELETE C:\\x"},
        {"registry string",
         [&] {
             CmdRegistry registry(&owner);
             registry.Set(L"K", L"v", CmdRegistry::ValueTypeString);
             return registry.GetText();
         },
         L"K : v (String)"},
        {"registry binary",
         [&] {
             CmdRegistry registry(&owner);
             registry.Set(L"K", L"v", CmdRegistry::ValueTypeBinary);
             return registry.GetText();
         },
         L"K : v (Binary)"},
        {"registry without a type",
         [&] {
             CmdRegistry registry(&owner);
             // With no value type the suffix in brackets is left out, and with an empty value the
             // text ends right after the colon and its space.
             registry.Set(L"K", L"", CmdRegistry::ValueTypeNone);
             return registry.GetText();
         },
         L"K : "},
        {"wait for a file",
         [&] {
             CmdWait wait(&owner);
             wait.Set(L"C:\\f", CmdWait::ConditionFileCreated);
             return wait.GetText();
         },
         L"WAIT until File is created"},
        {"wait for a registry value",
         [&] {
             CmdWait wait(&owner);
             wait.Set(L"HKEY_CURRENT_USER\\K\\V", CmdWait::ConditionRegistryValueSet);
             return wait.GetText();
         },
         L"WAIT until Registry value is set"},
        {"wait without a condition",
         [&] {
             CmdWait wait(&owner);
             // Condition 7 has no wording, so the text stops after "until " instead of failing.
             wait.Set(L"C:\\f", 7);
             return wait.GetText();
         },
         L"WAIT until "},
        {"combo box without choices",
         [&] {
             CmdComboBox combo(&owner);
             combo.Set(L"V", L"P", {});
             return combo.GetText();
         },
         L"V = "},
        {"shell with empty parts",
         [&] {
             CmdShell shell(&owner);
             // The separators stay even when the parts are empty, which leaves two spaces after
             // "open".
             shell.Set(L"open", L"", L"", false, CmdShell::ModeShellCommand);
             return shell.GetText();
         },
         L"open  "},
    };
    for (const Case& c : cases) EXPECT_EQ(W(c.build()), c.text) << c.what;
}

// Edit works on the command's text, and Run reads that text to set the flag of the action in the
// context. The owner is a different action here, to show that it is not the one changed.
TEST(CancelCommand, EditTogglesAndRunSetsTheRunningActionsFlag) {
    Action owner;
    CmdCancel cancel(&owner);
    std::vector<std::wstring> texts;
    for (int edit = 0; edit < 3; ++edit) {
        EXPECT_TRUE(cancel.Edit(nullptr));
        texts.push_back(W(cancel.GetText()));
    }
    // The text of a new command is empty, so the first edit gives "TRUE" and the toggling starts
    // from there.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"TRUE", L"FALSE", L"TRUE"}));

    struct Case {
        const wchar_t* text;
        bool cancel;
    };
    // The comparison is exact: lower case, an empty text and a trailing space all count as not
    // cancelling.
    const Case cases[] = {
        {L"TRUE", true}, {L"FALSE", false}, {L"true", false}, {L"", false}, {L"TRUE ", false}};
    for (const Case& c : cases) {
        Action running;
        // Starts as the opposite of the expected value, so a Run that leaves the flag alone fails
        // in both directions.
        running.cancel = !c.cancel;
        ActionData context;
        context.action = &running;
        cancel.SetText(c.text);
        EXPECT_TRUE(cancel.Run(&context));
        EXPECT_EQ(running.cancel, c.cancel) << "text '" << c.text << "'";
        EXPECT_FALSE(owner.cancel) << "only the running action's flag changes";
    }
    // Without a context there is no action to mark, and Run still reports success.
    EXPECT_TRUE(cancel.Run(nullptr));
}

// Edit agrees with Run here: "true" does not count as on, so editing switches it to "TRUE" rather
// than to "FALSE".
TEST(CancelCommand, AnyOtherTextEditsToTrue) {
    Action owner;
    CmdCancel cancel(&owner);
    cancel.SetText(L"true");
    cancel.Edit(nullptr);
    EXPECT_EQ(W(cancel.GetText()), L"TRUE");
}

// The switches are already on in a new command, so they are turned off first; otherwise a Reset
// that did nothing would pass.
TEST(SetCardVarCommand, ResetTurnsBothMessageSwitchesOn) {
    Action owner;
    CmdSetCardVar card(&owner);
    card.checkOutMessages = false;
    card.addToVaultMessages = false;
    card.Reset();
    EXPECT_TRUE(card.checkOutMessages);
    EXPECT_TRUE(card.addToVaultMessages);
}

// The owner is also the running action, so its cancel and refresh flags would show it if Run
// changed either of them.
TEST(SetVarCommand, IsTypeZeroAndItsRunDoesNothing) {
    Action owner;
    CmdSetVar setVar(&owner);
    EXPECT_EQ(setVar.GetType(), 0u);
    EXPECT_EQ(W(setVar.GetName()), L"Set variables");
    EXPECT_EQ(W(setVar.GetDescription()), L"User defined variables used in this action");
    ActionData context;
    context.action = &owner;
    EXPECT_TRUE(setVar.Run(&context));
    EXPECT_FALSE(owner.cancel);
    EXPECT_FALSE(owner.refresh);
}

}  // namespace
