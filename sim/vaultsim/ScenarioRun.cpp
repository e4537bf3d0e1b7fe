/*
 * Plays a scenario's tasks through the task add-in on a vault seeded from that scenario, or takes
 * just the first task's setup or launch for a person. The three entry points open alike: Prepare
 * creates and seeds the client, a client window is made, and CreateTaskAddIn brings up the add-in.
 * RunScenario then loops over RunOneTask, where a TaskRun filled by PrepareTask passes through
 * Launch and RunTask to the report. Client, vault model, add-in and window are shared between
 * tasks, while a TaskRun belongs to one. A result other than kSucceeded stops the steps after it
 * and is passed up unchanged.
 */
#include "ScenarioRun.h"

#include <cstdio>
#include <memory>

#include "AddIn.h"
#include "ClientWindow.h"
#include "DetailsRun.h"
#include "LaunchRun.h"
#include "Output.h"
#include "RunReport.h"
#include "ScenarioVault.h"
#include "ServerRegistration.h"
#include "SetupRun.h"
#include "VaultSim.h"
#include "WatchedTaskInstance.h"

namespace vaultsim {

namespace {

constexpr long kHookTaskRun = 43;

// The CAD application stand-in, registered as an installed application for the run.
class CadRegistration {
  public:
    CadRegistration() = default;
    // A copy would run /unregserver a second time for the same program, so copying is ruled out.
    CadRegistration(const CadRegistration&) = delete;
    CadRegistration& operator=(const CadRegistration&) = delete;
    // An empty program_ means that /regserver never ran, so there is nothing to undo. The exit
    // code goes unused because a destructor has no result to return.
    ~CadRegistration() {
        DWORD exitCode = 0;
        if (!program_.empty()) standin::RunToEnd(program_, L"/unregserver", &exitCode);
    }

    // Two failures share one result code but differ in their text: the program could not be run at
    // all, or it ran and exited with a code other than 0.
    int Register(const std::wstring& program) {
        DWORD exitCode = 0;
        HRESULT hr = standin::RunToEnd(program, L"/regserver", &exitCode);
        if (FAILED(hr))
            return Fail(kCadRegistrationFailed, L"CAD registration failed: %ls did not run: %ls",
                        program.c_str(), HresultText(hr).c_str());
        // Whatever it wrote before failing goes again at the end.
        program_ = program;
        if (exitCode != 0)
            return Fail(kCadRegistrationFailed,
                        L"CAD registration failed: %ls /regserver exited with code %lu", program.c_str(),
                        exitCode);
        return kSucceeded;
    }

  private:
    // Set by Register once /regserver has run to its end, whatever its exit code; the destructor
    // goes by it.
    std::wstring program_;
};

// Progress comes while the run hook works: each line is shown at once.
void PrintNow(const std::wstring& line) {
    Say(L"%ls\n", line.c_str());
    // The C runtime buffers stdout when it goes to a pipe or a file, so without the flush the
    // lines would arrive late and in bulk.
    fflush(stdout);
}

// The objects come first because seeding writes into the model that client.standIn holds.
int Prepare(const Scenario& scenario, Client& client) {
    HRESULT hr = client.Create();
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot create the vault objects: %ls", HresultText(hr).c_str());
    std::wstring problem;
    if (!SeedVault(scenario, client.standIn.Model(), &problem))
        return Fail(kSetupFailed, L"cannot seed the vault: %ls", problem.c_str());
    return kSucceeded;
}

// One task's own instance, as the client makes one for each task it runs, and its items.
struct TaskRun {
    // Shared with the COM task instance, so values set on either side of the launch are seen by
    // the hooks and by the report alike.
    std::shared_ptr<standin::TaskInstanceState> state = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> task;
    standin::SafeArrayOwner items;
};

// The items are looked up in the vault as it is now, so a later task must be prepared after the
// earlier ones have run, not all of them up front.
int PrepareTask(const ScenarioTask& scenarioTask, const Client& client, TaskRun* run) {
    SeedTask(scenarioTask, *run->state);
    ComPtr<IVdxTaskInstance> inner;
    HRESULT hr = client.standIn.CreateTaskInstance(run->state, &inner);
    // The plain instance is wrapped, and run->task receives the wrapper; the add-in must be given
    // that one for progress to reach PrintNow.
    if (SUCCEEDED(hr))
        hr = CreateWatchedTaskInstance(inner, run->state, scenarioTask.statusAnswers, PrintNow, &run->task);
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot create the task instance: %ls", HresultText(hr).c_str());
    hr = BuildItems(scenarioTask, client.standIn.Model(), &run->items);
    if (FAILED(hr)) return Fail(kSetupFailed, L"cannot make the item array: %ls", HresultText(hr).c_str());
    return kSucceeded;
}

// "Task 2 of 2: Print the drawing": where each task's lines begin.
void PrintTaskHeading(const Scenario& scenario, std::size_t index, const standin::TaskInstanceState& task) {
    // The index counts from 0, so index 1 of two tasks prints "Task 2 of 2". The casts match %lu,
    // since size_t is wider than unsigned long on 64-bit Windows.
    Say(L"Task %lu of %lu: %ls\n", static_cast<unsigned long>(index + 1),
        static_cast<unsigned long>(scenario.tasks.size()), task.Name().c_str());
}

// Each step runs only if the one before succeeded: FindClass fills the clsid that CreateAddIn
// takes, and Describe needs the created object.
int CreateTaskAddIn(const Options& options, const std::wstring& dll, Client& client, IVdxAddIn5** addIn) {
    int result = RegisterDll(dll);
    CLSID clsid{};
    if (result == kSucceeded) result = FindClass(options, &clsid);
    if (result == kSucceeded) result = CreateAddIn(options, clsid, addIn);
    if (result == kSucceeded) result = Describe(*addIn, client);
    return result;
}

// The launch through the client's launch sequence (LaunchRun.h); a cancelled one runs nothing.
int Launch(const ScenarioTask& task, const Client& client, IVdxAddIn5* addIn, const ClientWindow& window,
           TaskRun& run) {
    bool queued = false;
    const int result = LaunchTask(task, client, addIn, window.Handle(), true, run.state, run.items, PrintNow, &queued);
    if (result != kSucceeded) return result;
    // LaunchTask can succeed without queueing the task. That case gets a result code of its own
    // here, which also ends the loop in RunScenario.
    if (!queued) return Fail(kLaunchCancelled, L"the launch was cancelled, so the task does not run");
    return kSucceeded;
}

// The call is taken by value, so setting the hook number leaves the caller's copy alone. E_NOTIMPL
// is the one outcome treated as a failure; any other result of the hook is printed and counts as a
// completed run.
int RunTask(IVdxAddIn5* addIn, HookCall call, standin::SafeArrayOwner& items) {
    call.hook = kHookTaskRun;
    // Pushes out what was printed so far before control goes to the add-in, so it is not lost if
    // the process ends inside the hook.
    fflush(stdout);
    HookOutcome run = CallHook(addIn, call, items);
    if (run.result == E_NOTIMPL)
        return Fail(kRunHookMissing, L"run hook not available in this build: %ls", run.failure.c_str());
    PrintHookOutcome(kHookTaskRun, run);
    return kSucceeded;
}

// Launch, run and report of one task, its outputs counted from what the vault held before it.
int RunOneTask(const Options& options, const Scenario& scenario, std::size_t index, const Client& client,
               IVdxAddIn5* addIn, const ClientWindow& window) {
    TaskRun run;
    int result = PrepareTask(scenario.tasks[index], client, &run);
    if (result != kSucceeded) return result;
    // The name is read from the state that PrepareTask seeded, so a task that cannot be prepared
    // gets no heading.
    PrintTaskHeading(scenario, index, *run.state);
    if (!scenario.tasks[index].setup.empty()) {
        auto properties = std::make_shared<standin::TaskPropertiesState>();
        bool ok = false;
        result =
            SetUpTask(scenario.tasks[index], client, addIn, window.Handle(), true, properties, PrintNow, &ok);
        if (result != kSucceeded) return result;
        // Cancel keeps the task as it was.
        if (ok)
            for (const auto& [name, value] : properties->Values()) run.state->SetValue(name, value);
    }
    // Taken after the setup and before the launch, so what the launch hooks change in the vault is
    // also measured against it.
    const VaultSnapshot before = TakeSnapshot(client.standIn.Model());
    // The hook number 0 is replaced by 43 in RunTask. The items are not part of the call, because
    // the launch may still change them.
    const HookCall call{0, client.vault, run.task, std::nullopt, window.RecordValue()};
    result = Launch(scenario.tasks[index], client, addIn, window, run);
    if (result == kSucceeded) result = RunTask(addIn, call, run.items);
    if (result == kSucceeded) PrintReport(client.standIn.Model(), before, scenario, *run.state, PrintNow);
    if (result == kSucceeded && options.details)
        result = ShowDetailsForPerson(client, addIn, run.task, window.Handle(), PrintNow);
    return result;
}

}  // namespace

// The locals are destroyed in reverse order: the add-in reference is released first, then the CAD
// application is unregistered, then the window and the client go. Keep the declarations in this
// order, so that the add-in is let go while the others still exist.
int RunScenario(const Options& options, const Scenario& scenario, const std::wstring& dll,
                const std::wstring& cad, const std::wstring& vaultRoot) {
    Client client(vaultRoot);
    int result = Prepare(scenario, client);
    if (result != kSucceeded) return result;

    ClientWindow window;
    // The error text comes from GetLastError, so put no other API call between creating the window
    // and this test.
    if (!window.Handle())
        return Fail(kSetupFailed, L"cannot create the client's window: %ls",
                    HresultText(HRESULT_FROM_WIN32(GetLastError())).c_str());

    if (options.details) window.Show();

    CadRegistration cadRegistration;
    result = cadRegistration.Register(cad);
    ComPtr<IVdxAddIn5> addIn;
    if (result == kSucceeded) result = CreateTaskAddIn(options, dll, client, &addIn);
    // The condition tests the result before each task, so a failure in task 1 of 3 leaves tasks 2
    // and 3 unstarted. It also skips the loop when registration or the add-in failed.
    for (std::size_t i = 0; result == kSucceeded && i < scenario.tasks.size(); ++i)
        result = RunOneTask(options, scenario, i, client, addIn, window);
    return result;
}

int RunSetupForPerson(const Options& options, const Scenario& scenario, const std::wstring& dll,
                      const std::wstring& vaultRoot) {
    Client client(vaultRoot);
    int result = Prepare(scenario, client);
    if (result != kSucceeded) return result;
    ClientWindow window;
    if (!window.Handle())
        return Fail(kSetupFailed, L"cannot create the client's window: %ls",
                    HresultText(HRESULT_FROM_WIN32(GetLastError())).c_str());
    window.Show();
    ComPtr<IVdxAddIn5> addIn;
    result = CreateTaskAddIn(options, dll, client, &addIn);
    if (result != kSucceeded) return result;
    // Needs a scenario with at least one task, as front() on an empty list is undefined.
    const ScenarioTask& task = scenario.tasks.front();
    Say(L"Setup of task 1: %ls\n", task.name.empty() ? L"(unnamed)" : task.name.c_str());
    fflush(stdout);
    bool ok = false;
    // The properties last just for this call: no task runs afterwards, so nothing is copied into a
    // task state as RunOneTask does.
    return SetUpTask(task, client, addIn, window.Handle(), false,
                     std::make_shared<standin::TaskPropertiesState>(), PrintNow, &ok);
}

}  // namespace vaultsim

namespace vaultsim {

int RunLaunchForPerson(const Options& options, const Scenario& scenario, const std::wstring& dll,
                       const std::wstring& vaultRoot) {
    Client client(vaultRoot);
    int result = Prepare(scenario, client);
    if (result != kSucceeded) return result;
    ClientWindow window;
    if (!window.Handle())
        return Fail(kSetupFailed, L"cannot create the client's window: %ls",
                    HresultText(HRESULT_FROM_WIN32(GetLastError())).c_str());
    window.Show();
    ComPtr<IVdxAddIn5> addIn;
    result = CreateTaskAddIn(options, dll, client, &addIn);
    if (result != kSucceeded) return result;
    TaskRun run;
    // A [setup] of the task is not played here; the launch starts from the values that SeedTask
    // wrote.
    result = PrepareTask(scenario.tasks.front(), client, &run);
    if (result != kSucceeded) return result;
    Say(L"Launch of task 1: %ls\n", run.state->Name().c_str());
    bool queued = false;
    result = LaunchTask(scenario.tasks.front(), client, addIn, window.Handle(), false, run.state, run.items, PrintNow,
                        &queued);
    // Unlike in Launch, a launch that was not queued is no failure here: the stored values are
    // printed either way.
    if (result != kSucceeded) return result;
    Say(L"Stored task values:\n");
    PrintTaskValues(run.state->Values(), PrintNow);
    return kSucceeded;
}

}  // namespace vaultsim
