/*
 * Edits a list of variables, with the rows of a list control as the working copy. Selecting a row
 * copies it into the fields below, and a change in a field goes straight back into that row. Two
 * flags, writingIntoList_ and fillingFromList_, stop one direction from setting off the other. A
 * row's type number, kept as its item data, decides which value control is shown and which fields
 * are enabled. On OK, ApplyRows checks the names and turns the rows into new Variable objects;
 * after any other result DoModal puts the former list back.
 */
#include "SetVariablesDlg.h"

#include <comutil.h>

#include <algorithm>
#include <memory>

#include "DataExchange.h"
#include "DialogResources.h"
#include "Glimpane.h"
#include "Texts.h"
#include "VarHandler.h"

namespace {

constexpr wchar_t kSection[] = L"CSetVariablesDlg";
constexpr long kVariableListUtility = 9;

// Used as subitem indexes of the list. ColumnName has to stay 0, because InsertItem sets the text
// of index 0.
enum Column { ColumnName = 0, ColumnType = 1, ColumnValue = 2, ColumnExtra = 3 };

// The vault's own bookkeeping variables, never offered as data-card variables.
constexpr const wchar_t* kInternalCardVariables[] = {L"_FH_Last_Saved_With_", L"_FH_Detailing_Mode_",
                                                     L"_FH_Last_Open_Time_", L"_FH_LDR_Mode_"};

// The fields EnableFields switches together. The card variable combo and the menu button are left
// out, as UpdateTypeControls shows or hides them by type.
constexpr int kFieldIds[] = {IDC_VARIABLE_NAME, IDC_VARIABLE_TYPE, IDC_VARIABLE_VALUE, IDC_VARIABLE_EXTRA};

bool IsInternalCardVariable(const CString& name) {
    return std::any_of(std::begin(kInternalCardVariables), std::end(kInternalCardVariables),
                       [&name](const wchar_t* internal) { return name.CompareNoCase(internal) == 0; });
}

int ScaleX(int length) { return CDPIHelper::get()->scaleX(length); }
int ScaleY(int length) { return CDPIHelper::get()->scaleY(length); }

}  // namespace

CSetVariablesDlg::CSetVariablesDlg(const TypeTexts& types, VariableList& variables, IVdxVault5* vault,
                                   CWnd* parent)
    : CDispatchDialog(IDD_SET_VARIABLES, parent),
      menuButton_(this, vault, IDC_VARIABLE_VALUE),
      typeTexts_(types),
      variables_(variables),
      vault_(vault) {
    MapNotify(IDC_VARIABLE_LIST, LVN_ITEMCHANGED, &CSetVariablesDlg::OnRowChanged);
    MapCommand(IDC_VARIABLE_NAME, EN_CHANGE, &CSetVariablesDlg::OnNameChanged);
    MapCommand(IDC_VARIABLE_VALUE, EN_CHANGE, &CSetVariablesDlg::OnValueChanged);
    MapCommand(IDC_VARIABLE_EXTRA, EN_CHANGE, &CSetVariablesDlg::OnExtraChanged);
    MapCommand(IDC_VARIABLE_TYPE, CBN_SELCHANGE, &CSetVariablesDlg::OnTypeChanged);
    MapCommand(IDC_CARD_VARIABLE, CBN_SELCHANGE, &CSetVariablesDlg::OnCardVariableChanged);
    MapCommand(IDC_ADD_VARIABLE, BN_CLICKED, &CSetVariablesDlg::OnAdd);
    MapCommand(IDC_REMOVE_VARIABLE, BN_CLICKED, &CSetVariablesDlg::OnRemove);
    MapSize(&CSetVariablesDlg::OnSize);
    MapGetMinMaxInfo(&CSetVariablesDlg::OnGetMinMaxInfo);
}

INT_PTR CSetVariablesDlg::DoModal() {
    // The list as it was: the "->" button writes the rows into it while the dialog is open.
    std::vector<Variable> before;
    // Copies the objects and not the pointers, because variables_ owns them through unique_ptr and
    // ApplyRows destroys them.
    for (const auto& variable : variables_) before.push_back(*variable);
    const INT_PTR result = CDispatchDialog::DoModal();
    // Covers Cancel and also a dialog that could not be opened. The restored entries are new
    // objects, so a pointer to a Variable taken before DoModal is invalid afterwards, as it is
    // after OK.
    if (result != IDOK) {
        variables_.clear();
        for (const Variable& variable : before) variables_.push_back(std::make_unique<Variable>(variable));
    }
    return result;
}

BOOL CSetVariablesDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(kSection, 0);
    RECT window{};
    GetWindowRect(&window);
    minimumSize_ = {window.right - window.left, window.bottom - window.top};

    FillCardVariables();
    // The combo and the menu button stay hidden until UpdateTypeControls meets a type that uses
    // them.
    cardVariables_.ShowWindow(SW_HIDE);
    menuButton_.ShowWindow(SW_HIDE);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(ColumnName, DispatchText(79, L"Name"), LVCFMT_LEFT, 100);
    list_.InsertColumn(ColumnType, DispatchText(80, L"Type"), LVCFMT_LEFT, 150);
    list_.InsertColumn(ColumnValue, DispatchText(81, L"Value"), LVCFMT_LEFT, 170);
    // A width of 0 keeps the column out of sight while its cells still hold the extra text, which
    // ShowRow and ApplyRows read back.
    list_.InsertColumn(ColumnExtra, DispatchText(82, L"Extra"), LVCFMT_LEFT, 0);
    for (const auto& variable : variables_)
        InsertRow(list_.GetItemCount(), variable->GetName(), variable->GetType(), variable->GetValue(),
                  variable->GetExtra());
    for (const auto& [type, text] : typeTexts_) {
        // AddString returns where the text landed, which in a sorted combo need not be the end, so
        // the type number is attached at that index.
        const int index = types_.AddString(text);
        types_.SetItemData(index, type);
    }
    // No row is selected at opening, so a typed text would have nowhere to go.
    EnableFields(false);
    SetDlgItemText(IDC_VARIABLE_VALUE_LABEL, L"");
    SetDlgItemText(IDC_VARIABLE_EXTRA_LABEL, L"");

    // The layout is only posted here and runs after this function has returned, when the size grip
    // below exists and is anchored.
    PostLayout();
    RECT client{};
    GetClientRect(&client);
    sizeGrip_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, client,
                     this, IDC_SIZE_GRIP);
    mvFixCtrl(IDC_SIZE_GRIP, StrWnd::AnchorRight | StrWnd::AnchorBottom);
    return TRUE;
}

void CSetVariablesDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VARIABLE_TYPE, types_);
    DDX_Control(dx, IDC_CARD_VARIABLE, cardVariables_);
    DDX_Control(dx, IDC_VARIABLE_LIST, list_);
    DDX_Control(dx, IDC_VALUE_MENU, menuButton_);
}

void CSetVariablesDlg::OnOK() {
    // A refused name keeps the dialog open with the rows as typed.
    if (ApplyRows(true)) EndLocalisedDialog(IDOK);
}

// Fills the combo as far as the vault answers. A failure ends the filling without a message and
// leaves the names added before it; without a vault the combo stays empty.
void CSetVariablesDlg::FillCardVariables() {
    if (!vault_) return;
    ComPtr<IUnknown> utility;
    if (FAILED(vault_->CreateUtility(kVariableListUtility, &utility)) || !utility) return;
    ComPtr<IVdxVariableMgr> manager;
    if (FAILED(utility->QueryInterface(IidOf<IVdxVariableMgr>(), reinterpret_cast<void**>(&manager))) || !manager)
        return;
    long position = 0;
    if (FAILED(manager->GetFirstVariablePosition(&position))) return;
    while (position != 0) {
        ComPtr<IVdxVariable> variable;
        if (FAILED(manager->GetNextVariable(&position, &variable)) || !variable) return;
        _bstr_t name;
        if (FAILED(variable->GetName(name.GetAddress()))) return;
        const CString text = name.length() ? static_cast<const wchar_t*>(name) : L"";
        if (!IsInternalCardVariable(text)) cardVariables_.AddString(text);
    }
}

// An unknown type number gives an empty text: the row shows a blank type but keeps the number in
// its item data.
CString CSetVariablesDlg::TypeText(unsigned type) const {
    const auto found = typeTexts_.find(type);
    return found == typeTexts_.end() ? CString() : found->second;
}

void CSetVariablesDlg::InsertRow(int row, const CString& name, unsigned type, const CString& value,
                                 const CString& extra) {
    // The list reports the index it really used, and the texts and the type must go to that row.
    row = list_.InsertItem(row, name);
    list_.SetItemText(row, ColumnType, TypeText(type));
    list_.SetItemText(row, ColumnValue, value);
    list_.SetItemText(row, ColumnExtra, extra);
    // This number is what ShowRow and ApplyRows read back; the text in ColumnType is for display
    // only.
    list_.SetItemData(row, type);
}

// Returns -1 when no row is selected, which the callers test as row < 0.
int CSetVariablesDlg::SelectedRow() const { return list_.GetNextItem(-1, LVNI_SELECTED); }

void CSetVariablesDlg::OnRowChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // Writing a cell or its item data raises LVN_ITEMCHANGED as well. Without this check each
    // typed character would refill the field being typed in and reset its caret.
    if (writingIntoList_) return;
    // SetDlgItemText makes an edit send EN_CHANGE at once; the flag tells CopyFieldToRow that this
    // is not typing.
    fillingFromList_ = true;
    // Moving the selection notifies for the row that loses it and for the one that gains it, so
    // the current selection is asked for instead of taken from the notification.
    ShowRow(SelectedRow());
    fillingFromList_ = false;
}

void CSetVariablesDlg::ShowRow(int row) {
    if (row < 0) {
        types_.SetCurSel(-1);
        EnableFields(false);
        SetDlgItemText(IDC_VARIABLE_NAME, L"");
        SetDlgItemText(IDC_VARIABLE_VALUE, L"");
        SetDlgItemText(IDC_VARIABLE_VALUE_LABEL, L"");
        SetDlgItemText(IDC_VARIABLE_EXTRA_LABEL, L"");
        return;
    }
    EnableFields(true);
    const unsigned type = static_cast<unsigned>(list_.GetItemData(row));
    const CString value = list_.GetItemText(row, ColumnValue);
    SetDlgItemText(IDC_VARIABLE_NAME, list_.GetItemText(row, ColumnName));
    SelectType(type);
    // When the combo lacks the stored name, FindStringExact returns -1 and SetCurSel(-1) shows no
    // choice. The row keeps its name until the user picks another.
    if (type == Variable::VarTypeDatacardVariable)
        cardVariables_.SetCurSel(cardVariables_.FindStringExact(-1, value));
    SetDlgItemText(IDC_VARIABLE_VALUE, value);
    SetDlgItemText(IDC_VARIABLE_EXTRA, list_.GetItemText(row, ColumnExtra));
    // Comes last, because it narrows what EnableFields(true) opened and can blank the value that
    // was just filled in.
    UpdateTypeControls(type);
}

void CSetVariablesDlg::OnNameChanged() { CopyFieldToRow(IDC_VARIABLE_NAME, ColumnName); }
void CSetVariablesDlg::OnValueChanged() { CopyFieldToRow(IDC_VARIABLE_VALUE, ColumnValue); }
void CSetVariablesDlg::OnExtraChanged() { CopyFieldToRow(IDC_VARIABLE_EXTRA, ColumnExtra); }

// Writes a field's text into the selected row at every change, so the rows are up to date whenever
// ApplyRows runs. Without a selected row the text goes nowhere.
void CSetVariablesDlg::CopyFieldToRow(int fieldId, int column) {
    if (fillingFromList_) return;
    const int row = SelectedRow();
    if (row < 0) return;
    // The whole text: a long path or value is kept as typed.
    CString text;
    GetDlgItemText(fieldId, text);
    writingIntoList_ = true;
    list_.SetItemText(row, column, text);
    writingIntoList_ = false;
}

void CSetVariablesDlg::OnTypeChanged() {
    if (fillingFromList_) return;
    const int row = SelectedRow();
    const int index = types_.GetCurSel();
    if (row < 0 || index < 0) return;
    const unsigned type = static_cast<unsigned>(types_.GetItemData(index));
    writingIntoList_ = true;
    // Number and text change together, so the displayed type agrees with the one ApplyRows stores.
    list_.SetItemData(row, type);
    list_.SetItemText(row, ColumnType, TypeText(type));
    writingIntoList_ = false;
    // Follows the writes above because it can clear the row's value and sets writingIntoList_
    // itself while doing so.
    UpdateTypeControls(type);
}

void CSetVariablesDlg::OnCardVariableChanged() {
    if (fillingFromList_) return;
    const int row = SelectedRow();
    const int index = cardVariables_.GetCurSel();
    if (row < 0 || index < 0) return;
    CString name;
    cardVariables_.GetLBText(index, name);
    writingIntoList_ = true;
    // The chosen name goes into the same column as a typed value, so ApplyRows needs no special
    // case for card variables.
    list_.SetItemText(row, ColumnValue, name);
    writingIntoList_ = false;
}

void CSetVariablesDlg::OnAdd() {
    const int row = list_.GetItemCount();
    // Each new row gets the same name. Adding two without renaming one makes ApplyRows refuse the
    // second as a duplicate.
    InsertRow(row, DispatchText(83, L"New variable"), Variable::VarTypeStaticString, DispatchText(84, L"New value"),
              L"");
    // Index -1 addresses every row. The old selection must go first, since SelectedRow returns the
    // first selected row and would otherwise find an older one. Selecting the new row then raises
    // LVN_ITEMCHANGED, through which OnRowChanged fills the fields.
    list_.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SelectType(Variable::VarTypeStaticString);
    for (int id : {IDC_VARIABLE_NAME, IDC_VARIABLE_TYPE, IDC_VARIABLE_VALUE}) GetDlgItem(id)->EnableWindow(TRUE);
}

void CSetVariablesDlg::OnRemove() {
    const int row = SelectedRow();
    if (row < 0) return;
    list_.DeleteItem(row);
    // The fields showed the removed row: nothing is selected now.
    fillingFromList_ = true;
    ShowRow(SelectedRow());
    fillingFromList_ = false;
}

// Searches by the number in the item data, so the order and the translation of the type texts do
// not matter.
void CSetVariablesDlg::SelectType(unsigned type) {
    for (int index = 0; index < types_.GetCount(); ++index) {
        if (types_.GetItemData(index) == type) {
            types_.SetCurSel(index);
            return;
        }
    }
}

void CSetVariablesDlg::EnableFields(bool enable) {
    for (int id : kFieldIds) GetDlgItem(id)->EnableWindow(enable);
}

// Fits the controls to a type. A static string gets the edit and the menu button, an environment
// variable the same with the menu in its other mode, and a registry variable the edit alone. A
// data card variable gets the combo in place of the edit, and the extra field. For other types the
// edit is visible but disabled and blank.
void CSetVariablesDlg::UpdateTypeControls(unsigned type) {
    const bool cardVariable = type == Variable::VarTypeDatacardVariable;
    const bool valueTyped = type == Variable::VarTypeStaticString || type == Variable::VarTypeEnvironmentVariable ||
                            type == Variable::VarTypeRegistryVariable;
    const bool menu = type == Variable::VarTypeStaticString || type == Variable::VarTypeEnvironmentVariable;
    GetDlgItem(IDC_VARIABLE_VALUE)->ShowWindow(cardVariable ? SW_HIDE : SW_SHOW);
    GetDlgItem(IDC_VARIABLE_VALUE)->EnableWindow(valueTyped);
    cardVariables_.ShowWindow(cardVariable ? SW_SHOW : SW_HIDE);
    menuButton_.ShowWindow(menu ? SW_SHOW : SW_HIDE);
    menuButton_.SetMenuMode(type == Variable::VarTypeEnvironmentVariable ? CMenuButton::ModeEnvironment
                                                                         : CMenuButton::ModeVariables);
    GetDlgItem(IDC_VARIABLE_EXTRA)->EnableWindow(cardVariable);
    SetDlgItemText(IDC_VARIABLE_EXTRA_LABEL, cardVariable ? DispatchText(85, L"Configuration") : CString());
    CString valueLabel;
    switch (type) {
        case Variable::VarTypeStaticString:
            valueLabel = DispatchText(86, L"Value :");
            break;
        case Variable::VarTypeEnvironmentVariable:
            valueLabel = DispatchText(87, L"Environment variable :");
            break;
        case Variable::VarTypeRegistryVariable:
            valueLabel = DispatchText(88, L"Registry variable :");
            break;
        case Variable::VarTypeDatacardVariable:
            valueLabel = DispatchText(89, L"Data card variable :");
            break;
        default:
            break;
    }
    SetDlgItemText(IDC_VARIABLE_VALUE_LABEL, valueLabel);
    if (!valueTyped && !cardVariable) {
        // A type that reads its value elsewhere keeps none.
        const bool filling = fillingFromList_;
        // The previous flag is put back afterwards, because ShowRow arrives here with it set and
        // OnTypeChanged with it clear.
        fillingFromList_ = true;
        SetDlgItemText(IDC_VARIABLE_VALUE, L"");
        fillingFromList_ = filling;
        // CopyFieldToRow ignored the blanking above, so the row is cleared here. Switching from a
        // static string to such a type and back therefore leaves an empty value.
        const int row = SelectedRow();
        if (row >= 0) {
            writingIntoList_ = true;
            list_.SetItemText(row, ColumnValue, L"");
            writingIntoList_ = false;
        }
    }
    // Needed after a type change, since the width of the value edit depends on whether the menu
    // button is shown.
    PostLayout();
}

// With checkNames, the first bad name is reported and variables_ stays untouched; without it, the
// rows are taken as they are.
bool CSetVariablesDlg::ApplyRows(bool checkNames) {
    const int count = list_.GetItemCount();
    if (checkNames) {
        for (int row = 0; row < count; ++row) {
            const CString name = list_.GetItemText(row, ColumnName);
            bool duplicate = false;
            // Looks only at earlier rows, so of two equal names the later one is reported. Case is
            // ignored: "Path" in row 0 and "path" in row 1 stop at row 1.
            for (int earlier = 0; earlier < row && !duplicate; ++earlier)
                duplicate = name.CompareNoCase(list_.GetItemText(earlier, ColumnName)) == 0;
            if (!duplicate && !VarHandler::IsPredefinedNameNoCase(name)) continue;
            CString message;
            // The text serves as a format string, so a translation has to keep exactly one %s for
            // the name.
            message.Format(duplicate ? DispatchText(134, L"The variable name '%s' already exists, please rename it.")
                                     : DispatchText(135, L"The variable name '%s' already exists as a standard "
                                                         L"variable, please rename it."),
                           name.GetString());
            ShowMessage(m_hWnd, message, kDispatchCaption, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // Destroys the old Variable objects. The new ones are built from the list control alone, so
    // nothing is read from the old list after this.
    variables_.clear();
    for (int row = 0; row < count; ++row) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(list_.GetItemText(row, ColumnName));
        variable->SetType(static_cast<unsigned>(list_.GetItemData(row)));
        variable->SetValue(list_.GetItemText(row, ColumnValue));
        variable->SetExtra(list_.GetItemText(row, ColumnExtra));
        variables_.push_back(std::move(variable));
    }
    return true;
}

void CSetVariablesDlg::PostLayout() {
    RECT client{};
    GetClientRect(&client);
    // The client area starts at 0, so right and bottom are its width and height. Posting lets the
    // current handler finish first, and the message passes the initialization test in OnSize.
    PostMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

void CSetVariablesDlg::OnSize(UINT, int cx, int cy) {
    // Sizes that arrive before the base is set up are ignored; PostLayout supplies one later.
    if (!mbIsStrWndInitialized()) return;
    Layout(cx, cy);
    mvUpdateFixedCtrls(cx, cy);
    Invalidate();
}

void CSetVariablesDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // While minimumSize_ is still 0, before OnInitDialog has measured the window, the default
    // limit stays.
    if (minimumSize_.cx > 0) info->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
}

// Ties the buttons to the right edge and the group of fields to the bottom; the list takes the
// height that is left. In unscaled numbers, a client area of 500 by 400 gives a list ending at 405
// by 200 and a group from 220 to 390, 20 below it.
void CSetVariablesDlg::Layout(int width, int height) {
    const int margin = ScaleX(10);
    // Moves the control so that its right edge and, when given, its bottom are there.
    auto moveTo = [this](int id, int right, int bottom) {
        // A bottom of -1 means not given: the control moves sideways only and keeps its height on
        // the dialog.
        RECT place = moGetCtrlPos(id);
        const int w = place.right - place.left, h = place.bottom - place.top;
        place.right = right;
        place.left = right - w;
        if (bottom >= 0) {
            place.bottom = bottom;
            place.top = bottom - h;
        }
        mvSetCtrlPos(id, place, 0);
    };
    // Puts the control's top there, keeping its height, and its right edge there, keeping its left.
    auto stretchTo = [this](int id, int top, int right) {
        // A right of -1 leaves both sides alone, so the labels and the name field move only up or
        // down.
        RECT place = moGetCtrlPos(id);
        const int h = place.bottom - place.top;
        place.top = top;
        place.bottom = top + h;
        if (right >= 0) place.right = right;
        mvSetCtrlPos(id, place, 0);
    };
    auto top = [this](int id) { return moGetCtrlPos(id).top; };

    moveTo(IDC_ADD_VARIABLE, width - margin, -1);
    moveTo(IDC_REMOVE_VARIABLE, width - margin, -1);
    moveTo(IDOK, width - margin, height - ScaleY(60));
    moveTo(IDCANCEL, width - margin, height - ScaleY(35));
    moveTo(IDC_HELP_BUTTON, width - margin, height - margin);

    RECT list = moGetCtrlPos(IDC_VARIABLE_LIST);
    list.right = width - ScaleX(95);
    list.bottom = height - margin - ScaleY(190);
    mvSetCtrlPos(IDC_VARIABLE_LIST, list, 0);
    RECT group = moGetCtrlPos(IDC_SELECTED_VARIABLE);
    group.top = height - ScaleY(180);
    group.right = width - ScaleX(95);
    group.bottom = height - margin;
    mvSetCtrlPos(IDC_SELECTED_VARIABLE, group, 0);

    stretchTo(IDC_VARIABLE_NAME_LABEL, group.top + ScaleY(20), -1);
    stretchTo(IDC_VARIABLE_TYPE_LABEL, group.top + ScaleY(20), -1);
    // Reads back the position the label has just been given, so the label must be placed before
    // its field. With the group's top at 220 the label is at 240 and the field at 257.
    const int fieldTop = top(IDC_VARIABLE_NAME_LABEL) + ScaleY(17);
    stretchTo(IDC_VARIABLE_NAME, fieldTop, -1);
    stretchTo(IDC_VARIABLE_TYPE, fieldTop, width - ScaleX(105));
    stretchTo(IDC_VARIABLE_VALUE_LABEL, fieldTop + ScaleY(30), -1);
    const int valueTop = top(IDC_VARIABLE_VALUE_LABEL) + ScaleY(17);
    // Tests the button's own style bit, since IsWindowVisible would also be false while the dialog
    // itself is still hidden.
    const bool menuShown = (menuButton_.GetStyle() & WS_VISIBLE) != 0;
    // Leaves room for the menu button when it is shown: at a width of 500 the edit ends at 370
    // instead of 395, both unscaled.
    stretchTo(IDC_VARIABLE_VALUE, valueTop, width - ScaleX(menuShown ? 130 : 105));
    stretchTo(IDC_CARD_VARIABLE, valueTop, width - ScaleX(105));
    RECT menu = moGetCtrlPos(IDC_VALUE_MENU);
    const int menuWidth = menu.right - menu.left, menuHeight = menu.bottom - menu.top;
    // Sets the button's right edge where the value edit would end without it, and its top level
    // with that edit.
    menu = {width - ScaleX(105) - menuWidth, valueTop, width - ScaleX(105), valueTop + menuHeight};
    mvSetCtrlPos(IDC_VALUE_MENU, menu, 0);
    stretchTo(IDC_VARIABLE_EXTRA_LABEL, valueTop + ScaleY(30), -1);
    stretchTo(IDC_VARIABLE_EXTRA, top(IDC_VARIABLE_EXTRA_LABEL) + ScaleY(17), width - ScaleX(105));
}
