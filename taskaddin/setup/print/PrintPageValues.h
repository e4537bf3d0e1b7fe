// What the print pages share: reading a task value in the type the page keeps, and telling the
// user of a failed host call.
#pragma once
#include <comdef.h>
#include <windows.h>

#include "vdx.h"

// Reads the value into `value` and, on S_OK, converts it to `type` (a value that does not convert
// is raised). The host's answer is returned: S_FALSE for an absent value, which stays empty.
HRESULT ReadValueAs(IVdxTaskProperties* task, const wchar_t* name, VARTYPE type, _variant_t& value);

// The vault's message for the code, in a message box of the setup over `owner`.
void ShowHostError(HWND owner, HRESULT hr);
