#include "VaultFileCommands.h"

#include "CommandFields.h"
#include "Texts.h"

// --- CmdGetFile

CmdGetFile::CmdGetFile(Action* owner) : Cmd(TypeGetFile, owner, DispatchText(140, L"Get file"), CString()) {}

bool CmdGetFile::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdGetFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, path_);
    SerializeFlag(archive, refreshOlder_);
}

bool CmdGetFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdGetFile::Set(const wchar_t* path, bool refreshOlder) {
    path_ = path;
    refreshOlder_ = refreshOlder;
    SetText(BuildText());
}

// --- CmdLockFile

CmdLockFile::CmdLockFile(Action* owner) : PathCmd(TypeLockFile, owner, DispatchText(103, L"Check out file")) {}

bool CmdLockFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

// --- CmdMoveFile

CmdMoveFile::CmdMoveFile(Action* owner)
    : SourceTargetCmd(TypeMoveFile, owner, DispatchText(98, L"Move file"), L" -> ") {}

bool CmdMoveFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

// --- CmdMoveFolder

CmdMoveFolder::CmdMoveFolder(Action* owner)
    : SourceTargetCmd(TypeMoveFolder, owner, DispatchText(96, L"Move folder"), L" -> ") {}

bool CmdMoveFolder::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}
