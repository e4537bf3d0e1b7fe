// Runs a macro file by its kind: a directive macro (DirectiveMacro.h), or else a VBA module whose
// main the macro engine (vba/Engine.h) runs, with the host's application object as
// Application.FernCad.
#pragma once

#include <string>

#include "MacroHost.h"

namespace ferncad::macro {

Outcome RunMacroFile(const std::wstring& path, Host& host);

}  // namespace ferncad::macro
