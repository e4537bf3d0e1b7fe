// CJumpDlg: a jump command's test (always, a comparison of two texts, or whether the first text
// names a local path or a vault path) and the label it continues at. The label list comes from
// LabelNameList; a typed label that is not there is taken as typed. Make it only once
// StringLibraryReady().
#pragma once
#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "MenuButton.h"
#include "vdx.h"

class CJumpDlg : public CDispatchDialog {
  public:
    // An operator of 7 (none chosen yet) opens as "Always".
    CJumpDlg(const wchar_t* first, const wchar_t* second, const wchar_t* label, unsigned op, bool noCase,
             Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    CString first;
    CString second;
    CString label;
    unsigned op;
    bool noCase;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    void OnComparisonClicked(UINT id);
    void OnExistenceClicked();
    // The second operand, its "->" and "Match case" take part only in a comparison.
    void EnableComparison(bool enable);
    void FillLabels();

    ComPtr<IVdxVault5> vault_;
    CComboBox labels_;
    CMenuButton firstMenu_;
    CMenuButton secondMenu_;
};
