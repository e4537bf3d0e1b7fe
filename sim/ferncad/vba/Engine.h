// The macro engine's entry: compiles a VBA module and runs one of its procedures.
#pragma once

#include <windows.h>

#include <string>

namespace ferncad::vba {

struct RunResult {
    enum class Status { Ran, CompileError, NoProcedure, RuntimeError } status = Status::Ran;
    int line = 0;            // of the compile or runtime error
    long errorNumber = 0;    // runtime error
    std::wstring message;    // compile error reason or runtime error description
};

RunResult RunModule(const std::wstring& text, const std::wstring& procedure, IDispatch* application);

}  // namespace ferncad::vba
