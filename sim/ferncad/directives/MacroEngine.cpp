/*
 * Turns a macro file into an Outcome by loading its text and handing it to one of two runners:
 * RunDirectives when the text passes the directive test, the VBA engine for everything else.
 */
#include "MacroEngine.h"

#include <windows.h>

#include "DirectiveMacro.h"
#include "RunLog.h"
#include "TextFiles.h"
#include "vba/Engine.h"

namespace ferncad::macro {

Outcome RunMacroFile(const std::wstring& path, Host& host) {
    std::wstring text;
    // Macro files are written in the ANSI code page.
    if (FAILED(ReadTextFile(path, CP_ACP, text))) return Outcome{false, kOpenFailed};
    if (IsDirectiveMacro(text)) return RunDirectives(text, host);

    // Outcome holds only a flag and a code, so the line and message of a VBA failure survive only
    // in the record.
    vba::RunResult result = vba::RunModule(text, L"main", host.ApplicationObject());
    switch (result.status) {
        case vba::RunResult::Status::Ran: return Outcome{true, kNoError};
        case vba::RunResult::Status::CompileError:
            Record(L"macro " + path + L": compile error at line " + std::to_wstring(result.line) + L": " + result.message);
            return Outcome{false, kCompileError};
        case vba::RunResult::Status::NoProcedure:
            Record(L"macro " + path + L": no procedure main");
            return Outcome{false, kInvalidProcedureName};
        case vba::RunResult::Status::RuntimeError:
            Record(L"macro " + path + L": runtime error at line " + std::to_wstring(result.line) + L": " +
                   std::to_wstring(result.errorNumber) + L" " + result.message);
            return Outcome{false, kUnhandledException};
    }
    // Reached only by a status outside the cases above, so that every path returns an Outcome.
    return Outcome{false, kUnhandledException};
}

}  // namespace ferncad::macro
