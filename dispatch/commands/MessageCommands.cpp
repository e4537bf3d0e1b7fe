#include "MessageCommands.h"

#include <utility>

#include "CommandFields.h"
#include "Texts.h"

// --- CmdOkMsgBox

CmdOkMsgBox::CmdOkMsgBox(Action* owner)
    : Cmd(TypeOkMsgBox, owner, DispatchText(40, L"OK MessageBox"),
          DispatchText(41, L"User defined MessageBox")) {}

bool CmdOkMsgBox::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdOkMsgBox::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, message_);
}

bool CmdOkMsgBox::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdOkMsgBox::Set(const wchar_t* message) {
    message_ = message;
    SetText(BuildText());
}

CString CmdOkMsgBox::BuildText() const {
    CString text = message_;
    text.Replace(L'\n', L' ');
    text.Replace(L'\r', L' ');
    return text;
}

// --- CmdSendMsg

CmdSendMsg::CmdSendMsg(Action* owner)
    : Cmd(TypeSendMsg, owner, DispatchText(156, L"Send Message"), CString()) {}

bool CmdSendMsg::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdSendMsg::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, subject_, message_);
    SerializeTextList(archive, users_);
    SerializeTextList(archive, groups_);
}

bool CmdSendMsg::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdSendMsg::Set(std::vector<CString> users, std::vector<CString> groups, const wchar_t* subject,
                     const wchar_t* message) {
    users_ = std::move(users);
    groups_ = std::move(groups);
    subject_ = subject;
    message_ = message;
    SetText(BuildText());
}
