// ORNAVEX.exe, the desktop launcher stand-in (Launcher.h).
#include <windows.h>

#include <cwchar>

#include "CommandLine.h"
#include "Knobs.h"
#include "Launcher.h"
#include "Registrar.h"
#include "RunLog.h"
#include "Win32.h"
#include "launcher_resource.h"

namespace {

using namespace ferncad;

// The folder replacement must be added before the script runs, because the script is expanded with
// it while it is processed. Removal goes through the same step.
HRESULT RunRegistrationScript(bool install) {
    CRegObject registrar;
    HRESULT hr = registrar.AddReplacement(L"MODULEFOLDER", FolderOf(ProgramPath()).c_str());
    if (FAILED(hr)) return hr;
    HINSTANCE self = GetModuleHandleW(nullptr);
    LPCOLESTR script = MAKEINTRESOURCEW(IDR_LAUNCHER);
    return install ? registrar.ResourceRegister(self, script) : registrar.ResourceUnregister(self, script);
}

// The program that "-run" names, when it lies in this program's folder.
std::wstring ProgramToRun(const std::vector<std::wstring>& arguments) {
    // Stopping one short of the end guarantees a word after "-run". A name without a file does not
    // end the search, so a later "-run" can still match.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (_wcsicmp(arguments[i].c_str(), L"-run") != 0) continue;
        std::wstring path = FolderOf(ProgramPath()) + L"\\" + arguments[i + 1];
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
    }
    return std::wstring();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    StartOptions options = ParseCommandLine(GetCommandLineW());
    // Both registration switches end the process before the knobs are read and the record file is
    // set.
    if (options.registerServer) return SUCCEEDED(RunRegistrationScript(true)) ? 0 : 1;
    if (options.unregisterServer) return SUCCEEDED(RunRegistrationScript(false)) ? 0 : 1;
    const Knobs knobs = ReadKnobs({});
    SetRecordFile(knobs.log);
    Record(L"started " + options.commandLine);
    std::wstring program = ProgramToRun(options.arguments);
    if (program.empty()) {
        Record(L"-run names no program of this folder");
        return 2;
    }
    // The quotes keep a folder with blanks in one piece, and ObjectArguments brings its own
    // leading blank: "C:\My L\P.exe" -object ...
    if (!launcher::StartChild(L"\"" + program + L"\"" + launcher::ObjectArguments())) return 2;
    if (knobs.launcherStays) {
        Record(L"staying");
        Sleep(INFINITE);
    }
    return 0;
}
