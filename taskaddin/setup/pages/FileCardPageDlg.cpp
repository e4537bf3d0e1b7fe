// (to be written)
#include "FileCardPageDlg.h"

#include "SetupResources.h"

CFileCardPageDlg::CFileCardPageDlg(IVdxVault5* vault, CWnd* parent) : CSetupPage(IDD_FILE_CARD, parent), vault_(vault) {}

HRESULT CFileCardPageDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }
HRESULT CFileCardPageDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
