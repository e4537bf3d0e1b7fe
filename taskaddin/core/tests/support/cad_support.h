// What the controller's tests share: the installed CAD and launcher stand-ins, their knobs and
// record, the processes they start, the trace log, registry values that go with the test, and a
// fixture with a controller whose waits are short.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FHManager.h"
#include "test_support.h"

namespace fhtest {

// Every wait of the tests themselves ends after this long; outcomes are asserted, not times.
constexpr DWORD kPatienceMs = 20000;

std::string Narrow(const std::wstring& text);
std::string Hex(HRESULT hr);

// The stand-ins, copied beside the test program into a folder whose name has a blank.
std::wstring CadFolder();
std::wstring CadExecutable();
std::wstring LauncherFolder();

// Runs `commandLine` to its end; its exit code, or ~0u when it did not end in time.
DWORD RunToEnd(const std::wstring& commandLine);
void RegisterCad();
void UnregisterCad();
void RegisterLauncher();
void UnregisterLauncher();

bool IsRunning(DWORD processId);
// Polls `done` until it holds or kPatienceMs went by.
template <class Done>
bool WaitUntil(Done done) {
    const ULONGLONG end = GetTickCount64() + kPatienceMs;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
    return true;
}

std::wstring ReadUtf8File(const std::wstring& path);
// Counts the occurrences of `text` in `in`.
size_t Count(const std::wstring& in, const std::wstring& text);

// A temporary folder, removed with its files.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    void Write(const std::wstring& name, const std::string& text) const;

  private:
    std::wstring m_path;
};

// A registry value that the test sets and that goes with the object: the old value comes back,
// or the value is deleted when there was none.
class ScopedValue {
  public:
    ScopedValue(HKEY root, std::wstring path, std::wstring name);
    ~ScopedValue();
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    void Set(DWORD value) const;
    void Set(const std::wstring& value) const;
    void Delete() const;

  private:
    HKEY m_root;
    std::wstring m_path;
    std::wstring m_name;
    std::vector<std::wstring> m_createdKeys;  // deepest first
    bool m_existed = false;
    DWORD m_type = REG_NONE;
    std::vector<BYTE> m_data;
};

// The add-in's machine key and the user key of its settings.
inline constexpr const wchar_t* kVelmoraMachineKey =
    L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";
inline constexpr const wchar_t* kVelmoraUserKey =
    L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";

// The stand-in's knobs with a record file; every process that the record shows started is
// watched through a handle of the test's own, and ended when it still runs at the end.
class StandIn {
  public:
    explicit StandIn(const TempFolder& folder);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    void Set(const wchar_t* knob, DWORD value) const;
    void Set(const wchar_t* knob, const std::wstring& value) const;

    std::wstring Record() const { return ReadUtf8File(m_log); }
    bool RecordHas(const std::wstring& text) const { return Record().find(text) != std::wstring::npos; }
    // The lines "<program> <pid>: <what>" of one process.
    std::wstring LineOf(DWORD processId, const std::wstring& what) const;
    // The processes of `program` (for example L"FERNCAD.EXE") in the order they started.
    std::vector<DWORD> Started(const std::wstring& program) const;
    // The command line that the record shows a process started with.
    std::wstring CommandLineOf(DWORD processId) const;
    // The exit code of a watched process once it ended; nullopt while it runs or when unknown.
    std::optional<DWORD> ExitCode(DWORD processId);
    bool IsWatched(DWORD processId);
    bool WaitForExit(DWORD processId);

  private:
    void Watch();

    std::wstring m_log;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::map<DWORD, HANDLE> m_processes;
    std::thread m_watcher;
};

// The trace log in a file of the test, read again by the controller from the next line on.
class TraceFile {
  public:
    explicit TraceFile(const TempFolder& folder);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    std::wstring Text() const;
    size_t CountOf(const std::wstring& message) const { return Count(Text(), message); }

  private:
    std::wstring m_path;
    ScopedValue m_setting;
};

// Waits short enough for tests; counts as the application's.
FHManagerTiming ShortTiming();

// A controller for the Fernhold 2024 stand-in, its record, knobs and trace. The application is
// stopped and every process it started is ended at the end of the test.
class ControllerTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The controller with `timing`, ready for a script task of `year`.
    void MakeController(const FHManagerTiming& timing, long year = 2024);
    // Starts and asserts the start.
    void Start();

    TempFolder folder;
    StandIn standIn{folder};
    TraceFile trace{folder};
    std::unique_ptr<FHManager> manager;
};

using velmoratest::Thrown;

}  // namespace fhtest
