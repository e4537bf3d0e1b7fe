// The command-line vault client: loads an add-in DLL through COM as the vault client does and
// calls it inside a temporary vault and client installation (the vault stand-in's).
//
// Both kinds of run begin alike: set up the temporary vault root and the client installation;
// register the DLL with regsvr32 /s; find the class id (from the ProgID or as given);
// CoCreateInstance it for IVdxAddIn5; DescribeAndRegister with the stand-in's vault and command
// manager, then print the description and the registrations.
//
// With --hook: HandleCommand for each hook asked for, printing the result and the record's out
// fields.
//
// With --scenario (ScenarioRun.h): the SCRIPT resources that the scenario's tasks name are read
// from the DLL, the scenario's vault is seeded before the add-in is created, the CAD application
// stand-in is registered for the run, and each of the scenario's tasks in turn is launched (hook
// 44) and run (hook 43) on its selection, with progress shown as it comes and a report of what
// the task left in the vault.
//
// With --scenario and --setup (ScenarioRun.h): the client's task setup dialog with the task
// add-in's pages on the scenario's first task, for a person, instead of the run.
//
// With --scenario of a scenario with [events] (EventRun.h): the dispatch add-in instead, no CAD
// application; the scenario's vault and actions are seeded before the add-in is created, then
// each event happens in the vault as the client makes it happen, calling the add-in's hooks.
//
// At the end the installation is removed; the temporary folder goes once the process that ran
// in it has ended (RunFolder.h). The first failure stops the
// run with a message on stderr and its exit code.
#pragma once
#include "CommandLine.h"

namespace vaultsim {

enum ExitCode : int {
    kSucceeded = 0,
    kBadArguments = 2,
    // 3 and 5 are what a program that aborts or crashes answers under Wine: not used here.
    kDllMissing = 10,
    kRegistrationFailed = 11,
    kClassNotRegistered = 12,
    kNoAddInInterface = 13,
    kDescribeFailed = 14,
    kHookFailed = 15,
    kSetupFailed = 16,
    kCreateFailed = 17,
    kScenarioInvalid = 18,
    kCadMissing = 19,
    kCadRegistrationFailed = 20,
    kLaunchCancelled = 21,
    kRunHookMissing = 22,
    kScriptResourceMissing = 23,
    kSetupStepFailed = 24,
    kSetupRefused = 25,
};

int Run(const Options& options);

}  // namespace vaultsim
