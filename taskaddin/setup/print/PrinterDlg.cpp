// (to be written)
#include "PrinterDlg.h"

#include "SetupResources.h"

CPrinterDlg::CPrinterDlg(CWnd* parent) : CSetupPage(IDD_PRINTER_PAGE, parent) {}

HRESULT CPrinterDlg::LoadSettings(IVdxTaskProperties*) { return S_OK; }

HRESULT CPrinterDlg::SaveSettings(IVdxTaskProperties*) { return S_OK; }
