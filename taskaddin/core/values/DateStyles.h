// Date styles: the numbered date formats of the "<Today(n)>" placeholder of output file names, and
// the table of the styles the setup offers, each with a sample for 31 December 1999.
#pragma once
#include <windows.h>

#include <map>
#include <string>

using DateStyle = unsigned long;

// How FormatDate treats the time of day.
enum DateTimeMode : long {
    DateTimeAsStyle = 0,         // as the style says (also any value other than 1 to 3)
    DateTimeWithSeconds = 1,     // date-only styles get " HH:MM:SS"
    DateTimeDateOnly = 2,        // styles with a time lose it
    DateTimeWithoutSeconds = 3,  // date-only styles get " HH:MM"
};

struct MonthName {
    wchar_t full[52];
    wchar_t abbreviation[4];
};

// Months 1 to 12 at index 0 to 11; English, not localised.
extern const MonthName MonthNames[12];

// Formats an automation date by style and time mode into `text`. False only for the date 0.0,
// which leaves `text` untouched.
bool FormatDate(std::wstring& text, DATE date, DateStyle style, long timeMode);

// The offered styles in ascending order, with their samples ("/" already replaced by "_").
const std::map<DateStyle, std::wstring>& DateStyleSamples();

// "<Today(n)>" for style n.
std::wstring TodayPlaceholder(DateStyle style);
// FormatDate of `date` in the date-only mode with every "/" replaced by "_", fit for a file name.
std::wstring FileNameDate(DATE date, DateStyle style);
