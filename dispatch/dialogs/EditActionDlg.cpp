/*
 * Edits one action in place and can take the session back. DoModal stores the action's record
 * before opening and reads it back unless the result is IDOK. While the dialog is open, its rows
 * hold bare Cmd pointers to commands owned by the action or, when new, by added_. Adding, removing
 * and moving work on the rows, and OnOK lets ApplyRows rebuild the action's command list from
 * them. The picker at the end supplies the type of a new command. LabelNameList is shared with the
 * jump editor, so it has to follow the label commands meanwhile.
 */
#include "EditActionDlg.h"

#include <algorithm>

#include "ConditionDialogs.h"
#include "DataExchange.h"
#include "DialogResources.h"
#include "File.h"
#include "Glimpane.h"
#include "SetVarCommand.h"
#include "Texts.h"

CStringList LabelNameList;

namespace {

constexpr wchar_t kSection[] = L"CEditActionDlg";
constexpr int kTypeColumnWidth = 150;
constexpr int kContentColumnWidth = 600;
constexpr int kFollowBottomRight = StrWnd::AnchorRight | StrWnd::AnchorBottom;

// These follow the right edge of the window and keep their vertical place: OnSize passes -1 as
// their bottom.
constexpr int kSideButtons[] = {IDC_ADD_COMMAND, IDC_REMOVE_COMMAND, IDC_EDIT_COMMAND,
                                IDC_MOVE_UP,     IDC_MOVE_DOWN,      IDC_VARIABLES};
// Remove and the two moves work on an unbroken run of selected rows, so they are enabled together.
constexpr int kRunButtons[] = {IDC_REMOVE_COMMAND, IDC_MOVE_UP, IDC_MOVE_DOWN};

// Each activation check box with its bit and the control that only it enables.
struct ActivationControl {
    int checkBox;
    unsigned bit;
    int dependent;
};
// One row here serves the click mapping in the constructor, ShowAction, EnableConditionControls
// and CheckedActivation. An activation without a row would be neither shown nor part of the mask
// that OnOK stores.
constexpr ActivationControl kActivations[] = {
    {IDC_MENU_COMMAND, Action::ActivationMenuCommand, IDC_MENU_TEXT},
    {IDC_DURING_STATE_CHANGE, Action::ActivationStateChange, IDC_STATE_CONDITIONS},
    {IDC_DURING_CHECK_OUT, Action::ActivationCheckOut, IDC_CHECK_OUT_CONDITIONS},
    {IDC_DURING_ADD, Action::ActivationAdd, IDC_ADD_CONDITIONS},
};

void Warn(HWND owner, int stringId, const wchar_t* text) {
    ShowMessage(owner, DispatchText(stringId, text), kDispatchCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The action's record, written into file. False when a part of it cannot be written.
bool StoreRecord(Action& action, CMemFile& file) {
    try {
        CArchive archive(&file, CArchive::store);
        action.Serialize(archive, Action::kRecordVersion);
        // Closed inside the try, so that an error in writing out the last buffered bytes also ends
        // in false.
        archive.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

// The action as the record has it: its stored fields, commands and variables. What the record
// does not keep (the id aside, the run and edit state) stays.
void RestoreRecord(Action& action, CMemFile& file) {
    // Emptied first, so that both lists end up with the record's content alone. This deletes
    // commands that rows may point to, so it may run only after the dialog has closed.
    action.Commands().clear();
    action.Variables().clear();
    // Storing left the position at the end of the file, where there is nothing to read.
    file.SeekToBegin();
    try {
        CArchive archive(&file, CArchive::load);
        action.Serialize(archive, Action::kRecordVersion);
    } catch (const CException&) {
        // A record this dialog has just written reads back; should it not, what was read stays.
    }
}

// The label names of the action's label commands, in command order.
void FillLabelNames(const Action& action) {
    LabelNameList.RemoveAll();
    for (const auto& command : action.Commands()) {
        // A label without text gives a jump nothing to name, so it is left out. Two labels of the
        // same name give two entries.
        if (command->GetType() == Cmd::TypeLabel && !command->GetText().IsEmpty())
            LabelNameList.AddTail(command->GetText());
    }
}

void ForgetLabelName(const CString& name) {
    // Removes one entry only: with two labels named A, removing one command leaves A listed for
    // the other.
    if (POSITION position = LabelNameList.Find(name)) LabelNameList.RemoveAt(position);
}

}  // namespace

// ---- CEditActionDlg

CEditActionDlg::CEditActionDlg(Action& action, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_EDIT_ACTION, parent), action_(action), vault_(vault) {
    MapNotify(IDC_COMMAND_LIST, LVN_ITEMCHANGED, &CEditActionDlg::OnListChanged);
    MapNotify(IDC_COMMAND_LIST, NM_DBLCLK, &CEditActionDlg::OnListDoubleClick);
    MapCommand(IDC_ADD_COMMAND, BN_CLICKED, &CEditActionDlg::OnAdd);
    MapCommand(IDC_EDIT_COMMAND, BN_CLICKED, &CEditActionDlg::OnEdit);
    MapCommand(IDC_REMOVE_COMMAND, BN_CLICKED, &CEditActionDlg::OnRemove);
    MapCommand(IDC_MOVE_UP, BN_CLICKED, &CEditActionDlg::OnMoveUp);
    MapCommand(IDC_MOVE_DOWN, BN_CLICKED, &CEditActionDlg::OnMoveDown);
    MapCommand(IDC_VARIABLES, BN_CLICKED, &CEditActionDlg::OnVariables);
    for (const ActivationControl& activation : kActivations)
        MapCommand(activation.checkBox, BN_CLICKED, &CEditActionDlg::OnActivationClicked);
    MapCommand(IDC_STATE_CONDITIONS, BN_CLICKED, &CEditActionDlg::OnStateConditions);
    MapCommand(IDC_CHECK_OUT_CONDITIONS, BN_CLICKED, &CEditActionDlg::OnLockConditions);
    MapCommand(IDC_ADD_CONDITIONS, BN_CLICKED, &CEditActionDlg::OnAddConditions);
    MapSize(&CEditActionDlg::OnSize);
    MapGetMinMaxInfo(&CEditActionDlg::OnGetMinMaxInfo);
}

CEditActionDlg::~CEditActionDlg() = default;

INT_PTR CEditActionDlg::DoModal() {
    // Command, condition and variable edits change the action at once: its record from now is
    // what Cancel puts back.
    CMemFile before;
    if (!StoreRecord(action_, before)) {
        ShowMessage(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr,
                    DispatchText(4, L"Error creating archive"), kDispatchCaption, MB_OK | MB_ICONERROR);
        return IDCANCEL;
    }
    const INT_PTR result = CDispatchDialog::DoModal();
    // The rows are gone by now, so nothing in the list points to these commands any more. After
    // IDOK the vector is already empty, because ApplyRows has taken or deleted its commands.
    added_.clear();
    // Any result but IDOK counts as Cancel, a dialog that failed to open included. Reading the
    // record back makes new command objects, so Cmd pointers from before this call are no longer
    // valid.
    if (result != IDOK) RestoreRecord(action_, before);
    return result;
}

BOOL CEditActionDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    // Emptied here because FillLabelNames runs only for an action with a name; otherwise a new
    // action would offer the labels of the one edited before.
    LabelNameList.RemoveAll();
    InitStrings(kSection, 1);
    RECT window{};
    GetWindowRect(&window);
    // The size the dialog opens with becomes the smallest it can be dragged to, see
    // OnGetMinMaxInfo.
    minimumSize_ = {window.right - window.left, window.bottom - window.top};

    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, DispatchText(12, L"Type"), LVCFMT_LEFT, kTypeColumnWidth);
    list_.InsertColumn(1, DispatchText(13, L"Content"), LVCFMT_LEFT, kContentColumnWidth);
    // An action without a name is taken as new: its fields stay blank and the list starts without
    // rows.
    if (!action_.GetName().IsEmpty()) ShowAction();
    EnableConditionControls();
    UpdateSelectionButtons();

    RECT client{};
    GetClientRect(&client);
    // Posted rather than sent, so the first layout waits until this method is done and the grip
    // made below exists.
    PostMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    CreateSizeGrip();
    return TRUE;
}

void CEditActionDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_COMMAND_LIST, list_);
}

void CEditActionDlg::ShowAction() {
    SetDlgItemText(IDC_ACTION_NAME, action_.GetName());
    SetDlgItemText(IDC_DESCRIPTION, action_.GetDescription());
    for (const ActivationControl& activation : kActivations) {
        if (action_.GetActivation() & activation.bit) CheckDlgButton(activation.checkBox, BST_CHECKED);
    }
    if (action_.Has(Action::ActivationMenuCommand)) SetDlgItemText(IDC_MENU_TEXT, action_.GetMenuText());
    for (const auto& command : action_.Commands()) InsertRow(list_.GetItemCount(), *command);
    FillLabelNames(action_);
}

// Sets all the dependent controls from their boxes in one pass, so the same call serves the first
// display and a click on any box.
void CEditActionDlg::EnableConditionControls() {
    for (const ActivationControl& activation : kActivations)
        GetDlgItem(activation.dependent)
            ->EnableWindow(IsDlgButtonChecked(activation.checkBox) == BST_CHECKED);
}

void CEditActionDlg::OnActivationClicked() { EnableConditionControls(); }

void CEditActionDlg::CreateSizeGrip() {
    RECT client{};
    GetClientRect(&client);
    sizeGrip_.Create(WS_CHILD | WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, client, this,
                     IDC_SIZE_GRIP);
    mvFixCtrl(IDC_SIZE_GRIP, kFollowBottomRight);
}

void CEditActionDlg::OnSize(UINT, int cx, int cy) {
    // Sizes can arrive while the window is being created, before InitStrings has run and StrWnd
    // has positions to give.
    if (!mbIsStrWndInitialized()) return;
    const CDPIHelper* dpi = CDPIHelper::get();
    const int margin = dpi->scaleX(10);
    // Moves a control so that its right edge is at `right` and keeps its width: width 75 and right
    // 518 give left 443. A negative bottom leaves top and bottom alone.
    auto place = [this](int id, int right, int bottom) {
        RECT rect = moGetCtrlPos(id);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        rect.left = right - width;
        rect.right = right;
        if (bottom >= 0) {
            rect.top = bottom - height;
            rect.bottom = bottom;
        }
        mvSetCtrlPos(id, rect);
    };
    auto stretchRight = [this](int id, int right) {
        RECT rect = moGetCtrlPos(id);
        rect.right = right;
        mvSetCtrlPos(id, rect);
    };
    for (int id : kSideButtons) place(id, cx - margin, -1);
    // The three bottoms are 25 units apart: at a scale of 1 and cy 500 they are 440, 465 and 490.
    place(IDOK, cx - margin, cy - dpi->scaleY(60));
    place(IDCANCEL, cx - margin, cy - dpi->scaleY(35));
    place(IDC_HELP_BUTTON, cx - margin, cy - margin);
    RECT list = moGetCtrlPos(IDC_COMMAND_LIST);
    // Leaves the column for the side buttons free. At a scale of 1 and cx 528 the list ends at 433
    // and the buttons at 518.
    list.right = cx - dpi->scaleX(95);
    list.bottom = cy - margin;
    mvSetCtrlPos(IDC_COMMAND_LIST, list);
    for (int id : {IDC_ACTION_NAME, IDC_DESCRIPTION, IDC_ACTIVATION_GROUP}) stretchRight(id, cx - margin);
    stretchRight(IDC_MENU_TEXT, cx - 2 * margin);
    // The size grip is not placed above; CreateSizeGrip registered it with mvFixCtrl to follow the
    // bottom right corner.
    mvUpdateFixedCtrls(cx, cy);
    Invalidate(TRUE);
    UpdateWindow();
}

void CEditActionDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Until OnInitDialog has measured the window, the member's initial 528 by 527 applies.
    if (minimumSize_.cx > 0) info->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
}

void CEditActionDlg::OnListChanged(NMHDR*, LRESULT* result) {
    UpdateSelectionButtons();
    *result = 0;
}

void CEditActionDlg::UpdateSelectionButtons() {
    const std::vector<int> selected = SelectedRows();
    // The rows come in ascending order, so they form a run when their span equals their number: 2,
    // 3, 4 give 4 - 2 + 1 = 3 for three rows, while 2 and 4 give 3 for two.
    const bool run =
        !selected.empty() && selected.back() - selected.front() + 1 == static_cast<int>(selected.size());
    for (int id : kRunButtons) GetDlgItem(id)->EnableWindow(run);
    GetDlgItem(IDC_EDIT_COMMAND)->EnableWindow(run && selected.size() == 1);
}

void CEditActionDlg::OnListDoubleClick(NMHDR*, LRESULT* result) {
    // Does not look at the Edit... button: with several rows selected it opens the first of them,
    // with none OnEdit returns at once.
    OnEdit();
    *result = 0;
}

void CEditActionDlg::OnAdd() {
    CSelectCmdDlg select(this);
    if (select.DoModal() != IDOK) return;
    std::unique_ptr<Cmd> command = Cmd::Create(select.GetSelectedType(), &action_);
    if (!command) return;
    command->SetVault(vault_);
    // Returning here deletes the new command before it ever gets a row.
    if (!command->Edit(m_hWnd)) return;
    const int first = list_.GetNextItem(-1, LVNI_SELECTED);
    // A new command goes below the first selected row, or to the end without a selection: with row
    // 2 selected it becomes row 3. Should the row not be made, the command is deleted on return.
    if (InsertRow(first >= 0 ? first + 1 : list_.GetItemCount(), *command) >= 0)
        added_.push_back(std::move(command));
}

void CEditActionDlg::OnEdit() {
    const int row = list_.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    Cmd* command = CommandOfRow(row);
    command->SetVault(vault_);
    command->Edit(m_hWnd);
    // The text is read from the command again whatever Edit returned; the type column depends on
    // nothing the editor changes here and is left alone.
    list_.SetItemText(row, 1, command->GetText());
}

void CEditActionDlg::OnRemove() {
    const std::vector<int> selected = SelectedRows();
    for (int row : selected) {
        Cmd* command = CommandOfRow(row);
        // Only marked, not deleted: its owner keeps the command until ApplyRows drops it on OK or
        // DoModal discards it on Cancel.
        command->SetRemoved(true);
        if (command->GetType() == Cmd::TypeLabel) ForgetLabelName(command->GetText());
    }
    // From the bottom up, so the row numbers still to be deleted stay right: deleting row 2 first
    // would turn row 3 into row 2.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) list_.DeleteItem(*row);
    UpdateSelectionButtons();
}

void CEditActionDlg::OnMoveUp() { MoveSelection(-1); }

void CEditActionDlg::OnMoveDown() { MoveSelection(+1); }

void CEditActionDlg::MoveSelection(int step) {
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) return;
    const int first = selected.front();
    const int count = static_cast<int>(selected.size());
    // Stops at the ends of the list. Of 5 rows, the run 2, 3 may go down since 2 + 2 is less than
    // 5; the run 3, 4 may not.
    if (step < 0 ? first <= 0 : first + count >= list_.GetItemCount()) return;
    std::vector<Cmd*> moved;
    // The pointers have to be collected before the rows that hold them are deleted.
    for (int row : selected) moved.push_back(CommandOfRow(row));
    // Each deletion moves the next row of the run up to `first`, so the same index is used
    // throughout. This needs an unbroken run, which the button states see to.
    for (int i = 0; i < count; ++i) list_.DeleteItem(first);
    // For the run 2, 3 and step -1 the rows go back in at 1 and 2; for step +1 at 3 and 4.
    int row = first + step;
    for (Cmd* command : moved) {
        const int inserted = InsertRow(row++, *command);
        list_.SetItemState(inserted, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    list_.SetFocus();
    UpdateSelectionButtons();
}

void CEditActionDlg::OnVariables() {
    // A temporary command serves as the way into the editor; it never becomes one of the action's
    // commands.
    CmdSetVar variables(&action_);
    variables.SetVault(vault_);
    variables.Edit(m_hWnd);
}

void CEditActionDlg::OnStateConditions() {
    CStateCondDlg conditions(action_.statePathCondition, static_cast<long>(action_.stateId),
                             action_.stateAfter, vault_, this);
    // The result is not looked at: whatever the dialog's members hold when it closes goes into the
    // action. The other two conditions dialogs are handled alike.
    conditions.DoModal();
    action_.statePathCondition = conditions.pathCondition;
    action_.stateId = static_cast<unsigned>(conditions.stateId);
    action_.stateAfter = conditions.radioIndex == 0;
}

void CEditActionDlg::OnLockConditions() {
    CLockCondDlg conditions(action_.lockPathCondition, action_.lockKind, action_.lockAfter, this);
    conditions.DoModal();
    action_.lockPathCondition = conditions.pathCondition;
    action_.lockKind = conditions.lockKind;
    action_.lockAfter = conditions.radioIndex == 0;
}

void CEditActionDlg::OnAddConditions() {
    CAddCondDlg conditions(action_.addPathCondition, action_.addAfter, this);
    conditions.DoModal();
    action_.addPathCondition = conditions.path;
    action_.addAfter = conditions.timing == 0;
}

unsigned CEditActionDlg::CheckedActivation() const {
    // Starts from zero, so a box that was cleared also clears its bit in the action.
    unsigned mask = 0;
    for (const ActivationControl& activation : kActivations) {
        if (IsDlgButtonChecked(activation.checkBox) == BST_CHECKED) mask |= activation.bit;
    }
    return mask;
}

void CEditActionDlg::OnOK() {
    // Read whole: the texts have no length limit.
    CString name, menuText, description;
    GetDlgItemText(IDC_ACTION_NAME, name);
    GetDlgItemText(IDC_MENU_TEXT, menuText);
    GetDlgItemText(IDC_DESCRIPTION, description);
    if (name.IsEmpty()) {
        Warn(m_hWnd, 14, L"Name is missing");
        return;
    }
    // Stored before the menu text is checked. If that check fails, the dialog stays open with the
    // new name already in the action, and Cancel still undoes it.
    action_.SetName(name);
    action_.SetDescription(description);
    const unsigned activation = CheckedActivation();
    if (activation & Action::ActivationMenuCommand) {
        if (menuText.IsEmpty()) {
            Warn(m_hWnd, 15, L"Menu command is missing");
            return;
        }
        // Stored only with the menu box checked; otherwise the action keeps the menu text it had.
        action_.SetMenuText(menuText);
    }
    action_.SetActivation(activation);
    // Has to come before the base's OnOK, which ends the dialog, because it reads the list
    // control.
    ApplyRows();
    CDispatchDialog::OnOK();
}

void CEditActionDlg::ApplyRows() {
    CommandList kept;
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        if (std::unique_ptr<Cmd> command = TakeCommand(CommandOfRow(row))) kept.push_back(std::move(command));
    }
    // What is left was removed here: the action's marked commands and those added and removed.
    action_.Commands().swap(kept);
    added_.clear();
}

// Hands over ownership of the command a row points to. Erasing the emptied owner moves only the
// smart pointers, so the pointers in other rows stay valid. Null means that neither list owns it.
std::unique_ptr<Cmd> CEditActionDlg::TakeCommand(Cmd* command) {
    auto take = [command](auto& owners) -> std::unique_ptr<Cmd> {
        const auto owner = std::find_if(owners.begin(), owners.end(),
                                        [command](const auto& owned) { return owned.get() == command; });
        if (owner == owners.end()) return nullptr;
        std::unique_ptr<Cmd> taken = std::move(*owner);
        owners.erase(owner);
        return taken;
    };
    if (std::unique_ptr<Cmd> taken = take(action_.Commands())) return taken;
    return take(added_);
}

int CEditActionDlg::InsertRow(int row, Cmd& command) {
    // The list reports the index it really used, and the calls below need that one.
    row = list_.InsertItem(row, command.GetName());
    if (row < 0) return row;
    list_.SetItemText(row, 1, command.GetText());
    // The row does not own the command, so the command must outlive it.
    list_.SetItemData(row, reinterpret_cast<DWORD_PTR>(&command));
    return row;
}

Cmd* CEditActionDlg::CommandOfRow(int row) const { return reinterpret_cast<Cmd*>(list_.GetItemData(row)); }

// The search starts after -1 and goes downwards, so the result is ascending; the run test,
// OnRemove and MoveSelection rely on that.
std::vector<int> CEditActionDlg::SelectedRows() const {
    std::vector<int> rows;
    for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = list_.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// ---- CSelectCmdDlg

CSelectCmdDlg::CSelectCmdDlg(CWnd* parent) : CDispatchDialog(IDD_SELECT_COMMAND, parent) {}

void CSelectCmdDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_COMMAND_TYPE, types_);
}

BOOL CSelectCmdDlg::OnInitDialog() {
    InitStrings(L"CSelectCmdDlg", 0);
    CDispatchDialog::OnInitDialog();
    for (unsigned type = 1; type <= Cmd::kLastType; ++type) {
        // Made just to ask for its display name and deleted at the end of the pass, hence no
        // action. Type ids that give no command are skipped.
        const std::unique_ptr<Cmd> command = Cmd::Create(type, nullptr);
        if (!command) continue;
        const int entry = types_.AddString(command->GetName());
        // The id travels with the entry, since the entry's index need not match the type: ids may
        // be skipped and a sorted box reorders.
        if (entry >= 0) types_.SetItemData(entry, type);
    }
    types_.SetCurSel(0);
    return TRUE;
}

void CSelectCmdDlg::OnOK() {
    const int entry = types_.GetCurSel();
    // Without a choice the picker simply stays open.
    if (entry < 0) return;
    selectedType_ = static_cast<unsigned>(types_.GetItemData(entry));
    CDispatchDialog::OnOK();
}
