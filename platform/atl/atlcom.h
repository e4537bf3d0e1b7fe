// COM objects of our server kit: the object root with its interface map, the object wrappers
// that supply IUnknown (plain and aggregated), the class factory and coclass base, the object
// map entry and IDispatch over the module's own type library.
//
// A class derives from CComObjectRootEx<Model>, lists its interfaces between BEGIN_COM_MAP and
// END_COM_MAP, and is created as CComObject<Class> (or CComAggObject<Class> inside an outer
// object). Objects start with a reference count of 0: CreateInstance hands out an object that
// nobody holds yet.
#pragma once

#include <climits>
#include <new>

#include "atlbase.h"

// One line of an interface map: the interface and the offset of its vtable in the object.
// The map ends with a null piid.
struct _ATL_INTMAP_ENTRY {
    const IID* piid;
    DWORD_PTR dw;
};

// The offset of base `base` inside `derived` (8 keeps the pointer arithmetic off null).
#define offsetofclass(base, derived) \
    (reinterpret_cast<DWORD_PTR>(static_cast<base*>(reinterpret_cast<derived*>(8))) - 8)
#define offsetofclass2(base, path, derived) \
    (reinterpret_cast<DWORD_PTR>(static_cast<base*>(static_cast<path*>(reinterpret_cast<derived*>(8)))) - 8)

class CComObjectRootBase {
  public:
    CComObjectRootBase() : m_dwRef(0) {}

    // Second-phase construction and its counterpart before deletion; classes override them.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    // The class's static initialisation (true) and termination (false), from the module.
    static void WINAPI ObjectMain(bool) {}
    // Receives the constructor argument of the object wrapper; only the class factory uses it.
    void SetVoid(void*) {}

    // QueryInterface over an interface map; IUnknown is the map's first interface.
    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                                 void** ppv);

    // For an aggregated object: the outer object's IUnknown.
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppv) { return m_pOuterUnknown->QueryInterface(iid, ppv); }

    // The reference count of a standalone object, or the outer unknown of an aggregated one.
    union {
        LONG m_dwRef;
        IUnknown* m_pOuterUnknown;
    };
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
  public:
    using _ThreadModel = ThreadModel;
    using _CritSec = typename ThreadModel::AutoDeleteCriticalSection;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

  private:
    _CritSec m_critsec;
};

#define BEGIN_COM_MAP(x)                                                                           \
  public:                                                                                          \
    using _ComMapClass = x;                                                                        \
    IUnknown* _GetRawUnknown() {                                                                   \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<DWORD_PTR>(this) + _GetEntries()->dw); \
    }                                                                                              \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) {                                      \
        return this->InternalQueryInterface(this, _GetEntries(), iid, ppv);                        \
    }                                                                                              \
    static const _ATL_INTMAP_ENTRY* WINAPI _GetEntries() {                                         \
        static const _ATL_INTMAP_ENTRY entries[] = {
#define COM_INTERFACE_ENTRY(x) {&__uuidof(x), offsetofclass(x, _ComMapClass)},

// Interface x reached through base x2, for an interface that several bases derive from.
#define COM_INTERFACE_ENTRY2(x, x2) {&__uuidof(x), offsetofclass2(x, x2, _ComMapClass)},

// The object wrappers supply IUnknown; the class itself stays abstract.
#define END_COM_MAP()                              \
    { nullptr, 0 }                                 \
    }                                              \
    ;                                              \
    return entries;                                \
    }                                              \
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;  \
    virtual ULONG STDMETHODCALLTYPE Release() = 0; \
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) = 0;

namespace atl_detail {
inline void LockModule() {
    if (_pAtlModule) _pAtlModule->Lock();
}
inline void UnlockModule() {
    if (_pAtlModule) _pAtlModule->Unlock();
}

// Runs FinalConstruct with the object held once, so that a reference taken and dropped inside
// it cannot delete the object; a failure deletes it.
template <class Object>
HRESULT FinishConstruction(Object* object) {
    object->InternalAddRef();
    HRESULT hr = object->FinalConstruct();
    object->InternalRelease();
    if (FAILED(hr)) delete object;
    return hr;
}
}  // namespace atl_detail

// A standalone object: its own reference count; it keeps the module loaded while it lives.
template <class Base>
class CComObject : public Base {
  public:
    explicit CComObject(void* = nullptr) { atl_detail::LockModule(); }
    virtual ~CComObject() {
        this->m_dwRef = -(LONG_MAX / 2);  // a release from inside FinalRelease cannot delete again
        this->FinalRelease();
        atl_detail::UnlockModule();
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return this->_InternalQueryInterface(iid, ppv);
    }

    // A new object with a reference count of 0, FinalConstruct done.
    static HRESULT WINAPI CreateInstance(CComObject<Base>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        auto* object = new (std::nothrow) CComObject<Base>();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = atl_detail::FinishConstruction(object);
        if (SUCCEEDED(hr)) *pp = object;
        return hr;
    }
};

// The inner part of an aggregated object: every IUnknown call goes to the outer object.
template <class Base>
class CComContainedObject : public Base {
  public:
    explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->OuterAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->OuterRelease(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return this->OuterQueryInterface(iid, ppv);
    }
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An aggregated object: its own IUnknown (the one the outer object holds) counts references and
// answers the interfaces of `contained`, whose IUnknown delegates to the outer object.
template <class contained>
class CComAggObject : public IUnknown,
                      public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
  public:
    explicit CComAggObject(void* outer) : m_contained(outer) { atl_detail::LockModule(); }
    virtual ~CComAggObject() {
        this->m_dwRef = -(LONG_MAX / 2);
        FinalRelease();
        atl_detail::UnlockModule();
    }

    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
    void FinalRelease() { m_contained.FinalRelease(); }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG count = this->InternalRelease();
        if (count == 0) delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (InlineIsEqualGUID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppv);
    }

    static HRESULT WINAPI CreateInstance(IUnknown* outer, CComAggObject<contained>** pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (!outer) return E_INVALIDARG;
        auto* object = new (std::nothrow) CComAggObject<contained>(outer);
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = atl_detail::FinishConstruction(object);
        if (SUCCEEDED(hr)) *pp = object;
        return hr;
    }

    CComContainedObject<contained> m_contained;
};

// Creator functions for the object map and the class factory (_ATL_CREATORFUNC).
template <class T1>
class CComCreator {
  public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        auto* object = new (std::nothrow) T1(pv);
        if (!object) return E_OUTOFMEMORY;
        object->SetVoid(pv);
        HRESULT hr = atl_detail::FinishConstruction(object);
        if (FAILED(hr)) return hr;
        // The query takes the first reference; a failed query releases the object again.
        object->InternalAddRef();
        hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
};

template <HRESULT hr>
class CComFailCreator {
  public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, void** ppv) {
        if (ppv) *ppv = nullptr;
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
  public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, void** ppv) {
        return pv ? T2::CreateInstance(pv, riid, ppv) : T1::CreateInstance(nullptr, riid, ppv);
    }
};

#define DECLARE_AGGREGATABLE(x) \
  public:                       \
    using _CreatorClass = CComCreator2<CComCreator<CComObject<x>>, CComCreator<CComAggObject<x>>>;

#define DECLARE_NOT_AGGREGATABLE(x) \
  public:                           \
    using _CreatorClass = CComCreator2<CComCreator<CComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>>;

// The class factory of a coclass; it creates instances through the creator it was given.
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
  public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
};

#define DECLARE_CLASSFACTORY() \
  public:                      \
    using _ClassFactoryCreatorClass = CComCreator<CComObject<CComClassFactory>>;

// The coclass base: the class identifier, the class factory (aggregation allowed) and the
// error-info helper.
template <class T, const CLSID* pclsid>
class CComCoClass {
  public:
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)

    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }

    // Sets the thread's error info with `text` and returns hRes (DISP_E_EXCEPTION when 0).
    static HRESULT WINAPI Error(LPCOLESTR text, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(*pclsid, text, iid, hRes);
    }
};

// Registry script of a class: the REGISTRY resource `resid` of the module.
#define DECLARE_REGISTRY_RESOURCEID(resid)                                                   \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister) {                                   \
        return _pAtlModule->UpdateRegistryFromResource(static_cast<UINT>(resid), bRegister); \
    }

// For a class in the object map that registers nothing.
#define DECLARE_NO_REGISTRY() \
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

namespace atl_detail {
template <class T>
struct ObjectMapRegistration {
    explicit ObjectMapRegistration(const CLSID* clsid)
        : entry{clsid,
                &T::UpdateRegistry,
                &T::_ClassFactoryCreatorClass::CreateInstance,
                &T::_CreatorClass::CreateInstance,
                &T::ObjectMain,
                nullptr} {
        AtlAddObjectMapEntry(&entry);
    }
    // Deliberately outlives every static destructor of the module: the map is read until the end.
    _ATL_OBJMAP_ENTRY entry;
};
}  // namespace atl_detail

// Puts `class` into the module's object map under `clsid` (in one source file of the module).
#define OBJECT_ENTRY_AUTO(clsid, class) \
    static ::atl_detail::ObjectMapRegistration<class> atlObjectMapEntry_##class(&clsid);

// Holds the type information of one dual interface, loaded on first use from the module's
// type library and kept for the life of the holder.
class CComTypeInfoHolder {
  public:
    explicit CComTypeInfoHolder(const IID* iid) : m_iid(iid) {}
    CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
    CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

    HRESULT GetTI(ITypeInfo** info);
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info);
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* dispids);
    HRESULT Invoke(IDispatch* object, DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError);

  private:
    const IID* m_iid;
    CComAutoDeleteCriticalSection m_lock;  // the first calls may come from several threads
    atl_detail::TypeInfoPtr m_info;
};

// IDispatch of dual interface T from the module's own type library (TYPELIB resource 1).
// The library identifier and version name the library that T belongs to.
template <class T, const IID* piid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0>
class IDispatchImpl : public T {
  public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return m_typeInfo.GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* dispids) override {
        return m_typeInfo.GetIDsOfNames(riid, names, count, lcid, dispids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
        return m_typeInfo.Invoke(this, dispid, riid, lcid, flags, params, result, exception, argError);
    }

  private:
    CComTypeInfoHolder m_typeInfo{piid};
};
