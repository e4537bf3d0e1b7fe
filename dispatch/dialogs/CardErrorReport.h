// How the set-card-variables command reports its errors: plain error boxes, error boxes with an
// "OK to All" button that silences the same kind of box for the rest of the action run (the
// static members of CmdSetCardVar, defined in CardErrorReport.cpp), and the errors dialog that
// shows the errors of one run together.
//   CDisplayErrorsDlg  modal, dialog 247 "Dispatch Errors", localised from the section
//                      "CDisplayErrorsDlg" (make it only once StringLibraryReady()): the action,
//                      the command, the variable and every error followed by a blank line.
#pragma once
#include <windows.h>

#include <vector>

#include "CString.h"
#include "DispatchDialog.h"

class CDisplayErrorsDlg : public CDispatchDialog {
  public:
    // The errors are not copied: they must outlive the dialog.
    CDisplayErrorsDlg(const std::vector<CString>* errors, const wchar_t* actionName, const wchar_t* variableName,
                      CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;

  private:
    const std::vector<CString>* errors_;
    CString actionName_;
    CString commandText_;
    CString variableName_;
};

// The errors dialog without a parent (the class library picks its owner); without the
// string-file library the errors go into one plain error box instead.
void ShowErrorsDialog(const std::vector<CString>& errors, const wchar_t* actionName, const wchar_t* variableName);
