/*
 * Turns action records into archive bytes and back; the writer emits a count but no version, so
 * callers must store or know the version themselves.
 */
#include "ActionRecords.h"

#include <memory>

ActionStreamHead ReadActionStreamHead(CArchive& archive) {
    int first = 0;
    archive >> first;
    ActionStreamHead head;
    // A first value of -3402 gives version 3402; 7 means seven records, version left at 1.
    if (first < 0) {
        // Negated in unsigned arithmetic, so that INT_MIN cannot overflow.
        head.version = 0u - static_cast<unsigned>(first);
        archive >> head.count;
    } else {
        head.count = first;
    }
    return head;
}

void ReadActionRecords(CArchive& archive, unsigned version, int count, ActionList& actions,
                       bool markModified) {
    for (int i = 0; i < count; ++i) {
        auto action = std::make_unique<Action>();
        action->Serialize(archive, version);
        action->modified = markModified;
        // Appended only after Serialize returns, so a throw frees the half-read record.
        actions.push_back(std::move(action));
    }
}

void WriteActionRecords(CArchive& archive, const std::vector<Action*>& actions) {
    archive << static_cast<unsigned>(actions.size());
    for (Action* action : actions) action->Serialize(archive, Action::kRecordVersion);
}
