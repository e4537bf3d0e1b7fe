/*
 * Wraps one open key and reads and writes typed values through it. The getters share a path:
 * QueryTypeAndSize learns the type and byte size, the type is checked, and Read fetches the data
 * into a buffer that fits. The setters lay out their bytes and hand them to Write. Open or Put
 * must supply the key first, and both close the previous one.
 */
#include "Registry.h"

#include <vector>

namespace {

// Enough characters for size bytes of data followed by at least zeroBytes zero bytes, so that
// a value stored without its terminating zero (or with an odd size) still ends in one.
std::vector<wchar_t> ZeroPaddedBuffer(DWORD size, DWORD zeroBytes) {
    // Size 5 with 2 zero bytes gives 3 + 1 = 4 characters: the odd byte is rounded up to a whole
    // character before the padding is added.
    return std::vector<wchar_t>((size + 1) / sizeof(wchar_t) + zeroBytes / sizeof(wchar_t), L'\0');
}

// The registry counts bytes including the terminating zero, so "abc" gives 8.
DWORD TextBytes(const CString& text) {
    return static_cast<DWORD>((text.GetLength() + 1) * sizeof(wchar_t));
}

}  // namespace

Registry::~Registry() { Close(); }

void Registry::Close() {
    if (!key_) return;
    lastError_ = RegCloseKey(key_);
    // Clearing the key makes a second Close do nothing, so the handle is closed once.
    key_ = nullptr;
}

HKEY* Registry::Put() {
    // The caller overwrites the slot, which would leak a key still open in it.
    Close();
    return &key_;
}

bool Registry::Open(HKEY root, const wchar_t* subKey, REGSAM access, bool create) {
    Close();
    if (create && subKey) {
        lastError_ = RegCreateKeyExW(root, subKey, 0, const_cast<wchar_t*>(L""), 0, access, nullptr,
                                     &key_, nullptr);
    } else {
        lastError_ = RegOpenKeyExW(root, subKey, 0, access, &key_);
    }
    // Keeps the destructor from closing a handle that was never opened.
    if (lastError_ != ERROR_SUCCESS) key_ = nullptr;
    return lastError_ == ERROR_SUCCESS;
}

bool Registry::QueryTypeAndSize(const wchar_t* name, DWORD& type, DWORD& size) {
    type = REG_NONE;
    size = 0;
    // With no data buffer the call reports only the type and size.
    lastError_ = RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size);
    return lastError_ == ERROR_SUCCESS;
}

bool Registry::Read(const wchar_t* name, void* data, DWORD& size) {
    lastError_ = RegQueryValueExW(key_, name, nullptr, nullptr, static_cast<BYTE*>(data), &size);
    return lastError_ == ERROR_SUCCESS;
}

bool Registry::Write(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    lastError_ = RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size);
    return lastError_ == ERROR_SUCCESS;
}

bool Registry::GetString(const wchar_t* name, CString& value) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!QueryTypeAndSize(name, type, size)) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;

    std::vector<wchar_t> data = ZeroPaddedBuffer(size, 2);
    // A value that grew since the size was queried no longer fits; the read then fails and the
    // caller's value stays unchanged.
    if (!Read(name, data.data(), size)) return false;
    if (type == REG_SZ) {
        value = data.data();
        return true;
    }

    // Without a buffer this returns the characters needed, terminating zero included.
    const DWORD needed = ExpandEnvironmentStringsW(data.data(), nullptr, 0);
    if (needed == 0) return false;
    std::vector<wchar_t> expanded(needed, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(data.data(), expanded.data(), needed);
    // A variable that grew between the two calls leaves the buffer unfilled.
    if (written == 0 || written > needed) return false;
    value = expanded.data();
    return true;
}

bool Registry::GetDWORD(const wchar_t* name, DWORD& value) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The size test guarantees that the data fits the four-byte buffer below.
    if (!QueryTypeAndSize(name, type, size) || size != sizeof(DWORD)) return false;
    if (type != REG_DWORD && type != REG_DWORD_BIG_ENDIAN) return false;

    BYTE bytes[sizeof(DWORD)] = {};
    if (!Read(name, bytes, size)) return false;
    if (type == REG_DWORD) {
        value = static_cast<DWORD>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    } else {
        // The most significant byte comes first here: bytes 0, 0, 1, 2 give 258.
        value = static_cast<DWORD>(bytes[3] | bytes[2] << 8 | bytes[1] << 16 | bytes[0] << 24);
    }
    return true;
}

bool Registry::GetStringList(const wchar_t* name, CStringList& values) {
    values.RemoveAll();
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!QueryTypeAndSize(name, type, size)) return false;
    if (type != REG_MULTI_SZ) return false;
    // Less than one character and its zero: nothing stored.
    if (size < 3) return true;

    std::vector<wchar_t> data = ZeroPaddedBuffer(size, 4);
    if (!Read(name, data.data(), size)) return false;
    // Two zero characters follow the data, so every step ends inside the buffer.
    const wchar_t* text = data.data();
    do {
        values.AddTail(text);
        // Steps over the text and its zero. For a, 0, b, 0, 0 the list gets "a" and "b", and the
        // empty text at the end stops the loop.
        text += wcslen(text) + 1;
    } while (*text != L'\0');
    return true;
}

bool Registry::SetStringList(const wchar_t* name, const CStringList& values) {
    std::vector<wchar_t> data;
    for (POSITION position = values.GetHeadPosition(); position;) {
        const CString& text = values.GetNext(position);
        data.insert(data.end(), text.GetString(), text.GetString() + text.GetLength());
        data.push_back(L'\0');
    }
    // This extra zero ends the list: "a" and "bc" become a, 0, b, c, 0, 0, which is 12 bytes. An
    // empty list is stored as 2 bytes, which GetStringList reads back as empty.
    data.push_back(L'\0');
    return Write(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

bool Registry::SetString(const wchar_t* name, const wchar_t* value) {
    const CString text(value);
    return Write(name, REG_SZ, text.GetString(), TextBytes(text));
}
