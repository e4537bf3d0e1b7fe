// The pieces that the three containers of action records share: the head of the action list
// stream and the loop over its records.
#pragma once
#include <windows.h>

#include <vector>

#include "Action.h"
#include "Archive.h"

struct ActionStreamHead {
    unsigned version = 1;
    int count = 0;
};

// The list stream's head: a negative first i32 is minus the record version and the count
// follows; a first value of 0 or more is the count of a version-1 list.
ActionStreamHead ReadActionStreamHead(CArchive& archive);

// Appends `count` records of `version` to `actions` (none when count is 0 or less), each marked
// modified when `markModified`. Throws the class library's exceptions; the records read before
// the failure stay appended, so callers that must read all or nothing pass an empty list of
// their own.
void ReadActionRecords(CArchive& archive, unsigned version, int count, ActionList& actions,
                       bool markModified = false);

// The u32 count and the newest record of each action, in order.
void WriteActionRecords(CArchive& archive, const std::vector<Action*>& actions);
