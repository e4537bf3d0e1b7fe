/*
 * Connects the vault client to the task add-in's hook operations. The client first has the add-in
 * described and its hooks registered, then sends each hook call through one entry point, which
 * checks the arguments, obtains the vault interface and dispatches on the command type. Task type
 * and pages live in the object, so a button hook works on what an earlier setup or launch hook
 * left there.
 */
#include "VelmoraAddIn.h"

#include <comdef.h>

#include "ComBoundary.h"
#include "ComError.h"
#include "ConversionSettingsPageDlg.h"
#include "FileCardPageDlg.h"
#include "FileDetailsPageDlg.h"
#include "FilesDlg.h"
#include "MarginsDlg.h"
#include "MenuCommandDlg.h"
#include "OutputFileDetailsPageDlg.h"
#include "PaperSizeDlg.h"
#include "PrinterDlg.h"
#include "ScriptPageDlg.h"
#include "WinApp.h"

OBJECT_ENTRY_AUTO(CLSID_Velmora, CVelmora)

namespace {

constexpr long kVersionMajor = 34;
constexpr long kServicePack = 2;
constexpr long kBuild = 2;

// Registered in this order; the run hook comes last.
constexpr long kHooks[] = {HookTaskSetup,  HookTaskSetupButton,  HookTaskDetails,
                           HookTaskLaunch, HookTaskLaunchButton, HookTaskRun};

// Fills all three texts or none: the record is written only once every text is allocated.
void Describe(VdxAddInInfo& info) {
    wchar_t version[64] = {};
    swprintf(version, ARRAYSIZE(version), L"Version %d, SP%d, Build %d", static_cast<int>(kVersionMajor),
             static_cast<int>(kServicePack), static_cast<int>(kBuild));
    _bstr_t name(L"FERNHOLD Task Add-in");
    _bstr_t company(L"Fernhold Corporation");
    _bstr_t description = _bstr_t(L"Add-in used to run custom FERNHOLD macros\r\n") + version;
    info.name = name.Detach();
    info.company = company.Detach();
    info.description = description.Detach();
    // Packs the version into decimal fields: 34 * 1000000 + 2 * 10000 + 2 = 34020002. The fields
    // stay apart only while the service pack is below 100 and the build below 10000.
    info.version = kVersionMajor * 1000000 + kServicePack * 10000 + kBuild;
    info.requiredHostMajor = kVersionMajor;
    info.requiredHostMinor = 0;
}

}  // namespace

// The manager takes its controller from m_runTiming, so m_runTiming must stay declared before
// m_fhManager in the class: members are initialised in declaration order.
CVelmora::CVelmora() : m_runTiming(CurrentTaskRunTiming()), m_fhManager(m_runTiming.controller) {}

// Destroys the pages while the run's parts still exist; left to member destruction, the parts,
// declared later, would go first.
CVelmora::~CVelmora() { DestroySetupPages(); }

HRESULT STDMETHODCALLTYPE CVelmora::DescribeAndRegister(VdxAddInInfo* info, IVdxVault5*, IVdxCmdMgr* cmdMgr) {
    // Makes this DLL's module state current, so that MFC looks up dialog templates and other
    // resources here and not in the host.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([&]() -> HRESULT {
        if (!info || !cmdMgr) return E_POINTER;
        Describe(*info);
        for (long hook : kHooks) cmdMgr->AddHook(hook, 0);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CVelmora::HandleCommand(VdxCmd* cmd, SAFEARRAY** items) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AtComBoundary([&]() -> HRESULT {
        if (!cmd || !items || !cmd->vault) return E_POINTER;
        // Holds its reference until Dispatch has returned, so the hook operations can use the
        // plain pointer without one of their own.
        ComPtr<IVdxVault5> vault;
        const HRESULT hr = cmd->vault->QueryInterface(__uuidof(IVdxVault5), reinterpret_cast<void**>(&vault));
        if (FAILED(hr)) return hr;
        return Dispatch(vault, cmd, items);
    });
}

HRESULT CVelmora::Dispatch(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items) {
    switch (cmd->type) {
        case HookTaskSetup:
            return OnTaskSetup(vault, cmd);
        case HookTaskSetupButton:
            return OnTaskSetupButton(vault, cmd);
        case HookTaskDetails:
            return OnTaskDetails(vault, cmd);
        case HookTaskRun:
            return OnTaskRun(vault, cmd, items);
        case HookTaskLaunch:
            return OnTaskLaunch(vault, cmd, items);
        case HookTaskLaunchButton:
            return OnTaskLaunchButton(vault, cmd);
        // A command type without a hook operation counts as success and leaves the record
        // untouched.
        default:
            return S_OK;
    }
}

void CVelmora::DestroySetupPages() {
    m_scriptPage.reset();
    m_conversionSettingsPage.reset();
    m_fileCardPage.reset();
    m_outputFileDetailsPage.reset();
    m_printerPage.reset();
    m_paperSizePage.reset();
    m_marginsPage.reset();
    m_filesPage.reset();
    m_detailsPage.reset();
    m_menuCommandPage.reset();
}
