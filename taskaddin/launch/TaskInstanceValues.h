// The launch dialogs' reads of the task instance's values, forgiving as a launch must be: a value
// that is missing, empty or of no usable type reads as the default, so that a task set up by an
// older setup still launches.
#pragma once
#include <comdef.h>
#include <windows.h>

#include <string>

#include "vdx.h"

// A task value as a number: the default when the value cannot be read, is empty or does not
// convert to a number. Booleans come as 0 or -1; other number types are converted, never cut to
// their low bits.
inline long ReadTaskInt(const wchar_t* name, IVdxTaskInstance* task, long defaultValue) {
    if (!task) return defaultValue;
    _variant_t value;
    if (FAILED(task->GetValue(_bstr_t(name), &value)) || value.vt == VT_EMPTY) return defaultValue;
    if (value.vt == VT_I4) return value.lVal;
    if (FAILED(VariantChangeType(&value, &value, 0, VT_I4))) return defaultValue;
    return value.lVal;
}

// A task value as text: empty when it cannot be read, is empty or does not convert.
inline std::wstring ReadTaskText(const wchar_t* name, IVdxTaskInstance* task) {
    if (!task) return {};
    _variant_t value;
    if (FAILED(task->GetValue(_bstr_t(name), &value)) || value.vt == VT_EMPTY) return {};
    if (FAILED(VariantChangeType(&value, &value, 0, VT_BSTR)) || !value.bstrVal) return {};
    return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}
