// CAdministrateActionsDlg: where an administrator manages the vault's actions. It works on the
// add-in's action list: adds, edits, removes (marks, removed from the list on OK), writes the
// selected actions to an action file and reads action files, copies the selected actions to the
// clipboard and pastes them, also into another vault. Cancel puts the list back as it was when
// the dialog opened. HandleCommand hands in its next id and saves the list after OK.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "ListCtrl.h"
#include "vdx.h"

class CAdministrateActionsDlg : public CDispatchDialog {
  public:
    CAdministrateActionsDlg(ActionList& actions, IVdxVault5* vault, CWnd* parent = nullptr);

    // IDOK or IDCANCEL; anything but IDOK leaves the list as it was.
    INT_PTR DoModal() override;

    // The last id given out; every new, loaded or pasted action gets the next one.
    int nextId = 101;
    // The stored list could not be read completely: the dialog says so as it opens, since OK
    // cannot save over it.
    bool storedListDamaged = false;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    void OnListClick(NMHDR* header, LRESULT* result);
    void OnListDoubleClick(NMHDR* header, LRESULT* result);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnSaveFile();
    void OnLoadFile();
    void OnCopy();
    void OnPaste();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);

    void CreateSizeGrip();
    void EnableSelectionButtons(bool enable);
    void UpdatePasteButton();
    // The action editor on the action; true when the user confirmed.
    bool EditAction(Action& action);
    // A new id, a row at the end and the end of the list for each action read or pasted.
    void AppendActions(ActionList& actions, bool renameCopies);
    void InsertRow(int row, Action& action);
    void ShowRow(int row);
    Action* ActionOfRow(int row) const;
    std::vector<int> SelectedRows() const;
    std::vector<Action*> SelectedActions() const;
    bool HasRowNamed(const CString& name) const;

    ActionList& actions_;
    ComPtr<IVdxVault5> vault_;
    CListCtrl list_;
    CScrollBar sizeGrip_;
    SIZE minimumSize_{0, 0};
};
