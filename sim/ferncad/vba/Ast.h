// The compiled module: procedures as trees of statements and expressions, every name bound to
// what it means when the module compiled.
#pragma once

#include <windows.h>
#include <comutil.h>

#include <memory>
#include <string>
#include <vector>

#include "Values.h"

namespace ferncad::vba {

struct Procedure;

// What a name stands for.
enum class NameKind {
    Unresolved,
    Local,      // slot of the running procedure
    Module,     // module variable
    Constant,   // module or local constant, its value in `constant`
    Procedure,  // a Sub or Function of the module
    Declared,   // a Declare'd DLL function, its index in `index`
    Builtin,    // a built-in function, its id in `index`
    Err,
    Application,
};

struct Expression;
using ExpressionPtr = std::unique_ptr<Expression>;

enum class ExpressionKind { Literal, Name, Member, Call, Paren, Unary, Binary };

struct Expression {
    ExpressionKind kind = ExpressionKind::Literal;
    int line = 0;
    _variant_t literal;
    std::wstring name;  // Name and Member
    NameKind binding = NameKind::Unresolved;
    int index = -1;
    Procedure* procedure = nullptr;
    const _variant_t* constant = nullptr;
    ExpressionPtr target;              // Member: object; Call: callee; Paren, Unary: operand; Binary: left
    ExpressionPtr right;               // Binary
    std::vector<ExpressionPtr> args;   // Call; an empty entry is an omitted argument
    BinaryOp op = BinaryOp::Add;
    wchar_t unary = L'-';              // '-' or 'N' (Not)
};

struct Statement;
using Block = std::vector<std::unique_ptr<Statement>>;

enum class StatementKind {
    Assign, SetAssign, Call, If, Select, For, ForEach, DoLoop, Exit, OnErrorGoTo, OnErrorResumeNext,
    OnErrorGoToZero, Label, ReDim, Open, Print, Close, Dim
};

struct CaseClause {
    std::vector<ExpressionPtr> values;  // empty: Case Else
    Block body;
};

struct Statement {
    StatementKind kind;
    int line = 0;
    ExpressionPtr target;     // Assign/Set target, Call expression, For variable, ReDim array, file number
    ExpressionPtr value;      // Assign value, If/Select/Do condition, For start, ForEach collection, path
    ExpressionPtr limit;      // For end
    ExpressionPtr step;       // For step
    std::vector<ExpressionPtr> items;  // Print items, ReDim bounds
    std::vector<std::pair<ExpressionPtr, Block>> branches;  // If: condition (null for Else) and block
    std::vector<CaseClause> cases;
    Block body;
    bool flag = false;        // ReDim Preserve; Do: condition is Until; Do: condition after Loop
    std::wstring label;       // Exit: "sub", "function", "for", "do"; labels
    int labelIndex = -1;      // OnErrorGoTo: statement index in the procedure body
    int slot = -1;            // Dim: the local slot to reset
};

// A variable's declared type: VT_VARIANT, VT_I2, VT_I4, VT_I8, VT_R8, VT_BOOL, VT_BSTR, VT_DISPATCH.
struct Declaration {
    std::wstring name;
    VARTYPE type = VT_VARIANT;
    bool isArray = false;  // Dim a(n): a fixed array of `type`
    long upperBound = -1;  // of a fixed array
    int line = 0;
};

struct Parameter {
    std::wstring name;
    VARTYPE type = VT_VARIANT;
    bool byRef = true;
    bool optional = false;
    _variant_t defaultValue;
};

struct Procedure {
    std::wstring name;
    bool isFunction = false;
    VARTYPE returnType = VT_VARIANT;
    std::vector<Parameter> parameters;
    std::vector<Declaration> locals;  // parameters first (same order), then Dims, then the result
    std::vector<std::unique_ptr<_variant_t>> constants;
    Block body;
    int resultSlot = -1;
    int line = 0;
};

struct DeclaredFunction {
    std::wstring name;
    std::wstring library;
    size_t parameterCount = 0;
    VARTYPE returnType = VT_I4;
};

struct Module {
    std::vector<Declaration> variables;
    std::vector<std::unique_ptr<_variant_t>> constants;
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<DeclaredFunction> declared;

    Procedure* Find(const std::wstring& name) const;
};

}  // namespace ferncad::vba
