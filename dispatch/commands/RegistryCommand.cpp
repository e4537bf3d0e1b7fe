#include "RegistryCommand.h"

#include "CommandFields.h"
#include "Texts.h"

CmdRegistry::CmdRegistry(Action* owner)
    : Cmd(TypeRegistry, owner, DispatchText(42, L"Write registry value"),
          DispatchText(43, L"Writes a value to the windows registry")) {}

bool CmdRegistry::Edit(HWND) {
    return false;  // the editor comes with the command editors
}

void CmdRegistry::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, keyPath_, value_, valueType_);
}

bool CmdRegistry::Run(ActionData*) {
    return false;  // the run comes later; until then the command does nothing
}

void CmdRegistry::Set(const wchar_t* keyPath, const wchar_t* value, unsigned valueType) {
    keyPath_ = keyPath;
    value_ = value;
    valueType_ = valueType;
    SetText(BuildText());
}

CString CmdRegistry::BuildText() const {
    CString text = keyPath_ + L" : " + value_;
    switch (valueType_) {
        case ValueTypeString:
            text += DispatchText(44, L" (String)");
            break;
        case ValueTypeBinary:
            text += DispatchText(45, L" (Binary)");
            break;
        case ValueTypeDword:
            text += DispatchText(46, L" (DWORD)");
            break;
        default:
            break;
    }
    return text;
}
