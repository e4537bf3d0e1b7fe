// CConversionSettingsPageDlg: the "Conversion Settings" page of a conversion task. In setup mode
// a page of the vault's task setup dialog on the task properties; in launch mode a page of the
// launch on the task instance that offers only what the stored values leave to the user.
//
// The page reads its task values when it is loaded and writes them, with the options of every
// format that has an option dialog, when the setup or the launch is confirmed. Its sub-pages
// share one place: the Configurations and Sheets tabs, or for 3D PDF output the Assembly and
// Part tabs. Each tab item carries the sub-page it shows, since at launch only the tabs that
// leave a choice remain.
//
// Messages: WM_USER+101 answers the 3D PDF views check of the current Assembly/Part tab (1 keeps
// the user on the page); WM_USER+102 the index of the selected format item (CB_ERR for none). At
// launch the page sends its parent WM_USER+103 after every change of the format.
#pragma once
#include <windows.h>

#include <vector>

#include "AsmPartTemplateDlg.h"
#include "CString.h"
#include "ComPtr.h"
#include "ConfsSheetsTemplateDlg.h"
#include "Controls.h"
#include "Glimpane.h"
#include "ImageListXP.h"
#include "SetupPage.h"
#include "vdx.h"

class CConversionSettingsPageDlg : public CSetupPage, public BlobCallback {
  public:
    CConversionSettingsPageDlg(IVdxVault5* vault, IUnknown* task, bool launchMode, CWnd* parent = nullptr);

    // documentKinds: 0 in setup mode; at launch the kinds of the selected documents (4
    // assemblies, 8 parts, 16 others). S_OK, or the COM error that stopped the load.
    HRESULT LoadSettings(IUnknown* task, DWORD documentKinds);
    // After a launch-mode load: whether the page leaves the user anything to choose.
    bool HasUserChoices() const;
    // S_OK, or the failure that stopped the save (the user was told of a failed option write).
    HRESULT SaveSettings(IUnknown* task);
    // The OutputFormat of the selected format item, -1 when none is selected.
    long SelectedFormat() const;

    void mvOnBlobTextChanged(Blob& blob) override;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    ComPtr<IVdxVault5> vault_;
    ComPtr<IUnknown> task_;
    bool launchMode_;

  private:
    HRESULT ReadValues(IUnknown* task, DWORD documentKinds);
    HRESULT loadResult_ = E_UNEXPECTED;  // of the last LoadSettings
    // The sub-page a tab item shows; also the item's image.
    enum TabPage : int { kNoTab = -1, kConfsTab = 0, kSheetsTab = 1, kAsmTab = 2, kPartTab = 3 };

    void FillFormatList();
    void AddFormatItem(long format, HIMAGELIST images);
    void AddPngIcon(const wchar_t* name);
    void BuildTabs();
    void PlaceSubPages(CTabCtrl& tabs, CDialog& first, CDialog& second);
    void AddLayoutGroups();

    void InsertTab(CTabCtrl& tabs, int index, TabPage page);
    static TabPage TabPageAt(const CTabCtrl& tabs, int index);
    static TabPage CurrentTab(const CTabCtrl& tabs);
    static int FindTab(const CTabCtrl& tabs, TabPage page);
    CDialog* SubPage(TabPage page);
    CAsmPartTemplateDlg* PdfPage(TabPage page);

    void CollapseGroup(int group, bool fold);
    void HideTabGroup(int group);
    void ShowTabGroup(int group);

    void OnFormatChanged();
    void Show3DPdfTabs();
    void ShowOutputTabs(long format);
    void RebuildOutputTabs(long format, bool confsWasCurrent);
    void Restrict3DPdfTabs();
    // At launch a 3D PDF sub-page is offered only when it leaves a choice and the selection holds
    // its kind of document.
    bool IsOffered(TabPage page) const;

    void OnConversionOptions();
    void OnPathMenu();
    void OnOutputTabChanging(NMHDR* header, LRESULT* result);
    void OnOutputTabChanged(NMHDR* header, LRESULT* result);
    void On3DPdfTabChanging(NMHDR* header, LRESULT* result);
    void On3DPdfTabChanged(NMHDR* header, LRESULT* result);
    void ShowTabPage(CTabCtrl& tabs, TabPage first, TabPage second);
    LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnViewsCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectedFormatIndex(WPARAM wParam, LPARAM lParam);
    LRESULT CheckViewsBeforeLeaving();
    void NotifySelf(CTabCtrl& tabs, UINT code, LRESULT* result = nullptr);

    void SaveLaunchValues(IUnknown* task);

    Blob pathEdit_{0};
    CComboBoxEx formats_;
    CTabCtrl outputTabs_;
    CTabCtrl pdfTabs_;
    CConfsTemplateDlg confsPage_;
    CSheetsTemplateDlg sheetsPage_;
    CAsmTemplateDlg asmPage_;
    CPartTemplateDlg partPage_;
    bool userChoice_ = false;
    ImageListXP tabImages_;
    std::vector<CString> vaultVariables_;
    std::vector<CString> usedVariables_;
    DWORD documentKinds_ = 0;
    HWND parentWindow_;
    bool loading_ = true;
    bool tabGroupFolded_ = false;
    long sheetsTab_ = 0;
};
