// A tiny add-in for vaultsim's tests, built with our COM kit: it describes itself, registers a
// command and the six task hooks, and answers each hook so that the test sees the record travel:
// it checks the vault, the task object and the item array it was given, writes the hook code
// into the refresh field, and for hook 41 with the text "OK" puts "Accepted" into the text.
// Hook 45 always fails with E_ACCESSDENIED, so that the test sees a failed hook.
#include <comdef.h>
#include <windows.h>

#include "ComPtr.h"
#include "TestAddInIds.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace {

class CTestAddInModule : public CAtlDllModuleT<CTestAddInModule> {};
CTestAddInModule _AtlModule;

// Whether the object offers the interface.
template <class Interface>
bool Offers(IUnknown* object) {
    return object && ComPtr<Interface>(object) != nullptr;
}

class CTestAddIn : public CComObjectRootEx<CComMultiThreadModel>,
                   public CComCoClass<CTestAddIn, &CLSID_VaultSimTestAddIn>,
                   public IVdxAddIn5 {
  public:
    DECLARE_REGISTRY_RESOURCEID(IDR_TEST_ADDIN)

    BEGIN_COM_MAP(CTestAddIn)
    COM_INTERFACE_ENTRY(IVdxAddIn5)
    END_COM_MAP()

    STDMETHODIMP DescribeAndRegister(VdxAddInInfo* info, IVdxVault5* vault, IVdxCmdMgr* cmdMgr) override {
        if (!info || !vault || !cmdMgr) return E_POINTER;
        info->name = SysAllocString(L"Vaultsim Test Add-in");
        info->company = SysAllocString(L"Fernhold Test");
        info->description = SysAllocString(L"Answers every task hook\r\nVersion 1, Build 3");
        info->version = 1000003;
        info->requiredHostMajor = 34;
        info->requiredHostMinor = 0;
        HRESULT hr = cmdMgr->AddCmd(1000, _bstr_t(L"Test command"), 3, _bstr_t(L"Runs the test"),
                                    _bstr_t(L"Test tip"), 0, 0);
        for (long hook : {40, 41, 42, 44, 45, 43})
            if (SUCCEEDED(hr)) hr = cmdMgr->AddHook(hook, 0);
        return hr;
    }

    STDMETHODIMP HandleCommand(VdxCmd* cmd, SAFEARRAY** items) override {
        if (!cmd || !items) return E_POINTER;
        if (cmd->type < 40 || cmd->type > 45) return S_OK;
        if (cmd->type == 45) return E_ACCESSDENIED;
        if (!Offers<IVdxVault5>(cmd->vault) || !Offers<IVdxVault>(cmd->vault)) return E_NOINTERFACE;
        bool setup = cmd->type <= 41;
        if (setup ? !Offers<IVdxTaskProperties>(cmd->taskObject) : !Offers<IVdxTaskInstance>(cmd->taskObject))
            return E_NOINTERFACE;
        VARTYPE type = VT_EMPTY;
        if (!*items || FAILED(SafeArrayGetVartype(*items, &type)) || type != VT_RECORD ||
            SafeArrayGetElemsize(*items) != sizeof(CmdDataItem))
            return E_INVALIDARG;
        cmd->refresh = cmd->type;
        if (cmd->type == 41 && cmd->text && wcscmp(cmd->text, L"OK") == 0)
            cmd->text = SysAllocString(L"Accepted");
        return S_OK;
    }
};

OBJECT_ENTRY_AUTO(CLSID_VaultSimTestAddIn, CTestAddIn)

}  // namespace

extern "C" {

STDAPI DllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return _AtlModule.DllGetClassObject(clsid, iid, object);
}

STDAPI DllRegisterServer() { return _AtlModule.DllRegisterServer(FALSE); }

STDAPI DllUnregisterServer() { return _AtlModule.DllUnregisterServer(FALSE); }

}  // extern "C"
