// COutputFileDetailsPageDlg: the "Output File Details" page of a conversion task: the primary and
// secondary output path patterns, whether the user may change the path at launch, the reference
// to the source, how existing outputs are treated and the folder of the error logs.
#pragma once
#include <windows.h>

#include <vector>

#include "CString.h"
#include "ComPtr.h"
#include "Glimpane.h"
#include "SetupPage.h"
#include "vdx.h"

class CConversionSettingsPageDlg;

class COutputFileDetailsPageDlg : public CSetupPage, public BlobCallback {
  public:
    // conversionPage: the conversion settings page of the same setup (its format gives the
    // examples' extension); not owned.
    COutputFileDetailsPageDlg(IVdxVault5* vault, IVdxTaskProperties* task,
                              CConversionSettingsPageDlg* conversionPage, CWnd* parent = nullptr);

    // The result of the last value asked for, or the failing read's HRESULT.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // The result of the last write attempted. After a failed load nothing is written and the
    // load's failure comes back: the controls do not hold what is stored.
    HRESULT SaveSettings(IVdxTaskProperties* task);

    void mvOnBlobTextChanged(Blob& blob) override;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    ComPtr<IVdxVault5> vault_;
    ComPtr<IVdxTaskProperties> task_;
    CConversionSettingsPageDlg* conversionPage_;

  private:
    void InitPage();
    HRESULT ReadValues(IVdxTaskProperties* task);
    // Sets a pattern as stored: no example refresh, no rewriting of a leading vault root.
    void SetStoredPattern(Blob& edit, const CString& text);
    void RefreshExamples();
    LRESULT OnShowWindow(WPARAM show, LPARAM);
    void OnPrimaryMenu();
    void OnSecondaryMenu();
    void OnBrowse();
    void OnAdvancedScripting();

    Blob primary_{0};
    Blob secondary_{0};
    std::vector<CString> vaultVariables_;
    std::vector<CString> usedVariables_;
    HRESULT loadResult_ = S_OK;
};
