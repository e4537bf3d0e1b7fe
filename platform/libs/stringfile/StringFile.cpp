/*
 * Reads one text from an ini-style string file through the Windows profile functions. The path is
 * put together from folder, file and language, the id becomes the key, and the raw value is
 * unescaped before it is returned; a missing file, section or key gives nullopt, an empty value an
 * empty text.
 */
#include "StringFile.h"

#include <windows.h>

namespace stringfile {

namespace {

// GetPrivateProfileStringW cannot tell an absent key from an empty value; a default that no
// string file holds can.
constexpr wchar_t kAbsent[] = L"\x01\x02<absent>";

// Works from left to right and takes an escape as a pair, so two backslashes and an n become one
// backslash and an n, not a line break. Other pairs and a final lone backslash stay as they are.
std::wstring Unescape(const std::wstring& raw) {
    std::wstring text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == L'\\' && i + 1 < raw.size()) {
            wchar_t next = raw[i + 1];
            if (next == L'n' || next == L't' || next == L'\\') {
                text += next == L'n' ? L'\n' : next == L't' ? L'\t' : L'\\';
                ++i;
                continue;
            }
        }
        text += raw[i];
    }
    return text;
}

}  // namespace

std::wstring StringFilePath(const std::wstring& folder, const std::wstring& language,
                            const std::wstring& file) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + file + L"." + language + L".ini";
}

std::optional<std::wstring> ReadStringFileText(const std::wstring& folder, const std::wstring& language,
                                               const std::wstring& file, long id,
                                               const std::wstring& section) {
    return ReadStringFileText(StringFilePath(folder, language, file), id, section);
}

std::optional<std::wstring> ReadStringFileText(const std::wstring& path, long id, const std::wstring& section) {
    // A missing file would make the profile functions look for it in the Windows folder.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    std::wstring key = std::to_wstring(id);
    std::wstring buffer(256, L'\0');
    for (;;) {
        DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), kAbsent, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path.c_str());
        // A cut-off value reports size minus one, 255 of 256. A value of exactly 255 looks the
        // same, so it too is read again with 512.
        if (length + 1 < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
    if (buffer == kAbsent) return std::nullopt;
    return Unescape(buffer);
}

}  // namespace stringfile
