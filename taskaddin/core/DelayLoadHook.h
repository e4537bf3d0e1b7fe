// The delay-load notification hook of Velmora.dll: Lexicore and Glimpane, the maker's libraries,
// are delay-loaded from the vault client's install folder.
#pragma once

#include <windows.h>
// delayimp.h needs the Windows types first.
#include <delayimp.h>

// Before the loader loads lexicore.dll or glimpane.dll (any case), loads it from the install
// folder and returns its handle; null (default processing) for every other notification and
// library. When there is no usable install folder or the load fails, raises the delay-load
// support's own failure (VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), with the
// load information as its argument) instead of letting it load the bare file name.
FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, PDelayLoadInfo info);
