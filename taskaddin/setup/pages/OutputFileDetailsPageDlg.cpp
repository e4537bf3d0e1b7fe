/*
 * Fills the path and option controls of a conversion task's output settings and moves their state
 * to and from the stored task values. The controls themselves hold that state, so the window has
 * to exist before LoadSettings runs. InitPage puts in the defaults, ReadValues lays the stored
 * values over them, and SaveSettings reads the controls back. Edits to either pattern arrive at
 * mvOnBlobTextChanged, which rebuilds the matching example. After a failed load, loadResult_
 * blocks the save.
 */
#include "OutputFileDetailsPageDlg.h"

#include <comdef.h>

#include <functional>
#include <utility>

#include "ConversionSettingsPageDlg.h"
#include "DataExchange.h"
#include "ErrorMessages.h"
#include "PathPageIds.h"
#include "PathPageValues.h"
#include "PathPatterns.h"
#include "ScriptPageDlg.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

// Default of the primary pattern alone; the secondary one starts empty. With extension and
// configuration in the name, sources that share a folder and file name still differ in their
// output path.
constexpr wchar_t kDefaultOutputPath[] = L"<Path>\\<Filename>_<Extension>_<Configuration>";

_bstr_t ToBstr(const CString& text) { return _bstr_t(static_cast<const wchar_t*>(text)); }

void ShowError(HWND owner, HRESULT hr) {
    ::MessageBoxW(owner, GetVaultErrorText(hr), SetupMessageCaption(), MB_OK | MB_ICONERROR);
}

}  // namespace

COutputFileDetailsPageDlg::COutputFileDetailsPageDlg(IVdxVault5* vault, IVdxTaskProperties* task,
                                                     CConversionSettingsPageDlg* conversionPage, CWnd* parent)
    : CSetupPage(IDD_OUTPUT_FILE_DETAILS, parent),
      vault_(vault),
      task_(task),
      conversionPage_(conversionPage) {
    MapMessage(WM_SHOWWINDOW, &COutputFileDetailsPageDlg::OnShowWindow);
    MapCommand(IDC_OUTDETAILS_PRIMARY_MENU, BN_CLICKED, &COutputFileDetailsPageDlg::OnPrimaryMenu);
    MapCommand(IDC_OUTDETAILS_SECONDARY_MENU, BN_CLICKED, &COutputFileDetailsPageDlg::OnSecondaryMenu);
    MapCommand(IDC_OUTDETAILS_LOG_BROWSE, BN_CLICKED, &COutputFileDetailsPageDlg::OnBrowse);
    MapCommand(IDC_OUTDETAILS_SCRIPTING, BN_CLICKED, &COutputFileDetailsPageDlg::OnAdvancedScripting);
}

void COutputFileDetailsPageDlg::DoDataExchange(CDataExchange* dx) {
    // Binds just the two pattern edits; the other controls are reached by their ids. InitPage
    // relies on this binding, so it runs after the base class's OnInitDialog.
    primary_.mvDDX_Control(dx, IDC_OUTDETAILS_PRIMARY_PATH);
    secondary_.mvDDX_Control(dx, IDC_OUTDETAILS_SECONDARY_PATH);
}

BOOL COutputFileDetailsPageDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    const BOOL result = CSetupPage::OnInitDialog();
    // Raised here, a failure would cross the window system's creation of the page.
    try {
        InitPage();
    } catch (const _com_error& error) {
        ShowError(m_hWnd, error.Error());
    }
    return result;
}

void COutputFileDetailsPageDlg::InitPage() {
    InitStrings(L"OutputFileDetailsPageDlg");
    if (!task_) _com_issue_error(E_POINTER);
    // The names are read first because both edits get their variable patterns from them, and
    // SaveSettings later passes the same list to CollectUsedVariables.
    GetVaultVariableNames(vault_, vaultVariables_);
    for (Blob* edit : {&primary_, &secondary_}) {
        AllowAnyLength(*edit);
        AddStandardPatterns(*edit);
        AddTodayPatterns(*edit);
        edit->mvRegisterCallback(this);
        edit->mvSetText(edit == &primary_ ? kDefaultOutputPath : L"");
    }
    AddVariablePatterns(primary_, vaultVariables_);
    AddVariablePatterns(secondary_, vaultVariables_);
    _bstr_t taskText;
    const HRESULT hr = task_->GetTaskText(taskText.GetAddress());
    if (FAILED(hr)) _com_issue_error(hr);
    // When TaskText returns Logs, a task with the text Nightly starts with \Logs\Nightly. A stored
    // path replaces this in ReadValues.
    SetDlgItemText(IDC_OUTDETAILS_LOG_PATH,
                   L"\\" + TaskText(135, L"Logs") + L"\\" +
                       CString(taskText.length() ? static_cast<const wchar_t*>(taskText) : L""));
    RefreshExamples();
}

void COutputFileDetailsPageDlg::RefreshExamples() {
    mvOnBlobTextChanged(primary_);
    mvOnBlobTextChanged(secondary_);
}

HRESULT COutputFileDetailsPageDlg::LoadSettings(IVdxTaskProperties* task) {
    // Until the values are read the controls hold no stored state: a save must not write them.
    loadResult_ = E_UNEXPECTED;
    try {
        if (!task) _com_issue_error(E_POINTER);
        loadResult_ = ReadValues(task);
    } catch (const _com_error& error) {
        // The failure is recorded before it is passed on, so that a later SaveSettings returns it
        // instead of writing.
        loadResult_ = error.Error();
        throw;
    }
    return loadResult_;
}

HRESULT COutputFileDetailsPageDlg::ReadValues(IVdxTaskProperties* task) {
    // Both stay true when the task stores no value for them, and the controls are set from them
    // once, after the loop.
    bool replace = true;
    bool prompt = true;
    // Pairs each value's name with the action that shows it. The actions convert through
    // TextOfValue or BoolOfValue, so a value that does not convert raises out of the loop and the
    // later steps do not run.
    const std::pair<const wchar_t*, std::function<void(const VARIANT&)>> steps[] = {
        {taskvalue::kErrorLogPath,
         [&](const VARIANT& v) { SetDlgItemText(IDC_OUTDETAILS_LOG_PATH, TextOfValue(v)); }},
        {taskvalue::kOutputPath, [&](const VARIANT& v) { SetStoredPattern(primary_, TextOfValue(v)); }},
        {taskvalue::kOutputPath2, [&](const VARIANT& v) { SetStoredPattern(secondary_, TextOfValue(v)); }},
        {taskvalue::kRefToSource,
         [&](const VARIANT& v) {
             CheckDlgButton(IDC_OUTDETAILS_REF_TO_SOURCE, BoolOfValue(v) ? BST_CHECKED : BST_UNCHECKED);
         }},
        {taskvalue::kReplaceOutput, [&](const VARIANT& v) { replace = BoolOfValue(v); }},
        {taskvalue::kPromptOutput, [&](const VARIANT& v) { prompt = BoolOfValue(v); }},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, apply] : steps) {
        _variant_t value;
        hr = task->GetValue(_bstr_t(name), value.GetAddress());
        // A failing read ends the loop and becomes the result. A success other than S_OK means
        // that nothing is stored, and the control keeps its default from InitPage.
        if (FAILED(hr)) break;
        if (hr == S_OK) apply(value);
    }
    CheckRadioButton(IDC_OUTDETAILS_REPLACE, IDC_OUTDETAILS_NEW_VERSION,
                     replace ? IDC_OUTDETAILS_REPLACE : IDC_OUTDETAILS_NEW_VERSION);
    CheckDlgButton(IDC_OUTDETAILS_PROMPT_OUTPUT, prompt ? BST_CHECKED : BST_UNCHECKED);
    return hr;
}

void COutputFileDetailsPageDlg::SetStoredPattern(Blob& edit, const CString& text) {
    // With the callback detached, the new text does not reach mvOnBlobTextChanged. The example is
    // brought up to date by the next edit or when the page is shown.
    edit.mvRegisterCallback(nullptr);
    edit.mvSetText(text);
    edit.mvRegisterCallback(this);
}

HRESULT COutputFileDetailsPageDlg::SaveSettings(IVdxTaskProperties* task) {
    if (FAILED(loadResult_)) return loadResult_;
    if (!task) _com_issue_error(E_POINTER);
    CString logPath;
    GetDlgItemText(IDC_OUTDETAILS_LOG_PATH, logPath);
    const CString primary(primary_.moGetText().c_str());
    const CString secondary(secondary_.moGetText().c_str());
    // Only what the patterns use now: a variable taken out of them since the last save goes.
    usedVariables_.clear();
    const CString used = CollectUsedVariables(vaultVariables_, {primary, secondary}, usedVariables_);
    const bool refToSource = IsDlgButtonChecked(IDC_OUTDETAILS_REF_TO_SOURCE) == BST_CHECKED;
    const bool replace = IsDlgButtonChecked(IDC_OUTDETAILS_REPLACE) == BST_CHECKED;
    const bool prompt = IsDlgButtonChecked(IDC_OUTDETAILS_PROMPT_OUTPUT) == BST_CHECKED;

    // The loop below writes in this order and stops at the first failure. If the second write
    // fails, the log path is already stored and the five values after the second are left
    // untouched.
    const std::pair<const wchar_t*, _variant_t> writes[] = {
        {taskvalue::kErrorLogPath, _variant_t(ToBstr(logPath))},
        {taskvalue::kOutputPath, _variant_t(ToBstr(primary))},
        {taskvalue::kOutputPath2, _variant_t(ToBstr(secondary))},
        {taskvalue::kRefToSource, _variant_t(refToSource)},
        {taskvalue::kReplaceOutput, _variant_t(replace)},
        {taskvalue::kPromptOutput, _variant_t(prompt)},
        {taskvalue::kUsedVariables, _variant_t(ToBstr(used))},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, value] : writes) {
        hr = task->SetValue(_bstr_t(name), value);
        if (FAILED(hr)) break;
    }
    return hr;
}

void COutputFileDetailsPageDlg::mvOnBlobTextChanged(Blob& blob) {
    // Called from the edit's change notification: nothing may be raised into the window system.
    try {
        // Without a conversion page the format is passed as -1. Both edits share this callback, so
        // the object's address decides which example is filled.
        const long format = conversionPage_ ? conversionPage_->SelectedFormat() : -1;
        const int example =
            &blob == &primary_ ? IDC_OUTDETAILS_PRIMARY_EXAMPLE : IDC_OUTDETAILS_SECONDARY_EXAMPLE;
        SetDlgItemText(example, BuildOutputPathExample(blob, vault_, format));
        UpdatePathExample(blob, vault_);
    } catch (const _com_error&) {
    }
}

LRESULT COutputFileDetailsPageDlg::OnShowWindow(WPARAM show, LPARAM) {
    // The format may have changed on the conversion settings page meanwhile.
    if (show) RefreshExamples();
    return Default();
}

void COutputFileDetailsPageDlg::OnPrimaryMenu() { primary_.mbShowMenu(IDC_OUTDETAILS_PRIMARY_MENU); }

void COutputFileDetailsPageDlg::OnSecondaryMenu() { secondary_.mbShowMenu(IDC_OUTDETAILS_SECONDARY_MENU); }

void COutputFileDetailsPageDlg::OnBrowse() {
    if (!vault_) _com_issue_error(E_POINTER);
    ComPtr<IVdxFolder> folder;
    // The window handle crosses the interface as a long. Windows handles carry 32 significant bits
    // even in a 64-bit process, so the cast loses nothing.
    HRESULT hr = vault_->BrowseForFolder(static_cast<long>(reinterpret_cast<LONG_PTR>(m_hWnd)),
                                         ToBstr(TaskText(6, L"Select a folder:")), &folder);
    if (FAILED(hr)) {
        ShowError(m_hWnd, hr);
        return;
    }
    // A success that brings no folder leaves the log path as it is and shows no message.
    if (hr != S_OK || !folder) return;
    _bstr_t path;
    hr = folder->GetLocalPath(path.GetAddress());
    if (FAILED(hr)) {
        ShowError(m_hWnd, hr);
        return;
    }
    SetDlgItemText(IDC_OUTDETAILS_LOG_PATH, CString(path.length() ? static_cast<const wchar_t*>(path) : L"",
                                                    static_cast<int>(path.length())));
}

void COutputFileDetailsPageDlg::OnAdvancedScripting() {
    // Opens the script settings in their dialog form; 2 is the task type assumed until a stored
    // one is read. OK has copied the controls into the object before DoModal returns, so
    // SaveSettings works without the window. Any other way out writes nothing to the task.
    CScriptPageDlg script(false, 2, this);
    script.LoadSettings(task_);
    if (script.DoModal() == IDOK) script.SaveSettings(task_);
}
