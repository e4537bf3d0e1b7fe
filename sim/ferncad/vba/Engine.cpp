#include "Engine.h"

#include "Interpreter.h"
#include "Parser.h"

namespace ferncad::vba {

RunResult RunModule(const std::wstring& text, const std::wstring& procedure, IDispatch* application) {
    RunResult result;
    std::unique_ptr<Module> module;
    try {
        module = Compile(text);
    } catch (const CompileError& error) {
        result.status = RunResult::Status::CompileError;
        result.line = error.line;
        result.message = error.reason;
        return result;
    }
    const Procedure* entry = module->Find(procedure);
    if (!entry || !entry->parameters.empty()) {
        result.status = RunResult::Status::NoProcedure;
        return result;
    }
    try {
        Interpreter interpreter(*module, application);
        interpreter.Call(procedure);
    } catch (const RuntimeError& error) {
        result.status = RunResult::Status::RuntimeError;
        result.line = error.line;
        result.errorNumber = error.number;
        result.message = error.description;
    }
    return result;
}

}  // namespace ferncad::vba
