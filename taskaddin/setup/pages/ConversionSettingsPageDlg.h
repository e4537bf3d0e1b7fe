// CConversionSettingsPageDlg: the "Conversion Settings" page of a conversion task. In setup mode
// a page of the vault's task setup dialog on the task properties; in launch mode a page of the
// launch on the task instance that offers only what the stored values leave to the user.
#pragma once
#include <windows.h>

#include "ComPtr.h"
#include "Glimpane.h"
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
    ComPtr<IVdxVault5> vault_;
    ComPtr<IUnknown> task_;
    bool launchMode_;
};
