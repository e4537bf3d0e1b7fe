// (to be written)
#include "MarginsDlg.h"

#include "SetupResources.h"

CMarginsDlg::CMarginsDlg(CWnd* parent) : CSetupPage(IDD_MARGINS_PAGE, parent) {}

HRESULT CMarginsDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }

HRESULT CMarginsDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
