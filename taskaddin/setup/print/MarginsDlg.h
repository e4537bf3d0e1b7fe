// CMarginsDlg: the margins, header and footer page of a print task.
// (to be written: a page without controls until then)
#pragma once
#include <windows.h>

#include "SetupPage.h"
#include "vdx.h"

class CMarginsDlg : public CSetupPage {
  public:
    explicit CMarginsDlg(CWnd* parent = nullptr);

    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure.
    HRESULT SaveSettings(IVdxTaskProperties* task);
};
