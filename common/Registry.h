// Registry: one open registry key and the typed value helpers both add-ins use. The key is owned:
// the destructor (and the next Open) closes it. Every call records the result of its last
// registry call in LastError(); a value of the wrong type fails with LastError() still 0.
#pragma once
#include <windows.h>

#include "CString.h"
#include "CStringList.h"

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry();

    // Creates or opens the subkey with RegCreateKeyExW when create is set and a subkey is given,
    // otherwise opens it with RegOpenKeyExW. An open key is closed first.
    bool Open(HKEY root, const wchar_t* subKey, REGSAM access, bool create);

    // REG_SZ, or REG_EXPAND_SZ with the environment variables expanded. A stored text without its
    // terminating zero still reads as a whole text.
    bool GetString(const wchar_t* name, CString& value);
    // REG_DWORD, or REG_DWORD_BIG_ENDIAN turned into the number it stands for.
    bool GetDWORD(const wchar_t* name, DWORD& value);
    // REG_MULTI_SZ; the list is emptied first, whatever the outcome.
    bool GetStringList(const wchar_t* name, CStringList& values);
    bool SetStringList(const wchar_t* name, const CStringList& values);
    // REG_SZ with its terminating zero.
    bool SetString(const wchar_t* name, const wchar_t* value);

    HKEY Key() const { return key_; }
    LONG LastError() const { return lastError_; }
    // For callers that open a key themselves (RegOpenKeyExW(..., registry.Put())): closes the
    // open key and hands out the slot the new one goes into.
    HKEY* Put();

private:
    void Close();
    // The value's type and size in bytes; false when the value cannot be queried.
    bool QueryTypeAndSize(const wchar_t* name, DWORD& type, DWORD& size);
    // Reads size bytes of the value into data; the size actually read comes back in size.
    bool Read(const wchar_t* name, void* data, DWORD& size);
    bool Write(const wchar_t* name, DWORD type, const void* data, DWORD size);

    HKEY key_ = nullptr;
    LONG lastError_ = ERROR_SUCCESS;
};
