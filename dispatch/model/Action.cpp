#include "Action.h"

#include <utility>

#include "ShellCommand.h"
#include "VaultFileCommands.h"

namespace {

// The smallest stored command and variable: the u32 type and empty texts in the one-byte form.
// A count is checked against these before anything is read for it, so that a damaged count
// fails at once instead of looping through a huge number of reads.
constexpr ULONGLONG kMinCommandRecordSize = 4 + 1;
constexpr ULONGLONG kMinVariableRecordSize = 1 + 4 + 1 + 1;

// An after flag: after exactly when the stored value is 1 (a stored 2 reads as before).
bool ReadAfterFlag(CArchive& archive) {
    unsigned stored = 0;
    archive >> stored;
    return stored == 1;
}

// A stored count, read as signed: zero or less means none.
int ReadCount(CArchive& archive, ULONGLONG minItemSize) {
    int count = 0;
    archive >> count;
    if (count <= 0) return 0;
    archive.EnsureAvailable(static_cast<ULONGLONG>(count), minItemSize);
    return count;
}

// Hands the record version to the commands whose payload depends on it.
void PassRecordVersion(Cmd& command, unsigned version) {
    if (command.GetType() == Cmd::TypeShell && version <= 5) {
        static_cast<CmdShell&>(command).SetLoadedVersion(version);
    } else if (command.GetType() == Cmd::TypeUnlockFile) {
        static_cast<CmdUnlockFile&>(command).SetLoadedVersion(version);
    }
}

// A text read for a member that the setters fill from C strings: cut at its first zero, as they
// would take it, and moved rather than copied.
CString UpToFirstZero(CString&& text) {
    text.ReleaseBuffer(-1);
    return std::move(text);
}

// What follows the texts and the id.
void StoreRest(const Action& action, CArchive& archive) {
    archive << action.statePathCondition << action.lockPathCondition << action.addPathCondition;
    archive << action.stateId << action.lockKind;
    archive << int{action.stateAfter ? 1 : 0} << unsigned{action.lockAfter ? 1u : 0u}
            << unsigned{action.addAfter ? 1u : 0u};

    archive << static_cast<unsigned>(action.Commands().size());
    for (const std::unique_ptr<Cmd>& command : action.Commands()) command->Serialize(archive);
    archive << static_cast<unsigned>(action.Variables().size());
    for (const std::unique_ptr<Variable>& variable : action.Variables()) variable->Serialize(archive);
}

void LoadConditions(Action& action, CArchive& archive, unsigned version) {
    archive >> action.statePathCondition >> action.lockPathCondition;
    if (version >= 3) {
        archive >> action.addPathCondition;
    } else {
        action.addPathCondition.Empty();
    }
    archive >> action.stateId >> action.lockKind;
    action.stateAfter = version >= 2 ? ReadAfterFlag(archive) : true;
    action.lockAfter = version >= 2 ? ReadAfterFlag(archive) : true;
    action.addAfter = version >= 3 ? ReadAfterFlag(archive) : true;
}

void LoadCommands(Action& action, CArchive& archive, unsigned version) {
    for (int count = ReadCount(archive, kMinCommandRecordSize); count > 0; --count) {
        unsigned type = 0;
        archive >> type;
        std::unique_ptr<Cmd> command = Cmd::Create(type, &action);
        if (!command) throw CArchiveException(CArchiveException::badIndex);
        PassRecordVersion(*command, version);
        command->Serialize(archive);
        action.Commands().push_back(std::move(command));
    }
}

void LoadVariables(Action& action, CArchive& archive) {
    for (int count = ReadCount(archive, kMinVariableRecordSize); count > 0; --count) {
        auto variable = std::make_unique<Variable>();
        variable->Serialize(archive);
        action.Variables().push_back(std::move(variable));
    }
}

}  // namespace

void Action::Serialize(CArchive& archive, unsigned version) {
    // The texts go straight from and into the members: through the accessors each would be copied.
    if (archive.IsStoring()) {
        archive << activation_ << menuText_ << name_ << description_ << static_cast<unsigned>(id_);
        StoreRest(*this, archive);
        return;
    }
    unsigned activation = 0;
    CString menuText;
    CString name;
    CString description;
    unsigned id = 0;
    archive >> activation >> menuText >> name >> description >> id;
    activation_ = activation;
    menuText_ = UpToFirstZero(std::move(menuText));
    name_ = UpToFirstZero(std::move(name));
    description_ = UpToFirstZero(std::move(description));
    id_ = static_cast<int>(id);
    LoadConditions(*this, archive, version);
    LoadCommands(*this, archive, version);
    LoadVariables(*this, archive);
}
