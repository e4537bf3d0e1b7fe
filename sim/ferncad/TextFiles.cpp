/*
 * Reads and writes whole text files, converting between wide text in memory and bytes on disk.
 * Both directions convert in two passes, first asking for the length and then filling a buffer of
 * that size. A failed file call comes back as an HRESULT made from the thread's last error.
 */
#include "TextFiles.h"

#include <string_view>

#include "Win32.h"

namespace ferncad {

namespace {

// Has to come straight after the failing call, since a later API call may replace the error code.
HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

HRESULT ReadTextFile(const std::wstring& path, UINT codePage, std::wstring& text) {
    // Cleared first, so a failed read does not leave the caller with earlier text.
    text.clear();
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return LastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) return LastError();
    // A file of exactly 67,108,864 bytes is still read. The limit also keeps the size within the
    // DWORD and int casts below.
    if (size.QuadPart > 64 * 1024 * 1024) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return LastError();
    // The file is shared for writing and may have shrunk since its size was taken, so only the
    // bytes really read are kept.
    bytes.resize(read);
    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        view.remove_prefix(3);
        // The mark settles the encoding, whatever code page the caller named.
        codePage = CP_UTF8;
    }
    // A file that is empty or holds only the mark succeeds with empty text. MultiByteToWideChar
    // returns 0 for an empty input, which would be taken for an error below.
    if (view.empty()) return S_OK;
    int length = MultiByteToWideChar(codePage, 0, view.data(), static_cast<int>(view.size()), nullptr, 0);
    if (length == 0) return LastError();
    text.resize(static_cast<size_t>(length));
    MultiByteToWideChar(codePage, 0, view.data(), static_cast<int>(view.size()), text.data(), length);
    return S_OK;
}

HRESULT WriteTextFile(const std::wstring& path, const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                        nullptr);
    UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return LastError();
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return LastError();
    return S_OK;
}

}  // namespace ferncad
