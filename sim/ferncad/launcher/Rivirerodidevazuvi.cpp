// RIVIrerodiDevazuvi.exe, the platform client stand-in that starts the CAD application
// connected (Launcher.h).
#include <windows.h>

#include "Knobs.h"
#include "Launcher.h"
#include "RunLog.h"
#include "Win32.h"

namespace {

using namespace ferncad;

// The LocalServer32 of the class that "FernCad.Application" names; empty when not registered.
std::wstring RegisteredCadApplication() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"FernCad.Application", &clsid))) return std::wstring();
    // The braced text form of a GUID has 38 characters, so 39 with its null fit.
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    RegKey server;
    if (!server.Open(HKEY_LOCAL_MACHINE,
                     std::wstring(L"SOFTWARE\\Classes\\CLSID\\") + text + L"\\LocalServer32"))
        return std::wstring();
    // The null name reads the key's default value; a missing value becomes the empty text that
    // wWinMain reports as not registered.
    return server.Text(nullptr).value_or(std::wstring());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetRecordFile(ReadKnobs({}).log);
    Record(std::wstring(L"started ") + GetCommandLineW());
    std::wstring application = RegisteredCadApplication();
    if (application.empty()) {
        Record(L"FernCad.Application is not registered");
        return 2;
    }
    // The variable arrives by inheritance through ORNAVEX.exe. Its separating blank is added only
    // when it has a value: with "/BQdv" the line becomes "<path>" /BQdv -object ..., without it
    // "<path>" -object ...
    std::wstring extra = EnvironmentValue(L"RIVIrerodiDevazuviExtraCommandLineArguments");
    std::wstring commandLine =
        L"\"" + application + L"\"" + (extra.empty() ? L"" : L" " + extra) + launcher::ObjectArguments();
    return launcher::StartChild(commandLine) ? 0 : 2;
}
