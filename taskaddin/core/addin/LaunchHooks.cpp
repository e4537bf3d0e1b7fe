// Hooks 44 and 45: a task's launch and the OK of the host's launch dialog.
// (to be written: until then each reports that this build lacks it)
#include "VelmoraAddIn.h"

HRESULT CVelmora::OnTaskLaunch(IVdxVault5*, VdxCmd*, SAFEARRAY**) {
    return Error(L"Task launch is not available in this build.", __uuidof(IVdxAddIn5), E_NOTIMPL);
}

HRESULT CVelmora::OnTaskLaunchButton(IVdxVault5*, VdxCmd*) {
    return Error(L"Confirming a task launch is not available in this build.", __uuidof(IVdxAddIn5), E_NOTIMPL);
}
