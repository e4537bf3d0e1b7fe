#include "OmvarRegistry.h"

#include "Registry.h"

namespace OmvarRegistry {

bool ReadString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, CString* text) {
    Registry key;
    if (!key.Open(root, subKey, KEY_QUERY_VALUE, false)) return false;
    CString value;
    if (!key.GetString(valueName, value)) return false;
    *text = value;
    return true;
}

}  // namespace OmvarRegistry
