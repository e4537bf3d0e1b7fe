/*
 * Builds wide texts on a std::wstring, with null pointers read as empty text. Formatting goes
 * through FormatWide, and the placeholder fills of SetArgs are built from ReplaceExcept, which in
 * turn rests on Find and Replace. The StrComp constructors first format a format string and then
 * apply it.
 */
#include "Str.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "WideText.h"

namespace {

std::wstring_view View(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

}  // namespace

Str::Str(const wchar_t* text) : text_(View(text)) {}

Str::Str(const Str& other) : text_(other.text_) {}

Str& Str::operator=(const Str& other) {
    text_ = other.text_;
    return *this;
}

Str& Str::Append(const Str& other) {
    text_ += other.text_;
    return *this;
}

void Str::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        // FormatV can throw, and va_end must run on that way out as well.
        FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void Str::FormatV(const wchar_t* format, va_list args) {
    if (!format) {
        text_.clear();
        return;
    }
    if (!FormatWide(text_, format, args))
        throw std::invalid_argument("Str::Format: the C runtime refused the format");
}

int32_t Str::Find(const wchar_t* substring) const {
    const size_t at = text_.find(View(substring));
    return at == std::wstring::npos ? -1 : static_cast<int32_t>(at);
}

int32_t Str::Replace(const wchar_t* oldText, const wchar_t* newText) {
    return ReplaceAll(text_, View(oldText), View(newText));
}

// Hides the protected text behind a marker, replaces, then swaps it back. With %1 as old text and
// %% protected, "%%1" stays whole, whereas a plain Replace would find the %1 inside it.
void Str::ReplaceExcept(const wchar_t* oldText, const wchar_t* newText, const wchar_t* protectedText) {
    if (Find(protectedText) < 0) {
        Replace(oldText, newText);
        return;
    }
    // The marker must occur neither in the text nor in the replacement, or swapping it back
    // would turn parts of either into the protected text.
    const Str replacement(newText);
    Str marker;
    for (int n = 0;; ++n) {
        // Tries "\n0\n", "\n1\n" and so on until one is unused.
        marker.Format(L"\n%d\n", n);
        if (Find(marker.c_str()) < 0 && replacement.Find(marker.c_str()) < 0) break;
    }
    Replace(protectedText, marker.c_str());
    Replace(oldText, newText);
    Replace(marker.c_str(), protectedText);
}

void Str::SetArgs(const wchar_t* pattern, const Str& value1, const Str& value2) {
    text_ = View(pattern);
    ReplaceExcept(L"%1", value1.c_str(), L"%%");
    ReplaceExcept(L"%2", value2.c_str(), L"%%");
}

void Str::SetArgs(const wchar_t* pattern, const Str& value1, const Str& value2, const Str& value3) {
    SetArgs(pattern, value1, value2);
    ReplaceExcept(L"%3", value3.c_str(), L"%%");
}

int32_t Str::CompareNoCase(const Str& other) const { return lstrcmpiW(text_.c_str(), other.text_.c_str()); }

StrComp::StrComp(uint32_t number, int32_t width, bool zeroPad) {
    if (width < 1) {
        Format(L"%d", number);
        return;
    }
    Str format;
    // The doubled percent sign yields a literal one: width 5 with zeroPad gives "%05d", which
    // turns 42 into 00042.
    format.Format(L"%%%s%dd", zeroPad ? L"0" : L"", width);
    Format(format.c_str(), number);
}

StrComp::StrComp(const wchar_t* text, int32_t width) : Str(text) {
    if (width < 1) return;
    Str format;
    // Width 6 gives "%6s", so "abc" gets three spaces in front.
    format.Format(L"%%%ds", width);
    Format(format.c_str(), c_str());
}
