// CMarginsDlg: the margins, header and footer page of a print task. For each of the three the
// administrator chooses a default (the printer's margins, no header, no footer), a choice at
// launch, or the values typed here.
#pragma once
#include <windows.h>

#include "CString.h"
#include "SetupPage.h"
#include "vdx.h"

class CMarginsDlg : public CSetupPage {
  public:
    explicit CMarginsDlg(CWnd* parent = nullptr);

    // The thirteen values in their order; S_OK (or the last read's result), or the failing read's
    // HRESULT with the controls left as they were. A value that does not convert is raised.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Writes all thirteen from the fields (the hook runs UpdateData(TRUE) first). Negative on
    // failure, told to the user: a failed write ends the save, and a page whose load failed
    // writes nothing over the stored values.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // MarginType and HeaderFooterType, as the radio groups' indices.
    int marginType_ = 0;
    float marginTop_ = 0;
    float marginBottom_ = 0;
    float marginLeft_ = 0;
    float marginRight_ = 0;
    int headerType_ = 0;
    CString headerLeft_;
    CString headerCenter_;
    CString headerRight_;
    int footerType_ = 0;
    CString footerLeft_;
    CString footerCenter_;
    CString footerRight_;
    HRESULT loadResult_ = E_UNEXPECTED;  // of the last LoadSettings

  private:
    HRESULT ReadValues(IVdxTaskProperties* task);
    HRESULT WriteValues(IVdxTaskProperties* task);
    void OnMarginChoice(UINT id);
    void OnHeaderChoice(UINT id);
    void OnFooterChoice(UINT id);
    // The value edits of a section are enabled only when it always uses the values typed here.
    void ApplyEnabling();
};
