// The vault client's registry keys as the tests set them up. Other test programs use the same
// keys (the client_registry lock keeps them apart), so every fixture starts and ends without them.
#pragma once
#include <windows.h>

#include <string>

#include "Registry.h"

namespace client_keys {

inline const wchar_t kPath[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";

// Both roots in both views; HKEY_CURRENT_USER has one view, asking twice does no harm.
inline void DeleteAll() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            Registry key;
            if (key.Open(root, kPath, KEY_ALL_ACCESS | view, false)) RegDeleteTreeW(key.Key(), nullptr);
            RegDeleteKeyExW(root, kPath, view, 0);
        }
    }
}

inline std::wstring KeyPath(const wchar_t* subKey) {
    return subKey ? std::wstring(kPath) + L"\\" + subKey : std::wstring(kPath);
}

// view 0 is the process's own view, the one SettingsLight's user and machine keys see; the key is
// created when missing.
inline LONG WriteRaw(HKEY root, REGSAM view, const wchar_t* subKey, const wchar_t* name, DWORD type,
                     const void* data, DWORD size) {
    Registry key;
    if (!key.Open(root, KeyPath(subKey).c_str(), KEY_SET_VALUE | view, true)) return key.LastError();
    return RegSetValueExW(key.Key(), name, 0, type, static_cast<const BYTE*>(data), size);
}

inline LONG WriteText(HKEY root, REGSAM view, const wchar_t* subKey, const wchar_t* name,
                      const wchar_t* text) {
    return WriteRaw(root, view, subKey, name, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

// The text of a REG_SZ value, or "<missing>".
inline std::wstring ReadText(HKEY root, REGSAM view, const wchar_t* subKey, const wchar_t* name) {
    Registry key;
    CString text;
    if (!key.Open(root, KeyPath(subKey).c_str(), KEY_QUERY_VALUE | view, false) ||
        !key.GetString(name, text)) {
        return L"<missing>";
    }
    return text.GetString();
}

}  // namespace client_keys
