// The application's main frame window, "Fernhold CAD". Closing it ends the application.
#pragma once

#include "Win32.h"

namespace ferncad {

inline constexpr const wchar_t* kFrameTitle = L"Fernhold CAD";

UniqueWindow CreateMainFrame();

}  // namespace ferncad
