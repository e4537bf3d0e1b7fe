// A dispatch scenario's run (a scenario with [events]), after the temporary vault root and the
// client installation exist (VaultSim.h):
//  1. the vault is seeded: files, workflows, users, serial-number generators and the scenario's
//     actions in the add-in's dictionary (ScenarioVault.h, DispatchActions.h);
//  2. the dispatch add-in is registered, created and described, and what it registered printed;
//  3. each event in turn happens in the vault as the client makes it happen (the stand-in's host
//     events: the before-hook the add-in registered, the operation unless the add-in refused it,
//     the after-hook): "Event 2 (line 41): check out Projects\Hinge.fhdprt", then each hook
//     called with the cancel and refresh the add-in answered, each message box and run-time
//     prompt the add-in showed with its answer (the event's answers in order, else the default
//     button, PromptAnswers.h), the answers no prompt took, whether the add-in refused the
//     event, and each file of the event afterwards: who has it checked out, its state and its
//     version.
// A refused event, or one the vault does not allow, is a result, not a failure: once the add-in
// is described the run answers kSucceeded, whatever the events did.
#pragma once
#include <string>

#include "CommandLine.h"
#include "Scenario.h"

namespace vaultsim {

int RunEvents(const Options& options, const Scenario& scenario, const std::wstring& dll,
              const std::wstring& vaultRoot);

// The administration for a person (--administrate): the vault seeded as for the events, with the
// logged-in user an administrator, the add-in registered, created and described, then its menu
// command 100 on the shown client window, which opens the administration dialog; the steps of the
// scenario's [administrate] are done on it and the dialogs they open (AdministrationSteps.h), then
// the person goes on; message boxes wait for the person. Afterwards: "Administration: closed with OK" (the add-in asked for refresh
// 6) or "Administration: closed without OK", and the actions stored in the vault by name.
int RunAdministration(const Options& options, const Scenario& scenario, const std::wstring& dll,
                      const std::wstring& vaultRoot);

}  // namespace vaultsim
