/*
 * Turns the text of a document file into a DocumentModel and answers small questions about papers
 * and versions. ReadDocumentFile loads the text and ParseDocument cuts it into lines, whose keys
 * and values ApplyLine stores, with helpers for values of several parts. The first line that fails
 * ends the parse and leaves the model partly filled, so callers should use it only on success.
 * Defaults come after the last line, because they depend on the type, which may stand on any line.
 */
#include "DocumentFile.h"

#include <cwchar>
#include <cwctype>
#include <sstream>

#include "TextFiles.h"
#include "Win32.h"

namespace ferncad {

namespace {

std::wstring Trim(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && iswspace(text[first])) ++first;
    while (last > first && iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Empty items are dropped, so "A, , B" gives two items and the part counts tested by the callers
// cover non-empty parts only. A name cannot contain a comma.
std::vector<std::wstring> SplitList(const std::wstring& text) {
    std::vector<std::wstring> items;
    std::wstringstream stream(text);
    std::wstring item;
    while (std::getline(stream, item, L',')) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

long TypeFromName(const std::wstring& name) {
    for (long type = 1; type <= 3; ++type)
        if (_wcsicmp(name.c_str(), DocumentTypeName(type)) == 0) return type;
    return 0;
}

// Cuts at the last dot, so a.b.fcpart gives a.b; a name whose only dot is in front stays whole.
std::wstring WithoutExtension(const std::wstring& fileName) {
    size_t dot = fileName.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

bool AddDrawingView(const std::wstring& value, DocumentModel& model) {
    std::vector<std::wstring> parts = SplitList(value);
    if (parts.size() != 2) return false;
    model.drawingViews.push_back(DrawingViewModel{parts[0], parts[1], {}});
    return true;
}

bool AddViewText(const std::wstring& value, DocumentModel& model) {
    std::vector<std::wstring> parts = SplitList(value);
    if (parts.size() != 2 && parts.size() != 3) return false;
    // The view must already have been declared by an earlier drawing-view line, spelled with the
    // same case; otherwise the result is false and the whole file is rejected.
    for (auto& view : model.drawingViews) {
        if (view.name != parts[0]) continue;
        view.texts.push_back(TextItemModel{parts[1], parts.size() == 3 ? parts[2] : parts[1]});
        return true;
    }
    return false;
}

bool AddSheetPaper(const std::wstring& value, DocumentModel& model) {
    std::vector<std::wstring> parts = SplitList(value);
    if (parts.size() != 4) return false;
    wchar_t* end = nullptr;
    SheetPaper paper{parts[0], wcstol(parts[1].c_str(), &end, 10), 0, 0};
    // `end` at the terminator means the whole part was a number, so "8x" is refused. SplitList
    // drops empty parts, so an empty text cannot pass as 0.
    bool ok = *end == 0;
    paper.width = wcstod(parts[2].c_str(), &end);
    ok = ok && *end == 0;
    paper.height = wcstod(parts[3].c_str(), &end);
    ok = ok && *end == 0;
    if (ok) model.sheetPapers.push_back(paper);
    return ok;
}

bool ApplyYesNo(const std::wstring& value, bool& flag) {
    bool yes = _wcsicmp(value.c_str(), L"yes") == 0;
    if (!yes && _wcsicmp(value.c_str(), L"no") != 0) return false;
    flag = yes;
    return true;
}

// False means an unknown key or a bad value. A repeated drawing-view, view-text or sheet-paper
// line adds an entry, while a repeat of another key replaces the earlier value.
bool ApplyLine(const std::wstring& key, const std::wstring& value, DocumentModel& model) {
    auto is = [&key](const wchar_t* name) { return _wcsicmp(key.c_str(), name) == 0; };
    if (is(L"drawing-view")) return AddDrawingView(value, model);
    if (is(L"view-text")) return AddViewText(value, model);
    if (is(L"sheet-paper")) return AddSheetPaper(value, model);
    if (is(L"ole-objects")) return ApplyYesNo(value, model.oleObjects);
    if (is(L"version")) {
        model.version = value;
        return !value.empty();
    }
    if (is(L"type")) {
        model.type = TypeFromName(value);
        return model.type != 0;
    }
    if (is(L"name"))
        model.name = value;
    else if (is(L"configurations"))
        model.configurations = SplitList(value);
    else if (is(L"flat-patterns"))
        model.flatPatterns = SplitList(value);
    else if (is(L"components"))
        model.components = SplitList(value);
    else if (is(L"virtual-components"))
        model.virtualComponents = SplitList(value);
    else if (is(L"3d-views"))
        model.threeDViews = SplitList(value);
    else if (is(L"sheets"))
        model.sheets = SplitList(value);
    else if (is(L"views"))
        model.views = SplitList(value);
    else
        return false;
    return true;
}

// A file Bracket.fcpart with just "type: part" becomes Bracket with configuration Default and view
// Front.
void FillDefaults(const std::wstring& fileName, DocumentModel& model) {
    if (model.name.empty()) model.name = WithoutExtension(fileName);
    if (model.type == 3 && model.sheets.empty()) model.sheets = {L"Sheet1"};
    if (model.type != 3 && model.configurations.empty()) model.configurations = {L"Default"};
    if (model.views.empty()) model.views = {L"Front"};
}

}  // namespace

const wchar_t* DocumentTypeName(long type) {
    switch (type) {
        case 1:
            return L"part";
        case 2:
            return L"assembly";
        case 3:
            return L"drawing";
        default:
            return L"none";
    }
}

SheetPaper PaperOf(const DocumentModel& model, const std::wstring& sheet) {
    for (const auto& paper : model.sheetPapers)
        if (_wcsicmp(paper.sheet.c_str(), sheet.c_str()) == 0) return paper;
    return SheetPaper{sheet};
}

bool IsNewerVersion(const std::wstring& version, const std::wstring& revision) {
    long major = 0, minor = 0, runningMajor = 0, runningMinor = 0;
    // Text that does not start with a number, an empty one included, is never newer. A missing
    // minor counts as 0.
    if (swscanf(version.c_str(), L"%ld.%ld", &major, &minor) < 1) return false;
    swscanf(revision.c_str(), L"%ld.%ld", &runningMajor, &runningMinor);
    // Parts compare as whole numbers, so 32.10 is newer than 32.3.
    return major > runningMajor || (major == runningMajor && minor > runningMinor);
}

bool ParseDocument(const std::wstring& text, const std::wstring& fileName, DocumentModel& model,
                   std::wstring& problem) {
    model = DocumentModel{};
    std::wstringstream stream(text);
    std::wstring line;
    for (int number = 1; std::getline(stream, line); ++number) {
        // Also removes the carriage return that getline leaves on CRLF lines. Skipped lines still
        // count, so `number` matches the file.
        line = Trim(line);
        if (line.empty() || line[0] == L'#') continue;
        // The first colon splits the line, so "name: A:B" keeps A:B as its value.
        size_t colon = line.find(L':');
        std::wstring key = Trim(line.substr(0, colon));
        std::wstring value = colon == std::wstring::npos ? std::wstring() : Trim(line.substr(colon + 1));
        if (colon == std::wstring::npos || !ApplyLine(key, value, model)) {
            problem = L"line " + std::to_wstring(number) + L" is not understood: " + line;
            return false;
        }
    }
    if (model.type == 0) {
        problem = L"no type: line";
        return false;
    }
    FillDefaults(fileName, model);
    return true;
}

HRESULT ReadDocumentFile(const std::wstring& path, DocumentModel& model, std::wstring& problem) {
    std::wstring text;
    HRESULT hr = ReadTextFile(path, CP_UTF8, text);
    if (FAILED(hr)) {
        problem = L"cannot be read";
        return hr;
    }
    // The caller can tell a failed read, whose own HRESULT is passed on, from a bad text by this
    // code.
    return ParseDocument(text, FileNameOf(path), model, problem) ? S_OK
                                                                 : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

}  // namespace ferncad
