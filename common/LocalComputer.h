// Whether a computer name, as the vault records who has a file checked out where, names this
// computer.
#pragma once

// True when the name equals this computer's name, ignoring case. This computer's name is read
// once per process (GetComputerNameW) and kept; when it cannot be read no name is this
// computer's. An empty name never is.
bool IsLocalComputerName(const wchar_t* name);
