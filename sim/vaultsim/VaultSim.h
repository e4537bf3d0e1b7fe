// The command-line vault client: loads an add-in DLL through COM as the vault client does and
// calls it inside a temporary vault and client installation (the vault stand-in's).
//
// The run, in order: set up the temporary vault root and the client installation; register the
// DLL with regsvr32 /s; find the class id (from the ProgID or as given); CoCreateInstance it for
// IVdxAddIn5; DescribeAndRegister with the stand-in's vault and command manager, then print the
// description and the registrations; HandleCommand for each hook asked for, printing the result
// and the record's out fields; remove the installation and the temporary folder. The first
// failure stops the run with a message on stderr and its exit code.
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
};

int Run(const Options& options);

}  // namespace vaultsim
