/*
 * Edits a task's script, the product version chosen for it and the task type, either as a setup
 * page or as a dialog of its own, as pageForm_ tells. LoadSettings fills the members, OnInitDialog
 * shows them, CollectValues copies the controls back and SaveSettings writes the members, so the
 * load has to come before the window is created. The page collects during the save, the dialog on
 * OK. taskType_ is the type loaded or last collected, while shownType_ is the one whose text the
 * page's edit shows. The version list is built from the names of the installed products.
 */
#include "ScriptPageDlg.h"

#include <comdef.h>
#include <msi.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "ComPtr.h"
#include "ConvOpDlg.h"
#include "DataExchange.h"
#include "IconLibrary.h"
#include "MacroTemplates.h"
#include "MenuScriptIds.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "WinApp.h"
#include "resource.h"

namespace {

constexpr int kScriptPageIcon = 442;
constexpr DWORD kFirstSupportedYear = 2008;
constexpr int kAnchorAll =
    StrWnd::AnchorLeft | StrWnd::AnchorTop | StrWnd::AnchorRight | StrWnd::AnchorBottom;
constexpr int kAnchorBottomRight = StrWnd::AnchorRight | StrWnd::AnchorBottom;

// textId and englishText go to TaskText for the menu caption; inserted is put into the script as
// it stands, without translation.
struct Placeholder {
    UINT textId;
    const wchar_t* englishText;
    const wchar_t* inserted;
};

// The entries of the "Insert Macro >" menu; the command of entry i is i + 1.
constexpr Placeholder kPlaceholders[] = {
    {23, L"Source File Name", L"<Filename>"},        {24, L"Source File Extension", L"<Extension>"},
    {25, L"Configuration Name", L"<Configuration>"}, {26, L"Source Folder Path", L"<Path>"},
    {27, L"Vault Root Folder Path", L"<VaultPath>"}, {88, L"Task Instance GUID", L"<TaskInstanceGuid>"},
    {160, L"Source File Path", L"<Filepath>"},
};

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

// Returns a view into the same characters, so the text behind it has to outlive the result. A text
// of blanks alone gives an empty view.
std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && iswspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && iswspace(text.back())) text.remove_suffix(1);
    return text;
}

struct Split {
    std::wstring_view word;  // the text before the first blank; all of it without a blank
    std::wstring_view rest;  // what follows that blank, trimmed
};

// Splits at a space and at no other white space. Leading blanks are not removed, so a text that
// begins with a space gives an empty word.
Split FirstWord(std::wstring_view text) {
    const std::size_t blank = text.find(L' ');
    if (blank == std::wstring_view::npos) return {text, {}};
    return {text.substr(0, blank), Trimmed(text.substr(blank + 1))};
}

// An ordinal comparison does not depend on the user's locale. The lengths are passed because a
// view need not end in a null.
bool EqualNoCase(std::wstring_view left, std::wstring_view right) {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// Case matters here: SP5.0 and Beta1 pass, sp5.0 does not. An empty edition matches no prefix, so
// a product name that ends after the year is refused.
bool IsServicePackOrPreRelease(std::wstring_view edition) {
    for (std::wstring_view prefix : {L"SP", L"Alpha", L"Beta", L"Pre"})
        if (edition.starts_with(prefix)) return true;
    return false;
}

// The value has to hold a VT_BSTR, since V_BSTR reads the field without looking at the type.
// ReadValue sees to that when it answers S_OK for a name whose type is VT_BSTR.
CString TextOf(const VARIANT& value) {
    const BSTR text = V_BSTR(&value);
    return text ? CString(text, static_cast<int>(SysStringLen(text))) : CString();
}

ComPtr<IVdxTaskProperties> TaskPropertiesOf(IUnknown* task) {
    ComPtr<IVdxTaskProperties> properties;
    if (task) task->QueryInterface(IidOf<IVdxTaskProperties>(), reinterpret_cast<void**>(&properties));
    // A failed QueryInterface leaves the pointer null, so this one test covers both a null task
    // and an object without the interface.
    if (!properties) _com_issue_error(E_POINTER);
    return properties;
}

// The host's answer for the value; after S_OK `value` holds it as the value's stored type (one
// that does not convert is raised).
HRESULT ReadValue(IVdxTaskProperties* task, const TaskValueName& name, _variant_t& value) {
    const HRESULT hr = task->GetValue(_bstr_t(name.name), &value);
    if (hr == S_OK && V_VT(&value) != name.type) {
        const HRESULT converted = VariantChangeType(&value, &value, 0, name.type);
        if (FAILED(converted)) _com_issue_error(converted);
    }
    return hr;
}

HRESULT WriteValue(IVdxTaskProperties* task, const TaskValueName& name, const _variant_t& value) {
    return task->SetValue(_bstr_t(name.name), value);
}

}  // namespace

CString LoadScriptResource(UINT id) {
    const std::wstring text = LoadScriptResource(AfxGetResourceHandle(), static_cast<WORD>(id));
    return CString(text.c_str(), static_cast<int>(text.size()));
}

CString LoadTaskTypeTemplate(DWORD taskType) {
    switch (taskType) {
        case TaskTypeConversion:
            return LoadScriptResource(UINT{IDR_SCRIPT_CONVERT});
        case TaskTypePrint:
            return LoadScriptResource(UINT{IDR_SCRIPT_PRINT});
        default:
            return LoadScriptResource(UINT{IDR_SCRIPT_EMPTY});
    }
}

// Takes the name apart from the left and gives up at the first part that does not fit. FERNHOLD
// 2015 x64 Edition SP5.0 splits into the release word 2015 and the edition x64 Edition SP5.0,
// which shrinks to SP5.0, and the entry is FERNHOLD 2015 with year 2015. FERNHOLD 2007 SP1 fails
// at the year, FERNHOLD Viewer 2015 at the edition.
std::optional<CadVersionEntry> ParseCadProductName(const wchar_t* productName) {
    if (!productName) return std::nullopt;
    const Split product = FirstWord(productName);
    if (!EqualNoCase(product.word, L"FERNHOLD")) return std::nullopt;
    const Split release = FirstWord(product.rest);
    std::wstring_view edition = release.rest;
    if (edition.size() >= 3 && EqualNoCase(edition.substr(0, 3), L"x64"))
        edition = FirstWord(Trimmed(edition.substr(3))).rest;  // "x64 Edition SP5.0" is "SP5.0"
    if (!IsServicePackOrPreRelease(edition)) return std::nullopt;
    // wcstoul needs a terminated string, and the view is only a piece of the product name, hence
    // the copy. A word that does not begin with a number gives 0 and falls below the first
    // supported year.
    const std::wstring yearText(release.word);
    const DWORD year = wcstoul(yearText.c_str(), nullptr, 10);
    if (year < kFirstSupportedYear) return std::nullopt;
    return CadVersionEntry{CString(L"FERNHOLD ") + yearText.c_str(), year};
}

std::vector<CString> InstalledProductNames() {
    std::vector<CString> names;
    // A product code is a GUID of 38 characters with its braces, plus the terminating null.
    wchar_t productCode[39];
    for (DWORD index = 0; MsiEnumProductsW(index, productCode) == ERROR_SUCCESS; ++index) {
        wchar_t name[260];
        // The call overwrites size with the length of the name, so it is set anew for each
        // product.
        DWORD size = static_cast<DWORD>(std::size(name));
        // A name that does not fit the buffer is not one of ours.
        if (MsiGetProductInfoW(productCode, L"ProductName", name, &size) == ERROR_SUCCESS)
            names.emplace_back(name);
    }
    return names;
}

void FillCadVersionList(CComboBox& list, const std::vector<CString>& productNames, DWORD selectedYear) {
    VelmoraStringFileScope strings;
    for (const CString& name : productNames) {
        const std::optional<CadVersionEntry> entry = ParseCadProductName(name);
        // Several products of one year (32- and 64-bit, service packs) are one version.
        if (!entry || list.FindString(-1, entry->text) != CB_ERR) continue;
        // A sorted list can place the new entry anywhere, so the year is attached at the index
        // that AddString returns.
        list.SetItemData(list.AddString(entry->text), entry->year);
    }
    // The default entry carries 0, so a stored version of 0 selects it by its item data.
    list.SetItemData(list.AddString(TaskText(1, L"<Use default>")), 0);
    // A stored version that is no longer installed shows as the default, which sorts first.
    CConvOpDlg::SelectComboByItemData(list, selectedYear);
    if (list.GetCurSel() == CB_ERR) list.SetCurSel(0);
}

CScriptPageDlg::CScriptPageDlg(bool pageForm, long taskType, CWnd* parent)
    : CSetupPage(pageForm ? IDD_SCRIPT_PAGE : IDD_SCRIPT_DIALOG, parent),
      pageForm_(pageForm),
      taskType_(static_cast<DWORD>(taskType)),
      shownType_(static_cast<DWORD>(taskType)) {
    // The rich edit window class has to be registered before a dialog template that uses it is
    // created, or the creation fails.
    AfxInitRichEdit2();
    MapCommand(IDC_SCRIPT_INSERT_MACRO, BN_CLICKED, &CScriptPageDlg::OnInsertMacro);
    MapCommand(IDC_SCRIPT_RESET, BN_CLICKED, &CScriptPageDlg::OnReset);
    MapCommand(IDC_SCRIPT_TEXT, EN_CHANGE, &CScriptPageDlg::OnScriptChanged);
    MapCommand(IDC_SCRIPT_TYPE, CBN_SELCHANGE, &CScriptPageDlg::OnTypeChanged);
    MapSize(&CScriptPageDlg::OnSize);
}

HRESULT CScriptPageDlg::LoadSettings(IUnknown* task) {
    loadResult_ = E_UNEXPECTED;  // until the values are read
    try {
        loadResult_ = ReadValues(task);
    } catch (const _com_error& error) {
        loadResult_ = error.Error();
        throw;
    }
    return loadResult_;
}

// A value the task does not store leaves its member as it was; the type, for instance, stays the
// one given to the constructor. A failure part way leaves earlier members already changed, but
// LoadSettings records it and SaveSettings then writes none of them.
HRESULT CScriptPageDlg::ReadValues(IUnknown* task) {
    const ComPtr<IVdxTaskProperties> properties = TaskPropertiesOf(task);
    _variant_t script;
    HRESULT hr = ReadValue(properties, taskvalue::kScript, script);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) script_ = TextOf(script);
    _variant_t version;
    hr = ReadValue(properties, taskvalue::kFhVersion, version);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) cadVersion_ = static_cast<DWORD>(V_I4(&version));
    _variant_t type;
    hr = ReadValue(properties, taskvalue::kType, type);
    if (FAILED(hr)) return hr;
    if (hr == S_OK) taskType_ = static_cast<DWORD>(V_I4(&type));
    return S_OK;
}

HRESULT CScriptPageDlg::SaveSettings(IUnknown* task) {
    const ComPtr<IVdxTaskProperties> properties = TaskPropertiesOf(task);
    if (FAILED(loadResult_)) return loadResult_;
    // The dialog form has already collected its controls in OnOK, and its window is gone once
    // DoModal has returned. A page that was not opened has no controls either, and its loaded
    // members are written back.
    if (pageForm_ && m_hWnd) CollectValues();
    const HRESULT hr =
        WriteValue(properties, taskvalue::kScript, _variant_t(static_cast<const wchar_t*>(script_)));
    if (FAILED(hr)) return hr;
    WriteValue(properties, taskvalue::kFhVersion, _variant_t(static_cast<long>(cadVersion_), VT_I4));
    WriteValue(properties, taskvalue::kType, _variant_t(static_cast<long>(taskType_), VT_I4));
    return hr;
}

BOOL CScriptPageDlg::OnInitDialog() {
    CSetupPage::OnInitDialog();
    VelmoraStringFileScope strings;
    InitStrings(L"ScriptPageDlg");
    // Twice what the control allows by itself, and never less than twice the stored script, so
    // that a long script shows and saves whole and can still grow.
    const long reported = static_cast<long>(scriptEdit_.SendMessage(EM_GETLIMITTEXT));
    // With a reported limit of 32767 and a stored script of 40000 characters, the limit becomes
    // the larger of 65534 and 80000. It has to be raised before ShowLoadedScript sets the text.
    scriptEdit_.LimitText(std::max(2 * reported, 2 * static_cast<long>(script_.GetLength())));
    AnchorControls();
    ShowLoadedScript();
    // Change notices are switched on after the script is shown. Earlier, showing it would reach
    // OnScriptChanged and enable Reset for a script nobody has edited.
    scriptEdit_.SetEventMask(ENM_CHANGE);
    FillTaskTypes();
    FillCadVersionList(versionList_, InstalledProductNames(), cadVersion_);
    SetDialogIcons();
    return TRUE;
}

void CScriptPageDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_SCRIPT_TEXT, scriptEdit_);
    DDX_Control(dx, IDC_SCRIPT_VERSION, versionList_);
    DDX_Control(dx, IDC_SCRIPT_TYPE, typeList_);
}

void CScriptPageDlg::AnchorControls() {
    mvFixCtrl(IDC_SCRIPT_TEXT, kAnchorAll);
    for (int id : {IDC_SCRIPT_VERSION, IDC_SCRIPT_VERSION_LABEL, IDC_SCRIPT_INSERT_MACRO,
                   IDC_SCRIPT_TYPE_LABEL, IDC_SCRIPT_TYPE})
        mvFixCtrl(id, kAnchorBottomRight);
    if (pageForm_) return;
    for (int id : {IDOK, IDCANCEL, IDC_SCRIPT_HELP, IDC_SCRIPT_RESET}) mvFixCtrl(id, kAnchorBottomRight);
}

void CScriptPageDlg::ShowLoadedScript() {
    const CString templateText = LoadTaskTypeTemplate(taskType_);
    // An empty script counts as unchanged, since the template takes its place in the next step;
    // Reset then starts disabled.
    const bool changed = !script_.IsEmpty() && script_.Compare(templateText) != 0;
    if (script_.IsEmpty()) script_ = templateText;
    scriptEdit_.SetWindowText(script_);
    shownType_ = taskType_;
    if (!pageForm_) mbEnableCtrl(IDC_SCRIPT_RESET, changed);
}

void CScriptPageDlg::FillTaskTypes() {
    const struct {
        DWORD type;
        UINT textId;
        const wchar_t* englishText;
    } types[] = {
        {TaskTypeConversion, 89, L"File Conversion"},
        {TaskTypePrint, 90, L"Printing"},
        {TaskTypeScript, 91, L"General"},
    };
    for (const auto& type : types)
        typeList_.SetItemData(typeList_.AddString(TaskText(type.textId, type.englishText)), type.type);
    CConvOpDlg::SelectComboByItemData(typeList_, taskType_);
}

void CScriptPageDlg::SetDialogIcons() {
    const LPARAM icon =
        reinterpret_cast<LPARAM>(LoadIconLibraryImage(kScriptPageIcon, IMAGE_ICON, LR_SHARED, 0, 0));
    if (!icon) return;
    SendMessage(WM_SETICON, ICON_SMALL, icon);
    SendMessage(WM_SETICON, ICON_BIG, icon);
}

DWORD CScriptPageDlg::SelectedType() const {
    const int selected = typeList_.GetCurSel();
    // With nothing selected the type in taskType_ stands, so collecting the values does not change
    // it.
    return selected == CB_ERR ? taskType_ : static_cast<DWORD>(typeList_.GetItemData(selected));
}

CString CScriptPageDlg::EditText() const {
    CString text;
    scriptEdit_.GetWindowText(text);
    return text;
}

void CScriptPageDlg::CollectValues() {
    const DWORD selected = SelectedType();
    // In the dialog form OnTypeChanged does nothing, so a new type takes effect here: its template
    // replaces the text in the edit, and script_ then picks that template up. The page form has
    // already exchanged the text when the selection changed.
    if (!pageForm_ && selected != taskType_) {
        scriptEdit_.SetWindowText(LoadTaskTypeTemplate(selected));
        ShowRestartMessage();
    }
    script_ = EditText();
    const int version = versionList_.GetCurSel();
    if (version != CB_ERR) cadVersion_ = static_cast<DWORD>(versionList_.GetItemData(version));
    taskType_ = selected;
}

void CScriptPageDlg::ShowRestartMessage() {
    AfxMessageBox(
        TaskText(124,
                 L"You must restart the task property dialog box in order to see the new user interface."),
        MB_OK);
}

void CScriptPageDlg::OnOK() {
    if (pageForm_) return;  // Enter on the page must not close it
    CollectValues();
    EndLocalisedDialog(IDOK);
}

void CScriptPageDlg::OnCancel() {
    if (pageForm_) return;
    EndLocalisedDialog(IDCANCEL);
}

void CScriptPageDlg::OnInsertMacro() {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    for (std::size_t i = 0; i < std::size(kPlaceholders); ++i)
        AppendMenuW(menu.get(), MF_STRING, i + 1,
                    TaskText(kPlaceholders[i].textId, kPlaceholders[i].englishText));
    RECT button{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_SCRIPT_INSERT_MACRO), &button);
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the window,
    // and 0 means that nothing was chosen, which is why commands start at 1. Configuration Name is
    // entry 2, has command 3 and leads back to kPlaceholders[2]. The position is in screen
    // coordinates, as GetWindowRect supplies them.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD,
                                         button.left, button.top, 0, m_hWnd, nullptr));
    if (chosen == 0 || chosen > std::size(kPlaceholders)) return;
    scriptEdit_.ReplaceSel(kPlaceholders[chosen - 1].inserted, TRUE);
}

void CScriptPageDlg::OnReset() {
    const int answer = MessageBox(
        TaskText(127, L"Are you sure you want to discard any changes you have made to the script?"),
        TaskText(128, L"Reset"), MB_YESNO);
    if (answer != IDYES) return;
    script_ = LoadTaskTypeTemplate(SelectedType());
    scriptEdit_.SetWindowText(script_);
    // Disabling comes last because setting the text raises a change notice, and OnScriptChanged
    // answers it by enabling the button again.
    mbEnableCtrl(IDC_SCRIPT_RESET, false);
}

void CScriptPageDlg::OnScriptChanged() {
    if (!pageForm_) mbEnableCtrl(IDC_SCRIPT_RESET, true);
}

// Going from conversion to print keeps the conversion text under its type and shows the print
// template; going back finds the kept text. taskType_ does not move until CollectValues runs, so
// the restart message appears for a selection that differs from it and not on the way back.
void CScriptPageDlg::OnTypeChanged() {
    if (!pageForm_) return;
    const DWORD selected = SelectedType();
    if (selected == shownType_) return;
    // Each type keeps what was typed for it: switching back gives that text back, not the other
    // type's template.
    editsByType_[shownType_] = EditText();
    const auto kept = editsByType_.find(selected);
    scriptEdit_.SetWindowText(kept != editsByType_.end() ? kept->second : LoadTaskTypeTemplate(selected));
    shownType_ = selected;
    if (selected != taskType_) ShowRestartMessage();
}

void CScriptPageDlg::OnSize(UINT, int, int) {
    Default();
    // A size message can arrive while the window is still being created, before AnchorControls has
    // fixed the controls, so the layout is updated only once that state exists.
    if (mbIsStrWndInitialized()) mvUpdateFixedCtrls();
}
