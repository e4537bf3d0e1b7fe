/*
 * Implements two COM objects, task properties and a task instance, as thin fronts over state they
 * hold through shared pointers. Apart from SetStatus, which reads its results first, the interface
 * methods keep one order: open a LoggedCall with the arguments, refuse a null out pointer and
 * clear what it points to, stop with call.Fault() when the call is faulted, check the input, then
 * read or change the state. The helpers in front translate between COM data and the state's own
 * types: optional values to VARIANTs, record arrays to vectors and back.
 */
#include "TaskObjects.h"

#include "ComPtr.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "VdxRecords.h"

namespace standin {

namespace {

// Keeps null apart from a text of no characters, which Text below treats alike. Both take the
// length from the BSTR, so embedded nulls survive.
std::optional<std::wstring> OptionalText(BSTR text) {
    if (!text) return std::nullopt;
    return std::wstring(text, SysStringLen(text));
}

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Answers a found value (S_OK) or VT_EMPTY and S_FALSE for an absent one.
HRESULT AnswerValue(const std::optional<_variant_t>& found, VARIANT* value) {
    // The value is left alone here: the callers have already set it to VT_EMPTY with VariantInit,
    // which VariantCopy also needs, as it clears its target first. S_FALSE is a success code, so
    // SUCCEEDED does not tell an absent value from a found one.
    if (!found) return S_FALSE;
    return VariantCopy(value, const_cast<_variant_t*>(&*found));
}

// The records of a SAFEARRAY(Record) in order; a null array is an empty list.
template <class Record, class Entry, class Convert>
HRESULT ReadRecords(SAFEARRAY* array, std::vector<Entry>* entries, Convert convert) {
    // The list is emptied first, so a refused array leaves no entries of an earlier read.
    // `convert` must copy texts out of the record, because the callers free the array when they
    // return.
    entries->clear();
    if (!array) return S_OK;
    ULONG count = 0;
    HRESULT hr = RecordVectorLength(array, sizeof(Record), &count);
    if (FAILED(hr)) return hr;
    SafeArrayData data(array);
    if (FAILED(data.Result())) return data.Result();
    for (ULONG i = 0; i < count; ++i) entries->push_back(convert(data.As<Record>()[i]));
    return S_OK;
}

// The client reads the result files of a status from a VARIANT whose type field is VT_ARRAY
// alone: the array says itself that it holds records (FADF_RECORD) and of which type (its
// record info). An empty VARIANT carries none; anything else is refused, as the client cannot
// read it.
HRESULT ReadResultFiles(const VARIANT& results, std::vector<VdxResultFile>* files) {
    files->clear();
    if (V_VT(&results) == VT_EMPTY) return S_OK;
    // VT_ARRAY must stand alone: the usual VT_ARRAY | VT_RECORD, 0x2000 | 0x24 = 0x2024, is
    // refused, and so is a null array.
    if (V_VT(&results) != VT_ARRAY || !V_ARRAY(&results)) return E_INVALIDARG;
    SAFEARRAY* array = V_ARRAY(&results);
    VARTYPE type = VT_EMPTY;
    ComPtr<IRecordInfo> info;
    GUID record = GUID_NULL;
    // Each test relies on the one before it: the record info is asked for only once the element
    // type is VT_RECORD, and its GUID only once there is an info. Records of another type are
    // refused before they could be read as VdxResultFile.
    if (FAILED(SafeArrayGetVartype(array, &type)) || type != VT_RECORD || FAILED(SafeArrayGetRecordInfo(array, &info)) ||
        !info || FAILED(info->GetGuid(&record)) || record != vdx::kRecordVdxResultFile)
        return E_INVALIDARG;
    return ReadRecordVector(array, files);
}

// The result files as the call log shows them: each {file id, kind, folder id, version}.
std::wstring ArgResultFiles(const VARIANT& results, HRESULT read, const std::vector<VdxResultFile>& files) {
    // A file with id 12, kind 1, folder 3 and version 2 gives `(result files {12 1 3 2})`, an
    // empty array `(result files)`. An empty VARIANT, or one that could not be read, is logged as
    // a plain VARIANT.
    if (V_VT(&results) != VT_ARRAY || FAILED(read)) return ArgVariant(results);
    std::wstring text = L"(result files";
    for (const VdxResultFile& file : files)
        text += L" {" + std::to_wstring(file.fileId) + L" " + std::to_wstring(file.kind) + L" " +
                std::to_wstring(file.folderId) + L" " + std::to_wstring(file.version) + L"}";
    return text + L")";
}

HRESULT WriteMenuCmds(const std::vector<MenuCmd>& cmds, SAFEARRAY** out) {
    SafeArrayOwner array;
    HRESULT hr = CreateRecordVector(vdx::kRecordMenuCmdRecord, static_cast<ULONG>(cmds.size()), &array);
    if (FAILED(hr)) return hr;
    {
        // Declared after the array and inside a block of its own, so this object is gone before
        // the array is freed on a failure or detached on success.
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return data.Result();
        MenuCmdRecord* records = data.As<MenuCmdRecord>();
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            records[i].cmdId = cmds[i].cmdId;
            records[i].flags = cmds[i].flags;
            // The array owns what is written into it, so a failure part-way frees it all.
            hr = CopyText(cmds[i].menuText, &records[i].menuText);
            if (SUCCEEDED(hr)) hr = CopyText(cmds[i].statusText, &records[i].statusText);
            if (FAILED(hr)) return hr;
        }
    }
    *out = array.Detach();
    return S_OK;
}

}  // namespace

HRESULT CreateTaskPropertiesObject(std::shared_ptr<TaskPropertiesState> state, std::shared_ptr<CallLog> log,
                                   IVdxTaskProperties** out) {
    return MakeObject<TaskPropertiesObject>(out, std::move(state), std::move(log));
}

HRESULT CreateTaskInstanceObject(std::shared_ptr<TaskInstanceState> state, std::shared_ptr<CallLog> log,
                                 IVdxTaskInstance** out) {
    return MakeObject<TaskInstanceObject>(out, std::move(state), std::move(log));
}

// ---- task properties

void TaskPropertiesObject::Init(std::shared_ptr<TaskPropertiesState> state, std::shared_ptr<CallLog> log) {
    // Must run before any other method, with a state and a log that are not null: the methods use
    // both unchecked.
    state_ = std::move(state);
    log_ = std::move(log);
}

STDMETHODIMP TaskPropertiesObject::GetValue(BSTR name, VARIANT* value) {
    LoggedCall call(*log_, L"IVdxTaskProperties::GetValue", ArgText(name));
    if (!value) return call.Return(E_POINTER);
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    // Null is refused, while an empty name is looked up; SetValue refuses both, so nothing can be
    // stored under an empty name through it.
    if (!name) return call.Return(E_INVALIDARG);
    return call.Return(AnswerValue(state_->Value(Text(name)), value));
}

STDMETHODIMP TaskPropertiesObject::SetValue(BSTR name, VARIANT value) {
    LoggedCall call(*log_, L"IVdxTaskProperties::SetValue", JoinArgs({ArgText(name), ArgVariant(value)}));
    if (call.Faulted()) return call.Fault();
    if (!name || !*name) return call.Return(E_INVALIDARG);
    state_->SetValue(Text(name), value);
    return call.Return(S_OK);
}

STDMETHODIMP TaskPropertiesObject::SetFlag(long flags) {
    LoggedCall call(*log_, L"IVdxTaskProperties::SetFlag", ArgNumber(flags));
    if (call.Faulted()) return call.Fault();
    state_->AddFlag(flags);
    return call.Return(S_OK);
}

STDMETHODIMP TaskPropertiesObject::SetSetupPages(SAFEARRAY** pages) {
    LoggedCall call(*log_, L"IVdxTaskProperties::SetSetupPages", L"");
    if (!pages) return call.Return(E_POINTER);
    SafeArrayOwner given(*pages);  // given away by the caller, whatever the result
    *pages = nullptr;
    if (call.Faulted()) return call.Fault();
    std::vector<SetupPage> list;
    // Of the add-in's object only its presence is kept, as a bool; the state holds no reference to
    // it. The title is copied out of the record.
    HRESULT hr = ReadRecords<PageRecord>(given.get(), &list, [](const PageRecord& record) {
        return SetupPage{Text(record.title), record.window, record.addIn != nullptr};
    });
    if (FAILED(hr)) return call.Return(hr);
    // Reached only when the whole array was read, so a refused one leaves the state as it was. A
    // null array gets here too, as an empty list.
    state_->AddPageList(std::move(list));
    return call.Return(S_OK);
}

STDMETHODIMP TaskPropertiesObject::GetMenuCmds(SAFEARRAY** cmds) {
    LoggedCall call(*log_, L"IVdxTaskProperties::GetMenuCmds", L"");
    if (!cmds) return call.Return(E_POINTER);
    *cmds = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(WriteMenuCmds(state_->MenuCmds(), cmds));
}

STDMETHODIMP TaskPropertiesObject::SetMenuCmds(SAFEARRAY** cmds) {
    LoggedCall call(*log_, L"IVdxTaskProperties::SetMenuCmds", L"");
    if (!cmds) return call.Return(E_POINTER);
    SafeArrayOwner given(*cmds);  // given away by the caller, whatever the result
    *cmds = nullptr;
    // Tested after the array was taken over: the caller's pointer is null even when the call is
    // faulted, and the array is freed here.
    if (call.Faulted()) return call.Fault();
    std::vector<MenuCmd> list;
    HRESULT hr = ReadRecords<MenuCmdRecord>(given.get(), &list, [](const MenuCmdRecord& record) {
        return MenuCmd{record.cmdId, Text(record.menuText), record.flags, Text(record.statusText)};
    });
    if (FAILED(hr)) return call.Return(hr);
    state_->SetMenuCmds(std::move(list));
    return call.Return(S_OK);
}

STDMETHODIMP TaskPropertiesObject::GetTaskText(BSTR* text) {
    LoggedCall call(*log_, L"IVdxTaskProperties::GetTaskText", L"");
    if (!text) return call.Return(E_POINTER);
    *text = nullptr;
    if (call.Faulted()) return call.Fault();
    *text = SysAllocString(state_->TaskText().c_str());
    return call.Return(*text ? S_OK : E_OUTOFMEMORY);
}

STDMETHODIMP TaskPropertiesObject::GetVariableEntry(long variableId, VARIANT* value) {
    LoggedCall call(*log_, L"IVdxTaskProperties::GetVariableEntry", ArgNumber(variableId));
    if (!value) return call.Return(E_POINTER);
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    return call.Return(AnswerValue(state_->VariableEntry(variableId), value));
}

STDMETHODIMP TaskPropertiesObject::SetVariableEntry(long variableId, VARIANT value) {
    LoggedCall call(*log_, L"IVdxTaskProperties::SetVariableEntry",
                    JoinArgs({ArgNumber(variableId), ArgVariant(value)}));
    if (call.Faulted()) return call.Fault();
    // Unlike a name, the id is not checked here: any number, zero and negative ones included, goes
    // to the state.
    state_->SetVariableEntry(variableId, value);
    return call.Return(S_OK);
}

// ---- task instance

void TaskInstanceObject::Init(std::shared_ptr<TaskInstanceState> state, std::shared_ptr<CallLog> log) {
    state_ = std::move(state);
    log_ = std::move(log);
}

STDMETHODIMP TaskInstanceObject::GetValue(BSTR name, VARIANT* value) {
    LoggedCall call(*log_, L"IVdxTaskInstance::GetValue", ArgText(name));
    if (!value) return call.Return(E_POINTER);
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    if (!name) return call.Return(E_INVALIDARG);
    return call.Return(AnswerValue(state_->Value(Text(name)), value));
}

STDMETHODIMP TaskInstanceObject::SetValue(BSTR name, VARIANT value) {
    LoggedCall call(*log_, L"IVdxTaskInstance::SetValue", JoinArgs({ArgText(name), ArgVariant(value)}));
    if (call.Faulted()) return call.Fault();
    if (!name || !*name) return call.Return(E_INVALIDARG);
    state_->SetValue(Text(name), value);
    return call.Return(S_OK);
}

STDMETHODIMP TaskInstanceObject::GetVariable(BSTR name, long number, VARIANT* value) {
    LoggedCall call(*log_, L"IVdxTaskInstance::GetVariable", JoinArgs({ArgText(name), ArgNumber(number)}));
    if (!value) return call.Return(E_POINTER);
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    // The name decides when it is not null, even an empty one, and the number is then ignored:
    // null with 3 looks up number 3, "Size" with 3 looks up "Size".
    auto found = name ? state_->VariableByName(Text(name)) : state_->VariableByNumber(number);
    return call.Return(AnswerValue(found, value));
}

STDMETHODIMP TaskInstanceObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxTaskInstance::GetName", L"");
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(state_->Name(), name));
}

STDMETHODIMP TaskInstanceObject::GetGuid(BSTR* guid) {
    LoggedCall call(*log_, L"IVdxTaskInstance::GetGuid", L"");
    if (!guid) return call.Return(E_POINTER);
    *guid = nullptr;
    if (call.Faulted()) return call.Fault();
    return call.Return(CopyText(state_->Guid(), guid));
}

STDMETHODIMP TaskInstanceObject::SetProgressRange(long count, long reserved, BSTR text) {
    LoggedCall call(*log_, L"IVdxTaskInstance::SetProgressRange",
                    JoinArgs({ArgNumber(count), ArgNumber(reserved), ArgText(text)}));
    if (call.Faulted()) return call.Fault();
    // The numbers go to the state as given, with no check of their range, and a null text stays
    // distinct from an empty one.
    state_->AddProgress({ProgressCall::Kind::Range, count, reserved, OptionalText(text)});
    return call.Return(S_OK);
}

STDMETHODIMP TaskInstanceObject::SetProgressPos(long position, BSTR text) {
    LoggedCall call(*log_, L"IVdxTaskInstance::SetProgressPos",
                    JoinArgs({ArgNumber(position), ArgText(text)}));
    if (call.Faulted()) return call.Fault();
    // One record type serves both progress methods; a position has no reserved value, so 0 fills
    // that field.
    state_->AddProgress({ProgressCall::Kind::Position, position, 0, OptionalText(text)});
    return call.Return(S_OK);
}

STDMETHODIMP TaskInstanceObject::GetStatus(long* status) {
    LoggedCall call(*log_, L"IVdxTaskInstance::GetStatus", L"");
    if (!status) return call.Return(E_POINTER);
    *status = 0;
    // The caller finds 0 in the status when the call is faulted.
    if (call.Faulted()) return call.Fault();
    *status = state_->Status();
    return call.Return(S_OK);
}

STDMETHODIMP TaskInstanceObject::SetStatus(long status, HRESULT result, BSTR message, VARIANT results,
                                           long reserved) {
    // The VARIANT stays the caller's: it is only read here.
    std::vector<VdxResultFile> files;
    // Read before the LoggedCall is made, because the log entry lists the files. The outcome waits
    // in `read` and is answered only after the fault test, so a fault takes precedence over
    // unreadable results.
    const HRESULT read = ReadResultFiles(results, &files);
    LoggedCall call(*log_, L"IVdxTaskInstance::SetStatus",
                    JoinArgs({ArgNumber(status), ArgHresult(result), ArgText(message),
                              ArgResultFiles(results, read, files), ArgNumber(reserved)}));
    if (call.Faulted()) return call.Fault();
    if (FAILED(read)) return call.Return(read);
    state_->AddStatusCall({status, result, OptionalText(message), std::move(files), reserved});
    return call.Return(S_OK);
}

}  // namespace standin
