#include "TaskText.h"

#include "Lexicore.h"
#include "MakerLibraries.h"

CString TaskText(UINT id, const wchar_t* defaultText) {
    if (!StringLibraryReady()) return CString(defaultText);
    // The library's buffer is overwritten by its next call: copied here at once.
    return CString(TSS_internal(static_cast<int>(id), kTaskStringSection, kTaskStringFile, defaultText));
}
