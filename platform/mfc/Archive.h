// CArchive: the class library's binary stream over a CFile, in one direction (load or store).
//
// The bytes are a stored format (files, the vault dictionary, the clipboard), so the layout is
// fixed: integers little-endian and unaligned; texts counted (see WriteString). Values are
// buffered; a storing archive writes its buffer to the file on Flush and Close.
//
// Failures throw CArchiveException by value: endOfFile when a value or text runs past the data,
// readOnly when storing into a loading archive, writeOnly when loading from a storing one. A
// text length larger than the bytes left fails before anything is allocated for it. File errors
// pass through as CFileException.
#pragma once

#include <windows.h>

#include <bit>
#include <cstring>
#include <vector>

#include "CString.h"
#include "Exceptions.h"
#include "File.h"

class CArchive {
  public:
    enum Mode : UINT { store = 0, load = 1 };

    // The file must outlive the archive. bufferSize below 1 takes the usual 4096.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    // A storing archive that was not closed writes what is buffered; its errors are lost here,
    // so writers call Close() to see them.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }
    CFile* GetFile() const { return file_; }

    // Raw bytes. Read returns how many it copied: fewer than count only at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    // Storing: writes the buffer to the file. Loading: nothing to do.
    void Flush();
    // Flushes and lets go of the file; the archive can no longer be used.
    void Close();

    // Throws endOfFile unless count items of itemSize bytes each can still be read. A reader calls
    // it before it allocates or loops for a count it has just read.
    void EnsureAvailable(ULONGLONG count, ULONGLONG itemSize = 1);

    // The counted text form: 0xFF and the 16-bit 0xFFFE (UTF-16 marker), then the length in
    // characters (a byte below 255; else 0xFF and a 16-bit length below 0xFFFE; else 0xFFFF and a
    // 32-bit length below 0xFFFFFFFF; else 0xFFFFFFFF and a 64-bit length), then the UTF-16LE code
    // units without a terminator. Not a line of text.
    void WriteString(const CString& text);
    // Reads that form, or the single-byte form without the marker whose length counts bytes of
    // the ANSI code page.
    void ReadString(CString& text);

    CArchive& operator<<(BYTE value) { return Put(value); }
    CArchive& operator<<(WORD value) { return Put(value); }
    CArchive& operator<<(short value) { return Put(value); }
    CArchive& operator<<(int value) { return Put(value); }
    CArchive& operator<<(unsigned value) { return Put(value); }
    CArchive& operator<<(LONG value) { return Put(value); }
    CArchive& operator<<(DWORD value) { return Put(value); }
    CArchive& operator<<(LONGLONG value) { return Put(value); }
    CArchive& operator<<(ULONGLONG value) { return Put(value); }
    CArchive& operator<<(double value) { return Put(value); }
    CArchive& operator<<(const CString& text) {
        WriteString(text);
        return *this;
    }

    CArchive& operator>>(BYTE& value) { return Get(value); }
    CArchive& operator>>(WORD& value) { return Get(value); }
    CArchive& operator>>(short& value) { return Get(value); }
    CArchive& operator>>(int& value) { return Get(value); }
    CArchive& operator>>(unsigned& value) { return Get(value); }
    CArchive& operator>>(LONG& value) { return Get(value); }
    CArchive& operator>>(DWORD& value) { return Get(value); }
    CArchive& operator>>(LONGLONG& value) { return Get(value); }
    CArchive& operator>>(ULONGLONG& value) { return Get(value); }
    CArchive& operator>>(double& value) { return Get(value); }
    CArchive& operator>>(CString& text) {
        ReadString(text);
        return *this;
    }

  private:
    // The stored layout is the memory layout of this little-endian target.
    static_assert(std::endian::native == std::endian::little);

    // A value that fits the buffer moves without a call: records are mostly small values.
    template <typename T>
    CArchive& Put(T value) {
        if (file_ && !loading_ && buffer_.size() - next_ >= sizeof value) {
            std::memcpy(buffer_.data() + next_, &value, sizeof value);
            next_ += sizeof value;
        } else {
            Write(&value, sizeof value);
        }
        return *this;
    }
    template <typename T>
    CArchive& Get(T& value) {
        T read;
        if (file_ && loading_ && end_ - next_ >= sizeof read) {
            std::memcpy(&read, buffer_.data() + next_, sizeof read);
            next_ += sizeof read;
        } else {
            ReadExactly(&read, sizeof read);
        }
        value = read;
        return *this;
    }

    // Read that throws endOfFile when the data ends first.
    void ReadExactly(void* buffer, UINT count);
    void ReadAll(void* buffer, ULONGLONG count);
    void WriteLength(ULONGLONG length);
    // The length after the first byte and, when present, the marker; unicode tells which form.
    ULONGLONG ReadLength(bool& unicode);
    ULONGLONG BytesLeft();
    void RequireFile() const;
    void RequireLoading() const;
    void RequireStoring() const;

    CFile* file_;
    bool loading_;
    std::vector<BYTE> buffer_;
    // Loading: the unread part of the buffer is [next_, end_). Storing: [0, next_) waits.
    size_t next_ = 0;
    size_t end_ = 0;
};
