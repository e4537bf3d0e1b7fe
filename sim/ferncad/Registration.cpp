#include "Registration.h"

#include "FernCadPtr.h"
#include "Win32.h"
#include "atlcom.h"
#include "resource.h"

namespace ferncad {

namespace {

// The scripts also know the folder of the program (%MODULEFOLDER%), the installation folder.
class CFernCadModule : public CAtlModuleT<CFernCadModule> {
  public:
    HRESULT AddCommonRGSReplacements(IRegistrarBase* registrar) override {
        HRESULT hr = CAtlModuleT<CFernCadModule>::AddCommonRGSReplacements(registrar);
        if (SUCCEEDED(hr)) hr = registrar->AddReplacement(L"MODULEFOLDER", FolderOf(ProgramPath()).c_str());
        return hr;
    }
};

CFernCadModule _AtlModule;

HRESULT RegisterTypeLibrary() {
    atl_detail::TypeLibPtr library;
    HRESULT hr = AtlLoadModuleTypeLib(&library);
    if (FAILED(hr)) return hr;
    std::wstring path = ProgramPath();
    return RegisterTypeLib(library, path.data(), nullptr);
}

}  // namespace

HRESULT RegisterServer() {
    HRESULT hr = _AtlModule.UpdateRegistryFromResource(IDR_CLASSES, TRUE);
    if (SUCCEEDED(hr)) hr = _AtlModule.UpdateRegistryFromResource(IDR_INSTALL, TRUE);
    if (SUCCEEDED(hr)) hr = RegisterTypeLibrary();
    return hr;
}

HRESULT UnregisterServer() {
    // A library that is not registered is no failure of the removal.
    UnRegisterTypeLib(LIBID_FernCad, kLibraryMajor, kLibraryMinor, LOCALE_NEUTRAL, SYS_WIN64);
    HRESULT hr = _AtlModule.UpdateRegistryFromResource(IDR_INSTALL, FALSE);
    HRESULT classes = _AtlModule.UpdateRegistryFromResource(IDR_CLASSES, FALSE);
    return FAILED(hr) ? hr : classes;
}

}  // namespace ferncad
