/*
 * Sets up the translated texts when the module starts, then leaves start-up and shut-down to the
 * class library.
 */
#include "VelmoraApp.h"

#include "Lexicore.h"
#include "MakerLibraries.h"
#include "SettingsLight.h"

CVelmoraApp theApp;

BOOL CVelmoraApp::InitInstance() {
    // Without an installed client the texts keep their English defaults.
    if (StringLibraryReady()) {
        SettingsLight settings;
        const CString language = settings.GetLanguage();
        const CString folder = settings.GetPath(SettingsLight::LanguageFileFolder);
        gvInitStrDll(L"FERNHOLD", L"FERNHOLD QDV", language, folder, nullptr);
    }
    // Only the class library's answer decides whether start-up succeeds; the text set-up does not
    // affect it.
    return CWinApp::InitInstance();
}

int CVelmoraApp::ExitInstance() { return CWinApp::ExitInstance(); }

HINSTANCE GetAddInInstance() { return theApp.m_hInstance; }
