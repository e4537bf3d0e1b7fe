// A scenario run, after the temporary vault root and the client installation exist (VaultSim.h):
//  1. the scenario's vault is seeded, its task values set in the task instance, its selection
//     made the command's item array;
//  2. the CAD application stand-in is registered (FERNCAD.EXE /regserver), so that the task
//     add-in can start it through COM; it is unregistered again at the end, however the run ends;
//  3. the task add-in is registered, created and described;
//  4. hook 44 launches the task on the items (an add-in without it leaves the items as they are)
//     and hook 43 runs it, both with the task instance of WatchedTaskInstance.h, which prints the
//     progress and the status sets as they come and plays the scenario's status answers;
//  5. the report of RunReport.h.
// The run answers kSucceeded when the run hook ran, whatever the task's status.
#pragma once
#include <string>

#include "CommandLine.h"
#include "Scenario.h"

namespace vaultsim {

int RunScenario(const Options& options, const Scenario& scenario, const std::wstring& dll,
                const std::wstring& cad, const std::wstring& vaultRoot);

}  // namespace vaultsim
