// A scenario put into the vault stand-in: its vault seeded into the model, each task into a task
// instance's state, the task's selection turned into the command's item array.
#pragma once
#include <windows.h>

#include <string>

#include "RecordArrays.h"
#include "Scenario.h"
#include "TaskState.h"
#include "VaultModel.h"

namespace vaultsim {

// Card variables, workflows, folders, then files (content, versions, revisions, workflow states,
// card values), then references, which may name files seeded after the referring one, then
// users, serial-number generators and the dispatch add-in's actions (DispatchActions.h). False
// with *error set when the model refuses something.
bool SeedVault(const Scenario& scenario, standin::VaultModel& model, std::wstring* error);

// The task's name and values.
void SeedTask(const ScenarioTask& scenarioTask, standin::TaskInstanceState& task);

// One CmdDataItem per selection entry, as the client hands a launch its selected files and
// folders: files with kind 1, file id, folder id, path, configuration and latest version;
// folders with kind 2, folder id, parent folder id and path.
HRESULT BuildItems(const ScenarioTask& task, const standin::VaultModel& model,
                   standin::SafeArrayOwner* items);

// The local path of a vault path of the scenario.
std::wstring LocalPath(const standin::VaultModel& model, const std::wstring& vaultPath);

}  // namespace vaultsim
