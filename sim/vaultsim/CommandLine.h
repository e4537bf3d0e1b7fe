// vaultsim's command line, in one of two forms:
//     vaultsim.exe --dll <path> (--progid <ProgID> | --clsid <{class id}>) [--text <text>] [--hook <n>]...
//     vaultsim.exe --scenario <folder> [--dll <path>] [--cad <FERNCAD.EXE>] [--progid <ProgID> | --clsid
//     <{id}>] [--administrate | --setup | --launch | --details]
// --hook may be given several times; the hooks are called in that order. --text is the command
// record's text of every hook call (the caption of the pressed button for hooks 41 and 45).
// A scenario run takes the task add-in (ProgID Velmora.Velmora) and the CAD application
// stand-in from beside vaultsim.exe or from the build tree it sits in, unless told otherwise; a
// scenario with [events] takes the dispatch add-in (ProgID Omvar.OmvarAddIn) and no CAD
// application. --administrate, for a dispatch scenario only, opens the add-in's administration for
// a person instead of making the events happen. --setup, for a task scenario, opens the client's
// task setup dialog with the task add-in's pages on the first task for a person instead of
// running the tasks, starting them where the steps of a [setup] without ok or cancel end; --launch
// likewise launches the first task for a person, after the steps of its [launch], and runs nothing.
// --details, for a task scenario, runs the tasks and after each task's report opens the client's
// details view of it for a person (DetailsRun.h).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vaultsim {

inline constexpr wchar_t kTaskAddInProgId[] = L"Velmora.Velmora";
inline constexpr wchar_t kDispatchAddInProgId[] = L"Omvar.OmvarAddIn";

struct Options {
    std::wstring scenario;  // the scenario folder; empty for a run of hooks
    std::wstring dll;       // empty in a scenario run: the task add-in of the build
    std::wstring cad;       // scenario runs only; empty: the CAD stand-in of the build
    std::wstring progId;    // one of progId and clsid is set (a scenario run: neither, for its add-in's)
    std::wstring clsid;
    std::optional<std::wstring> text;
    std::vector<long> hooks;
    bool administrate = false;
    bool setup = false;
    bool details = false;
    bool launch = false;
};

// Fills options, or answers false with what is wrong in *error.
bool ParseCommandLine(int argc, wchar_t** argv, Options* options, std::wstring* error);

extern const wchar_t kUsage[];

}  // namespace vaultsim
