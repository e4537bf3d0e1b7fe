// (to be written)
#include "DllDlg.h"

CDllDlg::CDllDlg(HINSTANCE module, UINT templateId, CWnd* parent)
    : CTaskDialog(templateId, parent), module_(module) {}

BOOL CDllDlg::Create(UINT templateId, CWnd* parent) { return CDialog::Create(templateId, parent); }

BOOL CDllDlg::Create(LPCWSTR, CWnd*) { return FALSE; }

INT_PTR CDllDlg::DoModal() { return CDialog::DoModal(); }
