// SendMsgDlg: the recipients, subject and text of a send-message command. The recipient list
// holds "Group:" + name for every group and "User:" + name for every user of the vault. The
// command's lists of chosen names are changed in place: names the vault no longer has leave them
// as the dialog opens, and OK replaces them by the selection. OK needs a recipient. Make it only
// once StringLibraryReady().
#pragma once
#include <vector>

#include "CString.h"
#include "Controls.h"
#include "DispatchDialog.h"

class SendMsgDlg : public CDispatchDialog {
  public:
    SendMsgDlg(std::vector<CString>& chosenUsers, std::vector<CString>& chosenGroups,
               const std::vector<CString>& allUsers, const std::vector<CString>& allGroups, const wchar_t* subject,
               const wchar_t* message, CWnd* parent = nullptr);

    CString GetMessageText() const { return message_; }
    CString GetSubject() const { return subject_; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    // Lists prefix + name for every name of `all` and selects those of `chosen`, which loses the
    // names that `all` lacks. Whether one was selected.
    bool ListAndSelect(const CString& prefix, const std::vector<CString>& all, std::vector<CString>& chosen);
    void OnSelectionChanged();
    void EnableOk(bool enable);

    std::vector<CString>& chosenUsers_;
    std::vector<CString>& chosenGroups_;
    const std::vector<CString>& allUsers_;
    const std::vector<CString>& allGroups_;
    CString subject_;
    CString message_;
    CString userPrefix_;
    CString groupPrefix_;
    CListBox recipients_;
};
