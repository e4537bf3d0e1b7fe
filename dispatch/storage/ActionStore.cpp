#include "ActionStore.h"

#include <comdef.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwctype>
#include <exception>
#include <new>
#include <set>

#include "ActionRecords.h"
#include "ComPtr.h"
#include "HexStringFile.h"
#include "Texts.h"
#include "WaitCursor.h"

namespace {

constexpr int kFirstNextId = 101;
// Past this the revision starts again at 1, so that it never overflows.
constexpr int kLastRevision = 0x10000001;
constexpr int kArchiveBufferSize = 4096;

constexpr wchar_t kLockText[] = L"Busy";

// What a dictionary read gave: a failed call, no entry (or no text), or the text. The text is
// the dictionary's own string, kept rather than copied: the stored list is large. It counts up
// to its first zero, as any text the store reads.
struct StoredText {
    bool ok = false;
    _bstr_t text;

    bool IsEmpty() const { return text.length() == 0 || Text()[0] == L'\0'; }
    const wchar_t* Text() const { return static_cast<const wchar_t*>(text); }
    // Decodes the text into `file`, false when it is no hex text.
    bool Decode(HexStringFile& file) const { return file.FromHexString(Text(), text.length()); }
};

StoredText GetKey(IVdxDictionary* dictionary, const wchar_t* key) {
    BSTR raw = nullptr;
    const HRESULT hr = dictionary->GetText(_bstr_t(key), &raw);
    StoredText result;
    result.text.Attach(raw);
    result.ok = SUCCEEDED(hr);
    if (hr != S_OK) result.text = _bstr_t();
    return result;
}

bool SetKey(IVdxDictionary* dictionary, const wchar_t* key, const wchar_t* text) {
    return SUCCEEDED(dictionary->SetText(_bstr_t(key), _bstr_t(text)));
}

bool SetKey(IVdxDictionary* dictionary, const wchar_t* key, const _bstr_t& text) {
    return SUCCEEDED(dictionary->SetText(_bstr_t(key), static_cast<wchar_t*>(text)));
}

ComPtr<IVdxDictionary> OpenActionDictionary(IVdxVault5* vault, bool create) {
    ComPtr<IVdxDictionary> dictionary;
    if (!vault) return dictionary;
    const HRESULT hr = vault->GetDictionary(_bstr_t(kActionDictionaryName),
                                            create ? VARIANT_TRUE : VARIANT_FALSE, &dictionary);
    if (FAILED(hr)) dictionary = nullptr;
    return dictionary;
}

// The leading decimal number of a text (blanks and a sign allowed before it), clamped to 32 bits;
// 0 when there is none.
int LeadingNumber(const wchar_t* text) {
    while (*text && std::iswspace(*text)) ++text;
    const bool negative = *text == L'-';
    if (*text == L'-' || *text == L'+') ++text;
    int64_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = std::min<int64_t>(value * 10 + (*text - L'0'), int64_t{INT_MAX} + 1);
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int NextRevision(int storedRevision) { return storedRevision >= kLastRevision ? 1 : storedRevision + 1; }

CString ArchiveErrorText() { return DispatchText(4, L"Error creating archive"); }

}  // namespace

// Holds the dictionary lock for one load or save; every path out unlocks.
class ActionStore::ScopedLock {
  public:
    ScopedLock(ActionStore& store, IVdxDictionary* dictionary)
        : store_(store), dictionary_(dictionary), held_(store.LockDictionary(dictionary)) {}
    ~ScopedLock() { Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    bool Held() const { return held_; }
    void Unlock() {
        if (held_) store_.UnlockDictionary(dictionary_);
        held_ = false;
    }

  private:
    ActionStore& store_;
    IVdxDictionary* dictionary_;
    bool held_;
};

void ActionStore::SerializeActions(CArchive& archive) {
    if (archive.IsStoring()) {
        archive << -kActionStreamVersion << static_cast<unsigned>(actions_.size());
        for (const auto& action : actions_) action->Serialize(archive, kActionStreamVersion);
        return;
    }
    nextId = kFirstNextId;
    actions_.clear();
    const ActionStreamHead head = ReadActionStreamHead(archive);
    for (int i = 0; i < head.count; ++i) {
        auto action = std::make_unique<Action>();
        action->Serialize(archive, head.version);
        nextId = std::max(nextId, action->GetId());
        actions_.push_back(std::move(action));
    }
}

bool ActionStore::LoadActions(IVdxVault5* vault) {
    CWaitCursor wait;
    try {
        return Load(vault);
    } catch (const CException&) {
    } catch (const _com_error&) {
    } catch (const std::exception&) {
    }
    return false;
}

bool ActionStore::Load(IVdxVault5* vault) {
    const ComPtr<IVdxDictionary> dictionary = OpenActionDictionary(vault, false);
    if (!dictionary) return false;
    StoredText stored;
    {
        ScopedLock lock(*this, dictionary);
        if (!lock.Held()) return false;
        stored = GetKey(dictionary, kDictKeyActions);
        if (stored.ok) revisionSeen = ReadRevision(dictionary);
    }
    if (!stored.ok) return false;
    if (stored.IsEmpty()) {
        loaded = true;
        storedListUnread = false;
        return true;
    }
    HexStringFile file;
    if (!stored.Decode(file)) {
        storedListUnread = true;
        return false;
    }
    try {
        TextCacheScope commandTexts;
        CArchive archive(&file, CArchive::load, kArchiveBufferSize);
        SerializeActions(archive);
    } catch (const CException&) {
        // The list keeps what was read; saving over the stored list is refused from now on.
        storedListUnread = true;
        return false;
    }
    idHighWater = nextId;
    loaded = true;
    storedListUnread = false;
    return true;
}

bool ActionStore::SaveActions(IVdxVault5* vault, HWND owner) {
    CWaitCursor wait;
    failureTold = false;
    try {
        return Save(vault, owner);
    } catch (const CException&) {
    } catch (const _com_error&) {
    } catch (const std::exception&) {
    }
    return false;
}

bool ActionStore::Save(IVdxVault5* vault, HWND owner) {
    if (storedListUnread) {
        TellFailure(owner, DispatchText(owntext::kStoredListNotSaved));
        return false;
    }
    _bstr_t hex;
    if (!SerializeToHex(hex)) {
        TellFailure(owner, ArchiveErrorText());
        return false;
    }
    const ComPtr<IVdxDictionary> dictionary = OpenActionDictionary(vault, true);
    if (!dictionary) return false;
    ScopedLock lock(*this, dictionary);
    if (!lock.Held()) return false;

    const int storedRevision = ReadRevision(dictionary);
    if (storedRevision < 0) return false;
    if (storedRevision != revisionSeen) {
        const int mergedNextId = MergeStoredActions(dictionary);
        if (mergedNextId < 0) return false;
        nextId = mergedNextId;
        RenumberActionsSinceLoad();
        if (!SerializeToHex(hex)) {
            lock.Unlock();
            TellFailure(owner, ArchiveErrorText());
            return false;
        }
    }
    if (!SetKey(dictionary, kDictKeyActions, hex)) return false;

    const int newRevision = NextRevision(storedRevision);
    CString revisionText;
    revisionText.Format(L"%d", newRevision);
    const bool revisionWritten = SetKey(dictionary, kDictKeyRevision, revisionText);
    if (revisionWritten) {
        revisionSeen = newRevision;
        MarkListAsStored();
    }
    return revisionWritten;
}

void ActionStore::TellFailure(HWND owner, const wchar_t* text) {
    ShowMessage(owner, text, kDispatchCaption, MB_OK);
    failureTold = true;
}

bool ActionStore::SerializeToHex(_bstr_t& hex) {
    try {
        HexStringFile file;
        CArchive archive(&file, CArchive::store, kArchiveBufferSize);
        SerializeActions(archive);
        archive.Close();
        // Written straight into the string the dictionary is given.
        _bstr_t text;
        BSTR* const slot = text.GetAddress();
        *slot = SysAllocStringLen(nullptr, static_cast<UINT>(file.HexLength()));
        if (!*slot) throw std::bad_alloc();
        file.WriteHexDigits(*slot);
        hex = text;
        return true;
    } catch (const CException&) {
        return false;
    }
}

// After a save the list is what the vault holds, as after a load. A later merge must not take
// the actions saved here for new ones of another client (it would add them a second time), nor
// prefer an edit saved here over a newer one that another client stores meanwhile.
void ActionStore::MarkListAsStored() {
    idHighWater = nextId;
    for (const auto& action : actions_) action->modified = false;
}

void ActionStore::RenumberActionsSinceLoad() {
    for (const auto& action : actions_) {
        if (action->GetId() > idHighWater) action->SetId(++nextId);
    }
}

ActionStore::LockAttempt ActionStore::TryLockWithin(IVdxDictionary* dictionary) {
    // A zero interval still counts, so that the attempt ends.
    const DWORD interval = std::max<DWORD>(lockTiming.retryMs, 1);
    for (DWORD waited = 0;;) {
        VARIANT_BOOL stored = VARIANT_FALSE;
        if (FAILED(dictionary->TestAndSetText(_bstr_t(kDictKeyLock), _bstr_t(kLockText), &stored))) {
            return LockAttempt::Failed;
        }
        if (stored) return LockAttempt::Acquired;
        Sleep(lockTiming.retryMs);
        waited += interval;
        if (waited >= lockTiming.attemptMs) return LockAttempt::TimedOut;
    }
}

bool ActionStore::LockDictionary(IVdxDictionary* dictionary) {
    if (lockHeld) return true;
    if (!dictionary) return false;
    LockAttempt attempt = TryLockWithin(dictionary);
    if (attempt == LockAttempt::TimedOut) {
        // A lock left behind by a client that did not finish is taken over, once.
        if (FAILED(dictionary->RemoveText(_bstr_t(kDictKeyLock)))) return false;
        attempt = TryLockWithin(dictionary);
    }
    lockHeld = attempt == LockAttempt::Acquired;
    return lockHeld;
}

void ActionStore::UnlockDictionary(IVdxDictionary* dictionary) {
    if (dictionary) dictionary->RemoveText(_bstr_t(kDictKeyLock));
    lockHeld = false;
}

int ActionStore::ReadRevision(IVdxDictionary* dictionary) {
    BSTR raw = nullptr;
    const HRESULT hr = dictionary->GetText(_bstr_t(kDictKeyRevision), &raw);
    const _bstr_t text(raw, false);
    if (FAILED(hr)) return -1;
    if (hr != S_OK || text.length() == 0) return 0;
    return LeadingNumber(text);
}

int ActionStore::MergeStoredActions(IVdxDictionary* dictionary) {
    const StoredText stored = GetKey(dictionary, kDictKeyActions);
    if (!stored.ok) return -1;
    if (stored.IsEmpty()) return idHighWater;
    // The whole stored list is read before the list is touched, so that a damaged one merges
    // nothing.
    HexStringFile file;
    ActionList storedActions;
    if (!stored.Decode(file) || !ReadStoredList(file, storedActions)) {
        storedListUnread = true;
        return -1;
    }
    return AdoptStoredActions(storedActions);
}

bool ActionStore::ReadStoredList(HexStringFile& file, ActionList& storedActions) {
    try {
        TextCacheScope commandTexts;
        CArchive archive(&file, CArchive::load, kArchiveBufferSize);
        const ActionStreamHead head = ReadActionStreamHead(archive);
        ReadActionRecords(archive, head.version, head.count, storedActions);
        return true;
    } catch (const CException&) {
        return false;
    }
}

int ActionStore::AdoptStoredActions(ActionList& storedActions) {
    int largestStoredId = idHighWater;
    std::set<int> storedIds;
    for (auto& stored : storedActions) {
        const int id = stored->GetId();
        largestStoredId = std::max(largestStoredId, id);
        if (id > idHighWater) {
            // Created by another client since this client's load.
            actions_.push_back(std::move(stored));
            continue;
        }
        storedIds.insert(id);
        const auto local = std::find_if(actions_.begin(), actions_.end(),
                                        [id](const auto& action) { return action->GetId() == id; });
        // An action edited here keeps the local version.
        if (local != actions_.end() && !(*local)->modified) *local = std::move(stored);
    }
    // What another client deleted goes, unless it was created here after the load.
    actions_.remove_if([&](const auto& action) {
        return action->GetId() <= idHighWater && !storedIds.contains(action->GetId());
    });
    return largestStoredId;
}
