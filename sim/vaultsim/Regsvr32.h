// Registers an in-process server the way the vault client's installer does: the system's
// regsvr32 in silent mode, as a process of its own.
#pragma once
#include <windows.h>

#include <string>

namespace vaultsim {

// Runs "<system folder>\regsvr32.exe /s <dll>" and waits for it. *exitCode is regsvr32's exit
// code (0 when the DLL registered); the HRESULT tells whether regsvr32 could be run at all.
HRESULT RunRegsvr32(const std::wstring& dll, DWORD* exitCode);

}  // namespace vaultsim
