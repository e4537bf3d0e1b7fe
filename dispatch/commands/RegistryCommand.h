// The registry command writes one value, a text or a 32-bit number, under a key path of root
// key name, subkey and value name, with variable references expanded in the path and the value.
// The root key name is taken as written (HKEY_CURRENT_USER and the other four in full, any letter
// case); the subkey and the value name are expanded each on its own, so what a reference brings
// in stays in its part. An unknown root writes nothing (Run answers false); a write that the
// registry refuses is not reported. Neither shows a message.
#pragma once
#include "Cmd.h"

class CmdRegistry : public Cmd {
  public:
    enum ValueType : unsigned {
        ValueTypeString = 0,
        ValueTypeBinary = 1,  // shown, but never written
        ValueTypeDword = 2,
        ValueTypeNone = 3,  // a new command
    };

    explicit CmdRegistry(Action* owner);
    bool Edit(HWND parent) override;
    void Serialize(CArchive& archive) override;
    bool Run(ActionData* context) override;

    // Sets the fields (the editor's OK) and rebuilds the list text.
    void Set(const wchar_t* keyPath, const wchar_t* value, unsigned valueType);
    CString GetKeyPath() const { return keyPath_; }
    CString GetValue() const { return value_; }
    unsigned GetValueType() const { return valueType_; }
    // key path + " : " + value + the type's suffix (" (String)", " (Binary)", " (DWORD)"; none
    // for any other type).
    CString BuildText() const;

  private:
    CString keyPath_;
    CString value_;
    unsigned valueType_ = ValueTypeNone;
};
