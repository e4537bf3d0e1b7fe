#include "Texts.h"

#include "Lexicore.h"
#include "MakerLibraries.h"

CString DispatchText(int stringId, const wchar_t* englishDefault) {
    if (!StringLibraryReady()) return CString(englishDefault);
    // The library's buffer is overwritten by its next call: copied here at once.
    return CString(TSS_internal(stringId, L"TS", nullptr, englishDefault));
}

DefaultFileScope::DefaultFileScope(const wchar_t* file) : pushed_(StringLibraryReady()) {
    if (pushed_) gvPushDefaultFile(file);
}

DefaultFileScope::~DefaultFileScope() {
    if (pushed_) gvPopDefaultFile();
}

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style) {
    return MessageBoxW(owner, text, caption, style);
}
