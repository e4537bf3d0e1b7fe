// The vault file commands act on single files and folders named by paths with variable
// references: get the latest version of a file, check a file out or in, move or rename a file
// (in the vault, or on the disk outside it) and move a folder on the disk.
#pragma once
#include "Action.h"
#include "Cmd.h"
#include "PathCommands.h"

class CmdGetFile : public Cmd {
  public:
    explicit CmdGetFile(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text. refreshOlder: get the latest
    // version also over an older local copy, not only when the local copy is missing.
    void Set(const wchar_t* path, bool refreshOlder);
    CString GetPath() const { return path_; }
    bool GetRefreshOlder() const { return refreshOlder_; }
    // The path.
    CString BuildText() const { return path_; }

  private:
    CString path_;
    bool refreshOlder_ = false;
};

class CmdLockFile : public PathCmd {
  public:
    explicit CmdLockFile(Action* owner);
    bool Run(ActionData* context) override;
};

class CmdMoveFile : public SourceTargetCmd {
  public:
    explicit CmdMoveFile(Action* owner);
    bool Run(ActionData* context) override;
};

class CmdMoveFolder : public SourceTargetCmd {
  public:
    explicit CmdMoveFolder(Action* owner);
    bool Run(ActionData* context) override;
};

// The check-in command. Records older than version 1700 lack its overwrite option; the action
// reader tells it the record's version before it reads itself.
class CmdUnlockFile : public Cmd {
  public:
    static constexpr unsigned kFirstVersionWithOverwrite = 1700;

    explicit CmdUnlockFile(Action* owner);
    bool Edit(HWND parent) override;
    // Writes all three fields; reads the overwrite option only from records of version 1700 or
    // later, else it stays false.
    void Serialize(CArchive& archive) override;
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
    CString file_;
    CString comment_;
    bool overwrite_ = false;
    unsigned loadedVersion_ = Action::kRecordVersion;
};
