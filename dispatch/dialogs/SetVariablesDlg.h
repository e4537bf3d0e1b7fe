// CSetVariablesDlg: the variables editor of one action. It lists the action's variables, one row
// each, and edits the selected row's name, type, value and extra text in place; OK checks the
// names and writes the rows back into the action's list as new variables. Cancel leaves the
// action's list as it was when the dialog opened, also after the "->" button wrote the rows into
// it so that its menu could list them.
#pragma once
#include <windows.h>

#include <map>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "ListCtrl.h"
#include "MenuButton.h"
#include "vdx.h"

class CSetVariablesDlg : public CDispatchDialog {
  public:
    // Display text of each type the editor offers.
    using TypeTexts = std::map<unsigned, CString>;

    CSetVariablesDlg(const TypeTexts& types, VariableList& variables, IVdxVault5* vault, CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    // Writes the rows into the action's list (replacing every variable there). With the checks,
    // a name used twice or a predefined name (letter case aside) is shown and nothing written.
    bool ApplyRows(bool checkNames);

    // The list the rows are written into: the action's.
    VariableList& Variables() { return variables_; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    void FillCardVariables();
    void InsertRow(int row, const CString& name, unsigned type, const CString& value, const CString& extra);
    int SelectedRow() const;
    void OnRowChanged(NMHDR* header, LRESULT* result);
    void ShowRow(int row);
    void OnNameChanged();
    void OnValueChanged();
    void OnExtraChanged();
    void CopyFieldToRow(int fieldId, int column);
    void OnTypeChanged();
    void OnCardVariableChanged();
    void OnAdd();
    void OnRemove();
    void SelectType(unsigned type);
    void EnableFields(bool enable);
    void UpdateTypeControls(unsigned type);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void Layout(int width, int height);
    void PostLayout();
    CString TypeText(unsigned type) const;

    CComboBox types_;
    CComboBox cardVariables_;
    CListCtrl list_;
    CMenuButton menuButton_;
    const TypeTexts& typeTexts_;
    VariableList& variables_;
    ComPtr<IVdxVault5> vault_;
    bool fillingFromList_ = false;
    bool writingIntoList_ = false;
    SIZE minimumSize_{0, 0};
    CScrollBar sizeGrip_;
};
