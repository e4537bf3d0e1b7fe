/*
 * Edits the target, card variable, configurations and value of one set-card-variables command. The
 * constructor copies the stored values into members, OnInitDialog fills the variable combo from
 * the vault and then reselects the stored variable, and the radio handlers keep the path fields in
 * step with the target. Each combo entry carries its variable's type number as item data, which
 * Validate uses to test whether the typed value converts. OnOK goes on only when Validate passes,
 * and Validate writes the members and the caller's configuration list only after its checks.
 */
#include "SetCardVariablesDlg.h"

#include <comutil.h>
#include <oleauto.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <type_traits>

#include "DataExchange.h"
#include "DialogResources.h"
#include "IconLibrary.h"
#include "RunEditorIds.h"
#include "SetCardVarCommand.h"
#include "Texts.h"

namespace {

constexpr wchar_t kSection[] = L"CSetCardVariablesDlg";
constexpr wchar_t kCardIcon[] = L"PNG_ALL_CARD";
constexpr int kCardIconSize = 2;
constexpr int kCardImageUse = 3;

// The vault's own bookkeeping variables, never a destination.
constexpr const wchar_t* kInternalCardVariables[] = {L"_FH_Last_Saved_With_", L"_FH_Detailing_Mode_",
                                                     L"_FH_Last_Open_Time_", L"_FH_LDR_Mode_"};

// Ignores case through lstrcmpiW, so "_fh_ldr_mode_" is held back from the combo as well.
bool IsInternalCardVariable(const wchar_t* name) {
    return std::any_of(std::begin(kInternalCardVariables), std::end(kInternalCardVariables),
                       [name](const wchar_t* internal) { return lstrcmpiW(name, internal) == 0; });
}

// Moves two indexes inwards over white space. In a text of blanks alone, first runs up to last,
// Mid gets a length of 0 and the result is empty.
CString Trimmed(const CString& text) {
    int first = 0;
    int last = text.GetLength();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.Mid(first, last - first);
}

// The names of the configurations text: any run of line breaks separates two, blank ones drop.
std::vector<CString> SplitLines(const CString& text) {
    std::vector<CString> names;
    int start = 0;
    // Runs one step past the last character so that a final name without a line break is taken
    // too. For "A\r\n\r\nB", length 6, "A" is stored at index 1, the empty pieces at 2, 3 and 4
    // drop, and "B" is stored at 6.
    for (int at = 0; at <= text.GetLength(); ++at) {
        if (at < text.GetLength() && text[at] != L'\r' && text[at] != L'\n') continue;
        const CString name = Trimmed(text.Mid(start, at - start));
        if (!name.IsEmpty()) names.push_back(name);
        start = at + 1;
    }
    return names;
}

// The VARIANT type that a value of the vault's variable type must convert to; VT_EMPTY for a type
// the editor does not know, whose values it takes as they are.
VARTYPE ValueType(unsigned variableType) {
    switch (variableType) {
        case 1:
            return VT_BSTR;
        case 2:
            return VT_INT;
        case 3:
            return VT_R4;
        case 4:
            return VT_BOOL;
        case 5:
            return VT_DATE;
        default:
            return VT_EMPTY;
    }
}

bool ValueSuitsType(const CString& value, unsigned variableType) {
    if (value.Find(L'%') >= 0) return true;  // expanded at run time
    const VARTYPE type = ValueType(variableType);
    if (type == VT_EMPTY) return true;
    // The text goes in as a VT_BSTR and is converted in place; only success matters, the result is
    // dropped. For type 2, "12" passes while "abc" and an empty value fail. The conversion follows
    // the user's locale, so the accepted forms of numbers and dates can differ between machines.
    _variant_t converted(value.GetString());
    return SUCCEEDED(VariantChangeType(&converted, &converted, 0, type));
}

// The rich edit's own limit would cut a longer stored text.
void AllowAnyLength(Blob& edit) {
    if (HWND control = edit.mroGetCtrl()) SendMessageW(control, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
}

// Serves both directions of the exchange. The control is attached first because the text is
// reached through it. On loading, the limit has to be raised before the text is set.
void ExchangePattern(CDataExchange* dx, Blob& edit, int id, CString& text) {
    edit.mvDDX_Control(dx, id);
    if (dx->m_bSaveAndValidate) {
        text = edit.moGetText().c_str();
    } else {
        AllowAnyLength(edit);
        edit.mvSetText(text);
    }
}

}  // namespace

// The configuration list is kept as a reference, so the caller's vector must outlive the dialog.
// In the initializers the name in brackets is the parameter, not the member of the same name.
CSetCardVariablesDlg::CSetCardVariablesDlg(unsigned target, const wchar_t* folderPath, const wchar_t* filePath,
                                           const wchar_t* variableName, unsigned variableType,
                                           const wchar_t* value, std::vector<CString>& configurations,
                                           Action* action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_SET_CARD_VARIABLES, parent),
      target(static_cast<int>(target)),
      filePath(filePath),
      folderPath(folderPath),
      value(value),
      variableName(variableName),
      variableType(variableType),
      filePathMenu_(action, vault, IDC_SETCARD_FILE_PATH, &filePathEdit_),
      folderPathMenu_(action, vault, IDC_SETCARD_FOLDER_PATH, &folderPathEdit_),
      valueMenu_(action, vault, IDC_SETCARD_VALUE, &valueEdit_),
      configurations_(configurations),
      vault_(vault) {
    MapCommand(IDC_SETCARD_SELECTED_FILE, BN_CLICKED, &CSetCardVariablesDlg::OnSelectedFile);
    MapCommand(IDC_SETCARD_FILE_WITH_PATH, BN_CLICKED, &CSetCardVariablesDlg::OnFileWithPath);
    MapCommand(IDC_SETCARD_FOLDER_WITH_PATH, BN_CLICKED, &CSetCardVariablesDlg::OnFolderWithPath);
    MapSize(&CSetCardVariablesDlg::OnSize);
    MapGetMinMaxInfo(&CSetCardVariablesDlg::OnGetMinMaxInfo);
}

void CSetCardVariablesDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SETCARD_VARIABLE, cardVariables_);
    DDX_Control(dx, IDC_SETCARD_FILE_PATH_MENU, filePathMenu_);
    DDX_Control(dx, IDC_SETCARD_FOLDER_PATH_MENU, folderPathMenu_);
    DDX_Control(dx, IDC_SETCARD_VALUE_MENU, valueMenu_);
    // The radio group is exchanged as an index counted from 0 at the selected-file button, so the
    // order of the buttons must match the values EnableTargets compares. After construction only
    // this exchange writes target; Validate leaves it alone.
    DDX_Radio(dx, IDC_SETCARD_SELECTED_FILE, target);
    ExchangePattern(dx, filePathEdit_, IDC_SETCARD_FILE_PATH, filePath);
    ExchangePattern(dx, folderPathEdit_, IDC_SETCARD_FOLDER_PATH, folderPath);
    ExchangePattern(dx, valueEdit_, IDC_SETCARD_VALUE, value);
}

BOOL CSetCardVariablesDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(kSection, 0);
    RECT window{};
    GetWindowRect(&window);
    minimumSize_ = {window.right - window.left, window.bottom - window.top};

    FillCardVariables();
    // Called directly instead of through the radio handlers, because those blank path fields and
    // would lose the stored path.
    EnableTargets(target);
    // Needs the filled combo. It runs after a failed fill too and then searches just the variables
    // read so far.
    SelectCardVariable();
    CString lines;
    // SplitLines takes this text apart again in Validate, so a name that itself held a line break
    // would come back as two.
    for (std::size_t k = 0; k < configurations_.size(); ++k) {
        if (k > 0) lines += L"\r\n";
        lines += configurations_[k];
    }
    SetDlgItemText(IDC_SETCARD_CONFIGURATIONS, lines);

    const RECT label = moGetCtrlPos(IDC_SETCARD_CONFIGURATIONS_LABEL);
    mvAutoSizeCtrl(IDC_SETCARD_CONFIGURATIONS_LABEL, 0, 0, label.bottom - label.top, 1, StrWnd::AnchorTop);
    RECT client{};
    GetClientRect(&client);
    // The alignment style puts a grip of the system's size into the lower right corner of the
    // given rectangle, hence the whole client area. The grip must exist before mvFixCtrl can
    // anchor it by its ID.
    sizeGrip_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, client,
                     this, IDC_SIZE_GRIP);
    mvFixCtrl(IDC_SIZE_GRIP, StrWnd::AnchorRight | StrWnd::AnchorBottom);
    return TRUE;
}

void CSetCardVariablesDlg::OnOK() {
    if (Validate()) CDispatchDialog::OnOK();
}

// Adds the code in eight hex digits: E_POINTER gives "Unexpected error. [0x80004003]" when the
// text is not translated.
void CSetCardVariablesDlg::ShowUnexpected(HRESULT code) {
    CString text;
    text.Format(L"%s [0x%08X]", DispatchText(176, L"Unexpected error.").GetString(), static_cast<unsigned>(code));
    ShowMessage(m_hWnd, text, kDispatchCaption, MB_ICONEXCLAMATION);
}

void CSetCardVariablesDlg::CreateImages() {
    // FillCardVariables may be called again; the existing image list is then kept.
    if (images_.GetSafeHandle()) return;
    const SIZE size = CDPIHelper::get()->getDesiredBitmapImageSz(kCardImageUse);
    images_.Create(size.cx, size.cy, ILC_COLOR24, 1, 1);
    images_.SetBkColor(GetSysColor(COLOR_WINDOW));
    // The deleter frees the icon when the function ends. A null icon is tolerated: the image list
    // is then attached without a picture.
    const std::unique_ptr<std::remove_pointer_t<HICON>, decltype(&DestroyIcon)> icon(
        LoadPngImageIconAsPerDPI(kCardIcon, kCardIconSize), &DestroyIcon);
    if (icon) images_.Add(icon.get());
    cardVariables_.SetImageList(images_.GetSafeHandle());
}

bool CSetCardVariablesDlg::FillCardVariables() {
    // Emptying first makes a repeated call rebuild the list instead of doubling it.
    cardVariables_.ResetContent();
    CreateImages();
    if (!vault_) {
        ShowMessage(m_hWnd, DispatchText(176, L"Unexpected error."), kDispatchCaption, MB_ICONEXCLAMATION);
        return false;
    }
    ComPtr<IVdxVariableMgr> manager;
    HRESULT hr = vault_->QueryInterface(__uuidof(IVdxVariableMgr), reinterpret_cast<void**>(&manager));
    if (hr == E_NOINTERFACE) {
        ShowMessage(m_hWnd, DispatchText(176, L"Unexpected error."), kDispatchCaption, MB_ICONEXCLAMATION);
        return false;
    }
    // Any other failure, or a success without the manager, is as unexpected.
    if (FAILED(hr) || !manager) {
        ShowUnexpected(FAILED(hr) ? hr : E_POINTER);
        return false;
    }
    long position = 0;
    if (FAILED(hr = manager->GetFirstVariablePosition(&position))) {
        ShowUnexpected(hr);
        return false;
    }
    // GetNextVariable moves position on and 0 marks the end, so a first position of 0 leaves the
    // combo empty and still counts as success.
    while (position != 0) {
        ComPtr<IVdxVariable> variable;
        if (FAILED(hr = manager->GetNextVariable(&position, &variable)) || !variable) {
            ShowUnexpected(FAILED(hr) ? hr : E_POINTER);
            return false;
        }
        _bstr_t name;
        long type = 0;
        if (FAILED(hr = variable->GetName(name.GetAddress())) || FAILED(hr = variable->GetType(&type))) {
            ShowUnexpected(hr);
            return false;
        }
        // An empty _bstr_t can hold a null pointer, so an empty literal takes its place for the
        // comparison and the insertion.
        const wchar_t* text = name.length() ? static_cast<const wchar_t*>(name) : L"";
        // The type number goes in as item data, where SelectCardVariable and Validate read it.
        // Both image indexes are 0, the single icon CreateImages adds.
        if (!IsInternalCardVariable(text)) cardVariables_.InsertItem(cardVariables_.GetCount(), text, 0, 0, type);
    }
    return true;
}

// Without a stored name the first entry is chosen and its name and type are copied into the
// members. Otherwise name, with regard to case, and type must both match, so a variable whose type
// has changed in the vault is not found and the combo stays without a selection.
void CSetCardVariablesDlg::SelectCardVariable() {
    const int count = cardVariables_.GetCount();
    if (variableName.IsEmpty()) {
        if (count <= 0) return;
        cardVariables_.SetCurSel(0);
        variableName = Trimmed(cardVariables_.GetItemText(0));
        variableType = static_cast<unsigned>(cardVariables_.GetItemData(0));
        return;
    }
    for (int index = 0; index < count; ++index) {
        if (Trimmed(cardVariables_.GetItemText(index)) == variableName &&
            static_cast<unsigned>(cardVariables_.GetItemData(index)) == variableType) {
            cardVariables_.SetCurSel(index);
            return;
        }
    }
}

void CSetCardVariablesDlg::EnableTargets(int kind) {
    const bool file = kind == CmdSetCardVar::TargetFileByPath;
    const bool folder = kind == CmdSetCardVar::TargetFolderByPath;
    GetDlgItem(IDC_SETCARD_FILE_PATH)->EnableWindow(file);
    GetDlgItem(IDC_SETCARD_FILE_PATH_MENU)->EnableWindow(file);
    GetDlgItem(IDC_SETCARD_FOLDER_PATH)->EnableWindow(folder);
    GetDlgItem(IDC_SETCARD_FOLDER_PATH_MENU)->EnableWindow(folder);
}

// This target uses no path, so both are cleared. The other two handlers clear just the path they
// do not use: a switch from file to folder drops the typed file path.
void CSetCardVariablesDlg::OnSelectedFile() {
    EnableTargets(CmdSetCardVar::TargetCurrentDocument);
    filePathEdit_.mvSetText(L"");
    folderPathEdit_.mvSetText(L"");
}

void CSetCardVariablesDlg::OnFileWithPath() {
    EnableTargets(CmdSetCardVar::TargetFileByPath);
    folderPathEdit_.mvSetText(L"");
}

void CSetCardVariablesDlg::OnFolderWithPath() {
    EnableTargets(CmdSetCardVar::TargetFolderByPath);
    filePathEdit_.mvSetText(L"");
}

bool CSetCardVariablesDlg::Validate() {
    const int selected = cardVariables_.GetCurSel();
    const CString name = selected >= 0 ? Trimmed(cardVariables_.GetItemText(selected)) : CString();
    const unsigned type = selected >= 0 ? static_cast<unsigned>(cardVariables_.GetItemData(selected)) : 0;
    const CString file = Trimmed(filePathEdit_.moGetText().c_str());
    const CString folder = Trimmed(folderPathEdit_.moGetText().c_str());
    const CString entered = Trimmed(valueEdit_.moGetText().c_str());

    CString error;
    // The checks run in this order and the first failure is the one reported. The paths are
    // already trimmed, so one made of blanks counts as missing.
    if (IsDlgButtonChecked(IDC_SETCARD_FILE_WITH_PATH) == BST_CHECKED && file.IsEmpty())
        error = DispatchText(173, L"You must enter a path to the target file.");
    else if (IsDlgButtonChecked(IDC_SETCARD_FOLDER_WITH_PATH) == BST_CHECKED && folder.IsEmpty())
        error = DispatchText(174, L"You must enter a path to the target folder.");
    else if (!ValueSuitsType(entered, type))
        error = DispatchText(175, L"Error, value entered doesn't match target variable type.");
    if (!error.IsEmpty()) {
        ShowMessage(m_hWnd, error, kDispatchCaption, MB_ICONERROR);
        return false;
    }

    // Reached only when the checks have passed, so a refused OK leaves the members and the
    // caller's list as they were.
    filePath = file;
    folderPath = folder;
    value = entered;
    variableName = name;
    variableType = type;
    CString lines;
    GetDlgItemText(IDC_SETCARD_CONFIGURATIONS, lines);
    configurations_ = SplitLines(lines);
    return true;
}

void CSetCardVariablesDlg::OnSize(UINT, int cx, int cy) {
    // WM_SIZE can arrive while the window is still being created, before there is anything to
    // anchor.
    if (mbIsStrWndInitialized()) mvUpdateFixedCtrls(cx, cy);
}

void CSetCardVariablesDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Windows asks for the limits during creation too, when minimumSize_ is still 0; the system's
    // default then stands.
    if (minimumSize_.cx > 0) info->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
}
