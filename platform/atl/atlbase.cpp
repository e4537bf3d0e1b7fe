// The module, its object map and the DLL server helpers over it.
#include "atlbase.h"

#include <comdef.h>

#include <memory>
#include <new>
#include <string>

// Null until a module is constructed, which is how AtlAddObjectMapEntry tells early entries from
// late ones.
CAtlModule* _pAtlModule = nullptr;
CAtlBaseModule _AtlBaseModule;

namespace {

// Constant-initialised, so entries may link themselves in from any static initialiser.
_ATL_OBJMAP_ENTRY* g_objectMapHead = nullptr;

// Visits the entries in the order they were linked. The first failure ends the walk and is
// returned, so later entries are not visited.
template <class Visit>
HRESULT ForEachEntry(Visit visit) {
    for (_ATL_OBJMAP_ENTRY* entry = g_objectMapHead; entry; entry = entry->pNext) {
        HRESULT hr = visit(*entry);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The module's path; empty with the thread's last error set when it cannot be had.
std::wstring ModulePath(HINSTANCE module) {
    try {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return std::wstring();
            // GetModuleFileNameW returns the buffer size when it has cut the path short: 259 in a
            // buffer of 260 is a whole path, while 260 means another try with 520.
            if (length < path.size()) {
                path.resize(length);
                return path;
            }
            path.resize(path.size() * 2);
        }
    } catch (const std::bad_alloc&) {
        // Callers build their HRESULT from GetLastError, so the empty result needs an error code
        // here too.
        SetLastError(ERROR_OUTOFMEMORY);
        return std::wstring();
    }
}

}  // namespace

// Links the entry itself, not a copy. It must live as long as the map, arrive with a null pNext
// and be added only once, or the list would run in a circle.
void AtlAddObjectMapEntry(_ATL_OBJMAP_ENTRY* entry) {
    // The map keeps the order of the source: append.
    _ATL_OBJMAP_ENTRY** tail = &g_objectMapHead;
    while (*tail) tail = &(*tail)->pNext;
    *tail = entry;
    if (_pAtlModule) entry->pfnObjectMain(true);
}

void AtlComModuleObjectMain(bool starting) {
    ForEachEntry([starting](_ATL_OBJMAP_ENTRY& entry) {
        entry.pfnObjectMain(starting);
        return S_OK;
    });
}

CAtlModule::CAtlModule() { _pAtlModule = this; }

CAtlModule::~CAtlModule() {
    // A module constructed later has taken the pointer over, and it must stay set when this one
    // goes.
    if (_pAtlModule == this) _pAtlModule = nullptr;
}

HRESULT WINAPI CAtlModule::UpdateRegistryFromResource(UINT resourceId, BOOL bRegister) {
    LPCOLESTR resourceName = MAKEINTRESOURCEW(resourceId);
    std::wstring modulePath = ModulePath(_AtlBaseModule.GetModuleInstance());
    if (modulePath.empty()) return HRESULT_FROM_WIN32(GetLastError());
    CRegObject registrar;
    // The registrar is new for each call, so no replacement carries over between scripts.
    // AddCommonRGSReplacements runs second, so a MODULE text that it adds would replace this path.
    HRESULT hr = registrar.AddReplacement(L"MODULE", modulePath.c_str());
    if (SUCCEEDED(hr)) hr = AddCommonRGSReplacements(&registrar);
    if (FAILED(hr)) return hr;
    HINSTANCE resources = _AtlBaseModule.GetResourceInstance();
    return bRegister ? registrar.ResourceRegister(resources, resourceName)
                     : registrar.ResourceUnregister(resources, resourceName);
}

HRESULT AtlComModuleGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (_ATL_OBJMAP_ENTRY* entry = g_objectMapHead; entry; entry = entry->pNext) {
        // The entry's instance creator travels as the pv argument, which is an outer unknown only
        // when an instance is created.
        if (InlineIsEqualGUID(rclsid, *entry->pclsid))
            return entry->pfnGetClassObject(reinterpret_cast<void*>(entry->pfnCreateInstance), riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {

HRESULT UpdateClassRegistry(BOOL bRegister) {
    return ForEachEntry([bRegister](_ATL_OBJMAP_ENTRY& entry) { return entry.pfnUpdateRegistry(bRegister); });
}

HRESULT RegisterModuleTypeLib() {
    atl_detail::TypeLibPtr typeLib;
    HRESULT hr = AtlLoadModuleTypeLib(&typeLib);
    if (FAILED(hr)) return hr;
    std::wstring path = ModulePath(_AtlBaseModule.GetModuleInstance());
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    return RegisterTypeLib(typeLib, path.data(), nullptr);
}

HRESULT UnregisterModuleTypeLib() {
    atl_detail::TypeLibPtr typeLib;
    HRESULT hr = AtlLoadModuleTypeLib(&typeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = typeLib->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    // Copied by value because the attribute block goes back to the library before
    // UnRegisterTypeLib needs its fields.
    TLIBATTR library = *attributes;
    typeLib->ReleaseTLibAttr(attributes);
    return UnRegisterTypeLib(library.guid, library.wMajorVerNum, library.wMinorVerNum, library.lcid,
                             library.syskind);
}

}  // namespace

HRESULT AtlComModuleRegisterServer(BOOL bRegTypeLib) {
    HRESULT hr = UpdateClassRegistry(TRUE);
    if (SUCCEEDED(hr) && bRegTypeLib) hr = RegisterModuleTypeLib();
    return hr;
}

// The class scripts run only after the type library has been unregistered, or when that step was
// not asked for.
HRESULT AtlComModuleUnregisterServer(BOOL bUnRegTypeLib) {
    HRESULT hr = S_OK;
    if (bUnRegTypeLib) hr = UnregisterModuleTypeLib();
    if (SUCCEEDED(hr)) hr = UpdateClassRegistry(FALSE);
    return hr;
}

// REGKIND_NONE loads the library without registering it; RegisterModuleTypeLib does that as a step
// of its own. On success the caller owns the returned reference.
HRESULT AtlLoadModuleTypeLib(ITypeLib** typeLib) {
    if (!typeLib) return E_POINTER;
    *typeLib = nullptr;
    std::wstring path = ModulePath(_AtlBaseModule.GetModuleInstance());
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    // A DLL path loads its TYPELIB resource 1.
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, typeLib);
}

// Filling in the error info is best effort: if a step fails, the caller still gets the same return
// value, only with less detail or none. A class without a ProgID leaves the source unset.
HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCOLESTR text, const IID& iid, HRESULT hRes) {
    atl_detail::CreateErrorInfoPtr create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(iid);
        create->SetDescription(const_cast<LPOLESTR>(text));
        LPOLESTR progIdText = nullptr;
        if (SUCCEEDED(ProgIDFromCLSID(clsid, &progIdText))) {
            // COM allocated this string, so it must be released with CoTaskMemFree and not with
            // delete.
            std::unique_ptr<OLECHAR, decltype(&CoTaskMemFree)> progId(progIdText, &CoTaskMemFree);
            create->SetSource(progId.get());
        }
        atl_detail::ErrorInfoPtr info;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
            SetErrorInfo(0, info);
    }
    return hRes == 0 ? DISP_E_EXCEPTION : hRes;
}
