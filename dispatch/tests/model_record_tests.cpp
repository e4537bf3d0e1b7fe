#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "Action.h"
#include "Exceptions.h"
#include "JumpCommands.h"
#include "PromptCommands.h"
#include "ShellCommand.h"
#include "VaultFileCommands.h"
#include "model_bytes.h"

using modeltest::Bytes;
using modeltest::EmptyHead;
using modeltest::Hex;
using modeltest::Load;
using modeltest::LoadFailure;
using modeltest::LoadWhole;
using modeltest::Store;
using modeltest::W;

namespace {

template <class Command>
Command* CommandAt(Action& action, size_t index) {
    if (index >= action.Commands().size()) return nullptr;
    auto position = action.Commands().begin();
    std::advance(position, index);
    return dynamic_cast<Command*>(position->get());
}

// A label command record: type 2 and its name as the list text.
Bytes LabelRecord(const wchar_t* name) { return Bytes().U32(Cmd::TypeLabel).Text(name); }

TEST(ActionRecord, Version1ReadsWithoutAddConditionAndAfterFlags) {
    // Written out by hand, byte by byte: the name in the single-byte form, the rest in UTF-16.
    const std::vector<BYTE> record = {
        0x01, 0x00, 0x00, 0x00,                                      // activation: menu command
        0xFF, 0xFE, 0xFF, 0x01, 0x4D, 0x00,                          // menu text "M"
        0x02, 0x41, 0x62,                                            // name "Ab", single-byte form
        0xFF, 0xFE, 0xFF, 0x00,                                      // description ""
        0x65, 0x00, 0x00, 0x00,                                      // id 101
        0xFF, 0xFE, 0xFF, 0x00,                                      // state path condition ""
        0xFF, 0xFE, 0xFF, 0x02, 0x43, 0x00, 0x3A, 0x00,              // lock path condition "C:"
        0x07, 0x00, 0x00, 0x00,                                      // state id 7
        0x02, 0x00, 0x00, 0x00,                                      // lock kind: check-in
        0x01, 0x00, 0x00, 0x00,                                      // one command
        0x02, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x4C, 0x00,  // label "L"
        0x01, 0x00, 0x00, 0x00,                                      // one variable
        0xFF, 0xFE, 0xFF, 0x01, 0x76, 0x00,                          // name "v"
        0x74, 0x00, 0x00, 0x00,                                      // type 116, run-time variable
        0xFF, 0xFE, 0xFF, 0x01, 0x78, 0x00,                          // value "x"
        0xFF, 0xFE, 0xFF, 0x00,                                      // extra ""
    };
    auto action = LoadWhole(record, 1);

    EXPECT_EQ(action->GetActivation(), unsigned{Action::ActivationMenuCommand});
    EXPECT_EQ(W(action->GetMenuText()), L"M");
    EXPECT_EQ(W(action->GetName()), L"Ab");
    EXPECT_EQ(W(action->GetDescription()), L"");
    EXPECT_EQ(action->GetId(), 101);
    EXPECT_EQ(W(action->statePathCondition), L"");
    EXPECT_EQ(W(action->lockPathCondition), L"C:");
    EXPECT_EQ(W(action->addPathCondition), L"");
    EXPECT_EQ(action->stateId, 7u);
    EXPECT_EQ(action->lockKind, Action::LockKindCheckIn);
    EXPECT_TRUE(action->stateAfter);
    EXPECT_TRUE(action->lockAfter);
    EXPECT_TRUE(action->addAfter);
    ASSERT_EQ(action->Commands().size(), 1u);
    EXPECT_EQ(action->Commands().front()->GetType(), unsigned{Cmd::TypeLabel});
    EXPECT_EQ(W(action->Commands().front()->GetText()), L"L");
    EXPECT_EQ(action->Commands().front()->GetOwner(), action.get());
    ASSERT_EQ(action->Variables().size(), 1u);
    const Variable& variable = *action->Variables().front();
    EXPECT_EQ(W(variable.GetName()), L"v");
    EXPECT_EQ(variable.GetType(), unsigned{Variable::VarTypeRuntimeVariable});
    EXPECT_EQ(W(variable.GetValue()), L"x");
    EXPECT_EQ(W(variable.GetExtra()), L"");
}

// Fields 1 to 7 of every version: activation 8, menu "Menu", name "Name", description
// "About", id 42, state path "S", lock path "K".
Bytes CommonHead() {
    return Bytes()
        .U32(Action::ActivationAdd)
        .Text(L"Menu")
        .Text(L"Name")
        .Text(L"About")
        .U32(42)
        .Text(L"S")
        .Text(L"K");
}

TEST(ActionRecord, Version2ReadsTwoAfterFlagsAndNoAddCondition) {
    Bytes record = CommonHead();
    record.U32(3).I32(Action::LockKindUndoCheckOut);  // state id, lock kind
    record.I32(0).U32(2);                             // state after 0, lock after 2
    record.U32(0).U32(0);                             // no commands, no variables
    auto action = LoadWhole(record, 2);

    EXPECT_EQ(W(action->GetName()), L"Name");
    EXPECT_EQ(action->GetId(), 42);
    EXPECT_EQ(action->stateId, 3u);
    EXPECT_EQ(action->lockKind, Action::LockKindUndoCheckOut);
    EXPECT_FALSE(action->stateAfter);
    EXPECT_FALSE(action->lockAfter) << "a stored 2 is not 1, so it reads as before";
    EXPECT_TRUE(action->addAfter) << "a flag the record lacks reads as after";
    EXPECT_EQ(W(action->addPathCondition), L"");
}

TEST(ActionRecord, Version3ReadsAddConditionAndCheckInWithoutOverwrite) {
    Bytes record = CommonHead();
    record.Text(L"C:\\Add");  // add path condition
    record.U32(9).I32(Action::LockKindCheckOut);
    record.I32(1).U32(1).U32(0);  // state after, lock after, add after 0
    record.U32(2);
    record.U32(Cmd::TypeUnlockFile).Text(L"C:\\a.prt").Text(L"C:\\a.prt").Text(L"Done");  // no overwrite
    record.Append(LabelRecord(L"Next"));
    record.U32(0);
    auto action = LoadWhole(record, 3);

    EXPECT_EQ(W(action->addPathCondition), L"C:\\Add");
    EXPECT_TRUE(action->stateAfter);
    EXPECT_TRUE(action->lockAfter);
    EXPECT_FALSE(action->addAfter);
    auto* checkIn = CommandAt<CmdUnlockFile>(*action, 0);
    ASSERT_NE(checkIn, nullptr);
    EXPECT_EQ(W(checkIn->GetFile()), L"C:\\a.prt");
    EXPECT_EQ(W(checkIn->GetComment()), L"Done");
    EXPECT_FALSE(checkIn->GetOverwrite());
    EXPECT_EQ(checkIn->GetLoadedVersion(), 3u);
    auto* label = CommandAt<CmdLabel>(*action, 1);
    ASSERT_NE(label, nullptr) << "the command after the check-in was misread";
    EXPECT_EQ(W(label->GetText()), L"Next");
}

// Fields 1 to 13 of a version 3 or later record with the given after flags.
Bytes HeadV3(uint32_t stateAfter, uint32_t lockAfter, uint32_t addAfter) {
    Bytes head = CommonHead();
    head.Text(L"A").U32(5).I32(Action::LockKindNone);
    head.U32(stateAfter).U32(lockAfter).U32(addAfter);
    return head;
}

// A shell command without its mode: verb, file, parameters and a wait flag of 1.
Bytes ShellWithoutMode() {
    return Bytes().U32(Cmd::TypeShell).Text(L"open x.bat ").Text(L"open").Text(L"x.bat").Text(L"").U32(1);
}

TEST(ActionRecord, Version5ShellHasNoModeAndIsWrittenWithIt) {
    Bytes record = HeadV3(1, 1, 1);
    record.U32(2).Append(ShellWithoutMode()).Append(LabelRecord(L"After"));
    record.U32(0);
    auto action = LoadWhole(record, 5);

    auto* shell = CommandAt<CmdShell>(*action, 0);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(W(shell->GetVerb()), L"open");
    EXPECT_EQ(W(shell->GetFile()), L"x.bat");
    EXPECT_TRUE(shell->GetWait());
    EXPECT_EQ(shell->GetMode(), unsigned{CmdShell::ModeShellCommand});
    ASSERT_NE(CommandAt<CmdLabel>(*action, 1), nullptr)
        << "the field after the wait flag must be the next command";

    // Written again, the record is the newest form: the same fields with the mode after the wait flag.
    Bytes newest = HeadV3(1, 1, 1);
    newest.U32(2).Append(ShellWithoutMode()).U32(CmdShell::ModeShellCommand).Append(LabelRecord(L"After"));
    newest.U32(0);
    const std::vector<BYTE> written = Store(*action);
    EXPECT_EQ(written, newest.Get()) << "got      " << Hex(written) << "\nexpected " << Hex(newest);
}

TEST(ActionRecord, Version6ShellReadsItsMode) {
    Bytes record = HeadV3(1, 1, 1);
    record.U32(1).Append(ShellWithoutMode()).U32(CmdShell::ModeCommandLine);
    record.U32(0);
    auto action = LoadWhole(record, 6);

    auto* shell = CommandAt<CmdShell>(*action, 0);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetMode(), unsigned{CmdShell::ModeCommandLine});
    EXPECT_EQ(shell->GetLoadedVersion(), Action::kRecordVersion) << "above 5 the shell keeps its own version";
}

TEST(ActionRecord, CheckInOverwriteIsReadFromVersion1700) {
    struct Case {
        unsigned version;
        bool stored;  // whether the record carries the overwrite field
        bool overwrite;
    };
    const Case cases[] = {{1699, false, false}, {1700, true, true}, {3402, true, true}};
    for (const Case& c : cases) {
        Bytes record = HeadV3(1, 1, 1);
        record.U32(2).U32(Cmd::TypeUnlockFile).Text(L"F").Text(L"F").Text(L"C");
        if (c.stored) record.U32(1);
        record.Append(LabelRecord(L"After")).U32(0);
        auto action = LoadWhole(record, c.version);

        auto* checkIn = CommandAt<CmdUnlockFile>(*action, 0);
        ASSERT_NE(checkIn, nullptr) << "version " << c.version;
        EXPECT_EQ(checkIn->GetOverwrite(), c.overwrite) << "version " << c.version;
        EXPECT_EQ(checkIn->GetLoadedVersion(), c.version);
        EXPECT_NE(CommandAt<CmdLabel>(*action, 1), nullptr) << "version " << c.version;
    }
}

TEST(ActionRecord, AfterFlagsAreTrueOnlyForOne) {
    struct Case {
        uint32_t stored;
        bool after;
    };
    const Case cases[] = {{1, true}, {0, false}, {2, false}, {0xFFFFFFFF, false}, {0x101, false}};
    for (const Case& c : cases) {
        Bytes record = HeadV3(c.stored, c.stored, c.stored);
        record.U32(0).U32(0);
        auto action = LoadWhole(record, Action::kRecordVersion);
        EXPECT_EQ(action->stateAfter, c.after) << "stored " << c.stored;
        EXPECT_EQ(action->lockAfter, c.after) << "stored " << c.stored;
        EXPECT_EQ(action->addAfter, c.after) << "stored " << c.stored;
    }
}

// A newest-form record of every kind of field: the golden form of version 3402.
Bytes Record3402() {
    Bytes record;
    record.U32(Action::ActivationMenuCommand | Action::ActivationStateChange);
    record.Text(L"Tools\\Publish").Text(L"Publish").Text(L"Publishes the drawing").U32(0x0001'0000);
    record.Text(L"%\\drawings\\%").Text(L"%.prt").Text(L"%.asm");
    record.U32(12).I32(Action::LockKindCheckOut);
    record.U32(0).U32(1).U32(0);
    record.U32(3);
    record.U32(Cmd::TypeShell)
        .Text(L"Open C:\\w\\Cmd.exe /c dir")
        .Text(L"Open")
        .Text(L"C:\\w\\Cmd.exe")
        .Text(L"/c dir");
    record.U32(0).U32(CmdShell::ModeCommandLine);
    record.U32(Cmd::TypeUnlockFile).Text(L"%File%").Text(L"%File%").Text(L"By %User%").U32(1);
    record.U32(Cmd::TypeComboBox)
        .Text(L"Pick = b | a | ")
        .Text(L"Which?")
        .Text(L"Pick")
        .U32(2)
        .Text(L"b")
        .Text(L"a");
    record.U32(2);
    record.Text(L"Pick").U32(Variable::VarTypeRuntimeVariable).Text(L"").Text(L"");
    record.Text(L"Card").U32(Variable::VarTypeDatacardVariable).Text(L"Number").Text(L"Default");
    return record;
}

TEST(ActionRecord, Version3402ReadsEveryFieldAndWritesTheSameBytes) {
    const Bytes record = Record3402();
    auto action = LoadWhole(record, Action::kRecordVersion);

    EXPECT_EQ(action->GetActivation(),
              unsigned{Action::ActivationMenuCommand | Action::ActivationStateChange});
    EXPECT_EQ(W(action->GetMenuText()), L"Tools\\Publish");
    EXPECT_EQ(W(action->GetDescription()), L"Publishes the drawing");
    EXPECT_EQ(action->GetId(), 0x10000);
    EXPECT_EQ(W(action->statePathCondition), L"%\\drawings\\%");
    EXPECT_EQ(W(action->addPathCondition), L"%.asm");
    EXPECT_EQ(action->stateId, 12u);
    EXPECT_EQ(action->lockKind, Action::LockKindCheckOut);
    EXPECT_FALSE(action->stateAfter);
    EXPECT_TRUE(action->lockAfter);
    EXPECT_FALSE(action->addAfter);

    auto* shell = CommandAt<CmdShell>(*action, 0);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(W(shell->GetParameters()), L"/c dir");
    EXPECT_FALSE(shell->GetWait());
    EXPECT_EQ(shell->GetMode(), unsigned{CmdShell::ModeCommandLine});
    auto* checkIn = CommandAt<CmdUnlockFile>(*action, 1);
    ASSERT_NE(checkIn, nullptr);
    EXPECT_EQ(W(checkIn->GetComment()), L"By %User%");
    EXPECT_TRUE(checkIn->GetOverwrite());
    auto* combo = CommandAt<CmdComboBox>(*action, 2);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(W(combo->GetPrompt()), L"Which?");
    EXPECT_EQ(W(combo->GetVariableName()), L"Pick");
    ASSERT_EQ(combo->GetChoices().size(), 2u);
    EXPECT_EQ(W(combo->GetChoices()[0]), L"b");
    EXPECT_EQ(W(combo->GetChoices()[1]), L"a");
    ASSERT_EQ(action->Variables().size(), 2u);
    const Variable& card = *action->Variables().back();
    EXPECT_EQ(W(card.GetName()), L"Card");
    EXPECT_EQ(card.GetType(), unsigned{Variable::VarTypeDatacardVariable});
    EXPECT_EQ(W(card.GetValue()), L"Number");
    EXPECT_EQ(W(card.GetExtra()), L"Default");

    const std::vector<BYTE> written = Store(*action);
    EXPECT_EQ(written, record.Get()) << "got      " << Hex(written) << "\nexpected " << Hex(record);
}

TEST(ActionRecord, NewActionWritesFourBytesPerEmptyText) {
    Action action;
    Bytes expected = EmptyHead();
    expected.U32(1).U32(1).U32(1).U32(0).U32(0);  // after flags, no commands, no variables
    const std::vector<BYTE> written = Store(action);
    EXPECT_EQ(written, expected.Get()) << "got " << Hex(written);
    EXPECT_EQ(written.size(), 4u + 3 * 4 + 4 + 3 * 4 + 4 + 4 + 3 * 4 + 4 + 4);

    auto read = LoadWhole(written, Action::kRecordVersion);
    EXPECT_EQ(W(read->GetName()), L"");
    EXPECT_TRUE(read->stateAfter && read->lockAfter && read->addAfter);
}

TEST(ActionRecord, CountOfZeroOrLessReadsNoneAndGoesOn) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        Bytes record = EmptyHead();
        record.U32(1).U32(1).U32(1);
        record.I32(count);  // commands
        record.U32(1).Text(L"v").U32(Variable::VarTypeStaticString).Text(L"x").Text(L"");
        auto action = LoadWhole(record, Action::kRecordVersion);
        EXPECT_TRUE(action->Commands().empty()) << "count " << count;
        EXPECT_EQ(action->Variables().size(), 1u) << "count " << count;

        Bytes noVariables = EmptyHead();
        noVariables.U32(1).U32(1).U32(1).U32(0).I32(count);
        EXPECT_TRUE(LoadWhole(noVariables, Action::kRecordVersion)->Variables().empty()) << "count " << count;
    }
}

TEST(ActionRecord, UnknownCommandTypeIsBadIndex) {
    for (uint32_t type : {0u, 26u, 0xFFFFFFFFu}) {
        Bytes record = EmptyHead();
        record.U32(1).U32(1).U32(1);
        record.U32(2).Append(LabelRecord(L"First")).U32(type).Text(L"x");
        record.U32(0);
        EXPECT_EQ(LoadFailure(record, Action::kRecordVersion), int{CArchiveException::badIndex})
            << "type " << type;
    }
}

TEST(ActionRecord, UnknownTypeKeepsWhatWasReadBefore) {
    Bytes record = EmptyHead();
    record.U32(1).U32(1).U32(1);
    record.U32(2).Append(LabelRecord(L"First")).U32(26).Text(L"x").U32(0);

    CMemFile file;
    file.Write(record.Get().data(), static_cast<UINT>(record.Get().size()));
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load);
    Action action;
    EXPECT_THROW(action.Serialize(archive, Action::kRecordVersion), CArchiveException);
    ASSERT_EQ(action.Commands().size(), 1u);
    EXPECT_EQ(W(action.Commands().front()->GetText()), L"First");
}

TEST(ActionRecord, TruncatedRecordIsEndOfFileAtEveryLength) {
    const std::vector<BYTE> record = Record3402();
    for (size_t length = 0; length < record.size(); ++length) {
        const std::vector<BYTE> truncated(record.begin(), record.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_EQ(LoadFailure(truncated, Action::kRecordVersion), int{CArchiveException::endOfFile})
            << "length " << length << " of " << record.size();
    }
}

TEST(ActionRecord, CorruptedCountsAndLengthsAreEndOfFile) {
    struct Case {
        const char* what;
        Bytes record;
    };
    Bytes head = EmptyHead();
    head.U32(1).U32(1).U32(1);
    const Case cases[] = {
        {"command count", Bytes(head).U32(0x7FFFFFFF).Append(LabelRecord(L"L")).U32(0)},
        {"variable count", Bytes(head).U32(0).U32(0x7FFFFFFF).Text(L"v").U32(100).Text(L"").Text(L"")},
        {"choice count",
         Bytes(head).U32(1).U32(Cmd::TypeComboBox).Text(L"").Text(L"").Text(L"").U32(0x7FFFFFFF).U32(0)},
        // A text that claims 0xFFFFFFFE characters.
        {"text length", Bytes(head)
                            .U32(1)
                            .U32(Cmd::TypeLabel)
                            .Append(Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadFailure(c.record, Action::kRecordVersion), int{CArchiveException::endOfFile}) << c.what;
    }
}

}  // namespace
