// The vault file commands act on single files and folders named by paths with variable
// references: get the latest version of a file, check a file out or in, move or rename a file
// (in the vault, or on the disk outside it) and move a folder on the disk. The move paths are
// expanded as ConfinedPath.h says.
#pragma once
#include "Action.h"
#include "CheckInCommand.h"  // the check-in, in a file of its own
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
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};

class CmdMoveFile : public SourceTargetCmd {
  public:
    explicit CmdMoveFile(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};

class CmdMoveFolder : public SourceTargetCmd {
  public:
    explicit CmdMoveFolder(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};
