/*
 * Carries a print task's file options between the task's stored values and the controls of the
 * page. LoadSettings fills the fields and then the controls, the click handlers keep the fields
 * current, and SaveSettings writes the fields back. The two are tied by loadResult_, which lets a
 * save through only after a successful load. OnInitDialog sets the default log folder
 * unconditionally, so a load has to come after it for a stored folder to win.
 */
#include "FilesDlg.h"

#include <comdef.h>

#include <utility>

#include "DataExchange.h"
#include "MarginsFilesIds.h"
#include "PrintPageValues.h"
#include "ScriptPageDlg.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

using namespace taskvalue;

CString ToText(const _bstr_t& text) {
    return text.length() ? CString(static_cast<const wchar_t*>(text), static_cast<int>(text.length())) : CString();
}

}  // namespace

CString ErrorLogFolderBelowRoot(const CString& folderPath, const CString& rootPath) {
    // Without its trailing "\" the root ends just before the separator that the boundary test
    // looks for: "C:\" becomes "C:", and "C:\Logs" has its "\" at index 2. An empty root counts as
    // containing nothing.
    CString root = rootPath;
    while (!root.IsEmpty() && root[root.GetLength() - 1] == L'\\') root = root.Left(root.GetLength() - 1);
    const int rootLength = root.GetLength();
    // Below the root only at a folder boundary: C:\Vault2 is not inside C:\Vault.
    const bool belowRoot =
        rootLength > 0 && folderPath.GetLength() >= rootLength &&
        CompareStringOrdinal(folderPath, rootLength, root, rootLength, TRUE) == CSTR_EQUAL &&
        (folderPath.GetLength() == rootLength || folderPath[rootLength] == L'\\');
    // For the root "C:\Vault" (length 8), "c:\vault\Logs" leaves "\Logs" and ends as "\Logs\". The
    // root itself leaves the empty text, which becomes "\".
    CString folder = belowRoot ? folderPath.Mid(rootLength) : folderPath;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\') folder += L"\\";
    return folder;
}

CFilesDlg::CFilesDlg(IVdxVault5* vault, IVdxTaskProperties* task, CWnd* parent)
    : CSetupPage(IDD_FILES_PAGE, parent), vault_(vault), task_(task) {
    // Each range covers the ids from the first to the last button of a group, and the handlers use
    // the distance from the first id as the value. The ids must therefore stay consecutive and in
    // the order of the enum values.
    MapCommandRange(IDC_FILES_AUTOSELECT_NONE, IDC_FILES_AUTOSELECT_ALL, BN_CLICKED, &CFilesDlg::OnAutoSelect);
    MapCommandRange(IDC_FILES_VERSION_REFERENCED, IDC_FILES_VERSION_PROMPT, BN_CLICKED, &CFilesDlg::OnRefVersion);
    MapCommand(IDC_FILES_LOG_BROWSE, BN_CLICKED, &CFilesDlg::OnBrowse);
    MapCommand(IDC_FILES_SCRIPTING, BN_CLICKED, &CFilesDlg::OnAdvancedScripting);
}

BOOL CFilesDlg::OnInitDialog() {
    CSetupPage::OnInitDialog();
    VelmoraStringFileScope strings;
    InitStrings(L"FilesDlg");
    // Raised here, a failure would cross the window system's creation of the page.
    try {
        SetDefaultFolder();
    } catch (const _com_error& error) {
        ShowHostError(m_hWnd, error.Error());
    }
    return TRUE;
}

void CFilesDlg::SetDefaultFolder() {
    if (!task_) _com_issue_error(E_POINTER);
    _bstr_t taskText;
    const HRESULT hr = task_->GetTaskText(taskText.GetAddress());
    if (FAILED(hr)) _com_issue_error(hr);
    // Sets just the field; the control shows it at the next UpdateData(FALSE), such as the one
    // that ends a load. For a task text "Nightly" and the folder word "Logs" this is
    // "\Logs\Nightly".
    errorLogFolder_ = L"\\" + TaskText(135, L"Logs") + L"\\" + ToText(taskText);
}

void CFilesDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_FILES_SHOW_DIALOG, showPrintDialog_);
    DDX_Radio(dx, IDC_FILES_AUTOSELECT_NONE, autoSelectRefs_);
    DDX_Radio(dx, IDC_FILES_VERSION_REFERENCED, refVersion_);
    DDX_Text(dx, IDC_FILES_LOG_FOLDER, errorLogFolder_);
}

HRESULT CFilesDlg::LoadSettings(IVdxTaskProperties* task) {
    if (!task) _com_issue_error(E_POINTER);
    loadResult_ = E_UNEXPECTED;  // until the values are read (a raised error leaves it so)
    loadResult_ = ReadValues(task);
    return loadResult_;
}

// S_OK brings a stored value and S_FALSE selects the default; a failure returns at once. Fields
// read before the failure already hold new values, but the controls do not change because they are
// refreshed only at the end.
HRESULT CFilesDlg::ReadValues(IVdxTaskProperties* task) {
    _variant_t value;
    // A boolean of another type counts by its value, not by its low bits (0x10000 is true).
    HRESULT hr = ReadValueAs(task, kShowPrintDialog, VT_BOOL, value);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) showPrintDialog_ = V_BOOL(&value) != VARIANT_FALSE ? BST_CHECKED : BST_UNCHECKED;
    if (hr == S_FALSE) showPrintDialog_ = BST_CHECKED;

    hr = ReadValueAs(task, kAutoSelectRefsType, VT_I4, value);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) autoSelectRefs_ = V_I4(&value);
    if (hr == S_FALSE) autoSelectRefs_ = AutoSelectAllDrawings;

    hr = ReadValueAs(task, kRefVersionType, VT_I4, value);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) refVersion_ = V_I4(&value);
    if (hr == S_FALSE) refVersion_ = RefVersionUserChooses;

    hr = ReadValueAs(task, kErrorLogPath, VT_BSTR, value);
    if (FAILED(hr)) return hr;
    // S_FALSE has no branch here: the field then keeps the folder that SetDefaultFolder put there.
    if (hr == S_OK) errorLogFolder_ = ToText(_bstr_t(V_BSTR(&value)));
    // Before the window exists just the fields are filled.
    if (m_hWnd) UpdateData(FALSE);
    // This can be S_FALSE from the last read. It still counts as success in SaveSettings, so a
    // task without a stored folder can be saved.
    return hr;
}

// loadResult_ starts as E_UNEXPECTED, so a page that was never loaded refuses to save as well.
// Load and write failures both reach the single message at the end.
HRESULT CFilesDlg::SaveSettings(IVdxTaskProperties* task) {
    // A page that could not read the stored values never writes its defaults over them.
    HRESULT hr = loadResult_;
    if (SUCCEEDED(hr)) {
        if (!task) _com_issue_error(E_POINTER);
        hr = WriteValues(task);
    }
    if (FAILED(hr)) ShowHostError(m_hWnd, hr);
    return hr;
}

HRESULT CFilesDlg::WriteValues(IVdxTaskProperties* task) {
    // The variant types match those that ReadValues asks for: a boolean, two VT_I4 numbers and a
    // string. An indeterminate check state of -1 would be written as false.
    const std::pair<const wchar_t*, _variant_t> values[] = {
        {kShowPrintDialog, _variant_t(showPrintDialog_ > 0)},
        {kAutoSelectRefsType, _variant_t(long(autoSelectRefs_), VT_I4)},
        {kRefVersionType, _variant_t(long(refVersion_), VT_I4)},
        {kErrorLogPath, _variant_t(static_cast<const wchar_t*>(errorLogFolder_))},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, value] : values) {
        hr = task->SetValue(_bstr_t(name), value);
        // Values set before the failing one remain set on the task; nothing is rolled back.
        if (FAILED(hr)) return hr;
    }
    return hr;
}

// Follows each click, so the field is right even before the next exchange. The second button of
// the group gives 1, the same index that DDX_Radio uses.
void CFilesDlg::OnAutoSelect(UINT id) { autoSelectRefs_ = static_cast<int>(id - IDC_FILES_AUTOSELECT_NONE); }

void CFilesDlg::OnRefVersion(UINT id) { refVersion_ = static_cast<int>(id - IDC_FILES_VERSION_REFERENCED); }

void CFilesDlg::OnBrowse() {
    if (!vault_) _com_issue_error(E_POINTER);
    ComPtr<IVdxFolder> folder;
    // The window handle is passed as a long; Windows handles have just 32 significant bits, so the
    // cast loses nothing in a 64-bit process.
    HRESULT hr = vault_->BrowseForFolder(static_cast<long>(reinterpret_cast<LONG_PTR>(m_hWnd)),
                                         _bstr_t(static_cast<const wchar_t*>(TaskText(6, L"Please select a folder:"))),
                                         &folder);
    if (FAILED(hr)) {
        ShowHostError(m_hWnd, hr);
        return;
    }
    // A success code other than S_OK, or no folder, leaves the current folder in place without a
    // message.
    if (hr != S_OK || !folder) return;
    _bstr_t root;
    hr = vault_->GetRootFolderPath(root.GetAddress());
    if (FAILED(hr)) {
        ShowHostError(m_hWnd, hr);
        return;
    }
    _bstr_t path;
    hr = folder->GetLocalPath(path.GetAddress());
    if (FAILED(hr)) {
        ShowHostError(m_hWnd, hr);
        return;
    }
    // Assigned after both paths have been read, so a failure above leaves the old folder in the
    // field and the control.
    errorLogFolder_ = ErrorLogFolderBelowRoot(ToText(path), ToText(root));
    // Only the folder: an exchange of the whole page would put back the check box as the last
    // exchange left it.
    SetDlgItemText(IDC_FILES_LOG_FOLDER, errorLogFolder_);
}

void CFilesDlg::OnAdvancedScripting() {
    CScriptPageDlg script(false, TaskTypePrint, this);
    // The result can be ignored here because the dialog remembers a failed load and its
    // SaveSettings then writes nothing.
    script.LoadSettings(task_);
    // OK writes the macro straight to the task, independent of this page's own save and of
    // loadResult_.
    if (script.DoModal() == IDOK) script.SaveSettings(task_);
}
