// Pieces shared by the VdxManager sources: the client's utility kinds and error codes, the
// interface and utility requests in the manager's error convention, and path tests.
#pragma once
#include <comdef.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ComPtr.h"
#include "RefObj.h"
#include "TaskValues.h"
#include "vdx.h"

namespace vdxmanager {

// The kinds of IVdxVault::CreateUtility.
enum UtilityKind : long {
    kUtilityCardUpdate = 2,
    kUtilityCheckIn = 6,
    kUtilityReferences = 8,
    kUtilityGet = 12,
    kUtilityListing = 13,
    kUtilityAdd = 16,
};

inline constexpr HRESULT kPermissionDenied = static_cast<HRESULT>(0x80040203);
inline constexpr HRESULT kNameAlreadyExists = static_cast<HRESULT>(0x8004020F);

// IUnknown of a callback object that the client calls back on: counted by RefObj, answering
// IUnknown and `Interface` only.
template <class Interface>
class RefCountedCallback : public RefObj, public Interface {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!InlineIsEqualGUID(iid, IID_IUnknown) && !InlineIsEqualGUID(iid, IidOf<Interface>())) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(RefObj::AddRef()); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(RefObj::Release()); }
};

// Every check-in of the task add-in carries this comment.
inline constexpr const wchar_t* kCheckInComment = L"FERNHOLD Task Add-in";

// A missing object. No host call failed, so no error info goes with it.
[[noreturn]] inline void RaiseMissing() { throw _com_error(E_POINTER); }

// A failed host call, with the error info it left.
inline void Check(HRESULT hr) {
    if (FAILED(hr)) ThrowHostError(hr);
}

// Asks for interface I. A refusal other than E_NOINTERFACE is raised; without the interface
// `result` stays null.
template <class I>
ComPtr<I> QueryOptional(IUnknown* object) {
    if (!object) RaiseMissing();
    ComPtr<I> result;
    const HRESULT hr = object->QueryInterface(IidOf<I>(), reinterpret_cast<void**>(&result));
    if (FAILED(hr) && hr != E_NOINTERFACE) ThrowHostError(hr);
    return result;
}

// The same, an object without the interface being a missing object.
template <class I>
ComPtr<I> QueryRequired(IUnknown* object) {
    ComPtr<I> result = QueryOptional<I>(object);
    if (!result) RaiseMissing();
    return result;
}

// A utility of the vault, asked for interface I. A failed factory call is returned; the
// interface request raises as QueryRequired does.
template <class I>
HRESULT CreateUtility(IVdxVault* vault, long kind, ComPtr<I>& utility) {
    if (!vault) RaiseMissing();
    ComPtr<IUnknown> created;
    const HRESULT hr = vault->CreateUtility(kind, &created);
    if (FAILED(hr)) return hr;
    utility = QueryRequired<I>(created);
    return hr;
}

// Owns an array that a host call handed out; destroyed with its records' BSTRs.
struct SafeArrayDestroyer {
    void operator()(SAFEARRAY* array) const { SafeArrayDestroy(array); }
};
using OwnedSafeArray = std::unique_ptr<SAFEARRAY, SafeArrayDestroyer>;

// Windows comparisons of texts, ignoring case.
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b);
bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix);

// Whether `path` is `folder` or lies below it, ignoring case; a trailing backslash of the folder
// does not matter, and "C:\Vault2" is not inside "C:\Vault".
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);

// The path without its last component and without a trailing backslash ("C:\" for a file in a
// drive's root).
std::wstring FolderOfPath(const std::wstring& path);

// PathCanonicalizeW's form of the path; the path as it is when it is too long for it.
std::wstring CanonicalizePath(const std::wstring& path);

// A file (not a folder) at the path.
bool FileExists(const std::wstring& path);

// The text of a BSTR that may be null.
inline std::wstring TextOf(BSTR text) {
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}
inline std::wstring TextOf(const _bstr_t& text) { return TextOf(static_cast<BSTR>(text)); }

}  // namespace vdxmanager
