// CFileCardPageDlg: the "File Card" page of a conversion task: which data-card variables of
// every converted file the run fills, and from what (FileCardData).
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "Controls.h"
#include "ImageList.h"
#include "ListCtrl.h"
#include "SetupPage.h"
#include "vdx.h"

class CFileCardPageDlg : public CSetupPage {
  public:
    explicit CFileCardPageDlg(IVdxVault5* vault, CWnd* parent = nullptr);
    ~CFileCardPageDlg() override;

    // Adds the stored lines to the list; the read's result when it is not S_OK.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Writes FileCardData and the task's variable entries; the write's result.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  protected:
    ComPtr<IVdxVault5> vault_;

  private:
    // One list row. A row that came from a stored line whose variables could not be checked
    // (the vault's variables could not all be read) keeps that line, and writes it back
    // unchanged until the user edits the row.
    struct Row {
        std::wstring destination;
        long kind = 0;
        std::wstring sourceText;  // the kind's text, the free text, or the source variable's name
        std::optional<std::wstring> storedLine;
    };

    BOOL OnInitDialog() override;
    void CreateImages();
    void InsertColumns();
    void ReadVaultVariables();
    void FillCombos();

    int AddRow(int index, const Row& row);
    void ShowRow(int index);
    void ShowNoSelection();
    int SelectedRow() const;
    int ImageOf(long kind) const;
    std::wstring StoredText(const Row& row) const;
    // The entry's text in the image combo box, empty when there is none.
    static std::wstring ComboText(const CComboBoxEx& combo, int index);
    // The entry whose text equals text, ignoring case; -1 when none does.
    static int FindEntry(const CComboBoxEx& combo, const std::wstring& text);
    // Sets the free-text edit without taking its change back into the row.
    void SetFreeText(const std::wstring& text);

    void OnAdd();
    void OnRemove();
    void OnListItemChanged(NMHDR* header, LRESULT* result);
    void OnDestinationChanged();
    void OnSourceChanged();
    void OnFreeTextChanged();

    CListCtrl list_;
    CComboBoxEx destinationCombo_;
    CComboBoxEx sourceCombo_;
    CEdit freeText_;
    CImageList images_;
    std::map<long, int> kindImages_;
    std::map<std::wstring, long> variableIds_;
    // False when the vault's variables could not all be read: lines naming a variable not read
    // cannot be told from lines naming a deleted one.
    bool variablesComplete_ = false;
    std::vector<Row> rows_;
    bool settingFreeText_ = false;
    // The failure of the last load; a page that could not read the stored lines must not
    // replace them.
    HRESULT loadFailure_ = S_OK;
};
