/*
 * Turns an automation date into text by style number, and supplies the samples, placeholders and
 * file-name form that go with those numbers. FormatDate breaks the date into numbers once with
 * PartsOf, then IsDateOnlyStyle picks the path: DateOnlyText plus an optional time suffix, or
 * TimedText, which may drop its time. FileNameDate runs the same path in date-only mode and then
 * swaps the slashes. The style numbers are spread over two switches and the sample table, so a new
 * style has to be entered in each that concerns it.
 */
#include "DateStyles.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

const MonthName MonthNames[12] = {
    {L"January", L"Jan"}, {L"February", L"Feb"}, {L"March", L"Mar"},     {L"April", L"Apr"},
    {L"May", L"May"},     {L"June", L"Jun"},     {L"July", L"Jul"},       {L"August", L"Aug"},
    {L"September", L"Sep"}, {L"October", L"Oct"}, {L"November", L"Nov"}, {L"December", L"Dec"},
};

namespace {

// The -1 values and empty month names remain when PartsOf cannot convert the date.
struct DateParts {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    const wchar_t* monthFull = L"";
    const wchar_t* monthAbbreviation = L"";
    // 1999 gives 99 and 2005 gives 5; the %02d in the formats restores the leading zero.
    int shortYear() const { return year % 100; }
    // Noon belongs to the afternoon: 12:00 reads 12:00 PM. Hours before noon keep their number.
    int hour12() const { return hour > 12 ? hour - 12 : hour; }
    const wchar_t* marker() const { return hour >= 12 ? L"PM" : L"AM"; }
};

DateParts PartsOf(DATE date) {
    DateParts parts;
    SYSTEMTIME time{};
    if (!VariantTimeToSystemTime(date, &time)) return parts;
    parts.year = time.wYear;
    parts.month = time.wMonth;
    parts.day = time.wDay;
    parts.hour = time.wHour;
    parts.minute = time.wMinute;
    parts.second = time.wSecond;
    // The table is zero-based, so month 12 reads index 11; the range check keeps the index inside
    // it.
    if (parts.month >= 1 && parts.month <= 12) {
        parts.monthFull = MonthNames[parts.month - 1].full;
        parts.monthAbbreviation = MonthNames[parts.month - 1].abbreviation;
    }
    return parts;
}

std::wstring Format(const wchar_t* format, ...) {
    wchar_t buffer[256];
    va_list args;
    va_start(args, format);
    // vswprintf returns a negative number when the text does not fit into 256 characters including
    // the terminator, and the caller then gets an empty string, not a truncated one. Month names
    // are wide strings and need %ls.
    int length = vswprintf(buffer, std::size(buffer), format, args);
    va_end(args);
    return length < 0 ? std::wstring() : std::wstring(buffer, length);
}

// The date-only styles: every style of the table except those that carry a time.
bool IsDateOnlyStyle(DateStyle style) {
    // Numbers missing from this list, such as 0, 113 or 8, go to TimedText, which has its own
    // default for unknown ones.
    switch (style) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12:
    case 101: case 102: case 103: case 104: case 105: case 106: case 107: case 110: case 111:
    case 112: case 120:
        return true;
    default:
        return false;
    }
}

std::wstring DateOnlyText(const DateParts& d, DateStyle style) {
    switch (style) {
    case 1: return Format(L"%02d/%02d/%02d", d.month, d.day, d.shortYear());
    case 2: return Format(L"%02d.%02d.%02d", d.shortYear(), d.month, d.day);
    case 3: return Format(L"%02d/%02d/%02d", d.day, d.month, d.shortYear());
    case 4: return Format(L"%02d.%02d.%02d", d.day, d.month, d.shortYear());
    case 5: return Format(L"%02d-%02d-%02d", d.day, d.month, d.shortYear());
    case 6: return Format(L"%02d %ls %02d", d.day, d.monthAbbreviation, d.shortYear());
    case 7: return Format(L"%ls %02d, %02d", d.monthAbbreviation, d.day, d.shortYear());
    case 10: return Format(L"%02d-%02d-%02d", d.month, d.day, d.shortYear());
    case 11: return Format(L"%02d/%02d/%02d", d.shortYear(), d.month, d.day);
    case 12: return Format(L"%02d%02d%02d", d.shortYear(), d.month, d.day);
    case 101: return Format(L"%02d/%02d/%04d", d.month, d.day, d.year);
    case 102: return Format(L"%04d.%02d.%02d", d.year, d.month, d.day);
    case 103: return Format(L"%02d/%02d/%04d", d.day, d.month, d.year);
    case 104: return Format(L"%02d.%02d.%04d", d.day, d.month, d.year);
    case 105: return Format(L"%02d-%02d-%04d", d.day, d.month, d.year);
    case 106: return Format(L"%02d %ls %04d", d.day, d.monthAbbreviation, d.year);
    case 107: return Format(L"%ls %02d, %04d", d.monthAbbreviation, d.day, d.year);
    case 110: return Format(L"%02d-%02d-%04d", d.month, d.day, d.year);
    case 111: return Format(L"%04d/%02d/%02d", d.year, d.month, d.day);
    case 112: return Format(L"%04d%02d%02d", d.year, d.month, d.day);
    // Only 120 gets here, because FormatDate admits just the styles IsDateOnlyStyle lists. A
    // number added there without a case here would also come out as year-month-day.
    default: return Format(L"%04d-%02d-%02d", d.year, d.month, d.day);  // 120
    }
}

// For 31 December 1999 14:05, style 0 gives "Dec 31 1999 02:05 PM", or "Dec 31 1999" when dateOnly
// is set. The "000" after the seconds is fixed text, as DateParts holds no milliseconds.
std::wstring TimedText(const DateParts& d, DateStyle style, bool dateOnly) {
    switch (style) {
    case 0:
    case 100:
        if (dateOnly) return Format(L"%ls %02d %04d", d.monthAbbreviation, d.day, d.year);
        return Format(L"%ls %02d %04d %02d:%02d %ls", d.monthAbbreviation, d.day, d.year, d.hour12(),
                      d.minute, d.marker());
    case 109:
        if (dateOnly) return Format(L"%ls %02d %04d", d.monthAbbreviation, d.day, d.year);
        return Format(L"%ls %02d %04d %02d:%02d:%02d:000 %ls", d.monthAbbreviation, d.day, d.year,
                      d.hour12(), d.minute, d.second, d.marker());
    case 121:
        if (dateOnly) return Format(L"%04d-%02d-%02d", d.year, d.month, d.day);
        return Format(L"%04d-%02d-%02d %02d:%02d:%02d.000", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
    // With its time, style 113 has the same layout as the default, so it falls through.
    case 113:
        if (dateOnly) return Format(L"%02d %ls %04d", d.day, d.monthFull, d.year);
        [[fallthrough]];
    default:  // a number outside the table keeps its time in every mode
        return Format(L"%02d %ls %04d %02d:%02d:%02d:000", d.day, d.monthFull, d.year, d.hour, d.minute,
                      d.second);
    }
}

}  // namespace

bool FormatDate(std::wstring& text, DATE date, DateStyle style, long timeMode) {
    // 0.0 counts as "no date", although as an automation date it is midnight on 30 December 1899.
    if (date == 0.0) return false;
    const DateParts parts = PartsOf(date);
    if (!IsDateOnlyStyle(style)) {
        // Of the time modes, only DateTimeDateOnly has an effect on these styles.
        text = TimedText(parts, style, timeMode == DateTimeDateOnly);
        return true;
    }
    text = DateOnlyText(parts, style);
    // Style 112 at 09:05:07 becomes "19991231 09:05:07" here. The two remaining modes add nothing.
    if (timeMode == DateTimeWithSeconds)
        text += Format(L" %02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    else if (timeMode == DateTimeWithoutSeconds)
        text += Format(L" %02d:%02d", parts.hour, parts.minute);
    return true;
}

const std::map<DateStyle, std::wstring>& DateStyleSamples() {
    // Built on the first call and kept, so the returned reference stays valid. The samples are
    // typed in, not produced by FormatDate, and must be changed along with the formats above.
    static const std::map<DateStyle, std::wstring> samples = {
        {1, L"12_31_99"},       {2, L"99.12.31"},       {3, L"31_12_99"},       {4, L"31.12.99"},
        {5, L"31-12-99"},       {6, L"31 Dec 99"},      {7, L"Dec 31, 99"},     {10, L"12-31-99"},
        {11, L"99_12_31"},      {12, L"991231"},        {101, L"12_31_1999"},   {102, L"1999.12.31"},
        {103, L"31_12_1999"},   {104, L"31.12.1999"},   {105, L"31-12-1999"},   {106, L"31 Dec 1999"},
        {107, L"Dec 31, 1999"}, {110, L"12-31-1999"},   {111, L"1999_12_31"},   {112, L"19991231"},
        {120, L"1999-12-31"},
    };
    return samples;
}

std::wstring TodayPlaceholder(DateStyle style) {
    return L"<Today(" + std::to_wstring(style) + L")>";
}

std::wstring FileNameDate(DATE date, DateStyle style) {
    std::wstring text;
    // The result is ignored on purpose of the flow below: for the date 0.0 the text stays empty
    // and so does the returned name. Otherwise style 1 gives "12/31/99", which becomes "12_31_99".
    FormatDate(text, date, style, DateTimeDateOnly);
    std::replace(text.begin(), text.end(), L'/', L'_');
    return text;
}
