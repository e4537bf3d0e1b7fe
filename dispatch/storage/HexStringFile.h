// HexStringFile: the in-memory file that carries a serialised action list. An archive writes the
// list into it and ToHexString turns the bytes into the text kept in the vault dictionary and on
// the clipboard; FromHexString turns such a text back into bytes for an archive to read.
//
// Bytes beyond the length are always zero, so a gap left by shrinking and writing further on
// reads as zeros rather than as stale data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "File.h"

class HexStringFile : public CFile {
  public:
    HexStringFile() = default;

    // Stores the name and flags; there is nothing to open.
    BOOL Open(const wchar_t* fileName, UINT openFlags, CFileException* error = nullptr) override;

    UINT Read(void* buffer, UINT count) override;
    // Throws CFileException diskFull when the bytes cannot be held.
    void Write(const void* buffer, UINT count) override;
    // The new position must lie within [0, length]; else CFileException badSeek, position kept.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return static_cast<ULONGLONG>(length_); }
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetPosition() const override { return static_cast<ULONGLONG>(position_); }
    void Flush() override {}
    void Close() override {}
    CFile* Duplicate() const override;
    // A null name throws CInvalidArgException.
    void SetFilePath(const wchar_t* path) override;

    // Replaces the contents with the bytes of a text of two hexadecimal digits per byte (either
    // case) and rewinds. A null text, an odd length or any other character returns false and
    // leaves the file as it was.
    bool FromHexString(const wchar_t* text);
    // The same for a text of at most `limit` characters that may end before them at a zero,
    // such as a BSTR with its length: the text is what comes before the first zero.
    bool FromHexString(const wchar_t* text, size_t limit);
    // Two uppercase hexadecimal digits per byte, in order, no separators.
    CString ToHexString() const;
    // The length of that text, and its characters (HexLength() of them, no terminator) written
    // into a buffer of the caller's, so that the text can be built where it is to be kept.
    int HexLength() const;
    void WriteHexDigits(wchar_t* out) const;

  private:
    bool ReadHexText(const wchar_t* text, size_t limit);
    // Resizes the buffer to newCapacity bytes, keeping the old ones; diskFull on failure.
    void Reallocate(int64_t newCapacity);

    UINT openFlags_ = 0;
    std::vector<BYTE> buffer_;
    int32_t length_ = 0;
    int32_t position_ = 0;
    int32_t capacity_ = 0;
};
