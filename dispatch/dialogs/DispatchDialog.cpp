/*
 * Gives the dialogs one way to localise, to close and to report a handler's exception; OK and
 * Cancel both close through EndLocalisedDialog.
 */
#include "DispatchDialog.h"

#include "Texts.h"

void CDispatchDialog::InitStrings(const wchar_t* section, int flag) {
    // Needs a name: an unnamed temporary would be gone before the call below.
    DefaultFileScope strings(L"Omvar");
    mbInitStrWnd(m_hWnd, section, flag, L"", L"", L"");
}

void CDispatchDialog::OnOK() {
    if (UpdateData(TRUE)) EndLocalisedDialog(IDOK);
}

void CDispatchDialog::OnCancel() { EndLocalisedDialog(IDCANCEL); }

void CDispatchDialog::EndLocalisedDialog(int result) {
    mvDeInitialize();
    EndDialog(result);
}

LRESULT CDispatchDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return CDialog::WindowProc(message, wParam, lParam);
    } catch (...) {
        ShowMessage(m_hWnd, DispatchText(owntext::kOperationFailed), kDispatchCaption, MB_OK | MB_ICONERROR);
        return 0;
    }
}
