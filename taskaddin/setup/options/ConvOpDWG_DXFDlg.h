// CConvOpDWG_DXFDlg: the options of DXF and DWG output: the export settings, a custom map file
// (a path with "<VaultPath>") and the export of sheet-metal flat patterns.
#pragma once
#include <windows.h>

#include "ConvOpDlg.h"
#include "Glimpane.h"

class CConvOpDWG_DXFDlg : public CConvOpDlg, public BlobCallback {
  public:
    CConvOpDWG_DXFDlg(IUnknown* task, const CString& optionsText, CWnd* parent);

    void GetOptionMap(OptionMap& map, bool reset) override;
    void UpdateControls() override {}
    void mvOnBlobTextChanged(Blob& blob) override;
};
