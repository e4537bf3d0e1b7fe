// CUnlockFileDlg: the editor of the check-in command: the file, the check-in comment and whether
// the check-in overwrites the latest version. The caller reads the members back after OK; Cancel
// leaves them as given.
#pragma once
#include <windows.h>

#include "Action.h"
#include "CString.h"
#include "DispatchDialog.h"
#include "MenuButton.h"
#include "vdx.h"

class CUnlockFileDlg : public CDispatchDialog {
  public:
    CUnlockFileDlg(const wchar_t* file, const wchar_t* comment, Action* action, IVdxVault5* vault, bool overwrite,
                   CWnd* parent = nullptr);

    CString file;
    CString comment;
    int overwrite;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    CMenuButton fileMenu_;
    CMenuButton commentMenu_;
};
