// The text algorithms that CString and the add-ins' own Str share.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

// The printf-style result of the format (Windows meaning: %s takes a wide string), or false,
// leaving `out` alone, when the C runtime refuses the format. No length limit.
bool FormatWide(std::wstring& out, const wchar_t* format, va_list args);

// Replaces every non-overlapping occurrence of `from`, scanning from the left; returns how many.
// An empty `from` changes nothing.
int ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to);
