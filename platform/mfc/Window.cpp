// The window maps of this thread, the subclassing window procedure and the routing of CWnd.
#include "Window.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Gdi.h"
#include "WinApp.h"

namespace {

// Windows belong to the thread that created them, and so do their objects.
thread_local std::unordered_map<HWND, CWnd*> t_permanentMap;
// The unique_ptr keeps a temporary at a fixed address when the map rehashes, so pointers already
// handed out survive later insertions.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>> t_temporaryMap;

// FromHandle runs this just before it adds an entry, so the map does not pile up dead windows and
// a lookup that hits pays for no sweep.
void DropDeadTemporaries() {
    std::erase_if(t_temporaryMap, [](const auto& entry) { return !::IsWindow(entry.first); });
}

}  // namespace

CWnd::~CWnd() {
    // Both values are read now because unbinding clears m_hWnd. The window is destroyed after
    // that, so its last messages go to the original procedure and not to this object.
    HWND window = m_hWnd;
    bool owned = m_ownsWindow;
    if (m_superProc) {
        UnsubclassWindow();
    } else if (m_hWnd && !m_temporary) {
        Detach();
    }
    if (owned && window && ::IsWindow(window)) ::DestroyWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    auto found = t_permanentMap.find(window);
    return found == t_permanentMap.end() ? nullptr : found->second;
}

// Looks for the bound object, then a temporary made earlier, then makes one. Repeated calls for a
// window therefore give the same temporary until the window dies or gets bound.
CWnd* CWnd::FromHandle(HWND window) {
    if (!window) return nullptr;
    if (CWnd* bound = FromHandlePermanent(window)) return bound;
    auto found = t_temporaryMap.find(window);
    if (found != t_temporaryMap.end()) return found->second.get();
    DropDeadTemporaries();
    auto temporary = std::make_unique<CWnd>();
    temporary->m_hWnd = window;
    temporary->m_temporary = true;
    return t_temporaryMap.emplace(window, std::move(temporary)).first->second.get();
}

void CWnd::Bind(HWND window) {
    m_hWnd = window;
    t_permanentMap[window] = this;
    // The bound object replaces the temporary, which is deleted here: a pointer that FromHandle
    // gave out earlier for this window is dead from now on.
    t_temporaryMap.erase(window);
}

void CWnd::Unbind() {
    if (m_hWnd) {
        auto found = t_permanentMap.find(m_hWnd);
        // The entry goes only if it is this object's own, so another object's binding is left in
        // place.
        if (found != t_permanentMap.end() && found->second == this) t_permanentMap.erase(found);
    }
    m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND window) {
    // Keeps the binding one to one: an object that has a window takes no second one, and a window
    // that has an object is refused.
    if (!window || m_hWnd || FromHandlePermanent(window)) return FALSE;
    Bind(window);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    Unbind();
    return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
    // The map entry must exist before the procedure is swapped, because StandardWindowProc finds
    // the object through it.
    if (!Attach(window)) return FALSE;
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StandardWindowProc)));
    if (!m_superProc) {
        Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_superProc && m_hWnd)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
    // Cleared so that the destructor does not put the old procedure back a second time.
    m_superProc = nullptr;
    return Detach();
}

void AfxEnsureCommonControls() {
    // The initialiser of a local static runs once, even when several threads arrive together. Its
    // result is not acted on; a class left unregistered shows up as a failing CreateWindowExW.
    static const BOOL registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        return ::InitCommonControlsEx(&classes);
    }();
    (void)registered;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
    if (m_hWnd) return FALSE;
    AfxEnsureCommonControls();
    // A child's id travels in the menu argument.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    // Messages sent during this call, WM_NCCREATE and WM_CREATE among them, arrive before the
    // subclassing below, so no handler of this object sees them. The rectangle becomes position
    // and size: left 10, right 110 gives width 100.
    HWND window = ::CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top,
                                    parent ? parent->m_hWnd : nullptr, menu, AfxGetInstanceHandle(), nullptr);
    if (!window) return FALSE;
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return FALSE;
    }
    // Ownership is taken last, since the failure paths above have already cleaned up the window
    // themselves.
    m_ownsWindow = true;
    return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

// Leaves the binding alone; for a subclassed window StandardWindowProc undoes it when WM_NCDESTROY
// arrives.
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    // GetParent also answers with the owner of a popup, so without the stop window the walk could
    // run on from a dialog into the window that owns it.
    for (HWND window = msg->hwnd; window; window = ::GetParent(window)) {
        if (CWnd* bound = FromHandlePermanent(window); bound && bound->PreTranslateMessage(msg)) return TRUE;
        if (window == stop) break;
    }
    return FALSE;
}

// A message with no window, such as one posted to the thread, is not offered to anyone.
BOOL AfxPreTranslateMessage(MSG* msg) {
    return msg->hwnd ? CWnd::WalkPreTranslateTree(::GetAncestor(msg->hwnd, GA_ROOT), msg) : FALSE;
}

void CWnd::GetWindowText(CString& text) const {
    // The reported length can exceed the real text, so it serves as an upper bound for the buffer.
    int length = ::GetWindowTextLengthW(m_hWnd);
    ::GetWindowTextW(m_hWnd, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so that a missing control gives an empty text and 0.
    text.Empty();
    if (HWND control = ::GetDlgItem(m_hWnd, id)) FromHandle(control)->GetWindowText(text);
    return text.GetLength();
}

void CWnd::ScreenToClient(LPRECT rect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ClientToScreen(LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

namespace {

BOOL ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT flags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, index));
    // Removal comes before addition, so a bit in both masks ends up set: style 6, remove 2, add 3
    // gives 7. FALSE from this function means that nothing had to change.
    DWORD changed = (style & ~remove) | add;
    if (style == changed) return FALSE;
    ::SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(changed));
    // A frame style needs SWP_FRAMECHANGED in flags to take visible effect; with flags 0 the
    // window is not told.
    if (flags)
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

// --- Routing ---------------------------------------------------------------------------------

void CWnd::AddEntry(Kind kind, UINT message, UINT code, UINT firstId, UINT lastId, Handler handler) {
    // Appending can move the entries while WindowProc calls a handler through a pointer into them,
    // so register in the constructor and not from a running handler.
    m_entries.push_back(Entry{kind, message, code, firstId, lastId, std::move(handler)});
}

const CWnd::Entry* CWnd::FindEntry(Kind kind, UINT message, UINT code, UINT id) const {
    // Latest first: a derived class registers after its base.
    auto found = std::find_if(m_entries.rbegin(), m_entries.rend(), [&](const Entry& entry) {
        // Plain messages and reflected kinds are stored and looked up with id 0, so the range test
        // passes for them. For a command range 100 to 105, id 103 matches and 106 does not.
        return entry.kind == kind && entry.message == message && entry.code == code && entry.firstId <= id &&
               id <= entry.lastId;
    });
    return found == m_entries.rend() ? nullptr : &*found;
}

LRESULT CALLBACK CWnd::StandardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* bound = FromHandlePermanent(window);
    if (!bound) return ::DefWindowProcW(window, message, wParam, lParam);
    MSG current{window, message, wParam, lParam, 0, {0, 0}};
    // A handler may send its own window another message. Saving the outer one and restoring it
    // afterwards lets Default() still find the right message after such a nested call.
    const MSG* previous = bound->m_currentMessage;
    bound->m_currentMessage = &current;
    LRESULT result = bound->WindowProc(message, wParam, lParam);
    bound->m_currentMessage = previous;
    // The handle test covers a handler that unbound the object meanwhile. Ownership is dropped
    // because the window is already going, and PostNcDestroy comes last: the object is not touched
    // after it, so an override may delete it.
    if (message == WM_NCDESTROY && bound->m_hWnd == window) {
        bound->m_ownsWindow = false;
        bound->UnsubclassWindow();
        bound->PostNcDestroy();
    }
    return result;
}

// Commands and notifications go through their virtual functions first, so a MapMessage handler for
// WM_COMMAND or WM_NOTIFY gets just what those declined.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    if (message == WM_NOTIFY) {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, &result)) return result;
    }
    if (const Entry* entry = FindEntry(Kind::Message, message, 0, 0)) return entry->handler(wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu and accelerator commands carry a null lParam and so skip the reflection.
    if (CWnd* child = control ? FromHandlePermanent(control) : nullptr;
        child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    // The high word is the notification code and the low word the id: 0x03000065 is EN_CHANGE
    // (0x0300) from control 101.
    const Entry* entry = FindEntry(Kind::Command, WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
    if (!entry) return FALSE;
    entry->handler(wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return FALSE;
    if (CWnd* child = FromHandlePermanent(header->hwndFrom);
        child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    // Matches on the id in the header, not on wParam.
    const Entry* entry = FindEntry(Kind::Notify, WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    if (!entry) return FALSE;
    *result = entry->handler(wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        // Reflected handlers belong to the control itself, so the id is not compared and 0 stands
        // in for it.
        const Entry* entry = FindEntry(Kind::ReflectedCommand, WM_COMMAND, HIWORD(wParam), 0);
        if (!entry) return FALSE;
        entry->handler(wParam, lParam);
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const Entry* entry =
            FindEntry(Kind::ReflectedNotify, WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
        if (!entry) return FALSE;
        LRESULT answer = entry->handler(wParam, lParam);
        // OnCommand passes null for the result, so the pointer is tested before use.
        if (result) *result = answer;
        return TRUE;
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The saved value may be a handle and not a callable address, for instance when an ANSI
    // procedure was replaced, so it must go through CallWindowProcW.
    if (m_superProc) return ::CallWindowProcW(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the parameters as they arrived, whatever the handler did to its copies; outside a
// message it answers 0.
LRESULT CWnd::Default() {
    if (!m_currentMessage) return 0;
    return DefWindowProc(m_currentMessage->message, m_currentMessage->wParam, m_currentMessage->lParam);
}

// --- Message boxes ---------------------------------------------------------------------------

namespace {

CString ApplicationName() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName) return app->m_pszAppName;
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(AfxGetInstanceHandle(), path, MAX_PATH);
    CString name = path;
    // For C:\Tools\Print.dll this leaves Print.dll, and the cut at the last dot leaves Print.
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and keeps everything.
    name = name.Mid(name.ReverseFind(L'\\') + 1);
    int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

}  // namespace

// The help id is ignored. With no active window on this thread the box has no owner.
int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    return ::MessageBoxW(::GetActiveWindow(), text, ApplicationName(), type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
    const wchar_t* resource = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the resource text itself. That text
    // need not end in a null, so the returned length must go with it; a missing string gives
    // length 0.
    int length = ::LoadStringW(AfxGetResourceHandle(), stringId, reinterpret_cast<LPWSTR>(&resource), 0);
    CString text(resource, length > 0 ? length : 0);
    return AfxMessageBox(text, type, helpId);
}
