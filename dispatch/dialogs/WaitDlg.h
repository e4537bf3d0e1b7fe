// CWaitDlg: what a wait command waits for (a file created, a file deleted, a registry value set)
// and the file or registry value. Make it only once StringLibraryReady().
#pragma once
#include <map>

#include "Action.h"
#include "CString.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "MenuButton.h"
#include "vdx.h"

class CWaitDlg : public CDispatchDialog {
  public:
    // The texts are the command's, by condition; a condition without one (3, none chosen yet)
    // opens on the entry that sorts first.
    CWaitDlg(const wchar_t* target, unsigned condition, const std::map<unsigned, CString>& conditionTexts,
             Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    CString target;
    unsigned condition;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    void OnConditionChanged();
    // "Registry value:" for a registry condition, else "Filename:".
    void ShowTargetLabel();

    const std::map<unsigned, CString>& conditionTexts_;
    CComboBox conditions_;
    CMenuButton targetMenu_;
};
