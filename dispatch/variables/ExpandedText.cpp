#include "ExpandedText.h"

#include <algorithm>
#include <utility>

bool ExpandedText::AnyInserted(int first, int end) const {
    first = std::max(first, 0);
    end = std::min(end, GetLength());
    return std::any_of(inserted_.begin() + first, inserted_.begin() + std::max(first, end),
                       [](bool inserted) { return inserted; });
}

void ExpandedText::Append(const ExpandedText& other) {
    text_ += other.text_;
    inserted_.insert(inserted_.end(), other.inserted_.begin(), other.inserted_.end());
}

void ExpandedText::Append(wchar_t ch, bool inserted) {
    text_ += ch;
    inserted_.push_back(inserted);
}

ExpandedText ExpandedText::Mid(int first, int count) const {
    const int length = GetLength();
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    ExpandedText part;
    part.text_ = text_.Mid(first, count);
    part.inserted_.assign(inserted_.begin() + first, inserted_.begin() + first + count);
    return part;
}

ExpandedText ExpandedText::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

ExpandedText ExpandedText::Reversed() const {
    ExpandedText reversed;
    for (int i = GetLength() - 1; i >= 0; --i) reversed.Append(text_[i], inserted_[i]);
    return reversed;
}

void ExpandedText::DoubleAmpersands() {
    ExpandedText doubled;
    for (int i = 0; i < GetLength(); ++i) {
        doubled.Append(text_[i], inserted_[i]);
        if (text_[i] == L'&') doubled.Append(L'&', inserted_[i]);
    }
    *this = std::move(doubled);
}

int ExpandedText::FindWritten(wchar_t ch, int start) const {
    for (int i = std::max(start, 0); i < GetLength(); ++i)
        if (text_[i] == ch && !inserted_[i]) return i;
    return -1;
}

int ExpandedText::ReverseFindWritten(wchar_t ch, int before) const {
    for (int i = std::min(before, GetLength()) - 1; i >= 0; --i)
        if (text_[i] == ch && !inserted_[i]) return i;
    return -1;
}
