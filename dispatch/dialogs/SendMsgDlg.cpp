/*
 * Edits a message and its recipients, with groups and users in one multiple-selection list box. A
 * prefix in front of each name tells the two kinds apart: it is added when the list is filled and
 * stripped when OK reads the selection back. Opening the dialog selects the names chosen earlier
 * and drops those that no longer exist. The OK button is enabled according to whether a recipient
 * is selected.
 */
#include "SendMsgDlg.h"

#include <algorithm>

#include "DataExchange.h"
#include "FlowEditorIds.h"
#include "Texts.h"

namespace {

// Left returns the whole text when it is shorter than the prefix, so a short text simply compares
// unequal.
bool StartsWith(const CString& text, const CString& prefix) { return text.Left(prefix.GetLength()) == prefix; }

// The entry of exactly that text (the list box's own search ignores case), or -1.
int FindExact(const CListBox& list, const CString& text) {
    CString entry;
    for (int k = 0; k < list.GetCount(); ++k) {
        list.GetText(k, entry);
        if (entry == text) return k;
    }
    return -1;
}

}  // namespace

SendMsgDlg::SendMsgDlg(std::vector<CString>& chosenUsers, std::vector<CString>& chosenGroups,
                       const std::vector<CString>& allUsers, const std::vector<CString>& allGroups,
                       const wchar_t* subject, const wchar_t* message, CWnd* parent)
    : CDispatchDialog(IDD_SEND_MESSAGE_EDITOR, parent),
      chosenUsers_(chosenUsers),
      chosenGroups_(chosenGroups),
      allUsers_(allUsers),
      allGroups_(allGroups),
      subject_(subject),
      message_(message) {
    MapCommand(IDC_SEND_RECIPIENTS, LBN_SELCHANGE, &SendMsgDlg::OnSelectionChanged);
}

void SendMsgDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SEND_RECIPIENTS, recipients_);
    DDX_Text(dx, IDC_SEND_SUBJECT, subject_);
    DDX_Text(dx, IDC_SEND_MESSAGE, message_);
}

BOOL SendMsgDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"SendMsgDlg", 1);
    // The prefixes are kept as members because OnOK must strip exactly the text put in front here.
    groupPrefix_ = DispatchText(424, L"Group:");
    userPrefix_ = DispatchText(423, L"User:");
    // Both results are stored first: calling ListAndSelect inside the || would skip listing the
    // users whenever a group was selected.
    const bool groupChosen = ListAndSelect(groupPrefix_, allGroups_, chosenGroups_);
    const bool userChosen = ListAndSelect(userPrefix_, allUsers_, chosenUsers_);
    EnableOk(groupChosen || userChosen);
    return TRUE;
}

// Adds all the names, then goes through the chosen ones. With all = {B, C} and chosen = {A, B} it
// lists B and C, erases A, selects B and returns true.
bool SendMsgDlg::ListAndSelect(const CString& prefix, const std::vector<CString>& all, std::vector<CString>& chosen) {
    for (const CString& name : all) recipients_.AddString(prefix + name);
    bool selected = false;
    std::erase_if(chosen, [&](const CString& name) {
        if (std::find(all.begin(), all.end(), name) == all.end()) return true;
        const int entry = FindExact(recipients_, prefix + name);
        if (entry >= 0) recipients_.SetSel(entry, TRUE);
        selected = true;
        return false;
    });
    return selected;
}

void SendMsgDlg::OnSelectionChanged() { EnableOk(recipients_.GetSelCount() > 0); }

void SendMsgDlg::EnableOk(bool enable) { ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), enable); }

// A name may hold a colon, so the kind of an entry is told by its prefix at the start: a user
// "Group:X" is listed as "User:Group:X" and must not become a group.
void SendMsgDlg::OnOK() {
    // Comes before the clearing, so a failed transfer leaves the earlier choice intact.
    if (!UpdateData(TRUE)) return;
    chosenUsers_.clear();
    chosenGroups_.clear();
    CString entry;
    for (int k = 0; k < recipients_.GetCount(); ++k) {
        // GetSel gives 0 for an unselected entry and a negative value on error; both are passed
        // over.
        if (recipients_.GetSel(k) <= 0) continue;
        recipients_.GetText(k, entry);
        if (StartsWith(entry, groupPrefix_))
            chosenGroups_.push_back(entry.Mid(groupPrefix_.GetLength()));
        else if (StartsWith(entry, userPrefix_))
            chosenUsers_.push_back(entry.Mid(userPrefix_.GetLength()));
    }
    EndLocalisedDialog(IDOK);
}
