/*
 * Edits, searches and formats wide text held in one std::wstring, turning its size_t positions
 * into the int indices callers use. Pointer arguments pass through OrEmpty or a null check before
 * anything reads them. Left, Right and the one-argument Mid rely on the two-argument Mid for
 * clamping. GetBuffer and GetBufferSetLength open the storage to outside writes, after which
 * ReleaseBuffer settles the length.
 */
#include "CString.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <utility>

#include <windows.h>

#include "WideText.h"

namespace {

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

}  // namespace

CString::CString(const wchar_t* text) : text_(OrEmpty(text)) {}

CString::CString(const wchar_t* text, int length) {
    if (text && length > 0) text_.assign(text, static_cast<size_t>(length));
}

CString& CString::operator=(const wchar_t* text) {
    // The text may point into this string.
    text_ = std::wstring(OrEmpty(text));
    return *this;
}

wchar_t CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) return L'\0';
    return text_[static_cast<size_t>(index)];
}

// The temporary copy is complete before text_ grows, so text may point into this string.
CString& CString::operator+=(const wchar_t* text) {
    text_ += std::wstring(OrEmpty(text));
    return *this;
}

CString& CString::operator+=(const CString& text) {
    text_ += text.text_;
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    text_ += ch;
    return *this;
}

// Stops at the first zero character, unlike == between two CStrings, which compares the full
// stored length.
int CString::Compare(const wchar_t* other) const { return wcscmp(text_.c_str(), OrEmpty(other)); }

int CString::CompareNoCase(const wchar_t* other) const { return _wcsicmp(text_.c_str(), OrEmpty(other)); }

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    return Mid(GetLength() - count, count);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    const int length = GetLength();
    // first is clamped before it is subtracted, so length - first cannot go negative. With length
    // 5, Mid(3, 10) gives 2 characters; Mid(-2, 3) starts at 0 and still gives 3.
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > length) first = length;
    if (count > length - first) count = length - first;
    return CString(text_.c_str() + first, count);
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    const size_t found = text_.find(ch, static_cast<size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::Find(const wchar_t* substring, int start) const {
    // Unlike the character search, start may equal the length: an empty substring is found there,
    // so searching "abc" from 3 returns 3.
    if (!substring || start < 0 || start > GetLength()) return -1;
    const size_t found = text_.find(substring, static_cast<size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::ReverseFind(wchar_t ch) const {
    const size_t found = text_.rfind(ch);
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CString::Replace(wchar_t oldChar, wchar_t newChar) {
    int count = 0;
    for (wchar_t& ch : text_) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
    return ReplaceAll(text_, OrEmpty(oldText), OrEmpty(newText));
}

CString& CString::MakeUpper() {
    // As Windows cases letters: every letter, not only the ASCII ones.
    if (!text_.empty()) CharUpperBuffW(text_.data(), static_cast<DWORD>(text_.size()));
    return *this;
}

CString& CString::MakeLower() {
    if (!text_.empty()) CharLowerBuffW(text_.data(), static_cast<DWORD>(text_.size()));
    return *this;
}

void CString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args) {
    // A failed format leaves the text empty, not the old or a partial result.
    if (!FormatWide(text_, OrEmpty(format), args)) text_.clear();
}

wchar_t* CString::GetBuffer(int minLength) {
    // Growing changes GetLength at once: "ab" with minLength 10 reports 10, padded with zeros,
    // until ReleaseBuffer cuts it back.
    if (minLength > GetLength()) text_.resize(static_cast<size_t>(minLength));
    return text_.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    text_.resize(static_cast<size_t>(length > 0 ? length : 0));
    return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
    // The search is bounded by the size because a caller may have filled the buffer without
    // leaving a zero in it. A newLength above the current length changes nothing.
    if (newLength < 0) newLength = static_cast<int>(wcsnlen(text_.c_str(), text_.size()));
    if (newLength < GetLength()) text_.resize(static_cast<size_t>(newLength));
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, const wchar_t* right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const wchar_t* left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, wchar_t right) {
    CString result(left);
    result += right;
    return result;
}
