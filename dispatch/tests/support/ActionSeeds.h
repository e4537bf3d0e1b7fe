// Real inputs of the action readers, for the fuzz tests: an action with a command of every
// stored type (each text filled, the lists with two entries) and two variables, as the record
// of each version the readers know, and the containers built from it by their own writers.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "Action.h"
#include "Archive.h"
#include "File.h"
#include "MessageCommands.h"
#include "Mutator.h"
#include "PromptCommands.h"
#include "SetCardVarCommand.h"

namespace dispatchtest {

// The record versions whose forms differ: before the add condition and after flags (1, 2), the
// shell without its mode (up to 5), the check-in without overwrite (below 1700), the newest.
inline constexpr unsigned kRecordVersions[] = {1, 2, 3, 5, 6, 1699, 1700, Action::kRecordVersion};

// The bytes `write` stores through an archive.
inline mutation::Bytes StoredBytes(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        write(archive);
        archive.Close();
    }
    mutation::Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// A memory file holding the bytes, at its start.
inline void FillMemFile(CMemFile& file, const mutation::Bytes& bytes) {
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
}

namespace detail {

// The stream with every empty UTF-16 text given one character: a command made with its
// defaults stores empty texts, and a reader must be tried on texts that hold something.
inline mutation::Bytes WithTextsFilled(const mutation::Bytes& stream) {
    mutation::Bytes out;
    for (size_t i = 0; i < stream.size();) {
        if (i + 3 < stream.size() && stream[i] == 0xFF && stream[i + 1] == 0xFE && stream[i + 2] == 0xFF) {
            const size_t length = stream[i + 3];
            if (length == 0) {
                out.insert(out.end(), {0xFF, 0xFE, 0xFF, 0x01, 'f', 0x00});
                i += 4;
                continue;
            }
            out.insert(out.end(), stream.begin() + i, stream.begin() + i + 4 + 2 * length);
            i += 4 + 2 * length;
            continue;
        }
        out.insert(out.end(), stream.begin() + i, stream.begin() + i + 4);
        i += 4;
    }
    return out;
}

// The fields 1 to 13 of a record of `version`.
inline mutation::Bytes RecordHead(unsigned version) {
    return StoredBytes([version](CArchive& archive) {
        archive << unsigned{Action::ActivationMenuCommand | Action::ActivationCheckOut}
                << CString(L"Tools\\Seed") << CString(L"Seed") << CString(L"Every command") << unsigned{105}
                << CString(L"%\\State\\%") << CString(L"%.fhdprt");
        if (version >= 3) archive << CString(L"%\\Add\\%");
        archive << unsigned{4} << int{Action::LockKindCheckIn};
        if (version >= 2) archive << int{1} << unsigned{0};
        if (version >= 3) archive << unsigned{1};
    });
}

// The newest stored form of one command of each type, texts filled.
inline std::vector<mutation::Bytes> NewestCommands() {
    Action owner;
    std::vector<mutation::Bytes> commands;
    for (unsigned type = 1; type <= Cmd::kLastType; ++type) {
        std::unique_ptr<Cmd> command = Cmd::Create(type, &owner);
        command->SetText(L"Content");
        if (auto* combo = dynamic_cast<CmdComboBox*>(command.get()))
            combo->Set(L"Pick", L"Which?", {L"a", L"b"});
        if (auto* message = dynamic_cast<CmdSendMsg*>(command.get()))
            message->Set({L"Anna", L"Ben"}, {L"Shop", L"Design"}, L"Subject", L"Text");
        if (auto* card = dynamic_cast<CmdSetCardVar*>(command.get()))
            card->Set(1, L"C:\\f", L"C:\\d", L"v", L"Number", 2, {L"Default", L"Large"});
        commands.push_back(
            WithTextsFilled(StoredBytes([&](CArchive& archive) { command->Serialize(archive); })));
    }
    return commands;
}

}  // namespace detail

// The record of the action with a command of every type, laid out as a reader of `version`
// reads it.
inline mutation::Bytes RecordOfVersion(unsigned version) {
    mutation::Bytes record = detail::RecordHead(version);
    const std::vector<mutation::Bytes> commands = detail::NewestCommands();
    const mutation::Bytes count =
        StoredBytes([&](CArchive& archive) { archive << static_cast<unsigned>(commands.size()); });
    record.insert(record.end(), count.begin(), count.end());
    for (size_t i = 0; i < commands.size(); ++i) {
        mutation::Bytes command = commands[i];
        const unsigned type = static_cast<unsigned>(i + 1);
        // The shell's mode and the check-in's overwrite flag are each the last u32 of the command.
        if ((type == Cmd::TypeShell && version <= 5) || (type == Cmd::TypeUnlockFile && version < 1700)) {
            command.resize(command.size() - 4);
        }
        record.insert(record.end(), command.begin(), command.end());
    }
    const mutation::Bytes variables = StoredBytes([](CArchive& archive) {
        archive << unsigned{2};
        archive << CString(L"Reason") << unsigned{Variable::VarTypeRuntimeVariable} << CString(L"")
                << CString(L"");
        archive << CString(L"Card") << unsigned{Variable::VarTypeDatacardVariable} << CString(L"Number")
                << CString(L"Default");
    });
    record.insert(record.end(), variables.begin(), variables.end());
    return record;
}

// The action that the newest record holds, read back from it.
inline std::unique_ptr<Action> ActionOfEveryCommand(int id) {
    CMemFile file;
    FillMemFile(file, RecordOfVersion(Action::kRecordVersion));
    CArchive archive(&file, CArchive::load);
    auto action = std::make_unique<Action>();
    action->Serialize(archive, Action::kRecordVersion);
    action->SetId(id);
    return action;
}

}  // namespace dispatchtest
