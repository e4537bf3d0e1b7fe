// FHManager: the connected start. When the maker's desktop launcher and its platform's data file
// are installed, the launcher starts the CAD application in its connected form, and the
// controller searches the running processes for the instance that says it is the connected one.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <cwchar>
#include <vector>

#include "ComError.h"
#include "FHManager.h"
#include "Registry.h"

namespace {

constexpr wchar_t kVelmoraMachineKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";
constexpr wchar_t kLauncherKey[] = L"SOFTWARE\\Merovan\\ZOZAveduvezod\\RIVIrerodiDevazuvi";
constexpr wchar_t kPlatformKey[] = L"Software\\Merovan\\ROZUZEROVOV\\Servers\\NIMBARA";
constexpr wchar_t kDataFile[] = L"Nimbara.dat";
constexpr wchar_t kStarterName[] = L"RIVIrerodiDevazuvi.exe";
constexpr wchar_t kLauncherName[] = L"ORNAVEX.exe";
constexpr wchar_t kExtraArgumentsVariable[] = L"RIVIrerodiDevazuviExtraCommandLineArguments";
constexpr DWORD kProcessRoom = 1024;
// The connected form exists from this version on.
constexpr int kConnectedMajor = 32;
constexpr int kConnectedMinor = 3;

bool FileExists(const CString& path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString InFolder(const CString& folder, const wchar_t* name) {
    const bool separated = !folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\';
    return folder + (separated ? L"" : L"\\") + name;
}

CString FolderOf(const CString& path) {
    const int separator = path.ReverseFind(L'\\');
    return separator < 0 ? CString() : path.Left(separator);
}

// A machine setting of the add-in as Registry::GetDWORD reads it; `missing` when it cannot be read.
DWORD MachineNumber(const wchar_t* name, DWORD missing) {
    Registry key;
    DWORD value = missing;
    if (!key.Open(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, KEY_READ, false) || !key.GetDWORD(name, value))
        return missing;
    return value;
}

// The launcher reads its command line and hands the -object argument on to the application, which
// reads it again: a value goes in as \"value\", so that it stays one word through both readings.
// Backslashes that end a value would escape its closing quote; they are doubled for each reading.
CString EscapedQuoted(const CString& value) {
    int body = value.GetLength();
    while (body > 0 && value[body - 1] == L'\\') --body;
    CString text = L"\\\"" + value.Left(body);
    for (int i = body; i < value.GetLength(); ++i) text += L"\\\\\\\\";
    return text + L"\\\"";
}

// A platform value that the command line can carry: present, and free of double quotes, which no
// quoting can keep inside one argument of both parses.
bool Usable(const CString& value) { return !value.IsEmpty() && value.Find(L'"') < 0; }

struct PlatformValues {
    CString spaceUrl, myAppsUrl, registryUrl, tenant;
};

bool ReadPlatformValues(PlatformValues& values) {
    Registry key;
    if (!key.Open(HKEY_CURRENT_USER, kPlatformKey, KEY_READ, false)) {
        FHManager::Trace(L"Could not read from Software\\Merovan\\ROZUZEROVOV\\Servers\\NIMBARA");
        return false;
    }
    key.GetString(L"SpaceURL", values.spaceUrl);
    key.GetString(L"MyAppsURL", values.myAppsUrl);
    key.GetString(L"RegistryURL", values.registryUrl);
    key.GetString(L"Tenant", values.tenant);
    FHManager::Trace(L"SpaceURL: %s, MyAppsURL: %s, RegistryURL: %s, Tenant: %s", values.spaceUrl.GetString(),
                     values.myAppsUrl.GetString(), values.registryUrl.GetString(), values.tenant.GetString());
    return Usable(values.spaceUrl) && Usable(values.myAppsUrl) && Usable(values.registryUrl) &&
           Usable(values.tenant);
}

CString LauncherCommandLine(const CString& launcher, const PlatformValues& values) {
    return L"\"" + launcher + L"\" -run \"" + kStarterName + L"\" -object \"-Url=" +
           EscapedQuoted(values.spaceUrl) + L" --AppName=\\\"FHXCFHK_AP\\\"" + L" -MyAppsURL=" +
           EscapedQuoted(values.myAppsUrl) + L" -tenant=" + EscapedQuoted(values.tenant) +
           L" -3DRegistryURL=" + EscapedQuoted(values.registryUrl) + L"\"";
}

}  // namespace

CString FHManager::BuildConnectedCommandLine(REFCLSID classId) {
    const bool enabled = MachineNumber(L"EnableTaskOnFHC", 1) != 0;
    Trace(enabled ? L"EnableTaskOnFHC is 1" : L"EnableTaskOnFHC is 0");
    if (!enabled) return CString();

    Registry launcherKey;
    CString folder;
    if (launcherKey.Open(HKEY_LOCAL_MACHINE, kLauncherKey, KEY_READ, false))
        launcherKey.GetString(L"Path", folder);
    if (folder.IsEmpty()) {
        Trace(L"RIVIrerodiDevazuvi path is empty");
        return CString();
    }
    Trace(L"RIVIrerodiDevazuvi path is: %s", folder.GetString());

    const bool dataFile = FileExists(InFolder(folder, kDataFile)) ||
                          FileExists(InFolder(FolderOf(GetExecutablePath(classId)), kDataFile));
    Trace(dataFile ? L"Found Nimbara.dat" : L"Could not find Nimbara.dat");
    if (!dataFile) return CString();

    CString commandLine;
    const CString starter = InFolder(folder, kStarterName);
    const CString launcher = InFolder(folder, kLauncherName);
    PlatformValues values;
    if (FileExists(starter) && FileExists(launcher)) {
        Trace(L"%s", starter.GetString());
        Trace(L"%s", launcher.GetString());
        Trace(L"RIVIrerodiDevazuvi.exe and ORNAVEX.exe exists");
        if (ReadPlatformValues(values)) commandLine = LauncherCommandLine(launcher, values);
    }
    if (!commandLine.IsEmpty()) {
        Trace(L"oCommandLine before backoffice is: %s", commandLine.GetString());
        DecideRegressionMode(L"");
        Trace(L"Setting backoffice or regression environment var for FHConnected (in regression mode: %d)",
              m_regressionMode ? 1 : 0);
        if (SetEnvironmentVariableW(kExtraArgumentsVariable, m_regressionMode ? L"/RQdv" : L"/BQdv"))
            Trace(L"SetEnvironmentVariable succeeded");
        else
            Trace(L"SetEnvironmentVariable failed with error %lu", GetLastError());
    }
    Trace(L"Final command line is: %s", commandLine.GetString());
    return commandLine;
}

bool FHManager::FindConnectedApplication() {
    DWORD attempts = MachineNumber(L"TaskOnFHCRetries", 0);
    if (attempts == 0) attempts = m_timing.connectedAttempts;
    Trace(L"Retries count is %d", static_cast<int>(attempts));
    for (DWORD attempt = 1; attempt <= attempts; ++attempt) {
        Trace(L"Attempt %d of %d", static_cast<int>(attempt), static_cast<int>(attempts));
        std::vector<DWORD> ids(kProcessRoom);
        DWORD bytes = 0;
        if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes))
            ThrowComError(HRESULT_FROM_WIN32(GetLastError()), L"");
        ids.resize(bytes / sizeof(DWORD));
        Trace(L"Finding FH process, total process count: %ld", static_cast<long>(ids.size()));
        for (DWORD id : ids) {
            if (TakeConnectedApplication(id)) return true;
        }
        Sleep(m_timing.connectedAttemptWaitMs);
    }
    return false;
}

// Takes the process `id` when it is a CAD application of a version with the connected form that
// says it is the connected instance. The handle opened here is the one kept for the process.
bool FHManager::TakeConnectedApplication(DWORD id) {
    Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE,
                               FALSE, id));
    wchar_t name[MAX_PATH] = {};
    if (!process || !GetModuleBaseNameW(process.get(), nullptr, name, MAX_PATH)) return false;
    Trace(L"Found process name: %s", name);
    if (_wcsicmp(name, L"ferncad.exe") != 0) return false;

    Trace(L"Found FH process: %ld", static_cast<long>(id));
    IFernCadPtr application;
    HRESULT hr = FindRunningApplication(id, application);
    if (!application) {
        Trace(L"Failed getting IFernCadPtr: %ld", hr);
        return false;
    }
    Trace(L"Success getting IFernCadPtr");
    BSTR revision = nullptr;
    application->RevisionNumber(&revision);
    const _bstr_t revisionOwner(revision, false);
    int major = 0;
    int minor = 0;
    swscanf(revision ? revision : L"", L"%d.%d", &major, &minor);
    Trace(L"FH Version: %d:%d", major, minor);
    if (major < kConnectedMajor || (major == kConnectedMajor && minor < kConnectedMinor)) {
        Trace(L"Unsupported FH version for running QDV Tasks on FHC");
        return false;
    }
    Trace(L"Supported FH version for running QDV Tasks on FHC");

    _variant_t argument;
    _variant_t result;
    hr = application->RunCommand(ferncad::kCommandConnected, argument, &result);
    if (hr != S_OK) Trace(L"Failed running Command 60029: %ld", hr);
    if (FAILED(hr)) return false;
    const bool isConnected =
        SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BOOL)) && V_BOOL(&result) != VARIANT_FALSE;
    if (hr == S_OK) Trace(L"Success running Command 60029, regression mode = %d", isConnected ? 1 : 0);
    if (!isConnected) return false;

    m_processId = id;
    m_application = application;
    m_process = std::move(process);
    Trace(L"Found correct FH process: %ld", static_cast<long>(id));
    return true;
}
