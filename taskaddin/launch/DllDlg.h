// CDllDlg: a dialog whose template comes from a given module (the add-in's own), whatever module
// the class library considers current. The print launch dialog and its margins page derive from it.
// (to be written: the class library's template loading until then)
#pragma once
#include <windows.h>

#include "TaskDialog.h"

class CDllDlg : public CTaskDialog {
  public:
    CDllDlg(HINSTANCE module, UINT templateId, CWnd* parent);

    // Modeless, from the template in the member module; FALSE when it is missing.
    BOOL Create(UINT templateId, CWnd* parent);
    BOOL Create(LPCWSTR templateName, CWnd* parent);
    // IDCANCEL when the module or the template is missing.
    INT_PTR DoModal() override;

  protected:
    HINSTANCE module_;
};
