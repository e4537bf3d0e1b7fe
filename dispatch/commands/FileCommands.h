// The file and folder commands work on paths with variable references: copy a file on the disk
// or into a vault folder, delete a file from the disk or from the vault, create a folder in the
// vault or on the disk.
#pragma once
#include "Cmd.h"

class CmdCopyFile : public Cmd {
  public:
    explicit CmdCopyFile(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* source, const wchar_t* target);
    CString GetSource() const { return source_; }
    CString GetTarget() const { return target_; }
    // source + " => " + target.
    CString BuildText() const { return source_ + L" => " + target_; }

  private:
    CString source_;
    CString target_;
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

class CmdCreateFolder : public Cmd {
  public:
    explicit CmdCreateFolder(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    void Set(const wchar_t* path);
    CString GetPath() const { return path_; }
    // The folder path.
    CString BuildText() const { return path_; }

  private:
    CString path_;
};
