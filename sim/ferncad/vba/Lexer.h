// The macro engine's tokens: a module's text after conditional compilation, with line
// continuations joined and comments dropped.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ferncad::vba {

// A module that leaves the language subset; the whole module does not run.
struct CompileError {
    int line = 0;
    std::wstring reason;
};

enum class TokenKind { Identifier, Number, String, Symbol, LineEnd, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::wstring text;    // identifier as written, symbol, or the string literal's value
    double number = 0;    // Number: its value
    bool integer = true;  // Number: written without a decimal point or exponent
    bool spaceBefore = false;
    int line = 0;
};

// Splits the module into tokens. `#If`, `#ElseIf`, `#Else` and `#End If` choose lines with VBA7
// and Win64 true. Raises CompileError.
std::vector<Token> Tokenize(const std::wstring& text);

}  // namespace ferncad::vba
