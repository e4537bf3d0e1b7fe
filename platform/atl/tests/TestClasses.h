// The classes of the test program's object map and the counters that watch their lives.
#pragma once

#include "TestResources.h"
#include "atlbase.h"
#include "atlcom.h"

namespace atltest {

// {0BC9E0F1-0000-4000-8000-0000000000C1}
inline constexpr CLSID kProbeClsid = {
    0x0bc9e0f1, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc1}};
// {0BC9E0F1-0000-4000-8000-0000000000C2}
inline constexpr CLSID kSoloClsid = {
    0x0bc9e0f1, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc2}};
inline constexpr wchar_t kAppId[] = L"{0BC9E0F1-0000-4000-8000-0000000000A1}";

struct Lives {
    int constructed = 0;
    int released = 0;
    int started = 0;  // ObjectMain(true)
};
extern Lives g_probeLives;

// Aggregatable, registered by TestClass.rgs.
class CProbe : public CComObjectRootEx<CComMultiThreadModel>,
               public CComCoClass<CProbe, &kProbeClsid>,
               public IPersist,
               public IOleWindow {
  public:
    DECLARE_REGISTRY_RESOURCEID(IDR_TEST_CLASS)

    BEGIN_COM_MAP(CProbe)
    COM_INTERFACE_ENTRY(IPersist)
    COM_INTERFACE_ENTRY(IOleWindow)
    END_COM_MAP()

    static void WINAPI ObjectMain(bool starting) {
        if (starting) ++g_probeLives.started;
    }
    HRESULT FinalConstruct() {
        ++g_probeLives.constructed;
        return S_OK;
    }
    void FinalRelease() { ++g_probeLives.released; }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        *clsid = kProbeClsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
};

// Not aggregatable, registers nothing.
class CSolo : public CComObjectRootEx<CComSingleThreadModel>,
              public CComCoClass<CSolo, &kSoloClsid>,
              public IPersist {
  public:
    DECLARE_NO_REGISTRY()
    DECLARE_NOT_AGGREGATABLE(CSolo)

    BEGIN_COM_MAP(CSolo)
    COM_INTERFACE_ENTRY(IPersist)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        *clsid = kSoloClsid;
        return S_OK;
    }
};

class CTestModule : public CAtlDllModuleT<CTestModule> {
  public:
    // As DECLARE_REGISTRY_APPID_RESOURCEID declares them, with a script that a test can break.
    static LPCOLESTR GetAppId() { return kAppId; }
    static HRESULT WINAPI UpdateRegistryAppId(BOOL bRegister) {
        return _pAtlModule->UpdateRegistryFromResource(s_appIdScript, bRegister);
    }
    static inline UINT s_appIdScript = IDR_TEST_APPID;

    // The scripts find the scratch key through a replacement of the module's own.
    HRESULT AddCommonRGSReplacements(IRegistrarBase* registrar) override;
};
extern CTestModule _AtlModule;

}  // namespace atltest
