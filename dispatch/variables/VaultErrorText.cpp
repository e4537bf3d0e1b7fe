/*
 * Forwards to the one-argument GetVaultErrorText and ignores the vault argument.
 */
#include "VaultErrorText.h"

CString GetVaultErrorText(HRESULT code, IVdxVault5*) {
    return CString(static_cast<const wchar_t*>(GetVaultErrorText(code)));
}
