// The delay-load notification hook of the add-ins: the maker's libraries (Lexicore, Glimpane,
// Alertine) are delay-loaded from the vault client's install folder, never from the search path.
//
// MakerLibraries.cpp installs it (PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotifyHook), beside
// the checks that guard every delay-loaded call.
#pragma once

#include <windows.h>
// delayimp.h needs the Windows types first.
#include <delayimp.h>

// Before the loader loads lexicore.dll, glimpane.dll or alertine.dll (any case), loads it from
// the install folder and returns its handle; null (default processing) for every other
// notification and library. When there is no usable install folder or the load fails, raises
// the delay-load support's own failure (VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND),
// with the load information as its argument) instead of letting it load the bare file name.
FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, PDelayLoadInfo info);

// One of the maker's libraries (requested as the hook sees it, any case) loaded from the install
// folder, or null: for another name, without a usable install folder, or when the load fails.
// Raises nothing, so that a caller can find out beforehand whether a delay-loaded call can work.
// The caller owns the reference it gets.
HMODULE LoadMakerLibrary(LPCSTR requested);
