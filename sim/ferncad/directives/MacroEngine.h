// Runs a macro file by its kind. Only directive macros (DirectiveMacro.h) are known; any other
// file fails as a macro engine fails a project it cannot load.
#pragma once

#include <string>

#include "MacroHost.h"

namespace ferncad::macro {

Outcome RunMacroFile(const std::wstring& path, Host& host);

}  // namespace ferncad::macro
