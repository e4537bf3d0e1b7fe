// ActionStore: the actions of a vault kept in the vault dictionary "OmvarAddInDict" that every
// client of the vault shares. Key "0" holds the hex text of the action list stream, key "1" the
// lock ("Busy" while a client reads or writes), key "2" the revision, by which a saving client
// notices that another client saved meanwhile and merges before it writes.
//
// The store works on the add-in's action list and keeps what a load leaves for the next save.
#pragma once
#include <windows.h>

#include <comutil.h>

#include "Action.h"
#include "Archive.h"
#include "vdx.h"

class HexStringFile;

inline constexpr wchar_t kActionDictionaryName[] = L"OmvarAddInDict";
inline constexpr wchar_t kDictKeyActions[] = L"0";
inline constexpr wchar_t kDictKeyLock[] = L"1";
inline constexpr wchar_t kDictKeyRevision[] = L"2";
// The version marker of the stream: minus the record version.
inline constexpr int kActionStreamVersion = 3402;

// The lock's waits, in one place so that tests can shorten them.
struct LockTiming {
    DWORD retryMs = 50;
    DWORD attemptMs = 5000;
};

class ActionStore {
  public:
    explicit ActionStore(ActionList& actions) : actions_(actions) {}

    // Reads or writes the action list stream: i32 -3402, u32 count, the records. Reading
    // empties the list first and accepts the version-1 form (a first value of 0 or more is the
    // count). Throws the class library's exceptions; what was read stays in the list.
    void SerializeActions(CArchive& archive);

    // Loads and saves show the wait cursor while they run.
    //
    // Loads the stored list; false (silently) when the dictionary, the lock or the stored text
    // cannot be had. A damaged list keeps the actions read up to the damage and is not loaded:
    // a later save refuses to store over it.
    bool LoadActions(IVdxVault5* vault);
    // Saves the list, merging what another client stored since the load. False when the
    // dictionary could not be written, when the list could not be serialised, and while the
    // stored list could not be read completely (storedListUnread). The last two show their own
    // message on `owner` ("Error creating archive", the refusal) and set failureTold.
    bool SaveActions(IVdxVault5* vault, HWND owner);

    bool LockDictionary(IVdxDictionary* dictionary);
    void UnlockDictionary(IVdxDictionary* dictionary);
    // -1 on failure, 0 without an entry, else the leading decimal number of the entry.
    int ReadRevision(IVdxDictionary* dictionary);
    // The new next id, or -1 when the stored list cannot be read. The stored list is read
    // whole first: a damaged one changes nothing in the list.
    int MergeStoredActions(IVdxDictionary* dictionary);

    int nextId = 101;        // the highest action id in use; new actions get the next one
    int idHighWater = 101;   // next id right after the last successful load or save
    bool lockHeld = false;
    int revisionSeen = 0;
    bool loaded = false;
    // The last load, or a merge, found a stored list it could not read completely; saving
    // would overwrite it, so saves are refused until a load succeeds.
    bool storedListUnread = false;
    // The last save failed and said why itself: the caller shows no second message.
    bool failureTold = false;
    LockTiming lockTiming;

  private:
    class ScopedLock;
    enum class LockAttempt { Acquired, TimedOut, Failed };

    bool Load(IVdxVault5* vault);
    bool Save(IVdxVault5* vault, HWND owner);
    void TellFailure(HWND owner, const wchar_t* text);
    // False when the class library failed to serialise the list.
    bool SerializeToHex(_bstr_t& hex);
    // New ids, in list order, for the actions created or adopted since the load.
    void MarkListAsStored();
    void RenumberActionsSinceLoad();
    // One attempt of lockTiming.attemptMs at the test-and-set of the lock entry.
    LockAttempt TryLockWithin(IVdxDictionary* dictionary);
    bool ReadStoredList(HexStringFile& file, ActionList& storedActions);
    int AdoptStoredActions(ActionList& storedActions);

    ActionList& actions_;
};
