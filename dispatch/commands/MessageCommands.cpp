/*
 * Runs and edits a plain message box and a vault message. Both commands keep raw text in their
 * fields and derive the list text from it, so a change of fields is followed by
 * SetText(BuildText()). The box expands its text through a VarHandler at each run. The vault
 * message is sent by name: Run looks up every stored group, then every stored user, through the
 * vault's user manager, turns the names into ids and sends to those. Its editor first reads the
 * vault's current names through the same interface.
 */
#include "MessageCommands.h"

#include <comdef.h>

#include <exception>
#include <utility>

#include "ActionData.h"
#include "CommandFields.h"
#include "Exceptions.h"
#include "MakerLibraries.h"
#include "SafeArray.h"
#include "SendMsgDlg.h"
#include "TextFieldsDlg.h"
#include "Texts.h"
#include "VarHandler.h"
#include "VaultErrorText.h"

// --- CmdOkMsgBox

CmdOkMsgBox::CmdOkMsgBox(Action* owner)
    : Cmd(TypeOkMsgBox, owner, DispatchText(40, L"OK MessageBox"),
          DispatchText(41, L"User defined MessageBox")) {}

bool CmdOkMsgBox::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    COKMsgBoxDlg dialog(message_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.Message());
    return true;
}

// Serves reading and writing alike. The base part comes first, and the field order is the stored
// format.
void CmdOkMsgBox::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, message_);
}

bool CmdOkMsgBox::Run(ActionData* context) {
    VarHandler variables(context);
    // Expansion happens here rather than in Edit, so inside a loop each pass shows the values of
    // that moment. Without a context the box has no owner window.
    ShowMessage(context ? context->parentWindow : nullptr, variables.ExpandString(message_, false),
                kDispatchCaption, MB_OK);
    return true;
}

// The field is set before SetText because BuildText reads it.
void CmdOkMsgBox::Set(const wchar_t* message) {
    message_ = message;
    SetText(BuildText());
}

// Works on a copy, so the stored message keeps its line breaks. Each character is replaced on its
// own: "a\r\nb" becomes "a", two blanks, "b".
CString CmdOkMsgBox::BuildText() const {
    CString text = message_;
    text.Replace(L'\n', L' ');
    text.Replace(L'\r', L' ');
    return text;
}

// --- CmdSendMsg

CmdSendMsg::CmdSendMsg(Action* owner)
    : Cmd(TypeSendMsg, owner, DispatchText(156, L"Send Message"), CString()) {}

namespace {

// The user or group names of the vault.
HRESULT ReadNames(IVdxUserMgr* users, bool groups, std::vector<CString>& names) {
    SafeArray<BSTR> array;
    const HRESULT hr = groups ? users->GetGroupNames(SafeArray<BSTR>::OutParam(array))
                              : users->GetUserNames(SafeArray<BSTR>::OutParam(array));
    // A successful call that yields no array counts as an empty list: hr is then a success code
    // and names stays as it was.
    if (FAILED(hr) || !array.Data()) return hr;
    // A null BSTR becomes an empty name, so names gains exactly one entry per array element.
    for (LONG k = 0; k < array.Count(); ++k) names.emplace_back(array[k] ? array[k] : L"");
    return S_OK;
}

HRESULT ReadAllNames(IVdxVault5* vault, std::vector<CString>& users, std::vector<CString>& groups) {
    if (!vault) return E_POINTER;
    ComPtr<IVdxUserMgr> manager;
    HRESULT hr = vault->QueryInterface(__uuidof(IVdxUserMgr), reinterpret_cast<void**>(&manager));
    if (FAILED(hr)) return hr;
    // A success code with a null interface is turned into an error, so that ReadNames never gets a
    // null manager.
    if (!manager) return E_NOINTERFACE;
    // Users come first; if they cannot be read, the groups are not asked for and the caller sees
    // this error.
    if (FAILED(hr = ReadNames(manager, false, users))) return hr;
    return ReadNames(manager, true, groups);
}

}  // namespace

// Without the vault's names the editor would drop every chosen name: it is not opened then.
bool CmdSendMsg::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    std::vector<CString> allUsers, allGroups;
    const HRESULT hr = ReadAllNames(GetVault(), allUsers, allGroups);
    if (FAILED(hr)) {
        ShowMessage(parent, GetVaultErrorText(hr, GetVault()), kDispatchCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    SendMsgDlg dialog(users_, groups_, allUsers, allGroups, subject_, message_, CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    subject_ = dialog.GetSubject();
    message_ = dialog.GetMessageText();
    SetText(BuildText());
    return true;
}

void CmdSendMsg::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    // The subject, the message, the users and then the groups: this order is the stored format and
    // must be the same for reading and writing.
    SerializeFields(archive, subject_, message_);
    SerializeTextList(archive, users_);
    SerializeTextList(archive, groups_);
}

namespace {

// The vault delivers a message to user ids: a group's message goes to the ids of its members.
HRESULT SendToIds(IVdxUserMgr* users, SafeArray<long>& ids, const _bstr_t& subject, const _bstr_t& message) {
    // The call takes the address of a SAFEARRAY pointer, so it gets that of a local copy; the
    // array stays with the ids wrapper.
    SAFEARRAY* array = ids.Get();
    // No file or folder goes with the message.
    return users->SendUserMessage(&array, subject, message, 0, 0);
}

bool SendToGroup(IVdxUserMgr* users, const CString& name, const _bstr_t& subject, const _bstr_t& message) {
    ComPtr<IVdxGroup> group;
    // A name the vault does not hand out a group for is a failure, which ends the whole command in
    // Run.
    if (FAILED(users->GetGroupByName(_bstr_t(name.GetString()), &group)) || !group) return false;
    SafeArray<long> members;
    if (FAILED(group->GetMemberIds(SafeArray<long>::OutParam(members)))) return false;
    // A group without members has nobody to deliver to.
    if (members.Count() == 0) return true;
    return SUCCEEDED(SendToIds(users, members, subject, message));
}

bool SendToUser(IVdxUserMgr* users, const CString& name, const _bstr_t& subject, const _bstr_t& message) {
    ComPtr<IVdxUser> user;
    if (FAILED(users->GetUserByName(_bstr_t(name.GetString()), &user)) || !user) return false;
    long id = 0;
    if (FAILED(user->GetId(&id))) return false;
    // One user is sent as an array of one id, because SendToIds takes only arrays; VT_I4 matches
    // the 32-bit long.
    SafeArray<long> ids(VT_I4, 1);
    ids[0] = id;
    return SUCCEEDED(SendToIds(users, ids, subject, message));
}

}  // namespace

// The subject and the message go as stored, unexpanded. The first failure ends the command
// silently: what was sent stays sent, the remaining recipients get nothing.
bool CmdSendMsg::Run(ActionData* context) {
    // Checked before the context and the vault, so a command without recipients succeeds even when
    // neither is there.
    if (users_.empty() && groups_.empty()) return true;
    ComPtr<IVdxUserMgr> users;
    if (!context || !context->vault ||
        FAILED(context->vault->QueryInterface(__uuidof(IVdxUserMgr), reinterpret_cast<void**>(&users))) ||
        !users)
        return false;
    // Building a _bstr_t can throw _com_error when memory runs out; this and the other caught
    // exceptions become a plain false.
    try {
        const _bstr_t subject(subject_.GetString());
        const _bstr_t message(message_.GetString());
        // Each group and each user is a send of its own and ids are not compared between them: a
        // user named directly who is also in a chosen group is sent the message twice.
        for (const CString& group : groups_)
            if (!SendToGroup(users, group, subject, message)) return false;
        for (const CString& user : users_)
            if (!SendToUser(users, user, subject, message)) return false;
    } catch (const _com_error&) {
        return false;
    } catch (const CException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CmdSendMsg::Set(std::vector<CString> users, std::vector<CString> groups, const wchar_t* subject,
                     const wchar_t* message) {
    users_ = std::move(users);
    groups_ = std::move(groups);
    subject_ = subject;
    message_ = message;
    SetText(BuildText());
}
