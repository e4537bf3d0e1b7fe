/*
 * Loads, checks and saves the menu command settings of one task. The display flag and the two
 * texts live in members that the exchange moves to and from the controls. LoadSettings takes the
 * flag from a task value and the texts from the first menu command record, with defaults by task
 * type. It has to succeed before SaveSettings writes, because loadResult_ starts as a failure.
 * SaveSettings writes the flag alone; the texts stay in the members for the caller.
 */
#include "MenuCommandDlg.h"

#include <comdef.h>

#include "DataExchange.h"
#include "MenuScriptIds.h"
#include "SafeArray.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

constexpr int kMenuTextLimit = 255;
constexpr int kStatusBarHelpLimit = 1020;

// Empty text counts as blank too, since the loop then finds nothing to reject.
bool IsBlank(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (!iswspace(text[i])) return false;
    return true;
}

}  // namespace

CMenuCommandDlg::CMenuCommandDlg(long taskType, CWnd* parent)
    : CSetupPage(IDD_MENU_COMMAND, parent), taskType_(static_cast<DWORD>(taskType)) {
    MapCommand(IDC_MENUCMD_DISPLAY, BN_CLICKED, &CMenuCommandDlg::OnDisplayClicked);
}

BOOL CMenuCommandDlg::OnInitDialog() {
    CSetupPage::OnInitDialog();
    InitStrings(L"MenuCommandDlg");
    return TRUE;
}

void CMenuCommandDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_MENUCMD_DISPLAY, display_);
    DDX_Text(dx, IDC_MENUCMD_TEXT, menuText_);
    // DDV_MaxChars works on the control exchanged last, so each length check stays directly behind
    // its DDX_Text.
    DDV_MaxChars(dx, menuText_, kMenuTextLimit);
    DDX_Text(dx, IDC_MENUCMD_HELP, statusBarHelp_);
    DDV_MaxChars(dx, statusBarHelp_, kStatusBarHelpLimit);
    // This check follows the exchanges because it needs the new display_ and menuText_. Fail ends
    // the exchange, so UpdateData returns FALSE and SaveSettings answers 1.
    if (dx->m_bSaveAndValidate && display_ && IsBlank(menuText_)) {
        AfxMessageBox(TaskText(134, L"Please enter menu command."), MB_OK);
        dx->PrepareEditCtrl(IDC_MENUCMD_TEXT);
        dx->Fail();
    }
}

HRESULT CMenuCommandDlg::LoadSettings(IVdxTaskProperties* task) {
    loadResult_ = E_UNEXPECTED;  // until the values are read (a raised error leaves it so)
    loadResult_ = ReadValues(task);
    return loadResult_;
}

HRESULT CMenuCommandDlg::ReadValues(IVdxTaskProperties* task) {
    if (!task) return E_POINTER;
    HRESULT hr = LoadDisplay(task);
    if (FAILED(hr)) return hr;
    hr = LoadTexts(task);
    if (FAILED(hr)) return hr;
    if (m_hWnd) {
        UpdateData(FALSE);
        EnableTexts(display_ != FALSE);
    }
    return hr;
}

HRESULT CMenuCommandDlg::LoadDisplay(IVdxTaskProperties* task) {
    _variant_t value;
    const HRESULT hr = task->GetValue(_bstr_t(taskvalue::kMenuCmdDisplay.name), &value);
    if (FAILED(hr)) return hr;
    // A success code other than S_OK means that no value is stored. The flag then starts on for
    // conversion and print tasks and off for the others.
    if (hr != S_OK) {
        display_ = taskType_ == TaskTypeConversion || taskType_ == TaskTypePrint;
        return hr;
    }
    // Only a VT_BOOL has a boolean field: any other stored type is converted first.
    if (V_VT(&value) != VT_BOOL) {
        const HRESULT converted = VariantChangeType(&value, &value, 0, VT_BOOL);
        if (FAILED(converted)) return converted;
    }
    // The comparison turns VARIANT_TRUE, which is -1, into 1. SaveSettings tests display_ > 0, so
    // a raw -1 would be saved as off.
    display_ = V_BOOL(&value) != VARIANT_FALSE;
    return hr;
}

HRESULT CMenuCommandDlg::LoadTexts(IVdxTaskProperties* task) {
    SafeArray<MenuCmdRecord> records;
    const HRESULT hr = task->GetMenuCmds(SafeArray<MenuCmdRecord>::OutParam(records));
    if (FAILED(hr)) return hr;
    // A host may answer S_OK with no array at all: that is a task without records.
    if (records.Count() > 0 && records.Data()) {
        const MenuCmdRecord& first = records[0];
        if (first.menuText)
            menuText_ = CString(first.menuText, static_cast<int>(SysStringLen(first.menuText)));
        if (first.statusText)
            statusBarHelp_ = CString(first.statusText, static_cast<int>(SysStringLen(first.statusText)));
        return hr;
    }
    switch (taskType_) {
        case TaskTypeConversion:
            menuText_ = TaskText(136, L"Convert Files");
            statusBarHelp_ = TaskText(139, L"Converts FERNHOLD files from one format to another");
            break;
        case TaskTypePrint:
            menuText_ = TaskText(137, L"Print Files");
            statusBarHelp_ = TaskText(140, L"Prints selected documents with FERNHOLD");
            break;
        default:
            menuText_ = TaskText(138, L"Execute Script");
            statusBarHelp_ = TaskText(141, L"Executes script on selected documents");
            break;
    }
    return hr;
}

HRESULT CMenuCommandDlg::SaveSettings(IVdxTaskProperties* task) {
    // A page that could not read the stored values never writes its defaults over them.
    if (FAILED(loadResult_)) return loadResult_;
    // As an HRESULT, 1 is a success code, so a caller testing with FAILED alone would take refused
    // input for a finished save.
    if (m_hWnd && !UpdateData(TRUE)) return 1;
    if (!task) return E_POINTER;
    const _variant_t display(display_ > 0);
    return task->SetValue(_bstr_t(taskvalue::kMenuCmdDisplay.name), display);
}

void CMenuCommandDlg::OnDisplayClicked() {
    // Asks the button itself, because display_ keeps its old value until the next exchange.
    EnableTexts(IsDlgButtonChecked(IDC_MENUCMD_DISPLAY) == BST_CHECKED);
}

void CMenuCommandDlg::EnableTexts(bool enable) {
    mbEnableCtrl(IDC_MENUCMD_TEXT, enable);
    mbEnableCtrl(IDC_MENUCMD_HELP, enable);
}
