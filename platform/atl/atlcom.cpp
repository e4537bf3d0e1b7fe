// The object root's QueryInterface, the class factory and the type information holder.
#include "atlcom.h"

HRESULT WINAPI CComObjectRootBase::InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries,
                                                          REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The map stores byte offsets, so an entry with dw 8 in an object at 0x1000 yields the
    // interface pointer 0x1008.
    auto interfaceAt = [pThis](const _ATL_INTMAP_ENTRY& entry) {
        return reinterpret_cast<IUnknown*>(reinterpret_cast<DWORD_PTR>(pThis) + entry.dw);
    };
    IUnknown* found = nullptr;
    // IUnknown is answered from the first entry whichever interface was asked, because COM
    // compares these pointers to decide object identity.
    if (InlineIsEqualGUID(iid, IID_IUnknown)) {
        found = interfaceAt(entries[0]);
    } else {
        for (const _ATL_INTMAP_ENTRY* entry = entries; entry->piid; ++entry) {
            if (InlineIsEqualGUID(iid, *entry->piid)) {
                found = interfaceAt(*entry);
                break;
            }
        }
    }
    if (!found) return E_NOINTERFACE;
    // This virtual call counts on the outer object when the map belongs to a contained object, and
    // on the object itself otherwise.
    found->AddRef();
    *ppv = found;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CComClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object is handed out only through its own IUnknown.
    if (outer && !InlineIsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    // The creator stays null until SetVoid has run, which CComCreator does right after
    // constructing the factory.
    if (!m_pfnCreateInstance) return E_UNEXPECTED;
    // `outer` travels as the creator's void argument; CComCreator2 picks the aggregated variant
    // when it is not null.
    return m_pfnCreateInstance(outer, riid, ppv);
}

// Locks count on the module, not on this factory; without a module the call succeeds and does
// nothing.
HRESULT STDMETHODCALLTYPE CComClassFactory::LockServer(BOOL lock) {
    if (_pAtlModule) {
        if (lock)
            _pAtlModule->Lock();
        else
            _pAtlModule->Unlock();
    }
    return S_OK;
}

HRESULT CComTypeInfoHolder::GetTI(ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // Held across the load, so simultaneous first calls load the type information once.
    m_lock.Lock();
    HRESULT hr = S_OK;
    // A failed library load leaves m_info null, so the next call tries again.
    if (!m_info) {
        atl_detail::TypeLibPtr typeLib;
        hr = AtlLoadModuleTypeLib(&typeLib);
        if (SUCCEEDED(hr)) hr = typeLib->GetTypeInfoOfGuid(*m_iid, &m_info);
    }
    // The temporary copy takes its own reference and Detach passes it to the caller, while the
    // holder keeps its own.
    if (SUCCEEDED(hr)) *info = atl_detail::TypeInfoPtr(m_info).Detach();
    m_lock.Unlock();
    return hr;
}

HRESULT CComTypeInfoHolder::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // IDispatchImpl reports a count of 1, so 0 is the sole valid index.
    if (index != 0) return DISP_E_BADINDEX;
    return GetTI(info);
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* dispids) {
    atl_detail::TypeInfoPtr info;
    HRESULT hr = GetTI(&info);
    return FAILED(hr) ? hr : info->GetIDsOfNames(names, count, dispids);
}

HRESULT CComTypeInfoHolder::Invoke(IDispatch* object, DISPID dispid, REFIID, LCID, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) {
    atl_detail::TypeInfoPtr info;
    HRESULT hr = GetTI(&info);
    // The local `info` keeps a reference until the call returns; `object` must be the interface
    // that m_iid describes, since members are called through its vtable.
    return FAILED(hr) ? hr : info->Invoke(object, dispid, flags, params, result, exception, argError);
}
