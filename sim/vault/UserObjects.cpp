/*
 * Answers the client's calls on dictionaries, users and groups, and the vault object's calls that
 * hand these out, from one shared VaultModel. The objects hold a name or an id instead of a copy
 * of the record, so texts, user names and members are looked up at the time of the call and show
 * later changes. The methods keep one order: open a LoggedCall, refuse a null output pointer,
 * clear the output, let a configured fault answer, check the arguments, then ask the model. A
 * faulted call therefore still leaves a null or zero output behind.
 */
#include "UserObjects.h"

#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VaultObjects.h"

namespace standin {

namespace {

// Takes the length from the BSTR itself, so embedded null characters survive. A null BSTR, which
// COM treats as an empty string, becomes L"".
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Null and empty are refused alike as dictionary names and keys. Blanks count as characters, so a
// key of one space passes.
bool IsKey(BSTR key) { return key && SysStringLen(key) > 0; }

// A new VT_BSTR vector of the names, lower bound 0.
HRESULT NameVector(const std::vector<std::wstring>& names, SAFEARRAY** out) {
    SafeArrayOwner array(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size())));
    if (!array.get()) return E_OUTOFMEMORY;
    // SafeArrayPutElement stores its own copy of the BSTR, so the _bstr_t may free its string at
    // the end of each round. The array goes to *out after the last element, so a failure midway
    // leaves the caller's null in place.
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        _bstr_t name(names[i].c_str());
        HRESULT hr = SafeArrayPutElement(array.get(), &i, static_cast<BSTR>(name));
        if (FAILED(hr)) return hr;
    }
    *out = array.Detach();
    return S_OK;
}

HRESULT IdVector(const std::vector<long>& ids, SAFEARRAY** out) {
    SafeArrayOwner array(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size())));
    if (!array.get()) return E_OUTOFMEMORY;
    // An empty list skips the data access and still gives a real array with no elements, which is
    // what GetMemberIds answers for a group without members.
    if (!ids.empty()) {
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return data.Result();
        std::copy(ids.begin(), ids.end(), data.As<LONG>());
    }
    *out = array.Detach();
    return S_OK;
}

// The ids of a one-dimensional VT_I4 array; E_INVALIDARG for a null or any other array.
HRESULT ReadIds(SAFEARRAY** array, std::vector<long>* ids) {
    // Cleared first, so that a refused array leaves an empty list and not the ids of an earlier
    // use.
    ids->clear();
    VARTYPE type = VT_EMPTY;
    if (!array || !*array || SafeArrayGetDim(*array) != 1 || FAILED(SafeArrayGetVartype(*array, &type)) ||
        type != VT_I4)
        return E_INVALIDARG;
    // The starting bounds describe an empty array. The count below is upper - lower + 1: bounds 0
    // to 2 give 3 ids, 5 to 6 give 2, and the 0 to -1 of an empty vector gives 0.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(*array, 1, &lower);
    SafeArrayGetUBound(*array, 1, &upper);
    SafeArrayData data(*array);
    if (FAILED(data.Result())) return data.Result();
    ids->assign(data.As<LONG>(), data.As<LONG>() + (upper - lower + 1));
    return S_OK;
}

// The ids for the log, space-separated ("(unreadable)" when the array cannot be read).
std::wstring IdsText(SAFEARRAY** array) {
    // Has to cope with a null or wrong array, because SendUserMessage calls it to build the log
    // entry, before it has checked its arguments.
    std::vector<long> ids;
    if (FAILED(ReadIds(array, &ids))) return L"(unreadable)";
    std::wstring text;
    for (long id : ids) text += (text.empty() ? L"" : L" ") + ArgNumber(id);
    return text;
}

}  // namespace

// Does not ask whether the model has a dictionary of that name; GetDictionary settles that before
// it calls this.
HRESULT CreateDictionaryObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                               const std::wstring& name, IVdxDictionary** out) {
    return MakeObject<DictionaryObject>(out, std::move(model), std::move(log), name);
}

// The id is not looked up here. For an id the model does not know, GetId still returns it while
// GetName and IsAdministrator answer kNotFound.
HRESULT CreateUserObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                         IVdxUser** out) {
    return MakeObject<UserObject>(out, std::move(model), std::move(log), id);
}

HRESULT CreateGroupObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                          IVdxGroup** out) {
    return MakeObject<GroupObject>(out, std::move(model), std::move(log), id);
}

// ---- dictionary

void DictionaryObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, std::wstring name) {
    // Init has to come before any interface call, since each method dereferences log_ in its first
    // statement.
    model_ = std::move(model);
    log_ = std::move(log);
    name_ = std::move(name);
}

STDMETHODIMP DictionaryObject::GetText(BSTR key, BSTR* text) {
    LoggedCall call(*log_, L"IVdxDictionary::GetText", JoinArgs({name_, ArgText(key)}));
    if (!text) return call.Return(E_POINTER);
    *text = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!IsKey(key)) return call.Return(E_INVALIDARG);
    // A missing dictionary and a missing key both come back as nullopt, so the caller sees S_FALSE
    // for either.
    std::optional<std::wstring> found = model_->DictionaryText(name_, TextOf(key));
    if (!found) return call.Return(S_FALSE);
    return call.Return(CopyText(*found, text));
}

STDMETHODIMP DictionaryObject::SetText(BSTR key, BSTR text) {
    LoggedCall call(*log_, L"IVdxDictionary::SetText", JoinArgs({name_, ArgText(key), ArgText(text)}));
    if (call.Faulted()) return call.Fault();
    if (!IsKey(key)) return call.Return(E_INVALIDARG);
    // The model creates the dictionary if it has none of that name, whereas TestAndSetText stores
    // nothing in that case.
    model_->SetDictionaryText(name_, TextOf(key), TextOf(text));
    return call.Return(S_OK);
}

STDMETHODIMP DictionaryObject::RemoveText(BSTR key) {
    LoggedCall call(*log_, L"IVdxDictionary::RemoveText", JoinArgs({name_, ArgText(key)}));
    if (call.Faulted()) return call.Fault();
    if (!IsKey(key)) return call.Return(E_INVALIDARG);
    return call.Return(model_->RemoveDictionaryText(name_, TextOf(key)) ? S_OK : S_FALSE);
}

STDMETHODIMP DictionaryObject::TestAndSetText(BSTR key, BSTR text, VARIANT_BOOL* stored) {
    LoggedCall call(*log_, L"IVdxDictionary::TestAndSetText", JoinArgs({name_, ArgText(key), ArgText(text)}));
    if (!stored) return call.Return(E_POINTER);
    *stored = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    if (!IsKey(key)) return call.Return(E_INVALIDARG);
    *stored = model_->TestAndSetDictionaryText(name_, TextOf(key), TextOf(text)) ? VARIANT_TRUE : VARIANT_FALSE;
    // S_OK says that the test was made, not that the text went in: for a key already present
    // *stored is VARIANT_FALSE and the old text stays. The model tests and stores under one lock,
    // so of several callers racing for a new key one gets VARIANT_TRUE.
    return call.Return(S_OK);
}

// ---- user

void UserObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP UserObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxUser::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = id_;
    return call.Return(S_OK);
}

STDMETHODIMP UserObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxUser::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    // Looked up on each call, so a rename through SetUserName also shows in user objects handed
    // out before it.
    std::optional<VaultUser> user = model_->User(id_);
    if (!user) return call.Return(kNotFound);
    return call.Return(CopyText(user->name, name));
}

STDMETHODIMP UserObject::IsAdministrator(VARIANT_BOOL* administrator) {
    LoggedCall call(*log_, L"IVdxUser::IsAdministrator", ArgNumber(id_));
    if (!administrator) return call.Return(E_POINTER);
    *administrator = VARIANT_FALSE;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultUser> user = model_->User(id_);
    if (!user) return call.Return(kNotFound);
    *administrator = user->administrator ? VARIANT_TRUE : VARIANT_FALSE;
    return call.Return(S_OK);
}

// ---- group

void GroupObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP GroupObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxGroup::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = id_;
    return call.Return(S_OK);
}

STDMETHODIMP GroupObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxGroup::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultGroup> group = model_->Group(id_);
    if (!group) return call.Return(kNotFound);
    return call.Return(CopyText(group->name, name));
}

STDMETHODIMP GroupObject::GetMemberIds(SAFEARRAY** userIds) {
    LoggedCall call(*log_, L"IVdxGroup::GetMemberIds", ArgNumber(id_));
    if (!userIds) return call.Return(E_POINTER);
    *userIds = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultGroup> group = model_->Group(id_);
    if (!group) return call.Return(kNotFound);
    // The ids go out as AddGroup received them, in that order and with any duplicates.
    return call.Return(IdVector(group->memberIds, userIds));
}

// ---- the vault object's dictionaries and user manager

STDMETHODIMP VaultObject::GetDictionary(BSTR name, VARIANT_BOOL create, IVdxDictionary** dictionary) {
    LoggedCall call(*log_, L"IVdxVault5::GetDictionary", JoinArgs({ArgText(name), ArgNumber(create)}));
    if (!dictionary) return call.Return(E_POINTER);
    *dictionary = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!IsKey(name)) return call.Return(E_INVALIDARG);
    // Any non-zero create asks for creation, not just VARIANT_TRUE. Without it a missing
    // dictionary answers S_FALSE, which is a success code with a null object, so a caller that
    // tests SUCCEEDED must still check the pointer.
    if (!model_->OpenDictionary(TextOf(name), create != VARIANT_FALSE)) return call.Return(S_FALSE);
    return call.Return(CreateDictionaryObject(model_, log_, TextOf(name), dictionary));
}

STDMETHODIMP VaultObject::GetLoggedInUser(IVdxUser** user) {
    LoggedCall call(*log_, L"IVdxUserMgr::GetLoggedInUser", L"");
    if (!user) return call.Return(E_POINTER);
    *user = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CreateUserObject(model_, log_, VaultModel::kLoggedInUserId, user));
}

STDMETHODIMP VaultObject::GetUserByName(BSTR name, IVdxUser** user) {
    LoggedCall call(*log_, L"IVdxUserMgr::GetUserByName", ArgText(name));
    if (!user) return call.Return(E_POINTER);
    *user = nullptr;
    if (call.Faulted()) return call.Fault();
    // The model answers 0 for no match, which cannot be mistaken for a user because user ids are 1
    // or more. Case is ignored, and a null name is looked up as an empty one.
    long id = model_->UserIdByName(TextOf(name));
    if (id == 0) return call.Return(kNotFound);
    return call.Return(CreateUserObject(model_, log_, id, user));
}

STDMETHODIMP VaultObject::GetGroupByName(BSTR name, IVdxGroup** group) {
    LoggedCall call(*log_, L"IVdxUserMgr::GetGroupByName", ArgText(name));
    if (!group) return call.Return(E_POINTER);
    *group = nullptr;
    if (call.Faulted()) return call.Fault();
    long id = model_->GroupIdByName(TextOf(name));
    if (id == 0) return call.Return(kNotFound);
    return call.Return(CreateGroupObject(model_, log_, id, group));
}

STDMETHODIMP VaultObject::GetUserNames(SAFEARRAY** names) {
    LoggedCall call(*log_, L"IVdxUserMgr::GetUserNames", L"");
    if (!names) return call.Return(E_POINTER);
    *names = nullptr;
    if (call.Faulted()) return call.Fault();
    std::vector<std::wstring> texts;
    // Users() returns a copy that lives for the whole loop, so the model is not locked while the
    // array is built. The names come in id order.
    for (const VaultUser& user : model_->Users()) texts.push_back(user.name);
    return call.Return(NameVector(texts, names));
}

STDMETHODIMP VaultObject::GetGroupNames(SAFEARRAY** names) {
    LoggedCall call(*log_, L"IVdxUserMgr::GetGroupNames", L"");
    if (!names) return call.Return(E_POINTER);
    *names = nullptr;
    if (call.Faulted()) return call.Fault();
    std::vector<std::wstring> texts;
    for (const VaultGroup& group : model_->Groups()) texts.push_back(group.name);
    return call.Return(NameVector(texts, names));
}

STDMETHODIMP VaultObject::SendUserMessage(SAFEARRAY** userIds, BSTR subject, BSTR message, long fileId,
                                          long folderId) {
    LoggedCall call(*log_, L"IVdxUserMgr::SendUserMessage",
                    JoinArgs({IdsText(userIds), ArgText(subject), ArgText(message), ArgNumber(fileId),
                              ArgNumber(folderId)}));
    // There is no output pointer to check or clear here, so the fault check follows the log entry
    // directly.
    if (call.Faulted()) return call.Fault();
    VaultMessage sent{{}, TextOf(subject), TextOf(message), fileId, folderId};
    HRESULT hr = ReadIds(userIds, &sent.recipientIds);
    if (FAILED(hr)) return call.Return(hr);
    // The model refuses an empty recipient list with E_INVALIDARG and an unknown recipient with
    // kNotFound. In both cases nothing is delivered, not even to the recipients it does know.
    return call.Return(model_->DeliverMessage(sent));
}

}  // namespace standin
