// The hook operations of the launch and the details view until their own sources arrive: each
// reports that this build lacks it.
#include "VelmoraAddIn.h"

namespace {

HRESULT NotAvailable(const wchar_t* text) { return CVelmora::Error(text, __uuidof(IVdxAddIn5), E_NOTIMPL); }

}  // namespace

HRESULT CVelmora::OnTaskDetails(IVdxVault5*, VdxCmd*) {
    return NotAvailable(L"Task details are not available in this build.");
}

HRESULT CVelmora::OnTaskLaunch(IVdxVault5*, VdxCmd*, SAFEARRAY**) {
    return NotAvailable(L"Task launch is not available in this build.");
}

HRESULT CVelmora::OnTaskLaunchButton(IVdxVault5*, VdxCmd*) {
    return NotAvailable(L"Confirming a task launch is not available in this build.");
}
