// VdxManager: the data cards of a conversion's outputs, filled from their sources by the task's
// card mapping (FileCardData), and the references from each output to its source.
#include <string>
#include <vector>

#include "SafeArray.h"
#include "VdxManager.h"
#include "VdxManagerSupport.h"

using namespace vdxmanager;

namespace {

constexpr long kReaderFlags = 0;
constexpr long kUpdateAllConfigurations = 1;
// The configuration that holds a file's own card values.
constexpr const wchar_t* kFileConfiguration = L"@";

// The outputs that the card and reference steps work on: checked out or added by the run, not
// the log. An output without a source (none was set when it was recorded) has nothing to take.
bool TakesFromSource(const VdxManager::File& output) {
    // Callers dereference output.source without a check of their own, so the null test here
    // protects both steps.
    return output.checkedOut && !output.isLog && output.source;
}

// What a version record of the variable reader holds; its texts are freed with it.
struct VersionFacts {
    // The braces start both strings as null, which SysFreeString accepts, so the destructor is
    // also right when ReadVersion fails before filling them. Keep this a local that is not copied:
    // a copy would free the same strings twice.
    VdxVersionInfo info{};
    ~VersionFacts() {
        SysFreeString(info.revision);
        SysFreeString(info.state);
    }
};

// An empty text becomes an empty string value, not VT_EMPTY, so SetOutputCards still writes it to
// the card.
_variant_t TextValue(const std::wstring& text) { return _variant_t(text.c_str()); }

// The variant is copied first because the conversion happens in place and the array's element must
// stay as it was. VT_DISPATCH needs no conversion: IDispatch derives from IUnknown and both
// pointers share the variant's union.
ComPtr<IVdxVariable> VariableOf(const VARIANT& element) {
    _variant_t object(element);
    if (object.vt != VT_UNKNOWN && object.vt != VT_DISPATCH)
        Check(VariantChangeType(&object, &object, 0, VT_UNKNOWN));
    return QueryRequired<IVdxVariable>(object.punkVal);
}

// SysStringLen gives 0 for a null string too. A number 0 or a false is a value, not empty.
bool IsEmptyValue(const VARIANT& value) {
    return value.vt == VT_EMPTY || (value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
}

}  // namespace

// Only the first two semicolons of a line separate fields, so free text may contain more of them:
// "Title;8;a;b" gives destination "Title", kind 8 and text "a;b".
std::vector<FileCardLine> ParseFileCardData(const std::wstring& text) {
    std::vector<FileCardLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        // The last line counts even without its line break.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        FileCardLine parsed;
        const std::size_t first = line.find(L';');
        // Without any semicolon, first is npos and substr takes the whole line as the destination.
        // The kind stays 0, for which GetCardValue returns S_FALSE, so such a line writes nothing.
        parsed.destination = line.substr(0, first);
        if (first != std::wstring::npos) {
            const std::size_t second = line.find(L';', first + 1);
            // When there is no second semicolon the length computed from npos is huge, and substr
            // cuts it at the end of the line. A kind that is not a number reads as 0.
            parsed.kind = _wtol(line.substr(first + 1, second - first - 1).c_str());
            if (second != std::wstring::npos) parsed.text = line.substr(second + 1);
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// The inverse of ParseFileCardData. Nothing is escaped, so a destination must not contain a
// semicolon, and neither text may contain a line break, or the line will parse differently.
std::wstring FormatFileCardLine(const FileCardLine& line) {
    return line.destination + L";" + std::to_wstring(line.kind) + L";" + line.text + L"\n";
}

HRESULT VdxManager::ReadVariableIds(std::map<std::wstring, long>& ids) {
    const ComPtr<IVdxVariableMgr> manager = QueryOptional<IVdxVariableMgr>(vault_);
    if (!manager) return E_POINTER;
    long position = 0;
    HRESULT hr = manager->GetFirstVariablePosition(&position);
    if (FAILED(hr)) return hr;
    // A position of 0 marks the end; GetNextVariable moves it on.
    while (position != 0) {
        ComPtr<IVdxVariable> variable;
        hr = manager->GetNextVariable(&position, &variable);
        if (FAILED(hr)) return hr;
        if (!variable) RaiseMissing();
        _bstr_t name;
        long id = 0;
        hr = variable->GetName(name.GetAddress());
        if (SUCCEEDED(hr)) hr = variable->GetId(&id);
        if (FAILED(hr)) return hr;
        // Names are matched exactly, including case, when ReadCardMapping looks them up. Should a
        // name occur twice, the later id wins.
        ids[TextOf(name)] = id;
    }
    return S_OK;
}

// Turns the names in the mapping into variable ids. With Title as 12 and Description as 7, the
// line "Title;100;Description" becomes destination 12, kind 100, source 7.
HRESULT VdxManager::ReadCardMapping(IVdxTaskInstance* task, std::vector<CardMappingEntry>& entries) {
    if (!task) return E_POINTER;
    _variant_t value;
    HRESULT hr = task->GetValue(_bstr_t(taskvalue::kFileCardData.name), &value);
    // S_FALSE is handed back as well. SetOutputCards tests only for failure, then finds no entries
    // and has nothing to do.
    if (hr != S_OK) return hr;
    if (value.vt != VT_BSTR) Check(VariantChangeType(&value, &value, 0, VT_BSTR));
    const std::wstring text = TextOf(value.bstrVal);
    if (text.empty()) return S_OK;

    std::map<std::wstring, long> ids;
    hr = ReadVariableIds(ids);
    if (FAILED(hr)) return hr;
    for (const FileCardLine& line : ParseFileCardData(text)) {
        const auto destination = ids.find(line.destination);
        // A line naming a variable that the vault does not have is dropped and the others still
        // apply; the same goes for an unknown source variable below.
        if (destination == ids.end()) continue;
        CardMappingEntry entry;
        entry.destinationVariableId = destination->second;
        entry.kind = line.kind;
        if (line.kind == CardSourceVariable) {
            const auto source = ids.find(line.text);
            if (source == ids.end()) continue;
            entry.sourceVariableId = source->second;
        } else if (line.kind == CardSourceText) {
            entry.text = line.text;
        }
        entries.push_back(std::move(entry));
    }
    return S_OK;
}

// Computes every kind except a source variable. The configuration comes from the output, because
// one source can give several outputs; path, revision and state come from the source. An unknown
// kind returns S_FALSE and leaves `value` untouched.
HRESULT VdxManager::GetCardValue(const File& source, const File& output, const CardMappingEntry& entry,
                                 VARIANT* value) {
    if (!value) return E_POINTER;
    _variant_t result;
    switch (entry.kind) {
        case CardSourcePath:
            result = TextValue(source.path);
            break;
        case CardSourceFolder:
            result = TextValue(FolderOfPath(source.path));
            break;
        case CardSourceConfiguration:
            result = TextValue(output.outputConfiguration);
            break;
        case CardSourceRevision:
            result = TextValue(source.revision);
            break;
        case CardSourceVersion:
            // With no version named, the number that SetOutputCards has just read stands in:
            // version -1 with latestVersion 7 gives 7, while version 3 gives 3.
            result = source.version == 0 || source.version == -1 ? source.latestVersion : source.version;
            break;
        case CardSourceWorkflowState:
            result = TextValue(source.workflowState);
            break;
        case CardSourceDate: {
            SYSTEMTIME now = {};
            GetLocalTime(&now);
            // Local date and time of day at this call, so the outputs of one run can carry
            // slightly different times.
            DATE date = 0;
            SystemTimeToVariantTime(&now, &date);
            result = _variant_t(date, VT_DATE);
            break;
        }
        case CardSourceText:
            result = TextValue(entry.text);
            break;
        case CardSourceLatestRevision:
            result = TextValue(source.latestRevision);
            break;
        default:
            return S_FALSE;
    }
    // The caller must pass an initialised variant, since its old content is freed here. Detach
    // hands the new content over, so the destructor of `result` does not free it a second time.
    VariantClear(value);
    *value = result.Detach();
    return S_OK;
}

// Looks the variable up by id among those read from the source's version. S_FALSE means that the
// source has no such value, and the caller then leaves the output's card field alone.
HRESULT VdxManager::GetSourceVariableValue(SAFEARRAY* variables, long sourceVariableId, const File& output,
                                           VARIANT* value) {
    if (!value) return E_POINTER;
    // A native document holds per-configuration values; another file only its own.
    const bool native = output.source && output.source->isNative;
    const std::wstring configuration = native ? output.outputConfiguration : std::wstring();

    SafeArray<VARIANT> elements(variables);
    ComPtr<IVdxVariable> variable;
    for (LONG i = 0; i < elements.Count() && !variable; ++i) {
        ComPtr<IVdxVariable> candidate = VariableOf(elements[i]);
        long id = 0;
        const HRESULT hr = candidate->GetId(&id);
        if (FAILED(hr)) return hr;
        if (id == sourceVariableId) variable = candidate;
    }
    if (!variable) return S_FALSE;

    VariantClear(value);
    const HRESULT hr = variable->GetValue(_bstr_t(configuration.c_str()), value);
    if (hr == S_FALSE && !native) return S_FALSE;
    // An empty value is final for a non-native source and goes to the card as it is. For a native
    // one, both S_FALSE and an empty value lead on to the file's own configuration below; a real
    // failure is returned.
    if (hr == S_OK && (!native || !IsEmptyValue(*value))) return S_OK;
    if (hr != S_OK && hr != S_FALSE) return hr;
    // Nothing in the output's configuration of a native document: its own value stands in.
    VariantClear(value);
    return variable->GetValue(_bstr_t(kFileConfiguration), value);
}

// Collects the values of all outputs in one batch and commits them once at the end. An early
// return never reaches Commit. Run it after the batch add, which gives new outputs their docId.
HRESULT VdxManager::SetOutputCards(IVdxTaskInstance* task) {
    std::vector<CardMappingEntry> entries;
    HRESULT hr = ReadCardMapping(task, entries);
    if (FAILED(hr)) return hr;
    // Without a mapping no source is opened at all.
    if (entries.empty()) return S_OK;
    if (!vault_) RaiseMissing();
    ComPtr<IVdxBatchUpdate> update;
    hr = CreateUtility(vault_, kUtilityCardUpdate, update);
    if (FAILED(hr)) return hr;

    for (const File& output : outputs_) {
        if (!TakesFromSource(output)) continue;
        // The cards step fills in what it reads of the source, for all of the source's outputs.
        File& source = *output.source;
        ComPtr<IVdxFile> file;
        ComPtr<IVdxFolder> folder;
        hr = vault_->GetFileFromPath(_bstr_t(source.path.c_str()), &file, &folder);
        if (FAILED(hr)) return hr;
        // The raise is caught in AddOutputsToVault, which logs it and ends the run's check-in
        // there.
        if (!file) RaiseMissing();
        ComPtr<IUnknown> readerObject;
        hr = file->GetVariableReader(kReaderFlags, &readerObject);
        if (FAILED(hr)) return hr;
        const ComPtr<IVdxVariableReader> reader = QueryRequired<IVdxVariableReader>(readerObject);
        SafeArray<VARIANT> variables;
        SafeArray<VARIANT> folderVariables;
        VersionFacts version;
        hr = reader->ReadVersion(_variant_t(source.version), source.projId,
                                 SafeArray<VARIANT>::OutParam(variables),
                                 SafeArray<VARIANT>::OutParam(folderVariables), &version.info);
        if (FAILED(hr)) return hr;
        // These fields must be set before the entries are worked through, because GetCardValue
        // reads them from the source.
        source.latestVersion = version.info.version;
        source.revision = TextOf(version.info.revision);
        source.workflowState = TextOf(version.info.state);
        _bstr_t latestRevision(L"");
        // A missing latest revision does not stop the cards: the source keeps the one it was
        // recorded with.
        if (SUCCEEDED(file->GetLatestRevision(latestRevision.GetAddress())))
            source.latestRevision = TextOf(latestRevision);

        for (const CardMappingEntry& entry : entries) {
            _variant_t value;
            hr = entry.kind == CardSourceVariable
                     ? GetSourceVariableValue(variables.Get(), entry.sourceVariableId, output, &value)
                     : GetCardValue(source, output, entry, &value);
            // Test this before FAILED: S_FALSE is a success code, and without this line an empty
            // value would overwrite the card field.
            if (hr == S_FALSE) continue;
            if (FAILED(hr)) return hr;
            hr = update->SetFileValue(output.docId, entry.destinationVariableId, value, nullptr,
                                      kUpdateAllConfigurations);
            if (FAILED(hr)) return hr;
        }
    }
    SafeArray<VdxUpdateError> errors;
    return update->Commit(SafeArray<VdxUpdateError>::OutParam(errors), 0);
}

HRESULT VdxManager::AddSourceReferences(IVdxTaskInstance* task) {
    if (!task) return E_POINTER;
    _variant_t value;
    HRESULT hr = task->GetValue(_bstr_t(taskvalue::kRefToSource.name), &value);
    if (hr == S_FALSE) return S_OK;
    if (FAILED(hr)) return hr;
    bool refToSource = false;
    if (value.vt == VT_BOOL) {
        // A stored boolean may hold a true other than VARIANT_TRUE, such as 1, so anything but
        // false counts. The conversion in the other branch yields exactly VARIANT_TRUE or
        // VARIANT_FALSE.
        refToSource = value.boolVal != VARIANT_FALSE;
    } else {
        Check(VariantChangeType(&value, &value, 0, VT_BOOL));
        refToSource = value.boolVal == VARIANT_TRUE;
    }
    if (!refToSource) return S_OK;

    if (!vault_) RaiseMissing();
    ComPtr<IVdxBatchReferences> references;
    hr = CreateUtility(vault_, kUtilityReferences, references);
    if (FAILED(hr)) return hr;
    for (const File& output : outputs_) {
        if (!TakesFromSource(output)) continue;
        // The reference runs from the output to its source. For output 52 made from file 17 in
        // folder 4, the call is AddReferences(52, {17, 4}).
        SafeArray<VdxSelItem> selection(1);
        selection[0].fileId = output.source->docId;
        selection[0].folderId = output.source->projId;
        SAFEARRAY* referenced = selection.Get();
        hr = references->AddReferences(output.docId, &referenced);
        if (FAILED(hr)) return hr;
    }
    VARIANT_BOOL ready = VARIANT_FALSE;
    hr = references->Prepare(0, &ready);
    // When Prepare succeeds with nothing ready, the commit is skipped and the result remains a
    // success.
    if (SUCCEEDED(hr) && ready) hr = references->Commit(&ready);
    return hr;
}
