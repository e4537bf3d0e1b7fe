#include "Texts.h"

#include <map>
#include <memory>
#include <utility>

#include "Lexicore.h"
#include "MakerLibraries.h"

namespace {

// By id and default: the text a call site gets depends on nothing else while the cache lives.
using TextCache = std::map<std::pair<int, const wchar_t*>, CString>;
thread_local std::unique_ptr<TextCache> cachedTexts;

CString LookUpText(int stringId, const wchar_t* englishDefault) {
    // The library's buffer is overwritten by its next call: copied here at once.
    return CString(TSS_internal(stringId, L"TS", nullptr, englishDefault));
}

}  // namespace

CString DispatchText(int stringId, const wchar_t* englishDefault) {
    if (!StringLibraryReady()) return CString(englishDefault);
    if (!cachedTexts) return LookUpText(stringId, englishDefault);
    const auto [entry, added] = cachedTexts->try_emplace({stringId, englishDefault});
    if (added) entry->second = LookUpText(stringId, englishDefault);
    return entry->second;
}

TextCacheScope::TextCacheScope() : owner_(!cachedTexts) {
    if (owner_) cachedTexts = std::make_unique<TextCache>();
}

TextCacheScope::~TextCacheScope() {
    if (owner_) cachedTexts.reset();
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
