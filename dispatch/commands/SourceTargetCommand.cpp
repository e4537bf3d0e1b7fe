/*
 * Archives a command's source and target after the base fields and rebuilds the list text whenever
 * Set replaces them.
 */
#include "SourceTargetCommand.h"

#include "CommandFields.h"

void SourceTargetCmd::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, source_, target_);
}

void SourceTargetCmd::Set(const wchar_t* source, const wchar_t* target) {
    source_ = source;
    target_ = target;
    SetText(BuildText());
}
