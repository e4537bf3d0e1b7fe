// (to be written)
#include "OutputFileDetailsPageDlg.h"

#include "SetupResources.h"

COutputFileDetailsPageDlg::COutputFileDetailsPageDlg(IVdxVault5* vault, IVdxTaskProperties* task,
                                                     CConversionSettingsPageDlg* conversionPage, CWnd* parent)
    : CSetupPage(IDD_OUTPUT_FILE_DETAILS, parent), vault_(vault), task_(task), conversionPage_(conversionPage) {}

HRESULT COutputFileDetailsPageDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }
HRESULT COutputFileDetailsPageDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
void COutputFileDetailsPageDlg::mvOnBlobTextChanged(Blob&) {}
