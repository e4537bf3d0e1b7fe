// A scratch key under HKCU\Software for registry-script tests, emptied before and after each
// test, and small readers that say what they found.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace scratch {

// One name per build, so that the 32-bit and 64-bit runs never share the key.
inline std::wstring Name() { return sizeof(void*) == 8 ? L"AtlRegistrarTests64" : L"AtlRegistrarTests32"; }

inline std::wstring Path(const std::wstring& relative = L"") {
    std::wstring path = L"Software\\" + Name();
    return relative.empty() ? path : path + L"\\" + relative;
}

struct Key {
    HKEY handle = nullptr;
    ~Key() {
        if (handle) RegCloseKey(handle);
    }
};

inline void Clear() {
    RegDeleteTreeW(HKEY_CURRENT_USER, Path().c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, Path().c_str());
}

inline bool Exists(const std::wstring& relative) {
    Key key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, Path(relative).c_str(), 0, KEY_READ, &key.handle) ==
           ERROR_SUCCESS;
}

inline void Create(const std::wstring& relative) {
    Key key;
    RegCreateKeyExW(HKEY_CURRENT_USER, Path(relative).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key.handle,
                    nullptr);
}

inline void SetText(const std::wstring& relative, const wchar_t* name, const std::wstring& text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, Path(relative).c_str(), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The value as text ("<missing>" when absent); a DWORD reads as "dword:<decimal>".
inline std::wstring Read(const std::wstring& relative, const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD type = 0, size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, Path(relative).c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     buffer, &size) != ERROR_SUCCESS)
        return L"<missing>";
    if (type == REG_DWORD) {
        DWORD number = 0;
        memcpy(&number, buffer, sizeof(number));
        return L"dword:" + std::to_wstring(number);
    }
    return buffer;
}

// How many subkeys and values the key holds (the default value included).
inline std::pair<DWORD, DWORD> Count(const std::wstring& relative) {
    Key key;
    DWORD subkeys = 0, values = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path(relative).c_str(), 0, KEY_READ, &key.handle) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key.handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr);
    return {subkeys, values};
}

}  // namespace scratch
