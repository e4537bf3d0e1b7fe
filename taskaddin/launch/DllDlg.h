// CDllDlg: a dialog whose template comes from a given module (the add-in's own), whatever module
// the class library considers current. The print launch dialog and its margins page derive from
// it. It is a CTaskDialog, so that they get StrWnd's localisation and layout as the setup pages do.
#pragma once
#include <windows.h>

#include "TaskDialog.h"

class CDllDlg : public CTaskDialog {
  public:
    CDllDlg(HINSTANCE module, UINT templateId, CWnd* parent);

    // Modeless, from the template in the member module; FALSE when the module or the template is
    // missing (nothing is shown).
    BOOL Create(UINT templateId, CWnd* parent);
    BOOL Create(LPCWSTR templateName, CWnd* parent);
    // Modal, from the member template id in the member module, owned by the member parent;
    // IDCANCEL when the module or the template is missing.
    INT_PTR DoModal() override;

  protected:
    HINSTANCE module_;
};
