// (to be written)
#include "PaperSizeDlg.h"

#include "SetupResources.h"

CPaperSizeDlg::CPaperSizeDlg(CWnd* parent) : CSetupPage(IDD_PAPER_SIZE_PAGE, parent) {}

HRESULT CPaperSizeDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }

HRESULT CPaperSizeDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
