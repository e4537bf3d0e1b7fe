// ExpandedText: a text in the making of an expansion that knows, for each character, whether the
// administrator wrote it (the command's text, a static text of the action's variables) or it came
// in with a value from the vault, the machine or the user. The function step parses only what the
// administrator wrote: an inserted character never opens, splits or closes a call, nor is part of
// a function name, so a value goes through as it is, even inside an argument.
//
// The origins are kept as the runs of inserted characters: a text has a few values in it, and
// most texts none at all.
#pragma once
#include <utility>
#include <vector>

#include "CString.h"

class ExpandedText {
  public:
    ExpandedText() = default;
    static ExpandedText Written(const CString& text) { return ExpandedText(text, false); }
    static ExpandedText Inserted(const CString& text) { return ExpandedText(text, true); }

    const CString& Text() const { return text_; }
    // The text itself, for a caller done with the origins.
    CString TakeText() && { return std::move(text_); }
    int GetLength() const { return text_.GetLength(); }
    wchar_t operator[](int index) const { return text_[index]; }
    bool IsInserted(int index) const;
    // Whether a character from `first` up to, not including, `end` was inserted.
    bool AnyInserted(int first, int end) const;

    void Append(const ExpandedText& other);
    // The `count` characters at `text`, with one origin.
    void Append(const wchar_t* text, int count, bool inserted);
    // A copy of this text's own characters from `first` on, origins included.
    void AppendOwn(int first, int count);
    // Keeps the first `length` characters.
    void Truncate(int length);
    // Room for `length` characters, so that appending up to there does not copy the text again.
    void Reserve(int length);

    // As CString's, each character keeping its origin.
    ExpandedText Mid(int first, int count) const;
    ExpandedText Left(int count) const { return Mid(0, count); }
    ExpandedText Right(int count) const;
    ExpandedText Reversed() const;
    void DoubleAmpersands() { DoubleAmpersandsFrom(0); }
    // Doubles each "&" from `first` on; the one added has the origin of the one doubled.
    void DoubleAmpersandsFrom(int first);

    // The index of the first `ch` that the administrator wrote at or after `start`, -1 when none.
    int FindWritten(wchar_t ch, int start = 0) const;
    // The index of the last such `ch` before index `before`, -1 when none.
    int ReverseFindWritten(wchar_t ch, int before) const;
    int ReverseFindWritten(wchar_t ch) const { return ReverseFindWritten(ch, GetLength()); }

  private:
    // Inserted characters from `begin` up to `end`. The runs are in order, none empty, and two
    // never touch: a run of two values side by side is one run.
    struct Run {
        int begin;
        int end;
    };

    ExpandedText(const CString& text, bool inserted);
    // Marks [begin, end) inserted: a range at the end of the text, after every run.
    void MarkInserted(int begin, int end);
    // The run that holds the character at `index`, or the runs' end.
    std::vector<Run>::const_iterator RunAt(int index) const;
    // The first run that ends after `index`.
    std::vector<Run>::const_iterator RunEndingAfter(int index) const;

    CString text_;
    std::vector<Run> inserted_;
};
