// The macro run of a file against FERNCAD.EXE: its tries and restarts, the dialog watchdog's flag
// and time-out, and the settings that a run changes and puts back.
#include <thread>

#include "cad_support.h"
#include "StlExportOverride.h"
#include "TaskValues.h"
#include "VaultStandIn.h"

namespace fhtest {
namespace {

std::wstring Text(const CString& text) { return text.GetString(); }

_bstr_t Directives(const std::string& lines) { return _bstr_t(("#ferncad directives\n" + lines).c_str()); }

// Answers the stand-in's dialog of one title: the first `crashes` times it ends the application
// that shows it, as a crash in the macro would; after that it presses Enter.
class DialogAnswerer {
  public:
    DialogAnswerer(const wchar_t* title, int crashes) : m_title(title), m_crashes(crashes) {
        m_thread = std::thread([this] { Answer(); });
    }
    ~DialogAnswerer() {
        m_stop = true;
        m_thread.join();
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    int Seen() const { return m_seen; }

  private:
    void Answer() {
        HWND answered = nullptr;
        while (!m_stop) {
            HWND dialog = FindWindowW(nullptr, m_title.c_str());
            if (dialog && dialog != answered) {
                answered = dialog;
                ++m_seen;
                DWORD id = 0;
                GetWindowThreadProcessId(dialog, &id);
                if (m_seen <= m_crashes) {
                    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
                    if (process) {
                        TerminateProcess(process, 5);
                        CloseHandle(process);
                    }
                } else {
                    PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
                    PostMessageW(dialog, WM_KEYUP, VK_RETURN, 0);
                }
            }
            Sleep(10);
        }
    }

    std::wstring m_title;
    int m_crashes;
    std::atomic<int> m_seen{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

using MacroTest = ControllerTest;

TEST_F(MacroTest, RunsAMacroInTheApplication) {
    Start();
    folder.Write(L"Bracket.fcpart", "type: part\n");
    const std::wstring output = folder.File(L"Bracket.step");
    const std::string macro =
        "open \"" + Narrow(folder.File(L"Bracket.fcpart")) + "\"\nsave \"" + Narrow(output) + "\"\n";
    const HRESULT hr = Thrown([&] { manager->RunMacro(Directives(macro)); });
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(Text(manager->GetLastErrorText()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(output.c_str()));
    EXPECT_EQ(1u, trace.CountOf(L"Running macro success: 1, result: 0, iTries: 3\t"));
}

// A macro whose call fails twice (the application dies under it) gets a restarted application
// each time and runs on the third try.
TEST_F(MacroTest, RestartsBetweenTriesUntilTheMacroRuns) {
    Start();
    DialogAnswerer answerer(L"Stuck macro", 2);
    const HRESULT hr =
        Thrown([&] { manager->RunMacro(Directives("dialog \"Stuck macro\"\nreturn true\n")); });
    EXPECT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(Text(manager->GetLastErrorText()));
    EXPECT_EQ(3, answerer.Seen());
    EXPECT_EQ(3u, standIn.Started(L"FERNCAD.EXE").size());
    EXPECT_EQ(2u, trace.CountOf(L"Restarting FH, mlConsequentRestarts: "));
    EXPECT_EQ(0, manager->ConsecutiveRestarts()) << "a try without a restart ends the count";
    EXPECT_EQ(L"", Text(manager->GetLastErrorText()));
}

// With 0 to 2 consecutive restarts behind it a file gets 3 tries, with 3 to 5 two, from 6 on one.
TEST_F(MacroTest, TriesFewerTimesAfterManyRestarts) {
    struct Case {
        int restarts;
        size_t tries;
    };
    for (const Case& c : {Case{2, 3}, Case{3, 2}, Case{6, 1}}) {
        Start();
        for (int i = 0; i < c.restarts; ++i) ASSERT_EQ(S_OK, manager->RestartApplication(S_OK));
        ASSERT_EQ(c.restarts, manager->ConsecutiveRestarts());
        const size_t before = trace.CountOf(L"Running macro success: ");
        const HRESULT hr = Thrown([&] { manager->RunMacro(Directives("crash\n")); });
        EXPECT_TRUE(FAILED(hr) && hr != E_FAIL) << Hex(hr) << ": the failed call's own HRESULT";
        EXPECT_EQ(c.tries, trace.CountOf(L"Running macro success: ") - before) << c.restarts << " restarts";
        EXPECT_EQ(L"Failed to run FERNHOLD macro.", Text(manager->GetLastErrorText()));
        manager->StopApplication(E_ABORT);
    }
}

// A macro that ran but reports that it failed is not tried again; its reason is told.
TEST_F(MacroTest, AMacroThatRanWithAnErrorIsNotRetried) {
    Start();
    const DWORD id = manager->ProcessId();
    const HRESULT hr = Thrown([&] { manager->RunMacro(Directives("fail 2\n")); });
    EXPECT_EQ(E_FAIL, hr) << Hex(hr);
    EXPECT_EQ(L"Failed to run FERNHOLD macro. Reason: Macros are disabled.",
              Text(manager->GetLastErrorText()));
    EXPECT_EQ(1u, trace.CountOf(L"Running macro success: "));
    EXPECT_EQ(id, manager->ProcessId());
}

// The application's task scheduler window marks the macro as broken: the application is restarted
// in regression mode and the macro tried again, but no more than twice for the flag, so that a
// macro that raises it every time ends.
TEST_F(MacroTest, ABrokenMacroRestartsTheApplicationInRegressionMode) {
    Start();
    const HRESULT hr = Thrown([&] {
        manager->RunMacro(Directives("dialog \"Broken macro - Fernhold Task Scheduler\"\nreturn true\n"));
    });
    EXPECT_EQ(E_FAIL, hr) << Hex(hr);
    EXPECT_EQ(L"Failed to run FERNHOLD macro.", Text(manager->GetLastErrorText()));
    EXPECT_EQ(3u, trace.CountOf(L"Running macro success: 1, result: 0, iTries: "));
    EXPECT_EQ(2u, trace.CountOf(L"zmbProductTypeErrorDetected: 1\t"));

    const std::vector<DWORD> started = standIn.Started(L"FERNCAD.EXE");
    ASSERT_EQ(3u, started.size());
    EXPECT_EQ(L"\"" + CadExecutable() + L"\" /B", standIn.CommandLineOf(started[0]));
    EXPECT_EQ(L"\"" + CadExecutable() + L"\" /R", standIn.CommandLineOf(started[1]));
    EXPECT_EQ(L"\"" + CadExecutable() + L"\" /R", standIn.CommandLineOf(started[2]));

    // Once seen, the error keeps every later start in regression mode.
    EXPECT_EQ(S_OK, manager->RestartApplication(S_OK));
    EXPECT_EQ(L"\"" + CadExecutable() + L"\" /R", standIn.CommandLineOf(manager->ProcessId()));
}

// At its time-out the watchdog ends the hanging application; the run thread restarts it between
// the tries and stops it after the last, so that the next health check starts a new one.
TEST_F(MacroTest, AHangingMacroIsEndedByTheWatchdog) {
    // Five seconds: short for a hang, long enough for a start on a loaded machine, which the
    // watchdog watches too.
    FHManagerTiming timing = ShortTiming();
    timing.watchdog.passes = 100;
    MakeController(timing);
    Start();
    const HRESULT hr = Thrown([&] { manager->RunMacro(Directives("hang\n")); });
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    EXPECT_EQ(L"Failed to run FERNHOLD macro.", Text(manager->GetLastErrorText()));
    EXPECT_EQ(3u, trace.CountOf(L"Running macro success: 0"));
    EXPECT_FALSE(manager->Application());
    for (DWORD id : standIn.Started(L"FERNCAD.EXE")) {
        ASSERT_TRUE(standIn.WaitForExit(id));
        EXPECT_EQ(255u, standIn.ExitCode(id).value_or(0));
    }
    EXPECT_EQ(3u, standIn.Started(L"FERNCAD.EXE").size());
    const HRESULT health = Thrown([&] { manager->CheckHealth(); });
    EXPECT_EQ(S_OK, health) << Hex(health) << " " << Narrow(Text(manager->GetLastErrorText()));
    EXPECT_TRUE(manager->Application());
}

// A run switches the start-up add-ins off and writes the task's STL settings, and both come
// back after the run, also when its macro failed.
TEST_F(MacroTest, ARunPutsBackTheSettingsItChanged) {
    const std::wstring exportKey = L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings";
    const std::wstring addIn = L"Software\\Fernhold\\AddInsStartup\\{3E1F5B2A-7C44-4D0B-9E61-2A8F0C5D7B13}";
    const std::wstring toolbox = L"Software\\Fernhold\\AddInsStartup\\{9B6D2E41-58A3-4F7C-A1D0-6C3E8B2F4A95}";
    auto number = [&] {
        DWORD value = 0, size = sizeof(value);
        RegGetValueW(HKEY_CURRENT_USER, exportKey.c_str(), L"STL Tessellation Number", RRF_RT_REG_DWORD,
                     nullptr, &value, &size);
        return value;
    };
    auto text = [&](const std::wstring& key, const wchar_t* name) {
        wchar_t value[64] = {};
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
        return std::wstring(value);
    };
    auto addInOn = [&] {
        DWORD value = 0, size = sizeof(value);
        RegGetValueW(HKEY_CURRENT_USER, addIn.c_str(), nullptr, RRF_RT_REG_DWORD, nullptr, &value, &size);
        return value;
    };

    auto log = std::make_shared<standin::CallLog>();
    auto state = std::make_shared<standin::TaskInstanceState>();
    state->SetValue(L"StlQuality", _variant_t(3L));
    state->SetValue(L"StlCustomDeviation", _variant_t(1.0));
    state->SetValue(L"StlCustomAngle", _variant_t(10.0));
    state->SetValue(L"__fh_version", _variant_t(2024L));
    ComPtr<IVdxTaskInstance> task;
    ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(state, log, &task));

    for (const char* macro : {"return true\n", "fail 28\n"}) {
        RegisterCad();  // the installed settings: 60, 0.26179939 and the add-ins on
        manager->DisableStartupAddIns(false);
        {
            StlExportOverride stl(task);
            Start();
            EXPECT_TRUE(
                standIn.RecordHas(std::to_wstring(manager->ProcessId()) + L": start-up add-ins on: none"));
            EXPECT_EQ(51u, number());
            EXPECT_EQ(L"0.17453293", text(exportKey, L"STL Tessellation Angle Tolerance"));
            Thrown([&] { manager->RunMacro(Directives(macro)); });
            EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
        }
        manager->DisableStartupAddIns(true);
        EXPECT_EQ(60u, number()) << macro;
        EXPECT_EQ(L"0.26179939", text(exportKey, L"STL Tessellation Angle Tolerance")) << macro;
        EXPECT_EQ(1u, addInOn()) << macro;
        EXPECT_EQ(L"Fernhold Toolbox", text(toolbox, nullptr)) << macro;
    }
}

}  // namespace
}  // namespace fhtest
