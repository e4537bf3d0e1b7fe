// CFilesDlg: the files page of a print task: the launch behaviour, the automatic selection of
// references and the error log folder.
// (to be written: a page without controls until then)
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "SetupPage.h"
#include "vdx.h"

class CFilesDlg : public CSetupPage {
  public:
    CFilesDlg(IVdxVault5* vault, IVdxTaskProperties* task, CWnd* parent = nullptr);

    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Negative on failure.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  private:
    ComPtr<IVdxVault5> vault_;
};
