// The action editor and its command picker.
//   CEditActionDlg  defines one action: name, description, activation (menu command and the
//                   three events, each with its conditions dialog), the ordered commands and the
//                   variables. The rows of its command list are the working order of the
//                   commands; commands added here belong to the dialog until OK. Command,
//                   condition and variable edits change the action at once, so the dialog keeps
//                   the action's record from when it opened and Cancel puts the action back from
//                   it: nothing of a cancelled session stays, not even a removal mark.
//   CSelectCmdDlg   the type of a command to add, from the display names of all types.
// LabelNameList holds the label names of the action being edited, for the jump editor.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "Action.h"
#include "CStringList.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "ListCtrl.h"
#include "vdx.h"

// Filled when an action editor opens, shortened by its Remove, lengthened by the label editor;
// left as it is when the editor closes.
extern CStringList LabelNameList;

class CEditActionDlg : public CDispatchDialog {
  public:
    CEditActionDlg(Action& action, IVdxVault5* vault, CWnd* parent = nullptr);
    ~CEditActionDlg() override;

    // IDOK or IDCANCEL; after anything but IDOK the action is as it was before.
    INT_PTR DoModal() override;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    void OnListChanged(NMHDR* header, LRESULT* result);
    void OnListDoubleClick(NMHDR* header, LRESULT* result);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnVariables();
    void OnActivationClicked();
    void OnStateConditions();
    void OnLockConditions();
    void OnAddConditions();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);

    void ShowAction();
    void EnableConditionControls();
    void UpdateSelectionButtons();
    void CreateSizeGrip();
    // Moves the selected run of rows by one place (-1 up, +1 down).
    void MoveSelection(int step);
    int InsertRow(int row, Cmd& command);
    Cmd* CommandOfRow(int row) const;
    std::vector<int> SelectedRows() const;
    // The action's commands become those of the rows, in row order; every other command of
    // the action or of this dialog is deleted.
    void ApplyRows();
    std::unique_ptr<Cmd> TakeCommand(Cmd* command);
    unsigned CheckedActivation() const;

    Action& action_;
    ComPtr<IVdxVault5> vault_;
    CListCtrl list_;
    CScrollBar sizeGrip_;
    SIZE minimumSize_{528, 527};
    // Made by Add...; only the rows hold them until OK.
    std::vector<std::unique_ptr<Cmd>> added_;
};

class CSelectCmdDlg : public CDispatchDialog {
  public:
    explicit CSelectCmdDlg(CWnd* parent = nullptr);

    // The chosen type id (1 to 25) after IDOK.
    unsigned GetSelectedType() const { return selectedType_; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    CComboBox types_;
    unsigned selectedType_ = 0;
};
