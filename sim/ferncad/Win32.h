// Owners of the Win32 resources the stand-in uses, and the few registry and path helpers that
// its parts share.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ferncad {

// A kernel handle (null and INVALID_HANDLE_VALUE both mean none).
class UniqueHandle {
  public:
    UniqueHandle() = default;
    // Takes ownership: the handle is closed when this object goes or is reset.
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    // The source is left with null, so only one object closes the handle.
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // Without this test a move onto itself would close the handle and then store null.
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return m_handle; }
    // Both values have to be tested because CreateFileW reports failure with INVALID_HANDLE_VALUE,
    // while many other calls return null.
    explicit operator bool() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = nullptr) {
        // The old handle is closed before the new one is stored, so `handle` must not be the one
        // already held.
        if (*this) CloseHandle(m_handle);
        m_handle = handle;
    }

  private:
    HANDLE m_handle = nullptr;
};

// Owns an open registry key and closes it at the end. Number and Text give nullopt when the value
// is missing or has another type, so callers need not tell the two apart.
class RegKey {
  public:
    RegKey() = default;
    ~RegKey() {
        if (m_key) RegCloseKey(m_key);
    }
    RegKey(RegKey&& other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens root\path in the 64-bit view; false when it cannot be opened.
    bool Open(HKEY root, const std::wstring& path, REGSAM access = KEY_READ) {
        return RegOpenKeyExW(root, path.c_str(), 0, access | KEY_WOW64_64KEY, &m_key) == ERROR_SUCCESS;
    }
    HKEY Get() const { return m_key; }

    std::optional<DWORD> Number(const wchar_t* name) const {
        // The size limits the read to four bytes; a longer value makes the query fail and so
        // counts as no number.
        DWORD value = 0, type = 0, size = sizeof(value);
        if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            return std::nullopt;
        return value;
    }

    // REG_SZ or REG_EXPAND_SZ, unexpanded.
    std::optional<std::wstring> Text(const wchar_t* name) const {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // Stored strings need not end in a null, so one zeroed character is added. "0.26" stored
        // with its null takes 10 bytes: 10 / 2 + 1 gives a buffer of 6 characters, and the cut at
        // the first null below leaves 4.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        text.resize(wcsnlen(text.c_str(), text.size()));
        return text;
    }

  private:
    HKEY m_key = nullptr;
};

// The full path of the running program.
inline std::wstring ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length means a complete path. A path of 300 characters fails at 260 and
        // fits after doubling to 520. A failed call returns 0 and gives an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The folder part of `path`, without the trailing backslash.
inline std::wstring FolderOf(const std::wstring& path) {
    // Either kind of slash counts. C:\Bracket.stl gives "C:", and a bare file name gives an empty
    // folder.
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The file-name part of `path`.
inline std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    // A path that ends in a slash has an empty file name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The first call returns the size with the closing null, the second the length without it: for
// "abc" 4 and then 3, so the final resize drops the null. A variable that is not set and one that
// is empty both give an empty text.
inline std::wstring EnvironmentValue(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

}  // namespace ferncad

namespace ferncad {

// A window of this thread, destroyed with its owner.
class UniqueWindow {
  public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND window) : m_window(window) {}
    ~UniqueWindow() { Reset(); }
    UniqueWindow(UniqueWindow&& other) noexcept : m_window(std::exchange(other.m_window, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        // As with a handle, a move onto itself would otherwise destroy the window it should keep.
        if (this != &other) {
            Reset();
            m_window = std::exchange(other.m_window, nullptr);
        }
        return *this;
    }
    UniqueWindow(const UniqueWindow&) = delete;
    UniqueWindow& operator=(const UniqueWindow&) = delete;

    HWND Get() const { return m_window; }
    explicit operator bool() const { return m_window != nullptr; }
    void Reset() {
        // The window may already be gone, for instance destroyed along with its parent, and is
        // then only forgotten. DestroyWindow works only on the thread that created the window, so
        // the owner has to be reset or destroyed there.
        if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
        m_window = nullptr;
    }

  private:
    HWND m_window = nullptr;
};

}  // namespace ferncad
