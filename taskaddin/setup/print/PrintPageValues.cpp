/*
 * Reads task values in a requested type and reports host errors.
 */
#include "PrintPageValues.h"

#include "ErrorMessages.h"
#include "TaskDialog.h"

HRESULT ReadValueAs(IVdxTaskProperties* task, const wchar_t* name, VARTYPE type, _variant_t& value) {
    // Callers reuse one variant across reads, so the previous value is released first.
    value.Clear();
    const HRESULT hr = task->GetValue(_bstr_t(name), &value);
    if (hr == S_OK && V_VT(&value) != type) value.ChangeType(type);
    return hr;
}

void ShowHostError(HWND owner, HRESULT hr) {
    ::MessageBoxW(owner, GetVaultErrorText(hr), SetupMessageCaption(), MB_OK | MB_ICONERROR);
}
