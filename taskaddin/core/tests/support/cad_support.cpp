#include <windows.h>
// shellapi.h needs windows.h first.
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>

#include "cad_support.h"
#include "TaskValues.h"
#include "Trace.h"

namespace fhtest {

namespace {

// The stand-ins' knob key (sim/ferncad/Knobs.h).
constexpr wchar_t kKnobKey[] = L"Software\\FernCad Stand-in";

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring Widen(const std::string& text) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and an empty text gives length 0 and an empty result.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string ReadBytes(const std::wstring& path) {
    // Every kind of sharing is allowed because a log is read while another process may still be
    // writing it. A file that cannot be opened reads as empty, which lets callers poll before the
    // first line exists.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The stand-ins are installed once for the whole program; every test runs in a single-threaded
// apartment, as the task run's thread does.
class Installation : public testing::Environment {
  public:
    // The launcher is taken out first, so the tests begin without it and those that want it call
    // RegisterLauncher. If RegisterCad fails, its fatal failure in a global environment keeps
    // googletest from running any test.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        UnregisterLauncher();
        RegisterCad();
    }
    void TearDown() override {
        UnregisterCad();
        CoUninitialize();
    }
};

// Registered while statics are initialized, so no main function has to mention it; googletest owns
// and deletes the object.
testing::Environment* const g_installation = testing::AddGlobalTestEnvironment(new Installation);

}  // namespace

std::string Narrow(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
    return narrow;
}

std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::wstring CadFolder() { return ProgramFolder() + L"\\Fernhold CAD"; }
std::wstring CadExecutable() { return CadFolder() + L"\\FERNCAD.EXE"; }
std::wstring LauncherFolder() { return CadFolder() + L"\\launcher"; }

DWORD RunToEnd(const std::wstring& commandLine) {
    // CreateProcessW may write into its command line, so it gets a copy with its own terminator
    // instead of the constant string.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return ~0u;
    CloseHandle(info.hThread);
    DWORD exitCode = ~0u;
    // A process that outlasts the wait gives ~0u, the same answer as one that never started, so
    // callers need to compare with 0 only.
    if (WaitForSingleObject(info.hProcess, kPatienceMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(info.hProcess, &exitCode))
        exitCode = ~0u;
    CloseHandle(info.hProcess);
    return exitCode;
}

void RegisterCad() {
    ASSERT_EQ(0u, RunToEnd(L"\"" + CadExecutable() + L"\" /regserver")) << "FERNCAD.EXE /regserver";
}
void UnregisterCad() { RunToEnd(L"\"" + CadExecutable() + L"\" /unregserver"); }
void RegisterLauncher() {
    ASSERT_EQ(0u, RunToEnd(L"\"" + LauncherFolder() + L"\\ORNAVEX.exe\" /regserver"))
        << "ORNAVEX.exe /regserver";
}
// The exit code is not checked, since the global SetUp calls this whether or not the launcher was
// ever registered.
void UnregisterLauncher() { RunToEnd(L"\"" + LauncherFolder() + L"\\ORNAVEX.exe\" /unregserver"); }

bool IsRunning(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return false;
    // An ended process can still be opened while someone holds a handle to it, so opening it
    // proves nothing; only the zero wait tells whether it still runs.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::wstring ReadUtf8File(const std::wstring& path) { return Widen(ReadBytes(path)); }

size_t Count(const std::wstring& in, const std::wstring& text) {
    size_t count = 0;
    // Matches do not overlap: the search resumes behind the last one, so "aa" is found twice in
    // "aaaa", not three times.
    for (size_t at = in.find(text); at != std::wstring::npos; at = in.find(text, at + text.size())) ++count;
    return count;
}

// TempFolder

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    // CreateDirectoryW fails for a name that exists, so the number goes up until a folder is
    // really new and no two tests share one.
    for (unsigned n = GetTickCount();; ++n) {
        m_path = std::wstring(base) + L"fhmanager-test-" + std::to_wstring(n);
        if (CreateDirectoryW(m_path.c_str(), nullptr)) return;
    }
}

TempFolder::~TempFolder() {
    std::wstring from = m_path + L'\0';  // a list that ends in two zeros
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

void TempFolder::Write(const std::wstring& name, const std::string& text) const {
    // An existing file is replaced, so a test can write the same document again for each of its
    // cases.
    HANDLE file = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file)
        << "cannot write " << Narrow(File(name)) << ": error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// ScopedValue

namespace {

bool KeyOpens(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Removes the key when it holds neither values nor subkeys; answers whether it is gone.
bool DeleteIfEmpty(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    // A key that is not there counts as gone, so the destructor's loop goes on to the parent.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    DWORD subkeys = 0, values = 0;
    const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    RegCloseKey(key);
    return empty && RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace

// The missing keys are listed deepest first. If only Software exists, the path Software\A\B gives
// Software\A\B and then Software\A, and the loop stops at Software.
ScopedValue::ScopedValue(HKEY root, std::wstring path, std::wstring name)
    : m_root(root), m_path(std::move(path)), m_name(std::move(name)) {
    // The keys of the path that Set will create: they go again at the end, so that no other test
    // program finds, say, the vault client's key where there was none.
    for (std::wstring key = m_path; !key.empty() && !KeyOpens(m_root, key);
         key = key.substr(0, key.rfind(L'\\') == std::wstring::npos ? 0 : key.rfind(L'\\')))
        m_createdKeys.push_back(key);
    DWORD size = 0;
    // This call fetches only type and size. RRF_NOEXPAND keeps the variables in a REG_EXPAND_SZ
    // text as they are, so the destructor writes back what was there and not its expansion.
    if (RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type, nullptr,
                     &size) != ERROR_SUCCESS)
        return;
    m_data.resize(size);
    m_existed = RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                             m_data.data(), &size) == ERROR_SUCCESS;
    // The second call reports the bytes it stored, which can be fewer than the size first
    // announced.
    m_data.resize(size);
}

ScopedValue::~ScopedValue() {
    if (m_existed)
        RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), m_type, m_data.data(),
                        static_cast<DWORD>(m_data.size()));
    else
        Delete();
    // Once one key has to stay, its parents hold a subkey and must stay too, so the loop ends
    // there.
    for (const std::wstring& key : m_createdKeys)
        if (!DeleteIfEmpty(m_root, key)) break;
}

void ScopedValue::Set(DWORD value) const {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), REG_DWORD, &value, sizeof(value)))
        << Narrow(m_path + L"\\" + m_name);
}

void ScopedValue::Set(const std::wstring& value) const {
    // The size of a REG_SZ value is in bytes and includes the terminator: "abc" takes (3 + 1) * 2
    // = 8.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), REG_SZ, value.c_str(),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))))
        << Narrow(m_path + L"\\" + m_name);
}

void ScopedValue::Delete() const { RegDeleteKeyValueW(m_root, m_path.c_str(), m_name.c_str()); }

// StandIn

StandIn::StandIn(const TempFolder& folder) : m_log(folder.File(L"record.log")) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKnobKey);
    Set(L"Log", m_log);
    // The thread starts last because it reads the log path at once, and the processes need the Log
    // value before they are launched.
    m_watcher = std::thread([this] { Watch(); });
}

StandIn::~StandIn() {
    // After the join nobody else touches the map, so the loop below needs no lock.
    m_stop = true;
    m_watcher.join();
    for (auto& [id, process] : m_processes) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 255);
            // TerminateProcess returns before the process is gone, hence the wait.
            WaitForSingleObject(process, kPatienceMs);
        }
        CloseHandle(process);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kKnobKey);
}

void StandIn::Set(const wchar_t* knob, DWORD value) const {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_CURRENT_USER, kKnobKey, knob, REG_DWORD, &value, sizeof(value)));
}

void StandIn::Set(const wchar_t* knob, const std::wstring& value) const {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kKnobKey, knob, REG_SZ, value.c_str(),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

// Opens every process that the record shows started, as soon as it appears there.
void StandIn::Watch() {
    while (!m_stop) {
        const std::wstring record = Record();
        size_t start = 0;
        while (start < record.size()) {
            size_t end = record.find(L'\n', start);
            // A line without its line end may be half written; it is left for the next pass, which
            // reads the whole record again.
            if (end == std::wstring::npos) break;
            const std::wstring line = record.substr(start, end - start);
            start = end + 1;
            // In "FERNCAD.EXE 42: started x" the blank is at 11 and the colon at 14, so the id is
            // the 2 characters from 12.
            const size_t blank = line.find(L' ');
            const size_t colon = line.find(L": started ");
            if (blank == std::wstring::npos || colon == std::wstring::npos || colon < blank) continue;
            const DWORD id =
                static_cast<DWORD>(wcstoul(line.substr(blank + 1, colon - blank - 1).c_str(), nullptr, 10));
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_processes.count(id)) continue;
            // The handle is kept until the destructor: it keeps the exit code readable after the
            // process ends and the id from being given to another process. A failed open stores
            // nothing and is tried again on the next pass.
            HANDLE process =
                OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
            if (process) m_processes[id] = process;
        }
        // The pause is short because a process that ends before it is opened can no longer be
        // asked for its exit code.
        Sleep(5);
    }
}

std::wstring StandIn::LineOf(DWORD processId, const std::wstring& what) const {
    const std::wstring record = Record();
    // The leading blank and the colon enclose the id, so 42 does not match a line of process 142.
    const std::wstring prefix = L" " + std::to_wstring(processId) + L": " + what;
    size_t at = record.find(prefix);
    if (at == std::wstring::npos) return std::wstring();
    const size_t begin = record.rfind(L'\n', at);
    const size_t end = record.find(L'\n', at);
    const size_t from = begin == std::wstring::npos ? 0 : begin + 1;
    std::wstring line = record.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    return line;
}

std::vector<DWORD> StandIn::Started(const std::wstring& program) const {
    std::vector<DWORD> ids;
    const std::wstring record = Record();
    const std::wstring prefix = program + L" ";
    for (size_t at = record.find(prefix); at != std::wstring::npos; at = record.find(prefix, at + 1)) {
        // The name counts only at the start of a line, not inside a command line that mentions the
        // program.
        if (at > 0 && record[at - 1] != L'\n') continue;
        const size_t colon = record.find(L": ", at);
        if (colon == std::wstring::npos || record.compare(colon, 10, L": started ") != 0) continue;
        ids.push_back(static_cast<DWORD>(
            wcstoul(record.substr(at + prefix.size(), colon - at - prefix.size()).c_str(), nullptr, 10)));
    }
    return ids;
}

std::wstring StandIn::CommandLineOf(DWORD processId) const {
    const std::wstring line = LineOf(processId, L"started ");
    const size_t at = line.find(L": started ");
    // 10 is the length of ": started "; what follows it is the command line.
    return at == std::wstring::npos ? std::wstring() : line.substr(at + 10);
}

std::optional<DWORD> StandIn::ExitCode(DWORD processId) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_processes.find(processId);
    DWORD code = 0;
    // The wait comes before the exit code because GetExitCodeProcess also succeeds for a running
    // process, with STILL_ACTIVE (259). A process that still runs or was never opened has no code
    // here.
    if (found == m_processes.end() || WaitForSingleObject(found->second, 0) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(found->second, &code))
        return std::nullopt;
    return code;
}

bool StandIn::IsWatched(DWORD processId) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_processes.count(processId) > 0;
}

// Needs the watcher to have opened the process; for one it never opened, the condition stays
// false.
bool StandIn::WaitForExit(DWORD processId) {
    return WaitUntil([&] { return ExitCode(processId).has_value(); });
}

// TraceFile

TraceFile::TraceFile(const TempFolder& folder)
    : m_path(folder.File(L"trace.log")),
      m_setting(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, L"FHManagerTrace") {
    m_setting.Set(m_path);
    trace_testing::ResetTraceSettings();
}

TraceFile::~TraceFile() { trace_testing::ResetTraceSettings(); }

// The bytes are taken as UTF-16 without conversion, and an odd last byte is dropped: 5 bytes give
// 2 characters.
std::wstring TraceFile::Text() const {
    const std::string bytes = ReadBytes(m_path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// ControllerTest

// Waits shortened for tests. The 120 probes still leave a cold start on a busy machine up to 30 s
// to register; only the start that never registers waits that long, and its tests lower the count.
FHManagerTiming ShortTiming() {
    FHManagerTiming timing;
    // The probe count times this interval is the time a cold start gets: 120 * 250 ms = 30 s. At
    // 100 ms the same count would leave only 12 s.
    timing.findProbeIntervalMs = 250;
    timing.stopPollIntervalMs = 200;
    timing.connectedAttemptWaitMs = 50;
    timing.watchdog.passIntervalMs = 50;
    return timing;
}

void ControllerTest::SetUp() {
    fhmanager_testing::ForgetMonikerChoice();
    MakeController(ShortTiming());
}

void ControllerTest::TearDown() {
    if (manager) manager->StopApplication(E_ABORT);
    manager.reset();
}

void ControllerTest::MakeController(const FHManagerTiming& timing, long year) {
    // The old controller is stopped explicitly, since the assignment below builds the new one
    // before it destroys the old.
    if (manager) manager->StopApplication(E_ABORT);
    manager = std::make_unique<FHManager>(timing);
    // No context and no task: a fixture that needs them calls Init again before Start, as SinkTest
    // does.
    manager->Init(nullptr, TaskTypeScript, nullptr, year);
}

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void ControllerTest::Start() {
    const HRESULT hr = manager->StartApplication();
    ASSERT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString());
    ASSERT_TRUE(manager->Application());
}

}  // namespace fhtest
