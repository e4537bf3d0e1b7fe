// The message text of a failed host call, as the add-in's message boxes show it.
#pragma once
#include <windows.h>

#include "CString.h"
#include "vdx.h"

// The vault's own description of the code when the vault is given and knows it, else the code
// as "0x%08X". Never fails.
CString GetVaultErrorText(HRESULT code, IVdxVault5* vault = nullptr);
