// The delay-load notification hook of Velmora.dll: Lexicore and Glimpane, the maker's libraries,
// are delay-loaded from the vault client's install folder.
#pragma once

#include <windows.h>
// delayimp.h needs the Windows types first.
#include <delayimp.h>

// Before the loader loads lexicore.dll or glimpane.dll (any case), loads it from the install
// folder and returns its handle; null for every other notification and library, and when there
// is no usable install folder or the load fails. Never loads a bare file name.
FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, PDelayLoadInfo info);
