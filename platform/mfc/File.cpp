/*
 * Implements file access over a Windows handle and, in CMemFile, the same operations over bytes in
 * memory. Opening closes the previous file, translates the flag bits into CreateFile arguments and
 * reports failure through the caller's exception object, or by throwing in the constructor;
 * reading, writing and seeking throw a CFileException. For a Windows error it carries both the
 * mapped cause and the original code. CMemFile reports a lack of memory as diskFull, so callers
 * can handle both kinds alike.
 */
#include "File.h"

#include <cstring>
#include <new>

int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case NO_ERROR:
            return none;
        case ERROR_FILE_NOT_FOUND:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
            return invalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return removeCurrentDir;
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK:
            return badSeek;
        case ERROR_SHARING_VIOLATION:
            return sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        default:
            return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError) {
    throw CFileException(OsErrorToException(osError), osError);
}

namespace {

[[noreturn]] void ThrowLastError() { CFileException::ThrowOsError(static_cast<LONG>(GetLastError())); }

DWORD DesiredAccess(UINT openFlags) {
    switch (openFlags & 3) {
        case CFile::modeWrite:
            return GENERIC_WRITE;
        case CFile::modeReadWrite:
            return GENERIC_READ | GENERIC_WRITE;
        default:
            return GENERIC_READ;
    }
}

DWORD ShareMode(UINT openFlags) {
    // The flags name what others may not do, while Windows wants what they may: shareDenyWrite
    // becomes FILE_SHARE_READ. A value not listed shares nothing, and a second open of the file
    // fails until this one is closed.
    switch (openFlags & 0x70) {
        case CFile::shareDenyWrite:
            return FILE_SHARE_READ;
        case CFile::shareDenyRead:
            return FILE_SHARE_WRITE;
        case CFile::shareDenyNone:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
        default:
            return 0;
    }
}

DWORD CreationDisposition(UINT openFlags) {
    if (!(openFlags & CFile::modeCreate)) return OPEN_EXISTING;
    // CREATE_ALWAYS empties an existing file; OPEN_ALWAYS keeps its content but starts at position
    // 0, so appending needs a Seek to the end first.
    return (openFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

}  // namespace

CFile::CFile(const wchar_t* fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

BOOL CFile::Open(const wchar_t* fileName, UINT openFlags, CFileException* error) {
    // The old handle is closed first, so reopening the same file does not collide with its own
    // share mode; after a failure the object stays closed.
    handle_.reset();
    path_ = fileName;
    HANDLE handle = CreateFileW(fileName, DesiredAccess(openFlags), ShareMode(openFlags), nullptr,
                                CreationDisposition(openFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const LONG osError = static_cast<LONG>(GetLastError());
        if (error) *error = CFileException(CFileException::OsErrorToException(osError), osError);
        return FALSE;
    }
    handle_.reset(handle);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    DWORD read = 0;
    if (count == 0) return 0;
    if (!ReadFile(GetHandle(), buffer, count, &read, nullptr)) ThrowLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count) {
    DWORD written = 0;
    if (count == 0) return;
    if (!WriteFile(GetHandle(), buffer, count, &written, nullptr)) ThrowLastError();
    // A short write without an error is a full disk.
    if (written != count) throw CFileException(CFileException::diskFull);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    // from indexes the table, so begin, current and end must be numbered in the table's order, and
    // a larger value would read past it.
    if (from > end) throw CFileException(CFileException::badSeek);
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(GetHandle(), distance, &position, methods[from])) ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(GetHandle(), &size)) ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength) {
    // SetEndOfFile cuts or extends at the current position, so that is moved and then put back,
    // even past the new end: position 100 stays 100 when the length becomes 40.
    const ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(GetHandle())) ThrowLastError();
    Seek(static_cast<LONGLONG>(position), begin);
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(GetHandle(), LARGE_INTEGER{}, &position, FILE_CURRENT)) ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Flush() {
    if (handle_ && !FlushFileBuffers(GetHandle())) ThrowLastError();
}

void CFile::Close() { handle_.reset(); }

CFile* CFile::Duplicate() const {
    HANDLE process = GetCurrentProcess();
    HANDLE copy = nullptr;
    // Both handles refer to one open file and share its position, so a read through the copy also
    // moves the original. The caller owns the returned object.
    if (!DuplicateHandle(process, GetHandle(), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        ThrowLastError();
    }
    auto file = std::make_unique<CFile>();
    file->handle_.reset(copy);
    file->path_ = path_;
    return file.release();
}

void CFile::SetFilePath(const wchar_t* path) { path_ = path; }

void CMemFile::Resize(ULONGLONG newLength) {
    try {
        // resize would report such a length as std::length_error, which the handler below does not
        // catch.
        if (newLength > bytes_.max_size()) throw std::bad_alloc();
        bytes_.resize(static_cast<size_t>(newLength));
    } catch (const std::bad_alloc&) {
        throw CFileException(CFileException::diskFull);
    }
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // Seek may leave the position past the end; without this test the unsigned subtraction below
    // would wrap.
    if (position_ >= bytes_.size()) return 0;
    const ULONGLONG available = bytes_.size() - position_;
    const UINT copied = available < count ? static_cast<UINT>(available) : count;
    if (copied) std::memcpy(buffer, bytes_.data() + position_, copied);
    position_ += copied;
    return copied;
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0) return;
    const ULONGLONG newEnd = position_ + count;
    // With 10 bytes and position 8, writing 5 grows the content to 13. The position moves last, so
    // a throw from Resize leaves it unchanged.
    if (newEnd > bytes_.size()) Resize(newEnd);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = newEnd;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    switch (from) {
        case begin:
            break;
        case current:
            base = static_cast<LONGLONG>(position_);
            break;
        case end:
            base = static_cast<LONGLONG>(bytes_.size());
            break;
        default:
            throw CFileException(CFileException::badSeek);
    }
    // Refuses a target before the start: from 10, an offset of -10 gives 0 and -11 throws.
    if (offset < -base) throw CFileException(CFileException::badSeek);
    position_ = static_cast<ULONGLONG>(base + offset);
    return position_;
}

void CMemFile::SetLength(ULONGLONG newLength) {
    Resize(newLength);
    if (position_ > newLength) position_ = newLength;
}

void CMemFile::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
}

// The copy has its own bytes and position, unlike a duplicated CFile, and belongs to the caller.
CFile* CMemFile::Duplicate() const {
    auto file = std::make_unique<CMemFile>();
    file->bytes_ = bytes_;
    file->position_ = position_;
    file->SetFilePath(GetFilePath());
    return file.release();
}
