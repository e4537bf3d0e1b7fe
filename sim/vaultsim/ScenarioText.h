// The small text helpers of the scenario readers.
#pragma once
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <utility>

namespace vaultsim {

// The bytes of a file.
HRESULT ReadWholeFile(const std::wstring& path, std::string* bytes);

inline std::wstring Trim(const std::wstring& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && iswspace(text[first])) ++first;
    while (last > first && iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

inline bool SameText(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

inline std::optional<long> Number(const std::wstring& text) {
    if (text.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    long value = std::wcstol(text.c_str(), &end, 10);
    if (*end != L'\0' || errno != 0) return std::nullopt;
    return value;
}

inline std::optional<bool> YesNo(const std::wstring& text) {
    if (SameText(text, L"yes") || SameText(text, L"true")) return true;
    if (SameText(text, L"no") || SameText(text, L"false")) return false;
    return std::nullopt;
}

// "word rest": the first word and the trimmed rest (empty when there is none).
inline std::pair<std::wstring, std::wstring> FirstWord(const std::wstring& text) {
    std::size_t blank = 0;
    while (blank < text.size() && !iswspace(text[blank])) ++blank;
    return {text.substr(0, blank), Trim(text.substr(blank))};
}

// Whether `text` starts with `start`, case ignored; *rest is what follows, trimmed.
inline bool StartsWithWords(const std::wstring& text, const std::wstring& start, std::wstring* rest) {
    if (text.size() < start.size() || _wcsnicmp(text.c_str(), start.c_str(), start.size()) != 0) return false;
    if (text.size() > start.size() && !iswspace(text[start.size()])) return false;
    *rest = Trim(text.substr(start.size()));
    return true;
}

}  // namespace vaultsim
