// ExpandedText: a text in the making of an expansion that knows, for each character, whether the
// administrator wrote it (the command's text, a static text of the action's variables) or it came
// in with a value from the vault, the machine or the user. The function step parses only what the
// administrator wrote: an inserted character never opens, splits or closes a call, nor is part of
// a function name, so a value goes through as it is, even inside an argument.
#pragma once
#include <vector>

#include "CString.h"

class ExpandedText {
  public:
    ExpandedText() = default;
    static ExpandedText Written(const CString& text) { return ExpandedText(text, false); }
    static ExpandedText Inserted(const CString& text) { return ExpandedText(text, true); }

    const CString& Text() const { return text_; }
    int GetLength() const { return text_.GetLength(); }
    wchar_t operator[](int index) const { return text_[index]; }
    bool IsInserted(int index) const { return inserted_[index]; }
    // Whether a character from `first` up to, not including, `end` was inserted.
    bool AnyInserted(int first, int end) const;

    void Append(const ExpandedText& other);
    // As CString's, each character keeping its origin.
    ExpandedText Mid(int first, int count) const;
    ExpandedText Left(int count) const { return Mid(0, count); }
    ExpandedText Right(int count) const;
    ExpandedText Reversed() const;
    void DoubleAmpersands();

    // The index of the first `ch` that the administrator wrote at or after `start`, -1 when none.
    int FindWritten(wchar_t ch, int start = 0) const;
    // The index of the last such `ch` before index `before`, -1 when none.
    int ReverseFindWritten(wchar_t ch, int before) const;
    int ReverseFindWritten(wchar_t ch) const { return ReverseFindWritten(ch, GetLength()); }

  private:
    ExpandedText(const CString& text, bool inserted)
        : text_(text), inserted_(static_cast<std::size_t>(text.GetLength()), inserted) {}
    void Append(wchar_t ch, bool inserted);

    CString text_;
    std::vector<bool> inserted_;
};
