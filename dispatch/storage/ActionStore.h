// ActionStore: the actions of a vault kept in the vault dictionary "OmvarAddInDict" that every
// client of the vault shares. Key "0" holds the hex text of the action list stream, key "1" the
// lock ("Busy" while a client reads or writes), key "2" the revision, by which a saving client
// notices that another client saved meanwhile and merges before it writes.
//
// The store works on the add-in's action list and keeps what a load leaves for the next save.
#pragma once
#include <windows.h>

#include "Action.h"
#include "Archive.h"
#include "vdx.h"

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

    // Loads the stored list; false (silently) when the dictionary, the lock or the stored text
    // cannot be had. A damaged list keeps the actions read up to the damage and is not loaded:
    // a later save refuses to store over it.
    bool LoadActions(IVdxVault5* vault);
    // Saves the list, merging what another client stored since the load. Reports its own
    // messages on `owner`; false when the dictionary could not be written.
    bool SaveActions(IVdxVault5* vault, HWND owner);

    bool LockDictionary(IVdxDictionary* dictionary);
    void UnlockDictionary(IVdxDictionary* dictionary);
    // -1 on failure, 0 without an entry, else the leading decimal number of the entry.
    int ReadRevision(IVdxDictionary* dictionary);
    // The new next id, or -1 when the stored list cannot be read.
    int MergeStoredActions(IVdxDictionary* dictionary);

    int nextId = 101;        // the highest action id in use; new actions get the next one
    int idHighWater = 101;   // next id right after the last successful load
    bool lockHeld = false;
    int revisionSeen = 0;
    bool loaded = false;
    LockTiming lockTiming;

  private:
    ActionList& actions_;
};
