/*
 * Sets up and ends the localisation of the task add-in's dialogs, keeps pushes and pops of the
 * string file in pairs, and turns exceptions from message handlers into message boxes.
 */
#include "TaskDialog.h"

#include <comdef.h>

#include "ErrorMessages.h"
#include "MakerLibraries.h"
#include "TaskText.h"

// The answer is kept, so that the destructor pops exactly when this constructor has pushed.
VelmoraStringFileScope::VelmoraStringFileScope() : pushed_(StringLibraryReady()) {
    if (pushed_) gvPushDefaultFile(kTaskStringFile);
}

VelmoraStringFileScope::~VelmoraStringFileScope() {
    if (pushed_) gvPopDefaultFile();
}

void CTaskDialog::InitStrings(const wchar_t* section, int flag) {
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, section, flag, L"", L"", L"");
}

void CTaskDialog::EndLocalisedDialog(int result) {
    mvDeInitialize();
    EndDialog(result);
}

LRESULT CTaskDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return CDialog::WindowProc(message, wParam, lParam);
    } catch (const _com_error& error) {
        ::MessageBoxW(m_hWnd, GetVaultErrorText(error.Error()), SetupMessageCaption(), MB_OK | MB_ICONERROR);
    } catch (...) {
        ::MessageBoxW(m_hWnd, GetVaultErrorText(E_UNEXPECTED), SetupMessageCaption(), MB_OK | MB_ICONERROR);
    }
    // Reached only after an exception.
    return 0;
}

CString SetupMessageCaption() { return TaskText(188, L"FERNHOLD QDV Administration"); }
