// FERNCAD.EXE, the CAD application stand-in: a local server whose application object the
// controller finds in the running-object table (Knobs.h tells the whole life of a run).
#include <windows.h>

#include <optional>
#include <string>

#include "Application.h"
#include "CallMeter.h"
#include "ClassObject.h"
#include "CommandLine.h"
#include "Knobs.h"
#include "MainFrame.h"
#include "Registration.h"
#include "RunLog.h"
#include "RunningObjects.h"
#include "Win32.h"

namespace ferncad {

namespace {

// Ties CoUninitialize to a successful CoInitializeEx. wWinMain creates it before any other COM
// use, so it is destroyed after the objects of RunApplication. Copying is deleted because a second
// destructor would uninitialize once too often.
class ComApartment {
  public:
    ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Result() const { return m_result; }

  private:
    HRESULT m_result;
};

std::wstring HexResult(HRESULT hr) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The start-up add-ins that are switched on: the subkeys whose default value is the number 1 or
// a text that is not empty.
std::wstring StartupAddInsOn() {
    std::wstring on;
    for (const wchar_t* root :
         {L"Software\\Fernhold\\AddInsStartup", L"Software\\Fernhold\\Startup\\Applications"}) {
        RegKey key;
        if (!key.Open(HKEY_CURRENT_USER, root)) continue;
        wchar_t name[261];
        for (DWORD i = 0;; ++i) {
            // RegEnumKeyExW overwrites the length with that of the name it found, so it must be
            // reset to the full buffer size for each subkey.
            DWORD length = 261;
            if (RegEnumKeyExW(key.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            std::wstring path = std::wstring(root) + L"\\" + name;
            RegKey addIn;
            if (!addIn.Open(HKEY_CURRENT_USER, path)) continue;
            auto number = addIn.Number(nullptr);
            auto text = addIn.Text(nullptr);
            if ((number && *number == 1) || (text && !text->empty())) on += (on.empty() ? L"" : L", ") + path;
        }
    }
    return on.empty() ? L"none" : on;
}

void RecordStart(const StartOptions& options) {
    Record(L"started " + options.commandLine);
    Record(std::wstring(L"mode ") + ModeName(options.mode) + L", connected " +
           (options.connected ? L"yes" : L"no") + L", extra arguments \"" +
           EnvironmentValue(L"RIVIrerodiDevazuviExtraCommandLineArguments") + L"\"");
    Record(L"start-up add-ins on: " + StartupAddInsOn());
}

// Runs from the message loop once the delay is over. A failure is only recorded; the application
// keeps running without its entries.
void EnterRunningObjectTable(RunningObjectEntries& entries, IUnknown* application) {
    HRESULT hr = entries.Enter(application);
    DWORD pid = GetCurrentProcessId();
    if (SUCCEEDED(hr))
        Record(L"registered " + RunningObjectName(L"Fernhold_PID_", pid) + L" and " +
               RunningObjectName(L"Fernhold_LaunchComplete_PID_", pid));
    else
        Record(L"registering failed with " + HexResult(hr));
}

// Adds kernel and user time of all the process's threads. FILETIME counts units of 100 ns, so
// 10,000 of them make a millisecond: 25,000,000 units give 2500 ms. A failed query gives 0.
double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// The Timing knob's account of the main thread's calls, from the start of the message loop.
class TimingRecord {
  public:
    explicit TimingRecord(const std::wstring& path) : m_path(path) {
        if (m_path.empty() || FAILED(Meter().Register())) return;
        Meter().Watch(GetCurrentThreadId());
    }
    // Runs when RunApplication returns, after the loop has ended and "ended" has been recorded, so
    // the account also covers the shutdown calls.
    ~TimingRecord() {
        if (m_path.empty()) return;
        Meter().Stop();
        AppendRecord(m_path, FormatCallTimes(Meter().Times(), ProcessCpuMs()));
    }
    TimingRecord(const TimingRecord&) = delete;
    TimingRecord& operator=(const TimingRecord&) = delete;

  private:
    // COM keeps a registered hook to the end of the process.
    static CallMeter& Meter() {
        // Built on first use, so a run without the Timing knob never creates it. Being static, it
        // outlives each TimingRecord, as the registered hook needs.
        static CallMeter meter;
        return meter;
    }
    std::wstring m_path;
};

// Pumps messages until WM_QUIT; `due` runs once, `delayMs` after the start of the loop.
template <class Due>
void RunMessageLoop(DWORD delayMs, bool hasDue, Due due) {
    const ULONGLONG deadline = GetTickCount64() + delayMs;
    for (;;) {
        DWORD timeout = INFINITE;
        if (hasDue) {
            ULONGLONG now = GetTickCount64();
            // With a delay of 0 this holds on the first pass, so `due` runs before any message is
            // taken. Clearing hasDue keeps it to one run and makes later waits unlimited.
            if (now >= deadline) {
                hasDue = false;
                due();
                continue;
            }
            // The wait covers just the rest of the delay: with a start at 10000 and a delay of
            // 3000, a pass at 12400 waits at most 600 ms. Messages may end it earlier, and the
            // next pass works out the rest anew.
            timeout = static_cast<DWORD>(deadline - now);
        }
        // MWMO_INPUTAVAILABLE also returns for input that was already seen but is still queued;
        // without it the wait could sleep on such messages.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

int RunApplication(const StartOptions& options, const Knobs& knobs) {
    // The order of these locals matters. The application is given the frame's window, and the
    // class object and table entries refer to the application, so destruction in reverse order
    // removes the users before what they use.
    UniqueWindow frame = CreateMainFrame();
    if (!frame) {
        Record(L"no main frame: error " + std::to_wstring(GetLastError()));
        return 2;
    }
    ObjectRef<CFernCadApplication> application;
    HRESULT hr = MakeObject(
        application, ApplicationSettings{frame.Get(), knobs.revision, options.connected, knobs.refuseExit,
                                         knobs.printers, knobs.printFolder});
    if (FAILED(hr)) return 2;
    // Only a start by COM offers the class object: a process that the controller kills would
    // otherwise leave its class registered with a dead server.
    std::optional<ClassObjectRegistration> classObject;
    if (options.embedding) classObject.emplace(application);
    RunningObjectEntries running;
    TimingRecord timing(knobs.timing);
    IUnknown* object = static_cast<IFernCad*>(application.Get());
    const bool entersTable = !knobs.neverRegister;
    if (!entersTable) Record(L"not registering");
    if (entersTable && knobs.registerDelayMs > 0)
        Record(L"registering in " + std::to_wstring(knobs.registerDelayMs) + L" ms");
    // When the application is not to register, `due` never runs and the loop only pumps messages.
    // The lambda may capture by reference because the loop ends before these locals do.
    RunMessageLoop(knobs.registerDelayMs, entersTable, [&] { EnterRunningObjectTable(running, object); });
    // The table entries go first, so that no client can find the application there while it shuts
    // down.
    running.Revoke();
    application->Shutdown();
    Record(L"ended");
    return 0;
}

}  // namespace

}  // namespace ferncad

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace ferncad;
    StartOptions options = ParseCommandLine(GetCommandLineW());
    ComApartment apartment;
    // Exit codes: 3 when COM does not start, 1 when a registration switch fails, 2 when the frame
    // or the application object cannot be made, and otherwise 0.
    if (FAILED(apartment.Result())) return 3;
    if (options.registerServer) return SUCCEEDED(RegisterServer()) ? 0 : 1;
    if (options.unregisterServer) return SUCCEEDED(UnregisterServer()) ? 0 : 1;
    Knobs knobs = ReadKnobs(options.arguments);
    // Must come before RecordStart, so that the first lines reach the file named by the Log knob.
    SetRecordFile(knobs.log);
    RecordStart(options);
    if (knobs.exitAtStart) {
        Record(L"exiting at start");
        return 0;
    }
    return RunApplication(options, knobs);
}
