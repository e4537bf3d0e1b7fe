#include "DispatchModule.h"

#include "Lexicore.h"
#include "MakerLibraries.h"
#include "OmvarAddIn.h"
#include "SettingsLight.h"

// The module and the object map live in this one file, which the exports reach through
// _AtlModule, so that linking the add-in's static library always brings the class along.
CDispatchModule _AtlModule;
OBJECT_ENTRY_AUTO(CLSID_OmvarAddIn, COmvarAddIn)

COmvarApp theApp;

BOOL COmvarApp::InitInstance() {
    // The module's library id and object map are set up by the module's construction.
    SettingsLight settings;
    m_language = settings.GetLanguage();
    m_stringFileFolder = settings.GetPath(SettingsLight::LanguageFileFolder);
    // Without an installed client the texts keep their English defaults.
    if (StringLibraryReady())
        gvInitStrDll(L"FERNHOLD", L"FERNHOLD QDV", m_language, m_stringFileFolder, nullptr);
    return CWinApp::InitInstance();
}

// The module's object map ends with the module object itself, when the DLL's statics go.
int COmvarApp::ExitInstance() { return CWinApp::ExitInstance(); }
