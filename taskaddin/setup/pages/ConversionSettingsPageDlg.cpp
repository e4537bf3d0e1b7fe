// (to be written)
#include "ConversionSettingsPageDlg.h"

#include "SetupResources.h"

CConversionSettingsPageDlg::CConversionSettingsPageDlg(IVdxVault5* vault, IUnknown* task, bool launchMode,
                                                       CWnd* parent)
    : CSetupPage(IDD_CONVERSION_SETTINGS, parent), vault_(vault), task_(task), launchMode_(launchMode) {}

HRESULT CConversionSettingsPageDlg::LoadSettings(IUnknown*, DWORD) { return S_OK; }
bool CConversionSettingsPageDlg::HasUserChoices() const { return false; }
HRESULT CConversionSettingsPageDlg::SaveSettings(IUnknown*) { return S_OK; }
long CConversionSettingsPageDlg::SelectedFormat() const { return -1; }
void CConversionSettingsPageDlg::mvOnBlobTextChanged(Blob&) {}
