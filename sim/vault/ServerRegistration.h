// Registers servers the way the vault client's installer does: the system's regsvr32 in silent
// mode for an in-process server, the program itself with /regserver for a local server, each
// as a process of its own. vaultsim and the add-ins' registration tests use it.
#pragma once
#include <windows.h>

#include <string>

namespace standin {

// Runs `"<program>" <arguments>` and waits for it. *exitCode is the program's exit code; the
// HRESULT tells whether it could be run at all.
HRESULT RunToEnd(const std::wstring& program, const std::wstring& arguments, DWORD* exitCode);

// Runs "<system folder>\regsvr32.exe <switches> <dll>" (exit code 0 when regsvr32 succeeded).
// The switches are "/s" to register and "/u /s" to unregister.
HRESULT RunRegsvr32(const std::wstring& switches, const std::wstring& dll, DWORD* exitCode);

}  // namespace standin
