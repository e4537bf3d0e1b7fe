// (to be written)
#include "ConvOpDWG_DXFDlg.h"

#include "SetupResources.h"

CConvOpDWG_DXFDlg::CConvOpDWG_DXFDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpDlg(IDD_CONVOP_DWG_DXF, task, optionsText, parent) {}

void CConvOpDWG_DXFDlg::GetOptionMap(OptionMap&, bool) {}
void CConvOpDWG_DXFDlg::mvOnBlobTextChanged(Blob&) {}
