/*
 * Keeps the stored path fields and the list text in step: Set assigns the fields before BuildText
 * reads them, and Serialize fixes their stored order.
 */
#include "PathCommands.h"

#include "CommandFields.h"

void PathCmd::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, path_);
}

void PathCmd::Set(const wchar_t* path) {
    path_ = path;
    SetText(BuildText());
}

void SourceTargetCmd::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, source_, target_);
}

void SourceTargetCmd::Set(const wchar_t* source, const wchar_t* target) {
    source_ = source;
    target_ = target;
    SetText(BuildText());
}
