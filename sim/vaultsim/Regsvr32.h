// Registers servers the way the vault client's installer does: the system's regsvr32 in silent
// mode for an in-process server, the program itself with /regserver for a local server, each
// as a process of its own.
#pragma once
#include <windows.h>

#include <string>

namespace vaultsim {

// Runs `"<program>" <arguments>` and waits for it. *exitCode is the program's exit code; the
// HRESULT tells whether it could be run at all.
HRESULT RunToEnd(const std::wstring& program, const std::wstring& arguments, DWORD* exitCode);

// Runs "<system folder>\regsvr32.exe /s <dll>" (exit code 0 when the DLL registered).
HRESULT RunRegsvr32(const std::wstring& dll, DWORD* exitCode);

}  // namespace vaultsim
