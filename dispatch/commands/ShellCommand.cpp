#include "ShellCommand.h"

#include "CommandFields.h"
#include "Texts.h"

CmdShell::CmdShell(Action* owner)
    : Cmd(TypeShell, owner, DispatchText(65, L"Shell Execute"), DispatchText(66, L"Execute with shell")) {}

bool CmdShell::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdShell::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, verb_, file_, parameters_, wait_);
    if (archive.IsStoring() || loadedVersion_ >= kFirstVersionWithMode) SerializeFields(archive, mode_);
}

bool CmdShell::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdShell::Set(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool wait,
                   unsigned mode) {
    verb_ = verb;
    file_ = file;
    parameters_ = parameters;
    wait_ = wait ? 1 : 0;
    mode_ = mode;
    SetText(BuildText());
}
