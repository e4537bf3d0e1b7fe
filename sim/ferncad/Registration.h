// FERNCAD.EXE /regserver and /unregserver: the classes and the type library (ferncad.rgs), and
// the keys of an installed Fernhold 2024 that the controller reads (install.rgs).
#pragma once
#include <windows.h>

namespace ferncad {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace ferncad
