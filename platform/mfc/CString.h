// CString: the class library's wide string, with the semantics the add-ins' code relies on
// (indices and counts as int, out-of-range arguments clamped rather than refused, %s in Format
// taking a wide string as on Windows). A null pointer always reads as the empty text.
#pragma once
#include <cstdarg>
#include <string>

class CString {
  public:
    CString() = default;
    CString(const wchar_t* text);
    // The first length characters of text (null with any length gives the empty text).
    CString(const wchar_t* text, int length);

    CString& operator=(const wchar_t* text);

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }

    const wchar_t* GetString() const { return text_.c_str(); }
    operator const wchar_t*() const { return text_.c_str(); }

    // The character at index; index GetLength() gives the terminating zero, and so does any index
    // outside the text (a caller's mistake that must not read past the buffer).
    wchar_t GetAt(int index) const;
    wchar_t operator[](int index) const { return GetAt(index); }

    CString& operator+=(const wchar_t* text);
    CString& operator+=(const CString& text);
    CString& operator+=(wchar_t ch);
    // The first `length` characters at `text`, which may point into this string (null or a
    // length below 1 appends nothing).
    CString& Append(const wchar_t* text, int length) {
        if (text && length > 0) text_.append(text, static_cast<std::size_t>(length));
        return *this;
    }

    bool operator==(const CString& other) const { return text_ == other.text_; }
    bool operator==(const wchar_t* other) const { return Compare(other) == 0; }
    // The order of Compare, so that texts can key ordered containers.
    bool operator<(const CString& other) const { return text_ < other.text_; }

    // wcscmp and _wcsicmp order: below, at or above zero.
    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    // Counts below 0 count as 0; counts beyond the text take what there is.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Index of the first occurrence at or after start, -1 when absent or start is outside the text.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* substring, int start = 0) const;
    int ReverseFind(wchar_t ch) const;

    // Replaces every non-overlapping occurrence, left to right; returns how many. An empty old
    // text replaces nothing.
    int Replace(wchar_t oldChar, wchar_t newChar);
    int Replace(const wchar_t* oldText, const wchar_t* newText);

    CString& MakeUpper();
    CString& MakeLower();

    // printf-style, Windows meaning: %s takes a wide string. Replaces the old text.
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    // A writable buffer of at least minLength characters plus the terminating zero, holding the
    // current text. ReleaseBuffer(-1) takes the text up to the first zero; any other length cuts
    // or keeps exactly that many characters. The pointer is valid until the next change.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

  private:
    std::wstring text_;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, const wchar_t* right);
CString operator+(const wchar_t* left, const CString& right);
CString operator+(const CString& left, wchar_t right);
