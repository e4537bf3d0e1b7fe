// The field forms that the command payloads share.
#pragma once
#include <vector>

#include "Archive.h"
#include "CString.h"

// Texts and fixed-width numbers, written or read in the order given.
template <typename... Fields>
void SerializeFields(CArchive& archive, Fields&... fields) {
    if (archive.IsStoring()) {
        (archive << ... << fields);
    } else {
        (archive >> ... >> fields);
    }
}

// A u32 count, then that many texts. Reading appends to the list; a count of zero or less
// (read as signed) reads none, and a count larger than the bytes left fails with endOfFile
// before anything is read for it.
void SerializeTextList(CArchive& archive, std::vector<CString>& texts);
