// CWnd: a C++ object over a Win32 window, and the message routing of every window class.
//
// A CWnd is bound to its HWND in one of three ways:
//   - SubclassWindow / SubclassDlgItem (and DDX_Control): the window's procedure is replaced so
//     that its messages reach WindowProc; the original procedure does the default processing.
//   - CreateEx / CDialog::Create / DoModal: the object created the window, subclasses it and
//     destroys it when the object goes.
//   - Attach: only the map HWND -> CWnd; messages are not routed.
// FromHandle gives the bound object or a temporary one owned by the thread (for GetDlgItem and the
// like); never keep a temporary beyond the call that got it. The maps belong to the thread and to
// the module (each image links its own copy of this library).
//
// Routing. A window class registers its handlers in its constructor; the latest registration of a
// message wins, so a derived class overrides its base. A handler consumes its message; a handler
// that also wants the default processing calls Default(). WM_COMMAND and WM_NOTIFY from a child
// that is a bound CWnd go first to the child's reflected handlers (a control that answers its own
// notifications); when the child handles one, the parent's handlers do not see it.
//
//     class CPrinterPage : public CDialog {
//       public:
//         CPrinterPage() : CDialog(IDD_PRINTER) {
//             MapCommand(IDC_MODE_FIXED, BN_CLICKED, &CPrinterPage::OnModeChanged);
//             MapNotify(IDC_PAPERS, NM_DBLCLK, &CPrinterPage::OnPaperDoubleClick);
//             MapSize(&CPrinterPage::OnSize);
//         }
//       private:
//         void OnModeChanged();
//         void OnPaperDoubleClick(NMHDR* header, LRESULT* result);
//         void OnSize(UINT type, int cx, int cy);
//     };
//     // and in a list control that fills its own cells:
//     MapReflectedNotify(LVN_GETDISPINFO, &CRowList::OnGetDispInfo);
//
// Any other message, registered message numbers included: MapMessage(message, &Class::Handler)
// with the raw WPARAM and LPARAM, returning the LRESULT. In a CDialog, IDOK and IDCANCEL that no
// handler takes go to the virtual OnOK and OnCancel.
#pragma once
#include <windows.h>
// The headers below need the Windows types first.
#include <commctrl.h>

#include <functional>
#include <vector>

#include "CString.h"
#include "Geometry.h"

class CFont;

class CWnd {
  public:
    CWnd() = default;
    // Unbinds first, so that no handler runs on a half-destroyed object; destroys the window only
    // when this object created it.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The bound object of the window, else a temporary one of this thread; null for null.
    static CWnd* FromHandle(HWND window);
    // The bound object only.
    static CWnd* FromHandlePermanent(HWND window);

    BOOL Attach(HWND window);
    HWND Detach();
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // Called by the modal loops of this library (and AfxPreTranslateMessage) for every message
    // aimed at this window or one of its children, before it is dispatched; TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to the bound windows from msg->hwnd up to stop (inclusive).
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

    // --- The window, by Win32 call -----------------------------------------------------------
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) {
        ::SetDlgItemInt(m_hWnd, id, value, isSigned);
    }
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int checked) {
        ::CheckRadioButton(m_hWnd, first, last, checked);
    }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) {
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void ScreenToClient(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
    void ClientToScreen(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // The font is not owned: the caller keeps it alive while the window uses it.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, redraw, 0); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(
            ::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
        return ::SetTimer(m_hWnd, id, elapse, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) {
        return ::MessageBoxW(m_hWnd, text, caption, type);
    }

  protected:
    // Routes a message: the registered handlers, WM_COMMAND to OnCommand, WM_NOTIFY to OnNotify;
    // what nobody takes goes to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when a handler (or a reflected handler of the child) took the command.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification this window sent to its parent, offered back to it; TRUE when it took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The original window procedure of a subclassed window, else ::DefWindowProcW.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    // After the last message of the window; the object is unbound already.
    virtual void PostNcDestroy() {}

    // --- Handler registration (see the top of this file) ------------------------------------
    template <class T>
    void MapCommand(UINT id, UINT code, void (T::*handler)()) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Command, WM_COMMAND, code, id, id, [self, handler](WPARAM, LPARAM) {
            (self->*handler)();
            return LRESULT{0};
        });
    }
    // Commands of the ids first to last; the handler gets the id.
    template <class T>
    void MapCommandRange(UINT first, UINT last, UINT code, void (T::*handler)(UINT)) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Command, WM_COMMAND, code, first, last, [self, handler](WPARAM wParam, LPARAM) {
            (self->*handler)(LOWORD(wParam));
            return LRESULT{0};
        });
    }
    template <class T>
    void MapNotify(UINT id, UINT code, void (T::*handler)(NMHDR*, LRESULT*)) {
        AddEntry(Kind::Notify, WM_NOTIFY, code, id, id, NotifyCall(static_cast<T*>(this), handler));
    }
    template <class T>
    void MapReflectedCommand(UINT code, void (T::*handler)()) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::ReflectedCommand, WM_COMMAND, code, 0, 0, [self, handler](WPARAM, LPARAM) {
            (self->*handler)();
            return LRESULT{0};
        });
    }
    template <class T>
    void MapReflectedNotify(UINT code, void (T::*handler)(NMHDR*, LRESULT*)) {
        AddEntry(Kind::ReflectedNotify, WM_NOTIFY, code, 0, 0, NotifyCall(static_cast<T*>(this), handler));
    }
    template <class T>
    void MapMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Message, message, 0, 0, 0,
                 [self, handler](WPARAM wParam, LPARAM lParam) { return (self->*handler)(wParam, lParam); });
    }
    template <class T>
    void MapSize(void (T::*handler)(UINT type, int cx, int cy)) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Message, WM_SIZE, 0, 0, 0, [self, handler](WPARAM wParam, LPARAM lParam) {
            (self->*handler)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return LRESULT{0};
        });
    }
    template <class T>
    void MapGetMinMaxInfo(void (T::*handler)(MINMAXINFO*)) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Message, WM_GETMINMAXINFO, 0, 0, 0, [self, handler](WPARAM, LPARAM lParam) {
            (self->*handler)(reinterpret_cast<MINMAXINFO*>(lParam));
            return LRESULT{0};
        });
    }
    template <class T>
    void MapTimer(void (T::*handler)(UINT_PTR id)) {
        T* self = static_cast<T*>(this);
        AddEntry(Kind::Message, WM_TIMER, 0, 0, 0, [self, handler](WPARAM wParam, LPARAM) {
            (self->*handler)(wParam);
            return LRESULT{0};
        });
    }

    // Set by the creators that own their window (CreateEx, CDialog).
    bool m_ownsWindow = false;

  private:
    enum class Kind { Message, Command, Notify, ReflectedCommand, ReflectedNotify };
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;
    struct Entry {
        Kind kind;
        UINT message;
        UINT code;
        UINT firstId;
        UINT lastId;
        Handler handler;
    };

    template <class T>
    static Handler NotifyCall(T* self, void (T::*handler)(NMHDR*, LRESULT*)) {
        return [self, handler](WPARAM, LPARAM lParam) {
            LRESULT result = 0;
            (self->*handler)(reinterpret_cast<NMHDR*>(lParam), &result);
            return result;
        };
    }
    void AddEntry(Kind kind, UINT message, UINT code, UINT firstId, UINT lastId, Handler handler);
    const Entry* FindEntry(Kind kind, UINT message, UINT code, UINT id) const;
    void Bind(HWND window);
    void Unbind();

    static LRESULT CALLBACK StandardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<Entry> m_entries;
    WNDPROC m_superProc = nullptr;
    const MSG* m_currentMessage = nullptr;
    bool m_temporary = false;
};

// Registers the common control classes once per process (every window creator here calls it).
void AfxEnsureCommonControls();

// Offers a message taken from a host's message loop to this library's windows; TRUE consumes it.
BOOL AfxPreTranslateMessage(MSG* msg);

// A message box owned by the active window, captioned with the application's name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with a string of the current resource module.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);
