/*
 * Answers the client's calls on card variables and reads the variables of one file version, all
 * from the shared VaultModel. A variable reader turns the requested version into a number, makes
 * one variable object for each variable with a value in it, and binds these objects to the file
 * and that number. A variable object later fetches its definition or value from the model when
 * asked. Methods log first, then refuse null outputs, clear them, let a configured fault answer,
 * and do the work last.
 */
#include "VariableObjects.h"

#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VaultObjects.h"

namespace standin {

namespace {

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The variable objects of a version, as VT_UNKNOWN elements.
HRESULT MakeVariableArray(const std::shared_ptr<VaultModel>& model, const std::shared_ptr<CallLog>& log,
                          long fileId, long version, SafeArrayOwner* array) {
    // An unknown file or version gives no ids here, and so an empty array rather than an error;
    // ReadVersion resolves the version beforehand.
    std::vector<long> ids = model->VariablesWithValues(fileId, version);
    SAFEARRAY* made = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(ids.size()));
    if (!made) return E_OUTOFMEMORY;
    *array->put() = made;
    // The owner already holds the array, so the early returns in this loop need no clean-up of
    // their own.
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
        ComPtr<IVdxVariable> variable;
        HRESULT hr = CreateVariableObject(model, log, ids[i], fileId, version, &variable);
        if (FAILED(hr)) return hr;
        // The array elements are VARIANTs holding IUnknown pointers. SafeArrayPutElement copies
        // the VARIANT and takes its own reference, so the object outlives the local pointer and
        // element, which drop theirs at the end of the round.
        _variant_t element(static_cast<IUnknown*>(variable.GetInterfacePtr()));
        hr = SafeArrayPutElement(array->get(), &i, &element);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT CreateVariableObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long variableId,
                             long fileId, long version, IVdxVariable** out) {
    return MakeObject<VariableObject>(out, std::move(model), std::move(log), variableId, fileId, version);
}

HRESULT CreateVariableReaderObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                   long fileId, IVdxVariableReader** out) {
    return MakeObject<VariableReaderObject>(out, std::move(model), std::move(log), fileId);
}

// ---- variable

void VariableObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long variableId,
                          long fileId, long version) {
    model_ = std::move(model);
    log_ = std::move(log);
    variableId_ = variableId;
    fileId_ = fileId;
    version_ = version;
}

// Answers from the object's own id without asking the model, so it works even for an id that
// GetName answers with kVdxUnknownVariable.
STDMETHODIMP VariableObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxVariable::GetId", ArgNumber(variableId_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = variableId_;
    return call.Return(S_OK);
}

STDMETHODIMP VariableObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxVariable::GetName", ArgNumber(variableId_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    auto variable = model_->Variable(variableId_);
    if (!variable) return call.Return(kVdxUnknownVariable);
    return call.Return(CopyText(variable->name, name));
}

STDMETHODIMP VariableObject::GetType(long* type) {
    LoggedCall call(*log_, L"IVdxVariable::GetType", ArgNumber(variableId_));
    if (!type) return call.Return(E_POINTER);
    *type = 0;
    if (call.Faulted()) return call.Fault();
    auto variable = model_->Variable(variableId_);
    if (!variable) return call.Return(kVdxUnknownVariable);
    *type = variable->type;
    return call.Return(S_OK);
}

STDMETHODIMP VariableObject::GetFlags(long* flags) {
    LoggedCall call(*log_, L"IVdxVariable::GetFlags", ArgNumber(variableId_));
    if (!flags) return call.Return(E_POINTER);
    *flags = 0;
    if (call.Faulted()) return call.Fault();
    auto variable = model_->Variable(variableId_);
    if (!variable) return call.Return(kVdxUnknownVariable);
    *flags = variable->flags;
    return call.Return(S_OK);
}

STDMETHODIMP VariableObject::GetValue(BSTR configuration, VARIANT* value) {
    LoggedCall call(
        *log_, L"IVdxVariable::GetValue",
        JoinArgs({ArgNumber(variableId_), ArgNumber(fileId_), ArgNumber(version_), ArgText(configuration)}));
    if (!value) return call.Return(E_POINTER);
    // VariantInit, not VariantClear: the caller's VARIANT is an output that may hold garbage, and
    // clearing would try to free it.
    VariantInit(value);
    if (call.Faulted()) return call.Fault();
    // File id 0 marks a variable bound to no version, which has a definition but no value to read.
    if (fileId_ == 0) return call.Return(E_UNEXPECTED);
    auto found = model_->CardValueById(fileId_, version_, variableId_, Text(configuration));
    // No value in this configuration is S_FALSE with an empty VARIANT. The model does not fall
    // back to the value of another configuration.
    if (!found) return call.Return(S_FALSE);
    // VariantCopy duplicates strings and adds references, so the caller owns the result and frees
    // it with VariantClear.
    return call.Return(VariantCopy(value, &*found));
}

// ---- variable reader

void VariableReaderObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                long fileId) {
    model_ = std::move(model);
    log_ = std::move(log);
    fileId_ = fileId;
}

STDMETHODIMP VariableReaderObject::ReadVersion(VARIANT version, long folderId, SAFEARRAY** variables,
                                               SAFEARRAY** other, VdxVersionInfo* info) {
    LoggedCall call(*log_, L"IVdxVariableReader::ReadVersion",
                    JoinArgs({ArgNumber(fileId_), ArgVariant(version), ArgNumber(folderId)}));
    if (!variables || !other || !info) return call.Return(E_POINTER);
    *variables = nullptr;
    *other = nullptr;
    *info = VdxVersionInfo{};
    if (call.Faulted()) return call.Fault();
    // The version is resolved once and the number used for all reads below, so values, revision
    // and state belong to the same version even if another is added meanwhile.
    long number = 0;
    HRESULT hr = ResolveVersion(*model_, fileId_, version, &number);
    if (FAILED(hr)) return call.Return(hr);
    SafeArrayOwner values;
    hr = MakeVariableArray(model_, log_, fileId_, number, &values);
    if (FAILED(hr)) return call.Return(hr);
    SafeArrayOwner folderValues(SafeArrayCreateVector(VT_VARIANT, 0, 0));
    if (!folderValues.get()) return call.Return(E_OUTOFMEMORY);
    // Both texts are first held in locals. The outputs are filled after the last step that can
    // fail, so an error leaves null arrays and a blank info, with nothing for the caller to free.
    _bstr_t revision, state;
    hr = CopyText(model_->Revision(fileId_, number), revision.GetAddress());
    if (SUCCEEDED(hr)) hr = CopyText(model_->WorkflowState(fileId_, number), state.GetAddress());
    if (FAILED(hr)) return call.Return(hr);
    info->fileId = fileId_;
    info->version = number;
    // Detach hands the strings over to the caller, who has to free them along with the two arrays.
    info->revision = revision.Detach();
    info->state = state.Detach();
    *variables = values.Detach();
    *other = folderValues.Detach();
    return call.Return(S_OK);
}

}  // namespace standin
