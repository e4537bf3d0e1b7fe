// The class library's application object of Velmora.dll. It adds nothing to the library's
// start-up and shut-down; it holds the module's instance handle.
#pragma once

#include "WinApp.h"

class CVelmoraApp : public CWinApp {
  public:
    CVelmoraApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;
};

extern CVelmoraApp theApp;

// The module's instance handle, as the application object holds it (dialog templates of the
// print launch dialog are loaded from it).
HINSTANCE GetAddInInstance();
