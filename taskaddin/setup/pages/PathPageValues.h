// Stored task values as the path pages show them: a value of another type than the one written
// is converted, and a value that does not convert is raised (_com_error), so that a load stops
// there instead of showing something else.
#pragma once
#include <comdef.h>
#include <windows.h>

#include "CString.h"

inline _variant_t ConvertedValue(const VARIANT& value, VARTYPE type) {
    if (value.vt == type) return _variant_t(value);
    _variant_t result;
    const HRESULT hr = VariantChangeType(&result, const_cast<VARIANT*>(&value), 0, type);
    if (FAILED(hr)) _com_issue_error(hr);
    return result;
}

// The whole text, of any length.
inline CString TextOfValue(const VARIANT& value) {
    const _variant_t text = ConvertedValue(value, VT_BSTR);
    return text.bstrVal ? CString(text.bstrVal, static_cast<int>(SysStringLen(text.bstrVal))) : CString();
}

inline bool BoolOfValue(const VARIANT& value) {
    return ConvertedValue(value, VT_BOOL).boolVal != VARIANT_FALSE;
}

inline long LongOfValue(const VARIANT& value) { return ConvertedValue(value, VT_I4).lVal; }
