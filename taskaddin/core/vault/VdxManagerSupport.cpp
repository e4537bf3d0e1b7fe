/*
 * Text and path helpers that work on the strings alone, except FileExists, which asks the file
 * system. The folder test builds on the prefix test and that on the ordinal comparison, so all
 * three treat case alike.
 */
#include "VdxManagerSupport.h"

#include <shlwapi.h>

namespace vdxmanager {

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
    std::wstring base = folder;
    while (!base.empty() && base.back() == L'\\') base.pop_back();
    // An empty base would be a prefix of every path, so an empty folder, or one of backslashes
    // alone, contains nothing.
    if (base.empty() || !StartsWithIgnoringCase(path, base)) return false;
    return path.size() == base.size() || path[base.size()] == L'\\';
}

std::wstring FolderOfPath(const std::wstring& path) {
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos) return std::wstring();
    // "C:\a.txt" is cut at index 2, leaving "C:".
    std::wstring folder = path.substr(0, last);
    // A file in the root of a drive or of the current drive keeps the root's backslash.
    if (folder.empty() || (folder.size() == 2 && folder[1] == L':')) folder += L'\\';
    return folder;
}

std::wstring CanonicalizePath(const std::wstring& path) {
    wchar_t canonical[MAX_PATH] = {};
    // PathCanonicalizeW is not told the buffer's size, so the length is tested first, leaving room
    // for the NUL.
    if (path.size() >= MAX_PATH || !PathCanonicalizeW(canonical, path.c_str())) return path;
    return canonical;
}

bool FileExists(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A failed query, whatever its cause, counts as no file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vdxmanager
