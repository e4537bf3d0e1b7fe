// The editors of the three prompt commands, which ask while the action runs and store the answer
// in a run-time variable of the action:
//   CEditBoxDlg    the prompt and the variable
//   CComboBoxDlg   the prompt, the variable and the choices, one a line (edited in place)
//   CYesNoBoxDlg   the prompt, the variable and the values for Yes and for No
// Each picks the variable among the action's run-time variables; its "->" opens the variables
// editor and lists them anew. Make them only once StringLibraryReady(). After OK the caller reads
// the members back.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "CString.h"
#include "ComPtr.h"
#include "DispatchDialog.h"
#include "VariableComboBox.h"
#include "vdx.h"

class CPromptBoxDlg : public CDispatchDialog {
  public:
    CString prompt;
    CString variableName;  // empty after OK when the action has no run-time variable

  protected:
    CPromptBoxDlg(UINT templateId, int variableId, const wchar_t* section, const wchar_t* variableName,
                  const wchar_t* prompt, Action* action, IVdxVault5* vault, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

  private:
    // The run-time variables with the opened-with name selected; a disabled placeholder entry
    // when there is none. False for the placeholder.
    bool FillVariables();
    void OnEditVariables();

    int variableId_;
    const wchar_t* section_;
    Action* action_;
    ComPtr<IVdxVault5> vault_;
    CVariableComboBox variables_;
};

class CEditBoxDlg : public CPromptBoxDlg {
  public:
    CEditBoxDlg(const wchar_t* variableName, const wchar_t* prompt, Action* action, IVdxVault5* vault,
                CWnd* parent = nullptr);
};

class CComboBoxDlg : public CPromptBoxDlg {
  public:
    // The choices are the command's own: OK replaces them by the lines of the choices field.
    CComboBoxDlg(const wchar_t* variableName, const wchar_t* prompt, std::vector<CString>& choices,
                 Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    // The lines of the text, each ended by a CR LF or LF CR pair; a single CR or LF stays in its
    // line. Lines of white space only are dropped, the others kept as typed.
    static std::vector<CString> ReadChoices(const CString& text);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

  private:
    std::vector<CString>& choices_;
};

class CYesNoBoxDlg : public CPromptBoxDlg {
  public:
    CYesNoBoxDlg(const wchar_t* variableName, const wchar_t* prompt, const wchar_t* yesValue,
                 const wchar_t* noValue, Action* action, IVdxVault5* vault, CWnd* parent = nullptr);

    CString yesValue;
    CString noValue;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
};
