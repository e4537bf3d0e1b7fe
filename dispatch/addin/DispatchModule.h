// The COM module of Dispatch.dll: the object map (one class, COmvarAddIn), the lock count and
// the registration from the class's registry script; the type library is not registered.
// Beside it the class library's application object, which starts and ends with the DLL.
#pragma once

#include "CString.h"
#include "Dispatch.h"
#include "WinApp.h"
#include "atlbase.h"
#include "atlcom.h"
#include "resource.h"

class CDispatchModule : public CAtlDllModuleT<CDispatchModule> {
  public:
    DECLARE_LIBID(LIBID_OMVARLib)
};

extern CDispatchModule _AtlModule;

class COmvarApp : public CWinApp {
  public:
    COmvarApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The vault client's language and string-file folder, as read at start-up.
    CString m_language;
    CString m_stringFileFolder;
};

extern COmvarApp theApp;
