#include "VaultErrorText.h"

#include <comutil.h>

namespace {

CString CodeText(HRESULT code) {
    CString text;
    text.Format(L"0x%08X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

CString GetVaultErrorText(HRESULT code, IVdxVault5* vault) {
    if (!vault) return CodeText(code);
    _bstr_t name;
    _bstr_t description;
    if (vault->GetErrorNameAndDescription(code, name.GetAddress(), description.GetAddress()) != S_OK)
        return CodeText(code);
    if (description.length() > 0) return CString(description);
    if (name.length() > 0) return CString(name);
    return CodeText(code);
}
