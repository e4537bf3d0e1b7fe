// A scenario run, after the temporary vault root and the client installation exist (VaultSim.h)
// and the SCRIPT resources the tasks name were read from the add-in (ScriptResource.h):
//  1. the scenario's vault is seeded;
//  2. the CAD application stand-in is registered (FERNCAD.EXE /regserver), so that the task
//     add-in can start it through COM; it is unregistered again at the end, however the run ends;
//  3. the task add-in is registered, created and described, once for all tasks;
//  4. then each task in turn, on the vault as the tasks before it left it: "Task 1 of 2: <name>";
//     a task with a [setup] is set up first through the add-in's pages (SetupRun.h), and after
//     its OK the values the pages stored are the task's; a task instance of its own gets its
//     values, its selection becomes the command's item array; the client's launch (LaunchRun.h) calls
//     hooks 44 and 45 on it, its dialogs answered by the task's [launch], and a launch that queues the
//     task hands hook 43 the items as hook 44 left them, with the task instance of WatchedTaskInstance.h,
//     which prints the progress and the status sets as they come and plays the task's status answers;
//     then the report of RunReport.h for that task; with --details, then the client's details view
//     of the task for a person (DetailsRun.h). A cancelled launch ends the run.
// The first failure ends the run. It answers kSucceeded when every task's run hook ran,
// whatever the tasks' status.
#pragma once
#include <string>

#include "CommandLine.h"
#include "Scenario.h"

namespace vaultsim {

int RunScenario(const Options& options, const Scenario& scenario, const std::wstring& dll,
                const std::wstring& cad, const std::wstring& vaultRoot);

// The setup for a person (--setup): the scenario's vault seeded, the task add-in registered, created
// and described, then the client's task setup dialog on the scenario's first task over the shown
// client window (SetupRun.h), with no CAD application; afterwards how it closed and the stored
// task values.
int RunSetupForPerson(const Options& options, const Scenario& scenario, const std::wstring& dll,
                      const std::wstring& vaultRoot);

}  // namespace vaultsim

namespace vaultsim {

// The launch for a person (--launch): the scenario's vault seeded, the task add-in registered,
// created and described, then the client's launch of the scenario's first task over the shown
// client window, with no CAD application and no run: the steps of its [launch] as far as they go,
// the dialogs then the person's (LaunchRun.h); afterwards what the launch gave and the task values.
int RunLaunchForPerson(const Options& options, const Scenario& scenario, const std::wstring& dll,
                       const std::wstring& vaultRoot);

}  // namespace vaultsim
