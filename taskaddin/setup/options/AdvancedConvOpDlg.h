// CAdvancedConvOpDlg: the frame that shows one format's option dialog inside itself with
// "Reset All", OK, Cancel and Help; and, without a window, the writer of a format's options that
// the conversion settings page runs for every option format at each save.
#pragma once
#include <windows.h>

#include <memory>

#include "CString.h"
#include "ComPtr.h"
#include "ConvOpDlg.h"
#include "TaskDialog.h"
#include "vdx.h"

class CAdvancedConvOpDlg : public CTaskDialog {
  public:
    // optionsText: the format's display text ("IGES (*.igs)"); it gives the title. embedded: the
    // frame is shown with the option dialog inside it (false: headless use).
    CAdvancedConvOpDlg(IUnknown* task, long formatId, const CString& optionsText, IVdxVault5* vault,
                       CWnd* parent, bool embedded);
    ~CAdvancedConvOpDlg() override;

    // A new option dialog of the format, or null for a format without options.
    std::unique_ptr<CConvOpDlg> CreateOptionsDialog();
    // Writes the format's options without showing anything: the stored values, the defaults of
    // the keys never stored. S_OK, or the option dialog's WriteResult (the user was told why).
    HRESULT WriteOptionsHeadless();

    // Whether a format has an option dialog (the fourteen option formats).
    static bool HasOptions(long formatId);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  private:
    // Shows the option dialog at the frame's client origin and sizes the frame around it.
    void EmbedOptions();
    void OnSize(UINT type, int cx, int cy);
    void OnResetAll();
    void OnHelp();

    long formatId_;
    std::unique_ptr<CConvOpDlg> options_;
    ComPtr<IUnknown> task_;
    ComPtr<IVdxVault5> vault_;
    CString optionsText_;
    bool embedded_;
};
