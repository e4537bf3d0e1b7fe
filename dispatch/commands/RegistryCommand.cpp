#include "RegistryCommand.h"

#include <cwchar>

#include "CommandFields.h"
#include "MakerLibraries.h"
#include "OmvarRegistry.h"
#include "TextFieldsDlg.h"
#include "Texts.h"
#include "VarHandler.h"

CmdRegistry::CmdRegistry(Action* owner)
    : Cmd(TypeRegistry, owner, DispatchText(42, L"Write registry value"),
          DispatchText(43, L"Writes a value to the windows registry")) {}

bool CmdRegistry::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CRegistryDlg dialog(keyPath_, value_, valueType_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.KeyPath(), dialog.Value(), dialog.valueType);
    return true;
}

void CmdRegistry::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, keyPath_, value_, valueType_);
}

bool CmdRegistry::Run(ActionData* context) {
    // The administrator's text decides where the root, the key and the value name end: the split
    // is taken before anything is expanded, and each part is expanded on its own, so that a
    // value with a backslash stays inside its part and no value picks the root key.
    HKEY root = nullptr;
    CString subKey, valueName;
    const bool knownRoot = VarHandler::SplitRegistryPath(keyPath_, &root, &subKey, &valueName);
    // Everything is expanded even for an unknown root: a reference may draw a serial number.
    VarHandler variables(context);
    subKey = variables.ExpandString(subKey, false);
    valueName = variables.ExpandString(valueName, false);
    const CString value = variables.ExpandString(value_, false);
    if (!knownRoot) return false;
    // What the registry answers is not looked at: a refused write ends the command quietly.
    switch (valueType_) {
        case ValueTypeString:
            OmvarRegistry::WriteString(root, subKey, valueName, value);
            break;
        case ValueTypeDword:
            // As the C runtime reads a number: leading blanks, a sign, digits up to the first
            // other character; 0 without digits.
            OmvarRegistry::WriteDWORD(root, subKey, valueName,
                                      static_cast<DWORD>(std::wcstol(value, nullptr, 10)));
            break;
        default:
            break;  // Binary and no type chosen write nothing
    }
    return true;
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
