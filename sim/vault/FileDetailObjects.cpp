/*
 * Answers COM calls about one file's versions, card values and configuration names. The version,
 * history and card objects keep a shared model and ids rather than data, so their lookups see the
 * model as it is at the time of the call; the string list owns its names and needs no model. The
 * methods share one order: open a LoggedCall, reject null out pointers, reset the outputs, return
 * an injected fault if there is one, then do the work. Because of that order a rejected call is
 * logged too, and a faulted call leaves defined outputs.
 */
#include "FileDetailObjects.h"

#include "MakeObject.h"
#include "UserObjects.h"
#include "VaultErrors.h"

namespace standin {

namespace {

// Takes the length from the BSTR itself, so embedded nulls survive. A null BSTR becomes empty
// text.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Steps a 1-based position over `count` items; 0 is the end.
HRESULT StepPosition(long count, long* position, long* index) {
    // With a count of 3, position 1 gives index 0 and moves to 2, and position 3 gives index 2 and
    // moves to 0. A further step from 0 is refused, as is any step when the count is 0, and both
    // outputs are then left alone.
    if (*position < 1 || *position > count) return E_INVALIDARG;
    *index = *position - 1;
    *position = *position < count ? *position + 1 : 0;
    return S_OK;
}

}  // namespace

// The number is not checked here. For a version the model does not have, the object's GetUser,
// GetDate and GetComment answer kNotFound.
HRESULT CreateVersionObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId,
                            long number, IVdxVersion** out) {
    return MakeObject<VersionObject>(out, std::move(model), std::move(log), fileId, number);
}

HRESULT CreateVersionHistoryObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, IVdxVersionHistory** out) {
    return MakeObject<VersionHistoryObject>(out, std::move(model), std::move(log), fileId);
}

HRESULT CreateCardEnumeratorObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, long version, IVdxCardEnumerator** out) {
    return MakeObject<CardEnumeratorObject>(out, std::move(model), std::move(log), fileId, version);
}

HRESULT CreateStringListObject(std::shared_ptr<CallLog> log, long fileId, std::vector<std::wstring> items,
                               IVdxStringList** out) {
    return MakeObject<StringListObject>(out, std::move(log), fileId, std::move(items));
}

// ---- version

void VersionObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId,
                         long number) {
    model_ = std::move(model);
    log_ = std::move(log);
    fileId_ = fileId;
    number_ = number;
}

// Answers from the object's own number without asking the model, unlike the other getters of this
// class.
STDMETHODIMP VersionObject::GetNumber(long* version) {
    LoggedCall call(*log_, L"IVdxVersion::GetNumber", JoinArgs({ArgNumber(fileId_), ArgNumber(number_)}));
    if (!version) return call.Return(E_POINTER);
    *version = 0;
    // The fault check comes after the output is reset, so a caller that ignores the failure reads
    // 0 and not an old value.
    if (call.Faulted()) return call.Fault();
    *version = number_;
    return call.Return(S_OK);
}

STDMETHODIMP VersionObject::GetUser(IVdxUser** user) {
    LoggedCall call(*log_, L"IVdxVersion::GetUser", JoinArgs({ArgNumber(fileId_), ArgNumber(number_)}));
    if (!user) return call.Return(E_POINTER);
    *user = nullptr;
    if (call.Faulted()) return call.Fault();
    // Looked up anew on each call, as the object holds just the file id and the number.
    std::optional<VaultVersion> version = model_->FileVersion(fileId_, number_);
    if (!version) return call.Return(kNotFound);
    return call.Return(CreateUserObject(model_, log_, version->userId, user));
}

STDMETHODIMP VersionObject::GetDate(VARIANT* date) {
    LoggedCall call(*log_, L"IVdxVersion::GetDate", JoinArgs({ArgNumber(fileId_), ArgNumber(number_)}));
    if (!date) return call.Return(E_POINTER);
    // VariantInit does not free what the VARIANT held before, so the caller must pass one that
    // owns nothing.
    VariantInit(date);
    if (call.Faulted()) return call.Fault();
    std::optional<VaultVersion> version = model_->FileVersion(fileId_, number_);
    if (!version) return call.Return(kNotFound);
    V_VT(date) = VT_DATE;
    V_DATE(date) = version->date;
    return call.Return(S_OK);
}

STDMETHODIMP VersionObject::GetComment(BSTR* comment) {
    LoggedCall call(*log_, L"IVdxVersion::GetComment", JoinArgs({ArgNumber(fileId_), ArgNumber(number_)}));
    if (!comment) return call.Return(E_POINTER);
    *comment = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultVersion> version = model_->FileVersion(fileId_, number_);
    if (!version) return call.Return(kNotFound);
    return call.Return(CopyText(version->comment, comment));
}

// ---- version history

void VersionHistoryObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                long fileId) {
    model_ = std::move(model);
    log_ = std::move(log);
    fileId_ = fileId;
}

STDMETHODIMP VersionHistoryObject::GetFirstVersionPosition(long* position) {
    LoggedCall call(*log_, L"IVdxVersionHistory::GetFirstVersionPosition", ArgNumber(fileId_));
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    // A latest version of 0 is treated as a file that is not there. Otherwise the walk starts at
    // 1, since versions are numbered from 1 to the latest.
    if (model_->LatestVersion(fileId_) == 0) return call.Return(kNotFound);
    *position = 1;
    return call.Return(S_OK);
}

STDMETHODIMP VersionHistoryObject::GetNextVersion(long* position, IVdxVersion** version) {
    // The position is logged as it was before the step. This line runs before the null check, so
    // it has to allow for a null pointer itself; null is logged as 0.
    LoggedCall call(*log_, L"IVdxVersionHistory::GetNextVersion",
                    JoinArgs({ArgNumber(fileId_), ArgNumber(position ? *position : 0)}));
    if (!position || !version) return call.Return(E_POINTER);
    *version = nullptr;
    if (call.Faulted()) return call.Fault();
    // Read on each step, so a version added during the walk is still reached, provided the
    // position has not become 0 yet.
    long latest = model_->LatestVersion(fileId_);
    if (latest == 0) return call.Return(kNotFound);
    long index = 0;
    HRESULT hr = StepPosition(latest, position, &index);
    if (FAILED(hr)) return call.Return(hr);
    // Indexes start at 0 and version numbers at 1. With two versions, position 1 gives version 1
    // and position 2 gives version 2 and ends the walk.
    return call.Return(CreateVersionObject(model_, log_, fileId_, index + 1, version));
}

STDMETHODIMP VersionHistoryObject::GetVersion(long number, IVdxVersion** version) {
    LoggedCall call(*log_, L"IVdxVersionHistory::GetVersion",
                    JoinArgs({ArgNumber(fileId_), ArgNumber(number)}));
    if (!version) return call.Return(E_POINTER);
    *version = nullptr;
    if (call.Faulted()) return call.Fault();
    long latest = model_->LatestVersion(fileId_);
    if (latest == 0) return call.Return(kNotFound);
    // S_FALSE is a success code, so a caller that tests with SUCCEEDED must also check the pointer
    // for null.
    if (number < 1 || number > latest) return call.Return(S_FALSE);
    return call.Return(CreateVersionObject(model_, log_, fileId_, number, version));
}

// ---- card enumerator

void CardEnumeratorObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long fileId,
                                long version) {
    model_ = std::move(model);
    log_ = std::move(log);
    fileId_ = fileId;
    version_ = version;
}

// The checks run from name to file to variable to value, and the first that fails decides the
// answer: an unknown variable on a missing file is kNotFound, not kVdxUnknownVariable.
STDMETHODIMP CardEnumeratorObject::GetVar(BSTR name, BSTR configuration, VARIANT* value, short* reserved) {
    LoggedCall call(*log_, L"IVdxCardEnumerator::GetVar",
                    JoinArgs({ArgNumber(fileId_), ArgText(name), ArgText(configuration)}));
    if (!value) return call.Return(E_POINTER);
    VariantInit(value);
    // This output is optional: null is accepted, and otherwise it is set to 0.
    if (reserved) *reserved = 0;
    if (call.Faulted()) return call.Fault();
    if (!name) return call.Return(E_INVALIDARG);
    if (!model_->File(fileId_)) return call.Return(kNotFound);
    std::optional<long> variableId = model_->VariableId(TextOf(name));
    if (!variableId) return call.Return(kVdxUnknownVariable);
    // Reads the version fixed in Init, not the latest one. TextOf makes a null configuration and
    // an empty one the same lookup.
    auto found = model_->CardValueById(fileId_, version_, *variableId, TextOf(configuration));
    // A missing value is no error: the result stays VT_EMPTY from VariantInit above.
    if (!found) return call.Return(S_OK);
    // VariantCopy duplicates a string value, so the caller owns the result and frees it with
    // VariantClear.
    return call.Return(VariantCopy(value, &*found));
}

// ---- string list

void StringListObject::Init(std::shared_ptr<CallLog> log, long fileId, std::vector<std::wstring> items) {
    log_ = std::move(log);
    fileId_ = fileId;
    items_ = std::move(items);
}

// An empty list is a success with position 0, whereas the version history answers kNotFound when
// it has nothing to walk.
STDMETHODIMP StringListObject::GetFirstPosition(long* position) {
    LoggedCall call(*log_, L"IVdxStringList::GetFirstPosition", ArgNumber(fileId_));
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    *position = items_.empty() ? 0 : 1;
    return call.Return(S_OK);
}

// The answer lies in the success code: S_OK at the end, S_FALSE while an item follows. With two
// items, 1 and 2 give S_FALSE, while 0 and 3 give S_OK. Both pass SUCCEEDED, so compare with S_OK.
STDMETHODIMP StringListObject::IsEnd(long position) {
    LoggedCall call(*log_, L"IVdxStringList::IsEnd", JoinArgs({ArgNumber(fileId_), ArgNumber(position)}));
    if (call.Faulted()) return call.Fault();
    bool follows = position >= 1 && position <= static_cast<long>(items_.size());
    return call.Return(follows ? S_FALSE : S_OK);
}

STDMETHODIMP StringListObject::GetNext(long* position, BSTR* item) {
    LoggedCall call(*log_, L"IVdxStringList::GetNext",
                    JoinArgs({ArgNumber(fileId_), ArgNumber(position ? *position : 0)}));
    if (!position || !item) return call.Return(E_POINTER);
    *item = nullptr;
    if (call.Faulted()) return call.Fault();
    long index = 0;
    HRESULT hr = StepPosition(static_cast<long>(items_.size()), position, &index);
    if (FAILED(hr)) return call.Return(hr);
    // StepPosition has already limited the index to 0 up to size - 1, so no further check is
    // needed.
    return call.Return(CopyText(items_[index], item));
}

}  // namespace standin
