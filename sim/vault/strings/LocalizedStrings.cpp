/*
 * Looks up one text at a time in a language's string file: Initialize finds the file and keeps its
 * path, and GetText reads from it, so Initialize has to return S_OK first.
 */
#include "LocalizedStrings.h"

#include "MakeObject.h"
#include "StringFile.h"

namespace standin {

namespace {

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

}  // namespace

HRESULT CreateLocalizedStringsObject(const std::wstring& folder, const std::wstring& language,
                                     IVdxLocalizedStrings** out) {
    return MakeObject<LocalizedStringsObject>(out, folder, language);
}

void LocalizedStringsObject::Init(std::wstring folder, std::wstring language) {
    folder_ = std::move(folder);
    language_ = std::move(language);
}

STDMETHODIMP LocalizedStringsObject::Initialize(BSTR application, BSTR stringFile) {
    // Cleared first, so a failed second Initialize does not leave the earlier file in use.
    path_.clear();
    if (Text(application) != kClientApplicationName || Text(stringFile).empty()) return E_INVALIDARG;
    // S_FALSE means there is no string file to read, while bad arguments give E_INVALIDARG; path_
    // stays empty either way.
    if (folder_.empty() || language_.empty()) return S_FALSE;
    std::wstring path = stringfile::StringFilePath(folder_, language_, Text(stringFile));
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return S_FALSE;
    path_ = std::move(path);
    return S_OK;
}

STDMETHODIMP LocalizedStringsObject::GetText(long id, BSTR section, BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (path_.empty()) return E_UNEXPECTED;
    if (!section) return E_INVALIDARG;
    auto found = stringfile::ReadStringFileText(path_, id, Text(section));
    // A missing text is S_FALSE with *text null.
    if (!found) return S_FALSE;
    return CopyText(*found, text);
}

}  // namespace standin
