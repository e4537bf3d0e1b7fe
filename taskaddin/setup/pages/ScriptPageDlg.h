// CScriptPageDlg: the macro text a task runs (__script), the CAD version it starts (__fh_version)
// and the task type (__type). The page form is the "Script" page of a script task's setup; the
// modal form is the "Advanced Scripting Options" dialog that the conversion and print pages open
// on their own task.
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <vector>

#include "CString.h"
#include "Controls.h"
#include "SetupPage.h"

class CScriptPageDlg : public CSetupPage {
  public:
    // pageForm: the page (template 103); else the modal dialog (template 206).
    CScriptPageDlg(bool pageForm, long taskType, CWnd* parent = nullptr);

    // Reads the three values (works before the window exists); S_OK, or the failing read's HRESULT.
    HRESULT LoadSettings(IUnknown* task);
    // Writes them; the result of the __script write, or the failure of the load (nothing written).
    HRESULT SaveSettings(IUnknown* task);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    bool pageForm_;
    CString script_;
    DWORD cadVersion_ = 0;
    DWORD taskType_;

  private:
    HRESULT ReadValues(IUnknown* task);
    void AnchorControls();
    void ShowLoadedScript();
    void FillTaskTypes();
    void SetDialogIcons();
    // The type chosen in the type list; the task type member while none is chosen.
    DWORD SelectedType() const;
    CString EditText() const;
    // Takes the chosen values from the controls (the modal form's OK and the page form's save).
    void CollectValues();
    void ShowRestartMessage();

    void OnInsertMacro();
    void OnReset();
    void OnScriptChanged();
    void OnTypeChanged();
    void OnSize(UINT type, int cx, int cy);

    // A failed load leaves the page without the stored values: its save must not write them over.
    HRESULT loadResult_ = S_OK;
    CRichEditCtrl scriptEdit_;
    CComboBox versionList_;
    CComboBox typeList_;
    // The page form: the type whose text the edit shows, and the text last edited for each type
    // the administrator switched away from, so that switching back gives it back.
    DWORD shownType_;
    std::map<DWORD, CString> editsByType_;
};

// The text of a built-in macro template (209 conversion, 210 print, 211 empty macro), "\n"
// appended; the empty text, after a message box, when the resource cannot be read.
CString LoadScriptResource(UINT id);
// The template of a task type: 209 for conversion, 210 for print, 211 for every other type.
CString LoadTaskTypeTemplate(DWORD taskType);

// One entry of the CAD version list: "FERNHOLD <year>" and the year.
struct CadVersionEntry {
    CString text;
    DWORD year = 0;
};
// The entry that an installed product of this name gives, or none when the product is no
// FERNHOLD release of 2008 or later (a service pack or a pre-release).
std::optional<CadVersionEntry> ParseCadProductName(const wchar_t* productName);
// The "ProductName" of every product the Windows Installer lists.
std::vector<CString> InstalledProductNames();
// Fills a sorted list with one entry per CAD version among the product names and "<Use
// default>" (item data 0), and selects the entry of selectedYear, else the first entry.
void FillCadVersionList(CComboBox& list, const std::vector<CString>& productNames, DWORD selectedYear);
