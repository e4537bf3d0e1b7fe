// COutputFileDetailsPageDlg: the "Output File Details" page of a conversion task: the primary and
// secondary output path patterns, whether the user may change the path at launch, the reference
// to the source, how existing outputs are treated and the folder of the error logs.
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "Glimpane.h"
#include "SetupPage.h"
#include "vdx.h"

class CConversionSettingsPageDlg;

class COutputFileDetailsPageDlg : public CSetupPage, public BlobCallback {
  public:
    // conversionPage: the conversion settings page of the same setup (its format gives the
    // examples' extension); not owned.
    COutputFileDetailsPageDlg(IVdxVault5* vault, IVdxTaskProperties* task, CConversionSettingsPageDlg* conversionPage,
                              CWnd* parent = nullptr);

    // The result of the last value asked for, or the failing read's HRESULT.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // The result of the last write attempted.
    HRESULT SaveSettings(IVdxTaskProperties* task);

    void mvOnBlobTextChanged(Blob& blob) override;

  protected:
    ComPtr<IVdxVault5> vault_;
    ComPtr<IVdxTaskProperties> task_;
    CConversionSettingsPageDlg* conversionPage_;
};
