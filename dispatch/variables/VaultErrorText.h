// The message text of a failed host call, as the add-in's message boxes show it.
#pragma once
#include <windows.h>

#include "CString.h"
#include "ErrorMessages.h"
#include "vdx.h"

// The message of the code as both add-ins give it (ErrorMessages.h): the vault itself is not
// asked, the client's string component holds the texts. Reports no failure of its own.
CString GetVaultErrorText(HRESULT code, IVdxVault5* vault);
