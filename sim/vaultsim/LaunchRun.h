// A task launched in the client (sim/vault TaskLaunchDialog.h) with the task add-in, before it
// runs or for a person (--launch):
//  1. hook 44 on the task's instance and its selection (the command's items); the dialogs that
//     come up during the launch are answered one after the other by the steps of its [launch]
//     (Scenario.h), each by its group of steps up to an ok or cancel, from the dialog's own
//     message loop, with the messages a person's actions send: the task add-in's file selection
//     dialog (Add Folder and Add Files answer the client's folder and file browsers they open),
//     its print launch dialog, and the client's launch dialog with the page the add-in offers.
//     Every step is printed: "Launch line 52: add folder = Parts".
//     In a run, a message box or dialog a step opens gets its default button and is printed, a
//     launch dialog that no steps are left for gets OK, and one whose steps cannot be done, or
//     that stays open after its OK (refused), Cancel. For a person, the steps are done as far as they go,
//     and the dialog they stop on, like every box and dialog after it, is theirs.
//  2. "Launch: hook 44 0x00000000 (...), cancel 0, page "Conversion Settings"" (or "no page");
//  3. each press of the launch dialog's OK or Cancel: "Launch: OK: hook 45 0x00000000 (...),
//     cancel 0 -> closed";
//  4. "Launch: the task is queued with 2 items:" and the items ("  file C:\...\Bracket.fhdprt",
//     "  folder C:\...\Parts"), or "Launch: cancelled, no task is queued".
#pragma once
#include <windows.h>

#include <memory>

#include "AddIn.h"
#include "RecordArrays.h"
#include "Scenario.h"
#include "SetupRun.h"
#include "TaskState.h"

namespace vaultsim {

// kSucceeded when the launch ended as the steps (or the person) chose, *queued telling whether
// the task then runs; kHookFailed when hook 44 failed; kSetupStepFailed when a step could not be
// done. `items` holds the command's items as hook 44 left them.
int LaunchTask(const ScenarioTask& task, const Client& client, IVdxAddIn5* addIn, HWND owner, bool scripted,
               const std::shared_ptr<standin::TaskInstanceState>& instance, standin::SafeArrayOwner& items,
               const PrintLine& print, bool* queued);

}  // namespace vaultsim
