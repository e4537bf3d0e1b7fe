// The message commands: an OK message box with a text for the person who runs the action, and
// a vault message with a subject and a text to chosen vault users and groups.
#pragma once
#include <vector>

#include "Cmd.h"

class CmdOkMsgBox : public Cmd {
  public:
    explicit CmdOkMsgBox(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the message (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* message);
    CString GetMessageText() const { return message_; }
    // The message on one line: every line feed, then every carriage return, becomes a blank.
    CString BuildText() const;

  private:
    CString message_;
};

class CmdSendMsg : public Cmd {
  public:
    explicit CmdSendMsg(Action* owner);
    bool Edit(HWND parent) override;
    // Reading appends the stored names to the two lists.
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    void Set(std::vector<CString> users, std::vector<CString> groups, const wchar_t* subject,
             const wchar_t* message);
    const std::vector<CString>& GetUsers() const { return users_; }
    const std::vector<CString>& GetGroups() const { return groups_; }
    CString GetSubject() const { return subject_; }
    CString GetMessageText() const { return message_; }
    // The subject immediately followed by the message.
    CString BuildText() const { return subject_ + message_; }

  private:
    std::vector<CString> users_;
    std::vector<CString> groups_;
    CString subject_;
    CString message_;
};
