// What a scenario run left behind, printed after the run hook:
//     Outputs in the vault: 1
//       Converted\Bracket.pdf: version 1, checked in, comment "FERNHOLD Task Add-in"
//         Description = Bent bracket            the card values of the scenario's variables ("@")
//         references: Parts\Bracket.fhdprt
//     Task status: 7 (finished successfully), 0x00000000 (...), no message
//     __selection_list: <sels>...</sels>
//     __output_list: <sels>...</sels>
//     Error log: C:\...\Logs\{...}.log
//       <each line of the log>
// Outputs are the files that the run added to the vault or gave a new version, the error log
// aside; paths are vault paths.
#pragma once
#include <map>
#include <string>

#include "Scenario.h"
#include "TaskState.h"
#include "VaultModel.h"
#include "WatchedTaskInstance.h"

namespace vaultsim {

// The latest version of every vault file, by file id.
using VaultSnapshot = std::map<long, long>;

VaultSnapshot TakeSnapshot(const standin::VaultModel& model);

// The task's error log as the task add-in names it: <vault root>\<ErrorLogPath>\<task GUID>.log,
// an absolute ErrorLogPath standing alone; empty when the task has no ErrorLogPath.
std::wstring ErrorLogPath(const standin::VaultModel& model, const standin::TaskInstanceState& task);

// The report, one line at a time to `print`.
void PrintReport(const standin::VaultModel& model, const VaultSnapshot& before, const Scenario& scenario,
                 const standin::TaskInstanceState& task, const LinePrinter& print);

}  // namespace vaultsim
