// What one task of a scenario run left behind, printed after its run hook:
//     Outputs in the vault: 1
//       Converted\Bracket.pdf: version 1, checked in, comment "FERNHOLD Task Add-in"
//         Description = Bent bracket            the card values of the scenario's variables ("@")
//         references: Parts\Bracket.fhdprt
//         export record:                        an output that is the CAD application's record
//           exported: C:\...\Bracket.pdf         of its export (OutputFiles.h of sim/ferncad):
//           format: PDF                         each line of it
//     Other files in the vault folders: 1
//       Drawings\Frame.fhddrw.print.txt         for instance the CAD application's print record:
//         printer: Fernhold PDF                 each line of a UTF-8 text file
//     Task status: 7 (finished successfully), 0x00000000 (...), no message
//     Result files: 2                           the files the final status reports to the client
//       Converted\Bracket.pdf: version 1
//       Parts\Bracket.fhdprt: version 2
//     __selection_list: <sels>...</sels>
//     __output_list: <sels>...</sels>
//     Error log: C:\...\Logs\{...}.log
//       <each line of the log>
// Outputs are the files that the task added to the vault or gave a new version, the error log
// aside; other files are those that it wrote under the vault root beside the vault's files and
// the error log. Paths are relative to the vault root.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "Scenario.h"
#include "TaskState.h"
#include "VaultModel.h"
#include "WatchedTaskInstance.h"

namespace vaultsim {

// The vault before a task runs.
struct VaultSnapshot {
    std::map<long, long> versions;                 // the latest version of every vault file, by id
    std::map<std::wstring, ULONGLONG> localFiles;  // every file under the vault root: last write
};

VaultSnapshot TakeSnapshot(const standin::VaultModel& model);

// The task's error log as the task add-in names it: <vault root>\<ErrorLogPath>\<task GUID>.log,
// an absolute ErrorLogPath standing alone; empty when the task has no ErrorLogPath.
std::wstring ErrorLogPath(const standin::VaultModel& model, const standin::TaskInstanceState& task);

// The report, one line at a time to `print`.
void PrintReport(const standin::VaultModel& model, const VaultSnapshot& before, const Scenario& scenario,
                 const standin::TaskInstanceState& task, const LinePrinter& print);

}  // namespace vaultsim
