// Shared pieces of the Velmora tests: paths, registry readers, owners, and fakes of the vault
// client's objects built with our own COM kit.
#pragma once

#include <comdef.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "ComError.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace velmoratest {

// The HRESULT of the _com_error that `call` throws, S_OK when it throws none.
template <class Call>
HRESULT Thrown(Call&& call) {
    try {
        call();
    } catch (const _com_error& error) {
        return error.Error();
    }
    return S_OK;
}

inline std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length - 1 : 0, '\0');
    if (length > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), length, nullptr, nullptr);
    return result;
}

// The folder of the test program, with a trailing backslash; Velmora.dll is built beside it.
inline std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

inline std::wstring VelmoraPath() { return ProgramFolder() + L"Velmora.dll"; }

// Velmora.dll beside the test program, loaded for its resources only (the built-in templates).
inline HMODULE VelmoraResources() {
    static HMODULE module =
        LoadLibraryExW(VelmoraPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

struct KeyOwner {
    HKEY handle = nullptr;
    KeyOwner() = default;
    KeyOwner(const KeyOwner&) = delete;
    KeyOwner& operator=(const KeyOwner&) = delete;
    ~KeyOwner() {
        if (handle) RegCloseKey(handle);
    }
};

struct HandleOwner {
    HANDLE handle = nullptr;
    explicit HandleOwner(HANDLE h = nullptr) : handle(h) {}
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    ~HandleOwner() {
        if (handle) CloseHandle(handle);
    }
};

inline bool KeyExists(HKEY root, const std::wstring& path) {
    KeyOwner key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key.handle) == ERROR_SUCCESS;
}

// A REG_SZ value, or "<missing>" / "<type n>" when there is none or it has another type.
inline std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name) {
    wchar_t buffer[2048] = {};
    DWORD type = 0, size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    if (type != REG_SZ) return L"<type " + std::to_wstring(type) + L">";
    return buffer;
}

// How many subkeys and values (the default value included) a key holds.
inline std::pair<DWORD, DWORD> KeyShape(HKEY root, const std::wstring& path) {
    KeyOwner key;
    DWORD subkeys = 0, values = 0;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key.handle) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key.handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr);
    return {subkeys, values};
}

// The error info the last call left on this thread, as its description.
inline std::wstring TakeErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"<no error info>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    _bstr_t owned(text, false);
    return owned.length() ? std::wstring(static_cast<const wchar_t*>(owned)) : std::wstring();
}

// The host's command manager: records what the add-in registers.
class FakeCmdMgr : public CComObjectRootEx<CComSingleThreadModel>, public IVdxCmdMgr {
  public:
    BEGIN_COM_MAP(FakeCmdMgr)
    COM_INTERFACE_ENTRY(IVdxCmdMgr)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE AddCmd(long, BSTR, long, BSTR, BSTR, long, long) override {
        ++commands;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddHook(long hookType, long flags) override {
        hooks.emplace_back(hookType, flags);
        return S_OK;
    }

    std::vector<std::pair<long, long>> hooks;
    int commands = 0;
};

// A vault that offers IVdxVault5 and does nothing.
class FakeVault : public CComObjectRootEx<CComSingleThreadModel>, public IVdxVault5 {
  public:
    BEGIN_COM_MAP(FakeVault)
    COM_INTERFACE_ENTRY(IVdxVault5)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetRootFolderPath(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRootFolder(IVdxFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectById(long, long, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFileFromPath(BSTR, IVdxFile**, IVdxFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolderFromPath(BSTR, IVdxFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDictionary(BSTR, VARIANT_BOOL, IVdxDictionary**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetVersion(long*, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetErrorNameAndDescription(HRESULT, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateUtility(long, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BrowseForFolder(long, BSTR, IVdxFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BrowseForFiles(long, long, BSTR, BSTR, BSTR, BSTR, BSTR, IVdxStringList**) override {
        return E_NOTIMPL;
    }
};

// An object that refuses every interface but IUnknown with the answer it was given.
class RefusingUnknown : public IUnknown {
  public:
    explicit RefusingUnknown(HRESULT answer) : m_answer(answer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        *ppv = nullptr;
        if (!InlineIsEqualGUID(iid, IID_IUnknown)) return m_answer;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_refs); }

  private:
    HRESULT m_answer;
    LONG m_refs = 1;
};

// A new object of one of the fakes with its first reference held.
template <class Fake, class Interface>
std::pair<Fake*, ComPtr<Interface>> MakeFake() {
    CComObject<Fake>* object = nullptr;
    CComObject<Fake>::CreateInstance(&object);
    return {object, ComPtr<Interface>(static_cast<Interface*>(object))};
}

}  // namespace velmoratest
