// Creates one of the stand-in's COM objects and hands out its first reference.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "ComPtr.h"
#include "atlbase.h"
#include "atlcom.h"

namespace standin {

// T has Init(args...), called once before the object is handed out.
template <class T, class Interface, class... Args>
HRESULT MakeObject(Interface** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CComObject<T>* object = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    ComPtr<Interface> held(static_cast<Interface*>(object));
    object->Init(std::forward<Args>(args)...);
    *out = held.Detach();
    return S_OK;
}

// A new BSTR for an out argument.
inline HRESULT CopyText(const std::wstring& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace standin
