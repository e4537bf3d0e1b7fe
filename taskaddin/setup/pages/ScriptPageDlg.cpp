// (to be written)
#include "ScriptPageDlg.h"

#include "SetupResources.h"

CScriptPageDlg::CScriptPageDlg(bool pageForm, long taskType, CWnd* parent)
    : CSetupPage(pageForm ? IDD_SCRIPT_PAGE : IDD_SCRIPT_DIALOG, parent),
      pageForm_(pageForm),
      taskType_(static_cast<DWORD>(taskType)) {}

HRESULT CScriptPageDlg::LoadSettings(IUnknown*) { return S_OK; }
HRESULT CScriptPageDlg::SaveSettings(IUnknown*) { return S_OK; }
CString LoadScriptResource(UINT) { return CString(); }
