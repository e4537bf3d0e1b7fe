// The class library's files. CFile is the file base that the archive works over: every operation
// is virtual, and the base implements it over a Windows file handle. CMemFile keeps its bytes in
// memory and grows as it is written. Failures throw CFileException by value.
//
// The archive asks GetLength() and GetPosition() how many bytes are left before it allocates for a
// text, so a derived file that keeps its own position must override both.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "CString.h"
#include "Exceptions.h"

class CFile {
  public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x2000,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens the file or throws the CFileException of the failure.
    CFile(const wchar_t* fileName, UINT openFlags);
    virtual ~CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause in *error when error is given. Closes any open file first.
    virtual BOOL Open(const wchar_t* fileName, UINT openFlags, CFileException* error = nullptr);

    // The number of bytes copied: fewer than count only at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    // Returns the new position.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG SeekToBegin() { return Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // A second file object on the same open file (a duplicated handle).
    virtual CFile* Duplicate() const;

    virtual void SetFilePath(const wchar_t* path);
    virtual CString GetFilePath() const { return path_; }

    HANDLE GetHandle() const { return handle_ ? handle_.get() : INVALID_HANDLE_VALUE; }

  private:
    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };

    std::unique_ptr<void, HandleCloser> handle_;
    CString path_;
};

// A file in memory. Writing beyond the end grows it (a gap left by seeking past the end reads as
// zeros); Read stops at the end. Positions below 0 are refused with badSeek.
class CMemFile : public CFile {
  public:
    CMemFile() = default;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return bytes_.size(); }
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetPosition() const override { return position_; }
    void Flush() override {}
    void Close() override;
    CFile* Duplicate() const override;

  private:
    // Resizes the storage, turning an allocation failure into the file's own diskFull.
    void Resize(ULONGLONG newLength);

    std::vector<BYTE> bytes_;
    ULONGLONG position_ = 0;
};
