// Compiles a module's text: tokens, statements, and the binding of every name (Option Explicit:
// a name that is not declared is a compile error).
#pragma once

#include <memory>
#include <string>

#include "Ast.h"
#include "Lexer.h"

namespace ferncad::vba {

// Raises CompileError.
std::unique_ptr<Module> Compile(const std::wstring& text);

// The built-in functions: their id for NameKind::Builtin, or -1.
int FindBuiltin(const std::wstring& name);
const wchar_t* BuiltinName(int id);

}  // namespace ferncad::vba
