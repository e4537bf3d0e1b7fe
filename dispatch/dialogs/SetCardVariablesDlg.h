// CSetCardVariablesDlg: the editor of the set-card-variables command: what to write to (the
// selected file, a file by path or a folder by path), which card variable of the vault, the
// configurations and the value. OK checks the paths and that the value suits the variable's type
// (a value with a "%" is expanded at run time and passes unchecked); the caller reads the members
// back after OK, and the configuration list, edited in place, holds the entered names. The dialog
// is resizable, not below its size at opening.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "Controls.h"
#include "DispatchDialog.h"
#include "Glimpane.h"
#include "ImageListXP.h"
#include "MenuButton.h"
#include "vdx.h"

class CSetCardVariablesDlg : public CDispatchDialog {
  public:
    CSetCardVariablesDlg(unsigned target, const wchar_t* folderPath, const wchar_t* filePath,
                         const wchar_t* variableName, unsigned variableType, const wchar_t* value,
                         std::vector<CString>& configurations, Action* action, IVdxVault5* vault,
                         CWnd* parent = nullptr);

    int target;  // CmdSetCardVar::Target
    CString filePath;
    CString folderPath;
    CString value;
    CString variableName;
    unsigned variableType;  // the vault's type number of the variable

    // Lists the vault's card variables but its internal ones; false after a message box, with
    // the variables read so far listed.
    bool FillCardVariables();
    // OK's checks; after a message box false, else the entered values are stored.
    bool Validate();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    void ShowUnexpected(HRESULT code);
    void CreateImages();
    void SelectCardVariable();
    void EnableTargets(int kind);
    void OnSelectedFile();
    void OnFileWithPath();
    void OnFolderWithPath();
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);

    // The pattern edits come before the buttons, which register patterns with them.
    Blob filePathEdit_;
    Blob folderPathEdit_;
    Blob valueEdit_;
    CMenuButton filePathMenu_;
    CMenuButton folderPathMenu_;
    CMenuButton valueMenu_;
    CComboBoxEx cardVariables_;
    ImageListXP images_;
    std::vector<CString>& configurations_;
    ComPtr<IVdxVault5> vault_;
    SIZE minimumSize_{0, 0};
    CScrollBar sizeGrip_;
};
