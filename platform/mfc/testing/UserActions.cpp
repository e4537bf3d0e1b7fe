/*
 * Drives dialog controls by sending the messages that user input would cause, and reads their
 * state back. Where a control does not notify its parent of a change made by message, the helpers
 * send the notification themselves, after the change, so that handlers find the new state. Sent
 * messages are handled before the helper returns, so a modal opened by a handler keeps the call
 * from returning until it closes; PostKey just queues, and needs a message loop such as
 * PumpMessages. NotificationWatch serves SetText, which has to know whether the control has
 * already notified.
 */
#include "UserActions.h"

#include <commctrl.h>

namespace mfctest {

namespace {

HWND Control(HWND dialog, int id) { return GetDlgItem(dialog, id); }

void NotifyCommand(HWND dialog, int id, UINT code) {
    // WM_COMMAND carries the id in the low word of wParam, the notification code in the high word
    // and the control's handle in lParam.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Control(dialog, id)));
}

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    return _wcsicmp(className, name) == 0;
}

// Builds the lParam of a key message: repeat count in bits 0 to 15, scan code in 16 to 23,
// previous state in 30, release in 31. Enter has scan code 0x1C, so a first press gives 0x001C0001
// and its release 0xC01C0001. A release sets bit 30 by itself, since the key was down before it.
LPARAM KeyData(UINT virtualKey, UINT repeat, bool wasDown, bool up) {
    UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    LPARAM data = static_cast<LPARAM>(repeat & 0xFFFF) | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
    if (wasDown || up) data |= LPARAM{1} << 30;
    if (up) data |= LPARAM{1} << 31;
    return data;
}

void SendNotify(HWND dialog, int id, UINT code, int row) {
    // NMITEMACTIVATE begins with an NMHDR, so handlers that read just the header work too. Fields
    // not set here, such as the click point, stay zero.
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = Control(dialog, id);
    activate.hdr.idFrom = static_cast<UINT_PTR>(id);
    activate.hdr.code = code;
    activate.iItem = row;
    activate.iSubItem = 0;
    SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&activate));
}

}  // namespace

// Returns after the parent's handler has finished. If that handler opens a modal, whatever answers
// it must be set up before the click.
void Click(HWND dialog, int id) { SendMessageW(Control(dialog, id), BM_CLICK, 0, 0); }

// Watches the messages sent on this thread for one notification of a control to its parent.
class NotificationWatch {
  public:
    NotificationWatch(HWND parent, HWND control, UINT code)
        : m_parent(parent), m_control(control), m_code(code) {
        // The hook procedure gets no user pointer and finds the watch through this one pointer per
        // thread, so watches must not overlap on a thread.
        t_watch = this;
        // This hook type sees sent messages before the window procedure does, and controls send
        // their WM_COMMAND. Posted messages do not pass through it.
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
    }
    ~NotificationWatch() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
        t_watch = nullptr;
    }
    NotificationWatch(const NotificationWatch&) = delete;
    NotificationWatch& operator=(const NotificationWatch&) = delete;
    bool Seen() const { return m_seen; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // The code is tested first because lParam points to a CWPSTRUCT just for HC_ACTION.
        // Parent, control and notification code must all agree, so other controls that change in
        // response do not count.
        if (code == HC_ACTION && t_watch && sent->hwnd == t_watch->m_parent && sent->message == WM_COMMAND &&
            reinterpret_cast<HWND>(sent->lParam) == t_watch->m_control &&
            HIWORD(sent->wParam) == t_watch->m_code)
            t_watch->m_seen = true;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static thread_local NotificationWatch* t_watch;
    HWND m_parent;
    HWND m_control;
    UINT m_code;
    HHOOK m_hook = nullptr;
    bool m_seen = false;
};

thread_local NotificationWatch* NotificationWatch::t_watch = nullptr;

// Edit controls notify WM_SETTEXT themselves, others do not: the parent hears it once either way.
void SetText(HWND dialog, int id, const std::wstring& text) {
    HWND control = Control(dialog, id);
    UINT code = IsClass(control, L"ComboBox") ? CBN_EDITCHANGE : EN_CHANGE;
    bool notified = false;
    {
        // The block ends the watch before NotifyCommand below, so the hook is gone by the time the
        // replacement notification is sent.
        NotificationWatch watch(GetParent(control), control, code);
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        notified = watch.Seen();
    }
    // A single-line edit has already sent EN_CHANGE by now; a multiline edit sends none for
    // WM_SETTEXT, so it is supplied here.
    if (!notified) NotifyCommand(dialog, id, code);
}

void SelectCombo(HWND dialog, int id, int index) {
    SendMessageW(Control(dialog, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand. An index of -1 clears the selection first.
    NotifyCommand(dialog, id, CBN_SELCHANGE);
}

void SelectList(HWND dialog, int id, int index) {
    HWND control = Control(dialog, id);
    // LB_SETCURSEL works just on single-selection list boxes and LB_SETSEL on the others. The
    // latter adds the item and leaves those already selected as they are.
    if (GetWindowLongPtrW(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
        SendMessageW(control, LB_SETSEL, TRUE, index);
    else
        SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifyCommand(dialog, id, LBN_SELCHANGE);
}

void SetCheck(HWND dialog, int id, bool checked) {
    // A click toggles the box, so it is skipped when the state is already right; no notification
    // is sent then.
    if (IsChecked(dialog, id) != checked) Click(dialog, id);
}

void ChooseRadio(HWND dialog, int id) { Click(dialog, id); }

void SelectListViewItem(HWND dialog, int id, int row, bool select, bool extend) {
    HWND list = Control(dialog, id);
    LVITEMW state = {};
    if (!extend && select) {
        state.stateMask = LVIS_SELECTED;
        // Row -1 addresses all rows, and the zero state under the LVIS_SELECTED mask deselects
        // them. With rows 1 and 4 selected, selecting row 2 leaves just row 2.
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    }
    // The mask names the bits to change. On deselection it leaves out LVIS_FOCUSED, so the focus
    // stays where it was.
    state.stateMask = LVIS_SELECTED | (select ? LVIS_FOCUSED : 0);
    state.state = select ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

void ClickListViewItem(HWND dialog, int id, int row) {
    // Selected before the notification, so a handler that asks the list for its selection finds
    // this row.
    SelectListViewItem(dialog, id, row);
    SendNotify(dialog, id, NM_CLICK, row);
}

void DoubleClickListViewItem(HWND dialog, int id, int row) {
    SelectListViewItem(dialog, id, row);
    SendNotify(dialog, id, NM_DBLCLK, row);
}

LRESULT Notify(HWND dialog, int id, UINT code) {
    // The dialog's answer to the WM_NOTIFY is returned, for notifications whose result matters.
    NMHDR header = {Control(dialog, id), static_cast<UINT_PTR>(id), code};
    return SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

void SendKey(HWND target, UINT virtualKey, UINT repeat, bool wasDown) {
    SendMessageW(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, repeat, wasDown, false));
    // The repeat count applies to the press; a release happens once, so it gets 1.
    SendMessageW(target, WM_KEYUP, virtualKey, KeyData(virtualKey, 1, wasDown, true));
}

void SendChar(HWND target, wchar_t character, UINT repeat, bool wasDown) {
    // The key is needed just for the scan code in lParam; the character itself goes in wParam.
    // VkKeyScanW puts the shift state in the high byte, which the mask drops: on a US layout 'A'
    // gives 0x141, leaving 0x41.
    UINT key = VkKeyScanW(character) & 0xFF;
    SendMessageW(target, WM_CHAR, character, KeyData(key, repeat, wasDown, false));
}

void PostKey(HWND target, UINT virtualKey, UINT repeat, bool wasDown) {
    PostMessageW(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, repeat, wasDown, false));
    PostMessageW(target, WM_KEYUP, virtualKey, KeyData(virtualKey, 1, wasDown, true));
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Turns key presses into WM_CHAR messages, which are posted and so picked up by a later
        // round of this loop.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HeldKey::HeldKey(UINT virtualKey) : m_key(virtualKey) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The whole byte is kept because it holds the toggle bit as well as the down bit. The key code
    // is used as an index and must be below 256.
    m_previous = keys[m_key];
    // The high bit marks the key as down, which GetKeyState reports as a negative value.
    keys[m_key] = 0x80;
    SetKeyboardState(keys);
}

HeldKey::~HeldKey() {
    BYTE keys[256] = {};
    // Reads the state afresh and puts back one entry, so changes to other keys survive. Holding
    // Ctrl and Shift with two objects therefore works in either order of release.
    GetKeyboardState(keys);
    keys[m_key] = m_previous;
    SetKeyboardState(keys);
}

std::wstring GetText(HWND dialog, int id) {
    HWND control = Control(dialog, id);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    int copied = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

bool IsChecked(HWND dialog, int id) {
    // The third state of a three-state box, BST_INDETERMINATE, reads as not checked.
    return SendMessageW(Control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(Control(dialog, id)) != FALSE; }

bool IsShown(HWND dialog, int id) {
    return (GetWindowLongPtrW(Control(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::vector<std::wstring> ComboItems(HWND dialog, int id) {
    HWND combo = Control(dialog, id);
    std::vector<std::wstring> items;
    int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The length leaves out the terminator that CB_GETLBTEXT writes, hence one more character,
        // cut off again below.
        std::wstring text(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        int copied =
            static_cast<int>(SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
        items.push_back(text);
    }
    return items;
}

int ComboSelection(HWND dialog, int id) {
    // CB_ERR, which is -1, means that nothing is selected.
    return static_cast<int>(SendMessageW(Control(dialog, id), CB_GETCURSEL, 0, 0));
}

std::vector<std::wstring> ListItems(HWND dialog, int id) {
    HWND list = Control(dialog, id);
    std::vector<std::wstring> items;
    // A negative result, LB_ERR, makes the loop run zero times and gives an empty list.
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        int copied =
            static_cast<int>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
        items.push_back(text);
    }
    return items;
}

std::vector<std::vector<std::wstring>> ListViewRows(HWND dialog, int id) {
    HWND list = Control(dialog, id);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // The header control knows the number of columns. Without one, or with no columns in it, a row
    // is read as a single cell.
    int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < (columns > 0 ? columns : 1); ++column) {
            wchar_t buffer[1024] = {};
            LVITEMW item = {};
            item.iSubItem = column;
            item.pszText = buffer;
            item.cchTextMax = 1024;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            // Read through item.pszText, not buffer, because the control may point it at text of
            // its own instead of filling the buffer. Text copied into the buffer is cut at 1023
            // characters.
            cells.push_back(item.pszText ? item.pszText : L"");
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<int> ListViewSelection(HWND dialog, int id) {
    HWND list = Control(dialog, id);
    std::vector<int> rows;
    // The search starts after the given row, so -1 includes row 0, and it returns -1 when no more
    // are selected. With rows 1 and 4 selected, row goes from -1 to 1, to 4, to -1, giving them in
    // ascending order.
    for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                            LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
    return rows;
}

}  // namespace mfctest
