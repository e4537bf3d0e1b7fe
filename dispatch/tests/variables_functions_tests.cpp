#include <gtest/gtest.h>

#include <ctime>
#include <cwctype>
#include <string>

#include "VarHandler.h"

namespace {

std::wstring Evaluated(const wchar_t* text) {
    return static_cast<const wchar_t*>(VarHandler::EvaluateFunction(text));
}

struct FunctionCase {
    const wchar_t* text;
    const wchar_t* expected;
};

TEST(EvaluateFunction, GivesTheResultOfTheOneCallInTheText) {
    const FunctionCase cases[] = {
        // the forms the insert menu offers
        {L"Left(abc, 2)", L"ab"},
        {L"Right(abc, 2)", L"bc"},
        {L"Mid(abc, 1, 2)", L"bc"},
        {L"Length(abc)", L"3"},
        {L"Reverse(abc)", L"cba"},
        {L"Find(abc, b)", L"1"},
        {L"ReverseFind(abc, b)", L"1"},
        {L"Add(3, 2)", L"5"},
        {L"Sub(3, 2)", L"1"},
        // the text before the call stays, the text after its ")" is lost
        {L"Part-Left(12345, 3)", L"Part-123"},
        {L"Left(12345, 3).txt", L"123"},
        // case and blanks before "(" do not matter; the first argument keeps its blanks
        {L"left (abc, 2)", L"ab"},
        {L"Left( abc, 2)", L" a"},
        // LEFT splits at the last comma, ADD at the first
        {L"Left(a,b,c, 2)", L"a,"},
        {L"Add(1, 2, 3)", L"3"},
        {L"Add(x, 2)", L"2"},
        // no nesting
        {L"Left(Right(abcdef, 3), 2)", L"Ri"},
        // negative counts and starts beyond the text give the empty text
        {L"Mid(abc, 5, 1)", L""},
        {L"Left(abc, -1)", L""},
        {L"Right(abc, -1)", L""},
        {L"Mid(abc, -3, 2)", L"ab"},
        {L"Mid(abc, 1, -2)", L""},
        {L"Mid(abc, 1, 99)", L"bc"},
        {L"Left(abc, 99)", L"abc"},
        {L"Len()", L"0"},
        {L"Find(abc, )", L"0"},
        {L"ReverseFind(abc, )", L"3"},
        {L"Find(abcabc, ca)", L"2"},
        {L"Find(abc, x)", L"-1"},
        {L"ReverseFind(abcabc, bz)", L"4"},
        {L"Find(abc,\tb )", L"1"},
        // 32-bit numbers: wrapping sums, clamped reads
        {L"Add(2147483647, 1)", L"-2147483648"},
        {L"Sub(-2147483648, 1)", L"2147483647"},
        {L"Add(99999999999999999999, 0)", L"2147483647"},
        {L"Add(-99999999999999999999, 0)", L"-2147483648"},
        {L"Add(  -7abc, +2)", L"-5"},
        {L"Add(-, 4)", L"4"},
        // REVERSEFIND's name holds REVERSE, which is found first and marks the start
        {L"x ReverseFind(a.b.c, .)", L"x 3"},
        {L"LENGTH(ab)", L"2"},
        {L"Reverse(a)b)", L"b)a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Evaluated(c.text), c.expected) << "text " << c.text;
}

TEST(EvaluateFunction, LeavesATextWithoutAWellFormedCallUnchanged) {
    const wchar_t* texts[] = {
        L"plain text",
        L"Left(abc)",          // no comma
        L"Part (1)",           // no function name
        L"Address Sub(5, 2)",  // ADD found first: the call name would be "ADDRESS SUB"
        L"Left(abc, 2",        // no ")" after the comma
        L"a,Left(abc)",        // the only comma lies before the "("
        L"Mid(abc, 2)",        // one comma only
        L"Length(abc",         // no ")"
        L"Add(3)",             // no comma
        L"Lefty(abc, 2)",      // not a name of the table
        L"(abc, 2)",
    };
    for (const wchar_t* text : texts) EXPECT_EQ(Evaluated(text), text) << "text " << text;
}

bool AllDigits(const std::wstring& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (i >= text.size() || !std::iswdigit(text[i])) return false;
    return true;
}

TEST(EvaluateFunction, CurrentTimeFormatsTheLocalTime) {
    std::time_t before = std::time(nullptr);
    const std::wstring text = Evaluated(L"Stamp CurrentTime(%Y-%m-%d %H:%M:%S)");
    std::time_t after = std::time(nullptr);
    ASSERT_EQ(text.size(), 6 + 19u) << "got " << text;
    const std::wstring stamp = text.substr(6);
    EXPECT_EQ(text.substr(0, 6), L"Stamp ");
    EXPECT_TRUE(AllDigits(stamp, 0, 4) && stamp[4] == L'-' && AllDigits(stamp, 5, 2) && stamp[7] == L'-' &&
                AllDigits(stamp, 8, 2) && stamp[10] == L' ' && AllDigits(stamp, 11, 2) && stamp[13] == L':' &&
                AllDigits(stamp, 14, 2) && stamp[16] == L':' && AllDigits(stamp, 17, 2))
        << "got " << stamp;
    wchar_t year[8] = {};
    const std::tm* local = std::localtime(&before);
    std::wcsftime(year, 8, L"%Y", local);
    const std::tm* localAfter = std::localtime(&after);
    wchar_t yearAfter[8] = {};
    std::wcsftime(yearAfter, 8, L"%Y", localAfter);
    EXPECT_TRUE(stamp.substr(0, 4) == year || stamp.substr(0, 4) == yearAfter) << "got " << stamp;
}

TEST(EvaluateFunction, CurrentTimeTakesEveryConversionOfTheRuntime) {
    for (const wchar_t* conversion :
         {L"%a", L"%A", L"%b", L"%B", L"%c", L"%d", L"%H", L"%I", L"%j", L"%m", L"%M",  L"%p", L"%S",
          L"%U", L"%w", L"%W", L"%x", L"%X", L"%y", L"%Y", L"%z", L"%Z", L"%%", L"%#d", L"%#c"}) {
        const std::wstring text = std::wstring(L"CurrentTime(") + conversion + L")";
        const std::wstring result = Evaluated(text.c_str());
        EXPECT_FALSE(result.empty()) << "conversion " << conversion;
        EXPECT_NE(result, L"#TIME FORMAT#") << "conversion " << conversion;
    }
    EXPECT_EQ(Evaluated(L"CurrentTime(100%%)"), L"100%");
    EXPECT_EQ(Evaluated(L"CurrentTime()"), L"");
    EXPECT_EQ(Evaluated(L"CurrentTime(Zeit \u00e4\u20ac)"), L"Zeit \u00e4\u20ac");
}

TEST(EvaluateFunction, BadCurrentTimeFormatsGiveAnErrorTextAndReturn) {
    const std::wstring tooLong = L"CurrentTime(" + std::wstring(300, L'x') + L")";
    const std::wstring longerThanAnyBuffer = L"CurrentTime(" + std::wstring(5000, L'x') + L")";
    for (const std::wstring& text :
         {std::wstring(L"CurrentTime(%Q)"), std::wstring(L"CurrentTime(%)"), std::wstring(L"CurrentTime(%E)"),
          std::wstring(L"CurrentTime(%Y %)"), std::wstring(L"CurrentTime(%#)"),
          std::wstring(L"CurrentTime(%n%t)"), tooLong, longerThanAnyBuffer}) {
        EXPECT_EQ(Evaluated(text.c_str()), L"#TIME FORMAT#") << "text " << text;
    }
    const std::wstring fits = L"CurrentTime(" + std::wstring(255, L'y') + L")";
    EXPECT_EQ(Evaluated(fits.c_str()), std::wstring(255, L'y'));
}

}  // namespace
