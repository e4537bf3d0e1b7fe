// CGenerateFileDlg: the editor of the generate-parameter-file command: the template and the
// output file (each with a browse button), the counter and append flags, and the run-time
// variable that receives the output's name, with a button to the action's variables editor.
// After IDOK the command reads the members back; Cancel leaves them as given. The variables
// editor changes the action's variables at once, whatever this dialog's result.
#pragma once
#include <windows.h>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "DispatchDialog.h"
#include "VariableComboBox.h"
#include "vdx.h"

class CGenerateFileDlg : public CDispatchDialog {
  public:
    CGenerateFileDlg(const wchar_t* outputPath, const wchar_t* templatePath, const wchar_t* variableName,
                     unsigned useCounter, unsigned append, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    CString outputPath;
    CString templatePath;
    CString variableName;  // empty when there was no run-time variable to choose
    int useCounter;        // check states
    int append;

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    // The run-time variables with the stored name; with none, the disabled "none" entry.
    void FillVariables();
    void OnBrowseTemplate();
    void OnBrowseOutput();
    void BrowseInto(int editId);
    void OnVariables();

    Action* action_;
    ComPtr<IVdxVault5> vault_;
    CVariableComboBox variables_;
};
