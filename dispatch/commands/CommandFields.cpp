/*
 * Writes or reads a counted list of texts, as the archive's direction says.
 */
#include "CommandFields.h"

#include <utility>

void SerializeTextList(CArchive& archive, std::vector<CString>& texts) {
    if (archive.IsStoring()) {
        archive << static_cast<unsigned>(texts.size());
        for (const CString& text : texts) archive << text;
        return;
    }
    // A stored count of 0xFFFFFFFF arrives here as -1 and leaves the list untouched.
    int count = 0;
    archive >> count;
    if (count <= 0) return;
    // A stored text takes at least its length byte.
    archive.EnsureAvailable(static_cast<ULONGLONG>(count), 1);
    for (; count > 0; --count) {
        CString text;
        archive >> text;
        texts.push_back(std::move(text));
    }
}
