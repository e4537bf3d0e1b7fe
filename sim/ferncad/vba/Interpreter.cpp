#include "Interpreter.h"

#include <cwctype>

#include "Builtins.h"
#include "Dispatch.h"

namespace ferncad::vba {

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

_variant_t FixedArray(VARTYPE elementType, long upperBound) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(upperBound + 1));
    if (!array) Raise(7);
    _variant_t element = DefaultValue(elementType);
    for (LONG i = 0; i <= upperBound; ++i) SafeArrayPutElement(array, &i, &element);
    _variant_t out;
    V_VT(&out) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&out) = array;
    return out;
}

Variable NewVariable(const Declaration& d) {
    Variable v;
    v.type = d.type;
    v.fixedArray = d.isArray;
    v.value = d.isArray ? FixedArray(d.type, d.upperBound) : DefaultValue(d.type);
    return v;
}

SAFEARRAY* ArrayOf(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    if (!(V_VT(&v) & VT_ARRAY)) return nullptr;
    return (V_VT(&v) & VT_BYREF) ? *V_ARRAYREF(&v) : V_ARRAY(&v);
}

// The one-dimensional array's element, as a VARIANT.
_variant_t Element(SAFEARRAY* array, LONG index) {
    if (SafeArrayGetDim(array) != 1) Raise(9);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(array, &type);
    _variant_t out;
    if (type == VT_VARIANT) {
        if (FAILED(SafeArrayGetElement(array, &index, &out))) Raise(9);
        return out;
    }
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    if (index < low || index > high) Raise(9);
    void* data = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(array, &index, &data))) Raise(9);
    // Arrays of other element types come back from objects; read them as their type.
    VARIANT view;
    VariantInit(&view);
    V_VT(&view) = static_cast<VARTYPE>(type | VT_BYREF);
    V_BYREF(&view) = data;
    if (FAILED(VariantCopyInd(&out, &view))) Raise(13);
    return out;
}

}  // namespace

struct Interpreter::Frame {
    std::vector<std::unique_ptr<Variable>> owned;
    std::vector<Variable*> slots;
    enum class OnError { None, GoTo, ResumeNext } onError = OnError::None;
    int handlerIndex = -1;
    bool inHandler = false;
    std::vector<_bstr_t> pinned;  // what StrPtr handed out, alive until the statement ends
};

Interpreter::Interpreter(const Module& module, IDispatch* application) : module_(module), application_(application) {
    for (const Declaration& d : module.variables) moduleVariables_.push_back(NewVariable(d));
}

Interpreter::~Interpreter() = default;

_variant_t Interpreter::Call(const std::wstring& name, const std::vector<_variant_t>& args) {
    const Procedure* procedure = module_.Find(name);
    if (!procedure) throw RuntimeError{35, L"Sub or Function not defined", 0};
    std::vector<std::unique_ptr<Variable>> values;
    std::vector<Variable*> refs;
    for (size_t i = 0; i < procedure->parameters.size(); ++i) {
        auto v = std::make_unique<Variable>();
        v->type = procedure->parameters[i].type;
        v->value = i < args.size() ? Coerce(args[i], v->type) : procedure->parameters[i].defaultValue;
        refs.push_back(v.get());
        values.push_back(std::move(v));
    }
    return Invoke(*procedure, refs);
}

_variant_t Interpreter::Invoke(const Procedure& procedure, std::vector<Variable*> args) {
    Frame frame;
    for (size_t i = 0; i < procedure.locals.size(); ++i) {
        if (i < args.size()) {
            frame.slots.push_back(args[i]);
            continue;
        }
        frame.owned.push_back(std::make_unique<Variable>(NewVariable(procedure.locals[i])));
        frame.slots.push_back(frame.owned.back().get());
    }
    RunBody(procedure, frame);
    return procedure.resultSlot >= 0 ? frame.slots[procedure.resultSlot]->value : _variant_t();
}

void Interpreter::RunBody(const Procedure& procedure, Frame& frame) {
    size_t i = 0;
    for (;;) {
        try {
            for (; i < procedure.body.size(); ++i) {
                Flow flow = Execute(*procedure.body[i], frame);
                frame.pinned.clear();
                if (flow == Flow::ExitProcedure) return;
            }
            return;
        } catch (RuntimeError& error) {
            frame.pinned.clear();
            if (error.line == 0) error.line = procedure.body[i]->line;
            if (frame.inHandler || frame.onError == Frame::OnError::None) throw;
            errNumber_ = error.number;
            errDescription_ = error.description;
            if (frame.onError == Frame::OnError::ResumeNext) {
                ++i;
            } else {
                frame.inHandler = true;
                i = static_cast<size_t>(frame.handlerIndex) + 1;
            }
        }
    }
}

Interpreter::Flow Interpreter::RunBlock(const Block& block, Frame& frame) {
    for (const auto& s : block) {
        try {
            Flow flow = Execute(*s, frame);
            frame.pinned.clear();
            if (flow != Flow::Normal) return flow;
        } catch (RuntimeError& error) {
            frame.pinned.clear();
            if (error.line == 0) error.line = s->line;
            if (frame.onError != Frame::OnError::ResumeNext || frame.inHandler) throw;
            errNumber_ = error.number;
            errDescription_ = error.description;
        }
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::Execute(const Statement& s, Frame& frame) {
    switch (s.kind) {
        case StatementKind::Assign: Assign(*s.target, Evaluate(*s.value, frame), false, frame); break;
        case StatementKind::SetAssign: Assign(*s.target, Evaluate(*s.value, frame), true, frame); break;
        case StatementKind::Call:
            if (s.target->kind == ExpressionKind::Call) EvaluateCall(*s.target, frame, true);
            else if (s.target->kind == ExpressionKind::Member) EvaluateMember(*s.target, nullptr, frame);
            else Evaluate(*s.target, frame);
            break;
        case StatementKind::If: return ExecuteIf(s, frame);
        case StatementKind::Select: return ExecuteSelect(s, frame);
        case StatementKind::For: return ExecuteFor(s, frame);
        case StatementKind::ForEach: return ExecuteForEach(s, frame);
        case StatementKind::DoLoop: return ExecuteDo(s, frame);
        case StatementKind::Exit:
            if (s.label == L"for") return Flow::ExitFor;
            if (s.label == L"do") return Flow::ExitDo;
            return Flow::ExitProcedure;
        case StatementKind::OnErrorGoTo:
            frame.onError = Frame::OnError::GoTo;
            frame.handlerIndex = s.labelIndex;
            errNumber_ = 0;
            errDescription_.clear();
            break;
        case StatementKind::OnErrorResumeNext:
            frame.onError = Frame::OnError::ResumeNext;
            errNumber_ = 0;
            errDescription_.clear();
            break;
        case StatementKind::OnErrorGoToZero:
            frame.onError = Frame::OnError::None;
            errNumber_ = 0;
            errDescription_.clear();
            break;
        case StatementKind::Label: case StatementKind::Dim: break;
        case StatementKind::ReDim: ExecuteReDim(s, frame); break;
        case StatementKind::Open: ExecuteOpen(s, frame); break;
        case StatementKind::Print: ExecutePrint(s, frame); break;
        case StatementKind::Close: ExecuteClose(s, frame); break;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecuteIf(const Statement& s, Frame& frame) {
    for (const auto& [condition, block] : s.branches)
        if (!condition || ToBool(Evaluate(*condition, frame))) return RunBlock(block, frame);
    return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecuteSelect(const Statement& s, Frame& frame) {
    _variant_t subject = Evaluate(*s.value, frame);
    for (const CaseClause& clause : s.cases) {
        bool matched = clause.values.empty();
        for (const auto& value : clause.values)
            if (!matched && ToBool(Binary(BinaryOp::Equal, subject, Evaluate(*value, frame)))) matched = true;
        if (matched) return RunBlock(clause.body, frame);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecuteFor(const Statement& s, Frame& frame) {
    Variable* counter = Reference(*s.target, frame);
    Store(*counter, Evaluate(*s.value, frame), false);
    _variant_t limit = Evaluate(*s.limit, frame);
    _variant_t step = s.step ? Evaluate(*s.step, frame) : _variant_t(static_cast<short>(1));
    bool down = ToDouble(step) < 0;
    for (;;) {
        const BinaryOp test = down ? BinaryOp::GreaterEqual : BinaryOp::LessEqual;
        if (!ToBool(Binary(test, counter->value, limit))) break;
        Flow flow = RunBlock(s.body, frame);
        if (flow == Flow::ExitFor) break;
        if (flow != Flow::Normal) return flow;
        Store(*counter, Binary(BinaryOp::Add, counter->value, step), false);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecuteForEach(const Statement& s, Frame& frame) {
    Variable* item = Reference(*s.target, frame);
    _variant_t collection = Evaluate(*s.value, frame);
    std::vector<_variant_t> items;
    if (SAFEARRAY* array = ArrayOf(collection)) {
        if (SafeArrayGetDim(array) != 1) Raise(5);
        LONG low = 0, high = -1;
        SafeArrayGetLBound(array, 1, &low);
        SafeArrayGetUBound(array, 1, &high);
        for (LONG i = low; i <= high; ++i) items.push_back(Element(array, i));
    } else if (IsObject(collection) && V_DISPATCH(&collection)) {
        items = Enumerate(V_DISPATCH(&collection));
    } else {
        Raise(IsObject(collection) ? 91 : 424);
    }
    for (const _variant_t& value : items) {
        Store(*item, value, IsObject(value));
        Flow flow = RunBlock(s.body, frame);
        if (flow == Flow::ExitFor) break;
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecuteDo(const Statement& s, Frame& frame) {
    bool after = s.label == L"after";
    auto holds = [&] {
        if (!s.value) return true;
        bool value = ToBool(Evaluate(*s.value, frame));
        return s.flag ? !value : value;
    };
    for (;;) {
        if (!after && !holds()) break;
        Flow flow = RunBlock(s.body, frame);
        if (flow == Flow::ExitDo) break;
        if (flow != Flow::Normal) return flow;
        if (after && !holds()) break;
    }
    return Flow::Normal;
}

void Interpreter::ExecuteReDim(const Statement& s, Frame& frame) {
    Variable* variable = Reference(*s.target, frame);
    if (variable->fixedArray) Raise(10);
    long upper = ToLong(Evaluate(*s.items[0], frame));
    if (upper < -1) Raise(9);
    SAFEARRAY* existing = ArrayOf(variable->value);
    if (s.flag && existing && SafeArrayGetDim(existing) == 1) {
        LONG low = 0;
        SafeArrayGetLBound(existing, 1, &low);
        SAFEARRAYBOUND bound{static_cast<ULONG>(upper - low + 1), low};
        if (FAILED(SafeArrayRedim(existing, &bound))) Raise(10);
        return;
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(upper + 1));
    if (!array) Raise(7);
    _variant_t value;
    V_VT(&value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&value) = array;
    variable->value = value;
}

void Interpreter::ExecuteOpen(const Statement& s, Frame& frame) {
    std::wstring path = ToText(Evaluate(*s.value, frame));
    long number = ToLong(Evaluate(*s.target, frame));
    if (number < 1 || number > 511) Raise(52);
    if (files_.count(number)) Raise(55);
    const bool output = s.flag;
    UniqueHandle file(CreateFileW(path.c_str(), output ? GENERIC_WRITE : FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, output ? CREATE_ALWAYS : OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Raise(GetLastError() == ERROR_PATH_NOT_FOUND ? 76 : 75);
    files_.emplace(number, std::move(file));
}

void Interpreter::ExecutePrint(const Statement& s, Frame& frame) {
    long number = ToLong(Evaluate(*s.target, frame));
    auto found = files_.find(number);
    if (found == files_.end()) Raise(52);
    std::wstring text;
    for (const auto& item : s.items) {
        if (!item) {
            text += L'\t';
            continue;
        }
        _variant_t value = Evaluate(*item, frame);
        text += V_VT(&value) == VT_NULL ? L"Null" : ToText(value);
    }
    text += L"\r\n";
    // Files hold the system's 8-bit text.
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    if (!WriteFile(found->second.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) Raise(75);
}

void Interpreter::ExecuteClose(const Statement& s, Frame& frame) {
    if (!s.target) {
        files_.clear();
        return;
    }
    files_.erase(ToLong(Evaluate(*s.target, frame)));
}

_variant_t Interpreter::Evaluate(const Expression& e, Frame& frame) {
    switch (e.kind) {
        case ExpressionKind::Literal: return e.literal;
        case ExpressionKind::Paren: return LetValue(Evaluate(*e.target, frame));
        case ExpressionKind::Unary: {
            _variant_t operand = LetValue(Evaluate(*e.target, frame));
            return e.unary == L'-' ? Negate(operand) : Not(operand);
        }
        case ExpressionKind::Binary: {
            // Both sides are evaluated, as VBA does: no short circuit.
            _variant_t left = Evaluate(*e.target, frame);
            _variant_t right = Evaluate(*e.right, frame);
            if (e.op != BinaryOp::Is) {
                left = LetValue(left);
                right = LetValue(right);
            }
            return Binary(e.op, left, right);
        }
        case ExpressionKind::Member: return EvaluateMember(e, nullptr, frame);
        case ExpressionKind::Call: return EvaluateCall(e, frame, false);
        case ExpressionKind::Name: break;
    }
    switch (e.binding) {
        case NameKind::Local: return frame.slots[e.index]->value;
        case NameKind::Module: return moduleVariables_[e.index].value;
        case NameKind::Constant: return *e.constant;
        case NameKind::Procedure: return CallProcedure(*e.procedure, {}, frame);
        case NameKind::Builtin: return CallBuiltin(e.index, {}, frame);
        case NameKind::Declared: return CallDeclared(module_.declared[e.index], {}, frame);
        default: Raise(424);
    }
}

_variant_t Interpreter::LetValue(const _variant_t& value) {
    // An object where a plain value is wanted gives its default property.
    if (!IsObject(value)) return value;
    if (!V_DISPATCH(&value)) Raise(91);
    return DispatchCall(V_DISPATCH(&value), DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
}

_variant_t Interpreter::EvaluateCall(const Expression& call, Frame& frame, bool asStatement) {
    const Expression& callee = *call.target;
    if (callee.kind == ExpressionKind::Name) {
        switch (callee.binding) {
            case NameKind::Procedure: return CallProcedure(*callee.procedure, call.args, frame);
            case NameKind::Builtin: return CallBuiltin(callee.index, call.args, frame);
            case NameKind::Declared: return CallDeclared(module_.declared[callee.index], call.args, frame);
            case NameKind::Local: return Index(frame.slots[callee.index]->value, call.args, frame);
            case NameKind::Module: return Index(moduleVariables_[callee.index].value, call.args, frame);
            default: break;
        }
    }
    if (callee.kind == ExpressionKind::Member) return EvaluateMember(callee, &call.args, frame);
    (void)asStatement;
    return Index(Evaluate(callee, frame), call.args, frame);
}

// An array's element, or the default member of an object, with arguments.
_variant_t Interpreter::Index(const VARIANT& callee, const std::vector<ExpressionPtr>& args, Frame& frame) {
    if (SAFEARRAY* array = ArrayOf(callee)) {
        if (args.size() != 1 || !args[0]) Raise(9);
        return Element(array, ToLong(Evaluate(*args[0], frame)));
    }
    if (IsObject(callee)) {
        IDispatch* object = V_DISPATCH(&Deref(callee));
        if (!object) Raise(91);
        std::vector<_variant_t> values = ComArguments(args, frame);
        return DispatchCall(object, DISPID_VALUE, DISPATCH_PROPERTYGET | DISPATCH_METHOD, values);
    }
    Raise(13);
}

_variant_t Interpreter::EvaluateMember(const Expression& member, const std::vector<ExpressionPtr>* args, Frame& frame) {
    const Expression& object = *member.target;
    if (object.kind == ExpressionKind::Name && object.binding == NameKind::Err) return ErrMember(member.name, args, frame);
    if (object.kind == ExpressionKind::Name && object.binding == NameKind::Application) {
        if (Lower(member.name) != L"fernCad" && Lower(member.name) != L"ferncad") Raise(438);
        _variant_t out;
        V_VT(&out) = VT_DISPATCH;
        V_DISPATCH(&out) = application_;
        if (application_) application_.AddRef();
        if (args && !args->empty()) return Index(out, *args, frame);
        return out;
    }
    _variant_t target = Evaluate(object, frame);
    if (!IsObject(target)) Raise(424);
    if (!V_DISPATCH(&target)) Raise(91);
    std::vector<_variant_t> values = args ? ComArguments(*args, frame) : std::vector<_variant_t>{};
    return DispatchCall(V_DISPATCH(&target), member.name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, values);
}

_variant_t Interpreter::ErrMember(const std::wstring& name, const std::vector<ExpressionPtr>* args, Frame& frame) {
    std::wstring lower = Lower(name);
    size_t count = args ? args->size() : 0;
    if (lower == L"number" && count == 0) return _variant_t(errNumber_, VT_I4);
    if (lower == L"description" && count == 0) return FromText(errDescription_);
    if (lower == L"clear" && count == 0) {
        errNumber_ = 0;
        errDescription_.clear();
        return _variant_t();
    }
    if (lower == L"raise" && count >= 1 && (*args)[0]) {
        long number = ToLong(Evaluate(*(*args)[0], frame));
        std::wstring description = count >= 3 && (*args)[2] ? ToText(Evaluate(*(*args)[2], frame)) : ErrorDescription(number);
        throw RuntimeError{number, description, 0};
    }
    Raise(438);
}

std::vector<_variant_t> Interpreter::ComArguments(const std::vector<ExpressionPtr>& args, Frame& frame) {
    std::vector<_variant_t> values;
    for (const auto& arg : args) {
        if (!arg) {
            values.push_back(_variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR));
            continue;
        }
        // A Long variable goes by reference, so that the object's out arguments reach it.
        Variable* variable = Reference(*arg, frame);
        if (variable && variable->type == VT_I4 && !variable->fixedArray && V_VT(&variable->value) == VT_I4) {
            _variant_t ref;
            V_VT(&ref) = VT_BYREF | VT_I4;
            V_I4REF(&ref) = &V_I4(&variable->value);
            values.push_back(ref);
            continue;
        }
        values.push_back(Evaluate(*arg, frame));
    }
    return values;
}

_variant_t Interpreter::CallProcedure(const Procedure& p, const std::vector<ExpressionPtr>& args, Frame& frame) {
    std::vector<std::unique_ptr<Variable>> temporaries;
    std::vector<Variable*> refs;
    for (size_t i = 0; i < p.parameters.size(); ++i) {
        const Parameter& parameter = p.parameters[i];
        const Expression* arg = i < args.size() ? args[i].get() : nullptr;
        if (arg && parameter.byRef) {
            Variable* variable = Reference(*arg, frame);
            if (variable && (variable->type == parameter.type || parameter.type == VT_VARIANT)) {
                refs.push_back(variable);
                continue;
            }
        }
        auto v = std::make_unique<Variable>();
        v->type = parameter.type;
        if (arg) {
            _variant_t value = Evaluate(*arg, frame);
            Store(*v, value, IsObject(value) && (parameter.type == VT_VARIANT || parameter.type == VT_DISPATCH));
        }
        else v->value = parameter.defaultValue;
        refs.push_back(v.get());
        temporaries.push_back(std::move(v));
    }
    return Invoke(p, refs);
}

_variant_t Interpreter::CallBuiltin(int id, const std::vector<ExpressionPtr>& args, Frame& frame) {
    std::vector<_variant_t> values;
    for (const auto& arg : args) values.push_back(Evaluate(*arg, frame));
    switch (id) {
        case kStrPtr: {
            frame.pinned.push_back(_bstr_t(ToText(values[0]).c_str()));
            _variant_t out;
            V_VT(&out) = VT_I8;
            V_I8(&out) = reinterpret_cast<LONG_PTR>(static_cast<const wchar_t*>(frame.pinned.back()));
            return out;
        }
        case kCreateObject: return CreateObjectByProgId(ToText(values[0]));
        case kFreeFile:
            for (long n = 1; n <= 255; ++n)
                if (!files_.count(n)) return _variant_t(static_cast<short>(n));
            Raise(67);
        default: return CallPureBuiltin(id, values);
    }
}

_variant_t Interpreter::CallDeclared(const DeclaredFunction& f, const std::vector<ExpressionPtr>& args, Frame& frame) {
    std::vector<LONG_PTR> values;
    for (const auto& arg : args) {
        _variant_t value = Coerce(Evaluate(*arg, frame), VT_I8);
        values.push_back(static_cast<LONG_PTR>(V_I8(&value)));
    }
    std::wstring key = Lower(f.library);
    auto found = libraries_.find(key);
    if (found == libraries_.end()) {
        HMODULE library = LoadLibraryW(f.library.c_str());
        if (!library) throw RuntimeError{53, L"File not found: " + f.library, 0};
        found = libraries_.emplace(key, std::shared_ptr<void>(library, [](void* m) { FreeLibrary(static_cast<HMODULE>(m)); })).first;
    }
    std::string name(f.name.begin(), f.name.end());
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(found->second.get()), name.c_str());
    if (!proc) Raise(453);
    LONG_PTR result = CallNative(reinterpret_cast<void*>(proc), values);
    if (f.returnType == VT_I8) {
        _variant_t out;
        V_VT(&out) = VT_I8;
        V_I8(&out) = result;
        return out;
    }
    return _variant_t(static_cast<long>(result), VT_I4);
}

Variable* Interpreter::Reference(const Expression& e, Frame& frame) {
    if (e.kind != ExpressionKind::Name) return nullptr;
    if (e.binding == NameKind::Local) return frame.slots[e.index];
    if (e.binding == NameKind::Module) return &moduleVariables_[e.index];
    return nullptr;
}

void Interpreter::Store(Variable& variable, const _variant_t& value, bool isSet) {
    if (isSet) {
        if (!IsObject(value)) Raise(424);
        if (variable.type != VT_VARIANT && variable.type != VT_DISPATCH) Raise(13);
        variable.value = Coerce(value, VT_DISPATCH);
        return;
    }
    if (variable.type == VT_DISPATCH) Raise(91);
    variable.value = Coerce(LetValue(value), variable.type);
}

void Interpreter::Assign(const Expression& target, const _variant_t& value, bool isSet, Frame& frame) {
    if (Variable* variable = Reference(target, frame)) {
        if (variable->fixedArray) Raise(13);
        Store(*variable, value, isSet);
        return;
    }
    if (isSet && !IsObject(value)) Raise(424);
    WORD put = isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    if (target.kind == ExpressionKind::Member) {
        _variant_t object = Evaluate(*target.target, frame);
        if (!IsObject(object)) Raise(424);
        if (!V_DISPATCH(&object)) Raise(91);
        DispatchPut(V_DISPATCH(&object), target.name, put, {}, value);
        return;
    }
    // target(args) = value: an array element, or the default member or a member with arguments.
    const Expression& callee = *target.target;
    if (Variable* array = Reference(callee, frame); array && ArrayOf(array->value)) {
        if (target.args.size() != 1 || !target.args[0]) Raise(9);
        LONG index = ToLong(Evaluate(*target.args[0], frame));
        SAFEARRAY* data = ArrayOf(array->value);
        VARTYPE type = VT_EMPTY;
        SafeArrayGetVartype(data, &type);
        if (type != VT_VARIANT || SafeArrayGetDim(data) != 1) Raise(13);
        _variant_t element = isSet ? Coerce(value, VT_DISPATCH) : Coerce(LetValue(value), array->fixedArray ? array->type : static_cast<VARTYPE>(VT_VARIANT));
        if (FAILED(SafeArrayPutElement(data, &index, &element))) Raise(9);
        return;
    }
    std::vector<_variant_t> args = ComArguments(target.args, frame);
    if (callee.kind == ExpressionKind::Member) {
        _variant_t object = Evaluate(*callee.target, frame);
        if (!IsObject(object)) Raise(424);
        if (!V_DISPATCH(&object)) Raise(91);
        DispatchPut(V_DISPATCH(&object), callee.name, put, args, value);
        return;
    }
    _variant_t object = Evaluate(callee, frame);
    if (!IsObject(object)) Raise(13);
    if (!V_DISPATCH(&object)) Raise(91);
    DispatchPut(V_DISPATCH(&object), DISPID_VALUE, put, args, value);
}

}  // namespace ferncad::vba
