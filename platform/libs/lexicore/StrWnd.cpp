/*
 * Localises a dialog's texts and lays out its controls, keeping everything about the dialog in one
 * StrWndState. mbInitStrWnd binds the state to a window and mvDeInitialize unbinds it; while
 * unbound, looking up a control by id gives null, so the methods that take an id do nothing or
 * answer false. Anchoring stores a control's rectangle together with the client size of that
 * moment, and each layout update is computed from that pair. Methods here that move a control for
 * the caller therefore store the pair afresh afterwards.
 */
#include <windows.h>
#include <commctrl.h>

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "LibOwners.h"
#include "Lexicore.h"
#include "StringTable.h"

namespace {

constexpr int kCaptionKey = 0;
constexpr wchar_t kWindowSizesKey[] = L"Software\\Fernhold\\Lexicore\\WindowSizes";

// The rectangle and the client size are only meaningful as a pair taken at the same moment;
// replacing one without the other would shift the control at the next update.
struct FixedControl {
    HWND control;
    int anchor;
    RECT reference;     // in client coordinates, when the reference client size was current
    SIZE clientSize;
};

struct HelpRequest {
    std::wstring section;
    std::wstring file;
};

// One record for the whole process, with no lock around it.
HelpRequest& LastHelpRequest() {
    static HelpRequest request;
    return request;
}

std::wstring OrEmpty(const wchar_t* text) { return text ? text : L""; }

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

RECT RectInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is laid out as two points, so one call maps both corners from screen to parent
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveControl(HWND control, const RECT& rect, bool repaint) {
    MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

// One axis of an anchored control: both sides named stretch it, only the far side moves it.
void PlaceOnAxis(LONG& nearEdge, LONG& farEdge, bool nearAnchored, bool farAnchored, int growth) {
    // Take edges 10 and 110 and a growth of 50. Both sides anchored gives 10 to 160, only the far
    // side 60 to 160, only the near side leaves 10 to 110. With neither named the control also
    // stays put.
    if (!farAnchored) return;
    if (!nearAnchored) nearEdge += growth;
    farEdge += growth;
}

std::wstring WindowText(HWND window) {
    // The extra character is room for the terminating null that GetWindowTextW writes; its result
    // does not count that null, so the resize trims the text to its real length.
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

}  // namespace

class StrWndState {
  public:
    HWND dialog = nullptr;
    std::wstring section;
    bool keepWindowSize = false;
    std::vector<FixedControl> fixed;
    std::map<int, std::vector<HWND>> groups;
    libs::UniqueWindow toolTip;

    HWND Control(int controlId) const { return dialog ? GetDlgItem(dialog, controlId) : nullptr; }

    // Makes the control's present place its new reference. Without this the next layout update
    // would put a moved control back where it was first anchored. A control that is not anchored
    // has no entry and is left alone.
    void Rebase(HWND control) {
        for (FixedControl& entry : fixed) {
            if (entry.control != control) continue;
            entry.reference = RectInParent(control);
            entry.clientSize = ClientSize(dialog);
        }
    }

    void Localise() {
        if (section.empty()) return;
        if (auto caption = lexicore::LookUpText(L"", section, kCaptionKey)) SetWindowTextW(dialog, caption->c_str());
        // Walks direct children only; controls inside a child dialog are not reached.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            int id = GetDlgCtrlID(child);
            // Id 0 must be skipped for another reason too: it is the caption's key, and such a
            // child would be given the dialog's title.
            if (id <= 0 || id == 0xFFFF) continue;  // unnamed statics
            if (auto text = lexicore::LookUpText(L"", section, id)) SetWindowTextW(child, text->c_str());
        }
    }

    // Created at the first tip and reused for all later ones. If creation fails the owner stays
    // empty, so the next tip tries again.
    HWND ToolTipWindow() {
        if (toolTip) return toolTip.get();
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&classes);
        // TTS_NOPREFIX keeps an ampersand in a tip as it is, and TTS_ALWAYSTIP shows tips even
        // while the dialog is inactive.
        toolTip.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
        return toolTip.get();
    }
};

StrWnd::StrWnd() : state_(new StrWndState) {}

// The state is owned through a plain pointer, which is why the class forbids copying: two copies
// would delete it twice.
StrWnd::~StrWnd() { delete state_; }

bool StrWnd::mbGetHelpString(int, wchar_t*, int) { return false; }

void StrWnd::mvAlertine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and leaves args for the formatting
    // below.
    va_list counting;
    va_copy(counting, args);
    int length = _vscwprintf(format, counting);
    va_end(counting);
    std::wstring text(length > 0 ? length : 0, L'\0');
    // The length excludes the null, so the text exactly fills the buffer and the string's own
    // terminator ends it. A format that yields a negative length shows an empty message.
    if (length > 0) _vsnwprintf(text.data(), text.size(), format, args);
    va_end(args);
    std::wstring caption = state_->dialog ? WindowText(state_->dialog) : L"";
    // Without a bound dialog the box has no owner and an empty caption.
    MessageBoxW(state_->dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

bool StrWnd::mbPermitToolTip(int, const wchar_t*) { return true; }

// The tooltip window is owned by the dialog and Windows destroys it along with the dialog, so this
// has to run while the dialog still exists. Calling it on an unbound object changes nothing.
void StrWnd::mvDeInitialize() {
    state_->toolTip.reset();
    state_->fixed.clear();
    state_->groups.clear();
    state_->dialog = nullptr;
    state_->section.clear();
    state_->keepWindowSize = false;
}

bool StrWnd::mbInitStrWnd(HWND dialog, const wchar_t* section, int flag, const wchar_t*, const wchar_t*,
                          const wchar_t*) {
    // A bad handle is refused before anything is cleared, so an earlier binding survives the
    // failed call.
    if (!dialog || !IsWindow(dialog)) return false;
    // Has to come before the assignments, since it clears the same fields. It is virtual, so a
    // derived class's override runs on each binding as well.
    mvDeInitialize();
    state_->dialog = dialog;
    state_->section = OrEmpty(section);
    state_->keepWindowSize = flag != 0;
    state_->Localise();
    return true;
}

bool StrWnd::mbIsStrWndInitialized() const { return state_->dialog != nullptr; }

void StrWnd::mvFixCtrl(int controlId, int anchor) {
    HWND control = state_->Control(controlId);
    if (!control) return;
    // Anchoring a control again replaces its bits and reference instead of adding a second entry,
    // so each control is placed once per update.
    for (FixedControl& entry : state_->fixed) {
        if (entry.control == control) {
            entry.anchor = anchor;
            state_->Rebase(control);
            return;
        }
    }
    state_->fixed.push_back({control, anchor, RectInParent(control), ClientSize(state_->dialog)});
}

void StrWnd::mvUpdateFixedCtrls() {
    if (!state_->dialog) return;
    SIZE client = ClientSize(state_->dialog);
    mvUpdateFixedCtrls(client.cx, client.cy);
}

// Each update starts from the stored reference, not from the last placement, so repeated resizing
// adds up no error. With AnchorRight only, a button at 200 to 280 in a client 300 wide moves to
// 240 to 320 when the client becomes 340 wide, and back again when it shrinks.
void StrWnd::mvUpdateFixedCtrls(int clientWidth, int clientHeight) {
    for (const FixedControl& entry : state_->fixed) {
        // Anchored controls may have been destroyed since; their entries are kept but skipped.
        if (!IsWindow(entry.control)) continue;
        RECT rect = entry.reference;
        PlaceOnAxis(rect.left, rect.right, entry.anchor & AnchorLeft, entry.anchor & AnchorRight,
                    clientWidth - entry.clientSize.cx);
        PlaceOnAxis(rect.top, rect.bottom, entry.anchor & AnchorTop, entry.anchor & AnchorBottom,
                    clientHeight - entry.clientSize.cy);
        MoveControl(entry.control, rect, true);
    }
}

RECT StrWnd::moGetCtrlPos(int controlId) const {
    HWND control = state_->Control(controlId);
    return control ? RectInParent(control) : RECT{};
}

void StrWnd::mvSetCtrlPos(int controlId, const RECT& rect, int repaint) {
    HWND control = state_->Control(controlId);
    if (!control) return;
    MoveControl(control, rect, repaint != 0);
    state_->Rebase(control);
}

void StrWnd::mvAutoSizeCtrl(int controlId, int minWidth, int maxWidth, int height, int singleLine, int corner) {
    HWND control = state_->Control(controlId);
    if (!control) return;
    RECT place = RectInParent(control);
    std::wstring text = WindowText(control);
    // The present width goes in as the wrapping width. DrawTextW with DT_CALCRECT draws nothing:
    // it extends the bottom for wrapped text and adjusts the right edge for a single line.
    RECT measured{0, 0, place.right - place.left, 0};
    {
        libs::WindowDC dc(control);
        // A new DC carries the default font, so the control's own must be selected or the text
        // would be measured in the wrong one.
        libs::SelectedObject font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
        UINT format = DT_CALCRECT | DT_NOPREFIX | (singleLine ? DT_SINGLELINE : DT_WORDBREAK);
        // An empty text is measured as one blank, so that the control keeps the height of a line.
        DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &measured, format);
    }
    // Wrapped text keeps the control's width, since only its height was being sought.
    int width = singleLine ? static_cast<int>(measured.right - measured.left) : static_cast<int>(place.right - place.left);
    if (width < minWidth) width = minWidth;
    // Applied after the minimum, so the maximum wins when they conflict: a minimum of 100 with a
    // maximum of 80 gives 80.
    if (maxWidth > 0 && width > maxWidth) width = maxWidth;
    int newHeight = height > 0 ? height : static_cast<int>(measured.bottom - measured.top);
    RECT rect = place;
    // The named edge stays and the opposite one moves: with the right edge at 200 and a width of
    // 60, the left edge becomes 140.
    if (corner & AnchorRight) rect.left = rect.right - width; else rect.right = rect.left + width;
    if (corner & AnchorBottom) rect.top = rect.bottom - newHeight; else rect.bottom = rect.top + newHeight;
    MoveControl(control, rect, true);
    state_->Rebase(control);
}

void StrWnd::mvFlushWindowSize(int store) {
    // An empty section would leave the stored size without a value name, so it switches this off
    // just as a false flag does.
    if (!state_->dialog || !state_->keepWindowSize || state_->section.empty()) return;
    const std::wstring& name = state_->section;
    if (store) {
        RECT window{};
        GetWindowRect(state_->dialog, &window);
        DWORD size[2] = {static_cast<DWORD>(window.right - window.left), static_cast<DWORD>(window.bottom - window.top)};
        HKEY raw = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kWindowSizesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
            ERROR_SUCCESS)
            return;
        libs::UniqueKey key(raw);
        RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(size), sizeof(size));
        return;
    }
    HKEY raw = nullptr;
    // Before any size has been stored the key does not exist, and the dialog keeps the size it
    // has.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowSizesKey, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
    libs::UniqueKey key(raw);
    DWORD size[2] = {};
    // The byte count goes in as the buffer's size, 8, and comes back as the length of the stored
    // value.
    DWORD type = 0, bytes = sizeof(size);
    // Only a binary value of exactly two non-zero numbers is used; anything else leaves the window
    // as it is.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(size), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_BINARY || bytes != sizeof(size) || size[0] == 0 || size[1] == 0)
        return;
    // Resizing sends WM_SIZE, so controls anchored before this call follow along if the dialog's
    // handler updates them.
    SetWindowPos(state_->dialog, nullptr, 0, 0, static_cast<int>(size[0]), static_cast<int>(size[1]),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void StrWnd::mvAddControl(int group, int controlId) {
    if (HWND control = state_->Control(controlId)) mvAddControl(group, control);
}

// Nothing filters duplicates: a control added twice to a group is moved twice by mvMoveGroup, so a
// dx of 10 shifts it by 20.
void StrWnd::mvAddControl(int group, HWND control) {
    if (control) state_->groups[group].push_back(control);
}

void StrWnd::mvShowGroup(int group, bool show) {
    // Indexing an unknown group creates an empty one, so the loop has nothing to do.
    for (HWND control : state_->groups[group]) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void StrWnd::mvEnableGroup(int group, bool enable) {
    for (HWND control : state_->groups[group]) EnableWindow(control, enable);
}

// The new places become the anchoring references, so a later resize keeps the shift.
void StrWnd::mvMoveGroup(int group, int dx, int dy) {
    for (HWND control : state_->groups[group]) {
        RECT rect = RectInParent(control);
        OffsetRect(&rect, dx, dy);
        MoveControl(control, rect, true);
        state_->Rebase(control);
    }
}

// The result says that the control exists, not whether its visibility changed.
bool StrWnd::mbShowCtrl(int controlId, bool show) {
    HWND control = state_->Control(controlId);
    if (!control) return false;
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    return true;
}

bool StrWnd::mbEnableCtrl(int controlId, bool enable) {
    HWND control = state_->Control(controlId);
    if (!control) return false;
    EnableWindow(control, enable);
    return true;
}

bool StrWnd::mbAddToolTip(int controlId, const wchar_t* text) {
    HWND control = state_->Control(controlId);
    // Permission is asked before the tooltip window is created, so a refused tip leaves nothing
    // behind.
    if (!control || !mbPermitToolTip(controlId, text)) return false;
    HWND toolTip = state_->ToolTipWindow();
    if (!toolTip) return false;
    std::wstring tip = OrEmpty(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tool is identified by the control's window handle, and TTF_SUBCLASS lets the tooltip
    // watch the control's mouse messages itself, so the dialog need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = state_->dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    TTTOOLINFOW probe = tool;  // no text buffer: the query would copy the old tip into it
    bool known = SendMessageW(toolTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&probe)) != FALSE;
    tool.lpszText = tip.data();
    // A control that already has a tip gets its text replaced; adding it again would register a
    // second tool for the same window.
    if (known) {
        SendMessageW(toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        return true;
    }
    return SendMessageW(toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

bool StrWnd::mzbShowHelp(HWND, const wchar_t* section, const wchar_t* file, int) {
    LastHelpRequest() = {OrEmpty(section), OrEmpty(file)};
    return true;
}

// The pointer refers to the stored string, so it holds only until the next mzbShowHelp replaces
// the request.
const wchar_t* StrWnd::mzLastHelpSection() { return LastHelpRequest().section.c_str(); }

const wchar_t* StrWnd::mzLastHelpFile() { return LastHelpRequest().file.c_str(); }
