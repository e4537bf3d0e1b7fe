// vaultsim.exe: the command-line vault client (VaultSim.h tells what a run does).
#include <cstdio>

#include "CommandLine.h"
#include "RunFolder.h"
#include "VaultSim.h"

int wmain(int argc, wchar_t** argv) {
    vaultsim::Options options;
    std::wstring error;
    if (!vaultsim::ParseCommandLine(argc, argv, &options, &error)) {
        fwprintf(stderr, L"vaultsim: %ls\n%ls", error.c_str(), vaultsim::kUsage);
        return vaultsim::kBadArguments;
    }
    // The work runs in a child process, so that its temporary folder can go once it has ended.
    if (vaultsim::GivenRunFolder().empty()) return vaultsim::RunInChildProcess();
    int result = vaultsim::Run(options);
    fflush(stdout);
    return result;
}
