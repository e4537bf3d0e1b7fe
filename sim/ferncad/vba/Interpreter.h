// Runs a compiled module: module variables live as long as the interpreter, each procedure call
// has its own frame. The CAD application is reached only through IDispatch.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ast.h"
#include "Win32.h"

namespace ferncad::vba {

struct Variable {
    _variant_t value;
    VARTYPE type = VT_VARIANT;  // declared type; of the elements for a fixed array
    bool fixedArray = false;
};

class Interpreter {
  public:
    // `application` is what Application.FernCad gives; it may be null.
    Interpreter(const Module& module, IDispatch* application);
    ~Interpreter();

    // Runs the procedure with by-value arguments and returns a Function's result. Raises the
    // untrapped RuntimeError.
    _variant_t Call(const std::wstring& procedure, const std::vector<_variant_t>& args = {});

  private:
    struct Frame;
    enum class Flow { Normal, ExitProcedure, ExitFor, ExitDo };

    _variant_t Invoke(const Procedure& procedure, std::vector<Variable*> args);
    void RunBody(const Procedure& procedure, Frame& frame);
    Flow RunBlock(const Block& block, Frame& frame);
    Flow Execute(const Statement& s, Frame& frame);
    Flow ExecuteIf(const Statement& s, Frame& frame);
    Flow ExecuteSelect(const Statement& s, Frame& frame);
    Flow ExecuteFor(const Statement& s, Frame& frame);
    Flow ExecuteForEach(const Statement& s, Frame& frame);
    Flow ExecuteDo(const Statement& s, Frame& frame);
    void ExecuteReDim(const Statement& s, Frame& frame);
    void ExecuteOpen(const Statement& s, Frame& frame);
    void ExecutePrint(const Statement& s, Frame& frame);
    void ExecuteClose(const Statement& s, Frame& frame);

    _variant_t Evaluate(const Expression& e, Frame& frame);
    _variant_t EvaluateCall(const Expression& call, Frame& frame, bool asStatement);
    _variant_t EvaluateMember(const Expression& member, const std::vector<ExpressionPtr>* args, Frame& frame);
    _variant_t CallProcedure(const Procedure& p, const std::vector<ExpressionPtr>& args, Frame& frame);
    _variant_t CallBuiltin(int id, const std::vector<ExpressionPtr>& args, Frame& frame);
    _variant_t CallDeclared(const DeclaredFunction& f, const std::vector<ExpressionPtr>& args, Frame& frame);
    _variant_t ErrMember(const std::wstring& name, const std::vector<ExpressionPtr>* args, Frame& frame);
    _variant_t Index(const VARIANT& callee, const std::vector<ExpressionPtr>& args, Frame& frame);
    std::vector<_variant_t> ComArguments(const std::vector<ExpressionPtr>& args, Frame& frame);
    void Assign(const Expression& target, const _variant_t& value, bool isSet, Frame& frame);
    void Store(Variable& variable, const _variant_t& value, bool isSet);
    Variable* Reference(const Expression& e, Frame& frame);
    _variant_t LetValue(const _variant_t& value);

    const Module& module_;
    DispatchPtr application_;
    std::vector<Variable> moduleVariables_;
    long errNumber_ = 0;
    std::wstring errDescription_;
    std::map<long, UniqueHandle> files_;
    std::map<std::wstring, std::shared_ptr<void>> libraries_;  // freed by FreeLibrary
};

}  // namespace ferncad::vba
