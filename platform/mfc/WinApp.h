// The application object of an MFC-style DLL and the module state that the DLL's entry points
// switch to.
//
// Each image links its own copy of this library, so each has one module state: its instance and
// resource handles and its application object. The DLL entry (DllMain, in WinApp.cpp) fills the
// handles, then runs the application's InitInstance; process detach runs ExitInstance. Exports
// and COM methods start with AFX_MANAGE_STATE(AfxGetStaticModuleState()) so that resource lookups
// during the call use their own module.
#pragma once

#include <windows.h>

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp;
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
};

// The module state current on this thread (this module's own unless switched).
AFX_MODULE_STATE* AfxGetModuleState();
// This module's own state.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes a module state current for the life of the object and restores the previous one.
class AFX_MAINTAIN_STATE2 {
  public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

  private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 afxManagedState(p);

class CWinApp {
  public:
    // The one application object of the module registers itself in the module state.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up after the module's handles are set; FALSE makes the DLL fail to load.
    virtual BOOL InitInstance();
    // Shut-down; the result is the module's exit code.
    virtual int ExitInstance();

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
// The current module's instance handle, and the one its resources are loaded from.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

// Sets the current module's handles and its application's instance handle.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
