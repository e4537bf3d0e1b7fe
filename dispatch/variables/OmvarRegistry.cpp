/*
 * Wraps single registry reads and writes, each with a key object of its own that lives for just
 * one call.
 */
#include "OmvarRegistry.h"

#include "Registry.h"

namespace OmvarRegistry {

bool ReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString* text) {
    Registry key;
    if (!key.Open(root, subKey, KEY_QUERY_VALUE, false)) return false;
    // Read into a local first, so the caller's text keeps its old content when the read fails.
    CString value;
    if (!key.GetString(valueName, value)) return false;
    *text = value;
    return true;
}

bool WriteString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text) {
    Registry key;
    return key.Open(root, subKey, KEY_SET_VALUE, true) && key.SetString(valueName, text);
}

bool WriteDWORD(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD number) {
    Registry key;
    if (!key.Open(root, subKey, KEY_SET_VALUE, true)) return false;
    // The number goes in as its raw bytes, so type and size must stay REG_DWORD and four.
    return RegSetValueExW(key.Key(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number) == ERROR_SUCCESS;
}

}  // namespace OmvarRegistry
