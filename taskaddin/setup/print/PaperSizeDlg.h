// CPaperSizeDlg: the paper size, scale and orientation page of a print task.
// (to be written: a page without controls until then)
#pragma once
#include <windows.h>

#include "SetupPage.h"
#include "vdx.h"

class CPaperSizeDlg : public CSetupPage {
  public:
    explicit CPaperSizeDlg(CWnd* parent = nullptr);

    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure.
    HRESULT SaveSettings(IVdxTaskProperties* task);
};
