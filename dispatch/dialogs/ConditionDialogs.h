// The dialogs in which the action editor refines when an action runs by itself: its path
// condition, which event triggers it, and whether it runs after or before the event.
//   CStateCondDlg  "During state change": the workflow state
//   CLockCondDlg   "During check out": the lock event (Action::LockKind)
//   CAddCondDlg    "During add"
// The caller reads the members back after DoModal, whichever button closed the dialog; Cancel
// leaves them as they were given. The radio index is 0 for after the event and 1 for before it,
// so the caller's after flag is (radio index is 0).
#pragma once
#include <windows.h>

#include "CString.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "vdx.h"

class CStateCondDlg : public CDispatchDialog {
  public:
    CStateCondDlg(const wchar_t* pathCondition, long stateId, bool after, IVdxVault5* vault,
                  CWnd* parent = nullptr);

    CString pathCondition;
    long stateId;  // -1 after OK with no state to choose
    int radioIndex;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    // Fills the list with "workflow.state" for every state of every workflow; a failed host
    // call's code.
    HRESULT FillStates();
    void SelectEntry(const CString& text);

    ComPtr<IVdxVault5> vault_;
    CComboBox states_;
};

class CLockCondDlg : public CDispatchDialog {
  public:
    CLockCondDlg(const wchar_t* pathCondition, int lockKind, bool after, CWnd* parent = nullptr);

    CString pathCondition;
    int lockKind;  // 0 after OK with nothing selected
    int radioIndex;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    CComboBox events_;
};

class CAddCondDlg : public CDispatchDialog {
  public:
    CAddCondDlg(const wchar_t* path, bool after, CWnd* parent = nullptr);

    CString path;
    int timing;  // 0 after the add, 1 before it

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
