/*
 * Formats and replaces wide text; both functions build the result in a local string and assign it
 * at the end, so the caller's string stays whole until then.
 */
#include "WideText.h"

#include <cstdio>

bool FormatWide(std::wstring& out, const wchar_t* format, va_list args) {
    va_list counting;
    // Measuring uses up a va_list, so it runs on a copy.
    va_copy(counting, args);
    const int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length < 0) return false;
    std::wstring result(static_cast<size_t>(length), L'\0');
    // The count includes the terminator, which lands in the string's own terminator slot.
    _vsnwprintf(result.data(), result.size() + 1, format, args);
    out = std::move(result);
    return true;
}

int ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) return 0;
    std::wstring result;
    int count = 0;
    size_t done = 0;
    for (size_t found = text.find(from); found != std::wstring::npos; found = text.find(from, done)) {
        // Replacing "aa" by "b" in "aaa" gives "ba": the search resumes at 2, behind the match.
        result.append(text, done, found - done).append(to);
        done = found + from.size();
        ++count;
    }
    if (count > 0) text = result.append(text, done, std::wstring::npos);
    return count;
}
