/*
 * Checks a command line, finds the files it needs and hands over to the kind of run asked for. Run
 * loads the scenario first and decides whether it is a dispatch or a task scenario, since that
 * choice selects the add-in, its class and the options allowed. Arguments, scenario and files are
 * checked before COM starts or anything is created on disk, so those failures leave nothing to
 * undo. Runs with a scenario are done by functions of other headers, those without one by RunHooks
 * here. Each step answers with an exit code, and the first that is not kSucceeded is returned.
 */
#include "VaultSim.h"

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "AddIn.h"
#include "ClientInstallation.h"
#include "EventRun.h"
#include "Output.h"
#include "Scenario.h"
#include "ScenarioRun.h"
#include "ScriptResource.h"
#include "RunFolder.h"
#include "VdxRecords.h"

namespace vaultsim {

namespace {

std::wstring FullPath(const std::wstring& path) {
    // With no buffer the call returns the size including the terminator, and with a large enough
    // one the length without it: "C:\a" gives 5, then 4.
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    // A second result that is not smaller than the buffer means the path no longer fits, for
    // instance after a change of current directory. The answer is then empty, as for a failure.
    full.resize(length < full.size() ? length : 0);
    return full;
}

bool IsFile(const std::wstring& path) {
    // FullPath gives an empty path when it fails; that counts as no file, and so does a folder.
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program(path, length);
    // Drops the last backslash and the program's name: C:\tree\sim\vaultsim\vaultsim.exe gives
    // C:\tree\sim\vaultsim. The callers add their own backslash.
    return program.substr(0, program.find_last_of(L'\\'));
}

// The full path of the first candidate that is a file; empty when none is.
std::wstring FirstFile(std::initializer_list<std::wstring> candidates) {
    for (const std::wstring& candidate : candidates) {
        std::wstring full = FullPath(candidate);
        if (IsFile(full)) return full;
    }
    return {};
}

// What a scenario run takes when the command line names no other: beside vaultsim.exe, or where
// the build tree that vaultsim.exe sits in (<tree>\sim\vaultsim) puts it.
std::wstring BuiltTaskAddIn() {
    const std::wstring here = ProgramFolder();
    // From C:\tree\sim\vaultsim the second candidate is C:\tree\taskaddin\core\Velmora.dll. A DLL
    // beside the program wins over the one in the tree.
    return FirstFile({here + L"\\Velmora.dll", here + L"\\..\\..\\taskaddin\\core\\Velmora.dll"});
}

std::wstring BuiltDispatchAddIn() {
    const std::wstring here = ProgramFolder();
    return FirstFile({here + L"\\Dispatch.dll", here + L"\\..\\..\\dispatch\\Dispatch.dll"});
}

std::wstring BuiltCadApplication() {
    const std::wstring here = ProgramFolder();
    // Only one level up, as this application is built under sim as well:
    // C:\tree\sim\ferncad\FERNCAD.EXE.
    return FirstFile({here + L"\\FERNCAD.EXE", here + L"\\..\\ferncad\\FERNCAD.EXE"});
}

// A dispatch scenario's run takes the dispatch add-in; every other the task add-in.
int FindDll(const Options& options, bool dispatch, std::wstring* dll) {
    *dll = !options.dll.empty() ? FirstFile({options.dll}) : dispatch ? BuiltDispatchAddIn() : BuiltTaskAddIn();
    // A DLL named with --dll is the sole candidate: when it is not a file the run fails and does
    // not fall back to the built one.
    if (!dll->empty()) return kSucceeded;
    if (options.dll.empty())
        return Fail(kDllMissing, L"DLL not found: no %ls beside vaultsim.exe or in its build tree (give --dll)",
                    dispatch ? L"Dispatch.dll" : L"Velmora.dll");
    return Fail(kDllMissing, L"DLL not found: %ls", options.dll.c_str());
}

// The scenario's own add-in unless the command line names a class.
Options WithScenarioClass(const Options& options, bool dispatch) {
    Options chosen = options;
    // Either a ProgID or a class id on the command line is enough to keep the choice as given.
    // Without a scenario nothing is filled in.
    if (!options.scenario.empty() && options.progId.empty() && options.clsid.empty())
        chosen.progId = dispatch ? kDispatchAddInProgId : kTaskAddInProgId;
    return chosen;
}

int FindCad(const Options& options, std::wstring* cad) {
    *cad = options.cad.empty() ? BuiltCadApplication() : FirstFile({options.cad});
    if (!cad->empty()) return kSucceeded;
    if (options.cad.empty())
        return Fail(kCadMissing,
                    L"CAD application not found: no FERNCAD.EXE beside vaultsim.exe or in its build tree "
                    L"(give --cad)");
    return Fail(kCadMissing, L"CAD application not found: %ls", options.cad.c_str());
}

int RunHooks(const Options& options, const std::wstring& dll, const std::wstring& vaultRoot) {
    // Registration comes before FindClass and CreateAddIn, which need the class to be registered.
    int result = RegisterDll(dll);
    if (result != kSucceeded) return result;
    Client client(vaultRoot);
    HRESULT hr = client.Create();
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot create the vault objects: %ls", HresultText(hr).c_str());
    CLSID clsid{};
    result = FindClass(options, &clsid);
    if (result != kSucceeded) return result;
    // Declared after `client`, so the add-in pointer is released before the client and its vault
    // objects are destroyed.
    ComPtr<IVdxAddIn5> addIn;
    result = CreateAddIn(options, clsid, &addIn);
    if (result == kSucceeded) result = Describe(addIn, client);
    // A failure of CreateAddIn or Describe skips the loop, and its code is returned below.
    for (std::size_t i = 0; result == kSucceeded && i < options.hooks.size(); ++i) {
        const long hook = options.hooks[i];
        standin::SafeArrayOwner items;
        // Each hook gets a new item array with zero records, so nothing one call leaves in it
        // reaches the next.
        hr = standin::CreateRecordVector(vdx::kRecordCmdDataItem, 0, &items);
        if (FAILED(hr))
            return Fail(kSetupFailed, L"cannot make the item array: %ls", HresultText(hr).c_str());
        HookCall call{hook, client.vault, client.TaskObjectFor(hook), options.text, 0};
        HookOutcome outcome = CallHook(addIn, call, items);
        if (FAILED(outcome.result))
            return Fail(kHookFailed, L"hook %ld failed: %ls", hook, outcome.failure.c_str());
        PrintHookOutcome(hook, outcome);
    }
    return result;
}

}  // namespace

int Run(const Options& commandLine) {
    Scenario scenario;
    std::wstring problem;
    if (!commandLine.scenario.empty() && !LoadScenario(FullPath(commandLine.scenario), &scenario, &problem))
        return Fail(kScenarioInvalid, L"scenario %ls: %ls", commandLine.scenario.c_str(), problem.c_str());
    // The administration needs only the actions; an event run needs its events.
    const bool dispatch =
        !scenario.events.empty() || (commandLine.administrate && !scenario.actions.empty());
    // [action] sections alone make a dispatch scenario only together with --administrate;
    // otherwise such a scenario goes on as one of tasks.
    if (commandLine.administrate && !dispatch)
        return Fail(kBadArguments, L"--administrate needs a scenario with [events] or [action] sections");
    if ((commandLine.setup || commandLine.launch) && dispatch)
        return Fail(kBadArguments, commandLine.setup ? L"--setup needs a scenario of tasks, not one with [events]"
                                                     : L"--launch needs a scenario of tasks, not one with [events]");
    if (commandLine.details && dispatch)
        return Fail(kBadArguments, L"--details needs a scenario of tasks, not one with [events]");
    const Options options = WithScenarioClass(commandLine, dispatch);
    const bool taskScenario = !options.scenario.empty() && !dispatch;
    // Only an unattended run needs this check; --setup and --launch leave the dialog to a person.
    if (taskScenario && !options.setup && !options.launch && !CheckSetupsForRun(scenario, &problem))
        return Fail(kScenarioInvalid, L"scenario %ls: %ls", options.scenario.c_str(), problem.c_str());
    std::wstring dll, cad;
    int result = FindDll(options, dispatch, &dll);
    if (result != kSucceeded) return result;
    // Needs the DLL's path, so it follows FindDll. It changes the loaded scenario in place, and
    // the runs below see the filled values.
    if (taskScenario && !FillScriptResources(dll, &scenario, &problem))
        return Fail(kScriptResourceMissing, L"scenario %ls: %ls", options.scenario.c_str(), problem.c_str());
    // Only the unattended task run uses the CAD application; in the other runs `cad` stays empty
    // and a missing one does not matter.
    if (taskScenario && !options.setup && !options.launch) result = FindCad(options, &cad);
    if (result != kSucceeded) return result;

    // Declared before `installation`, so on every return the installation is destroyed first and
    // the apartment last.
    ComApartment apartment;
    if (FAILED(apartment.Result()))
        return Fail(kSetupFailed, L"CoInitializeEx failed: %ls", HresultText(apartment.Result()).c_str());
    // The parent process made the folder and removes it (RunFolder.h).
    const std::wstring base = GivenRunFolder();
    if (base.empty()) return Fail(kSetupFailed, L"no temporary folder was given to the run");
    std::wstring vaultRoot = base + L"\\Vault";
    // Fails when the folder already exists too, so each run needs a base folder without a Vault in
    // it.
    if (!CreateDirectoryW(vaultRoot.c_str(), nullptr))
        return Fail(kSetupFailed, L"cannot create the vault root %ls", vaultRoot.c_str());
    std::unique_ptr<standin::ClientInstallation> installation;
    HRESULT hr =
        standin::ClientInstallation::Install(base, standin::TypeLibBesideProgram(), &installation);
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot install the vault client: %ls", HresultText(hr).c_str());

    // The order matters: --administrate is tested before `dispatch`, which is true for it as well.
    // The checks above have ruled out --setup or --launch with a dispatch scenario, so what
    // reaches the `dispatch` test is a scenario with events, and the rest are unattended task
    // runs.
    if (options.scenario.empty()) return RunHooks(options, dll, vaultRoot);
    if (options.administrate) return RunAdministration(options, scenario, dll, vaultRoot);
    if (options.setup) return RunSetupForPerson(options, scenario, dll, vaultRoot);
    if (options.launch) return RunLaunchForPerson(options, scenario, dll, vaultRoot);
    if (dispatch) return RunEvents(options, scenario, dll, vaultRoot);
    return RunScenario(options, scenario, dll, cad, vaultRoot);
}

}  // namespace vaultsim
