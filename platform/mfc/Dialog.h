// CDialog: a dialog from a DIALOG/DIALOGEX resource of the current module state's resource
// handle, shown modal (DoModal) or created modeless (Create), for example as a child page inside
// a host window (the template then has WS_CHILD).
//
// The life of a dialog: the window is created from the template; OnInitDialog runs (the default
// exchanges the members into the controls with UpdateData(FALSE)); the user works; OK (the
// default button, Enter) calls OnOK, which reads the controls back with UpdateData(TRUE) and,
// when every DDV check passed, ends the dialog with IDOK; Cancel and Escape call OnCancel, which
// ends it with IDCANCEL. DoModal runs its own message loop (PreTranslateMessage, then
// IsDialogMessage) with the owner disabled, and destroys the window before it returns.
//
// Every dialog window carries the property named by kDialogTemplateProperty with its template id,
// and a modal one also kModalDialogProperty, so that test drivers in any module can tell which
// dialog came up and whether it waits for an answer.
#pragma once
#include "Window.h"

class CDataExchange;

// The dialog template of that name (MAKEINTRESOURCE for a number) in the module; null when the
// module has none or it cannot be loaded.
const DLGTEMPLATE* LoadDialogTemplate(HINSTANCE module, LPCWSTR name);

class CDialog : public CWnd {
  public:
    static constexpr wchar_t kDialogTemplateProperty[] = L"MfcDialogTemplateId";
    static constexpr wchar_t kModalDialogProperty[] = L"MfcDialogModal";

    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

    // IDOK, IDCANCEL or what EndDialog gave; -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Modeless; the object owns the window and destroys it when it goes.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modeless, from a template already in memory (another module's, say).
    BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    // Makes the next DoModal use this template in memory instead of the resource of the id;
    // FALSE without a template.
    BOOL InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    // Modal: ends the loop with the result. Modeless: only hides the window.
    void EndDialog(int result);

    // FALSE when a DDX/DDV step failed while saving; the failing control has the focus then.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT GetTemplateId() const { return m_nIDHelp; }
    BOOL PreTranslateMessage(MSG* msg) override { return CWnd::PreTranslateMessage(msg); }

    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void GotoDlgCtrl(CWnd* control) {
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
    }
    void SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }

  protected:
    // TRUE lets Windows put the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

  private:
    HWND CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, HWND parent);
    void RunModalLoop();
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const DLGTEMPLATE* m_modalTemplate = nullptr;
    bool m_inModalLoop = false;
    bool m_continueModal = false;
    int m_modalResult = -1;
};
