// The batch utilities that write to the vault: add, check-in, card update, references; and the
// factory of all six. The get and the listing are in BatchReaders.cpp.
#include "BatchObjects.h"

#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VdxRecords.h"

namespace standin {

namespace {

// These numbers arrive as the `kind` argument of CreateBatchUtility, so they belong to the
// contract with the callers and cannot be renumbered freely.
constexpr long kKindCardUpdate = 2;
constexpr long kKindCheckIn = 6;
constexpr long kKindReferences = 8;
constexpr long kKindGet = 12;
constexpr long kKindListing = 13;
constexpr long kKindAdd = 16;

// A single bit, tested with &, so other bits beside it do no harm. kUpdateAllConfigurations is
// compared as a whole value instead: flags 3 match, flags 7 do not.
constexpr long kAddKeepCheckedOut = 1;
constexpr long kUpdateAllConfigurations = 3;
constexpr long kObjectFile = 1;
constexpr long kObjectFolder = 2;
constexpr long kMessageCheckInUnchanged = 5;

// The length comes from the BSTR itself and not from a terminator, so embedded null characters
// survive. A null BSTR, which COM treats as an empty string, becomes an empty text.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// A directory of that name does not count, nor does a path whose attributes cannot be read for
// whatever reason.
bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts at the last backslash: "C:\Vault\Parts\a.txt" gives "C:\Vault\Parts". A path without a
// backslash has no parent and gives an empty text.
std::wstring ParentOf(const std::wstring& path) {
    std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The selection records of an [in] array; a null array is an empty selection.
HRESULT ReadSelection(SAFEARRAY** files, std::vector<VdxSelItem>* selection) {
    selection->clear();
    // Only a null outer pointer is settled here as the empty selection; whatever *files holds goes
    // to ReadRecordVector.
    return files ? ReadRecordVector(*files, selection) : S_OK;
}

// The file ids of a selection for the log ("(unreadable)" when it cannot be read).
std::wstring SelectionText(SAFEARRAY** files) {
    // Reads the array into a vector of its own, since this runs while the log line is made, before
    // the call itself has looked at its arguments. File ids 12 and 15 become "12 15"; an
    // unreadable array must not stop the call from being logged.
    std::vector<VdxSelItem> selection;
    if (FAILED(ReadSelection(files, &selection))) return L"(unreadable)";
    std::wstring text;
    for (const VdxSelItem& item : selection) text += (text.empty() ? L"" : L" ") + ArgNumber(item.fileId);
    return text;
}

// Asks MakeObject for IUnknown because the six classes share no interface of their own; the caller
// queries for the one it wants.
template <class T>
HRESULT MakeBatch(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, IUnknown** out) {
    return MakeObject<T, IUnknown>(out, std::move(model), std::move(log));
}

}  // namespace

HRESULT CreateBatchUtility(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long kind,
                           IUnknown** out) {
    // The moves are sound because a single case runs per call. Each object made here holds a share
    // of the same model and log, so what one batch writes the others see.
    switch (kind) {
        case kKindAdd:
            return MakeBatch<BatchAddObject>(std::move(model), std::move(log), out);
        case kKindCheckIn:
            return MakeBatch<BatchCheckInObject>(std::move(model), std::move(log), out);
        case kKindGet:
            return MakeBatch<BatchGetObject>(std::move(model), std::move(log), out);
        case kKindListing:
            return MakeBatch<BatchListingObject>(std::move(model), std::move(log), out);
        case kKindCardUpdate:
            return MakeBatch<BatchUpdateObject>(std::move(model), std::move(log), out);
        case kKindReferences:
            return MakeBatch<BatchReferencesObject>(std::move(model), std::move(log), out);
        default:
            return E_INVALIDARG;
    }
}

// ---- add

STDMETHODIMP BatchAddObject::AddFile(BSTR path, BSTR folderPath, long, long, long flags) {
    // Built before any check, so that rejected calls are logged too.
    LoggedCall call(*log_, L"IVdxBatchAdd::AddFile",
                    JoinArgs({ArgText(path), ArgText(folderPath), ArgNumber(flags)}));
    // A fault set for this call goes before the argument checks, so it comes back even when the
    // arguments are bad.
    if (call.Faulted()) return call.Fault();
    // A null and an empty BSTR are refused alike.
    if (!path || !*path || !folderPath || !*folderPath) return call.Return(E_INVALIDARG);
    // The canonical forms serve the checks alone; what is collected below is the text as the
    // caller gave it.
    std::wstring full = CanonicalPath(Text(path));
    std::wstring folder = CanonicalPath(Text(folderPath));
    if (!model_->IsInsideRoot(full) || !model_->IsInsideRoot(folder)) return call.Return(kVdxOutsideVault);
    if (!FileExists(full)) return call.Return(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The folder must be the direct parent. "C:\Vault\A\B\x.txt" named with the folder
    // "C:\Vault\A" is refused although it lies somewhere below it.
    if (!SamePath(ParentOf(full), folder)) return call.Return(E_INVALIDARG);
    pending_.push_back({Text(path), Text(folderPath), flags});
    return call.Return(S_OK);
}

// Works in two passes: first everything that can fail for lack of memory, then the changes to the
// vault. A return before the second pass leaves both the vault and pending_ as they were, so the
// caller can commit again.
STDMETHODIMP BatchAddObject::Commit(long, SAFEARRAY** results, long, long, long* count) {
    LoggedCall call(*log_, L"IVdxBatchAdd::Commit", ArgNumber(static_cast<long>(pending_.size())));
    if (!results || !count) return call.Return(E_POINTER);
    *results = nullptr;
    // The outputs are already null and 0 at this point, and pending_ stays for a later Commit.
    if (call.Faulted()) {
        *count = 0;
        return call.Fault();
    }
    SafeArrayOwner array;
    // One record for each collected file, in the order of the AddFile calls, so results[i] belongs
    // to the i-th file.
    HRESULT hr = CreateRecordVector(vdx::kRecordVdxAddResult, static_cast<ULONG>(pending_.size()), &array);
    if (FAILED(hr)) return call.Return(hr);
    long added = 0;
    {
        // The block ends the life of `data` before Detach hands the array to the caller.
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return call.Return(data.Result());
        VdxAddResult* records = data.As<VdxAddResult>();
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            // The array owns the path from here, so a failure frees it with the array.
            hr = CopyText(pending_[i].path, &records[i].path);
            if (FAILED(hr)) return call.Return(hr);
        }
        // A second loop, and not part of the one above: once the first file is in the vault, no
        // failed text copy may end the call, or the caller would never learn what was added.
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const Pending& file = pending_[i];
            records[i].result =
                model_->AddLocalFile(file.path, file.folderPath, (file.flags & kAddKeepCheckedOut) != 0,
                                     &records[i].fileId, &records[i].folderId);
            // A file's failure stands in its record only and does not stop the rest. With three
            // files, one of them refused, *count is 2 and the call still answers S_OK.
            if (SUCCEEDED(records[i].result)) ++added;
        }
    }
    // Refused files are dropped as well; to try one again the caller has to collect it anew.
    pending_.clear();
    *count = added;
    *results = array.Detach();
    return call.Return(S_OK);
}

// ---- check-in

STDMETHODIMP BatchCheckInObject::SetComment(BSTR comment) {
    LoggedCall call(*log_, L"IVdxBatchCheckIn::SetComment", ArgText(comment));
    if (call.Faulted()) return call.Fault();
    // Replaces an earlier comment, and a null one empties it. CheckIn does not reset it, so it
    // also holds for later check-ins of this object.
    comment_ = Text(comment);
    return call.Return(S_OK);
}

STDMETHODIMP BatchCheckInObject::AddSelection(SAFEARRAY** files, IUnknown*) {
    LoggedCall call(*log_, L"IVdxBatchCheckIn::AddSelection", SelectionText(files));
    if (call.Faulted()) return call.Fault();
    // Read into a local vector first, so that an unreadable array leaves the selection of earlier
    // calls whole.
    std::vector<VdxSelItem> selection;
    HRESULT hr = ReadSelection(files, &selection);
    if (FAILED(hr)) return call.Return(hr);
    // Selections add up over several calls, in order, and duplicates are kept.
    selection_.insert(selection_.end(), selection.begin(), selection.end());
    return call.Return(S_OK);
}

// Only reports whether anything is selected. CheckIn does not depend on it having been called.
STDMETHODIMP BatchCheckInObject::Prepare(long, long flags, long reserved, VARIANT_BOOL* ready) {
    LoggedCall call(*log_, L"IVdxBatchCheckIn::Prepare", JoinArgs({ArgNumber(flags), ArgNumber(reserved)}));
    if (!ready) return call.Return(E_POINTER);
    *ready = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    *ready = selection_.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return call.Return(S_OK);
}

STDMETHODIMP BatchCheckInObject::CheckIn(long, IVdxUnlockOpCallback* callback) {
    LoggedCall call(*log_, L"IVdxBatchCheckIn::CheckIn", ArgNumber(static_cast<long>(selection_.size())));
    if (call.Faulted()) return call.Fault();
    // The selection is taken out before the work starts, so whatever becomes of the files, the
    // next CheckIn begins with an empty one.
    std::vector<VdxSelItem> selection = std::move(selection_);
    // A moved-from vector is valid but its content is unspecified, hence the explicit clear.
    selection_.clear();
    HRESULT first = S_OK;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        HRESULT hr =
            CheckInVaultFile(*model_, selection[i].fileId, selection[i].folderId, comment_, false, callback);
        // Keeps the first failure and goes on with the other files. S_FALSE, the answer for a file
        // left as it was, is a success code and is not remembered.
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        // Counts from 1: the first of three files reports (1, 3). It comes after the file's
        // FileDone.
        if (callback) callback->Progress(static_cast<long>(i + 1), static_cast<long>(selection.size()));
    }
    if (callback) callback->Done(first);
    return call.Return(first);
}

// `hr` steers the steps: S_OK goes on to the check-in, S_FALSE leaves the file alone, a failure
// skips the rest. Every path reaches FileDone, so each FileStarted has its counterpart, even for
// an unknown file.
HRESULT CheckInVaultFile(VaultModel& model, long fileId, long folderId, const std::wstring& comment,
                         bool overwriteLatest, IVdxUnlockOpCallback* callback) {
    auto file = model.File(fileId);
    // An unknown file is still announced to the callback, with an empty path.
    _bstr_t path(file ? file->localPath.c_str() : L"");
    if (callback) callback->FileStarted(fileId, path);
    HRESULT hr = file ? S_OK : kNotFound;
    if (SUCCEEDED(hr) && !model.IsCheckedOut(fileId)) {
        // Nothing to check in unless the caller wants it so; without a callback it stays.
        long answer = -1;
        // No callback, or one whose Message fails, counts as the answer 0. A callback that
        // succeeds without setting the answer leaves it at -1, which is not 0 and so lets the
        // check-in go on.
        if (!callback ||
            FAILED(callback->Message(kMessageCheckInUnchanged, fileId, folderId, S_OK, path, &answer)))
            answer = 0;
        if (answer == 0) hr = S_FALSE;
    }
    // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE would pass that test and
    // check in a file that is to stay.
    if (hr == S_OK) hr = model.CheckIn(fileId, comment, overwriteLatest);
    if (callback) callback->FileDone(fileId, hr);
    return hr;
}

// ---- card update

STDMETHODIMP BatchUpdateObject::SetFileValue(long fileId, long variableId, VARIANT value, BSTR configuration,
                                             long flags) {
    LoggedCall call(*log_, L"IVdxBatchUpdate::SetFileValue",
                    JoinArgs({ArgNumber(fileId), ArgNumber(variableId), ArgVariant(value),
                              ArgText(configuration), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    // Both conditions are needed: with a named configuration, flags 3 still write to that one
    // alone.
    const bool everyConfiguration = Text(configuration).empty() && flags == kUpdateAllConfigurations;
    // Ids are not checked here; CanWrite judges them at Commit. The _variant_t makes a copy of its
    // own, since the caller's VARIANT is good only during the call.
    pending_.push_back({fileId, variableId, _variant_t(value), Text(configuration), kObjectFile, everyConfiguration});
    return call.Return(S_OK);
}

STDMETHODIMP BatchUpdateObject::SetFolderValue(long folderId, long variableId, VARIANT value, long flags) {
    LoggedCall call(
        *log_, L"IVdxBatchUpdate::SetFolderValue",
        JoinArgs({ArgNumber(folderId), ArgNumber(variableId), ArgVariant(value), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    pending_.push_back({folderId, variableId, _variant_t(value), std::wstring(), kObjectFolder});
    return call.Return(S_OK);
}

// The order of the tests decides which error is reported: unknown object, then unknown variable,
// then the check-out. A value for an unknown file and an unknown variable gives kNotFound.
HRESULT BatchUpdateObject::CanWrite(const Pending& value) const {
    if (value.objectKind == kObjectFolder ? !model_->Folder(value.objectId) : !model_->File(value.objectId))
        return kNotFound;
    auto variable = model_->Variable(value.variableId);
    if (!variable) return kVdxUnknownVariable;
    // Check-outs concern files only, so a folder needs no more than to exist.
    if (value.objectKind == kObjectFolder) return S_OK;
    // The variable's flag helps only while nobody has the file checked out. Once somebody has, the
    // test below applies to every variable.
    if (!model_->IsCheckedOut(value.objectId))
        return variable->flags & VaultModel::kVariableNeedsNoCheckOut ? S_OK : kVdxNotCheckedOut;
    // User and computer must both match; the same user's check-out on another computer is refused
    // too.
    if (!SamePath(model_->CheckedOutUser(value.objectId), model_->UserName()) ||
        !SamePath(model_->CheckedOutComputer(value.objectId), model_->ComputerName()))
        return kVdxCheckedOutByOther;
    return S_OK;
}

// Has no way to report a failure, so Commit calls it just for values that CanWrite has passed.
void BatchUpdateObject::Write(const Pending& value) const {
    if (value.objectKind == kObjectFolder) {
        model_->WriteFolderCardValue(value.objectId, value.variableId, value.value);
        return;
    }
    if (!value.everyConfiguration) {
        model_->WriteCardValue(value.objectId, value.variableId, value.configuration, value.value);
        return;
    }
    // "@" comes first among them.
    for (const std::wstring& configuration : model_->Configurations(value.objectId))
        model_->WriteCardValue(value.objectId, value.variableId, configuration, value.value);
}

// Runs in three steps: judge every value, build the error records, then write. Returning early
// from the first two leaves pending_ in place.
STDMETHODIMP BatchUpdateObject::Commit(SAFEARRAY** errors, long flags) {
    LoggedCall call(*log_, L"IVdxBatchUpdate::Commit",
                    JoinArgs({ArgNumber(static_cast<long>(pending_.size())), ArgNumber(flags)}));
    if (!errors) return call.Return(E_POINTER);
    *errors = nullptr;
    if (call.Faulted()) return call.Fault();
    // Every value is judged before any is written, so that a failure to answer writes nothing.
    std::vector<HRESULT> verdicts;
    // Counted first because the array is made with its final size: one record for each refused
    // value and none for the others.
    std::size_t failures = 0;
    for (const Pending& value : pending_) {
        verdicts.push_back(CanWrite(value));
        if (FAILED(verdicts.back())) ++failures;
    }
    SafeArrayOwner array;
    HRESULT hr = CreateRecordVector(vdx::kRecordVdxUpdateError, static_cast<ULONG>(failures), &array);
    if (FAILED(hr)) return call.Return(hr);
    {
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return call.Return(data.Result());
        VdxUpdateError* records = data.As<VdxUpdateError>();
        // `next` runs over the records while `i` runs over the values. With verdicts good, bad,
        // good, bad, records 0 and 1 describe values 1 and 3.
        std::size_t next = 0;
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            if (SUCCEEDED(verdicts[i])) continue;
            VdxUpdateError& record = records[next++];
            record.objectId = pending_[i].objectId;
            record.objectKind = pending_[i].objectKind;
            record.variableId = pending_[i].variableId;
            record.result = verdicts[i];
            hr = CopyText(pending_[i].configuration, &record.configuration);
            if (FAILED(hr)) return call.Return(hr);
        }
    }
    // Written in the order they were collected, so of two values for the same variable of one
    // object the later is written last.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (SUCCEEDED(verdicts[i])) Write(pending_[i]);
    // Refused values go too; the records are all that is left of them.
    pending_.clear();
    *errors = array.Detach();
    return call.Return(failures == 0 ? S_OK : S_FALSE);
}

// ---- references

STDMETHODIMP BatchReferencesObject::AddReferences(long fileId, SAFEARRAY** references) {
    LoggedCall call(*log_, L"IVdxBatchReferences::AddReferences",
                    JoinArgs({ArgNumber(fileId), SelectionText(references)}));
    if (call.Faulted()) return call.Fault();
    std::vector<VdxSelItem> selection;
    HRESULT hr = ReadSelection(references, &selection);
    if (FAILED(hr)) return call.Return(hr);
    // Of each selected item the file id and the version are kept. Whether the files exist is asked
    // only at Commit.
    Pending added{fileId, {}};
    for (const VdxSelItem& item : selection) added.references.push_back({item.fileId, item.version});
    pending_.push_back(std::move(added));
    return call.Return(S_OK);
}

// Answers true even when nothing has been collected, unlike the check-in's Prepare.
STDMETHODIMP BatchReferencesObject::Prepare(long, VARIANT_BOOL* ready) {
    LoggedCall call(*log_, L"IVdxBatchReferences::Prepare", ArgNumber(static_cast<long>(pending_.size())));
    if (!ready) return call.Return(E_POINTER);
    *ready = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    *ready = VARIANT_TRUE;
    return call.Return(S_OK);
}

STDMETHODIMP BatchReferencesObject::Commit(VARIANT_BOOL* ready) {
    LoggedCall call(*log_, L"IVdxBatchReferences::Commit", ArgNumber(static_cast<long>(pending_.size())));
    if (!ready) return call.Return(E_POINTER);
    if (call.Faulted()) return call.Fault();
    // All files must be known before any reference is added.
    for (const Pending& file : pending_) {
        if (!model_->File(file.fileId)) return call.Return(kNotFound);
        // A reference to a version beyond the latest is refused like an unknown file: version 4 of
        // a file that has 3 gives kNotFound. pending_ is kept in that case.
        for (const VaultReference& reference : file.references)
            if (!model_->File(reference.fileId) ||
                reference.version > model_->LatestVersion(reference.fileId))
                return call.Return(kNotFound);
    }
    // A separate pass after the checks, so that a bad entry at the end cannot leave the earlier
    // files changed.
    for (const Pending& file : pending_) model_->AddReferences(file.fileId, file.references);
    pending_.clear();
    *ready = VARIANT_TRUE;
    return call.Return(S_OK);
}

}  // namespace standin
