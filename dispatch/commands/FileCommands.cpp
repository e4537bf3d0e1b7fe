#include "FileCommands.h"

#include "CommandFields.h"
#include "Texts.h"

// --- CmdCopyFile

CmdCopyFile::CmdCopyFile(Action* owner)
    : SourceTargetCmd(TypeCopyFile, owner, DispatchText(108, L"Copy file"), L" => ") {}

bool CmdCopyFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

// --- CmdDeleteFile

CmdDeleteFile::CmdDeleteFile(Action* owner)
    : Cmd(TypeDeleteFile, owner, DispatchText(23, L"Delete file"), DispatchText(24, L"Deletes a file")) {}

bool CmdDeleteFile::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdDeleteFile::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, path_);
    SerializeFlag(archive, fromVault_);
}

bool CmdDeleteFile::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdDeleteFile::Set(const wchar_t* path, bool fromVault) {
    path_ = path;
    fromVault_ = fromVault;
    SetText(BuildText());
}

CString CmdDeleteFile::BuildText() const {
    CString text = DispatchText(25, L"DELETE ") + path_;
    if (fromVault_) text += DispatchText(113, L" FROM_VAULT");
    return text;
}

// --- CmdCreateFolder

CmdCreateFolder::CmdCreateFolder(Action* owner)
    : PathCmd(TypeCreateFolder, owner, DispatchText(94, L"Create folder")) {}

bool CmdCreateFolder::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}
