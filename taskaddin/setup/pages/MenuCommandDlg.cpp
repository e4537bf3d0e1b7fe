// (to be written)
#include "MenuCommandDlg.h"

#include "SetupResources.h"

CMenuCommandDlg::CMenuCommandDlg(long taskType, CWnd* parent)
    : CSetupPage(IDD_MENU_COMMAND, parent), taskType_(static_cast<DWORD>(taskType)) {}

HRESULT CMenuCommandDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }
HRESULT CMenuCommandDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
