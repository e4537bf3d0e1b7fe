/*
 * Implements the arithmetic, comparison, logical, text and pattern operators of a VBA interpreter
 * over COM VARIANTs, with the conversions they rest on. Binary, Negate and Not first strip a
 * by-reference wrapper with Deref, then sort operands by rank to pick integer, double or text
 * handling, so the helpers in the unnamed namespace expect values already dereferenced.
 * Conversions go through Coerce, ToText or ToLongLong. Failures leave by Raise, which throws a
 * RuntimeError carrying a VBA error number, so a returned value is a finished result. The one
 * shared state is a constant table of error descriptions.
 */
#include "Values.h"

#include <cmath>
#include <limits>
#include <map>

#include <comdef.h>

namespace ferncad::vba {

namespace {

// How a value takes part in arithmetic: as an integer of a size, a double, or not at all.
enum class Rank { Integer, Long, LongLong, Double, Text, Other };

Rank RankOf(const VARIANT& v) {
    switch (V_VT(&v)) {
        // Empty and Boolean count as the smallest integer: Empty acts as 0 and True as -1, so True
        // + True gives the Integer -2.
        case VT_EMPTY: case VT_BOOL: case VT_UI1: case VT_I2: return Rank::Integer;
        case VT_I4: return Rank::Long;
        case VT_I8: return Rank::LongLong;
        // Currency, decimal and date values are computed as doubles, and the result is a plain
        // double rather than the operand's own type.
        case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_DATE: return Rank::Double;
        case VT_BSTR: return Rank::Text;
        default: return Rank::Other;
    }
}

bool IsIntegerRank(Rank r) { return r == Rank::Integer || r == Rank::Long || r == Rank::LongLong; }

long long ToLongLong(const VARIANT& v) {
    _variant_t out;
    if (FAILED(VariantChangeType(&out, const_cast<VARIANT*>(&v), 0, VT_I8))) Raise(13);
    return V_I8(&out);
}

// Packs a wide result back into the operands' rank and raises 6 when it does not fit, instead of
// widening: the Integers 200 * 200 give 40000, above 32767, so this is an overflow although the
// long long holds it.
_variant_t IntegerResult(long long value, Rank rank) {
    if (rank == Rank::Integer) {
        if (value < -32768 || value > 32767) Raise(6);
        return _variant_t(static_cast<short>(value));
    }
    if (rank == Rank::Long) {
        if (value < std::numeric_limits<long>::min() || value > std::numeric_limits<long>::max()) Raise(6);
        return _variant_t(static_cast<long>(value), VT_I4);
    }
    _variant_t out;
    V_VT(&out) = VT_I8;
    V_I8(&out) = value;
    return out;
}

_variant_t DoubleResult(double value) {
    // An infinite result becomes error 6; for example 1E308 * 10 overflows here.
    if (!std::isfinite(value)) Raise(6);
    return _variant_t(value);
}

_variant_t Arithmetic(BinaryOp op, const VARIANT& a, const VARIANT& b) {
    // Null has rank Other, so it must be tested before the rank check, or it would raise 13
    // instead of 94.
    if (V_VT(&a) == VT_NULL || V_VT(&b) == VT_NULL) Raise(94);
    Rank ra = RankOf(a), rb = RankOf(b);
    if (ra == Rank::Other || rb == Rank::Other) Raise(13);
    // Division and power work in doubles whatever the operand ranks, so 6 / 2 gives the double 3.
    if (op == BinaryOp::Divide) {
        double divisor = ToDouble(b);
        if (divisor == 0) Raise(11);
        return DoubleResult(ToDouble(a) / divisor);
    }
    if (op == BinaryOp::Power) return DoubleResult(std::pow(ToDouble(a), ToDouble(b)));
    if (IsIntegerRank(ra) && IsIntegerRank(rb)) {
        // Relies on the enumerators being declared from narrow to wide; Integer with Long yields
        // Long. Reordering Rank would change result types.
        Rank rank = ra > rb ? ra : rb;
        long long x = ToLongLong(a), y = ToLongLong(b), r = 0;
        bool overflow = false;
        if (op == BinaryOp::Add) overflow = __builtin_add_overflow(x, y, &r);
        else if (op == BinaryOp::Subtract) overflow = __builtin_sub_overflow(x, y, &r);
        else overflow = __builtin_mul_overflow(x, y, &r);
        // Catches overflow of the 64-bit computation itself; the narrower limits are checked in
        // IntegerResult.
        if (overflow) Raise(6);
        return IntegerResult(r, rank);
    }
    // Reached when at least one side is a double or text, so text must convert to a number here:
    // "3" * 4 gives the double 12.
    double x = ToDouble(a), y = ToDouble(b);
    if (op == BinaryOp::Add) return DoubleResult(x + y);
    if (op == BinaryOp::Subtract) return DoubleResult(x - y);
    return DoubleResult(x * y);
}

// -1, 0 or 1. Text with text compares binary; text with a number compares as numbers.
int Compare(const VARIANT& a, const VARIANT& b) {
    if (V_VT(&a) == VT_NULL || V_VT(&b) == VT_NULL) Raise(94);
    Rank ra = RankOf(a), rb = RankOf(b);
    if (ra == Rank::Other || rb == Rank::Other) Raise(13);
    // Empty sides with whatever it meets: beside text it compares as "", beside a number it falls
    // through and compares as 0.
    bool textA = ra == Rank::Text || V_VT(&a) == VT_EMPTY;
    bool textB = rb == Rank::Text || V_VT(&b) == VT_EMPTY;
    if ((ra == Rank::Text && textB) || (rb == Rank::Text && textA)) {
        std::wstring x = ToText(a), y = ToText(b);
        int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (IsIntegerRank(ra) && IsIntegerRank(rb)) {
        // 64-bit integers are compared as integers because a double cannot tell apart all values
        // beyond 2^53.
        long long x = ToLongLong(a), y = ToLongLong(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = ToDouble(a), y = ToDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool IsBoolean(const VARIANT& v) { return V_VT(&v) == VT_BOOL; }

_variant_t Logical(BinaryOp op, const VARIANT& a, const VARIANT& b) {
    if (V_VT(&a) == VT_NULL || V_VT(&b) == VT_NULL) Raise(94);
    // Two Booleans give a Boolean; any other mix is bitwise on integers, so 6 And 3 is 2, and True
    // And 5 is 5 because True is -1, all bits set.
    if (IsBoolean(a) && IsBoolean(b)) {
        bool x = V_BOOL(&a) != VARIANT_FALSE, y = V_BOOL(&b) != VARIANT_FALSE;
        return FromBool(op == BinaryOp::And ? x && y : x || y);
    }
    Rank ra = RankOf(a), rb = RankOf(b);
    if (ra == Rank::Other || rb == Rank::Other) Raise(13);
    if (ra == Rank::LongLong || rb == Rank::LongLong) {
        long long x = ToLongLong(a), y = ToLongLong(b);
        return IntegerResult(op == BinaryOp::And ? x & y : x | y, Rank::LongLong);
    }
    long x = ToLong(a), y = ToLong(b);
    // Double and text operands are converted to Long and give a Long; the result stays Integer
    // when both sides have that rank.
    Rank rank = (ra == Rank::Integer && rb == Rank::Integer) ? Rank::Integer : Rank::Long;
    return IntegerResult(op == BinaryOp::And ? x & y : x | y, rank);
}

bool SameObject(const VARIANT& a, const VARIANT& b) {
    if (!IsObject(a) || !IsObject(b)) Raise(424);
    IUnknown* x = V_UNKNOWN(&a);
    IUnknown* y = V_UNKNOWN(&b);
    // Two null references count as the same object, a null and a live one do not; this also keeps
    // the calls below off a null pointer.
    if (!x || !y) return x == y;
    // COM identity: the IUnknown each object answers.
    UnknownPtr ix, iy;
    x->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ix));
    y->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&iy));
    return ix.GetInterfacePtr() == iy.GetInterfacePtr();
}

// Tests one character against a bracket list and leaves p just after the closing bracket, so the
// caller goes on from there. With [!a-c], 'd' is in no range, matched stays false and the negation
// makes the result true.
bool MatchCharacterList(const std::wstring& pattern, size_t& p, wchar_t c) {
    // p is just after '['.
    bool negate = p < pattern.size() && pattern[p] == L'!';
    if (negate) ++p;
    bool matched = false;
    bool first = true;
    // A ']' in first place is an ordinary member, so []a] matches ']' or 'a'. A list that never
    // closes runs to the end of the pattern and raises 93.
    while (p < pattern.size() && (pattern[p] != L']' || first)) {
        first = false;
        wchar_t low = pattern[p++];
        wchar_t high = low;
        // A '-' right before the closing bracket is not a range, so [a-] matches 'a' or '-'.
        if (p + 1 < pattern.size() && pattern[p] == L'-' && pattern[p + 1] != L']') {
            high = pattern[p + 1];
            p += 2;
        }
        if (low <= c && c <= high) matched = true;
    }
    if (p >= pattern.size()) Raise(93);
    ++p;  // the ']'
    return matched != negate;
}

// Matches the rest of the text from t against the rest of the pattern from p, stepping through
// both and recursing at a '*' to try each possible length for it.
bool LikeFrom(const std::wstring& text, size_t t, const std::wstring& pattern, size_t p) {
    while (p < pattern.size()) {
        wchar_t c = pattern[p];
        if (c == L'*') {
            while (p < pattern.size() && pattern[p] == L'*') ++p;
            if (p == pattern.size()) return true;
            // k runs up to and including text.size(), so '*' can also take nothing or the whole
            // rest. For "abc" against "*c", k = 0 and 1 fail and k = 2 matches.
            for (size_t k = t; k <= text.size(); ++k)
                if (LikeFrom(text, k, pattern, p)) return true;
            return false;
        }
        // Tested after '*', which may match nothing; every other pattern element needs a
        // character, and text[t] below relies on this.
        if (t >= text.size()) return false;
        if (c == L'?') {
            ++p;
        } else if (c == L'#') {
            if (text[t] < L'0' || text[t] > L'9') return false;
            ++p;
        } else if (c == L'[') {
            ++p;
            if (!MatchCharacterList(pattern, p, text[t])) return false;
        } else {
            if (text[t] != c) return false;
            ++p;
        }
        ++t;
    }
    // The pattern must cover the whole text: "ab" is not like "a".
    return t == text.size();
}

}  // namespace

std::wstring ErrorDescription(long number) {
    static const std::map<long, const wchar_t*> descriptions = {
        {5, L"Invalid procedure call or argument"},
        {6, L"Overflow"},
        {9, L"Subscript out of range"},
        {10, L"This array is fixed or temporarily locked"},
        {11, L"Division by zero"},
        {13, L"Type mismatch"},
        {52, L"Bad file name or number"},
        {53, L"File not found"},
        {55, L"File already open"},
        {67, L"Too many files"},
        {75, L"Path/File access error"},
        {91, L"Object variable or With block variable not set"},
        {92, L"For loop not initialized"},
        {93, L"Invalid pattern string"},
        {94, L"Invalid use of Null"},
        {424, L"Object required"},
        {429, L"ActiveX component can't create object"},
        {438, L"Object doesn't support this property or method"},
        {449, L"Argument not optional"},
        {450, L"Wrong number of arguments or invalid property assignment"},
        {453, L"Can't find DLL entry point"},
    };
    auto found = descriptions.find(number);
    return found != descriptions.end() ? found->second : L"Application-defined or object-defined error";
}

void Raise(long number) { throw RuntimeError{number, ErrorDescription(number), 0}; }

bool IsObject(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    return V_VT(&v) == VT_DISPATCH || V_VT(&v) == VT_UNKNOWN;
}

bool IsArray(const VARIANT& value) { return (V_VT(&Deref(value)) & VT_ARRAY) != 0; }

// Follows a single VARIANT reference. The result refers to the caller's storage, not a copy, so it
// must not outlive the argument. By-reference forms of other types come back unchanged.
const VARIANT& Deref(const VARIANT& value) {
    return V_VT(&value) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&value) ? *V_VARIANTREF(&value) : value;
}

// Returns a new value of the requested type. Error 6 means the value is out of range, as with
// 40000 to VT_I2; 94 means Null, and 13 covers the other failed conversions.
_variant_t Coerce(const VARIANT& value, VARTYPE type) {
    const VARIANT& v = Deref(value);
    if (type == VT_VARIANT) return _variant_t(v);
    if (V_VT(&v) == type) return _variant_t(v);
    if (type == VT_DISPATCH) {
        if (!IsObject(v)) Raise(13);
        _variant_t out;
        V_VT(&out) = VT_DISPATCH;
        // A null object stays a null VT_DISPATCH. Otherwise QueryInterface stores a counted
        // reference straight into out, whose destructor releases it.
        V_DISPATCH(&out) = nullptr;
        if (V_UNKNOWN(&v) &&
            FAILED(V_UNKNOWN(&v)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(&out)))))
            Raise(13);
        return out;
    }
    if (IsObject(v) || IsArray(v) || V_VT(&v) == VT_NULL) Raise(V_VT(&v) == VT_NULL ? 94 : 13);
    // Goes through ToText so that a Boolean gives the same True or False here as in concatenation.
    if (type == VT_BSTR) return FromText(ToText(v));
    _variant_t out;
    HRESULT hr = VariantChangeTypeEx(&out, const_cast<VARIANT*>(&v), LOCALE_USER_DEFAULT, VARIANT_ALPHABOOL, type);
    if (hr == DISP_E_OVERFLOW) Raise(6);
    if (FAILED(hr)) Raise(13);
    return out;
}

std::wstring ToText(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    switch (V_VT(&v)) {
        case VT_EMPTY: return L"";
        // A null BSTR is a valid empty string. Taking the length from SysStringLen keeps embedded
        // zero characters.
        case VT_BSTR: return V_BSTR(&v) ? std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v))) : L"";
        case VT_BOOL: return V_BOOL(&v) != VARIANT_FALSE ? L"True" : L"False";
        case VT_NULL: Raise(94);
        default: break;
    }
    if (IsObject(v) || IsArray(v)) Raise(13);
    _variant_t out;
    if (FAILED(VariantChangeTypeEx(&out, const_cast<VARIANT*>(&v), LOCALE_USER_DEFAULT, VARIANT_ALPHABOOL, VT_BSTR))) Raise(13);
    return V_BSTR(&out) ? std::wstring(V_BSTR(&out), SysStringLen(V_BSTR(&out))) : L"";
}

long ToLong(const VARIANT& value) {
    _variant_t v = Coerce(value, VT_I4);
    return V_I4(&v);
}
double ToDouble(const VARIANT& value) {
    _variant_t v = Coerce(value, VT_R8);
    return V_R8(&v);
}
bool ToBool(const VARIANT& value) {
    _variant_t v = Coerce(value, VT_BOOL);
    return V_BOOL(&v) != VARIANT_FALSE;
}

_variant_t FromText(const std::wstring& text) {
    _variant_t out;
    V_VT(&out) = VT_BSTR;
    V_BSTR(&out) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return out;
}

_variant_t FromBool(bool value) { return _variant_t(value ? VARIANT_TRUE : VARIANT_FALSE, VT_BOOL); }

_variant_t DefaultValue(VARTYPE type) {
    _variant_t out;
    switch (type) {
        case VT_I2: return _variant_t(static_cast<short>(0));
        case VT_I4: return _variant_t(0L, VT_I4);
        case VT_I8: return IntegerResult(0, Rank::LongLong);
        case VT_R8: return _variant_t(0.0);
        case VT_BOOL: return FromBool(false);
        case VT_BSTR: return FromText(L"");
        case VT_DISPATCH:
            V_VT(&out) = VT_DISPATCH;
            V_DISPATCH(&out) = nullptr;
            return out;
        // VT_VARIANT ends up here and starts out as Empty.
        default: return out;
    }
}

_variant_t Binary(BinaryOp op, const VARIANT& leftValue, const VARIANT& rightValue) {
    const VARIANT& a = Deref(leftValue);
    const VARIANT& b = Deref(rightValue);
    switch (op) {
        case BinaryOp::Concat:
            // Null joins as empty text; it is tested first because ToText raises 94 for it.
            return FromText((V_VT(&a) == VT_NULL ? L"" : ToText(a)) + (V_VT(&b) == VT_NULL ? L"" : ToText(b)));
        case BinaryOp::Add:
            // Joins when one side is text and the other is text or Empty: "1" + "2" is "12", but
            // "1" + 2 goes to Arithmetic and gives 3. Empty + Empty has no text and gives the
            // Integer 0.
            if ((V_VT(&a) == VT_BSTR || V_VT(&a) == VT_EMPTY) && (V_VT(&b) == VT_BSTR || V_VT(&b) == VT_EMPTY) &&
                (V_VT(&a) == VT_BSTR || V_VT(&b) == VT_BSTR))
                return FromText(ToText(a) + ToText(b));
            return Arithmetic(op, a, b);
        case BinaryOp::Subtract: case BinaryOp::Multiply: case BinaryOp::Divide: case BinaryOp::Power:
            return Arithmetic(op, a, b);
        case BinaryOp::Equal: return FromBool(Compare(a, b) == 0);
        case BinaryOp::NotEqual: return FromBool(Compare(a, b) != 0);
        case BinaryOp::Less: return FromBool(Compare(a, b) < 0);
        case BinaryOp::Greater: return FromBool(Compare(a, b) > 0);
        case BinaryOp::LessEqual: return FromBool(Compare(a, b) <= 0);
        case BinaryOp::GreaterEqual: return FromBool(Compare(a, b) >= 0);
        case BinaryOp::Like: return FromBool(Like(ToText(a), ToText(b)));
        case BinaryOp::Is: return FromBool(SameObject(a, b));
        case BinaryOp::And: case BinaryOp::Or: return Logical(op, a, b);
    }
    Raise(5);
}

_variant_t Negate(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    Rank rank = RankOf(v);
    if (V_VT(&v) == VT_NULL) Raise(94);
    if (rank == Rank::Other) Raise(13);
    if (IsIntegerRank(rank)) {
        long long x = ToLongLong(v);
        // The lowest 64-bit value has no positive counterpart, so -x would be undefined. For
        // narrower ranks IntegerResult does the check: negating the Integer -32768 raises 6.
        if (x == std::numeric_limits<long long>::min()) Raise(6);
        return IntegerResult(-x, rank);
    }
    return DoubleResult(-ToDouble(v));
}

_variant_t Not(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    if (V_VT(&v) == VT_NULL) Raise(94);
    // A Boolean is negated logically; numbers have their bits flipped, so Not 5 is -6 and Not
    // Empty is -1.
    if (V_VT(&v) == VT_BOOL) return FromBool(V_BOOL(&v) == VARIANT_FALSE);
    Rank rank = RankOf(v);
    if (rank == Rank::Other) Raise(13);
    if (rank == Rank::LongLong) return IntegerResult(~ToLongLong(v), rank);
    return IntegerResult(~ToLong(v), rank == Rank::Integer ? Rank::Integer : Rank::Long);
}

bool Like(const std::wstring& text, const std::wstring& pattern) { return LikeFrom(text, 0, pattern, 0); }

}  // namespace ferncad::vba
