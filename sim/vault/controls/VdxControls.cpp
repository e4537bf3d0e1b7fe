// VdxControls.dll, the vault client's controls as an in-process server: the file-reference
// tree-list control (XRefTreeList.h). The client's installation writes its class keys
// (ClientInstallation.h).
#include "XRefTreeList.h"

namespace {

class CVdxControlsModule : public CAtlDllModuleT<CVdxControlsModule> {};

CVdxControlsModule _AtlModule;

class InstalledXRefTreeList : public standin::XRefTreeListObject,
                              public CComCoClass<InstalledXRefTreeList, &CLSID_XRefTreeListCtrl> {
  public:
    DECLARE_NO_REGISTRY()
};

OBJECT_ENTRY_AUTO(CLSID_XRefTreeListCtrl, InstalledXRefTreeList)

}  // namespace

STDAPI DllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}
