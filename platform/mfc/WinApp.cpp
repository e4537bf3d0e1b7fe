// The application object, the module state and the DLL entry that starts and ends the application.
#include "WinApp.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Constant-initialised: usable from static constructors that run before any other code here.
AFX_MODULE_STATE g_moduleState = {nullptr, nullptr, nullptr};
thread_local AFX_MODULE_STATE* t_currentState = nullptr;

HINSTANCE OwnImage() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() { return t_currentState ? t_currentState : &g_moduleState; }

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &g_moduleState; }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevModuleState(t_currentState) {
    t_currentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { t_currentState = m_pPrevModuleState; }

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_pszAppName(lpszAppName) { g_moduleState.m_pCurrentWinApp = this; }

CWinApp::~CWinApp() {
    if (g_moduleState.m_pCurrentWinApp == this) g_moduleState.m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

// Before the DLL entry has run, the image itself is the best answer.
HINSTANCE AfxGetInstanceHandle() {
    HINSTANCE instance = AfxGetModuleState()->m_hCurrentInstanceHandle;
    return instance ? instance : OwnImage();
}

HINSTANCE AfxGetResourceHandle() {
    HINSTANCE instance = AfxGetModuleState()->m_hCurrentResourceHandle;
    return instance ? instance : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { AfxGetModuleState()->m_hCurrentResourceHandle = instance; }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR, int) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_hCurrentInstanceHandle = hInstance;
    state->m_hCurrentResourceHandle = hInstance;
    if (state->m_pCurrentWinApp) state->m_pCurrentWinApp->m_hInstance = hInstance;
    return TRUE;
}

// The entry of every DLL that links this library; the C runtime calls it after the static
// constructors (which built the application object) on attach, and before the static
// destructors on detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (reason == DLL_PROCESS_ATTACH) {
        AfxWinInit(instance, nullptr, nullptr, SW_SHOWNORMAL);
        CWinApp* app = AfxGetApp();
        if (app && !app->InitInstance()) {
            app->ExitInstance();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        if (CWinApp* app = AfxGetApp()) app->ExitInstance();
    }
    return TRUE;
}
