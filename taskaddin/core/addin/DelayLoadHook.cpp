// Velmora.dll's delay-load support asks the add-ins' hook first (declared extern "C" by
// delayimp.h); this file is always linked into the DLL.
#include "DelayLoadHook.h"

PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotifyHook;
