// The base of our COM server kit: threading models, critical sections, the module with its
// lock count and object map, and the four DLL server entry points over that map.
//
// Classes enter the object map with OBJECT_ENTRY_AUTO (atlcom.h). The map is an intrusive list
// of static entries, so it is complete before any entry point can run, whatever order the
// static initialisers take.
#pragma once

#include <comdef.h>
#include <ole2.h>
#include <oleauto.h>
#include <windows.h>

#include "Registrar.h"

// The image this kit is linked into; the module's own resources come from it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

class CComCriticalSection {
  public:
    CComCriticalSection() { ZeroMemory(&m_sec, sizeof(m_sec)); }
    HRESULT Init() {
        InitializeCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Term() {
        DeleteCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Lock() {
        EnterCriticalSection(&m_sec);
        return S_OK;
    }
    HRESULT Unlock() {
        LeaveCriticalSection(&m_sec);
        return S_OK;
    }

    CComCriticalSection(const CComCriticalSection&) = delete;
    CComCriticalSection& operator=(const CComCriticalSection&) = delete;

  protected:
    CRITICAL_SECTION m_sec;
};

// A critical section whose life is the life of its owner.
class CComAutoDeleteCriticalSection : public CComCriticalSection {
  public:
    CComAutoDeleteCriticalSection() { Init(); }
    ~CComAutoDeleteCriticalSection() { Term(); }
};

// For single-threaded objects, whose locks have nothing to guard.
class CComFakeCriticalSection {
  public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    HRESULT Lock() { return S_OK; }
    HRESULT Unlock() { return S_OK; }
};

class CComMultiThreadModelNoCS {
  public:
    static ULONG WINAPI Increment(LONG* value) { return static_cast<ULONG>(InterlockedIncrement(value)); }
    static ULONG WINAPI Decrement(LONG* value) { return static_cast<ULONG>(InterlockedDecrement(value)); }
    using AutoCriticalSection = CComFakeCriticalSection;
    using AutoDeleteCriticalSection = CComFakeCriticalSection;
    using CriticalSection = CComFakeCriticalSection;
    using ThreadModelNoCS = CComMultiThreadModelNoCS;
};

class CComMultiThreadModel {
  public:
    static ULONG WINAPI Increment(LONG* value) { return static_cast<ULONG>(InterlockedIncrement(value)); }
    static ULONG WINAPI Decrement(LONG* value) { return static_cast<ULONG>(InterlockedDecrement(value)); }
    using AutoCriticalSection = CComAutoDeleteCriticalSection;
    using AutoDeleteCriticalSection = CComAutoDeleteCriticalSection;
    using CriticalSection = CComCriticalSection;
    using ThreadModelNoCS = CComMultiThreadModelNoCS;
};

class CComSingleThreadModel {
  public:
    static ULONG WINAPI Increment(LONG* value) { return static_cast<ULONG>(++*value); }
    static ULONG WINAPI Decrement(LONG* value) { return static_cast<ULONG>(--*value); }
    using AutoCriticalSection = CComFakeCriticalSection;
    using AutoDeleteCriticalSection = CComFakeCriticalSection;
    using CriticalSection = CComFakeCriticalSection;
    using ThreadModelNoCS = CComSingleThreadModel;
};

// Class factories may be reached from any apartment.
using CComGlobalsThreadModel = CComMultiThreadModel;

// Creates an object: pv is the outer unknown for an aggregated object, else null.
typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, void** ppv);

// One class of the module's object map.
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;  // creates the class factory, given pfnCreateInstance
    _ATL_CREATORFUNC* pfnCreateInstance;  // creates an instance of the class
    void(WINAPI* pfnObjectMain)(bool starting);
    _ATL_OBJMAP_ENTRY* pNext;
};

// Adds a class to the object map. An entry that comes after the module's construction gets its
// ObjectMain(true) at once; the others get it from the module's constructor.
void AtlAddObjectMapEntry(_ATL_OBJMAP_ENTRY* entry);

namespace atl_detail {
// Owners of the interfaces the kit itself uses (MinGW's comdef.h leaves these out).
using TypeLibPtr = _com_ptr_t<_com_IIID<ITypeLib, &IID_ITypeLib>>;
using TypeInfoPtr = _com_ptr_t<_com_IIID<ITypeInfo, &IID_ITypeInfo>>;
using CreateErrorInfoPtr = _com_ptr_t<_com_IIID<ICreateErrorInfo, &IID_ICreateErrorInfo>>;
using ErrorInfoPtr = _com_ptr_t<_com_IIID<IErrorInfo, &IID_IErrorInfo>>;
}  // namespace atl_detail

class CAtlModule;
// The module of this image: one global object of a CAtlModule subclass sets it.
extern CAtlModule* _pAtlModule;

// The instance of the image; its resources are the module's resources.
class CAtlBaseModule {
  public:
    HINSTANCE GetModuleInstance() const { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
    HINSTANCE GetResourceInstance() const { return GetModuleInstance(); }
};

extern CAtlBaseModule _AtlBaseModule;

class CAtlModule {
  public:
    CAtlModule();
    virtual ~CAtlModule();

    virtual LONG Lock() { return InterlockedIncrement(&m_nLockCnt); }
    virtual LONG Unlock() { return InterlockedDecrement(&m_nLockCnt); }
    virtual LONG GetLockCount() { return m_nLockCnt; }

    // Adds the module-wide replacements of every registry script; %MODULE% is always there.
    virtual HRESULT AddCommonRGSReplacements(IRegistrarBase* registrar) = 0;

    // Runs the REGISTRY resource `resourceId` of this module for registration or removal.
    HRESULT WINAPI UpdateRegistryFromResource(UINT resourceId, BOOL bRegister);

  protected:
    LONG m_nLockCnt = 0;
};

// A module with an application identifier: T declares it with DECLARE_REGISTRY_APPID_RESOURCEID
// or inherits this default of none.
template <class T>
class CAtlModuleT : public CAtlModule {
  public:
    static HRESULT WINAPI UpdateRegistryAppId(BOOL) { return S_OK; }
    static LPCOLESTR GetAppId() { return nullptr; }

    HRESULT AddCommonRGSReplacements(IRegistrarBase* registrar) override {
        LPCOLESTR appId = T::GetAppId();
        return appId ? registrar->AddReplacement(L"APPID", appId) : S_OK;
    }
};

// Saves the thread locale and switches to the system default for the life of the object, so
// that registry scripts are read the same way whatever the caller's locale.
class CAtlSystemLocaleScope {
  public:
    CAtlSystemLocaleScope() : m_saved(GetThreadLocale()) { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
    ~CAtlSystemLocaleScope() { SetThreadLocale(m_saved); }
    CAtlSystemLocaleScope(const CAtlSystemLocaleScope&) = delete;
    CAtlSystemLocaleScope& operator=(const CAtlSystemLocaleScope&) = delete;

  private:
    LCID m_saved;
};

// Object-map helpers shared by every DLL module.
HRESULT AtlComModuleGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT AtlComModuleRegisterServer(BOOL bRegTypeLib);
HRESULT AtlComModuleUnregisterServer(BOOL bUnRegTypeLib);
void AtlComModuleObjectMain(bool starting);

// The module of an in-process server. Registration runs the module's application-identifier
// script, then every class's script, then registers the module's type library when asked, all
// in the system default locale. Removal runs the same steps in reverse order.
template <class T>
class CAtlDllModuleT : public CAtlModuleT<T> {
  public:
    CAtlDllModuleT() { AtlComModuleObjectMain(true); }
    ~CAtlDllModuleT() override { AtlComModuleObjectMain(false); }

    HRESULT DllCanUnloadNow() { return this->GetLockCount() == 0 ? S_OK : S_FALSE; }

    HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
        return AtlComModuleGetClassObject(rclsid, riid, ppv);
    }

    HRESULT DllRegisterServer(BOOL bRegTypeLib = TRUE) {
        CAtlSystemLocaleScope locale;
        HRESULT hr = T::UpdateRegistryAppId(TRUE);
        if (SUCCEEDED(hr)) hr = AtlComModuleRegisterServer(bRegTypeLib);
        return hr;
    }

    HRESULT DllUnregisterServer(BOOL bUnRegTypeLib = TRUE) {
        CAtlSystemLocaleScope locale;
        HRESULT hr = AtlComModuleUnregisterServer(bUnRegTypeLib);
        if (SUCCEEDED(hr)) hr = T::UpdateRegistryAppId(FALSE);
        return hr;
    }
};

// In a module class: its type library identifier (LIBID must have static storage).
#define DECLARE_LIBID(libid) \
    static const GUID& GetLibraryId() { return libid; }

// In a module class: the application identifier, supplied to every script as %APPID%, and a
// registry script run for it before the classes' own.
#define DECLARE_REGISTRY_APPID_RESOURCEID(resid, appid)                                      \
    static LPCOLESTR GetAppId() { return L##appid; }                                         \
    static HRESULT WINAPI UpdateRegistryAppId(BOOL bRegister) {                              \
        return _pAtlModule->UpdateRegistryFromResource(static_cast<UINT>(resid), bRegister); \
    }

// Loads the module's own type library (its TYPELIB resource 1).
HRESULT AtlLoadModuleTypeLib(ITypeLib** typeLib);

// Sets the error info of the calling thread: source is the ProgID of clsid, description
// `text`. Returns hRes, or DISP_E_EXCEPTION when hRes is 0.
HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCOLESTR text, const IID& iid = GUID_NULL,
                              HRESULT hRes = 0);
