/*
 * Checks Str and StrComp by comparing the text they hold after a call with an exact wide string.
 * Larger sets of cases sit in a table local to the test: the loop builds a fresh object for each
 * row, makes the call and passes texts through Show, so a failure names the row in plain ASCII.
 * The tests share no objects and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "Str.h"

namespace {

// Turns wide text into ASCII for failure messages. Newline becomes \n, and other characters
// outside 0x20 to 0x7E become their code in decimal, so 0xA7 shows as \x{167}.
std::string Show(const std::wstring& text) {
    std::string shown;
    for (wchar_t c : text) {
        if (c == L'\n')
            shown += "\\n";
        else if (c >= 0x20 && c < 0x7F)
            shown += static_cast<char>(c);
        else
            shown += "\\x{" + std::to_string(static_cast<unsigned>(c)) + "}";
    }
    return shown;
}

TEST(StrConstruction, NullGivesEmptyAndCopiesTakeTheText) {
    EXPECT_EQ(L"", Str().Text());
    EXPECT_EQ(L"", Str(static_cast<const wchar_t*>(nullptr)).Text());
    Str original(L"abc");
    Str copy(original);
    Str assigned;
    assigned = original;
    // Changing the original after both copies were taken shows whether they own their text: a
    // shared buffer would make them read "abcd" too.
    original.Append(L"d");
    EXPECT_EQ(L"abc", copy.Text());
    EXPECT_EQ(L"abc", assigned.Text());
    EXPECT_EQ(L"abcd", original.Text());
}

TEST(StrAppend, ChainsOnItself) {
    Str text(L"a");
    // Append has to return the object itself. If it returned a copy, "c" would land in a temporary
    // and text would stop at "ab".
    text.Append(Str(L"b")).Append(Str(L"c"));
    EXPECT_EQ(L"abc", text.Text());
}

TEST(StrFormat, WideArgumentsReplaceTheOldText) {
    Str text(L"old");
    text.Format(L"%s=%d;%05d", L"name", -42, 7);
    EXPECT_EQ(L"name=-42;00007", text.Text()) << Show(text.Text());
}

TEST(StrFormat, HasNoLengthLimit) {
    // The formatted result has 100002 characters, so formatting through a small fixed buffer would
    // cut it and fail here.
    const std::wstring longText(100000, L'x');
    Str text;
    text.Format(L"[%s]", longText.c_str());
    EXPECT_EQ(L"[" + longText + L"]", text.Text());
}

// An empty or null substring is found at 0, even in empty text, and a miss gives -1. "aab" with
// "ab" needs the search to start again at index 1 after a partial match at 0.
TEST(StrFind, CasesOfTheTable) {
    struct Case {
        const wchar_t* text;
        const wchar_t* substring;
        int32_t index;
    } cases[] = {
        {L"", L"", 0},         {L"abc", L"", 0},   {L"ab", L"abc", -1},
        {L"abcabc", L"ca", 2}, {L"ABC", L"b", -1}, {L"aab", L"ab", 1},
        {L"abc", L"abc", 0},   {L"abc", L"d", -1}, {L"abc", nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.index, Str(c.text).Find(c.substring))
            << "\"" << Show(c.text) << "\" find \"" << Show(c.substring ? c.substring : L"") << "\"";
    }
}

// Replace returns the number of replacements. It gives "%%" no special meaning: in "a%%1b%1" the
// first match starts at the second percent sign, which leaves "a%XbX". Null new text deletes the
// matches, as empty text does.
TEST(StrReplace, CasesOfTheTable) {
    struct Case {
        const wchar_t* text;
        const wchar_t* oldText;
        const wchar_t* newText;
        const wchar_t* result;
        int32_t count;
    } cases[] = {
        {L"a%%1b%1", L"%1", L"X", L"a%XbX", 2},
        {L"aaa", L"aa", L"b", L"ba", 1},  // non-overlapping, from the left
        {L"ab", L"a", L"aa", L"aab", 1},  // the replacement is not scanned again
        {L"abc", L"", L"X", L"abc", 0},   // empty old text
        {L"abc", L"x", L"X", L"abc", 0},
        {L"abab", L"ab", L"", L"", 2},
        {L"abab", L"ab", nullptr, L"", 2},
    };
    for (const auto& c : cases) {
        Str text(c.text);
        EXPECT_EQ(c.count, text.Replace(c.oldText, c.newText)) << Show(c.text);
        EXPECT_EQ(c.result, text.Text()) << Show(c.text) << " gave " << Show(text.Text());
    }
}

// Protected pairs are taken from the left before the old text is looked for. "%%%%1" is two pairs
// and a "1", so nothing is replaced, while "%%%1" is one pair and then "%1". In the last row the
// replacement holds one marker and the text the next, and both must come out unchanged.
TEST(StrReplaceExcept, KeepsTheProtectedText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* oldText;
        const wchar_t* newText;
        const wchar_t* protectedText;
        const wchar_t* result;
    } cases[] = {
        {L"a%%1b%1", L"%1", L"X", L"%%", L"a%%1bX"},
        {L"a%1b%1", L"%1", L"X", L"%%", L"aXbX"},  // no protected text: plain replace
        {L"a%1", L"%1", L"X", L"", L"aX"},         // empty protected text
        {L"%%%%1", L"%1", L"X", L"%%", L"%%%%1"},
        // The text holds the first marker: the next one is used, the text's own stays.
        {L"x\n0\n%%%1", L"%1", L"Y", L"%%", L"x\n0\n%%Y"},
        // The replacement holds the first marker: it must not come back as the protected text.
        {L"a%%b%1", L"%1", L"\n0\n", L"%%", L"a%%b\n0\n"},
        {L"a%%b%1\n1\n", L"%1", L"\n0\n", L"%%", L"a%%b\n0\n\n1\n"},
    };
    for (const auto& c : cases) {
        Str text(c.text);
        text.ReplaceExcept(c.oldText, c.newText, c.protectedText);
        EXPECT_EQ(c.result, text.Text()) << Show(c.text) << " gave " << Show(text.Text());
    }
}

// Values are filled in one after the other: "%1 and %2" with "%2" and "x" becomes "%2 and %2",
// then "x and x". A null pattern leaves empty text, not the earlier "old".
TEST(StrSetArgs, FillsInOrderAndLeavesDoublePercent) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* values[3];
        int valueCount;
        const wchar_t* result;
    } cases[] = {
        {L"%1 and %2", {L"%2", L"x"}, 2, L"x and x"},  // value 1 is filled again by step 2
        {L"100%% of %1", {L"5", L""}, 2, L"100%% of 5"},
        {L"Total: %1", {L"12", L"unused"}, 2, L"Total: 12"},
        {L"%3%2%1", {L"a", L"b", L"c"}, 3, L"cba"},
        {L"%%3 %3", {L"a", L"b", L"c"}, 3, L"%%3 c"},
        {nullptr, {L"a", L"b"}, 2, L""},
    };
    for (const auto& c : cases) {
        Str text(L"old");
        // Rows with two values leave values[2] null, so the count picks the overload and the null
        // is not passed on.
        if (c.valueCount == 2)
            text.SetArgs(c.pattern, c.values[0], c.values[1]);
        else
            text.SetArgs(c.pattern, c.values[0], c.values[1], c.values[2]);
        EXPECT_EQ(c.result, text.Text())
            << Show(c.pattern ? c.pattern : L"(null)") << " gave " << Show(text.Text());
    }
}

// The unequal pairs check only the sign. By character code "B" (66) comes before "a" (97), so a
// plain code comparison would fail the second line.
TEST(StrCompareNoCase, OrdersLikeLstrcmpi) {
    EXPECT_EQ(0, Str(L"ABC").CompareNoCase(L"abc"));
    EXPECT_LT(Str(L"a").CompareNoCase(L"B"), 0);
    EXPECT_GT(Str(L"b").CompareNoCase(L"A"), 0);
    EXPECT_LT(Str(L"").CompareNoCase(L"a"), 0);
}

// The width is a minimum: 12345 at width 3 is not cut, and zero or a negative width adds no
// padding. Zeros go after the sign, so -5 at width 4 gives "-005".
TEST(StrComp, Numbers) {
    struct Case {
        uint32_t number;
        int32_t width;
        bool zeroPad;
        const wchar_t* result;
    } cases[] = {
        {7, 3, true, L"007"},
        {7, 3, false, L"  7"},
        {7, 0, false, L"7"},
        {7, -2, true, L"7"},
        {12345, 3, true, L"12345"},
        {0xFFFFFFFFu, 0, false, L"-1"},  // printed as signed
        {static_cast<uint32_t>(-5), 4, true, L"-005"},
    };
    for (const auto& c : cases) {
        const StrComp text(c.number, c.width, c.zeroPad);
        EXPECT_EQ(c.result, text.Text())
            << c.number << " width " << c.width << " zero " << c.zeroPad << " gave " << Show(text.Text());
    }
}

// Texts are padded on the left and their percent signs are plain characters: "a%db" has four, so
// width 5 adds one space. Null counts as empty text but is still padded.
TEST(StrComp, Texts) {
    struct Case {
        const wchar_t* text;
        int32_t width;
        const wchar_t* result;
    } cases[] = {
        {L"ab", 4, L"  ab"},   {nullptr, 0, L""},      {L"abcdef", 3, L"abcdef"}, {L"ab", 0, L"ab"},
        {L"a%sb", 0, L"a%sb"}, {L"a%db", 5, L" a%db"}, {nullptr, 2, L"  "},
    };
    for (const auto& c : cases) {
        const StrComp text(c.text, c.width);
        EXPECT_EQ(c.result, text.Text())
            << Show(c.text ? c.text : L"(null)") << " width " << c.width << " gave " << Show(text.Text());
    }
}

}  // namespace
