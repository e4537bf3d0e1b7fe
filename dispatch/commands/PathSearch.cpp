/*
 * Asks the platform for the first match of a pattern and keeps only whether there was one.
 */
#include "PathSearch.h"

#include <windows.h>

#include <memory>

namespace {

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};

}  // namespace

bool ExistsAsFile(const CString& pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    // Must return before the unique_ptr: this value is not null, so the closer would be called on
    // it.
    if (search == INVALID_HANDLE_VALUE) return false;
    std::unique_ptr<void, SearchCloser> closeAtOnce(search);
    return true;
}
