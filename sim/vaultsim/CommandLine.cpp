/*
 * Turns the program's arguments into an Options and refuses combinations that no run can serve.
 * ParseCommandLine walks the arguments once: it sets a flag for a bare switch and hands the other
 * options to Take with the argument that follows. Only when the last one is read does it check the
 * whole, with CheckScenarioRun or CheckHookRun depending on whether a scenario folder was given,
 * so the order of the options matters only among the --hook values. The first problem ends the
 * work with its text in *error, and the options then hold whatever was read so far.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cwchar>

namespace vaultsim {

// A const array at namespace scope is private to its file by default; the extern declaration in
// CommandLine.h, seen before this line, is what lets other files link to it.
const wchar_t kUsage[] =
    L"usage: vaultsim.exe --dll <path> (--progid <ProgID> | --clsid <{class id}>) [--text <text>] [--hook "
    L"<n>]...\n"
    L"  Registers the add-in DLL, creates it as the vault client does, describes it and calls the hooks\n"
    L"  in the order given, in a temporary vault and client installation.\n"
    L"usage: vaultsim.exe --scenario <folder> [--dll <Velmora.dll>] [--cad <FERNCAD.EXE>]\n"
    L"  Seeds the vault of the scenario folder's scenario.ini, registers the CAD application, then\n"
    L"  launches and runs each of the scenario's tasks on its selection with the task add-in and\n"
    L"  reports what it did.\n"
    L"usage: vaultsim.exe --scenario <folder with [events]> [--dll <Dispatch.dll>]\n"
    L"  Seeds the vault and the dispatch add-in's actions, registers and describes the add-in, then\n"
    L"  makes each event happen in the vault as the client does, calling the add-in's hooks, and\n"
    L"  shows what the add-in answered and the files afterwards.\n"
    L"usage: vaultsim.exe --scenario <folder with [events] or [action]> [--dll <Dispatch.dll>] "
    L"--administrate\n"
    L"  Seeds the vault as for the events, with the logged-in user an administrator, then opens the\n"
    L"  dispatch add-in's administration of actions in a visible client window for a person to use\n"
    L"  (message boxes wait for their answer), and shows whether it closed with OK and the stored\n"
    L"  actions afterwards.\n"
    L"usage: vaultsim.exe --scenario <folder> [--dll <Velmora.dll>] --setup\n"
    L"  Seeds the vault, registers and describes the task add-in, then opens the client's task setup\n"
    L"  dialog with the add-in's pages on the scenario's first task in a visible client window for a\n"
    L"  person to use (after the steps of a [setup] that ends without ok or cancel), and shows how it\n"
    L"  closed and the task values stored afterwards.\n"
    L"usage: vaultsim.exe --scenario <folder> [--dll <Velmora.dll>] [--cad <FERNCAD.EXE>] --details\n"
    L"  Runs the scenario's tasks as without --details, and after each task's report opens the client's\n"
    L"  details view of the task with the add-in's details page in a visible client window for a\n"
    L"  person, printing what the page lists; the run goes on once the person closes it.\n"
    L"usage: vaultsim.exe --scenario <folder> [--dll <Velmora.dll>] --launch\n"
    L"  Seeds the vault, registers and describes the task add-in, then launches the scenario's first\n"
    L"  task as the client does in a visible client window, its dialogs (the file selection of a task\n"
    L"  without [selection], the conversion settings offered at launch) for a person to use after the\n"
    L"  steps of its [launch], and shows what the launch gave and the task values afterwards; the task\n"
    L"  does not run.\n";

namespace {

// The number must fill the whole text: "41" gives 41, "41x" stops at the x and is refused, and a
// text without digits leaves end at its start. *hook is written only on success.
bool ParseHook(const wchar_t* text, long* hook) {
    wchar_t* end = nullptr;
    // wcstol tells of a number out of range through errno and does not clear it on success, so an
    // error left from an earlier call would refuse a good number.
    errno = 0;
    long value = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || errno != 0) return false;
    *hook = value;
    return true;
}

// The options that take a value. A name added here needs its own branch in Take, whose last branch
// reads the value of any name left over as a hook number.
bool IsOption(const std::wstring& name) {
    for (const wchar_t* known :
         {L"--scenario", L"--dll", L"--cad", L"--progid", L"--clsid", L"--text", L"--hook"})
        if (name == known) return true;
    return false;
}

// A repeated option overwrites the earlier value, while each --hook adds to the list. The name
// must have passed IsOption.
bool Take(const std::wstring& name, const wchar_t* value, Options* options, std::wstring* error) {
    if (name == L"--scenario") {
        options->scenario = value;
    } else if (name == L"--dll") {
        options->dll = value;
    } else if (name == L"--cad") {
        options->cad = value;
    } else if (name == L"--progid") {
        options->progId = value;
    } else if (name == L"--clsid") {
        options->clsid = value;
    } else if (name == L"--text") {
        // An optional, so that an empty text still counts as given, which CheckScenarioRun relies
        // on.
        options->text = value;
    } else {
        long hook = 0;
        if (!ParseHook(value, &hook)) {
            *error = L"--hook needs a number: " + std::wstring(value);
            return false;
        }
        options->hooks.push_back(hook);
    }
    return true;
}

bool CheckScenarioRun(const Options& options, std::wstring* error) {
    if (!options.hooks.empty() || options.text) {
        *error = L"--hook and --text do not go with --scenario";
        return false;
    }
    // Giving neither is allowed here, unlike in CheckHookRun.
    if (!options.progId.empty() && !options.clsid.empty()) {
        *error = L"give either --progid or --clsid";
        return false;
    }
    // Each flag adds 0 or 1, so --setup with --launch makes 2 and is refused.
    if (options.administrate + options.setup + options.launch > 1) {
        *error = L"give one of --administrate, --setup and --launch";
        return false;
    }
    if (options.details && (options.administrate || options.setup || options.launch)) {
        *error = L"--details goes with none of --administrate, --setup and --launch";
        return false;
    }
    return true;
}

bool CheckHookRun(const Options& options, std::wstring* error) {
    if (options.dll.empty()) {
        *error = L"--dll is missing";
        return false;
    }
    if (!options.cad.empty()) {
        *error = L"--cad goes with --scenario";
        return false;
    }
    // With several of these switches given, the message names one: --setup before --launch,
    // --launch before --details.
    if (options.administrate || options.setup || options.launch || options.details) {
        *error = options.setup     ? L"--setup goes with --scenario"
                 : options.launch  ? L"--launch goes with --scenario"
                 : options.details ? L"--details goes with --scenario"
                                   : L"--administrate goes with --scenario";
        return false;
    }
    // The two sides are equal when both are empty and when both are filled, so this one test
    // demands exactly one of them.
    if (options.progId.empty() == options.clsid.empty()) {
        *error = L"give either --progid or --clsid";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, wchar_t** argv, Options* options, std::wstring* error) {
    *options = Options{};
    for (int i = 1; i < argc; ++i) {
        std::wstring name = argv[i];
        // The switches without a value. The nested choice yields the flag itself, not a copy, so
        // the assignment behind it sets the member in *options.
        if (name == L"--administrate" || name == L"--setup" || name == L"--launch" || name == L"--details") {
            (name == L"--setup"    ? options->setup
             : name == L"--launch" ? options->launch
             : name == L"--details" ? options->details
                                    : options->administrate) = true;
            continue;
        }
        if (!IsOption(name)) {
            *error = L"unknown argument: " + name;
            return false;
        }
        // Tested before Take's argument moves i on. The next argument is the value whatever it
        // looks like: "--dll --setup" makes "--setup" the DLL's path.
        if (i + 1 >= argc) {
            *error = name + L" needs a value";
            return false;
        }
        if (!Take(name, argv[++i], options, error)) return false;
    }
    return options->scenario.empty() ? CheckHookRun(*options, error) : CheckScenarioRun(*options, error);
}

}  // namespace vaultsim
