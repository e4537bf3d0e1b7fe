// CShellDlg: the editor of the shell command. In the shell-command mode it edits the verb, the
// file and the parameters; in the command-line mode one command line, which OK stores as an
// "Open" of the system folder's Cmd.exe with the parameters "/c " + the command line. The caller
// reads the members back after OK; Cancel leaves them as given.
#pragma once
#include <windows.h>

#include "Action.h"
#include "CString.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "MenuButton.h"
#include "vdx.h"

class CShellDlg : public CDispatchDialog {
  public:
    CShellDlg(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, bool wait, unsigned mode,
              Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    CString verb;
    CString file;
    CString parameters;
    int wait;
    unsigned mode;

    // The command line shown for stored parameters: what follows the "c" of the first "/c"
    // and one more character, or the parameters whole when they have no such prefix.
    static CString CommandLineOf(const CString& parameters);
    // The system folder's Cmd.exe; the bare name, which the shell finds on the search path,
    // when the system folder cannot be had.
    static CString CommandInterpreter();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    void OnModeClicked();
    void EnableModeControls(bool commandLine);

    CComboBox verbs_;
    CMenuButton commandLineMenu_;
    CMenuButton fileMenu_;
    CMenuButton parametersMenu_;
};
