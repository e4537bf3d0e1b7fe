// The dialogs that an action shows while it runs: the two prompts whose answer goes into a
// run-time variable, and the wait window.
//   CRunEditBoxDlg   modal; the prompt above an edit field. Its texts are the template's own.
//   CRunComboBoxDlg  modal; the prompt above a sorted drop-down list of the choices, localised
//                    from the section "CRunComboBoxDlg" (make it only once StringLibraryReady()).
//   CRunWaitDlg      modeless and without a parent; what the wait command waits for, and Cancel.
//                    Its texts are the template's own.
// A prompt's answer is empty unless OK closed it.
#pragma once
#include <windows.h>

#include <vector>

#include "CString.h"
#include "Controls.h"
#include "Dialog.h"
#include "DispatchDialog.h"

class CRunEditBoxDlg : public CDialog {
  public:
    CRunEditBoxDlg(const wchar_t* prompt, CWnd* parent = nullptr);

    CString answer;  // the typed text, as typed

  protected:
    void DoDataExchange(CDataExchange* dx) override;

  private:
    CString prompt_;
};

class CRunComboBoxDlg : public CDispatchDialog {
  public:
    // The choices are not copied: they must outlive the dialog.
    CRunComboBoxDlg(const wchar_t* prompt, const std::vector<CString>& choices, CWnd* parent = nullptr);

    CString chosen;  // the selected entry's text; empty also when OK found no entry selected

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    CString prompt_;
    const std::vector<CString>& choices_;
    CComboBox list_;
};

class CRunWaitDlg : public CDialog {
  public:
    CRunWaitDlg();

    // Creates the window from its template, hidden; false when that failed.
    bool Create();
    void SetMessage(const wchar_t* text);

    bool stopped = false;  // Cancel was pressed

  protected:
    // The window has no OK: Enter away from the button must not hide it while the wait goes on.
    void OnOK() override {}
    void OnCancel() override;
};
