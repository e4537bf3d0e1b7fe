// The check-in command: checks a file of the vault in with a comment, both given as texts with
// variable references. A file that is not checked out is passed over without a word; a failing
// vault call is told in a message box and the action goes on.
#pragma once
#include "Action.h"
#include "Cmd.h"

// Records older than version 1700 lack the overwrite option; the action reader tells the command
// the record's version before it reads itself.
class CmdUnlockFile : public Cmd {
  public:
    static constexpr unsigned kFirstVersionWithOverwrite = 1700;
    // The check-in flags: the file's checked-out references go in with it.
    static constexpr long kCheckInFlags = 0x228;
    // Added when the local copy replaces the latest version instead of becoming a new one.
    static constexpr long kOverwriteFlag = 0x40;

    explicit CmdUnlockFile(Action* owner);
    bool Edit(HWND parent) override;
    // Writes all three fields; reads the overwrite option only from records of version 1700 or
    // later, else it stays false.
    void Serialize(CArchive& archive) override;
    // Always true: a failure is shown to the user and the action goes on.
    bool Run(ActionData* context) override;

    void Set(const wchar_t* file, const wchar_t* comment, bool overwrite);
    CString GetFile() const { return file_; }
    CString GetComment() const { return comment_; }
    // Overwrite the latest version instead of adding a new one.
    bool GetOverwrite() const { return overwrite_; }
    // The file.
    CString BuildText() const { return file_; }

    unsigned GetLoadedVersion() const { return loadedVersion_; }
    void SetLoadedVersion(unsigned version) { loadedVersion_ = version; }

  private:
    long Flags() const { return kCheckInFlags | (overwrite_ ? kOverwriteFlag : 0); }

    CString file_;
    CString comment_;
    bool overwrite_ = false;
    unsigned loadedVersion_ = Action::kRecordVersion;
};
