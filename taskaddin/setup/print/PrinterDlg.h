// CPrinterDlg: the printer page: how the printer of a print task is chosen, and the printer of each paper size.
// (to be written: a page without controls until then)
#pragma once
#include <windows.h>

#include "SetupPage.h"
#include "vdx.h"

class CPrinterDlg : public CSetupPage {
  public:
    explicit CPrinterDlg(CWnd* parent = nullptr);

    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure.
    HRESULT SaveSettings(IVdxTaskProperties* task);
};
