/*
 * Carries actions over the clipboard as hex text. Copying serialises the records into a
 * HexStringFile, puts the text into global memory and hands that memory to the clipboard; pasting
 * copies the text out and reads the records back. Scope objects close the clipboard, unlock and
 * free on each early return, and failures of the archive become status values instead of leaving
 * the copy and paste functions as CException.
 */
#include "ActionClipboard.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "ActionRecords.h"
#include "Archive.h"
#include "HexStringFile.h"

namespace {

constexpr int kArchiveBufferSize = 4096;

// The clipboard, open for as long as this lives.
class OpenClipboardScope {
  public:
    explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~OpenClipboardScope() {
        // Closes only what this object opened; after a failed open another window may be holding
        // the clipboard.
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    bool IsOpen() const { return open_; }

  private:
    bool open_;
};

struct GlobalFreer {
    void operator()(void* memory) const { GlobalFree(memory); }
};
// Global memory that is freed unless it was handed to the clipboard.
using UniqueGlobal = std::unique_ptr<void, GlobalFreer>;

// A GlobalLock for as long as this lives.
class GlobalLockScope {
  public:
    explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~GlobalLockScope() {
        if (data_) GlobalUnlock(memory_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    void* Data() const { return data_; }

  private:
    HGLOBAL memory_;
    void* data_;
};

// Movable global memory holding the text and its terminator; null when it cannot be had.
UniqueGlobal CopyToGlobal(const CString& text) {
    // Counts the terminator too: 3 characters need (3 + 1) * 2 = 8 bytes. The memcpy below relies
    // on GetString being terminated.
    const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(wchar_t);
    // SetClipboardData wants movable memory, which is why the block has to be locked before it can
    // be written.
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return memory;
    // Declared after the memory, so on leaving the function the lock is released before the block
    // could be freed.
    GlobalLockScope lock(memory.get());
    if (!lock.Data()) return nullptr;
    std::memcpy(lock.Data(), text.GetString(), bytes);
    return memory;
}

// The text of clipboard data, never read beyond the memory's size even when it lacks its
// terminator.
CString TextOfGlobal(HGLOBAL memory) {
    GlobalLockScope lock(memory);
    if (!lock.Data()) return CString();
    // Whole characters only: a block of 7 bytes has a capacity of 3. GlobalSize may exceed the
    // size asked for, so the length comes from wcsnlen, which stops at the terminator or at the
    // capacity.
    const size_t capacity = GlobalSize(memory) / sizeof(wchar_t);
    const auto* text = static_cast<const wchar_t*>(lock.Data());
    return CString(text, static_cast<int>(wcsnlen(text, capacity)));
}

}  // namespace

UINT ActionClipboardFormat() { return RegisterClipboardFormatW(kActionClipboardFormatName); }

bool IsActionPayloadOnClipboard() {
    const UINT format = ActionClipboardFormat();
    return format != 0 && IsClipboardFormatAvailable(format);
}

CString WriteActionPayload(const std::vector<Action*>& actions) {
    HexStringFile file;
    CArchive archive(&file, CArchive::store, kArchiveBufferSize);
    WriteActionRecords(archive, actions);
    // Flushes the archive's buffer into the file; hex text taken before this could lack the last
    // records.
    archive.Close();
    return file.ToHexString();
}

bool ReadActionPayload(const wchar_t* hex, ActionList& actionsRead) {
    HexStringFile file;
    if (!file.FromHexString(hex)) return false;
    // Records go into a local list first, so an exception halfway through drops them and leaves
    // the caller's list as it was.
    ActionList read;
    try {
        CArchive archive(&file, CArchive::load, kArchiveBufferSize);
        int count = 0;
        archive >> count;
        ReadActionRecords(archive, Action::kRecordVersion, count, read, true);
    } catch (const CException&) {
        return false;
    }
    actionsRead.splice(actionsRead.end(), read);
    return true;
}

ClipboardStatus CopyActionsToClipboard(HWND owner, const std::vector<Action*>& actions) {
    CString hex;
    try {
        hex = WriteActionPayload(actions);
    } catch (const CException&) {
        return ClipboardStatus::ArchiveFailed;
    }
    // Made before the clipboard is opened, so that a failure to serialise or allocate leaves its
    // present contents in place.
    UniqueGlobal memory = CopyToGlobal(hex);
    if (!memory) return ClipboardStatus::ClipboardFailed;

    OpenClipboardScope clipboard(owner);
    if (!clipboard.IsOpen() || !EmptyClipboard()) return ClipboardStatus::ClipboardFailed;
    const UINT format = ActionClipboardFormat();
    // Ownership passes only when SetClipboardData succeeds; on failure the UniqueGlobal still
    // frees the block.
    if (format == 0 || !SetClipboardData(format, memory.get())) return ClipboardStatus::ClipboardFailed;
    // The clipboard owns the memory now.
    memory.release();
    return ClipboardStatus::Ok;
}

ClipboardStatus PasteActionsFromClipboard(HWND owner, ActionList& pasted) {
    const UINT format = ActionClipboardFormat();
    OpenClipboardScope clipboard(owner);
    if (format == 0 || !clipboard.IsOpen()) return ClipboardStatus::ClipboardFailed;
    if (!IsClipboardFormatAvailable(format)) return ClipboardStatus::NoActions;
    // The handle stays the clipboard's and must not be freed here. It is good only while the
    // clipboard is open, so the text is copied out within the scope's life.
    HANDLE data = GetClipboardData(format);
    if (!data) return ClipboardStatus::NoData;
    const CString hex = TextOfGlobal(data);
    return ReadActionPayload(hex, pasted) ? ClipboardStatus::Ok : ClipboardStatus::Unreadable;
}
