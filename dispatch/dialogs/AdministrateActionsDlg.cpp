/*
 * Runs a modal dialog that edits the caller's action list in place, with undo on Cancel. DoModal
 * first copies the list, and swaps the copy back in unless the dialog ends with IDOK. Each list
 * row stores a plain pointer to its action as item data, so the button handlers go from selected
 * rows to actions through ActionOfRow while the list keeps ownership. Removing an action deletes
 * its row and marks the action, and OnOK later erases the marked ones, so until then row numbers
 * and list positions can differ. Actions that are added, loaded or pasted take their id from
 * nextId, then get a row, then move into the list.
 */
#include "AdministrateActionsDlg.h"

#include <comdef.h>

#include <algorithm>
#include <iterator>
#include <new>

#include "ActionClipboard.h"
#include "ActionFile.h"
#include "ActionRecords.h"
#include "Archive.h"
#include "DataExchange.h"
#include "DialogResources.h"
#include "EditActionDlg.h"
#include "File.h"
#include "FileDialog.h"
#include "Texts.h"

namespace {

constexpr wchar_t kSection[] = L"CAdministrateActionsDlg";
constexpr int kNameColumnWidth = 150;
constexpr int kDescriptionColumnWidth = 400;

// These act on the selected rows, so EnableSelectionButtons switches them together.
constexpr int kSelectionButtons[] = {IDC_SAVE_ACTIONS, IDC_COPY_ACTIONS, IDC_EDIT_ACTION, IDC_REMOVE_ACTION};
constexpr int kRightButtons[] = {IDC_ADD_ACTION,   IDC_EDIT_ACTION, IDC_REMOVE_ACTION, IDC_LOAD_ACTIONS,
                                 IDC_SAVE_ACTIONS, IDC_COPY_ACTIONS, IDC_PASTE_ACTIONS};
constexpr int kCornerButtons[] = {IDOK, IDCANCEL, IDC_HELP_BUTTON};

// Anchored to all four sides, a control grows with the window; the two-sided anchors below keep a
// control's size and move it with its corner.
constexpr int kStretch = StrWnd::AnchorLeft | StrWnd::AnchorTop | StrWnd::AnchorRight | StrWnd::AnchorBottom;
constexpr int kFollowTopRight = StrWnd::AnchorTop | StrWnd::AnchorRight;
constexpr int kFollowBottomRight = StrWnd::AnchorRight | StrWnd::AnchorBottom;

// The filter holds pairs of label and pattern separated by bars, and a double bar ends it. The
// extension goes in twice, once for the label and once for the pattern: "abc" gives
// "(*.abc)|*.abc".
CString ActionFileFilter() {
    CString filter;
    filter.Format(L"%s Actions (*.%s)|*.%s|All Files (*.*)|*.*||", kDispatchCaption, kActionFileExtension,
                  kActionFileExtension);
    return filter;
}

// Whether the vault has a file at the path and reports it as checked out.
bool IsCheckedOutInVault(IVdxVault5* vault, const CString& path) {
    // Without a vault, or when a vault call fails, the answer is false, so the caller falls back
    // to the plain error text.
    if (!vault) return false;
    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    // Compared with S_OK rather than tested with SUCCEEDED, so other success codes such as S_FALSE
    // count as no file too.
    if (vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &folder) != S_OK || !file) return false;
    VARIANT_BOOL locked = VARIANT_FALSE;
    return SUCCEEDED(file->IsLocked(&locked)) && locked != VARIANT_FALSE;
}

// A copy of every action of the list through its record, with what the record does not keep
// of the edit state. Throws the class library's exceptions.
ActionList CopyOfActions(const ActionList& actions) {
    std::vector<Action*> originals;
    for (const auto& action : actions) originals.push_back(action.get());
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        WriteActionRecords(archive, originals);
        // Closing flushes the archive's buffer into the memory file; without it the read below
        // could find the records cut short.
        archive.Close();
    }
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load);
    int count = 0;
    // The count stands in front of the records and has to be taken off the archive first, because
    // ReadActionRecords expects it as an argument.
    archive >> count;
    ActionList copies;
    ReadActionRecords(archive, Action::kRecordVersion, count, copies);
    auto original = actions.begin();
    // Pairs copies with originals by position, which relies on the records coming back in the
    // order and number they were written.
    for (auto& copy : copies) (copy->modified = (*original++)->modified);
    return copies;
}

}  // namespace

// The dialog keeps a reference to the caller's list, not a copy, so the list must outlive the
// dialog. The handlers are bound here to control ids and notification codes.
CAdministrateActionsDlg::CAdministrateActionsDlg(ActionList& actions, IVdxVault5* vault, CWnd* parent)
    : CDispatchDialog(IDD_ADMINISTRATE_ACTIONS, parent), actions_(actions), vault_(vault) {
    MapNotify(IDC_ACTION_LIST, NM_CLICK, &CAdministrateActionsDlg::OnListClick);
    MapNotify(IDC_ACTION_LIST, NM_DBLCLK, &CAdministrateActionsDlg::OnListDoubleClick);
    MapCommand(IDC_ADD_ACTION, BN_CLICKED, &CAdministrateActionsDlg::OnAdd);
    MapCommand(IDC_EDIT_ACTION, BN_CLICKED, &CAdministrateActionsDlg::OnEdit);
    MapCommand(IDC_REMOVE_ACTION, BN_CLICKED, &CAdministrateActionsDlg::OnRemove);
    MapCommand(IDC_SAVE_ACTIONS, BN_CLICKED, &CAdministrateActionsDlg::OnSaveFile);
    MapCommand(IDC_LOAD_ACTIONS, BN_CLICKED, &CAdministrateActionsDlg::OnLoadFile);
    MapCommand(IDC_COPY_ACTIONS, BN_CLICKED, &CAdministrateActionsDlg::OnCopy);
    MapCommand(IDC_PASTE_ACTIONS, BN_CLICKED, &CAdministrateActionsDlg::OnPaste);
    MapSize(&CAdministrateActionsDlg::OnSize);
    MapGetMinMaxInfo(&CAdministrateActionsDlg::OnGetMinMaxInfo);
}

INT_PTR CAdministrateActionsDlg::DoModal() {
    // The list as it was, so that Cancel can put it back: the dialog changes the list at once.
    ActionList before;
    // The copy is made before any window opens, so a failure here returns IDCANCEL with the
    // caller's list untouched. Only class library exceptions are caught; others pass on to the
    // caller.
    try {
        before = CopyOfActions(actions_);
    } catch (const CException&) {
        ShowMessage(GetSafeHwnd(), DispatchText(4, L"Error creating archive"), kDispatchCaption,
                    MB_OK | MB_ICONERROR);
        return IDCANCEL;
    }
    const INT_PTR result = CDispatchDialog::DoModal();
    // After a cancel the list holds the copies, and the edited originals die with the local
    // variable. Pointers to actions taken before DoModal are therefore invalid afterwards. nextId
    // is not wound back, so ids used during a cancelled session stay used.
    if (result != IDOK) actions_.swap(before);
    return result;
}

// The base call has to come first: list_ is bound to its control in DoDataExchange, and the code
// below already uses it.
BOOL CAdministrateActionsDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    // Swapping the fixed dialog frame for a sizing frame makes the window resizable.
    // SWP_FRAMECHANGED makes Windows recalculate the frame for the new style.
    ModifyStyle(DS_MODALFRAME, WS_THICKFRAME, SWP_FRAMECHANGED);
    RECT window{};
    GetWindowRect(&window);
    // The opening size, measured after the frame change, becomes the smallest size that
    // OnGetMinMaxInfo allows.
    minimumSize_ = {window.right - window.left, window.bottom - window.top};
    InitStrings(kSection, 1);

    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, DispatchText(79, L"Name"), LVCFMT_LEFT, kNameColumnWidth);
    list_.InsertColumn(1, DispatchText(92, L"Description"), LVCFMT_LEFT, kDescriptionColumnWidth);
    EnableSelectionButtons(false);
    // The current item count as row index appends, so rows start out in list order.
    for (const auto& action : actions_) InsertRow(list_.GetItemCount(), *action);
    UpdatePasteButton();
    CreateSizeGrip();
    // The actions read before the damage stay listed: they can still go to an action file or
    // the clipboard.
    if (storedListDamaged)
        ShowMessage(m_hWnd, DispatchText(owntext::kStoredListDamaged), kDispatchCaption,
                    MB_OK | MB_ICONWARNING);
    return TRUE;
}

void CAdministrateActionsDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ACTION_LIST, list_);
    // Saving happens on the way out through OK. OnCancel makes the same flush call itself, since
    // cancelling does not run this exchange.
    if (dx->m_bSaveAndValidate) {
        mvFlushWindowSize(1);
    } else if (IsActionPayloadOnClipboard()) {
        // Only ever enabled here: the clipboard may change while the dialog is open.
        GetDlgItem(IDC_PASTE_ACTIONS)->EnableWindow(TRUE);
    }
}

// Creates the grip and then anchors the controls. The grip must exist before mvFixCtrl is given
// its id.
void CAdministrateActionsDlg::CreateSizeGrip() {
    RECT client{};
    GetClientRect(&client);
    // With the bottom-right alignment style the scroll bar takes the whole client rectangle but
    // draws itself at standard size in its lower right corner.
    sizeGrip_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, client,
                     this, IDC_SIZE_GRIP);
    mvFixCtrl(IDC_SIZE_GRIP, kFollowBottomRight);
    // The string file lays out nothing of this dialog, so the controls are anchored here.
    mvFixCtrl(IDC_ACTION_LIST, kStretch);
    for (int id : kRightButtons) mvFixCtrl(id, kFollowTopRight);
    for (int id : kCornerButtons) mvFixCtrl(id, kFollowBottomRight);
    mvFlushWindowSize(0);
}

void CAdministrateActionsDlg::OnSize(UINT, int cx, int cy) {
    // Size messages also arrive while the window is being created, before OnInitDialog has set up
    // the layout; the check drops those.
    if (mbIsStrWndInitialized()) mvUpdateFixedCtrls(cx, cy);
}

void CAdministrateActionsDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    // Windows asks for this before OnInitDialog has measured the window. While the width is still
    // 0 the system's own minimum stays in force.
    if (minimumSize_.cx > 0) info->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
}

void CAdministrateActionsDlg::EnableSelectionButtons(bool enable) {
    for (int id : kSelectionButtons) GetDlgItem(id)->EnableWindow(enable);
}

// Unlike the exchange in DoDataExchange, this can also disable the button.
void CAdministrateActionsDlg::UpdatePasteButton() {
    GetDlgItem(IDC_PASTE_ACTIONS)->EnableWindow(IsActionPayloadOnClipboard());
}

void CAdministrateActionsDlg::OnListClick(NMHDR*, LRESULT* result) {
    // Counts the selection in the control instead of using the clicked item, so a click on empty
    // space that clears the selection disables the buttons.
    EnableSelectionButtons(list_.GetSelectedCount() > 0);
    *result = 0;
}

void CAdministrateActionsDlg::OnListDoubleClick(NMHDR*, LRESULT* result) {
    // OnEdit returns when nothing is selected, so a double click on empty space opens no editor.
    OnEdit();
    *result = 0;
}

// The editor gets the action itself, not a copy. The callers decide what a confirmed edit means:
// OnAdd keeps the new action, OnEdit marks the existing one as modified.
bool CAdministrateActionsDlg::EditAction(Action& action) {
    CEditActionDlg editor(action, vault_, this);
    return editor.DoModal() == IDOK;
}

void CAdministrateActionsDlg::OnAdd() {
    auto action = std::make_unique<Action>();
    action->modified = true;
    // The id is used up even when the editor is cancelled.
    action->SetId(++nextId);
    if (!EditAction(*action)) return;

    // With no selection the action goes to the end of both rows and list; otherwise it goes right
    // after the topmost selected one.
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) {
        InsertRow(list_.GetItemCount(), *action);
        actions_.push_back(std::move(action));
        return;
    }
    // After the action the row shows: removed rows make row and list indexes differ.
    Action* shownBefore = ActionOfRow(selected.front());
    const auto before = std::find_if(actions_.begin(), actions_.end(),
                                     [shownBefore](const auto& listed) { return listed.get() == shownBefore; });
    // The row has to be made before the move below, which empties the local pointer. The action's
    // address does not change by the move, so the row's item data stays valid.
    InsertRow(selected.front() + 1, *action);
    actions_.insert(before == actions_.end() ? before : std::next(before), std::move(action));
}

// Edits the topmost selected row only, even when several are selected. The row is redrawn from the
// action after a cancel as well, but the modified mark is set only on OK.
void CAdministrateActionsDlg::OnEdit() {
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) return;
    Action* action = ActionOfRow(selected.front());
    if (EditAction(*action)) action->modified = true;
    ShowRow(selected.front());
}

void CAdministrateActionsDlg::OnRemove() {
    const std::vector<int> selected = SelectedRows();
    // Goes from the bottom up because deleting a row shifts the later ones. For rows 1 and 3,
    // deleting 1 first would turn the old row 4 into row 3 and remove the wrong one.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        // The action must be looked up before its row disappears. It stays in the list, marked,
        // until OnOK erases it.
        ActionOfRow(*row)->deleted = true;
        list_.DeleteItem(*row);
    }
}

// Writes the selected actions in row order. The extension given to the chooser is added when the
// user types a name without one. The action list is not changed by a failure.
void CAdministrateActionsDlg::OnSaveFile() {
    const CString filter = ActionFileFilter();
    CFileDialog chooser(FALSE, kActionFileExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
                        this);
    if (chooser.DoModal() != IDOK) return;
    const CString path = chooser.GetPathName();
    const ActionFileResult written = WriteActionFile(path, SelectedActions());
    if (written.status == ActionFileStatus::CannotCreate) {
        CString text = written.message;
        if (IsCheckedOutInVault(vault_, path))
            text.Format(L"%s: %s", static_cast<const wchar_t*>(DispatchText(103, L"Check out file")),
                        path.GetString());
        ShowMessage(m_hWnd, text, DispatchText(180, L"Error saving file"), MB_OK);
    } else if (!written.Ok()) {
        ShowMessage(m_hWnd, written.message, L"CFileException", MB_OK);
    }
}

void CAdministrateActionsDlg::OnLoadFile() {
    const CString filter = ActionFileFilter();
    CFileDialog chooser(TRUE, kActionFileExtension, nullptr,
                        OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    if (chooser.DoModal() != IDOK) return;
    // The file is read into a separate list that is appended only when the status is Ok, so
    // actions read before an error never reach the dialog's list.
    ActionList read;
    const ActionFileResult result = ReadActionFile(chooser.GetPathName(), read);
    switch (result.status) {
        case ActionFileStatus::Ok:
            // Loaded actions keep their names even when a row already has the same one; only
            // pasting renames.
            AppendActions(read, false);
            break;
        case ActionFileStatus::CannotOpen:
            ShowMessage(m_hWnd, result.message, DispatchText(2, L"Error opening file"), MB_OK);
            break;
        case ActionFileStatus::NotActionFile:
            ShowMessage(m_hWnd, result.message, DispatchText(3, L"Error loading data"), MB_OK | MB_ICONERROR);
            break;
        default:
            ShowMessage(m_hWnd, result.message, L"CFileException", MB_OK);
            break;
    }
}

void CAdministrateActionsDlg::OnCopy() {
    switch (CopyActionsToClipboard(m_hWnd, SelectedActions())) {
        case ClipboardStatus::Ok:
            // Asks the clipboard again instead of assuming that the copy can be pasted.
            if (IsActionPayloadOnClipboard()) GetDlgItem(IDC_PASTE_ACTIONS)->EnableWindow(TRUE);
            break;
        case ClipboardStatus::ArchiveFailed:
            ShowMessage(m_hWnd, DispatchText(4, L"Error creating archive"), L"", MB_OK | MB_ICONERROR);
            break;
        default:
            ShowMessage(m_hWnd, DispatchText(5, L"Error in clipboard handling"), kDispatchCaption,
                        MB_OK | MB_ICONERROR);
            break;
    }
}

void CAdministrateActionsDlg::OnPaste() {
    ActionList pasted;
    switch (PasteActionsFromClipboard(m_hWnd, pasted)) {
        case ClipboardStatus::Ok:
            AppendActions(pasted, true);
            break;
        case ClipboardStatus::NoActions:
            ShowMessage(m_hWnd, DispatchText(6, L"There is no available action in clipboard"), kDispatchCaption,
                        MB_OK | MB_ICONERROR);
            // Nothing can be pasted now, so the button goes off until a copy here puts actions on
            // the clipboard again.
            GetDlgItem(IDC_PASTE_ACTIONS)->EnableWindow(FALSE);
            break;
        // Ends without a message and leaves the button as it is.
        case ClipboardStatus::NoData:
            break;
        case ClipboardStatus::Unreadable:
            ShowMessage(m_hWnd, DispatchText(owntext::kClipboardUnreadable), kDispatchCaption,
                        MB_OK | MB_ICONERROR);
            break;
        default:
            ShowMessage(m_hWnd, DispatchText(5, L"Error in clipboard handling"), kDispatchCaption,
                        MB_OK | MB_ICONERROR);
            break;
    }
}

// Takes the actions out of the given list and leaves it empty. Names are compared with the rows,
// including those added earlier in this loop: of two pasted actions both named "A", the first can
// stay "A" while the second becomes "Copy of A".
void CAdministrateActionsDlg::AppendActions(ActionList& actions, bool renameCopies) {
    for (auto& action : actions) {
        // Only the plain name is looked for: a second paste is "Copy of" the name again.
        if (renameCopies && HasRowNamed(action->GetName()))
            action->SetName(DispatchText(7, L"Copy of ") + action->GetName());
        // Replaces whatever id came with the action. With nextId at 101, two actions get 102 and
        // 103, and nextId ends at 103.
        action->SetId(++nextId);
        // Must run before the move in the next line, which leaves the loop's pointer null.
        InsertRow(list_.GetItemCount(), *action);
        actions_.push_back(std::move(action));
    }
    actions.clear();
}

void CAdministrateActionsDlg::OnOK() {
    // OnRemove already deleted the rows of the actions it marked, so erasing them leaves no row
    // pointing at a destroyed action.
    actions_.remove_if([](const auto& action) { return action->deleted; });
    CDispatchDialog::OnOK();
}

// Restoring the list is not done here but in DoModal, once the window is gone.
void CAdministrateActionsDlg::OnCancel() {
    mvFlushWindowSize(1);
    CDispatchDialog::OnCancel();
}

void CAdministrateActionsDlg::InsertRow(int row, Action& action) {
    // The control returns the index it really used, or -1 on failure; then the action has no row,
    // though the callers still put it in the list.
    row = list_.InsertItem(row, action.GetName());
    if (row < 0) return;
    list_.SetItemText(row, 1, action.GetDescription());
    // A borrowed pointer: the action must live as long as its row.
    list_.SetItemData(row, reinterpret_cast<DWORD_PTR>(&action));
}

void CAdministrateActionsDlg::ShowRow(int row) {
    const Action* action = ActionOfRow(row);
    list_.SetItemText(row, 0, action->GetName());
    list_.SetItemText(row, 1, action->GetDescription());
}

// The row must be an existing one filled by InsertRow, because callers use the result without a
// null check.
Action* CAdministrateActionsDlg::ActionOfRow(int row) const {
    return reinterpret_cast<Action*>(list_.GetItemData(row));
}

// Returns the rows in ascending order. OnAdd and OnEdit take the front as the topmost row, and
// OnRemove walks the result backwards.
std::vector<int> CAdministrateActionsDlg::SelectedRows() const {
    std::vector<int> rows;
    for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// The pointers are borrowed from the list and are meant for immediate use by the file and
// clipboard writers.
std::vector<Action*> CAdministrateActionsDlg::SelectedActions() const {
    std::vector<Action*> actions;
    for (int row : SelectedRows()) actions.push_back(ActionOfRow(row));
    return actions;
}

// Looks at the displayed names, so removed actions no longer count. Case is ignored: "Print"
// matches "PRINT".
bool CAdministrateActionsDlg::HasRowNamed(const CString& name) const {
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        if (list_.GetItemText(row, 0).CompareNoCase(name) == 0) return true;
    }
    return false;
}
