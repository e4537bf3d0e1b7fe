/*
 * Turns module source text into a flat list of tokens, dropping comments and the lines that
 * conditional compilation switches off. One loop walks a single position through the text: at the
 * start of a line it first handles directives and inactive lines, then it picks a reader by the
 * next character, and that reader moves the position on and appends a token. Directives keep a
 * stack of open #If levels, whose top decides whether ordinary lines are read. Malformed input
 * throws CompileError with the current line, so no partial list is returned.
 */
#include "Lexer.h"

#include <cwctype>

namespace ferncad::vba {

namespace {

bool IsIdentifierStart(wchar_t c) { return std::iswalpha(c) || c == L'_'; }
bool IsIdentifierPart(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

// One `#If` level: whether its lines are compiled, and whether a branch was taken already.
struct Condition {
    // Fixed when the #If is met. It keeps #ElseIf and #Else of a nested block inactive when the
    // enclosing branch is inactive, whatever their own conditions say.
    bool parentActive;
    bool active;
    bool taken;
};

class Lexer {
  public:
    // Keeps a reference, not a copy, so the text must outlive the object.
    explicit Lexer(const std::wstring& text) : text_(text) {}

    std::vector<Token> Run() {
        bool lineStart = true;
        while (pos_ < text_.size()) {
            if (lineStart) {
                lineStart = false;
                SkipBlanks();
                // Directives are looked for only here, after leading blanks, and before the
                // activity test: an inactive region must still see its #Else and #End If.
                // Elsewhere in a line, # is an ordinary symbol.
                if (Peek() == L'#') {
                    Directive();
                    lineStart = true;
                    continue;
                }
                // Inactive lines are skipped unread, so an invalid character or an unclosed string
                // in them raises nothing.
                if (!Active()) {
                    SkipRestOfLine();
                    lineStart = EndLine();
                    continue;
                }
            }
            wchar_t c = Peek();
            if (c == L'\r' || c == L'\n') {
                lineStart = EndLine();
                continue;
            }
            if (c == L' ' || c == L'\t') {
                SkipBlanks();
                // Remembered until the next token is pushed, which records it as spaceBefore; it
                // is also what lets an underscore count as a line continuation.
                space_ = true;
                continue;
            }
            if (c == L'\'') {
                SkipRestOfLine();
                continue;
            }
            // Must come before the identifier test, since an underscore can also start a name.
            // Without a blank before it, or with text after it, it is read as a name.
            if (c == L'_' && space_ && RestOfLineBlank(pos_ + 1)) {
                // A line continuation: the next physical line goes on this logical one.
                SkipRestOfLine();
                // The break is consumed by hand because EndLine would push a LineEnd and split the
                // statement. lineStart stays false too, so a # opening the continued line is not
                // taken as a directive.
                if (Peek() == L'\r') ++pos_;
                if (Peek() == L'\n') ++pos_;
                ++line_;
                space_ = true;
                continue;
            }
            if (c == L'"') {
                StringLiteral();
            } else if (std::iswdigit(c) || (c == L'.' && std::iswdigit(At(pos_ + 1)))) {
                NumberLiteral();
            } else if (c == L'&' && (At(pos_ + 1) == L'H' || At(pos_ + 1) == L'h') && std::iswxdigit(At(pos_ + 2))) {
                HexLiteral();
            } else if (IsIdentifierStart(c)) {
                Identifier();
            } else {
                Symbol();
            }
            space_ = false;
        }
        // Pushed unconditionally, so a last line without a break is still terminated; text that
        // ends in a break can give two LineEnd tokens in a row.
        Push(TokenKind::LineEnd, L"");
        if (!conditions_.empty()) throw CompileError{line_, L"#If without #End If"};
        Push(TokenKind::End, L"");
        // A member is not moved implicitly on return. The move leaves the list unspecified, so Run
        // is meant for one call per object.
        return std::move(tokens_);
    }

  private:
    wchar_t Peek() const { return At(pos_); }
    // Reads past the end give a null character, so lookahead needs no bounds check of its own.
    wchar_t At(size_t i) const { return i < text_.size() ? text_[i] : L'\0'; }
    bool Active() const { return conditions_.empty() || conditions_.back().active; }

    void SkipBlanks() {
        while (Peek() == L' ' || Peek() == L'\t') ++pos_;
    }
    void SkipRestOfLine() {
        while (pos_ < text_.size() && Peek() != L'\r' && Peek() != L'\n') ++pos_;
    }
    bool RestOfLineBlank(size_t i) const {
        for (; i < text_.size() && text_[i] != L'\r' && text_[i] != L'\n'; ++i)
            if (text_[i] != L' ' && text_[i] != L'\t') return false;
        return true;
    }
    // Consumes one line break (CR LF, LF or CR). Returns true: a new line starts.
    bool EndLine() {
        if (Peek() == L'\r' && At(pos_ + 1) == L'\n') ++pos_;
        ++pos_;
        // Blank, comment-only and inactive lines add no LineEnd of their own. The token is pushed
        // before the counter moves, so it carries the number of the line it ends.
        if (!tokens_.empty() && tokens_.back().kind != TokenKind::LineEnd) Push(TokenKind::LineEnd, L"");
        ++line_;
        space_ = false;
        return true;
    }

    void Push(TokenKind kind, std::wstring text) {
        Token token;
        token.kind = kind;
        token.text = std::move(text);
        token.spaceBefore = space_;
        token.line = line_;
        tokens_.push_back(std::move(token));
    }

    void StringLiteral() {
        std::wstring value;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || Peek() == L'\r' || Peek() == L'\n')
                throw CompileError{line_, L"Expected: end of string"};
            if (Peek() == L'"') {
                // A doubled quote stands for one: the first is stepped over and the second
                // appended, so "a""b" yields a"b.
                if (At(pos_ + 1) != L'"') break;
                ++pos_;
            }
            value += text_[pos_++];
        }
        ++pos_;
        Push(TokenKind::String, std::move(value));
    }

    void NumberLiteral() {
        size_t start = pos_;
        bool integer = true;
        while (std::iswdigit(Peek())) ++pos_;
        if (Peek() == L'.') {
            integer = false;
            ++pos_;
            while (std::iswdigit(Peek())) ++pos_;
        }
        if ((Peek() == L'E' || Peek() == L'e') &&
            (std::iswdigit(At(pos_ + 1)) || ((At(pos_ + 1) == L'+' || At(pos_ + 1) == L'-') && std::iswdigit(At(pos_ + 2))))) {
            integer = false;
            // Steps over the E and the sign or first digit that the condition has checked. In 2E-3
            // the loop then reads the 3; in 2Ex nothing matches and the E begins a name.
            pos_ += 2;
            while (std::iswdigit(Peek())) ++pos_;
        }
        std::wstring digits = text_.substr(start, pos_ - start);
        // The suffix is consumed but left out of the token text. A fraction, an exponent, # or !
        // clears the integer flag even for a whole value, so 1E3 is 1000 but not integer.
        if (Peek() == L'#' || Peek() == L'!') {
            integer = false;
            ++pos_;
        } else if (Peek() == L'&' || Peek() == L'%') {
            ++pos_;
        }
        Push(TokenKind::Number, digits);
        tokens_.back().number = std::wcstod(digits.c_str(), nullptr);
        tokens_.back().integer = integer;
    }

    void HexLiteral() {
        pos_ += 2;
        size_t start = pos_;
        while (std::iswxdigit(Peek())) ++pos_;
        std::wstring digits = text_.substr(start, pos_ - start);
        // The digit count matters as well as the value: &HFFFF has four digits and becomes -1,
        // while &H0FFFF has five and becomes 65535.
        unsigned long long value = std::wcstoull(digits.c_str(), nullptr, 16);
        if (Peek() == L'&') ++pos_;
        Push(TokenKind::Number, L"&H" + digits);
        // Hexadecimal literals are two's complement of their size, as VBA reads them.
        long long signedValue = value <= 0xFFFF && digits.size() <= 4 ? static_cast<short>(value)
                                                                      : static_cast<long>(static_cast<unsigned long>(value));
        tokens_.back().number = static_cast<double>(signedValue);
    }

    void Identifier() {
        size_t start = pos_;
        while (IsIdentifierPart(Peek())) ++pos_;
        // Type characters are part of a name only in declarations the subset does not use.
        if (Peek() == L'$' ) ++pos_;
        // The name keeps its letter case and a trailing $, so Left$ and Left are different texts.
        Push(TokenKind::Identifier, text_.substr(start, pos_ - start));
    }

    void Symbol() {
        // Tried before the single characters, otherwise <= would come out as < and =.
        static const wchar_t* const pairs[] = {L"<>", L"<=", L">=", L":="};
        for (const wchar_t* pair : pairs) {
            if (text_.compare(pos_, 2, pair) == 0) {
                pos_ += 2;
                Push(TokenKind::Symbol, pair);
                return;
            }
        }
        const std::wstring singles = L"=<>+-*/\\^&(),.:;#";
        if (singles.find(Peek()) == std::wstring::npos)
            throw CompileError{line_, std::wstring(L"Invalid character '") + Peek() + L"'"};
        Push(TokenKind::Symbol, std::wstring(1, text_[pos_++]));
    }

    // Conditional compilation: one directive line.
    void Directive() {
        size_t start = ++pos_;
        SkipRestOfLine();
        std::wstring line = text_.substr(start, pos_ - start);
        size_t quote = line.find(L'\'');
        if (quote != std::wstring::npos) line.erase(quote);
        std::vector<std::wstring> words = Words(line);
        if (!words.empty() && words[0] == L"if") {
            bool value = Evaluate(words, 1);
            bool parent = Active();
            // In a block nested under an inactive branch, active is false even if the condition
            // holds. The condition is evaluated there all the same, so a malformed one still
            // throws.
            conditions_.push_back({parent, parent && value, value});
        } else if (!words.empty() && words[0] == L"elseif") {
            Condition& c = Current(L"#ElseIf without #If");
            bool value = Evaluate(words, 1);
            c.active = c.parentActive && !c.taken && value;
            // Once one branch's condition has held, later ones stay inactive: with #If Win64 then
            // #ElseIf VBA7, both are true but only the first is compiled.
            c.taken = c.taken || value;
        } else if (words.size() == 1 && words[0] == L"else") {
            Condition& c = Current(L"#Else without #If");
            c.active = c.parentActive && !c.taken;
            c.taken = true;
        } else if ((words.size() == 2 && words[0] == L"end" && words[1] == L"if") ||
                   (words.size() == 1 && words[0] == L"endif")) {
            // Called only for its check, as pop_back on an empty stack is undefined.
            Current(L"#End If without #If");
            conditions_.pop_back();
        } else {
            throw CompileError{line_, L"Unknown directive #" + line};
        }
        if (pos_ < text_.size()) EndLine();
    }

    Condition& Current(const wchar_t* error) {
        if (conditions_.empty()) throw CompileError{line_, error};
        return conditions_.back();
    }

    static std::vector<std::wstring> Words(const std::wstring& line) {
        std::vector<std::wstring> words;
        std::wstring word;
        // The added blank flushes the last word. Not (VBA7) Then gives not, (, vba7, ), then.
        for (wchar_t c : line + L" ") {
            if (IsIdentifierPart(c)) {
                word += static_cast<wchar_t>(std::towlower(c));
                continue;
            }
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (c == L'(' || c == L')') words.push_back(std::wstring(1, c));
            else if (c != L' ' && c != L'\t') words.push_back(L"?");
        }
        return words;
    }

    // `words[from..]`: an expression of the compilation constants with Not, And, Or and
    // parentheses, ended by Then.
    bool Evaluate(const std::vector<std::wstring>& words, size_t from) {
        if (words.empty() || words.back() != L"then") throw CompileError{line_, L"Expected: Then"};
        size_t i = from;
        size_t end = words.size() - 1;
        bool value = OrExpression(words, i, end);
        // Words left over, such as a second operand with no operator, make the condition invalid.
        if (i != end) throw CompileError{line_, L"Invalid #If condition"};
        return value;
    }
    // And binds tighter than Or because each side is an AndExpression. The right side is called
    // before || so that it is not short-circuited: it must advance i past its words, or Win64 Or
    // Mac would stop with Mac unread.
    bool OrExpression(const std::vector<std::wstring>& w, size_t& i, size_t end) {
        bool value = AndExpression(w, i, end);
        while (i < end && w[i] == L"or") value = AndExpression(w, ++i, end) || value;
        return value;
    }
    bool AndExpression(const std::vector<std::wstring>& w, size_t& i, size_t end) {
        bool value = Operand(w, i, end);
        while (i < end && w[i] == L"and") value = Operand(w, ++i, end) && value;
        return value;
    }
    bool Operand(const std::vector<std::wstring>& w, size_t& i, size_t end) {
        if (i >= end) throw CompileError{line_, L"Invalid #If condition"};
        const std::wstring& word = w[i++];
        // Not takes just the next operand, so Not Mac And VBA7 means (Not Mac) And VBA7.
        if (word == L"not") return !Operand(w, i, end);
        if (word == L"(") {
            bool value = OrExpression(w, i, end);
            if (i >= end || w[i++] != L")") throw CompileError{line_, L"Invalid #If condition"};
            return value;
        }
        // The constants have fixed values, independent of how this program is built: modules are
        // read as for 64-bit VBA 7 on Windows.
        if (word == L"vba7" || word == L"win64" || word == L"win32" || word == L"true") return true;
        if (word == L"vba6") return true;
        if (word == L"mac" || word == L"win16" || word == L"false") return false;
        throw CompileError{line_, L"Unknown compilation constant " + word};
    }

    const std::wstring& text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool space_ = false;
    std::vector<Condition> conditions_;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(const std::wstring& text) { return Lexer(text).Run(); }

}  // namespace ferncad::vba
