// The file and folder commands work on paths with variable references: copy a file on the disk
// or into a vault folder, delete a file from the disk or from the vault, create a folder in the
// vault or on the disk. Moving files and folders is among the vault file commands
// (VaultFileCommands.h). The paths are expanded as ConfinedPath.h says: a path into which a value
// brings a way out of it is refused, and the command does nothing.
#pragma once
#include "Cmd.h"
#include "PathCommands.h"

class CmdCopyFile : public SourceTargetCmd {
  public:
    explicit CmdCopyFile(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};

class CmdDeleteFile : public Cmd {
  public:
    explicit CmdDeleteFile(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    void Set(const wchar_t* path, bool fromVault);
    CString GetPath() const { return path_; }
    bool GetFromVault() const { return fromVault_; }
    // "DELETE " + path, then " FROM_VAULT" when the file goes from the vault.
    CString BuildText() const;

  private:
    CString path_;
    bool fromVault_ = false;
};

class CmdCreateFolder : public PathCmd {
  public:
    explicit CmdCreateFolder(Action* owner);
    bool Edit(HWND parent) override;
    bool Run(ActionData* context) override;
};
