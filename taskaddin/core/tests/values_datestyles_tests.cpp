// Date styles: the formats of every style and time mode, the sample table and the file-name form
// of the "<Today(n)>" placeholder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DateStyles.h"

namespace {

// Converts through SYSTEMTIME, so no test date depends on how a locale reads date text. The fields
// not set here, milliseconds among them, stay 0. A failed conversion is reported but does not stop
// the test, and the result is then DATE 0.
DATE At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    DATE date = 0;
    EXPECT_TRUE(SystemTimeToVariantTime(&time, &date));
    return date;
}

// The text starts empty, and a refusal by FormatDate is recorded together with style and mode. The
// caller goes on and compares whatever text was left.
std::wstring Formatted(DATE date, DateStyle style, long mode) {
    std::wstring text;
    EXPECT_TRUE(FormatDate(text, date, style, mode)) << "style " << style << " mode " << mode;
    return text;
}

struct StyleCase {
    DateStyle style;
    long mode;
    const wchar_t* expected;
};

TEST(DateStyles, EveryStyleOfTheLastSecondOfTheCentury) {
    const DATE moment = At(1999, 12, 31, 13, 45, 30);
    // One moment serves all rows: hour 13 tells the 12-hour styles (01:45 PM) from the 24-hour
    // ones, and day 31 cannot be taken for a month. Adding 100 to styles 1 to 7 and 10 to 12 turns
    // year 99 into 1999, while 0 and 100 agree. For style 103, mode 1 appends the time and mode 3
    // drops its seconds. Mode 2 cuts the time from 113 but not from 8.
    const StyleCase cases[] = {
        {0, 0, L"Dec 31 1999 01:45 PM"},
        {100, 0, L"Dec 31 1999 01:45 PM"},
        {1, 0, L"12/31/99"},
        {2, 0, L"99.12.31"},
        {3, 0, L"31/12/99"},
        {4, 0, L"31.12.99"},
        {5, 0, L"31-12-99"},
        {6, 0, L"31 Dec 99"},
        {7, 0, L"Dec 31, 99"},
        {10, 0, L"12-31-99"},
        {11, 0, L"99/12/31"},
        {12, 0, L"991231"},
        {101, 0, L"12/31/1999"},
        {102, 0, L"1999.12.31"},
        {103, 0, L"31/12/1999"},
        {104, 0, L"31.12.1999"},
        {105, 0, L"31-12-1999"},
        {106, 0, L"31 Dec 1999"},
        {107, 0, L"Dec 31, 1999"},
        {109, 0, L"Dec 31 1999 01:45:30:000 PM"},
        {110, 0, L"12-31-1999"},
        {111, 0, L"1999/12/31"},
        {112, 0, L"19991231"},
        {113, 0, L"31 December 1999 13:45:30:000"},
        {120, 0, L"1999-12-31"},
        {121, 0, L"1999-12-31 13:45:30.000"},
        {8, 0, L"31 December 1999 13:45:30:000"},
        // Time modes.
        {103, 1, L"31/12/1999 13:45:30"},
        {103, 3, L"31/12/1999 13:45"},
        {103, 2, L"31/12/1999"},
        {103, 7, L"31/12/1999"},
        {0, 2, L"Dec 31 1999"},
        {100, 2, L"Dec 31 1999"},
        {109, 2, L"Dec 31 1999"},
        {113, 2, L"31 December 1999"},
        {121, 2, L"1999-12-31"},
        {121, 1, L"1999-12-31 13:45:30.000"},
        {113, 3, L"31 December 1999 13:45:30:000"},
        {8, 2, L"31 December 1999 13:45:30:000"},
    };
    for (const StyleCase& c : cases)
        EXPECT_EQ(c.expected, Formatted(moment, c.style, c.mode)) << "style " << c.style << " mode " << c.mode;
}

TEST(DateStyles, NoonIsAfternoonAndMorningHoursKeepTheirNumber) {
    const StyleCase cases[] = {
        {100, 0, L"Dec 31 1999 12:00 PM"},
        {109, 0, L"Dec 31 1999 12:00:00:000 PM"},
    };
    for (const StyleCase& c : cases)
        EXPECT_EQ(c.expected, Formatted(At(1999, 12, 31, 12), c.style, c.mode)) << "style " << c.style;
    EXPECT_EQ(L"Dec 31 1999 12:30 PM", Formatted(At(1999, 12, 31, 12, 30), 100, 0));
    // The midnight hour is written as 00, not as 12; only hours after 12 are reduced, as 13
    // becomes 01.
    EXPECT_EQ(L"Dec 31 1999 00:15 AM", Formatted(At(1999, 12, 31, 0, 15), 100, 0));
    EXPECT_EQ(L"Dec 31 1999 11:59 AM", Formatted(At(1999, 12, 31, 11, 59), 100, 0));
}

TEST(DateStyles, OtherDates) {
    EXPECT_EQ(L"01/05/05", Formatted(At(2005, 1, 5), 1, 0));
    EXPECT_EQ(L"20050105", Formatted(At(2005, 1, 5), 112, 0));
    EXPECT_EQ(L"01 March 2024", Formatted(At(2024, 3, 1), 113, 2));
    EXPECT_EQ(L"01 Mar 2024", Formatted(At(2024, 3, 1), 106, 0));
}

// A DATE of 0.0 counts as no date: the call answers false and must not clear or overwrite the
// caller's string.
TEST(DateStyles, DateZeroLeavesTheTextAlone) {
    std::wstring text = L"before";
    EXPECT_FALSE(FormatDate(text, 0.0, 101, 2));
    EXPECT_EQ(L"before", text);
}

TEST(DateStyles, SamplesAreTheFileNameFormOfTheirStyle) {
    const auto& samples = DateStyleSamples();
    ASSERT_EQ(21u, samples.size());
    // Starting at 0 makes the loop demand strictly rising styles above 0, so style 0 can have no
    // sample of its own.
    DateStyle previous = 0;
    for (const auto& [style, sample] : samples) {
        EXPECT_LT(previous, style);
        previous = style;
        EXPECT_EQ(sample, FileNameDate(At(1999, 12, 31, 13, 45, 30), style)) << "style " << style;
    }
    // Slashes cannot stand in a file name, so 12/31/1999 becomes 12_31_1999; hyphens, as in style
    // 120, are kept.
    EXPECT_EQ(L"12_31_1999", samples.at(101));
    // FormatDate accepts style 8, but the table does not offer it.
    EXPECT_EQ(0u, samples.count(8));
}

TEST(DateStyles, PlaceholderAndMonthNames) {
    EXPECT_EQ(L"<Today(101)>", TodayPlaceholder(101));
    EXPECT_EQ(L"1999-12-31", FileNameDate(At(1999, 12, 31), 120));
    // The array counts from 0, so month 9 is at index 8.
    EXPECT_STREQ(L"September", MonthNames[8].full);
    EXPECT_STREQ(L"Sep", MonthNames[8].abbreviation);
}

}  // namespace
