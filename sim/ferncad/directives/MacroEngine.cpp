#include "MacroEngine.h"

#include <windows.h>

#include "DirectiveMacro.h"
#include "TextFiles.h"

namespace ferncad::macro {

Outcome RunMacroFile(const std::wstring& path, Host& host) {
    std::wstring text;
    // Macro files are written in the ANSI code page.
    if (FAILED(ReadTextFile(path, CP_ACP, text)) || !IsDirectiveMacro(text))
        return Outcome{false, kOpenFailed};
    return RunDirectives(text, host);
}

}  // namespace ferncad::macro
