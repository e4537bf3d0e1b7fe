/*
 * Turns a numeric command type into a new, empty command object of the matching class. This switch
 * is the link between type ids and classes, so a new command type needs a case here or its id
 * yields null.
 */
#include "Cmd.h"
#include "FileCommands.h"
#include "GenerateFileCommand.h"
#include "JumpCommands.h"
#include "LoopCommands.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "RegistryCommand.h"
#include "SetCardVarCommand.h"
#include "ShellCommand.h"
#include "VaultFileCommands.h"
#include "WaitCommand.h"

// The caller owns the returned command, while owner is passed on as a plain pointer to its
// constructor. The object holds only its defaults; its fields are filled afterwards, for instance
// by Serialize. An unknown id gives null instead of an exception, so the result must be tested
// before use.
std::unique_ptr<Cmd> Cmd::Create(unsigned typeId, Action* owner) {
    switch (typeId) {
        case TypeEditBox:
            return std::make_unique<CmdEditBox>(owner);
        case TypeLabel:
            return std::make_unique<CmdLabel>(owner);
        case TypeOkMsgBox:
            return std::make_unique<CmdOkMsgBox>(owner);
        case TypeAllDocuments:
            return std::make_unique<CmdAllDocuments>(owner);
        case TypeEndAllDocuments:
            return std::make_unique<CmdEndAllDocuments>(owner);
        case TypeComboBox:
            return std::make_unique<CmdComboBox>(owner);
        case TypeYesNoBox:
            return std::make_unique<CmdYesNoBox>(owner);
        case TypeJump:
            return std::make_unique<CmdJump>(owner);
        case TypeRegistry:
            return std::make_unique<CmdRegistry>(owner);
        case TypeWait:
            return std::make_unique<CmdWait>(owner);
        case TypeDeleteFile:
            return std::make_unique<CmdDeleteFile>(owner);
        case TypeShell:
            return std::make_unique<CmdShell>(owner);
        case TypeGenerateFile:
            return std::make_unique<CmdGenerateFile>(owner);
        case TypeCreateFolder:
            return std::make_unique<CmdCreateFolder>(owner);
        case TypeMoveFolder:
            return std::make_unique<CmdMoveFolder>(owner);
        case TypeMoveFile:
            return std::make_unique<CmdMoveFile>(owner);
        case TypeLockFile:
            return std::make_unique<CmdLockFile>(owner);
        // Despite the name, this is the check-in command. Its Serialize depends on the record's
        // version, so when reading, SetLoadedVersion has to be called on the new object first;
        // until then it holds Action::kRecordVersion.
        case TypeUnlockFile:
            return std::make_unique<CmdUnlockFile>(owner);
        case TypeCopyFile:
            return std::make_unique<CmdCopyFile>(owner);
        case TypeAllConfigs:
            return std::make_unique<CmdAllConfigs>(owner);
        case TypeEndAllConfigs:
            return std::make_unique<CmdEndAllConfigs>(owner);
        case TypeCancel:
            return std::make_unique<CmdCancel>(owner);
        case TypeGetFile:
            return std::make_unique<CmdGetFile>(owner);
        case TypeSendMsg:
            return std::make_unique<CmdSendMsg>(owner);
        case TypeSetCardVar:
            return std::make_unique<CmdSetCardVar>(owner);
        default:
            return nullptr;  // 0 is the variables editor, which is never stored
    }
}
