/*
 * Moves the list text both ways but the type id only when storing, because a reader needs that id
 * before the object exists.
 */
#include "Cmd.h"

#include <utility>

Cmd::Cmd(unsigned type, Action* owner, CString name, CString description)
    : type_(type), description_(std::move(description)), name_(std::move(name)), owner_(owner) {}

void Cmd::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive << type_ << text_;
    } else {
        archive >> text_;
    }
}

void SerializeFlag(CArchive& archive, bool& flag) {
    if (archive.IsStoring()) {
        // Widened to unsigned so that both directions move the same u32.
        archive << unsigned{flag ? 1u : 0u};
    } else {
        unsigned stored = 0;
        archive >> stored;
        flag = stored == 1;
    }
}
