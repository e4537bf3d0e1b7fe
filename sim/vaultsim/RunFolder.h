// The temporary folder of a run: the client installation (the maker's libraries among it) and
// the vault. An add-in loads libraries from the client's install folder that stay loaded as long
// as its process lives, so the folder cannot go from inside the run. vaultsim therefore does its
// work in a child process of itself: the parent makes the folder, starts the child with the same
// command line, and once the child has ended, however it ended, removes the folder and answers
// the child's exit code.
#pragma once
#include <string>

namespace vaultsim {

// The child's run folder as the parent gave it; empty in the parent.
std::wstring GivenRunFolder();

// Gives `folder` to the runs that this process makes itself (a benchmark calling Run in its own
// process plays the parent's part); an empty folder takes it back.
bool GiveRunFolder(const std::wstring& folder);

// The parent's part; kSetupFailed when the folder cannot be made or the child cannot start.
int RunInChildProcess();

// Removes `folder` with all it holds, whatever the length of the paths under it, going on past
// what cannot be removed. True when it is gone.
bool RemoveTree(const std::wstring& folder);

}  // namespace vaultsim
