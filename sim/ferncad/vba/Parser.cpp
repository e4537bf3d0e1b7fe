/*
 * Turns a macro module's text into a bound syntax tree: a recursive-descent pass over the tokens,
 * then a pass over the names. Parsing leaves names as plain text, except in constants, array
 * bounds and parameter defaults, which are bound and evaluated on the spot. The second pass starts
 * once the whole module is read, so a procedure can use procedures and module variables that stand
 * below it; it binds names to slots, constants, procedures or builtins and checks assignments and
 * calls. The first error throws a CompileError and the parser is given up, so its state is not
 * restored on failure.
 */
#include "Parser.h"

#include <cwctype>
#include <map>

#include "Builtins.h"

namespace ferncad::vba {

namespace {

// Names and keywords match in any letter case because lookups compare lowered text, and the
// parser's name maps are keyed by it. A new lookup must lower its key first: `Total` and `TOTAL`
// both become `total`.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

ExpressionPtr NewExpression(ExpressionKind kind, int line) {
    auto e = std::make_unique<Expression>();
    e->kind = kind;
    e->line = line;
    return e;
}

ExpressionPtr LiteralOf(_variant_t value, int line) {
    ExpressionPtr e = NewExpression(ExpressionKind::Literal, line);
    e->literal = std::move(value);
    return e;
}

// Names that are values rather than variables.
bool LiteralName(const std::wstring& lower, _variant_t& value) {
    // `lower` must already be lowered. ParsePrimary asks here before it makes a Name node, so in
    // an expression these words become literals, skip name lookup and can be used in constants.
    if (lower == L"true") value = FromBool(true);
    else if (lower == L"false") value = FromBool(false);
    else if (lower == L"nothing") value = DefaultValue(VT_DISPATCH);
    else if (lower == L"empty") value = _variant_t();
    else if (lower == L"null") value.ChangeType(VT_NULL);
    else if (lower == L"vbcrlf") value = FromText(L"\r\n");
    else if (lower == L"vblf") value = FromText(L"\n");
    else if (lower == L"vbcr") value = FromText(L"\r");
    else if (lower == L"vbtab") value = FromText(L"\t");
    else if (lower == L"vbnullstring") value = FromText(L"");
    else return false;
    return true;
}

// Words that Identifier and ParsePrimary refuse as names. Words with a meaning in one place, such
// as `lib`, `append` or `output`, are absent and stay usable for variables. Member names after a
// dot are not checked against this list, so `book.Close` parses although `close` is reserved.
bool IsReserved(const std::wstring& lower) {
    static const wchar_t* const words[] = {
        L"and", L"or", L"not", L"like", L"is", L"then", L"else", L"elseif", L"end", L"if", L"sub",
        L"function", L"dim", L"set", L"for", L"each", L"in", L"to", L"step", L"next", L"do", L"loop",
        L"while", L"until", L"select", L"case", L"exit", L"on", L"error", L"goto", L"resume", L"redim",
        L"preserve", L"const", L"as", L"byval", L"byref", L"optional", L"call", L"open", L"close",
        L"print", L"option", L"declare", L"private", L"public", L"new", L"with", L"wend", L"mod", L"xor"};
    for (const wchar_t* word : words)
        if (lower == word) return true;
    return false;
}

// The methods share pos_: the Is methods look at a token, the Accept methods step past a match and
// report it, and the Expect methods throw when there is none. A parsing method starts at its
// construct, or just after the keyword if its caller has taken that, and leaves pos_ on the first
// token it does not own.
class Parser {
  public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // The loop stops at an End token, so the token list has to finish with one. Run works once per
    // parser, since it moves the module out.
    std::unique_ptr<Module> Run() {
        module_ = std::make_unique<Module>();
        for (;;) {
            SkipLineEnds();
            if (Peek().kind == TokenKind::End) break;
            ModuleLine();
        }
        Resolve();
        return std::move(module_);
    }

  private:
    // ---- tokens
    const Token& Peek(size_t ahead = 0) const {
        // Reading past the end gives the last token again, so looking one token ahead needs no
        // bounds check. The list must not be empty, as back() would then be undefined.
        size_t i = pos_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    // Stays on the last token instead of stepping past it. The reference points into tokens_,
    // which does not change during the parse, so it remains valid after pos_ moves on.
    const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    int Line() const { return Peek().line; }
    // `word` must be passed in lower case, since just the token's side is lowered.
    bool IsWord(const wchar_t* word, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Identifier && Lower(t.text) == word;
    }
    // The whole symbol is compared, so `<` does not match a `<=` token.
    bool IsSymbol(const wchar_t* symbol, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == symbol;
    }
    bool AcceptWord(const wchar_t* word) {
        if (!IsWord(word)) return false;
        ++pos_;
        return true;
    }
    bool AcceptSymbol(const wchar_t* symbol) {
        if (!IsSymbol(symbol)) return false;
        ++pos_;
        return true;
    }
    // Reports the line of the next unread token. Checks on finished nodes throw CompileError with
    // the node's own line instead, because pos_ may be far past it by then. `noreturn` lets
    // ParsePrimary end in a Fail without a return value.
    [[noreturn]] void Fail(const std::wstring& reason) const { throw CompileError{Line(), reason}; }
    void ExpectWord(const wchar_t* word, const wchar_t* shown) {
        if (!AcceptWord(word)) Fail(std::wstring(L"Expected: ") + shown);
    }
    void ExpectSymbol(const wchar_t* symbol) {
        if (!AcceptSymbol(symbol)) Fail(std::wstring(L"Expected: ") + symbol);
    }
    bool AtLineEnd() const { return Peek().kind == TokenKind::LineEnd || Peek().kind == TokenKind::End; }
    // An End token also closes a statement but is not consumed, so a last line without a line
    // break is accepted and the loops above still see End.
    void ExpectLineEnd() {
        if (!AtLineEnd()) Fail(L"Expected: end of statement");
        if (Peek().kind == TokenKind::LineEnd) ++pos_;
    }
    void SkipLineEnds() {
        while (Peek().kind == TokenKind::LineEnd) ++pos_;
    }
    // Gives the name as written, so that messages can show it; callers lower it to compare.
    std::wstring Identifier() {
        const Token& t = Peek();
        if (t.kind != TokenKind::Identifier || IsReserved(Lower(t.text))) Fail(L"Expected: identifier");
        ++pos_;
        return t.text;
    }

    // ---- module level
    void ModuleLine() {
        // `Option Explicit` sets a flag that ResolveName reads later. The other two options are
        // checked and leave nothing in the module.
        if (AcceptWord(L"option")) {
            if (AcceptWord(L"explicit")) explicit_ = true;
            else if (AcceptWord(L"compare")) ExpectWord(L"binary", L"Binary");
            else if (AcceptWord(L"base")) {
                if (Peek().kind != TokenKind::Number || Peek().number != 0) Fail(L"Option Base 0 only");
                ++pos_;
            } else Fail(L"Expected: Explicit or Compare Binary");
            ExpectLineEnd();
            return;
        }
        // At most one scope word is taken, and which one it was is not kept, so private and public
        // names are treated alike. `Private count As Long` goes to Declarations just as `Dim count
        // As Long` does.
        bool scoped = AcceptWord(L"private") || AcceptWord(L"public") || AcceptWord(L"global");
        if (AcceptWord(L"dim") || (scoped && !IsWord(L"sub") && !IsWord(L"function") && !IsWord(L"const") &&
                                   !IsWord(L"declare"))) {
            Declarations(module_->variables, nullptr);
            ExpectLineEnd();
        } else if (AcceptWord(L"const")) {
            Constants(nullptr);
            ExpectLineEnd();
        } else if (AcceptWord(L"declare")) {
            // Declare and ProcedureDefinition take their own line end. Declarations and Constants
            // leave it to the caller, because they also serve inside procedures, where ParseBlock
            // expects it.
            Declare();
        } else if (IsWord(L"sub") || IsWord(L"function")) {
            ProcedureDefinition();
        } else {
            Fail(L"Invalid outside procedure");
        }
    }

    // A name outside the table stops the compile, so `Date` or `Byte` is refused. Integer is 16
    // bits and Long 32 bits; LongPtr is 64 bits like LongLong, in line with the lexer taking Win64
    // as true.
    VARTYPE TypeName() {
        std::wstring name = Lower(Identifier());
        static const std::map<std::wstring, VARTYPE> types = {
            {L"long", VT_I4}, {L"integer", VT_I2}, {L"double", VT_R8}, {L"boolean", VT_BOOL},
            {L"string", VT_BSTR}, {L"variant", VT_VARIANT}, {L"object", VT_DISPATCH}, {L"longptr", VT_I8},
            {L"longlong", VT_I8}};
        auto found = types.find(name);
        if (found == types.end()) Fail(L"User-defined type not defined: " + name);
        return found->second;
    }

    // The type belongs to one name alone: in `Dim a, b As Long`, a is a Variant and b a Long.
    VARTYPE OptionalType() { return AcceptWord(L"as") ? TypeName() : static_cast<VARTYPE>(VT_VARIANT); }

    // Appends to `into`, where a declaration's position is the index that names are later bound
    // to; entries must therefore not be inserted or removed afterwards. `procedure` is null at
    // module level and picks the scope for the duplicate check and the bound.
    void Declarations(std::vector<Declaration>& into, Procedure* procedure) {
        do {
            Declaration d;
            d.line = Line();
            d.name = Identifier();
            CheckUnique(d.name, procedure);
            if (AcceptSymbol(L"(")) {
                if (IsSymbol(L")")) Fail(L"Dynamic arrays need ReDim of a Variant");
                d.isArray = true;
                ExpressionPtr bound = ParseExpression();
                // The bound is needed now, so it is bound and folded here rather than in Resolve,
                // and a constant it uses must stand above. With `Const N = 4`, `Dim a(N + 1)` gets
                // upperBound 5, that is indexes 0 to 5.
                ResolveExpression(*bound, procedure);
                d.upperBound = ToLong(ConstantValue(*bound));
                if (d.upperBound < 0) Fail(L"Subscript out of range");
                // `Dim a(1 To 5)` has read 1 as the bound when it meets To; without this test the
                // message would be about a missing parenthesis.
                if (IsWord(L"to")) Fail(L"Arrays start at 0 here");
                ExpectSymbol(L")");
            }
            d.type = OptionalType();
            into.push_back(std::move(d));
        } while (AcceptSymbol(L","));
    }

    // A constant is evaluated and recorded before the next one is read, so `Const A = 2, B = A *
    // 3` stores 6 for B. A constant declared further down is not known yet and cannot be used.
    void Constants(Procedure* procedure) {
        do {
            int line = Line();
            std::wstring name = Identifier();
            CheckUnique(name, procedure);
            VARTYPE type = OptionalType();
            ExpectSymbol(L"=");
            ExpressionPtr value = ParseExpression();
            ResolveExpression(*value, procedure);
            // The module or procedure owns the value through a unique_ptr, while the name maps and
            // Name nodes hold the raw pointer. That pointer stays good when the list grows,
            // because the value itself does not move.
            auto constant = std::make_unique<_variant_t>(Coerce(ConstantValue(*value), type));
            auto& list = procedure ? procedure->constants : module_->constants;
            list.push_back(std::move(constant));
            (procedure ? localConstants_ : moduleConstants_)[Lower(name)] = list.back().get();
            (void)line;
        } while (AcceptSymbol(L","));
    }

    // Folds an expression that ResolveExpression has already bound; a Name counts as constant by
    // its binding, not by its text. Calls, members and variables end in the throw at the bottom.
    _variant_t ConstantValue(const Expression& e) {
        try {
            switch (e.kind) {
                case ExpressionKind::Literal: return e.literal;
                case ExpressionKind::Name:
                    if (e.binding == NameKind::Constant) return *e.constant;
                    break;
                case ExpressionKind::Paren: return ConstantValue(*e.target);
                case ExpressionKind::Unary:
                    return e.unary == L'-' ? Negate(ConstantValue(*e.target)) : Not(ConstantValue(*e.target));
                case ExpressionKind::Binary:
                    return Binary(e.op, ConstantValue(*e.target), ConstantValue(*e.right));
                default: break;
            }
        } catch (const RuntimeError& error) {
            // Operands are folded by nested calls with their own try, so the innermost failing
            // node supplies the line. A CompileError from such a call is not a RuntimeError and
            // passes through unchanged.
            throw CompileError{e.line, error.description};
        }
        throw CompileError{e.line, L"Constant expression required"};
    }

    // Since parameters must be ByVal and of type Long, LongPtr or LongLong, their names and types
    // are read and dropped and a count of at most four is kept.
    void Declare() {
        AcceptWord(L"ptrsafe");
        bool isFunction = AcceptWord(L"function");
        if (!isFunction) ExpectWord(L"sub", L"Sub or Function");
        DeclaredFunction f;
        f.name = Identifier();
        ExpectWord(L"lib", L"Lib");
        if (Peek().kind != TokenKind::String) Fail(L"Expected: library name");
        f.library = Next().text;
        if (IsWord(L"alias")) Fail(L"Alias is not supported");
        ExpectSymbol(L"(");
        if (!IsSymbol(L")")) {
            do {
                if (!AcceptWord(L"byval")) Fail(L"Declared functions take ByVal arguments");
                Identifier();
                // A parameter without `As` comes back as VT_VARIANT and is refused by the next
                // test as well.
                VARTYPE type = OptionalType();
                if (type != VT_I4 && type != VT_I8) Fail(L"Declared functions take Long or LongPtr arguments");
                ++f.parameterCount;
            } while (AcceptSymbol(L","));
        }
        ExpectSymbol(L")");
        // VT_EMPTY marks a Sub; a Function without `As` returns a Variant.
        f.returnType = isFunction ? OptionalType() : static_cast<VARTYPE>(VT_EMPTY);
        if (f.parameterCount > 4) Fail(L"Too many arguments for a declared function");
        CheckUnique(f.name, nullptr);
        module_->declared.push_back(f);
        ExpectLineEnd();
    }

    // Module variables, constants, procedures and declared functions share one set of names;
    // parameters, local variables and local constants share another. A local may thus repeat a
    // module name, and ResolveName then finds the local first. Names are lowered, so `Count` and
    // `count` clash.
    void CheckUnique(const std::wstring& name, Procedure* procedure) {
        std::wstring lower = Lower(name);
        auto& names = procedure ? localNames_ : moduleNames_;
        if (!names.insert({lower, true}).second) Fail(L"Duplicate declaration in current scope: " + name);
    }

    // Fills `locals` in a fixed order: parameters, then Dim variables as they appear, then a
    // Function's result. The local name and constant maps start empty for each procedure; the
    // constants are saved at the end, because Resolve needs them after later procedures have
    // cleared the map.
    void ProcedureDefinition() {
        auto procedure = std::make_unique<Procedure>();
        procedure->line = Line();
        procedure->isFunction = IsWord(L"function");
        ++pos_;
        procedure->name = Identifier();
        CheckUnique(procedure->name, nullptr);
        localNames_.clear();
        localConstants_.clear();
        ExpectSymbol(L"(");
        if (!IsSymbol(L")")) {
            do Parameter(*procedure);
            while (AcceptSymbol(L","));
        }
        ExpectSymbol(L")");
        if (procedure->isFunction) procedure->returnType = OptionalType();
        ExpectLineEnd();
        // Statements reach the procedure through current_, to add declarations and to check Exit,
        // so it must be set before the body is parsed.
        current_ = procedure.get();
        procedure->body = ParseBlock();
        ExpectWord(L"end", L"End Sub");
        // ParseBlock stops at any `End` pair it knows, so this is where `End Sub` under a Function
        // is refused.
        ExpectWord(procedure->isFunction ? L"function" : L"sub", procedure->isFunction ? L"End Function" : L"End Sub");
        ExpectLineEnd();
        if (procedure->isFunction) {
            Declaration result;
            result.name = procedure->name;
            result.type = procedure->returnType;
            // With two parameters and one Dim variable in slots 0 to 2, the result gets slot 3.
            // Undeclared variables are appended in Resolve, after this slot, and do not shift it.
            procedure->resultSlot = static_cast<int>(procedure->locals.size());
            procedure->locals.push_back(std::move(result));
        }
        CheckLabels(*procedure);
        // The key is the procedure's address, which stays the same when the unique_ptr moves into
        // the module below.
        procedureConstants_[procedure.get()] = localConstants_;
        current_ = nullptr;
        module_->procedures.push_back(std::move(procedure));
    }

    // Records the parameter twice: in `parameters` with its passing mode and default, and in
    // `locals` so that the body finds it as a variable. Both lists have it at the same index.
    void Parameter(Procedure& procedure) {
        // `struct` is needed because this method's name hides the type's name inside the class.
        struct Parameter p;
        p.optional = AcceptWord(L"optional");
        if (AcceptWord(L"byval")) p.byRef = false;
        else AcceptWord(L"byref");
        p.name = Identifier();
        CheckUnique(p.name, &procedure);
        if (AcceptSymbol(L"(")) Fail(L"Array parameters are not supported");
        p.type = OptionalType();
        if (AcceptSymbol(L"=")) {
            if (!p.optional) Fail(L"Expected: )");
            ExpressionPtr value = ParseExpression();
            // Passing null instead of the procedure limits a default to literals and module
            // constants declared above; other parameters are out of reach.
            ResolveExpression(*value, nullptr);
            p.defaultValue = Coerce(ConstantValue(*value), p.type);
        } else if (p.optional) {
            p.defaultValue = DefaultValue(p.type);
        } else if (!procedure.parameters.empty() && procedure.parameters.back().optional) {
            // Optional parameters thus form the tail of the list, and a call can leave them off
            // its end.
            Fail(L"Expected: Optional");
        }
        Declaration d;
        d.name = p.name;
        d.type = p.type;
        procedure.locals.push_back(std::move(d));
        procedure.parameters.push_back(std::move(p));
    }

    // ---- statements
    // The words that end a block; the caller checks which one it got.
    bool AtBlockEnd() const {
        if (Peek().kind == TokenKind::End) return true;
        // `End` closes a block just when one of these words follows. A bare `End` goes on to
        // ParseStatement, which refuses it as an unknown statement.
        if (IsWord(L"end") && (IsWord(L"if", 1) || IsWord(L"select", 1) || IsWord(L"sub", 1) || IsWord(L"function", 1)))
            return true;
        return IsWord(L"else") || IsWord(L"elseif") || IsWord(L"case") || IsWord(L"next") || IsWord(L"loop");
    }

    // Stops in front of the closing word and leaves it to the caller. A stray `Next` inside an If
    // block ends the block here, for example, and ParseIf then reports the missing `End If`.
    // Running out of tokens is an error for each kind of block, so callers need not test for it.
    Block ParseBlock() {
        Block block;
        for (;;) {
            SkipLineEnds();
            if (AtBlockEnd()) break;
            std::unique_ptr<Statement> s = ParseStatement(true);
            // Dim and Const return null and stay out of the block, so they do not count in the
            // positions that labels refer to.
            if (s) block.push_back(std::move(s));
            ExpectLineEnd();
        }
        if (Peek().kind == TokenKind::End) Fail(L"Expected: End Sub or End Function");
        return block;
    }

    std::unique_ptr<Statement> NewStatement(StatementKind kind, int line) {
        auto s = std::make_unique<Statement>();
        s->kind = kind;
        s->line = line;
        return s;
    }

    // One statement; `blockAllowed` is false inside a one-line If. Null for a declaration.
    std::unique_ptr<Statement> ParseStatement(bool blockAllowed) {
        int line = Line();
        // A label is a name with a colon after it. ParseBlock then wants a line end, so no
        // statement can share the label's line.
        if (Peek().kind == TokenKind::Identifier && IsSymbol(L":", 1) && !IsReserved(Lower(Peek().text))) {
            auto s = NewStatement(StatementKind::Label, line);
            s->label = Lower(Next().text);
            ++pos_;
            return s;
        }
        if (AcceptWord(L"dim")) {
            // Variables belong to the whole procedure even when the Dim stands in a nested block.
            // The name is therefore also known above the Dim, and a second Dim of it in another
            // branch is a duplicate.
            Declarations(current_->locals, current_);
            return nullptr;
        }
        if (AcceptWord(L"const")) {
            Constants(current_);
            return nullptr;
        }
        if (AcceptWord(L"set")) {
            auto s = NewStatement(StatementKind::SetAssign, line);
            s->target = ParseTarget();
            ExpectSymbol(L"=");
            s->value = ParseExpression();
            return s;
        }
        if (AcceptWord(L"if")) return ParseIf(line, blockAllowed);
        // The word is looked at before it is taken, so that one test refuses all three statements
        // in a one-line If.
        if (IsWord(L"select") || IsWord(L"for") || IsWord(L"do")) {
            if (!blockAllowed) Fail(L"Block statements are not allowed in a one-line If");
            if (AcceptWord(L"select")) return ParseSelect(line);
            if (AcceptWord(L"for")) return ParseFor(line);
            ++pos_;
            return ParseDo(line);
        }
        if (AcceptWord(L"exit")) {
            auto s = NewStatement(StatementKind::Exit, line);
            // The word is kept in `label` and checked against its surroundings: Sub and Function
            // against the procedure's kind, For and Do against the depth counters. These count
            // loops at any distance, so `Exit For` in a Do inside a For passes, with forDepth_ at
            // 1.
            s->label = Lower(Next().text);
            if (s->label != L"sub" && s->label != L"function" && s->label != L"for" && s->label != L"do")
                Fail(L"Expected: Do or For or Sub or Function");
            if ((s->label == L"sub" && current_->isFunction) || (s->label == L"function" && !current_->isFunction))
                Fail(L"Exit " + s->label + L" not allowed here");
            if ((s->label == L"for" && forDepth_ == 0) || (s->label == L"do" && doDepth_ == 0))
                Fail(L"Exit " + s->label + L" not within " + s->label);
            return s;
        }
        if (AcceptWord(L"on")) return ParseOnError(line);
        if (AcceptWord(L"redim")) {
            auto s = NewStatement(StatementKind::ReDim, line);
            s->flag = AcceptWord(L"preserve");
            // The node is built by hand, because ParsePostfix would take the bound in parentheses
            // as a call's argument list. The bound goes into `items` and, unlike a Dim's, need not
            // be constant.
            s->target = NewExpression(ExpressionKind::Name, Line());
            s->target->name = Identifier();
            ExpectSymbol(L"(");
            s->items.push_back(ParseExpression());
            if (IsWord(L"to") || IsSymbol(L",")) Fail(L"ReDim takes one upper bound");
            ExpectSymbol(L")");
            return s;
        }
        if (AcceptWord(L"open")) return ParseOpen(line);
        if (AcceptWord(L"print")) {
            auto s = NewStatement(StatementKind::Print, line);
            ExpectSymbol(L"#");
            s->target = ParseExpression();
            ExpectSymbol(L",");
            // Else ends the list too, since the statement may stand in a one-line If: `If ok Then
            // Print #1, a Else Print #1, b`. Close and calls without parentheses test for it for
            // the same reason.
            while (!AtLineEnd() && !IsWord(L"else")) {
                if (AcceptSymbol(L";")) continue;
                if (AcceptSymbol(L",")) {
                    s->items.push_back(nullptr);  // a tab zone
                    continue;
                }
                s->items.push_back(ParseExpression());
            }
            return s;
        }
        if (AcceptWord(L"close")) {
            auto s = NewStatement(StatementKind::Close, line);
            // A Close without a file number leaves `target` null.
            if (!AtLineEnd() && !IsWord(L"else")) {
                AcceptSymbol(L"#");
                s->target = ParseExpression();
                if (IsSymbol(L",")) Fail(L"Close takes one file number");
            }
            return s;
        }
        if (AcceptWord(L"call")) {
            auto s = NewStatement(StatementKind::Call, line);
            // After `Call` a parenthesis opens the argument list even with a blank before it,
            // hence false here.
            s->target = ParsePostfix(false);
            return s;
        }
        if (Peek().kind != TokenKind::Identifier || IsReserved(Lower(Peek().text)))
            Fail(L"Unknown statement '" + Peek().text + L"'");
        return ParseCallOrAssignment(line);
    }

    ExpressionPtr ParseTarget() { return ParsePostfix(false); }

    // The first `=` after the head assigns; later ones are comparisons, as ParseExpression reads
    // the rest. `x = y = 3` therefore stores the result of `y = 3` in x. A head without arguments
    // becomes a Call statement whose target is the bare name, with no Call node around it.
    std::unique_ptr<Statement> ParseCallOrAssignment(int line) {
        ExpressionPtr head = ParsePostfix(true);
        if (AcceptSymbol(L"=")) {
            auto s = NewStatement(StatementKind::Assign, line);
            s->target = std::move(head);
            s->value = ParseExpression();
            return s;
        }
        auto s = NewStatement(StatementKind::Call, line);
        if (!AtLineEnd() && !IsWord(L"else")) {
            // Arguments without parentheses.
            if (head->kind == ExpressionKind::Call) Fail(L"Expected: end of statement");
            // `Show 1, 2` is turned into the same Call node that `Call Show(1, 2)` gives, so the
            // name pass handles one form.
            ExpressionPtr call = NewExpression(ExpressionKind::Call, line);
            call->target = std::move(head);
            ParseArguments(call->args, false);
            head = std::move(call);
        }
        s->target = std::move(head);
        return s;
    }

    // `branches` holds conditions and blocks in source order, and a null condition marks Else. A
    // line end right after Then makes it a block If, anything else a one-line If.
    std::unique_ptr<Statement> ParseIf(int line, bool blockAllowed) {
        auto s = NewStatement(StatementKind::If, line);
        ExpressionPtr condition = ParseExpression();
        ExpectWord(L"then", L"Then");
        if (!AtLineEnd()) {
            // One-line If: one statement, and one after Else.
            Block then;
            // In `If a Then If b Then x = 1 Else x = 2` the nested call reaches the Else first, so
            // it belongs to the inner If.
            then.push_back(RequireStatement(ParseStatement(false)));
            s->branches.emplace_back(std::move(condition), std::move(then));
            if (AcceptWord(L"else")) {
                Block otherwise;
                otherwise.push_back(RequireStatement(ParseStatement(false)));
                s->branches.emplace_back(nullptr, std::move(otherwise));
            }
            return s;
        }
        if (!blockAllowed) Fail(L"Block If inside a one-line If");
        ++pos_;
        s->branches.emplace_back(std::move(condition), ParseBlock());
        for (;;) {
            if (AcceptWord(L"elseif")) {
                ExpressionPtr c = ParseExpression();
                ExpectWord(L"then", L"Then");
                ExpectLineEnd();
                s->branches.emplace_back(std::move(c), ParseBlock());
            } else if (AcceptWord(L"else")) {
                ExpectLineEnd();
                s->branches.emplace_back(nullptr, ParseBlock());
                // The Else block has to be the last; an ElseIf after it fails the End If test
                // below.
                break;
            } else {
                break;
            }
        }
        if (!(IsWord(L"end") && IsWord(L"if", 1))) Fail(L"Block If without End If");
        pos_ += 2;
        return s;
    }

    // A null statement is a Dim or Const. Labels are refused because they are numbered by their
    // position in the procedure's body, which a statement inside a branch does not have.
    std::unique_ptr<Statement> RequireStatement(std::unique_ptr<Statement> s) {
        if (!s) Fail(L"Declarations are not allowed in a one-line If");
        if (s->kind == StatementKind::Label) Fail(L"Labels are not allowed in a one-line If");
        return s;
    }

    std::unique_ptr<Statement> ParseSelect(int line) {
        auto s = NewStatement(StatementKind::Select, line);
        ExpectWord(L"case", L"Case");
        s->value = ParseExpression();
        ExpectLineEnd();
        // Blank lines may come before the first Case. A statement there keeps the loop from
        // starting and is reported as a missing End Select.
        SkipLineEnds();
        while (AcceptWord(L"case")) {
            CaseClause clause;
            if (AcceptWord(L"else")) {
                AcceptSymbol(L":");
            } else {
                do {
                    if (IsWord(L"is")) Fail(L"Case Is is not supported");
                    clause.values.push_back(ParseExpression());
                    if (IsWord(L"to")) Fail(L"Case ranges are not supported");
                } while (AcceptSymbol(L","));
            }
            // The loop above reads at least one value, so an empty list can stand for Case Else.
            // Reading stops after that clause, which makes it the last.
            bool isElse = clause.values.empty();
            ExpectLineEnd();
            clause.body = ParseBlock();
            s->cases.push_back(std::move(clause));
            if (isElse) break;
        }
        if (!(IsWord(L"end") && IsWord(L"select", 1))) Fail(L"Select Case without End Select");
        pos_ += 2;
        return s;
    }

    std::unique_ptr<Statement> ParseFor(int line) {
        bool each = AcceptWord(L"each");
        auto s = NewStatement(each ? StatementKind::ForEach : StatementKind::For, line);
        // The loop variable is read as a bare name, which rules out array elements and members;
        // CheckAssignable later makes sure it is a variable.
        s->target = NewExpression(ExpressionKind::Name, Line());
        s->target->name = Identifier();
        if (each) {
            ExpectWord(L"in", L"In");
            s->value = ParseExpression();
        } else {
            ExpectSymbol(L"=");
            s->value = ParseExpression();
            ExpectWord(L"to", L"To");
            s->limit = ParseExpression();
            if (AcceptWord(L"step")) s->step = ParseExpression();
        }
        ExpectLineEnd();
        // Raised just around the body, so `Exit For` is accepted there and refused again after the
        // loop.
        ++forDepth_;
        s->body = ParseBlock();
        --forDepth_;
        if (!AcceptWord(L"next")) Fail(L"For without Next");
        // The name after Next is optional, but if present it must be this loop's own: `Next j`
        // cannot close `For i`.
        if (!AtLineEnd() && Lower(Identifier()) != Lower(s->target->name)) Fail(L"Invalid Next control variable reference");
        return s;
    }

    // `flag` is true for Until and false for While, and the label `after` marks a condition
    // standing at Loop. Without a condition `value` stays null.
    std::unique_ptr<Statement> ParseDo(int line) {
        auto s = NewStatement(StatementKind::DoLoop, line);
        if (IsWord(L"while") || IsWord(L"until")) {
            s->flag = IsWord(L"until");
            ++pos_;
            s->value = ParseExpression();
        }
        ExpectLineEnd();
        ++doDepth_;
        s->body = ParseBlock();
        --doDepth_;
        if (!AcceptWord(L"loop")) Fail(L"Do without Loop");
        if (IsWord(L"while") || IsWord(L"until")) {
            // `value` is already set when the Do line had a condition, so it shows that this would
            // be a second one.
            if (s->value) Fail(L"Do with a condition at both ends");
            s->flag = IsWord(L"until");
            s->label = L"after";
            ++pos_;
            s->value = ParseExpression();
        }
        return s;
    }

    // A number token tells `GoTo 0` apart from a label. A label is kept as text here, since it may
    // stand further down; LinkGoTos turns it into an index.
    std::unique_ptr<Statement> ParseOnError(int line) {
        ExpectWord(L"error", L"Error");
        if (AcceptWord(L"resume")) {
            ExpectWord(L"next", L"Next");
            return NewStatement(StatementKind::OnErrorResumeNext, line);
        }
        ExpectWord(L"goto", L"GoTo");
        if (Peek().kind == TokenKind::Number && Peek().number == 0) {
            ++pos_;
            return NewStatement(StatementKind::OnErrorGoToZero, line);
        }
        auto s = NewStatement(StatementKind::OnErrorGoTo, line);
        s->label = Lower(Identifier());
        return s;
    }

    // The path goes into `value` and the file number into `target`; `flag` is true for Output and
    // false for Append.
    std::unique_ptr<Statement> ParseOpen(int line) {
        auto s = NewStatement(StatementKind::Open, line);
        s->value = ParseExpression();
        ExpectWord(L"for", L"For");
        if (!AcceptWord(L"append")) {
            if (!AcceptWord(L"output")) Fail(L"Files open For Append or For Output only");
            s->flag = true;
        }
        ExpectWord(L"as", L"As");
        AcceptSymbol(L"#");
        s->target = ParseExpression();
        return s;
    }

    // Labels are collected before they are linked, so a handler may stand below its On Error line.
    // An index is a position in procedure.body: with On Error, a call, Exit Sub and then the
    // label, labelIndex is 3. Adding or removing top-level statements after this step would make
    // the indexes wrong.
    void CheckLabels(Procedure& procedure) {
        std::map<std::wstring, int> labels;
        for (size_t i = 0; i < procedure.body.size(); ++i)
            if (procedure.body[i]->kind == StatementKind::Label)
                if (!labels.insert({procedure.body[i]->label, static_cast<int>(i)}).second)
                    throw CompileError{procedure.body[i]->line, L"Duplicate label " + procedure.body[i]->label};
        LinkGoTos(procedure.body, labels, true);
    }

    // Goes down into loop bodies, If branches and Case clauses, so an On Error inside a loop can
    // name a label of the procedure. `top` is false there, and a label found at that depth is an
    // error because it was not collected.
    void LinkGoTos(Block& block, const std::map<std::wstring, int>& labels, bool top) {
        for (auto& s : block) {
            if (s->kind == StatementKind::Label && !top)
                throw CompileError{s->line, L"Labels must stand at the procedure's level"};
            if (s->kind == StatementKind::OnErrorGoTo) {
                auto found = labels.find(s->label);
                if (found == labels.end()) throw CompileError{s->line, L"Label not defined"};
                s->labelIndex = found->second;
            }
            LinkGoTos(s->body, labels, false);
            for (auto& branch : s->branches) LinkGoTos(branch.second, labels, false);
            for (auto& clause : s->cases) LinkGoTos(clause.body, labels, false);
        }
    }

    // ---- expressions
    void ParseArguments(std::vector<ExpressionPtr>& args, bool parenthesized) {
        // A null entry holds the place of an omitted argument: `f(1, , 3)` gives 1, null, 3.
        // Without parentheses a closing comma adds one too, so `Show 1,` gives 1 and null. Empty
        // parentheses give no arguments rather than one null.
        if (parenthesized && IsSymbol(L")")) return;
        for (;;) {
            // The comma stays unread here; the test at the end of the loop takes it, as it does
            // after a written argument.
            if (IsSymbol(L",")) {
                args.push_back(nullptr);
            } else if (!parenthesized && (AtLineEnd() || IsWord(L"else"))) {
                args.push_back(nullptr);
                break;
            } else {
                if (Peek().kind == TokenKind::Identifier && IsSymbol(L":=", 1)) Fail(L"Named arguments are not supported");
                args.push_back(ParseExpression());
            }
            if (!AcceptSymbol(L",")) break;
        }
    }

    // A name with its members and argument lists. In a statement's head, "name (" with a blank
    // starts the arguments without parentheses, as VBA reads it.
    ExpressionPtr ParsePostfix(bool statementHead) {
        // Grows the tree from the left, making what was read so far the target of the next step:
        // `a.b(1).c` is member c of a call of member b of a. In a statement's head, `Show (x), 2`
        // returns just `Show`, and ParseArguments then reads `(x)` and 2 as two arguments.
        ExpressionPtr e = ParsePrimary();
        for (;;) {
            if (IsSymbol(L".") && !Peek().spaceBefore) {
                ++pos_;
                ExpressionPtr member = NewExpression(ExpressionKind::Member, Line());
                if (Peek().kind != TokenKind::Identifier) Fail(L"Expected: identifier");
                member->name = Next().text;
                member->target = std::move(e);
                e = std::move(member);
            } else if (IsSymbol(L"(") && !(statementHead && Peek().spaceBefore)) {
                if (e->kind == ExpressionKind::Literal || e->kind == ExpressionKind::Paren) Fail(L"Expected: end of statement");
                ExpressionPtr call = NewExpression(ExpressionKind::Call, Line());
                ++pos_;
                ParseArguments(call->args, true);
                ExpectSymbol(L")");
                call->target = std::move(e);
                e = std::move(call);
            } else {
                return e;
            }
        }
    }

    ExpressionPtr ParsePrimary() {
        const Token& t = Peek();
        int line = t.line;
        if (t.kind == TokenKind::Number) {
            ++pos_;
            // A whole number gets the smallest fitting type: 32767 an Integer, 32768 a Long,
            // 2147483648 a Double. The range tests must come before the casts, since converting a
            // double outside the target's range is undefined. `1.0` is a Double because of how it
            // is written.
            if (!t.integer) return LiteralOf(_variant_t(t.number), line);
            if (t.number >= -32768 && t.number <= 32767) return LiteralOf(_variant_t(static_cast<short>(t.number)), line);
            if (t.number >= -2147483648.0 && t.number <= 2147483647.0)
                return LiteralOf(_variant_t(static_cast<long>(t.number), VT_I4), line);
            return LiteralOf(_variant_t(t.number), line);
        }
        if (t.kind == TokenKind::String) {
            ++pos_;
            return LiteralOf(FromText(t.text), line);
        }
        if (AcceptSymbol(L"(")) {
            // The parentheses stay in the tree as a node of their own, which lets ParsePostfix and
            // CheckCall refuse a parenthesised value as something to call.
            ExpressionPtr e = NewExpression(ExpressionKind::Paren, line);
            e->target = ParseExpression();
            ExpectSymbol(L")");
            return e;
        }
        if (t.kind == TokenKind::Identifier) {
            std::wstring lower = Lower(t.text);
            _variant_t value;
            if (LiteralName(lower, value)) {
                ++pos_;
                return LiteralOf(value, line);
            }
            if (lower == L"new") Fail(L"New is not supported; use CreateObject");
            if (IsReserved(lower)) Fail(L"Expected: expression");
            ++pos_;
            ExpressionPtr e = NewExpression(ExpressionKind::Name, line);
            e->name = t.text;
            return e;
        }
        if (t.kind == TokenKind::Symbol && t.text == L".") Fail(L"With blocks are not supported");
        Fail(L"Expected: expression");
    }

    // The left operand goes into `target`, the field that also holds the operand of Unary and
    // Paren, so ConstantValue and ResolveExpression find the first child there.
    ExpressionPtr MakeBinary(BinaryOp op, ExpressionPtr left, ExpressionPtr right, int line) {
        ExpressionPtr e = NewExpression(ExpressionKind::Binary, line);
        e->op = op;
        e->target = std::move(left);
        e->right = std::move(right);
        return e;
    }

    // One method per precedence level, loosest first: Or, And, Not, comparison, `&`, `+` and `-`,
    // `*` and `/`, sign, `^`, then members and calls. A level takes its operands from the next
    // tighter one, so `"n" & 1 + 2` joins "n" with 3. Equal operators group from the left: 10 - 4
    // - 3 is 6 - 3, that is 3.
    ExpressionPtr ParseExpression() { return ParseOr(); }

    ExpressionPtr ParseOr() {
        ExpressionPtr e = ParseAnd();
        while (IsWord(L"or")) {
            // The operator is taken in a statement of its own because C++ does not fix the order
            // in which call arguments are evaluated; inside the call, the operand could be parsed
            // before the operator was passed. The other binary levels do the same.
            int line = Next().line;
            e = MakeBinary(BinaryOp::Or, std::move(e), ParseAnd(), line);
        }
        if (IsWord(L"xor") || IsWord(L"eqv") || IsWord(L"imp")) Fail(L"Operator not supported: " + Peek().text);
        return e;
    }
    ExpressionPtr ParseAnd() {
        ExpressionPtr e = ParseNot();
        while (IsWord(L"and")) {
            int line = Next().line;
            e = MakeBinary(BinaryOp::And, std::move(e), ParseNot(), line);
        }
        return e;
    }
    // Looser than comparison, so `Not a = b` means Not (a = b).
    ExpressionPtr ParseNot() {
        if (IsWord(L"not")) {
            ExpressionPtr e = NewExpression(ExpressionKind::Unary, Next().line);
            // ConstantValue tells the two unary operators apart by this character and takes
            // whatever is not '-' as Not.
            e->unary = L'N';
            e->target = ParseNot();
            return e;
        }
        return ParseComparison();
    }
    // Like and Is share this level with the symbols. A chain compares the earlier result: `a = b =
    // c` is (a = b) = c.
    ExpressionPtr ParseComparison() {
        ExpressionPtr e = ParseConcat();
        for (;;) {
            static const std::pair<const wchar_t*, BinaryOp> symbols[] = {
                {L"=", BinaryOp::Equal}, {L"<>", BinaryOp::NotEqual}, {L"<", BinaryOp::Less},
                {L">", BinaryOp::Greater}, {L"<=", BinaryOp::LessEqual}, {L">=", BinaryOp::GreaterEqual}};
            bool found = false;
            BinaryOp op = BinaryOp::Equal;
            for (const auto& [symbol, o] : symbols)
                if (IsSymbol(symbol)) {
                    found = true;
                    op = o;
                }
            if (!found && IsWord(L"like")) found = true, op = BinaryOp::Like;
            if (!found && IsWord(L"is")) found = true, op = BinaryOp::Is;
            if (!found) return e;
            int line = Next().line;
            e = MakeBinary(op, std::move(e), ParseConcat(), line);
        }
    }
    ExpressionPtr ParseConcat() {
        ExpressionPtr e = ParseAdditive();
        while (IsSymbol(L"&")) {
            int line = Next().line;
            e = MakeBinary(BinaryOp::Concat, std::move(e), ParseAdditive(), line);
        }
        return e;
    }
    ExpressionPtr ParseAdditive() {
        ExpressionPtr e = ParseMultiplicative();
        while (IsSymbol(L"+") || IsSymbol(L"-")) {
            BinaryOp op = IsSymbol(L"+") ? BinaryOp::Add : BinaryOp::Subtract;
            int line = Next().line;
            e = MakeBinary(op, std::move(e), ParseMultiplicative(), line);
        }
        if (IsWord(L"mod") || IsSymbol(L"\\")) Fail(L"Operator not supported: " + Peek().text);
        return e;
    }
    ExpressionPtr ParseMultiplicative() {
        ExpressionPtr e = ParseUnary();
        while (IsSymbol(L"*") || IsSymbol(L"/")) {
            BinaryOp op = IsSymbol(L"*") ? BinaryOp::Multiply : BinaryOp::Divide;
            int line = Next().line;
            e = MakeBinary(op, std::move(e), ParseUnary(), line);
        }
        return e;
    }
    // A sign is looser than `^`, so `-2 ^ 2` is -(2 ^ 2), that is -4. A leading plus leaves no
    // node.
    ExpressionPtr ParseUnary() {
        if (IsSymbol(L"-")) {
            ExpressionPtr e = NewExpression(ExpressionKind::Unary, Next().line);
            e->target = ParseUnary();
            return e;
        }
        if (AcceptSymbol(L"+")) return ParseUnary();
        return ParsePower();
    }
    // `^` groups from the left as well: `2 ^ 3 ^ 2` is 8 ^ 2 = 64, not 2 ^ 9 = 512.
    ExpressionPtr ParsePower() {
        ExpressionPtr e = ParsePostfix(false);
        while (IsSymbol(L"^")) {
            int line = Next().line;
            e = MakeBinary(BinaryOp::Power, std::move(e), ParsePostfix(false), line);
        }
        return e;
    }

    // ---- names
    void Resolve() {
        for (auto& procedure : module_->procedures) {
            // By now the map holds the constants of the last procedure parsed, so this procedure's
            // own set is put back first.
            localConstants_ = procedureConstants_[procedure.get()];
            ResolveBlock(procedure->body, procedure.get());
        }
    }

    // A statement's expressions are bound before CheckAssignable and CheckCall look at them,
    // because both checks read the bindings.
    void ResolveBlock(Block& block, Procedure* procedure) {
        for (auto& s : block) {
            for (ExpressionPtr* e : {&s->target, &s->value, &s->limit, &s->step})
                if (*e) ResolveExpression(**e, procedure);
            for (auto& item : s->items)
                if (item) ResolveExpression(*item, procedure);
            if (s->kind == StatementKind::Assign || s->kind == StatementKind::SetAssign || s->kind == StatementKind::For ||
                s->kind == StatementKind::ForEach || s->kind == StatementKind::ReDim)
                CheckAssignable(*s->target, s->kind);
            if (s->kind == StatementKind::Call) CheckCall(*s->target);
            ResolveBlock(s->body, procedure);
            for (auto& branch : s->branches) {
                if (branch.first) ResolveExpression(*branch.first, procedure);
                ResolveBlock(branch.second, procedure);
            }
            for (auto& clause : s->cases) {
                for (auto& value : clause.values) ResolveExpression(*value, procedure);
                ResolveBlock(clause.body, procedure);
            }
        }
    }

    // A Function's own name passes inside that function, where it is bound to the result's slot.
    // Constants, procedures and builtins are Name nodes too but fail.
    static bool IsVariable(const Expression& e) {
        return e.kind == ExpressionKind::Name && (e.binding == NameKind::Local || e.binding == NameKind::Module);
    }

    // Members pass unchecked, since their object is not known until run time. With arguments, as
    // in `x(1) = 2`, a variable or a procedure is accepted in front of the parenthesis, while a
    // constant or builtin is refused. Loop variables and ReDim targets must be plain variables.
    void CheckAssignable(const Expression& target, StatementKind kind) {
        bool loopOrReDim = kind == StatementKind::For || kind == StatementKind::ForEach || kind == StatementKind::ReDim;
        if (target.kind == ExpressionKind::Name) {
            if (!IsVariable(target)) {
                if (target.binding == NameKind::Constant) throw CompileError{target.line, L"Assignment to constant not permitted"};
                throw CompileError{target.line, L"Function call on left-hand side of assignment must return Variant or Object"};
            }
            if (kind == StatementKind::ReDim && VariableType(target) != VT_VARIANT)
                throw CompileError{target.line, L"ReDim needs a Variant variable"};
            return;
        }
        if (loopOrReDim) throw CompileError{target.line, L"Expected: variable"};
        if (target.kind == ExpressionKind::Member) return;
        if (target.kind == ExpressionKind::Call && target.target->kind != ExpressionKind::Literal) {
            const Expression& callee = *target.target;
            if (callee.kind == ExpressionKind::Name && !IsVariable(callee) && callee.binding != NameKind::Procedure)
                throw CompileError{target.line, L"Expected: variable"};
            return;
        }
        throw CompileError{target.line, L"Expected: variable"};
    }

    // Meant for expressions that passed IsVariable, since `index` counts in other lists for
    // builtins and declared functions. For a local it relies on currentLocals_ as
    // ResolveExpression last set it.
    VARTYPE VariableType(const Expression& e) const {
        if (e.binding == NameKind::Local) return currentLocals_->at(e.index).type;
        return module_->variables.at(e.index).type;
    }

    void CheckCall(const Expression& e) {
        if (e.kind == ExpressionKind::Literal || e.kind == ExpressionKind::Binary || e.kind == ExpressionKind::Unary ||
            e.kind == ExpressionKind::Paren)
            throw CompileError{e.line, L"Expected: Sub or Function"};
        const Expression& callee = e.kind == ExpressionKind::Call ? *e.target : e;
        // Without Option Explicit, a mistyped sub name standing alone has just been made an
        // implicit variable, and it is stopped here. A variable followed by arguments passes.
        if (callee.kind == ExpressionKind::Name && IsVariable(callee) && e.kind != ExpressionKind::Call)
            throw CompileError{e.line, L"Expected: Sub or Function, not a variable: " + callee.name};
    }

    // The result is the slot number; -1 sends ResolveName on to the constants and the module's
    // names.
    int FindLocal(Procedure* procedure, const std::wstring& lower) {
        for (size_t i = 0; i < procedure->locals.size(); ++i)
            if (Lower(procedure->locals[i].name) == lower) return static_cast<int>(i);
        return -1;
    }

    // Binds `e` and everything in it. `calledWithArguments`: e is the callee of a Call.
    void ResolveExpression(Expression& e, Procedure* procedure, bool calledWithArguments = false) {
        // Null while module constants and parameter defaults are bound, as no locals are in reach
        // there.
        currentLocals_ = procedure ? &procedure->locals : nullptr;
        switch (e.kind) {
            case ExpressionKind::Literal: return;
            case ExpressionKind::Name: return ResolveName(e, procedure, calledWithArguments);
            case ExpressionKind::Member:
                // Just the object before the dot is bound; the member's name stays text.
                ResolveExpression(*e.target, procedure);
                return;
            case ExpressionKind::Call:
                // The callee comes first because CheckArguments needs its binding. The flag
                // reaches the direct callee alone: in `a.b(1)`, a is bound as a plain value.
                ResolveExpression(*e.target, procedure, true);
                currentLocals_ = procedure ? &procedure->locals : nullptr;
                for (auto& arg : e.args)
                    if (arg) ResolveExpression(*arg, procedure);
                CheckArguments(e);
                return;
            case ExpressionKind::Paren:
            case ExpressionKind::Unary:
                ResolveExpression(*e.target, procedure);
                return;
            case ExpressionKind::Binary:
                ResolveExpression(*e.target, procedure);
                ResolveExpression(*e.right, procedure);
                return;
        }
    }

    void ResolveName(Expression& e, Procedure* procedure, bool calledWithArguments) {
        // The first match wins, from the inside out, so a module's own procedure or variable hides
        // a builtin of the same name. Reordering these steps would change what existing macros
        // refer to.
        std::wstring lower = Lower(e.name);
        if (procedure) {
            // In `Fact = n * Fact(n - 1)` the left name binds to the result's slot. The right one
            // has arguments, skips that slot and ends up at the module's procedure as a recursive
            // call.
            int local = FindLocal(procedure, lower);
            // Inside a Function its name is its result, unless it is called with arguments.
            if (local >= 0 && !(local == procedure->resultSlot && calledWithArguments)) {
                e.binding = NameKind::Local;
                e.index = local;
                return;
            }
            auto constant = localConstants_.find(lower);
            if (constant != localConstants_.end()) {
                e.binding = NameKind::Constant;
                e.constant = constant->second;
                return;
            }
        }
        for (size_t i = 0; i < module_->variables.size(); ++i)
            if (Lower(module_->variables[i].name) == lower) {
                e.binding = NameKind::Module;
                e.index = static_cast<int>(i);
                return;
            }
        auto constant = moduleConstants_.find(lower);
        if (constant != moduleConstants_.end()) {
            e.binding = NameKind::Constant;
            e.constant = constant->second;
            return;
        }
        // The pointer stays valid because the module holds its procedures through unique_ptr.
        if (Procedure* p = module_->Find(e.name)) {
            e.binding = NameKind::Procedure;
            e.procedure = p;
            return;
        }
        for (size_t i = 0; i < module_->declared.size(); ++i)
            if (Lower(module_->declared[i].name) == lower) {
                e.binding = NameKind::Declared;
                e.index = static_cast<int>(i);
                return;
            }
        int builtin = FindBuiltin(e.name);
        if (builtin >= 0) {
            e.binding = NameKind::Builtin;
            e.index = builtin;
            return;
        }
        if (lower == L"err") {
            e.binding = NameKind::Err;
            return;
        }
        if (lower == L"application") {
            e.binding = NameKind::Application;
            return;
        }
        // A name with arguments is not made a variable, so an unknown `foo(1)` is reported as a
        // missing Sub or Function. Where `procedure` is null, an unknown name is an error even
        // without Option Explicit.
        if (procedure && !explicit_ && !calledWithArguments) {
            // Without Option Explicit an unknown name is a new Variant of the procedure.
            Declaration d;
            d.name = e.name;
            // Appending leaves the slots already bound unchanged. The next use of the name finds
            // this entry through FindLocal and shares its slot.
            procedure->locals.push_back(std::move(d));
            e.binding = NameKind::Local;
            e.index = static_cast<int>(procedure->locals.size() - 1);
            return;
        }
        throw CompileError{e.line, calledWithArguments ? L"Sub or Function not defined: " + e.name
                                                       : L"Variable not defined: " + e.name};
    }

    // Covers callees known at compile time. Members and variables with arguments pass, since what
    // they accept depends on the value they hold at run time.
    void CheckArguments(const Expression& call) {
        const Expression& callee = *call.target;
        if (callee.kind != ExpressionKind::Name) return;
        size_t count = call.args.size();
        if (callee.binding == NameKind::Procedure) {
            const Procedure& p = *callee.procedure;
            if (count > p.parameters.size()) throw CompileError{call.line, L"Wrong number of arguments: " + p.name};
            // Omitted arguments count as missing: for `Sub S(a, Optional b)`, `S 1` passes, while
            // `S , 2` has a count of 2 but fails on its null first entry.
            for (size_t i = 0; i < p.parameters.size(); ++i)
                if (!p.parameters[i].optional && (i >= count || !call.args[i]))
                    throw CompileError{call.line, L"Argument not optional: " + p.name};
        } else if (callee.binding == NameKind::Builtin) {
            const BuiltinInfo& info = BuiltinInfoOf(callee.index);
            if (count < info.minArgs || count > info.maxArgs)
                throw CompileError{call.line, std::wstring(L"Wrong number of arguments: ") + info.name};
            // A builtin's optional arguments can be left off the end but not skipped in the
            // middle.
            for (const auto& arg : call.args)
                if (!arg) throw CompileError{call.line, std::wstring(L"Argument not optional: ") + info.name};
        } else if (callee.binding == NameKind::Declared) {
            const DeclaredFunction& f = module_->declared[callee.index];
            if (count != f.parameterCount) throw CompileError{call.line, L"Wrong number of arguments: " + f.name};
        } else if (callee.binding == NameKind::Err || callee.binding == NameKind::Application) {
            throw CompileError{call.line, L"Expected: Sub or Function"};
        }
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::unique_ptr<Module> module_;
    // Set while a procedure's body is parsed and null at module level.
    Procedure* current_ = nullptr;
    // Points at the vector, not at its elements, so it stays valid when an implicit variable makes
    // the list grow.
    const std::vector<Declaration>* currentLocals_ = nullptr;
    // Bodies are bound after the whole module is read, so the option applies to them wherever it
    // stands.
    bool explicit_ = false;
    // Number of For loops around the current statement; doDepth_ does the same for Do loops.
    int forDepth_ = 0;
    int doDepth_ = 0;
    // This map and the next serve as sets of lowered names; the bool carries nothing.
    std::map<std::wstring, bool> moduleNames_;
    std::map<std::wstring, bool> localNames_;
    // The values belong to the module and its procedures, so the pointers in Name nodes outlive
    // these maps.
    std::map<std::wstring, const _variant_t*> moduleConstants_;
    std::map<std::wstring, const _variant_t*> localConstants_;
    std::map<Procedure*, std::map<std::wstring, const _variant_t*>> procedureConstants_;
};

}  // namespace

// Returns null when there is no match. The module keeps ownership of the procedure.
Procedure* Module::Find(const std::wstring& name) const {
    std::wstring lower = Lower(name);
    for (const auto& p : procedures)
        if (Lower(p->name) == lower) return p.get();
    return nullptr;
}

// The parser is gone when this returns. Name nodes point to constants and procedures owned by the
// returned Module, which must live as long as its tree is in use. A CompileError from the lexer or
// the parser passes to the caller.
std::unique_ptr<Module> Compile(const std::wstring& text) { return Parser(Tokenize(text)).Run(); }

// The id is the position in the builtin table and is what a Name node stores. 0 is a valid id, so
// a caller must test for -1 or below zero.
int FindBuiltin(const std::wstring& name) {
    std::wstring lower = Lower(name);
    for (int id = 0; id < kBuiltinCount; ++id)
        if (Lower(BuiltinInfoOf(id).name) == lower) return id;
    return -1;
}

// `id` must be one that FindBuiltin found; it is not range-checked here.
const wchar_t* BuiltinName(int id) { return BuiltinInfoOf(id).name; }

}  // namespace ferncad::vba
