// (to be written: the frame, the factory of the option dialogs and the headless writer)
#include "AdvancedConvOpDlg.h"

#include "SetupResources.h"

CAdvancedConvOpDlg::CAdvancedConvOpDlg(IUnknown* task, long formatId, const CString& optionsText, IVdxVault5* vault,
                                       CWnd* parent, bool embedded)
    : CTaskDialog(IDD_ADVANCED_CONVOP, parent),
      formatId_(formatId),
      task_(task),
      vault_(vault),
      optionsText_(optionsText),
      embedded_(embedded) {}

CAdvancedConvOpDlg::~CAdvancedConvOpDlg() = default;

std::unique_ptr<CConvOpDlg> CAdvancedConvOpDlg::CreateOptionsDialog() { return nullptr; }

HRESULT CAdvancedConvOpDlg::WriteOptionsHeadless() { return S_OK; }

bool CAdvancedConvOpDlg::HasOptions(long formatId) {
    switch (formatId) {
        case 3: case 5: case 6: case 8: case 9: case 10: case 13:
        case 16: case 17: case 18: case 19: case 20: case 22: case 23:
            return true;
        default:
            return false;
    }
}

BOOL CAdvancedConvOpDlg::OnInitDialog() { return CTaskDialog::OnInitDialog(); }

void CAdvancedConvOpDlg::OnOK() { CTaskDialog::OnOK(); }
