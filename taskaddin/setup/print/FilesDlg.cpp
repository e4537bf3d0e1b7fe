// (to be written)
#include "FilesDlg.h"

#include "SetupResources.h"

CFilesDlg::CFilesDlg(IVdxVault5* vault, IVdxTaskProperties*, CWnd* parent)
    : CSetupPage(IDD_FILES_PAGE, parent), vault_(vault) {}

HRESULT CFilesDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }

HRESULT CFilesDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
