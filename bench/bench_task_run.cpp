// A conversion task run by vaultsim in the vault stand-in, with the real CAD application stand-in
// process, through the built-in conversion template, at 10, 100 and 1,000 selected parts:
//  - time per file: time(1,000) / time(100) <= 10.5;
//  - the add-in's own time per file against the time per file inside its calls to the CAD
//    stand-in (its work as the add-in waits for it): <= 5%. The
//    add-in's own time is the wall time of the run's thread from its first call into the CAD
//    application to its last, less the time it spent inside calls out of the process (counted by a
//    COM channel hook); the vault stand-in runs in the add-in's process and counts as the add-in's.
//  - the cross-process calls per file out of the add-in's process and back into it (event sinks).
#include <windows.h>
#include <io.h>
#include <tlhelp32.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <algorithm>
#include <map>
#include <thread>

#include "BenchHarness.h"
#include "CommandLine.h"
#include "ScenarioWriter.h"
#include "RunFolder.h"
#include "TempFolder.h"
#include "VaultSim.h"

namespace {

// Counts the calls that cross the process boundary, and the wall time the calling thread spends
// inside those it makes.
class CallCounter : public IChannelHook {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IChannelHook) {
            *object = static_cast<IChannelHook*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void) ClientGetSize(REFGUID, REFIID, ULONG* size) override {
        *size = 0;
        if (!counting || GetCurrentThreadId() != thread) return;
        ++outgoing;
        if (depth++ == 0) callStart = bench::NowMs();
        if (firstCall == 0) firstCall = callStart;
    }
    STDMETHODIMP_(void) ClientFillBuffer(REFGUID, REFIID, ULONG*, void*) override {}
    STDMETHODIMP_(void) ClientNotify(REFGUID, REFIID, ULONG, void*, DWORD, HRESULT) override {
        if (!counting || GetCurrentThreadId() != thread || depth == 0) return;
        if (--depth == 0) {
            lastCall = bench::NowMs();
            inCalls += lastCall - callStart;
        }
    }
    STDMETHODIMP_(void) ServerNotify(REFGUID, REFIID, ULONG, void*, DWORD) override {
        if (counting) ++incoming;
    }
    STDMETHODIMP_(void) ServerGetSize(REFGUID, REFIID, HRESULT, ULONG* size) override { *size = 0; }
    STDMETHODIMP_(void) ServerFillBuffer(REFGUID, REFIID, ULONG*, void*, HRESULT) override {}

    void Start() {
        thread = GetCurrentThreadId();
        outgoing = incoming = 0;
        depth = 0;
        firstCall = lastCall = inCalls = 0;
        counting = true;
    }

    std::atomic<bool> counting{false};
    DWORD thread = 0;
    std::atomic<long> outgoing{0};
    std::atomic<long> incoming{0};
    int depth = 0;
    double callStart = 0, firstCall = 0, lastCall = 0, inCalls = 0;
};

// The CPU time of every CAD application process that served calls while it watched (the last
// reading of each, every 20 ms, so a process's last moments are missed): those that
// lived while the add-in's calls went out. The /regserver and /unregserver runs before and after
// the task serve none and are left out.
class CadWatch {
  public:
    explicit CadWatch(const CallCounter& counter) : counter_(counter), thread_([this] { Watch(); }) {}
    ~CadWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (HANDLE process : handles_) CloseHandle(process);
    }
    double CpuMs() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        double total = 0;
        for (HANDLE process : worked_) total += cpu_[process];
        return total;
    }
    std::size_t Processes() const { return worked_.size(); }

  private:
    static double Ticks(const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    }
    // Read while the process lives: Wine answers nonsense times for one that has ended.
    void Sample(HANDLE process) {
        FILETIME created, exited, kernel, user;
        if (GetProcessTimes(process, &created, &exited, &kernel, &user))
            cpu_[process] = (Ticks(kernel) + Ticks(user)) / 10000.0;
    }
    void Watch() {
        long calls = counter_.outgoing;
        while (!stop_) {
            const long now = counter_.outgoing;
            const bool active = now != calls;
            calls = now;
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            PROCESSENTRY32W entry{sizeof entry};
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
                if (_wcsicmp(entry.szExeFile, L"FERNCAD.EXE") != 0) continue;
                if (seen_.count(entry.th32ProcessID)) {
                    HANDLE known = seen_[entry.th32ProcessID];
                    Sample(known);
                    if (active && std::find(worked_.begin(), worked_.end(), known) == worked_.end())
                        worked_.push_back(known);
                    continue;
                }
                HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
                if (process) {
                    seen_[entry.th32ProcessID] = process;
                    handles_.push_back(process);
                }
            }
            CloseHandle(snapshot);
            Sleep(20);
        }
    }
    const CallCounter& counter_;
    std::atomic<bool> stop_{false};
    std::map<DWORD, HANDLE> seen_;
    std::vector<HANDLE> handles_;
    std::vector<HANDLE> worked_;
    std::map<HANDLE, double> cpu_;  // the last reading of each process's CPU time, in ms
    std::thread thread_;
};

std::wstring BuildFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, length);
    program = program.substr(0, program.find_last_of(L'\\'));
    return program.substr(0, program.find_last_of(L'\\'));
}

std::string ScenarioOf(long files) {
    std::string ini = "[variables]\nDescription = text\n\n[folders]\nConverted\n\n" + bench::PartFiles(files, "part.fhdprt");
    ini += "\n[task]\nname = Bench conversion\ntype = conversion\nscript resource = 209\ninteger __fh_version = 0\n"
           "integer FileFormat = 5\ninteger SourceRefs = 2\ntext OutputPath = <VaultPath>\\Converted\\<Filename>\n"
           "text OutputPath2 =\ntext UsedVariables =\nyes/no PromptOutput = no\nyes/no RefToSource = yes\n"
           "yes/no ReplaceOutput = no\ntext ErrorLogPath = Logs\ninteger OutputConfs = 4\ntext NamedConf =\n"
           "integer FileConfs = 4\nyes/no PdfInColor = yes\n"
           "FileCardData = Description;100;Description\n\n[selection]\n";
    for (long n = 1; n <= files; ++n) ini += "file " + bench::PartPath(n) + "\n";
    return ini;
}

struct RunFigures {
    double wallMs = 0;
    double ownMs = 0;
    double inCallsMs = 0;
    double cadCpuMs = 0;
    long outgoing = 0;
    long incoming = 0;
    std::size_t cadProcesses = 0;
};

// One vaultsim run of the scenario, its own output sent to NUL.
bool RunOnce(const std::wstring& scenario, CallCounter& counter, RunFigures* figures) {
    const std::wstring build = BuildFolder();
    vaultsim::Options options;
    options.scenario = scenario;
    options.dll = build + L"\\taskaddin\\core\\Velmora.dll";
    options.cad = build + L"\\sim\\ferncad\\FERNCAD.EXE";
    std::fflush(stdout);
    const int saved = _dup(1);
    const int null = _open("NUL", _O_WRONLY);
    _dup2(null, 1);
    // The run's temporary vault, made and removed here as vaultsim's parent process does.
    standin::TempFolder runFolder;
    vaultsim::GiveRunFolder(runFolder.path());
    CadWatch cad(counter);
    counter.Start();
    const double start = bench::NowMs();
    const int result = vaultsim::Run(options);
    figures->wallMs = bench::NowMs() - start;
    counter.counting = false;
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(null);
    _close(saved);
    vaultsim::GiveRunFolder(L"");
    vaultsim::RemoveTree(runFolder.path());
    figures->ownMs = (counter.lastCall - counter.firstCall) - counter.inCalls;
    figures->inCallsMs = counter.inCalls;
    figures->outgoing = counter.outgoing;
    figures->incoming = counter.incoming;
    figures->cadCpuMs = cad.CpuMs();
    figures->cadProcesses = cad.Processes();
    if (result != 0) std::fwprintf(stderr, L"bench_task_run: vaultsim's run answered %d\n", result);
    return result == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bench::Options options = bench::ParseOptions(argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    static CallCounter counter;
    const GUID hookId = {0x6b0e2a41, 0x93c4, 0x4b57, {0x8f, 0x2e, 0x51, 0x7a, 0x0c, 0x3d, 0x94, 0x12}};
    if (FAILED(CoRegisterChannelHook(hookId, &counter))) return 1;
    std::string part;
    {
        HANDLE file = CreateFileW((BuildFolder() + L"\\sim\\vaultsim\\sample-conversion\\files\\Plate.fhdprt").c_str(),
                                  GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::fwprintf(stderr, L"bench_task_run: no sample part\n"), 1;
        char buffer[4096];
        DWORD read = 0;
        ReadFile(file, buffer, sizeof buffer, &read, nullptr);
        part.assign(buffer, read);
        CloseHandle(file);
    }
    const long sizes[] = {10, 100, 1000};
    double perFile[3] = {};
    const int count = options.smoke ? 1 : 3;
    for (int i = 0; i < count; ++i) {
        const long size = sizes[i];
        standin::TempFolder temp;
        const std::wstring folder = temp.path() + L"\\scenario";
        if (!bench::WriteScenario(folder, ScenarioOf(size), L"part.fhdprt", part)) return 1;
        std::vector<RunFigures> runs;
        bool ok = true;
        const bench::Figure figure = bench::Measure(options.repetitions, nullptr, [&] {
            RunFigures run;
            ok = RunOnce(folder, counter, &run) && ok;
            runs.push_back(run);
        });
        if (!ok) return 1;
        // The figures of the median run.
        std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) { return a.wallMs < b.wallMs; });
        const RunFigures& median = runs[runs.size() / 2];
        perFile[i] = figure.median / size;
        const double own = median.ownMs / size, cad = median.cadCpuMs / size, calls = median.inCallsMs / size;
        bench::PrintFigure("task_run", size, options.repetitions, figure,
                           bench::Value("per_file_ms", perFile[i]) + " " + bench::Value("own_ms_per_file", own) + " " +
                               bench::Value("in_calls_ms_per_file", calls) + " " +
                               bench::Value("cad_cpu_ms_per_file", cad) + " " +
                               bench::Value("calls_out_per_file", static_cast<double>(median.outgoing) / size) + " " +
                               bench::Value("calls_in_per_file", static_cast<double>(median.incoming) / size) + " " +
                               bench::Value("cad_processes", static_cast<double>(median.cadProcesses)));
        // The CAD process's CPU times that Wine reports here exceed the run's wall time, so the
        // add-in's share is taken against the time it waits inside its calls to the CAD
        // application (which includes the CAD's work and the marshalling on both sides).
        if (!options.smoke && size == 1000)
            bench::PrintRatio("task_run_own_over_time_in_calls", calls > 0 ? own / calls : 1e9, 0.05,
                              "CAD_CPU_from_GetProcessTimes_unreliable_under_Wine");
    }
    if (!options.smoke) bench::PrintRatio("task_run_1000_over_100", perFile[2] * 1000 / (perFile[1] * 100), 10.5);
    CoUninitialize();
    return 0;
}
