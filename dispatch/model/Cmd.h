// Cmd: the base of every command of an action. A command has a type id, the list text that the
// action editor shows in its "Content" column, a display name and a description; its record in
// the action record is the u32 type id, the list text and the payload of its class.
//
// Commands are made by Cmd::Create from their type id (reading records, the editor's insert
// menu) and owned by their Action. The vault reference is set only while the action editor edits
// the command; running commands reach the vault through the run context.
#pragma once
#include <windows.h>

#include <memory>

#include "Archive.h"
#include "CString.h"
#include "ComPtr.h"
#include "vdx.h"

class Action;
class ActionData;

class Cmd {
  public:
    // The command types as they are stored. 0 is the variables editor, never stored.
    enum Type : unsigned {
        TypeSetVar = 0,
        TypeEditBox = 1,
        TypeLabel = 2,
        TypeOkMsgBox = 3,
        TypeAllDocuments = 4,
        TypeEndAllDocuments = 5,
        TypeComboBox = 6,
        TypeYesNoBox = 7,
        TypeJump = 8,
        TypeRegistry = 9,
        TypeWait = 10,
        TypeDeleteFile = 11,
        TypeShell = 12,
        TypeGenerateFile = 13,
        TypeCreateFolder = 14,
        TypeMoveFolder = 15,
        TypeMoveFile = 16,
        TypeLockFile = 17,
        TypeUnlockFile = 18,
        TypeCopyFile = 19,
        TypeAllConfigs = 20,
        TypeEndAllConfigs = 21,
        TypeCancel = 22,
        TypeGetFile = 23,
        TypeSendMsg = 24,
        TypeSetCardVar = 25,
    };
    static constexpr unsigned kLastType = TypeSetCardVar;

    // A new command of a stored type (1 to 25) with its defaults and no vault; null for any
    // other id.
    static std::unique_ptr<Cmd> Create(unsigned typeId, Action* owner);

    Cmd(unsigned type, Action* owner, CString name, CString description);
    Cmd(const Cmd&) = delete;
    Cmd& operator=(const Cmd&) = delete;
    virtual ~Cmd() = default;

    virtual CString GetName() const { return name_; }
    virtual CString GetDescription() const { return description_; }
    // Shows the command's editor; on OK stores its fields, rebuilds the list text and returns
    // true. Commands whose editor is not there yet answer false and change nothing.
    virtual bool Edit(HWND parent) = 0;
    // Storing writes the u32 type id and the list text; loading reads the list text only (the
    // action reader has read the type id). Subclasses call this first, then move their payload.
    virtual void Serialize(CArchive& archive);
    // Performs the command; the run engine ignores the result. Nothing may escape.
    virtual bool Run(ActionData* context) = 0;
    // Back to the state of no run (iteration state of the loop commands); called on every
    // command before each run of the action.
    virtual void Reset() {}

    unsigned GetType() const { return type_; }
    CString GetText() const { return text_; }
    void SetText(const wchar_t* text) { text_ = text; }
    bool IsRemoved() const { return removed_; }
    void SetRemoved(bool removed) { removed_ = removed; }
    Action* GetOwner() const { return owner_; }
    IVdxVault5* GetVault() const { return vault_; }
    void SetVault(IVdxVault5* vault) { vault_ = vault; }

  private:
    unsigned type_;
    CString text_;
    CString description_;
    CString name_;
    bool removed_ = false;
    Action* owner_;
    ComPtr<IVdxVault5> vault_;
};

// A u32 flag of a record: written as 1 or 0, read back as true exactly when it is 1.
void SerializeFlag(CArchive& archive, bool& flag);
