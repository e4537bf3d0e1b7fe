// The four COM server entry points of Dispatch.dll (exported through Dispatch.def). Each runs in
// the add-in's own module state, behind the COM boundary.
#include "ComBoundary.h"
#include "DispatchModule.h"

STDAPI DllCanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([] { return _AtlModule.DllCanUnloadNow(); });
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([&] { return _AtlModule.DllGetClassObject(rclsid, riid, ppv); });
}

STDAPI DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([] { return _AtlModule.DllRegisterServer(FALSE); });
}

STDAPI DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([] { return _AtlModule.DllUnregisterServer(FALSE); });
}
