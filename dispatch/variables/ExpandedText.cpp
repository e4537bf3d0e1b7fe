/*
 * Carries a text and the sorted runs of its inserted characters together through appending,
 * cutting, reversing and searching. Operations that add characters extend text_ and then report
 * the new range to MarkInserted, which looks only at the last run and so needs ranges in rising
 * order. Lookups rest on that order too, through the binary search in RunEndingAfter. A character
 * outside the runs counts as written.
 */
#include "ExpandedText.h"

#include <algorithm>
#include <cwchar>

ExpandedText::ExpandedText(const CString& text, bool inserted) : text_(text) {
    if (inserted) MarkInserted(0, text_.GetLength());
}

// An empty range is dropped, so an empty value leaves no run. A range that starts where the last
// run ends extends it: [0, 2) followed by [2, 4) becomes [0, 4).
void ExpandedText::MarkInserted(int begin, int end) {
    if (begin >= end) return;
    if (!inserted_.empty() && inserted_.back().end == begin) {
        inserted_.back().end = end;
    } else {
        inserted_.push_back({begin, end});
    }
}

// The runs are ordered and apart, so their ends rise and can be searched by halves. With runs [2,
// 4) and [6, 7), index 3 gives the first, index 4 the second, since `end` is exclusive, and index
// 7 the end.
std::vector<ExpandedText::Run>::const_iterator ExpandedText::RunEndingAfter(int index) const {
    return std::partition_point(inserted_.begin(), inserted_.end(),
                                [index](const Run& run) { return run.end <= index; });
}

std::vector<ExpandedText::Run>::const_iterator ExpandedText::RunAt(int index) const {
    const auto run = RunEndingAfter(index);
    // The run found may start after `index`: with [2, 4) and [6, 7), index 5 finds [6, 7), which
    // does not hold it.
    return run != inserted_.end() && run->begin <= index ? run : inserted_.end();
}

bool ExpandedText::IsInserted(int index) const { return RunAt(index) != inserted_.end(); }

bool ExpandedText::AnyInserted(int first, int end) const {
    first = std::max(first, 0);
    end = std::min(end, GetLength());
    if (first >= end) return false;
    // One run is enough to decide: if the first that ends after `first` starts at or beyond `end`,
    // so do the later ones.
    const auto run = RunEndingAfter(first);
    return run != inserted_.end() && run->begin < end;
}

void ExpandedText::Append(const ExpandedText& other) {
    // Appending a text to itself must not reach the loop below, where MarkInserted could grow the
    // vector being walked.
    if (&other == this) return AppendOwn(0, GetLength());
    const int offset = GetLength();
    text_.Append(other.text_.GetString(), other.GetLength());
    for (const Run& run : other.inserted_) MarkInserted(offset + run.begin, offset + run.end);
}

void ExpandedText::Append(const wchar_t* text, int count, bool inserted) {
    if (count <= 0) return;
    const int start = GetLength();
    text_.Append(text, count);
    if (inserted) MarkInserted(start, start + count);
}

void ExpandedText::AppendOwn(int first, int count) {
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    if (count == 0) return;
    text_.Append(text_.GetString() + first, count);
    // By index: marking may grow the runs, or lengthen the last one past the piece copied, which
    // the clipping to the piece then ignores.
    const int end = first + count;
    // Each run is clipped to the piece and moved to the old end of the text. With "abcd" and the
    // run [1, 3), AppendOwn(2, 2) adds "cd", clips the run to [2, 3) and marks [4, 5).
    for (auto index = static_cast<std::size_t>(RunEndingAfter(first) - inserted_.begin());
         index < inserted_.size() && inserted_[index].begin < end; ++index) {
        const Run run = inserted_[index];
        MarkInserted(length + std::max(run.begin, first) - first, length + std::min(run.end, end) - first);
    }
}

void ExpandedText::Truncate(int length) {
    length = std::clamp(length, 0, GetLength());
    text_.GetBufferSetLength(length);
    // Runs that start at or after the cut go first; then only the last one left can reach across
    // it. Cutting to 2 turns [1, 3) and [5, 8) into [1, 2).
    inserted_.erase(std::partition_point(inserted_.begin(), inserted_.end(),
                                         [length](const Run& run) { return run.begin < length; }),
                    inserted_.end());
    if (!inserted_.empty() && inserted_.back().end > length) inserted_.back().end = length;
}

void ExpandedText::Reserve(int length) {
    const int current = GetLength();
    if (length <= current) return;
    // The buffer keeps its room when the text is cut back.
    text_.GetBuffer(length);
    // Puts the length back, so the characters and their runs still match.
    text_.GetBufferSetLength(current);
}

ExpandedText ExpandedText::Mid(int first, int count) const {
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    const int end = first + count;
    ExpandedText part;
    part.text_ = text_.Mid(first, count);
    // Runs are clipped and counted from the start of the part: with [1, 4), Mid(2, 3) gives [0,
    // 2).
    for (auto run = RunEndingAfter(first); run != inserted_.end() && run->begin < end; ++run)
        part.MarkInserted(std::max(run->begin, first) - first, std::min(run->end, end) - first);
    return part;
}

ExpandedText ExpandedText::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

ExpandedText ExpandedText::Reversed() const {
    const int length = GetLength();
    ExpandedText reversed;
    const wchar_t* chars = text_.GetString();
    std::reverse_copy(chars, chars + length, reversed.text_.GetBufferSetLength(length));
    // Walking the runs from last to first makes the mirrored ranges rise, as MarkInserted needs.
    // In six characters, [1, 3) becomes [3, 5).
    for (auto run = inserted_.rbegin(); run != inserted_.rend(); ++run)
        reversed.MarkInserted(length - run->end, length - run->begin);
    return reversed;
}

void ExpandedText::DoubleAmpersandsFrom(int first) {
    first = std::clamp(first, 0, GetLength());
    if (text_.Find(L'&', first) < 0) return;
    // The tail is copied because Truncate and the appends below rewrite this text while it is
    // being read.
    const ExpandedText tail = Mid(first, GetLength() - first);
    Truncate(first);
    const wchar_t* chars = tail.text_.GetString();
    const int length = tail.GetLength();
    auto run = tail.inserted_.begin();
    // Piece by piece of one origin, each "&" written twice.
    for (int position = 0; position < length;) {
        const bool inserted = run != tail.inserted_.end() && run->begin <= position;
        // `run` is the next run not yet used. A written piece reaches to its start, or to the end
        // of the tail when none is left.
        const int end = inserted ? (run++)->end : run != tail.inserted_.end() ? run->begin : length;
        for (int from = position; from < end;) {
            const wchar_t* ampersand = std::wmemchr(chars + from, L'&', static_cast<std::size_t>(end - from));
            // The piece includes the "&" it stops at, and one more follows: "a&b" is appended as
            // "a&", "&" and "b".
            const int to = ampersand ? static_cast<int>(ampersand - chars) + 1 : end;
            Append(chars + from, to - from, inserted);
            if (ampersand) Append(L"&", 1, inserted);
            from = to;
        }
        position = end;
    }
}

int ExpandedText::FindWritten(wchar_t ch, int start) const {
    for (int at = std::max(start, 0);;) {
        const int found = text_.Find(ch, at);
        if (found < 0) return -1;
        const auto run = RunAt(found);
        if (run == inserted_.end()) return found;
        // Skips the whole run, whose end lies beyond `found`, so the search moves on with each
        // pass. With "((" inserted before a written "x(", it goes from 0 to 2 and finds 3.
        at = run->end;
    }
}

// `before` is excluded and may exceed the length; zero or less gives -1.
int ExpandedText::ReverseFindWritten(wchar_t ch, int before) const {
    const wchar_t* chars = text_.GetString();
    for (int i = std::min(before, GetLength()) - 1; i >= 0; --i) {
        if (chars[i] != ch) continue;
        const auto run = RunAt(i);
        if (run == inserted_.end()) return i;
        i = run->begin;  // the loop steps before the run
    }
    return -1;
}
