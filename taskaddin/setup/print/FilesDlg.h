// CFilesDlg: the files page of a print task: whether the print launch dialog shows, which
// references it selects by itself, which version of references prints, and the error log folder.
// Its "Advanced Scripting Options..." edit the print task's macro at once.
#pragma once
#include <windows.h>

#include "CString.h"
#include "ComPtr.h"
#include "SetupPage.h"
#include "vdx.h"

class CFilesDlg : public CSetupPage {
  public:
    CFilesDlg(IVdxVault5* vault, IVdxTaskProperties* task, CWnd* parent = nullptr);

    // The four values; S_OK (or the last read's result), or the failing read's HRESULT with the
    // controls left as they were. A value that does not convert is raised.
    HRESULT LoadSettings(IVdxTaskProperties* task);
    // Writes the four from the fields (the hook runs UpdateData(TRUE) first). Negative on
    // failure, told to the user: a failed write ends the save, and a page whose load failed
    // writes nothing over the stored values.
    HRESULT SaveSettings(IVdxTaskProperties* task);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    int showPrintDialog_ = 0;  // check state
    int autoSelectRefs_ = 0;   // AutoSelectRefs
    int refVersion_ = 0;       // RefVersionType
    CString errorLogFolder_;
    HRESULT loadResult_ = E_UNEXPECTED;  // of the last LoadSettings

  private:
    // "\Logs\<the task's text>".
    void SetDefaultFolder();
    HRESULT ReadValues(IVdxTaskProperties* task);
    HRESULT WriteValues(IVdxTaskProperties* task);
    void OnAutoSelect(UINT id);
    void OnRefVersion(UINT id);
    void OnBrowse();
    void OnAdvancedScripting();

    ComPtr<IVdxVault5> vault_;
    ComPtr<IVdxTaskProperties> task_;
};

// The error log folder for a folder chosen in the vault: its path below the vault root with a
// leading and a trailing "\" ("\" for the root itself), or the whole path with a trailing "\" when
// it does not lie below the root. The root's trailing "\" and its case do not count.
CString ErrorLogFolderBelowRoot(const CString& folderPath, const CString& rootPath);
