// VdxStrings.dll, the vault client's localised-string component as an in-process server: one
// class, VdxLocalizedStrings, reading the string files of the installed client in the user's
// language. The client's installation writes its class keys (ClientInstallation.h).
#include "LocalizedStrings.h"
#include "SettingsLight.h"

namespace {

class CVdxStringsModule : public CAtlDllModuleT<CVdxStringsModule> {};

CVdxStringsModule _AtlModule;

class InstalledLocalizedStrings : public standin::LocalizedStringsObject,
                                  public CComCoClass<InstalledLocalizedStrings, &CLSID_VdxLocalizedStrings> {
  public:
    DECLARE_NO_REGISTRY()

    // Read for every object: a test may change the language between two lookups.
    HRESULT FinalConstruct() {
        SettingsLight settings;
        Init(settings.GetPath(SettingsLight::LanguageFileFolder).GetString(),
             settings.GetLanguage().GetString());
        return S_OK;
    }
};

OBJECT_ENTRY_AUTO(CLSID_VdxLocalizedStrings, InstalledLocalizedStrings)

}  // namespace

STDAPI DllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}
