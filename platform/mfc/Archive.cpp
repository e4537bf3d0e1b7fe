/*
 * Moves bytes between a CFile and its callers through one buffer, in the single direction chosen
 * at construction, and stores strings behind a length prefix of variable size. When loading, the
 * bytes from next_ to end_ are read from the file but not yet handed out; when storing, the first
 * next_ bytes wait to be written. The string methods build on Read and Write, so buffering and the
 * direction checks apply to them too. Call Close after storing, because the destructor swallows a
 * failed write.
 */
#include "Archive.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

namespace {

constexpr int defaultBufferSize = 4096;
// Large transfers go through Read and Write in pieces that fit their UINT count.
constexpr ULONGLONG largestPiece = 1u << 30;
// Stands where a WORD length could stand and announces UTF-16 text, which is why WriteLength never
// writes 0xFFFE as a WORD.
constexpr WORD unicodeMarker = 0xFFFE;

}  // namespace

// A size of zero or less gives the default, so the buffer is never empty; Read could not refill an
// empty one.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : file_(file),
      loading_((mode & load) != 0),
      buffer_(static_cast<size_t>(bufferSize > 0 ? bufferSize : defaultBufferSize)) {}

CArchive::~CArchive() {
    if (!file_ || loading_) return;
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; Close() is the way to hear about a failed write.
    }
}

void CArchive::RequireFile() const {
    if (!file_) throw CArchiveException(CArchiveException::genericException);
}

void CArchive::RequireLoading() const {
    RequireFile();
    if (!loading_) throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const {
    RequireFile();
    if (loading_) throw CArchiveException(CArchiveException::readOnly);
}

// Returns fewer bytes than asked only when the file has no more. With a 4096-byte buffer holding
// 100 unread bytes, a request for 5000 copies those 100 and reads the other 4900 straight into the
// caller's memory.
UINT CArchive::Read(void* buffer, UINT count) {
    RequireLoading();
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const UINT wanted = count - done;
        if (next_ == end_) {
            // A request as large as the buffer skips it.
            if (wanted >= buffer_.size()) {
                const UINT got = file_->Read(out + done, wanted);
                if (got == 0) break;
                done += got;
                continue;
            }
            next_ = 0;
            end_ = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
            if (end_ == 0) break;
        }
        const UINT piece = static_cast<UINT>(std::min<size_t>(end_ - next_, wanted));
        std::memcpy(out + done, buffer_.data() + next_, piece);
        next_ += piece;
        done += piece;
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count) {
    RequireStoring();
    if (count > buffer_.size() - next_) {
        // The waiting bytes must reach the file first, or a large block written directly would
        // overtake them. After the flush, a smaller block is sure to fit.
        Flush();
        if (count >= buffer_.size()) {
            file_->Write(buffer, count);
            return;
        }
    }
    std::memcpy(buffer_.data() + next_, buffer, count);
    next_ += count;
}

void CArchive::Flush() {
    RequireFile();
    if (loading_ || next_ == 0) return;
    file_->Write(buffer_.data(), static_cast<UINT>(next_));
    // Reset only after the write returned, so bytes whose write threw still count as waiting.
    next_ = 0;
}

// Lets go of the file without closing it. Any later use, a second Close included, throws
// genericException.
void CArchive::Close() {
    Flush();
    file_ = nullptr;
}

ULONGLONG CArchive::BytesLeft() {
    const ULONGLONG length = file_->GetLength();
    const ULONGLONG position = file_->GetPosition();
    // The file's position is already past the buffered bytes, so they are added. A position beyond
    // the end counts as nothing left instead of wrapping around.
    return (end_ - next_) + (position < length ? length - position : 0);
}

void CArchive::EnsureAvailable(ULONGLONG count, ULONGLONG itemSize) {
    RequireLoading();
    // Dividing avoids the overflow that count times itemSize could cause. With 10 bytes left and
    // items of 4, 10 / 4 gives 2, so a count of 3 throws.
    if (itemSize != 0 && count > BytesLeft() / itemSize) {
        throw CArchiveException(CArchiveException::endOfFile);
    }
}

void CArchive::ReadExactly(void* buffer, UINT count) {
    if (Read(buffer, count) != count) throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::ReadAll(void* buffer, ULONGLONG count) {
    BYTE* out = static_cast<BYTE*>(buffer);
    while (count > 0) {
        const UINT piece = static_cast<UINT>(std::min(count, largestPiece));
        ReadExactly(out, piece);
        out += piece;
        count -= piece;
    }
}

// Each width's highest value announces the next wider one: 300 becomes 0xFF and the WORD 300. The
// length 0xFFFE goes on to the DWORD form, as 0xFF, 0xFFFF, 0x0000FFFE.
void CArchive::WriteLength(ULONGLONG length) {
    if (length < 0xFF) {
        Put(static_cast<BYTE>(length));
        return;
    }
    Put(BYTE{0xFF});
    if (length < 0xFFFE) {
        Put(static_cast<WORD>(length));
        return;
    }
    Put(WORD{0xFFFF});
    if (length < 0xFFFFFFFF) {
        Put(static_cast<DWORD>(length));
        return;
    }
    Put(DWORD{0xFFFFFFFF});
    Put(length);
}

void CArchive::WriteString(const CString& text) {
    RequireStoring();
    // The two characters "AB" are stored as 0xFF, 0xFFFE, the length byte 2 and four bytes of
    // text. The length counts UTF-16 units, not bytes.
    Put(BYTE{0xFF});
    Put(unicodeMarker);
    const ULONGLONG length = static_cast<ULONGLONG>(text.GetLength());
    WriteLength(length);
    const BYTE* units = reinterpret_cast<const BYTE*>(text.GetString());
    for (ULONGLONG left = length * sizeof(wchar_t); left > 0;) {
        const UINT piece = static_cast<UINT>(std::min(left, largestPiece));
        Write(units, piece);
        units += piece;
        left -= piece;
    }
}

// Mirrors WriteLength and also accepts a length without the marker, which then counts bytes in the
// ANSI code page.
ULONGLONG CArchive::ReadLength(bool& unicode) {
    unicode = false;
    BYTE byteLength = 0;
    WORD wordLength = 0;
    Get(byteLength);
    if (byteLength < 0xFF) return byteLength;
    Get(wordLength);
    if (wordLength == unicodeMarker) {
        unicode = true;
        Get(byteLength);
        if (byteLength < 0xFF) return byteLength;
        Get(wordLength);
        // A second marker is no length a writer makes.
        if (wordLength == unicodeMarker) throw CArchiveException(CArchiveException::genericException);
    }
    if (wordLength < 0xFFFF) return wordLength;
    DWORD dwordLength = 0;
    Get(dwordLength);
    if (dwordLength < 0xFFFFFFFF) return dwordLength;
    ULONGLONG longLength = 0;
    Get(longLength);
    return longLength;
}

void CArchive::ReadString(CString& text) {
    RequireLoading();
    bool unicode = false;
    const ULONGLONG length = ReadLength(unicode);
    // A corrupt length must fail here, not in an allocation of its size.
    EnsureAvailable(length, unicode ? sizeof(wchar_t) : 1);
    if (length > INT_MAX) throw CArchiveException(CArchiveException::genericException);
    const int count = static_cast<int>(length);
    CString read;
    if (unicode) {
        ReadAll(read.GetBufferSetLength(count), length * sizeof(wchar_t));
        // The explicit count keeps null characters inside the text.
        read.ReleaseBuffer(count);
    } else if (count > 0) {
        std::string bytes(static_cast<size_t>(count), '\0');
        ReadAll(bytes.data(), length);
        // The first call only measures, since a multibyte code page can give fewer characters than
        // bytes.
        const int wide = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
        if (wide <= 0) throw CArchiveException(CArchiveException::genericException);
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, read.GetBufferSetLength(wide), wide);
        read.ReleaseBuffer(wide);
    }
    // Assigned last, so a failure on the way leaves the caller's string as it was.
    text = std::move(read);
}
