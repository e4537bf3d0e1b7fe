/*
 * Creates dialog windows from templates, binds them to their CDialog objects and runs modal ones
 * in a message loop of their own. Modal and modeless creation both pass through
 * CreateFromTemplate, which hands the object to DialogProc in a thread-local pointer; the
 * procedure attaches the window at its first message, so OnInitDialog can already use m_hWnd. For
 * a modal dialog EndDialog only records the result and stops the loop, and DoModal destroys the
 * window afterwards. UpdateData turns the CUserException of a failed exchange into FALSE, which
 * keeps OnOK from ending the dialog.
 */
#include "Dialog.h"

#include "DataExchange.h"
#include "WinApp.h"

namespace {

// The dialog whose window CreateDialogIndirectParam is making on this thread: its procedure binds
// the window at the first message, before WM_INITDIALOG.
thread_local CDialog* t_dialogBeingCreated = nullptr;

// The window a modal dialog disables: the parent's top-level window, else the active one.
HWND ModalOwner(CWnd* parent) {
    HWND owner = parent && parent->m_hWnd ? ::GetAncestor(parent->m_hWnd, GA_ROOT) : ::GetActiveWindow();
    return owner && ::IsWindow(owner) ? owner : nullptr;
}

}  // namespace

const DLGTEMPLATE* LoadDialogTemplate(HINSTANCE module, LPCWSTR name) {
    if (!module) return nullptr;
    HRSRC resource = ::FindResourceW(module, name, RT_DIALOG);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    return loaded ? static_cast<const DLGTEMPLATE*>(::LockResource(loaded)) : nullptr;
}

HWND CDialog::CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND parent) {
    if (!dialogTemplate || m_hWnd) return nullptr;
    AfxEnsureCommonControls();
    // OnInitDialog runs inside the creation call below and may create another dialog, such as a
    // child page, so the outer pointer is kept and put back.
    CDialog* outer = t_dialogBeingCreated;
    t_dialogBeingCreated = this;
    HWND window = ::CreateDialogIndirectParamW(AfxGetInstanceHandle(), dialogTemplate, parent, &DialogProc,
                                               reinterpret_cast<LPARAM>(this));
    t_dialogBeingCreated = outer;
    if (window && m_hWnd != window) {
        // The procedure never saw a message: nothing is bound, nothing must stay.
        ::DestroyWindow(window);
        return nullptr;
    }
    if (window) m_ownsWindow = true;
    return window;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM) {
    CDialog* dialog = dynamic_cast<CDialog*>(FromHandlePermanent(window));
    if (!dialog && t_dialogBeingCreated && !t_dialogBeingCreated->m_hWnd) {
        dialog = t_dialogBeingCreated;
        if (!dialog->SubclassWindow(window)) return FALSE;
        ::SetPropW(window, kDialogTemplateProperty,
                   reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dialog->m_nIDHelp)));
        if (dialog->m_inModalLoop) ::SetPropW(window, kModalDialogProperty, reinterpret_cast<HANDLE>(1));
    }
    if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kDialogTemplateProperty);
        ::RemovePropW(window, kModalDialogProperty);
    }
    if (message == WM_INITDIALOG && dialog) return dialog->OnInitDialog();
    return FALSE;
}

INT_PTR CDialog::DoModal() {
    // Taken before the creation, since afterwards the dialog itself could be the active window.
    HWND owner = ModalOwner(m_pParentWnd);
    // These members are set before the window exists: DialogProc reads m_inModalLoop to mark the
    // window as modal, and an EndDialog called from OnInitDialog must keep its result and prevent
    // the loop from starting.
    m_inModalLoop = true;
    m_continueModal = true;
    m_modalResult = -1;
    const DLGTEMPLATE* dialogTemplate =
        m_modalTemplate ? m_modalTemplate : LoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDHelp));
    if (!CreateFromTemplate(dialogTemplate, owner)) {
        m_inModalLoop = false;
        return -1;
    }
    // An owner that was already disabled, for example by an outer modal dialog, is left disabled
    // afterwards.
    bool disabledOwner = owner && ::IsWindowEnabled(owner);
    if (disabledOwner) ::EnableWindow(owner, FALSE);
    if (m_continueModal && !::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RunModalLoop();
    // The owner first, so that activation goes back to it and not to another application.
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    DestroyWindow();
    m_inModalLoop = false;
    return m_modalResult;
}

void CDialog::RunModalLoop() {
    MSG msg;
    while (m_continueModal && m_hWnd) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // WM_QUIT belongs to the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // IsDialogMessage translates and dispatches what it handles, so such a message must not go
        // on to the calls below.
        if (WalkPreTranslateTree(m_hWnd, &msg) || ::IsDialogMessageW(m_hWnd, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    const DLGTEMPLATE* dialogTemplate = LoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId));
    m_pParentWnd = parent;
    if (!dialogTemplate || m_hWnd) return FALSE;
    // Set before the window is created, because DialogProc stores the id as a window property; a
    // missing template or an existing window leaves the old id.
    m_nIDHelp = templateId;
    return CreateIndirect(dialogTemplate, parent);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
    m_pParentWnd = parent;
    return CreateFromTemplate(dialogTemplate, parent ? parent->m_hWnd : nullptr) != nullptr;
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
    if (!dialogTemplate) return FALSE;
    // Only the pointer is kept, so the template's memory must stay valid until DoModal has created
    // the window.
    m_modalTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return TRUE;
}

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    if (m_inModalLoop) {
        m_continueModal = false;
        // Wakes the loop when the call came from a nested one (a message box's, say).
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, result);
    }
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        // The steps run in order: members before a failing step already hold their new values,
        // later ones keep the old.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // Escape arrives here too, even without a Cancel button, since IsDialogMessage sends IDCANCEL
    // as a command with the code BN_CLICKED.
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}
