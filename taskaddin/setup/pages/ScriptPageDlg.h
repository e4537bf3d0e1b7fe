// CScriptPageDlg: the macro text a task runs (__script), the CAD version it starts (__fh_version)
// and the task type (__type). The page form is the "Script" page of a script task's setup; the
// modal form is the "Advanced Scripting Options" dialog that the conversion and print pages open
// on their own task.
#pragma once
#include <windows.h>

#include "CString.h"
#include "SetupPage.h"

class CScriptPageDlg : public CSetupPage {
  public:
    // pageForm: the page (template 103); else the modal dialog (template 206).
    CScriptPageDlg(bool pageForm, long taskType, CWnd* parent = nullptr);

    // Reads the three values (works before the window exists); S_OK, or the failing read's HRESULT.
    HRESULT LoadSettings(IUnknown* task);
    // Writes them; the result of the __script write.
    HRESULT SaveSettings(IUnknown* task);

  protected:
    bool pageForm_;
    CString script_;
    DWORD cadVersion_ = 0;
    DWORD taskType_;
};

// The text of a built-in macro template (209 conversion, 210 print, 211 empty macro), "\n"
// appended; the empty text, after a message box, when the resource cannot be read.
CString LoadScriptResource(UINT id);
