// Str: the add-ins' own wide string, for texts built up step by step (dates, macro text, log
// lines, "%1"-style fills of dialog texts). StrComp turns a number or a text into a Str.
// Not thread-safe: one thread uses a Str at a time.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

class Str {
public:
    Str() = default;
    // A null pointer gives an empty text.
    Str(const wchar_t* text);
    // Copies take the text only; a narrow copy is never shared.
    Str(const Str& other);
    Str& operator=(const Str& other);
    virtual ~Str() = default;

    const wchar_t* c_str() const { return text_.c_str(); }
    const std::wstring& Text() const { return text_; }

    Str& Append(const Str& other);

    // printf-style, Windows meaning: %s takes a wide string. Replaces the old text.
    // Throws std::invalid_argument for a format the C runtime refuses.
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    // Index of the first occurrence (case-sensitive), 0 for an empty substring, -1 when absent.
    int32_t Find(const wchar_t* substring) const;

    // Replaces every non-overlapping occurrence, left to right; returns how many.
    int32_t Replace(const wchar_t* oldText, const wchar_t* newText);

    // Like Replace, but characters of occurrences of the protected text stay untouched.
    void ReplaceExcept(const wchar_t* oldText, const wchar_t* newText, const wchar_t* protectedText);

    // Text becomes the pattern with "%1", "%2" (and "%3") filled in order; "%%" stays as it is.
    void SetArgs(const wchar_t* pattern, const Str& value1, const Str& value2);
    void SetArgs(const wchar_t* pattern, const Str& value1, const Str& value2, const Str& value3);

    // lstrcmpiW order: below, at or above zero.
    int32_t CompareNoCase(const Str& other) const;

private:
    std::wstring text_;
    // No operation of ours makes a narrow copy yet; the slot exists so copies can never share one.
    std::unique_ptr<char[]> narrow_;
    int32_t narrowLength_ = 0;
};

class StrComp : public Str {
public:
    // The number as signed decimal ("%d", so 0xFFFFFFFF prints -1), right-aligned to the width
    // when it is 1 or more, padded with zeros when zeroPad is set, otherwise with spaces.
    StrComp(uint32_t number, int32_t width, bool zeroPad);
    // The text (null counts as empty), right-aligned to the width when it is 1 or more; never cut.
    StrComp(const wchar_t* text, int32_t width);
};
