/*
 * Implements three small modal dialogs that exchange their values with the caller through public
 * members. The constructors fill the members, and DoDataExchange moves the path and the radio
 * choice between them and the controls. The state and lock dialogs also fill a combo box in
 * OnInitDialog, keeping the id or kind as each entry's item data, and OnOK turns the selected
 * entry back into the member before the base class closes the dialog.
 */
#include "ConditionDialogs.h"

#include <comdef.h>

#include "Action.h"
#include "DataExchange.h"
#include "DialogResources.h"
#include "Texts.h"
#include "VaultErrorText.h"

namespace {

// DDX_Radio counts from the first button of the group, and the exchanges below name the "after"
// button as that first one.
int RadioIndexOf(bool after) { return after ? 0 : 1; }

// The name of a workflow or state.
HRESULT NameOf(IVdxObject* object, CString& name) {
    BSTR raw = nullptr;
    const HRESULT hr = object->GetName(&raw);
    // Passing false hands the string over without copying it, so it is freed on each path,
    // including a failed call.
    const _bstr_t owned(raw, false);
    if (SUCCEEDED(hr)) name = static_cast<const wchar_t*>(owned);
    return hr;
}

struct LockEvent {
    int textId;
    const wchar_t* text;
    int lockKind;
};

// The order matters: LockEventEntryOf returns positions in this table, and the combo box is filled
// from it in sequence.
constexpr LockEvent kLockEvents[] = {
    {16, L"Check out", Action::LockKindCheckOut},
    {17, L"Check in", Action::LockKindCheckIn},
    {18, L"Undo check out", Action::LockKindUndoCheckOut},
};

// Gives the combo box position for a lock kind, so LockKindCheckIn gives 1. Any kind without a
// case, LockKindNone included, selects the first entry, and OK then stores check out.
int LockEventEntryOf(int lockKind) {
    switch (lockKind) {
        case Action::LockKindCheckIn:
            return 1;
        case Action::LockKindUndoCheckOut:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

// ---- CStateCondDlg

CStateCondDlg::CStateCondDlg(const wchar_t* pathCondition, long stateId, bool after, IVdxVault5* vault,
                             CWnd* parent)
    : CDispatchDialog(IDD_STATE_CONDITION, parent),
      pathCondition(pathCondition),
      stateId(stateId),
      radioIndex(RadioIndexOf(after)),
      vault_(vault) {}

void CStateCondDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_STATE, states_);
    DDX_Text(dx, IDC_PATH, pathCondition);
    DDX_Radio(dx, IDC_STATE_AFTER, radioIndex);
}

BOOL CStateCondDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CStateCondDlg", 0);
    // The combo box was bound by the data exchange during the base call. If filling fails, the
    // dialog reports the error and ends as cancelled, so the caller's values stay unchanged.
    const HRESULT hr = FillStates();
    if (FAILED(hr)) {
        ShowMessage(m_hWnd, GetVaultErrorText(hr, vault_), kDispatchCaption, MB_OK | MB_ICONERROR);
        EndLocalisedDialog(IDCANCEL);
    }
    return TRUE;
}

// Walks the workflows and, inside each one, its states. It stops at the first failure and returns
// that code; entries added so far remain, but OnInitDialog then closes the dialog.
HRESULT CStateCondDlg::FillStates() {
    ComPtr<IVdxWorkflowMgr> workflows;
    if (!vault_) return E_POINTER;
    HRESULT hr = vault_->QueryInterface(__uuidof(IVdxWorkflowMgr), reinterpret_cast<void**>(&workflows));
    if (FAILED(hr)) return hr;
    if (!workflows) return E_NOINTERFACE;

    CString selectedText;
    bool found = false;
    long workflowPosition = 0;
    if (FAILED(hr = workflows->GetFirstWorkflowPosition(&workflowPosition))) return hr;
    // Position 0 marks the end. GetNextWorkflow moves the position on through its pointer, and the
    // inner loop does the same for states.
    while (workflowPosition != 0) {
        ComPtr<IVdxWorkflow> workflow;
        CString workflowName;
        if (FAILED(hr = workflows->GetNextWorkflow(&workflowPosition, &workflow))) return hr;
        if (!workflow) return E_POINTER;
        if (FAILED(hr = NameOf(workflow, workflowName))) return hr;
        long statePosition = 0;
        if (FAILED(hr = workflow->GetFirstStatePosition(&statePosition))) return hr;
        while (statePosition != 0) {
            ComPtr<IVdxState> state;
            CString stateName;
            long id = 0;
            if (FAILED(hr = workflow->GetNextState(&statePosition, &state))) return hr;
            if (!state) return E_POINTER;
            if (FAILED(hr = NameOf(state, stateName)) || FAILED(hr = state->GetId(&id))) return hr;
            // The workflow name keeps states of the same name apart: "Draft" in workflows A and B
            // gives "A.Draft" and "B.Draft".
            const CString text = workflowName + L"." + stateName;
            const int entry = states_.AddString(text);
            // Going through ULONG prevents sign extension in 64-bit builds: an id of -1 is stored
            // as 0xFFFFFFFF, and OnOK's casts turn it back into -1.
            if (entry >= 0) states_.SetItemData(entry, static_cast<DWORD_PTR>(static_cast<ULONG>(id)));
            // Remembers the text rather than the entry index, which would go stale if the combo
            // box sorted later entries in front of it. The first state with the id wins.
            if (id == stateId && !found) {
                selectedText = text;
                found = true;
            }
        }
    }
    SelectEntry(found ? selectedText : CString());
    return S_OK;
}

// The entry of exactly that text (the combo box's own search ignores case), else the first.
void CStateCondDlg::SelectEntry(const CString& text) {
    CString entryText;
    for (int entry = 0; entry < states_.GetCount(); ++entry) {
        states_.GetLBText(entry, entryText);
        if (!text.IsEmpty() && entryText == text) {
            states_.SetCurSel(entry);
            return;
        }
    }
    // An empty or unmatched text ends here. With no entries, -1 leaves nothing selected, and OnOK
    // then stores -1 as the state.
    states_.SetCurSel(states_.GetCount() > 0 ? 0 : -1);
}

void CStateCondDlg::OnOK() {
    const int entry = states_.GetCurSel();
    // Reads the choice before the base class closes the dialog, reversing the casts made in
    // FillStates.
    stateId = entry >= 0 ? static_cast<long>(static_cast<ULONG>(states_.GetItemData(entry))) : -1;
    CDispatchDialog::OnOK();
}

// ---- CLockCondDlg

CLockCondDlg::CLockCondDlg(const wchar_t* pathCondition, int lockKind, bool after, CWnd* parent)
    : CDispatchDialog(IDD_LOCK_CONDITION, parent),
      pathCondition(pathCondition),
      lockKind(lockKind),
      radioIndex(RadioIndexOf(after)) {}

void CLockCondDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOCK_EVENT, events_);
    DDX_Text(dx, IDC_PATH, pathCondition);
    DDX_Radio(dx, IDC_LOCK_AFTER, radioIndex);
}

BOOL CLockCondDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CLockCondDlg", 0);
    for (const LockEvent& event : kLockEvents) {
        const int entry = events_.AddString(DispatchText(event.textId, event.text));
        if (entry >= 0) events_.SetItemData(entry, static_cast<DWORD_PTR>(event.lockKind));
    }
    // Selects by position, so this has to follow the loop that adds the entries.
    events_.SetCurSel(LockEventEntryOf(lockKind));
    return TRUE;
}

void CLockCondDlg::OnOK() {
    const int entry = events_.GetCurSel();
    // The kind comes from the entry's item data, not its position; with nothing selected it
    // becomes LockKindNone.
    lockKind = entry >= 0 ? static_cast<int>(events_.GetItemData(entry)) : Action::LockKindNone;
    CDispatchDialog::OnOK();
}

// ---- CAddCondDlg

CAddCondDlg::CAddCondDlg(const wchar_t* path, bool after, CWnd* parent)
    : CDispatchDialog(IDD_ADD_CONDITION, parent), path(path), timing(RadioIndexOf(after)) {}

// Both values of this dialog travel through the exchange, so it needs no OnOK of its own.
void CAddCondDlg::DoDataExchange(CDataExchange* dx) {
    CDispatchDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ADD_PATH, path);
    DDX_Radio(dx, IDC_ADD_AFTER, timing);
}

BOOL CAddCondDlg::OnInitDialog() {
    CDispatchDialog::OnInitDialog();
    InitStrings(L"CAddCondDlg", 0);
    return TRUE;
}
