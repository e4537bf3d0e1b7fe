// FHManager: the start of the CAD application, finding it in the running-object table, and what
// the start reads from the installation.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ComError.h"
#include "FHManager.h"
#include "FHManagerMessages.h"
#include "Registry.h"
#include "ScopeExit.h"
#include "SettingsLight.h"
#include "TaskText.h"

namespace {

constexpr wchar_t kClassName[] = L"FernCad.Application";
constexpr wchar_t kExecutableName[] = L"FERNCAD.EXE";
constexpr wchar_t kVelmoraMachineKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";
// The class names count the versions from this year: FernCad.Application.32 is Fernhold 2024.
constexpr long kFirstVersionYear = 1992;
constexpr DWORD kTerminatedExitCode = 255;
// CreateProcess may write into the command line; it gets at least this much room.
constexpr size_t kCommandLineRoom = 260;

CString YearText(long year) { return std::to_wstring(year).c_str(); }

// A message with the version year in place of its "%d". The text comes from the string file, so
// it is never used as a format.
CString YearMessage(UINT id, const wchar_t* defaultText, long year) {
    CString text = TaskText(id, defaultText);
    const int at = text.Find(L"%d");
    return at < 0 ? text : text.Left(at) + YearText(year) + text.Mid(at + 2);
}

// A text value as stored, REG_SZ or REG_EXPAND_SZ without expansion; false when there is none.
bool ReadStoredText(HKEY key, const wchar_t* name, CString& text) {
    DWORD bytes = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name, flags, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS)
        return false;
    text = buffer.data();
    return true;
}

bool ReadNumber(HKEY root, const wchar_t* path, const wchar_t* name, DWORD& value) {
    DWORD bytes = sizeof(value);
    return RegGetValueW(root, path, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) == ERROR_SUCCESS;
}

// A LocalServer32 path may be quoted; the command line quotes it itself.
CString Unquoted(const CString& path) {
    if (path.GetLength() == 0 || path[0] != L'"') return path;
    const int end = path.Find(L'"', 1);
    return end < 0 ? path.Mid(1) : path.Mid(1, end - 1);
}

CString WithoutTrailingBackslashes(CString folder) {
    int length = folder.GetLength();
    while (length > 0 && folder[length - 1] == L'\\') --length;
    return folder.Left(length);
}

// The version year that a ProgID such as "FernCad.Application.32" names: 0 for one without a
// version number ("FernCad.Application"), which names the default version.
long YearOfProgId(const CString& progId) {
    const CString suffix = progId.Mid(progId.ReverseFind(L'.') + 1);
    if (suffix.IsEmpty()) return 0;
    for (int i = 0; i < suffix.GetLength(); ++i) {
        if (suffix[i] < L'0' || suffix[i] > L'9') return 0;
    }
    return wcstol(suffix, nullptr, 10) + kFirstVersionYear;
}

// The moniker form, read once per process: -1 until it is read, else 0 or 1.
std::atomic<int> g_useOldMoniker{-1};

bool UseOldMoniker() {
    int useOld = g_useOldMoniker;
    if (useOld < 0) {
        Registry key;
        DWORD value = 1;
        if (!key.Open(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, KEY_READ, false) ||
            !key.GetDWORD(L"UseOldMoniker", value))
            value = 1;
        useOld = value != 0 ? 1 : 0;
        g_useOldMoniker = useOld;
    }
    return useOld != 0;
}

}  // namespace

void fhmanager_testing::ForgetMonikerChoice() { g_useOldMoniker = -1; }

HRESULT FHManager::StartApplication() {
    m_lastError.Empty();
    // A connection to an application that is let go of here would outlive it.
    if (m_application && IsAdvised()) DispEventUnadvise(m_application);
    m_application = nullptr;
    Trace(L"Creating FH Instance");

    bool started = false;
    bool connected = false;
    bool failed = false;
    HRESULT lastCall = S_OK;
    try {
        const CString className =
            m_versionYear != 0 ? CString(kClassName) + L"." + YearText(m_versionYear - kFirstVersionYear)
                               : CString(kClassName);
        Trace(L"oVeClsID: %s", className.GetString());
        CLSID classId = CLSID_NULL;
        HRESULT hr = CLSIDFromProgID(className, &classId);
        if (FAILED(hr) && m_versionYear >= 1) {
            hr = CLSIDFromProgID(kClassName, &classId);
            if (SUCCEEDED(hr)) m_versionYear = 0;
        }
        Trace(L"mlFHVersion : %ld && hRes : %ld", m_versionYear, hr);
        if (FAILED(hr)) {
            m_lastError = YearMessage(kMsgNotInstalled, L"FERNHOLD %d is not installed.", m_versionYear);
            return hr;
        }
        Trace(L"Creating FH Instance");

        CString commandLine = BuildConnectedCommandLine(classId);
        connected = !commandLine.IsEmpty();
        if (!connected) {
            const CString path = GetExecutablePath(classId);
            if (!path.IsEmpty()) {
                DecideRegressionMode(path);
                commandLine = L"\"" + path + L"\"" + (m_regressionMode ? L" /R" : L" /B");
            }
        }
        Trace(L"Creating FH Instance (Connected? %d) with cmdline: %s", connected ? 1 : 0,
              commandLine.GetString());
        started = SUCCEEDED(StartProcess(commandLine));

        // The watchdog answers what the new process shows while it starts.
        ScopeExit stopWatchdog([this] { StopWatchdog(); });
        if (started) StartWatchdog();
        if (started && !connected) lastCall = FindRunningApplication(m_processId, m_application);
        if (started && connected && !FindConnectedApplication()) lastCall = E_FAIL;
    } catch (const _com_error&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }

    if (!m_application && m_process) {
        // A process that never became reachable is ended; so is the launcher of a connected
        // start that found no application, so that it cannot start one later.
        TerminateProcess(m_process.get(), kTerminatedExitCode);
        m_process.reset();
    }
    if (failed || !started || !m_application) {
        m_lastError = YearMessage(kMsgStartFailed, L"Failed to start FERNHOLD %d.", m_versionYear);
        return E_FAIL;
    }

    Trace(L"Second hRes : %ld", lastCall);
    if (lastCall == REGDB_E_CLASSNOTREG) {
        m_lastError = YearMessage(kMsgNotInstalled, L"FERNHOLD %d is not installed.", m_versionYear);
        return lastCall;
    }
    if (FAILED(lastCall)) return lastCall;

    HRESULT hr = PrepareApplication();
    if (FAILED(hr)) return hr;
    hr = HideApplication();
    m_baselinePending = true;
    m_instanceAge = 0;
    Trace(L"Fourth hRes : %ld", hr);
    return hr;
}

HRESULT FHManager::StartProcess(const CString& commandLine) {
    std::vector<wchar_t> buffer(commandLine.GetString(), commandLine.GetString() + commandLine.GetLength());
    buffer.resize(std::max(buffer.size() + 1, kCommandLineRoom), L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION process{};
    m_process.reset();
    m_processId = 0;
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return HRESULT_FROM_WIN32(GetLastError());
    Handle thread(process.hThread);
    m_process.reset(process.hProcess);
    m_processId = process.dwProcessId;
    Trace(L"CreateProcess ID: %ld", static_cast<long>(m_processId));
    return S_OK;
}

// The revision, the event descriptions of its version, the start preferences and the events.
HRESULT FHManager::PrepareApplication() {
    BSTR revision = nullptr;
    HRESULT hr = m_application->RevisionNumber(&revision);
    const _bstr_t revisionOwner(revision, false);
    if (FAILED(hr)) {
        m_lastError = TaskText(kMsgRevisionFailed, L"Failed to get FERNHOLD revision number.");
        return hr;
    }
    int major = 0;
    int minor = 0;
    swscanf(revision ? revision : L"", L"%d.%d", &major, &minor);
    m_versionMajor = static_cast<WORD>(major);
    m_versionMinor = static_cast<WORD>(minor);
    Trace(L"FHVersion : %d %d ", major, minor);

    SetTypeLibraryVersion(m_versionMajor, m_wMinorVerNum);
    // Events that no installed type library describes would reach no handler: the document
    // sinks would record none of the files the application saves, and the run would leave them
    // in the vault's folders unknown to it. Such an application is refused like one whose
    // events cannot be attached.
    ComPtr<ITypeInfo> events;
    hr = GetTypeInfo(0, LOCALE_NEUTRAL, &events);
    if (FAILED(hr)) {
        Trace(L"No event descriptions for FH version %d.%d, hRes : %ld", major, minor, hr);
        m_lastError = TaskText(kMsgEventsFailed, L"Failed to attach event handlers to FERNHOLD.");
        return hr;
    }

    hr = m_application->SetPreferenceSwitch(kPreferenceStartSwitch1, VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = m_application->SetPreferenceSwitch(kPreferenceStartSwitch2, VARIANT_TRUE);
    VARIANT_BOOL done = VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = m_application->SetPreferenceNumber(kPreferenceStartNumber, 0, &done);
    if (FAILED(hr)) return hr;

    hr = DispEventAdvise(m_application);
    if (FAILED(hr)) m_lastError = TaskText(kMsgEventsFailed, L"Failed to attach event handlers to FERNHOLD.");
    return hr;
}

// Hides the application for the run; the first failure of a call whose result counts ends it.
HRESULT FHManager::HideApplication() {
    m_application->put_Visible(VARIANT_FALSE);
    HRESULT hr = m_application->put_BackgroundControl(VARIANT_TRUE);
    Trace(L"Third hRes : %ld", hr);
    if (SUCCEEDED(hr)) {
        ComPtr<IDispatch> frameObject;
        hr = m_application->Frame(&frameObject);
        if (SUCCEEDED(hr) && frameObject) {
            IFernFramePtr frame;
            const HRESULT query = frameObject.QueryInterface(IID_IFernFrame, &frame);
            if (FAILED(query) && query != E_NOINTERFACE) ThrowComError(query, L"");
            long window = 0;
            if (frame) hr = frame->WindowHandle(&window);
            if (frame && SUCCEEDED(hr)) {
                const HWND frameWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(window));
                ShowWindow(frameWindow, SW_MAXIMIZE);
                ShowWindow(frameWindow, SW_HIDE);
            }
        }
    }
    if (SUCCEEDED(hr)) {
        m_application->SetPreferenceSwitch(kPreferenceSetting30, VARIANT_FALSE);
        hr = m_application->put_UserControl(VARIANT_FALSE);
    }
    if (FAILED(hr))
        m_lastError = TaskText(kMsgHideFailed, L"Failed to set FERNHOLD main window as invisible.");
    return hr;
}

HRESULT FHManager::FindRunningApplication(DWORD processId, IFernCadPtr& application) {
    application = nullptr;
    const CString name = CString(UseOldMoniker() ? L"Fernhold_PID_" : L"Fernhold_LaunchComplete_PID_") +
                         std::to_wstring(processId).c_str();
    Trace(L"Using moniker %s", name.GetString());
    for (unsigned attempt = 0; attempt < m_timing.findProbes; ++attempt) {
        ComPtr<IRunningObjectTable> table;
        ComPtr<IMoniker> moniker;
        HRESULT hr = GetRunningObjectTable(0, &table);
        if (SUCCEEDED(hr)) hr = CreateItemMoniker(L"", name, &moniker);
        // Without a table the attempt only waits, so that the probe still ends in time.
        Sleep(m_timing.findProbeIntervalMs);
        if (FAILED(hr)) continue;
        ComPtr<IUnknown> object;
        if (SUCCEEDED(table->GetObject(moniker, &object)) && object)
            return object.QueryInterface(IID_IFernCad, &application);
    }
    return S_FALSE;
}

CString FHManager::GetExecutablePath(REFCLSID classId) {
    if (m_versionYear != 0) {
        CString folder = GetInstallFolder(KEY_WOW64_64KEY);
        if (folder.IsEmpty()) folder = GetInstallFolder(KEY_WOW64_32KEY);
        if (!folder.IsEmpty()) return WithoutTrailingBackslashes(folder) + L"\\" + kExecutableName;
    }
    wchar_t classText[40] = {};
    StringFromGUID2(classId, classText, 40);
    const CString classKey = CString(L"SOFTWARE\\Classes\\CLSID\\") + classText;
    CString path;
    Registry server;
    if (server.Open(HKEY_LOCAL_MACHINE, classKey + L"\\LocalServer32", KEY_READ, false)) {
        server.GetString(L"", path);
        path = Unquoted(path);
    }
    Registry progIdKey;
    CString progId;
    if (progIdKey.Open(HKEY_LOCAL_MACHINE, classKey + L"\\ProgID", KEY_READ, false) &&
        progIdKey.GetString(L"", progId) && progId.Find(L'.', 1) > 0)
        m_versionYear = YearOfProgId(progId);
    return path;
}

CString FHManager::GetInstallFolder(REGSAM view) const {
    const CString path = L"SOFTWARE\\Fernhold\\Fernhold " + YearText(m_versionYear) + L"\\Setup";
    Registry setup;
    CString folder;
    if (!setup.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | view, false)) return CString();
    if (ReadStoredText(setup.Key(), L"Fernhold Folder", folder) ||
        ReadStoredText(setup.Key(), L"Fernhold Location", folder))
        return folder;
    return CString();
}

void FHManager::DecideRegressionMode(const wchar_t* executablePath) {
    bool versionKnown = false;
    DWORD ignored = 0;
    const DWORD size =
        executablePath && *executablePath ? GetFileVersionInfoSizeW(executablePath, &ignored) : 0;
    if (size > 0) {
        std::vector<BYTE> data(size);
        VS_FIXEDFILEINFO* info = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoW(executablePath, 0, size, data.data()) &&
            VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) && info &&
            length >= sizeof(*info)) {
            m_versionMajor = HIWORD(info->dwFileVersionMS);
            m_versionMinor = LOWORD(info->dwFileVersionMS);
            versionKnown = true;
        }
    }

    DWORD forceRegression = 0;
    SettingsLight settings;
    Registry velmora;
    if (Registry* user = settings.GetUserKey();
        !user || !velmora.Open(user->Key(), L"Velmora", KEY_READ | KEY_WRITE, true) ||
        !velmora.GetDWORD(L"ForceRegressionMode", forceRegression))
        forceRegression = 0;

    const bool oldVersion =
        !versionKnown || m_versionMajor < 21 || (m_versionMajor == 21 && m_versionMinor < 3);
    const bool forced = GetProductType() == 0 && oldVersion;
    m_regressionMode = forced || forceRegression != 0 || m_productTypeErrorSeen;
}

DWORD FHManager::GetProductType() const {
    const CString version = L"SOFTWARE\\Fernhold\\Fernhold " + YearText(m_versionYear);
    DWORD package = 0;
    if (ReadNumber(HKEY_CURRENT_USER, version + L"\\GeneralLast Run Fernhold", L"Highest Package", package))
        return package;
    DWORD office = 0;
    if (!ReadNumber(HKEY_LOCAL_MACHINE, version + L"\\Setup", L"Fernhold Office Installed", office)) return 0;
    switch (office) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return 8;
        default:
            return 0;
    }
}
