// A conversion task run by vaultsim in the vault stand-in, with the real CAD application stand-in
// process, through the built-in conversion template, at 10, 100 and 1,000 selected parts:
//  - time per file: time(1,000) / time(100) <= 10.5;
//  - the add-in's own time per file against the CAD stand-in's time per file: <= 5%. Both are
//    the CPU time of the thread that works, each over the span from its first call across the
//    process boundary to the end of its last: the run's thread in the add-in's process (the
//    vault stand-in runs in it and counts as the add-in's; so do the event sinks), and the
//    stand-in's main thread, which reports its own through its "Timing" knob. CPU time leaves
//    out the waits on the other process that the wall time holds (the add-in's wait for the
//    application to register and to end, the application's waits in its events); the figure
//    line gives the wall times as well;
//  - the cross-process calls per file out of the add-in's process and back into it (the
//    events), counted by a channel hook on both sides (CallMeter.h).
//
// "--sizes 100,1000" runs only the sizes named.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BenchHarness.h"
#include "CommandLine.h"
#include "ScenarioWriter.h"
#include "ferncad/CallMeter.h"
#include "ferncad/Knobs.h"
#include "RunFolder.h"
#include "TempFolder.h"
#include "VaultSim.h"

namespace {

// What the CAD application's processes of one run say of their own time: each appends a line
// to the file that its "Timing" knob names when it ends.
struct CadTimes {
    ferncad::CallTimes calls;
    double processCpuMs = 0;
    std::size_t processes = 0;
};

// Sets the knob for the run and takes it away after, with the knob key when it made it.
class CadTiming {
  public:
    explicit CadTiming(const std::wstring& file) : file_(file) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, ferncad::kKnobKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            return;
        madeKey_ = disposition == REG_CREATED_NEW_KEY;
        RegSetValueExW(key, L"Timing", 0, REG_SZ, reinterpret_cast<const BYTE*>(file_.c_str()),
                       static_cast<DWORD>((file_.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~CadTiming() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, ferncad::kKnobKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
        RegDeleteValueW(key, L"Timing");
        RegCloseKey(key);
        if (madeKey_) RegDeleteKeyW(HKEY_CURRENT_USER, ferncad::kKnobKey);
    }
    CadTiming(const CadTiming&) = delete;
    CadTiming& operator=(const CadTiming&) = delete;

    CadTimes Read() const {
        CadTimes times;
        FILE* file = _wfopen(file_.c_str(), L"r");
        if (!file) return times;
        char line[512];
        while (std::fgets(line, sizeof line, file)) {
            const char* text = std::strstr(line, ": ");
            if (!text) continue;
            wchar_t wide[512];
            std::swprintf(wide, 512, L"%hs", text + 2);
            ferncad::CallTimes calls;
            double cpu = 0;
            if (!ferncad::ParseCallTimes(wide, calls, cpu)) continue;
            times.calls.servingMs += calls.servingMs;
            times.calls.callingMs += calls.callingMs;
            times.calls.otherMs += calls.otherMs;
            times.calls.cpuMs += calls.cpuMs;
            times.calls.served += calls.served;
            times.calls.made += calls.made;
            times.processCpuMs += cpu;
            ++times.processes;
        }
        std::fclose(file);
        return times;
    }

  private:
    std::wstring file_;
    bool madeKey_ = false;
};

std::wstring BuildFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, length);
    program = program.substr(0, program.find_last_of(L'\\'));
    return program.substr(0, program.find_last_of(L'\\'));
}

std::string ScenarioOf(long files) {
    // The selection's trees of references grow with the files, not with their square: the run lists
    // the latest versions of the selection with the files they refer to.
    std::string ini =
        "[variables]\nDescription = text\n\n[folders]\nConverted\n\n" + bench::PartFiles(files, "part.fhdprt", true);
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
    ferncad::CallTimes calls;  // of the run's thread, in the add-in's process
    CadTimes cad;
};

// One vaultsim run of the scenario, its own output sent to a file of the run's folder. Not to
// NUL: the C runtime writes unbuffered to a device, and Wine's null device takes a server call
// for every byte, about a millisecond for each line vaultsim prints (a progress line per file, a
// report of every output), which grows the figures with what the run prints.
bool RunOnce(const std::wstring& scenario, ferncad::CallMeter& meter, RunFigures* figures) {
    const std::wstring build = BuildFolder();
    vaultsim::Options options;
    options.scenario = scenario;
    options.dll = build + L"\\taskaddin\\core\\Velmora.dll";
    options.cad = build + L"\\sim\\ferncad\\FERNCAD.EXE";
    // The run's temporary vault, made and removed here as vaultsim's parent process does.
    standin::TempFolder runFolder;
    std::fflush(stdout);
    const int saved = _dup(1);
    const int output = _wopen((runFolder.path() + L"\\vaultsim-output.txt").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC,
                              _S_IREAD | _S_IWRITE);
    if (output < 0) return std::fwprintf(stderr, L"bench_task_run: no output file for the run\n"), false;
    _dup2(output, 1);
    vaultsim::GiveRunFolder(runFolder.path());
    int result = 0;
    {
        CadTiming cad(runFolder.path() + L"\\cad-timing.txt");
        meter.Watch(GetCurrentThreadId());
        const double start = bench::NowMs();
        result = vaultsim::Run(options);
        figures->wallMs = bench::NowMs() - start;
        meter.Stop();
        figures->calls = meter.Times();
        figures->cad = cad.Read();
    }
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(output);
    _close(saved);
    vaultsim::GiveRunFolder(L"");
    vaultsim::RemoveTree(runFolder.path());
    if (result != 0) std::fwprintf(stderr, L"bench_task_run: vaultsim's run answered %d\n", result);
    return result == 0;
}

// "--sizes 100,1000" runs only the sizes named (of 10, 100 and 1,000).
std::vector<long> SizesToRun(int argc, wchar_t** argv, bool smoke) {
    if (smoke) return {10};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) != L"--sizes") continue;
        std::vector<long> sizes;
        // Only the sizes the goals name, so that their figures stay comparable.
        for (const wchar_t* at = argv[i + 1]; *at;) {
            wchar_t* end = nullptr;
            const long size = std::wcstol(at, &end, 10);
            if (end == at) break;
            if (size == 10 || size == 100 || size == 1000) sizes.push_back(size);
            at = *end == L',' ? end + 1 : end;
        }
        return sizes;
    }
    return {10, 100, 1000};
}

std::string PerFile(const char* name, double value, long size) {
    std::string text(1, ' ');
    text += bench::Value(name, value / size);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bench::Options options = bench::ParseOptions(argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    static ferncad::CallMeter meter;
    if (FAILED(meter.Register())) return 1;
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
    // The sizes take turns, so that a change in the machine's load falls on each alike.
    const std::vector<long> sizes = SizesToRun(argc, argv, options.smoke);
    std::vector<std::unique_ptr<standin::TempFolder>> temps;
    std::vector<std::vector<RunFigures>> runs(sizes.size());
    std::vector<std::function<void()>> measures;
    bool ok = true;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        temps.push_back(std::make_unique<standin::TempFolder>());
        const std::wstring folder = temps.back()->path() + L"\\scenario";
        if (!bench::WriteScenario(folder, ScenarioOf(sizes[i]), L"part.fhdprt", part)) return 1;
        measures.push_back([&ok, &taken = runs[i], folder] {
            RunFigures run;
            ok = RunOnce(folder, meter, &run) && ok;
            taken.push_back(run);
        });
    }
    const std::vector<bench::Figure> figures = bench::MeasureInterleaved(options.repetitions, measures);
    if (!ok) return 1;
    std::map<long, double> perFile;
    double ownOverCad = 0;  // at the largest size run
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const long size = sizes[i];
        const bench::Figure& figure = figures[i];
        // The figures of the median run.
        std::vector<RunFigures>& taken = runs[i];
        std::sort(taken.begin(), taken.end(), [](const RunFigures& a, const RunFigures& b) { return a.wallMs < b.wallMs; });
        const RunFigures& median = taken[taken.size() / 2];
        perFile[size] = figure.median / size;
        const ferncad::CallTimes& calls = median.calls;
        const double ownMs = calls.otherMs + calls.servingMs;
        const double cadCpuMs = median.cad.calls.cpuMs;
        ownOverCad = cadCpuMs > 0 ? calls.cpuMs / cadCpuMs : 1e9;
        bench::PrintFigure("task_run", size, options.repetitions, figure,
                           bench::Value("per_file_ms", perFile[size]) + PerFile("own_ms_per_file", ownMs, size) +
                               PerFile("own_cpu_ms_per_file", calls.cpuMs, size) +
                               PerFile("in_calls_ms_per_file", calls.callingMs, size) +
                               PerFile("cad_busy_ms_per_file", median.cad.calls.servingMs, size) +
                               PerFile("cad_cpu_ms_per_file", cadCpuMs, size) +
                               PerFile("cad_process_cpu_ms_per_file", median.cad.processCpuMs, size) +
                               PerFile("calls_out_per_file", calls.made, size) +
                               PerFile("calls_in_per_file", calls.served, size) +
                               PerFile("cad_served_per_file", median.cad.calls.served, size) +
                               PerFile("cad_made_per_file", median.cad.calls.made, size) + " " +
                               bench::Value("cad_processes", static_cast<double>(median.cad.processes)));
    }
    if (!options.smoke && !perFile.empty())
        bench::PrintRatio("task_run_own_over_cad", ownOverCad, 0.05,
                          "the CAD stand-in's conversion is a stand-in's; the add-in's CPU is mostly the "
                          "marshalling of the calls that the run makes, see below");
    if (perFile.count(100) && perFile.count(1000))
        bench::PrintRatio("task_run_1000_over_100", perFile[1000] * 1000 / (perFile[100] * 100), 10.5);
    CoUninitialize();
    return 0;
}
