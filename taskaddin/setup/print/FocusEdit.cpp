/*
 * Runs an in-place edit from start to finish. BeginEdit creates the window over a cell, fills it
 * from the FocusEditValue and posts itself a command to take the focus. Typing restarts a timer
 * whose expiry hands the text to SetValue; Enter, a focus loss or EndEdit go through Close, which
 * hands it over a last time and destroys the window. value_ is borrowed and stays set after the
 * end, so the value must stay alive as long as the editor can use it.
 */
#include "FocusEdit.h"

#include "Glimpane.h"
#include "MakerLibraries.h"

namespace {

constexpr int kMinimumCellHeight = 20;  // at 96 dpi

int ScaledMinimumHeight() {
    return PatternLibraryReady() ? CDPIHelper::get()->scaleX(kMinimumCellHeight) : kMinimumCellHeight;
}

}  // namespace

bool FocusEditValue::OnChar(wchar_t) { return false; }
bool FocusEditValue::OnKeyDown(UINT) { return false; }
bool FocusEditValue::HasBorder() { return true; }
bool FocusEditValue::IsMultiLine() { return false; }
void FocusEditValue::OnPaste() {}

FocusEdit::FocusEdit() {
    MapMessage(WM_TIMER, &FocusEdit::OnTimer);
    MapMessage(WM_KEYDOWN, &FocusEdit::OnKeyDown);
    MapMessage(WM_CHAR, &FocusEdit::OnChar);
    MapMessage(WM_KILLFOCUS, &FocusEdit::OnKillFocus);
    MapMessage(WM_GETDLGCODE, &FocusEdit::OnGetDlgCode);
    MapMessage(WM_PASTE, &FocusEdit::OnPaste);
    MapMessage(WM_ACTIVATE, &FocusEdit::OnActivate);
    MapReflectedCommand(EN_CHANGE, &FocusEdit::OnChange);
}

bool FocusEdit::BeginEdit(FocusEditValue* value, CRect cell, CWnd* parent, UINT id) {
    if (!value || !parent) return false;
    StopTimer();
    settingText_ = false;
    ended_ = false;
    value_ = value;
    // Only the bottom edge moves: unscaled, a cell 16 high with its top at 100 gets its bottom at
    // 120.
    if (cell.Height() < ScaledMinimumHeight()) cell.bottom = cell.top + ScaledMinimumHeight();

    // WS_VISIBLE is left out so that the window appears only once text and font are set.
    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (value->HasBorder()) style |= WS_BORDER;
    if (value->IsMultiLine()) style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (value->IsReadOnly(*this)) style |= ES_READONLY;
    if (!Create(style, cell, parent, id)) {
        ended_ = true;
        return false;
    }
    settingText_ = true;
    SetWindowText(value->GetValue(*this));
    settingText_ = false;
    SendMessage(WM_SETFONT, parent->SendMessage(WM_GETFONT), TRUE);
    ShowWindow(SW_SHOW);
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    // The focus only once the click that began the edit is through: the list would take it back.
    PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

void FocusEdit::EndEdit() { Close(true); }

void FocusEdit::CancelEdit() { Close(false); }

// The ended flag goes first: destroying the window takes its focus away, and that focus loss
// must find the edit over.
void FocusEdit::Close(bool commit) {
    if (ended_) return;
    ended_ = true;
    StopTimer();
    // The text must be read before the window goes. Cancelling skips only this last commit: text
    // the timer already delivered stays unless the value restores it.
    if (commit && value_ && m_hWnd) {
        CString text;
        GetWindowText(text);
        value_->SetValue(*this, text);
    }
    if (m_hWnd) DestroyWindow();
}

void FocusEdit::StopTimer() {
    if (timer_ && m_hWnd) KillTimer(kChangeTimer);
    timer_ = 0;
}

FocusEdit* FocusEdit::FromWindow(HWND window) {
    return dynamic_cast<FocusEdit*>(CWnd::FromHandlePermanent(window));
}

BOOL FocusEdit::PreTranslateMessage(MSG* msg) {
    if (msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        EndEdit();
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

BOOL FocusEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The command BeginEdit posted to the editor itself.
    if (lParam == 0 && HIWORD(wParam) == 0 && LOWORD(wParam) == GetDlgCtrlID()) {
        if (!ended_) SetFocus();
        return TRUE;
    }
    return CEdit::OnCommand(wParam, lParam);
}

void FocusEdit::OnChange() {
    // Each change starts the delay afresh: changes at 0, 200 and 400 ms give one delivery at about
    // 900 ms.
    StopTimer();
    timer_ = SetTimer(kChangeTimer, kChangeDelay);
}

LRESULT FocusEdit::OnTimer(WPARAM id, LPARAM) {
    const LRESULT result = Default();
    if (id != kChangeTimer) return result;
    // A window timer repeats until it is killed, so this makes it fire once per pause.
    StopTimer();
    if (!settingText_ && value_ && !ended_) {
        CString text;
        GetWindowText(text);
        value_->SetValue(*this, text);
    }
    return result;
}

LRESULT FocusEdit::OnKeyDown(WPARAM key, LPARAM) {
    // A value that closes the editor here must return true, or Default would run on a destroyed
    // window.
    if (value_ && value_->OnKeyDown(static_cast<UINT>(key))) return 0;
    return Default();
}

LRESULT FocusEdit::OnChar(WPARAM character, LPARAM) {
    if (character == VK_RETURN) {
        EndEdit();
        return 0;
    }
    if (value_ && value_->OnChar(static_cast<wchar_t>(character))) return 0;
    return Default();
}

LRESULT FocusEdit::OnKillFocus(WPARAM, LPARAM) {
    // Default comes first because EndEdit destroys the window.
    const LRESULT result = Default();
    EndEdit();
    return result;
}

LRESULT FocusEdit::OnPaste(WPARAM, LPARAM) {
    const LRESULT result = Default();
    if (value_) value_->OnPaste();
    return result;
}
