// CMenuCommandDlg: the "Menu Command" page that every task gets: whether the task is offered as
// a menu command of the vault client, with which menu text and status-bar help.
#pragma once
#include <windows.h>

#include "CString.h"
#include "SetupPage.h"
#include "vdx.h"

class CMenuCommandDlg : public CSetupPage {
  public:
    explicit CMenuCommandDlg(long taskType, CWnd* parent = nullptr);

    // S_OK (or the records' read result), or the failing read's HRESULT.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // 1 when the page refused its input (the setup stays open on it), else the HRESULT of writing
    // __menucmd_display.
    HRESULT SaveSettings(IVdxTaskProperties* task);

    // The page's fields as the last exchange left them; the setup's OK writes the task's menu
    // command record from them.
    BOOL Display() const { return display_; }
    const CString& MenuText() const { return menuText_; }
    const CString& StatusBarHelp() const { return statusBarHelp_; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    DWORD taskType_;
    BOOL display_ = FALSE;
    CString menuText_;
    CString statusBarHelp_;
    HRESULT loadResult_ = E_UNEXPECTED;  // of the last LoadSettings

  private:
    // The display flag from __menucmd_display, or the task type's default when it is absent.
    HRESULT ReadValues(IVdxTaskProperties* task);
    HRESULT LoadDisplay(IVdxTaskProperties* task);
    // The texts of the first menu command record, or the task type's defaults without one.
    HRESULT LoadTexts(IVdxTaskProperties* task);
    void OnDisplayClicked();
    void EnableTexts(bool enable);
};
