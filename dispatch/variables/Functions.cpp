// The string and arithmetic functions of the command texts: at most one call per text, found by
// the first "(" and the function name before it, with no nesting and no error reporting. A text
// that holds no well-formed call comes back as it is. Only the characters that the administrator
// wrote name, open, split and close a call; inserted values are arguments at most.
#include <climits>
#include <cstdint>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "ExpandedText.h"
#include "VarHandler.h"

namespace {

// Table order decides where a call begins: the first name found anywhere in the head marks it.
constexpr const wchar_t* kFunctionNames[] = {L"LEFT",   L"RIGHT",   L"MID",        L"LEN",
                                             L"LENGTH", L"REVERSE", L"FIND",       L"REVERSEFIND",
                                             L"ADD",    L"SUB",     L"CURRENTTIME"};

// A result takes at most 255 characters.
constexpr std::size_t kTimeResultLimit = 256;
constexpr wchar_t kTimeFormatError[] = L"#TIME FORMAT#";

// A number that a function computed: the administrator's call made it.
ExpandedText Decimal(int value) {
    CString text;
    text.Format(L"%d", value);
    return ExpandedText::Written(text);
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
// invalid-parameter handler. A result that does not fit in 255 characters is refused too. What a
// conversion gives counts as inserted when any character of it was.
ExpandedText CurrentTime(const ExpandedText& format) {
    const ExpandedText error = ExpandedText::Written(kTimeFormatError);
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return error;
    const CString& text = format.Text();
    ExpandedText result;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != L'%') {
            result.Append(text.GetString() + i, 1, format.IsInserted(i));
        } else {
            const int start = i;
            CString converted;
            if (!AppendConversion(text, &i, *local, &converted)) return error;
            result.Append(format.AnyInserted(start, i + 1) ? ExpandedText::Inserted(converted)
                                                           : ExpandedText::Written(converted));
        }
        if (static_cast<std::size_t>(result.GetLength()) >= kTimeResultLimit) return error;
    }
    return result;
}

// One call's arguments and result; `ok` false sends the text back unchanged.
struct CallResult {
    bool ok = false;
    ExpandedText value;
};

CallResult Ok(const ExpandedText& value) { return {true, value}; }

// S from after the "(" to the last ",", the number or search text from after that comma to the
// first ")" after it.
bool SplitAtLastComma(const ExpandedText& text, int open, ExpandedText* first, ExpandedText* second) {
    const int comma = text.ReverseFindWritten(L',');
    if (comma <= open) return false;
    const int close = text.FindWritten(L')', comma + 1);
    if (close < 0) return false;
    *first = text.Mid(open + 1, comma - open - 1);
    *second = text.Mid(comma + 1, close - comma - 1);
    return true;
}

// The whole text from after the "(" to the last ")".
bool SplitToLastParenthesis(const ExpandedText& text, int open, ExpandedText* argument) {
    const int close = text.ReverseFindWritten(L')');
    if (close <= open) return false;
    *argument = text.Mid(open + 1, close - open - 1);
    return true;
}

// The two numbers of ADD and SUB: split at the first comma after the "(".
bool SplitAtFirstComma(const ExpandedText& text, int open, int* a, int* b) {
    const int comma = text.FindWritten(L',', open + 1);
    if (comma < 0) return false;
    const int close = text.FindWritten(L')', comma + 1);
    if (close < 0) return false;
    *a = ReadNumber(text.Mid(open + 1, comma - open - 1).Text());
    *b = ReadNumber(text.Mid(comma + 1, close - comma - 1).Text());
    return true;
}

CallResult LeftOrRight(const ExpandedText& text, int open, bool left) {
    ExpandedText s, count;
    if (!SplitAtLastComma(text, open, &s, &count)) return {};
    const int n = ReadNumber(count.Text());
    if (n < 0) return Ok(ExpandedText());
    return Ok(left ? s.Left(n) : s.Right(n));
}

CallResult Mid(const ExpandedText& text, int open) {
    const int lastComma = text.ReverseFindWritten(L',');
    if (lastComma <= open) return {};
    const int firstComma = text.ReverseFindWritten(L',', lastComma);
    if (firstComma <= open) return {};
    const int close = text.FindWritten(L')', lastComma + 1);
    if (close < 0) return {};
    const ExpandedText s = text.Mid(open + 1, firstComma - open - 1);
    int begin = ReadNumber(text.Mid(firstComma + 1, lastComma - firstComma - 1).Text());
    int count = ReadNumber(text.Mid(lastComma + 1, close - lastComma - 1).Text());
    if (begin >= s.GetLength()) return Ok(ExpandedText());
    if (begin < 0) begin = 0;
    if (count < 0) count = 0;
    return Ok(s.Mid(begin, count));
}

CallResult Find(const ExpandedText& text, int open, bool reverse) {
    ExpandedText s, t;
    if (!SplitAtLastComma(text, open, &s, &t)) return {};
    const CString target = TrimWhiteSpace(t.Text());
    if (target.IsEmpty()) return Ok(Decimal(reverse ? s.GetLength() : 0));
    return Ok(Decimal(reverse ? s.Text().ReverseFind(target[0]) : s.Text().Find(target)));
}

CallResult WholeArgument(const ExpandedText& text, int open, const CString& name) {
    ExpandedText argument;
    if (!SplitToLastParenthesis(text, open, &argument)) return {};
    if (name == L"REVERSE") return Ok(argument.Reversed());
    if (name == L"CURRENTTIME") return Ok(CurrentTime(argument));
    return Ok(Decimal(argument.GetLength()));  // LEN, LENGTH
}

CallResult Arithmetic(const ExpandedText& text, int open, bool add) {
    int a = 0, b = 0;
    if (!SplitAtFirstComma(text, open, &a, &b)) return {};
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    return Ok(Decimal(Wrap(add ? ua + ub : ua - ub)));
}

CallResult Call(const CString& name, const ExpandedText& text, int open) {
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

// Stands for an inserted character in the head: it is in no function name, and no blank.
constexpr wchar_t kInsertedMark = L'\uFFFF';

// The text before the "(" in upper case, without the administrator's trailing blanks, and with
// every inserted character masked, so that a value can neither name a call nor hide one.
CString Head(const ExpandedText& text, int open) {
    int length = open;
    while (length > 0 && text[length - 1] == L' ' && !text.IsInserted(length - 1)) --length;
    CString upper = text.Text().Left(length);
    upper.MakeUpper();
    CString head;
    for (int i = 0; i < length; ++i) head += text.IsInserted(i) ? kInsertedMark : upper[i];
    return head;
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
    return EvaluateFunction(ExpandedText::Written(text)).TakeText();
}

ExpandedText VarHandler::EvaluateFunction(ExpandedText text) {
    const int open = text.FindWritten(L'(');
    if (open < 0) return text;
    const CString head = Head(text, open);
    const int start = CallStart(head);
    if (start < 0) return text;
    const CString name = head.Mid(start);
    if (!IsFunctionName(name)) return text;
    const CallResult result = Call(name, text, open);
    if (!result.ok) return text;
    ExpandedText evaluated = text.Left(start);
    evaluated.Append(result.value);
    return evaluated;
}
