/*
 * Switches add-ins off by walking the subkeys of two registry keys and overwriting each default
 * value that counts as on, while a map records the old values by path. Restore replays that map.
 * It has to run before the next Disable, which clears the map and would not record add-ins that
 * are already off.
 */
#include "StartupAddIns.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "Registry.h"

namespace {

// Subkey names are read into 260 characters and the terminating zero.
constexpr DWORD kSubkeyNameCapacity = 261;

// A default value of another type also gives no number, so SwitchOff then tries it as text.
std::optional<DWORD> ReadDefaultNumber(HKEY key) {
    DWORD number = 0;
    DWORD size = sizeof(number);
    if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_DWORD, nullptr, &number, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return number;
}

// The default value as it is stored, REG_SZ or REG_EXPAND_SZ, without expanding it.
std::optional<std::wstring> ReadDefaultText(HKEY key) {
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    LONG result = RegGetValueW(key, nullptr, nullptr, kFlags, nullptr, nullptr, &size);
    std::vector<wchar_t> text;
    // Another writer may grow the value between the two calls.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        // The size is in bytes: 10 bytes give room for 5 characters plus one spare zero. If the
        // value has grown since, the call reports the new size and the loop allocates again.
        text.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        result = RegGetValueW(key, nullptr, nullptr, kFlags, nullptr, text.data(), &size);
        if (result == ERROR_SUCCESS) return std::wstring(text.data());
    }
    return std::nullopt;
}

bool WriteDefaultNumber(HKEY key, DWORD number) {
    return RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof(number)) == ERROR_SUCCESS;
}

}  // namespace

void StartupAddIns::Disable() {
    saved_.clear();
    DisableUnder(kAddInsStartupKey);
    DisableUnder(kStartupApplicationsKey);
}

void StartupAddIns::DisableUnder(const wchar_t* root) {
    Registry parent;
    if (!parent.Open(HKEY_CURRENT_USER, root, KEY_READ, false)) return;
    wchar_t name[kSubkeyNameCapacity];
    for (DWORD index = 0;; ++index) {
        // The call overwrites the length with that of the name it read, so the full capacity is
        // set again for each subkey.
        DWORD length = kSubkeyNameCapacity;
        if (RegEnumKeyExW(parent.Key(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // Only default values change here, never the set of subkeys, so the running index stays
        // valid.
        SwitchOff(std::wstring(root) + L"\\" + name);
    }
}

void StartupAddIns::SwitchOff(const std::wstring& path) {
    Registry addIn;
    if (!addIn.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ | KEY_WRITE, false)) return;
    if (const std::optional<DWORD> number = ReadDefaultNumber(addIn.Key())) {
        // The old value is kept only after the write succeeded, so Restore touches nothing that
        // was not changed here. Any other number ends the method without a write.
        if (*number == 1 && WriteDefaultNumber(addIn.Key(), 0)) saved_.emplace(path, L"1");
        return;
    }
    const std::optional<std::wstring> text = ReadDefaultText(addIn.Key());
    if (text && !text->empty() && addIn.SetString(nullptr, L"")) saved_.emplace(path, *text);
}

void StartupAddIns::Restore() const {
    for (const auto& [path, text] : saved_) {
        Registry addIn;
        if (!addIn.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ | KEY_WRITE, false)) continue;
        if (_wcsicmp(text.c_str(), L"1") == 0)
            WriteDefaultNumber(addIn.Key(), 1);
        else
            addIn.SetString(nullptr, text.c_str());
    }
}
