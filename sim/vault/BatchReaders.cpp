// The batch utilities that read the vault: the get (local copies) and the listing.
#include <algorithm>
#include <unordered_set>

#include "BatchObjects.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VaultObjects.h"
#include "VdxRecords.h"

namespace standin {

namespace {

// The listing's columns by name, with the type the client gives each.
struct KnownColumn {
    // Compared exactly, upper and lower case included.
    const wchar_t* name;
    // Ties the two ends of a listing together: CreateList stores it with the column and ColumnText
    // chooses the text by it.
    long type;
};
// A column added here also needs a case in ColumnText, else its texts come out empty, as those of
// types 21 and 29 do.
constexpr KnownColumn kColumns[] = {
    {L"#VdxCol_Name", 1},
    {L"#VdxCol_Path", 5},
    {L"#VdxCol_Configuration", 21},
    {L"#VdxCol_ParentFileID", 28},
    {L"#VdxCol_ParentFileConfiguration", 29},
    {L"#VdxCol_VdxListRetFileFlag", 30},
    {L"#VdxCol_AttachedVersion", 10000},
};

// The carriage return counts as a blank because ColumnNames splits at the line feed only:
// "#VdxCol_Name\r" from a text with Windows line ends still matches its column. A text of blanks
// alone becomes empty.
std::wstring Trimmed(const std::wstring& text) {
    const wchar_t* blanks = L" \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The column names of a CreateList text, one a line; empty lines are skipped.
std::vector<std::wstring> ColumnNames(const std::wstring& text) {
    std::vector<std::wstring> names;
    std::size_t start = 0;
    // The <= lets the last line through when no line feed ends it. For "a\nb" the starts are 0 and
    // 2, then 4 ends the loop. A start equal to the size is legal for substr and gives an empty
    // name, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring name = Trimmed(text.substr(start, end - start));
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// An object named by a VT_BSTR path or a VT_I4 id: the id, or 0 when the vault does not know it.
template <class PathLookup, class IdLookup>
HRESULT ObjectIdOf(const VARIANT& object, PathLookup byPath, IdLookup byId, long* id) {
    *id = 0;
    // Any text is taken as a path, so "12" is looked up as a path and not as the id 12.
    if (V_VT(&object) == VT_BSTR) {
        *id = V_BSTR(&object) ? byPath(std::wstring(V_BSTR(&object), SysStringLen(V_BSTR(&object)))) : 0;
        // An unknown path is no error here; the callers turn the id 0 into S_FALSE.
        return S_OK;
    }
    _variant_t number;
    // Other number types are converted, so an id in a VT_I2 works as well. What cannot become a
    // long is a bad argument and not an unknown object.
    if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&object), 0, VT_I4))) return E_INVALIDARG;
    *id = byId(V_I4(&number)) ? V_I4(&number) : 0;
    return S_OK;
}

}  // namespace

// ---- get

STDMETHODIMP BatchGetObject::AddFile(IUnknown*, long fileId, long folderId, VARIANT version) {
    LoggedCall call(*log_, L"IVdxBatchGet::AddFile",
                    JoinArgs({ArgNumber(fileId), ArgNumber(folderId), ArgVariant(version)}));
    if (call.Faulted()) return call.Fault();
    long number = 0;
    // The version becomes a number now, so a request for the latest means the latest at this call,
    // even if a newer one exists by the time of Get.
    HRESULT hr = ResolveVersion(*model_, fileId, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    // The folder id is logged but not kept; GetOne takes the folder from the model.
    requests_.push_back({fileId, number});
    return call.Return(S_OK);
}

STDMETHODIMP BatchGetObject::Prepare(long, long referencedVersions) {
    LoggedCall call(*log_, L"IVdxBatchGet::Prepare", ArgNumber(referencedVersions));
    if (call.Faulted()) return call.Fault();
    // Read when Get collects the files, so it must be set before that. Without a Prepare it is 0
    // and references come in their latest versions.
    referencedVersions_ = referencedVersions;
    return call.Return(S_OK);
}

// Appends the file, then whatever it refers to, in depth-first order. If A refers to B and C and
// both refer to D, the list is A, B, D, C.
void BatchGetObject::CollectWithReferences(const Request& request, std::vector<Request>* files) const {
    // Compares the file id and not the version: the version met first wins, even over a later
    // request for another one.
    for (const Request& known : *files)
        if (known.fileId == request.fileId) return;
    // Added before its references are followed, so a circle such as A to B to A ends at the check
    // above.
    files->push_back(request);
    for (const VaultReference& reference : model_->ReferencedVersions(request.fileId, request.version)) {
        long version = referencedVersions_ == 1 ? reference.version : model_->LatestVersion(reference.fileId);
        // A reference whose version comes out as 0 is left out, together with everything below it.
        if (version > 0) CollectWithReferences({reference.fileId, version}, files);
    }
}

STDMETHODIMP BatchGetObject::Get(long, IVdxGetOpCallback* callback) {
    LoggedCall call(*log_, L"IVdxBatchGet::Get", ArgNumber(static_cast<long>(requests_.size())));
    if (call.Faulted()) return call.Fault();
    std::vector<Request> files;
    // The whole list stands before the first file is written, which gives Progress its total and
    // keeps a file from being written twice.
    for (const Request& request : requests_) CollectWithReferences(request, &files);
    // Requests are used up whatever happens to the files; the next Get starts with none.
    requests_.clear();
    HRESULT first = S_OK;
    for (std::size_t i = 0; i < files.size(); ++i) {
        HRESULT hr = GetOne(files[i], callback);
        // Later files are still written after a failure; only the first one is remembered.
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        if (callback) callback->Progress(static_cast<long>(i + 1), static_cast<long>(files.size()));
    }
    // With a callback the failure travels through Done, and the call itself answers S_OK.
    if (!callback) return call.Return(first);
    callback->Done(first);
    return call.Return(S_OK);
}

// A file the callback declines answers S_OK, so Get does not take it for a failure. Any failing
// result is one that exhausted its retries, was not to be retried, or concerns an unknown file.
HRESULT BatchGetObject::GetOne(const Request& request, IVdxGetOpCallback* callback) {
    auto file = model_->File(request.fileId);
    if (!file) return kNotFound;
    _bstr_t path(file->localPath.c_str());
    VARIANT_BOOL proceed = VARIANT_TRUE;
    // Only a successful call that answers false skips the file; if ConfirmGet itself fails, the
    // get goes on.
    if (callback && SUCCEEDED(callback->ConfirmGet(request.fileId, path, 0, &proceed)) && !proceed)
        return S_OK;
    // Asked only when an existing local copy is at stake, that is, when the file is checked out
    // and a local version is recorded.
    if (callback && model_->IsCheckedOut(request.fileId) && model_->LocalVersion(request.fileId) > 0) {
        VARIANT_BOOL replace = VARIANT_TRUE;
        if (SUCCEEDED(callback->ConfirmReplace(request.fileId, path, &replace)) && !replace) return S_OK;
    }
    for (int attempt = 0;; ++attempt) {
        // Made anew for each attempt, so every try has its own log entry and can be faulted by
        // itself. A faulted try does not reach WriteLocalCopy.
        LoggedCall write(*log_, L"IVdxBatchGet::GetFile",
                         JoinArgs({ArgNumber(request.fileId), ArgNumber(request.version)}));
        HRESULT hr = write.Faulted() ? write.Fault()
                                     : write.Return(model_->WriteLocalCopy(request.fileId, request.version));
        if (SUCCEEDED(hr)) {
            if (callback) callback->FileWritten(request.fileId, path);
            return S_OK;
        }
        // Starts as false on each attempt, so a former yes does not carry over, and no callback
        // means no retry.
        VARIANT_BOOL retry = VARIANT_FALSE;
        if (callback && FAILED(callback->ReportFailure(request.fileId, file->folderId, hr, path, &retry)))
            retry = VARIANT_FALSE;
        // The attempts count from 0, so with kGetRetries at 3 the file is tried at most four
        // times: once, and three times again. The fourth failure is still reported, but its answer
        // no longer matters.
        if (!retry || attempt >= kGetRetries) return hr;
    }
}

// ---- listing

STDMETHODIMP BatchListingObject::AddFile(VARIANT file, double, long configuration, BSTR text, long flags) {
    LoggedCall call(*log_, L"IVdxBatchListing::AddFile",
                    JoinArgs({ArgVariant(file), ArgNumber(configuration), ArgText(text), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    long id = 0;
    // The lambdas fit the common lookup to files; AddFolder passes the folder counterparts.
    HRESULT hr = ObjectIdOf(
        file, [this](const std::wstring& path) { return model_->FileIdAt(path); },
        [this](long fileId) { return model_->File(fileId).has_value(); }, &id);
    if (FAILED(hr)) return call.Return(hr);
    if (id == 0) return call.Return(S_FALSE);
    // A vector with a search, not a set, because GetRows answers the files in the order they were
    // listed.
    if (std::find(listed_.begin(), listed_.end(), id) == listed_.end()) listed_.push_back(id);
    return call.Return(S_OK);
}

STDMETHODIMP BatchListingObject::AddFolder(VARIANT folder, long, long flags) {
    LoggedCall call(*log_, L"IVdxBatchListing::AddFolder", JoinArgs({ArgVariant(folder), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    long id = 0;
    HRESULT hr = ObjectIdOf(
        folder, [this](const std::wstring& path) { return model_->FolderIdAt(path); },
        [this](long folderId) { return model_->Folder(folderId).has_value(); }, &id);
    if (FAILED(hr)) return call.Return(hr);
    if (id == 0) return call.Return(S_FALSE);
    // Files listed before, alone or through a folder, keep their place and are not repeated. A
    // known folder without files answers S_OK and adds nothing.
    for (long fileId : model_->FileIds(id))
        if (std::find(listed_.begin(), listed_.end(), fileId) == listed_.end()) listed_.push_back(fileId);
    return call.Return(S_OK);
}

STDMETHODIMP BatchListingObject::CreateList(BSTR columns, long flags, SAFEARRAY** descriptions, long) {
    LoggedCall call(*log_, L"IVdxBatchListing::CreateList", JoinArgs({ArgText(columns), ArgNumber(flags)}));
    if (!descriptions) return call.Return(E_POINTER);
    *descriptions = nullptr;
    if (call.Faulted()) return call.Fault();
    // Collected aside and stored only at the end, so an unknown name or a failed allocation leaves
    // the columns and flags of an earlier CreateList in force.
    std::vector<Column> parsed;
    for (const std::wstring& name :
         ColumnNames(columns ? std::wstring(columns, SysStringLen(columns)) : L"")) {
        auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                  [&name](const KnownColumn& column) { return name == column.name; });
        // One unknown name refuses the whole list.
        if (known == std::end(kColumns)) return call.Return(E_INVALIDARG);
        parsed.push_back({name, known->type});
    }
    SafeArrayOwner array;
    HRESULT hr = CreateRecordVector(vdx::kRecordVdxListColumn, static_cast<ULONG>(parsed.size()), &array);
    if (FAILED(hr)) return call.Return(hr);
    {
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return call.Return(data.Result());
        VdxListColumn* records = data.As<VdxListColumn>();
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            // The id is the column's position counted from 1, while the texts in a row's values
            // count from 0: column id 1 is element 0.
            records[i].id = static_cast<long>(i + 1);
            records[i].type = parsed[i].type;
            hr = CopyText(parsed[i].name, &records[i].name);
            if (FAILED(hr)) return call.Return(hr);
        }
    }
    // Replaces the former columns. GetRows reads both fields, so this call has to come first for
    // columns or flags to take effect.
    columns_ = std::move(parsed);
    flags_ = flags;
    *descriptions = array.Detach();
    return call.Return(S_OK);
}

namespace {

using Row = BatchListingObject::Row;
using Column = BatchListingObject::Column;

bool IsDrawingName(const std::wstring& name) {
    constexpr wchar_t kDrawingExtension[] = L".fhddrw";
    // std::size counts the terminating null as well, hence the minus one: 7 characters for this
    // extension.
    const std::size_t length = std::size(kDrawingExtension) - 1;
    // Upper and lower case are equal here, so "Plate.FHDDRW" is a drawing. The name must be longer
    // than the extension, so the bare extension is not.
    return name.size() > length && lstrcmpiW(name.c_str() + name.size() - length, kDrawingExtension) == 0;
}

// The files already listed under one listed file: a deep tree of references lists thousands.
using SeenFiles = std::unordered_set<long>;

// The drawings of a file, after its row: the drawing files whose latest version refers to it.
void AddDrawingRows(const VaultModel& model, long fileId, SeenFiles* seen, std::vector<Row>* rows) {
    for (long drawingId : model.ReferringFiles(fileId)) {
        auto drawing = model.File(drawingId);
        // Tested before the file is marked as seen: an assembly that also refers to this file is
        // passed over here and can still get a row as a reference.
        if (!drawing || !IsDrawingName(drawing->name)) continue;
        // insert tells in `second` whether the id was new; false means the file already has its
        // row.
        if (!seen->insert(drawingId).second) continue;
        // The file drawn becomes the parent, and the version is the drawing's latest. A drawing's
        // own references are not followed from here.
        rows->push_back({drawingId, fileId, drawing->version, true});
    }
}

// The rows of the files that a version refers to, depth first, each with its drawings when the
// flags ask for them; `seen` keeps a file from coming twice under one listed file.
void AddReferenceRows(const VaultModel& model, long parentId, long version, long flags, SeenFiles* seen,
                      std::vector<Row>* rows) {
    for (const VaultReference& reference : model.ReferencedVersions(parentId, version)) {
        // Marked before going deeper, so references that run in a circle come to an end.
        if (!seen->insert(reference.fileId).second) continue;
        // The version shown is also the one whose references are followed below, so an as-built
        // listing stays as built all the way down.
        const long shown = flags & kListAsBuilt ? reference.version : model.LatestVersion(reference.fileId);
        rows->push_back({reference.fileId, parentId, shown});
        // The drawings come directly after their file and before its references: B, the drawings
        // of B, then the files B refers to.
        if (flags & kListDrawings) AddDrawingRows(model, reference.fileId, seen, rows);
        AddReferenceRows(model, reference.fileId, shown, flags, seen, rows);
    }
}

std::wstring ColumnText(const VaultFile& file, const Row& row, long type) {
    switch (type) {
        case 1:
            return file.name;
        case 5:
            return file.localPath;
        case 28:
            // "0" for a listed file itself, since it has no parent.
            return std::to_wstring(row.parentFileId);
        case 30:
            return row.drawing ? L"1" : L"0";
        case 10000:
            return std::to_wstring(row.attachedVersion);
        default:
            return {};  // configurations: the stand-in keeps none
    }
}

HRESULT ColumnValues(const VaultFile& file, const Row& row, const std::vector<Column>& columns,
                     VARIANT* values) {
    // Without columns this is an array of no elements, so the row's values still hold an array.
    SafeArrayOwner texts(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(columns.size())));
    if (!texts.get()) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(columns.size()); ++i) {
        _bstr_t text(ColumnText(file, row, columns[i].type).c_str());
        // SafeArrayPutElement copies the string, so `text` frees its own one at the end of each
        // pass.
        HRESULT hr = SafeArrayPutElement(texts.get(), &i, static_cast<BSTR>(text));
        if (FAILED(hr)) return hr;
    }
    // The record is touched only once all texts are in, and from here it owns the array.
    V_VT(values) = VT_ARRAY | VT_BSTR;
    V_ARRAY(values) = texts.Detach();
    return S_OK;
}

HRESULT FillRow(const VaultModel& model, const Row& row, const std::vector<Column>& columns,
                VdxListRow* record) {
    auto file = model.File(row.fileId);
    // GetRows passes this failure on, so one row without its file ends the whole call.
    if (!file) return kNotFound;
    record->fileId = file->id;
    record->folderId = file->folderId;
    record->localVersion = model.LocalVersion(file->id);
    // The latest version, also in an as-built listing; the version a reference names shows only in
    // the "#VdxCol_AttachedVersion" column.
    record->version = file->version;
    record->parentFileId = row.parentFileId;
    record->flags = row.drawing ? 1 : 0;
    // Each step runs only if the one before succeeded. Texts already copied stay in the record and
    // are left to the array that holds it.
    HRESULT hr = CopyText(file->name, &record->name);
    if (SUCCEEDED(hr)) hr = CopyText(file->localPath, &record->path);
    if (SUCCEEDED(hr)) hr = CopyText(L"", &record->configuration);
    if (SUCCEEDED(hr)) hr = CopyText(model.LatestRevision(file->id), &record->revision);
    if (SUCCEEDED(hr)) hr = CopyText(model.WorkflowState(file->id, 0), &record->state);
    if (SUCCEEDED(hr)) hr = ColumnValues(*file, row, columns, &record->values);
    return hr;
}

}  // namespace

STDMETHODIMP BatchListingObject::GetRows(SAFEARRAY** rows) {
    LoggedCall call(*log_, L"IVdxBatchListing::GetRows", ArgNumber(static_cast<long>(listed_.size())));
    if (!rows) return call.Return(E_POINTER);
    *rows = nullptr;
    if (call.Faulted()) return call.Fault();
    // The rows are first gathered as plain ids and versions, because the record array needs its
    // final size when it is made.
    std::vector<Row> list;
    for (long fileId : listed_) {
        long latest = model_->LatestVersion(fileId);
        if (latest == 0) continue;  // removed from the vault since it was listed
        list.push_back({fileId, 0, latest});
        // A new set for each listed file, so a part shared by two listed files appears under both.
        // It starts with the file itself, which keeps a circular reference from listing the file
        // beneath itself.
        SeenFiles seen{fileId};
        if (flags_ & kListDrawings) AddDrawingRows(*model_, fileId, &seen, &list);
        AddReferenceRows(*model_, fileId, latest, flags_, &seen, &list);
    }
    SafeArrayOwner array;
    HRESULT hr = CreateRecordVector(vdx::kRecordVdxListRow, static_cast<ULONG>(list.size()), &array);
    if (FAILED(hr)) return call.Return(hr);
    {
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return call.Return(data.Result());
        for (std::size_t i = 0; i < list.size(); ++i) {
            hr = FillRow(*model_, list[i], columns_, &data.As<VdxListRow>()[i]);
            // An early return hands out nothing: *rows is still null and the array stays with its
            // owner object. listed_ is not changed here, so GetRows can be called again.
            if (FAILED(hr)) return call.Return(hr);
        }
    }
    *rows = array.Detach();
    return call.Return(S_OK);
}

}  // namespace standin
