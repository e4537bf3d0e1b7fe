// CFileCardPageDlg: the "File Card" page of a conversion task: which data-card variables of
// every converted file the run fills, and from what (FileCardData).
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "SetupPage.h"
#include "vdx.h"

class CFileCardPageDlg : public CSetupPage {
  public:
    explicit CFileCardPageDlg(IVdxVault5* vault, CWnd* parent = nullptr);

    // Adds the stored lines to the list; the read's result when it is not S_OK.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Writes FileCardData and the task's variable entries; the write's result.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  protected:
    ComPtr<IVdxVault5> vault_;
};
