/*
 * Loads dialog templates from the module given at construction and passes them to the class
 * library's indirect creation, modeless through Create or modal through DoModal.
 */
#include "DllDlg.h"

CDllDlg::CDllDlg(HINSTANCE module, UINT templateId, CWnd* parent)
    : CTaskDialog(templateId, parent), module_(module) {}

BOOL CDllDlg::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCEW(templateId), parent); }

BOOL CDllDlg::Create(LPCWSTR templateName, CWnd* parent) {
    const DLGTEMPLATE* dialogTemplate = LoadDialogTemplate(module_, templateName);
    if (!dialogTemplate) return FALSE;
    // The id names the window for the test drivers, as a template of the current module does.
    if (IS_INTRESOURCE(templateName)) m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(templateName));
    return CreateIndirect(dialogTemplate, parent);
}

INT_PTR CDllDlg::DoModal() {
    // m_nIDHelp doubles as the template id here, so a Create with a numeric id also changes what a
    // later DoModal loads.
    if (m_nIDHelp == 0) return IDCANCEL;
    const DLGTEMPLATE* dialogTemplate = LoadDialogTemplate(module_, MAKEINTRESOURCEW(m_nIDHelp));
    if (!InitModalIndirect(dialogTemplate, m_pParentWnd)) return IDCANCEL;
    return CDialog::DoModal();
}
