// CSelectionDlg: the modal dialog of a launch whose command carries no files. The user collects
// vault files (through the client's file browser) and folders (its folder browser) in a list;
// after OK FillCmdItems puts one command item per entry into the command's item array, so that
// the launch goes on as if they had been selected in the vault.
//
// The list shows each entry by its path below the vault root (a path outside the root in full);
// entries are kept in the order of that text, compared by character code, and a text is listed
// once. Vault errors while adding are shown and stop that add; files the vault does not know are
// left out silently.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "CString.h"
#include "ComPtr.h"
#include "ListCtrl.h"
#include "TaskDialog.h"
#include "vdx.h"

class CSelectionDlg : public CTaskDialog {
  public:
    // title: the task's name, shown in the caption.
    CSelectionDlg(IVdxVault5* vault, const CString& title, CWnd* parent);

    // Replaces the array (destroying the one it held) by one item per entry, in the list's
    // order. S_OK; raises a COM error when the array cannot be made.
    HRESULT FillCmdItems(SAFEARRAY** items);

    // The text an entry of that full path is listed under, for a vault rooted at `root`.
    static std::wstring EntryText(const std::wstring& path, const std::wstring& root);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

  private:
    struct Item {
        long objectId = 0;
        long kind = 0;      // 1 file, 2 folder
        long folderId = 0;  // a file's folder; 0 for a folder
        long version = 0;   // 0 for a folder
        std::wstring path;  // full path
    };

    void OnAddFiles();
    void OnAddFolder();
    void OnRemove();
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    void OnListKeyDown(NMHDR* header, LRESULT* result);

    void AddItem(Item item);
    void RemoveSelected();
    void ShowVaultError(HRESULT hr);

    ComPtr<IVdxVault5> vault_;
    CString title_;
    std::wstring vaultRoot_;
    std::map<std::wstring, Item> items_;
    CListCtrl list_;
};
