#include "HexStringFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

constexpr int64_t maxSize = std::numeric_limits<int32_t>::max();
// Write grows the buffer by this much beyond what it needs, so that an archive's many small
// writes do not reallocate each time.
constexpr int64_t growthSlack = 1024;

// The value of each ASCII character as a hexadecimal digit of either case, -1 for any other.
constexpr std::array<int8_t, 128> kDigitValues = [] {
    std::array<int8_t, 128> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = values['a' + i] = static_cast<int8_t>(10 + i);
    return values;
}();

int HexDigitValue(wchar_t ch) { return ch < kDigitValues.size() ? kDigitValues[ch] : -1; }

// The two uppercase digits of each byte value, first digit first in memory.
constexpr std::array<uint32_t, 256> kDigitPairs = [] {
    constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::array<uint32_t, 256> pairs{};
    for (uint32_t i = 0; i < 256; ++i) pairs[i] = uint32_t{digits[i >> 4]} | uint32_t{digits[i & 0x0F]} << 16;
    return pairs;
}();

}  // namespace

BOOL HexStringFile::Open(const wchar_t* fileName, UINT openFlags, CFileException*) {
    CFile::SetFilePath(fileName);
    openFlags_ = openFlags;
    return TRUE;
}

UINT HexStringFile::Read(void* buffer, UINT count) {
    const int64_t available = std::max<int64_t>(0, int64_t{length_} - position_);
    const UINT copied = static_cast<UINT>(std::min<int64_t>(count, available));
    if (copied == 0) return 0;
    std::memcpy(buffer, buffer_.data() + position_, copied);
    position_ += static_cast<int32_t>(copied);
    return copied;
}

void HexStringFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    const int64_t end = int64_t{position_} + count;
    if (end > maxSize) throw CFileException(CFileException::diskFull);
    if (end > capacity_) Reallocate(std::min(capacity_ + growthSlack + count, maxSize));
    std::memcpy(buffer_.data() + position_, buffer, count);
    position_ = static_cast<int32_t>(end);
    length_ = std::max(length_, position_);
}

ULONGLONG HexStringFile::Seek(LONGLONG offset, UINT from) {
    int64_t origin = 0;
    switch (from) {
        case begin: origin = 0; break;
        case current: origin = position_; break;
        case end: origin = length_; break;
        default: throw CFileException(CFileException::badSeek);
    }
    // Checked before adding so that a huge offset cannot overflow the sum.
    if (offset < -origin || offset > length_ - origin) {
        throw CFileException(CFileException::badSeek);
    }
    position_ = static_cast<int32_t>(origin + offset);
    return static_cast<ULONGLONG>(position_);
}

void HexStringFile::SetLength(ULONGLONG newLength) {
    if (newLength > static_cast<ULONGLONG>(maxSize)) throw CFileException(CFileException::diskFull);
    const auto length = static_cast<int32_t>(newLength);
    if (length > capacity_) Reallocate(length);
    if (length < length_) std::fill(buffer_.begin() + length, buffer_.begin() + length_, BYTE{0});
    length_ = length;
}

CFile* HexStringFile::Duplicate() const {
    auto copy = std::make_unique<HexStringFile>();
    copy->CFile::SetFilePath(GetFilePath());
    copy->openFlags_ = openFlags_;
    copy->buffer_ = buffer_;
    copy->length_ = length_;
    copy->position_ = position_;
    copy->capacity_ = capacity_;
    return copy.release();
}

void HexStringFile::SetFilePath(const wchar_t* path) {
    if (path == nullptr) throw CInvalidArgException();
    CFile::SetFilePath(path);
}

bool HexStringFile::FromHexString(const wchar_t* text) {
    return text != nullptr && ReadHexText(text, std::wcslen(text));
}

bool HexStringFile::FromHexString(const wchar_t* text, size_t limit) {
    return text != nullptr && ReadHexText(text, limit);
}

bool HexStringFile::ReadHexText(const wchar_t* text, size_t limit) {
    if (limit / 2 > static_cast<size_t>(maxSize)) return false;
    // Converted into a new buffer first: a text from the dictionary or the clipboard that turns
    // out to be damaged halfway must not leave half a list behind.
    std::vector<BYTE> bytes;
    try {
        bytes.resize(limit / 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // One pass: the end of the text shows as the first pair that is not two digits.
    size_t count = 0;
    const wchar_t* digit = text;
    for (; count < bytes.size(); ++count, digit += 2) {
        const int high = HexDigitValue(digit[0]);
        const int low = HexDigitValue(digit[1]);
        if ((high | low) < 0) break;
        bytes[count] = static_cast<BYTE>(high << 4 | low);
    }
    // Whatever stopped the digits must be the end of the text, and there must be no half pair.
    const bool atEnd = count < bytes.size() || limit % 2 != 0;
    if (atEnd && *digit != L'\0') return false;
    bytes.resize(count);
    buffer_ = std::move(bytes);
    length_ = capacity_ = static_cast<int32_t>(buffer_.size());
    position_ = 0;
    return true;
}

CString HexStringFile::ToHexString() const {
    CString text;
    const int length = HexLength();
    WriteHexDigits(text.GetBufferSetLength(length));
    text.ReleaseBuffer(length);
    return text;
}

int HexStringFile::HexLength() const { return static_cast<int>(std::min(int64_t{length_} * 2, maxSize)); }

void HexStringFile::WriteHexDigits(wchar_t* out) const {
    // A text cut at the largest length ends with the first digit of its last byte.
    const int length = HexLength();
    const BYTE* byte = buffer_.data();
    for (int i = 0; i + 1 < length; i += 2, ++byte) std::memcpy(out + i, &kDigitPairs[*byte], sizeof(uint32_t));
    if (length % 2 != 0) out[length - 1] = static_cast<wchar_t>(kDigitPairs[*byte] & 0xFFFF);
}

void HexStringFile::Reallocate(int64_t newCapacity) {
    try {
        buffer_.resize(static_cast<size_t>(newCapacity));
    } catch (const std::bad_alloc&) {
        throw CFileException(CFileException::diskFull);
    } catch (const std::length_error&) {
        throw CFileException(CFileException::diskFull);
    }
    capacity_ = static_cast<int32_t>(newCapacity);
}
