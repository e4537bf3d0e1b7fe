// The string and arithmetic functions of the command texts: at most one call per text, found by
// the first "(" and the function name before it, with no nesting and no error reporting. A text
// that holds no well-formed call comes back as it is.
#include <climits>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "VarHandler.h"

namespace {

// Table order decides where a call begins: the first name found anywhere in the head marks it.
constexpr const wchar_t* kFunctionNames[] = {L"LEFT",   L"RIGHT",   L"MID",        L"LEN",
                                             L"LENGTH", L"REVERSE", L"FIND",       L"REVERSEFIND",
                                             L"ADD",    L"SUB",     L"CURRENTTIME"};

// A result takes at most 255 characters.
constexpr std::size_t kTimeResultLimit = 256;
constexpr wchar_t kTimeFormatError[] = L"#TIME FORMAT#";

CString Decimal(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// Leading white space, an optional sign and decimal digits, as wcstol reads them; values beyond
// 32 bits clamp to INT_MAX or INT_MIN, text without digits reads 0.
int ReadNumber(const CString& text) {
    const wchar_t* p = text.GetString();
    while (*p && std::iswspace(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t magnitude = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        magnitude = magnitude * 10 + (*p - L'0');
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Two's-complement wrap without signed overflow.
int Wrap(std::uint32_t value) { return static_cast<int>(value); }

CString TrimWhiteSpace(const CString& text) {
    int first = 0;
    int last = text.GetLength();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.Mid(first, last - first);
}

CString Reversed(const CString& text) {
    CString reversed;
    for (int i = text.GetLength() - 1; i >= 0; --i) reversed += text[i];
    return reversed;
}

// The index of the last `ch` before index `before`, -1 when none.
int ReverseFindBefore(const CString& text, wchar_t ch, int before) {
    for (int i = before - 1; i >= 0; --i)
        if (text[i] == ch) return i;
    return -1;
}

// The conversions that the C runtime's wcsftime accepts, each also with the "#" flag.
constexpr wchar_t kTimeConversions[] = L"aAbBcdHIjmMpSUwWxXyYzZ";

// One conversion ("%Y", "%#d") of the time; false for one the runtime would refuse.
bool AppendConversion(const CString& format, int* index, const std::tm& time, CString* result) {
    CString conversion = L"%";
    if (format[*index + 1] == L'#') conversion += format[++*index];
    const wchar_t letter = format[++*index];
    if (letter == L'%' && conversion.GetLength() == 1) {
        *result += L'%';
        return true;
    }
    if (letter == 0 || !std::wcschr(kTimeConversions, letter)) return false;
    conversion += letter;
    wchar_t buffer[kTimeResultLimit];
    const std::size_t length = std::wcsftime(buffer, kTimeResultLimit, conversion, &time);
    if (length >= kTimeResultLimit) return false;
    *result += CString(buffer, static_cast<int>(length));
    return true;
}

// The format's own text is copied here and only its conversions go to wcsftime: the runtime
// passes the text through the narrow code page, and a conversion it refuses must never reach its
// invalid-parameter handler. A result that does not fit in 255 characters is refused too.
CString CurrentTime(const CString& format) {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return kTimeFormatError;
    CString result;
    for (int i = 0; i < format.GetLength(); ++i) {
        if (format[i] != L'%') {
            result += format[i];
        } else if (!AppendConversion(format, &i, *local, &result)) {
            return kTimeFormatError;
        }
        if (static_cast<std::size_t>(result.GetLength()) >= kTimeResultLimit) return kTimeFormatError;
    }
    return result;
}

// One call's arguments and result; `ok` false sends the text back unchanged.
struct CallResult {
    bool ok = false;
    CString value;
};

CallResult Ok(const CString& value) { return {true, value}; }

// S from after the "(" to the last ",", the number or search text from after that comma to the
// first ")" after it.
bool SplitAtLastComma(const CString& text, int open, CString* first, CString* second) {
    const int comma = text.ReverseFind(L',');
    if (comma <= open) return false;
    const int close = text.Find(L')', comma + 1);
    if (close < 0) return false;
    *first = text.Mid(open + 1, comma - open - 1);
    *second = text.Mid(comma + 1, close - comma - 1);
    return true;
}

// The whole text from after the "(" to the last ")".
bool SplitToLastParenthesis(const CString& text, int open, CString* argument) {
    const int close = text.ReverseFind(L')');
    if (close <= open) return false;
    *argument = text.Mid(open + 1, close - open - 1);
    return true;
}

// The two numbers of ADD and SUB: split at the first comma after the "(".
bool SplitAtFirstComma(const CString& text, int open, int* a, int* b) {
    const int comma = text.Find(L',', open + 1);
    if (comma < 0) return false;
    const int close = text.Find(L')', comma + 1);
    if (close < 0) return false;
    *a = ReadNumber(text.Mid(open + 1, comma - open - 1));
    *b = ReadNumber(text.Mid(comma + 1, close - comma - 1));
    return true;
}

CallResult LeftOrRight(const CString& text, int open, bool left) {
    CString s, count;
    if (!SplitAtLastComma(text, open, &s, &count)) return {};
    const int n = ReadNumber(count);
    if (n < 0) return Ok(CString());
    return Ok(left ? s.Left(n) : s.Right(n));
}

CallResult Mid(const CString& text, int open) {
    const int lastComma = text.ReverseFind(L',');
    if (lastComma <= open) return {};
    const int firstComma = ReverseFindBefore(text, L',', lastComma);
    if (firstComma <= open) return {};
    const int close = text.Find(L')', lastComma + 1);
    if (close < 0) return {};
    const CString s = text.Mid(open + 1, firstComma - open - 1);
    int begin = ReadNumber(text.Mid(firstComma + 1, lastComma - firstComma - 1));
    int count = ReadNumber(text.Mid(lastComma + 1, close - lastComma - 1));
    if (begin >= s.GetLength()) return Ok(CString());
    if (begin < 0) begin = 0;
    if (count < 0) count = 0;
    return Ok(s.Mid(begin, count));
}

CallResult Find(const CString& text, int open, bool reverse) {
    CString s, target;
    if (!SplitAtLastComma(text, open, &s, &target)) return {};
    target = TrimWhiteSpace(target);
    if (target.IsEmpty()) return Ok(Decimal(reverse ? s.GetLength() : 0));
    return Ok(Decimal(reverse ? s.ReverseFind(target[0]) : s.Find(target)));
}

CallResult WholeArgument(const CString& text, int open, const CString& name) {
    CString argument;
    if (!SplitToLastParenthesis(text, open, &argument)) return {};
    if (name == L"REVERSE") return Ok(Reversed(argument));
    if (name == L"CURRENTTIME") return Ok(CurrentTime(argument));
    return Ok(Decimal(argument.GetLength()));  // LEN, LENGTH
}

CallResult Arithmetic(const CString& text, int open, bool add) {
    int a = 0, b = 0;
    if (!SplitAtFirstComma(text, open, &a, &b)) return {};
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    return Ok(Decimal(Wrap(add ? ua + ub : ua - ub)));
}

CallResult Call(const CString& name, const CString& text, int open) {
    if (name == L"LEFT" || name == L"RIGHT") return LeftOrRight(text, open, name == L"LEFT");
    if (name == L"MID") return Mid(text, open);
    if (name == L"FIND" || name == L"REVERSEFIND") return Find(text, open, name == L"REVERSEFIND");
    if (name == L"ADD" || name == L"SUB") return Arithmetic(text, open, name == L"ADD");
    return WholeArgument(text, open, name);
}

bool IsFunctionName(const CString& name) {
    for (const wchar_t* known : kFunctionNames)
        if (name == known) return true;
    return false;
}

// Where the call begins in the head, -1 when the head names no function.
int CallStart(const CString& head) {
    for (const wchar_t* name : kFunctionNames) {
        const int index = head.Find(name);
        if (index >= 0) return index;
    }
    return -1;
}

}  // namespace

CString VarHandler::EvaluateFunction(const CString& text) {
    const int open = text.Find(L'(');
    if (open < 0) return text;
    int headLength = open;
    while (headLength > 0 && text[headLength - 1] == L' ') --headLength;
    CString head = text.Left(headLength);
    head.MakeUpper();
    const int start = CallStart(head);
    if (start < 0) return text;
    const CString name = head.Mid(start);
    if (!IsFunctionName(name)) return text;
    const CallResult result = Call(name, text, open);
    if (!result.ok) return text;
    return text.Left(start) + result.value;
}
