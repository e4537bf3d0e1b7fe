/*
 * Lists serial generators and draws values from them for two COM objects, which both forward to
 * the same two free functions with their own model_ and log_. Those functions open a LoggedCall,
 * check and clear the out pointer, let a configured fault end the call, and only then turn to the
 * model. A drawn value is handed out as a SerialValueObject that keeps its own text.
 */
#include "SerialObjects.h"

#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VaultObjects.h"

namespace standin {

namespace {

// Takes the length from the BSTR itself, so embedded NULs survive; a null BSTR becomes an empty
// string.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

HRESULT NameVector(const std::vector<std::wstring>& names, SAFEARRAY** out) {
    // The owner destroys the partly filled array if an element cannot be stored. No names give an
    // array of zero elements, not a null pointer.
    SafeArrayOwner array(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size())));
    if (!array.get()) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        _bstr_t name(names[i].c_str());
        // SafeArrayPutElement stores a copy of the string, so name can free its own at the end of
        // each pass.
        HRESULT hr = SafeArrayPutElement(array.get(), &i, static_cast<BSTR>(name));
        if (FAILED(hr)) return hr;
    }
    *out = array.Detach();
    return S_OK;
}

HRESULT ReportUnknownGenerator(const std::wstring& name) {
    std::wstring text = L"There is no serial number generator named \"" + name + L"\".";
    return AtlReportError(GUID_NULL, text.c_str(), IID_IVdxSerialNumbers, kVdxUnknownSerialGenerator);
}

HRESULT SupportsErrorInfo(REFIID iid) {
    return InlineIsEqualGUID(iid, IID_IVdxSerialNumbers) ? S_OK : S_FALSE;
}

}  // namespace

HRESULT SerialGeneratorNames(const std::shared_ptr<VaultModel>& model, const std::shared_ptr<CallLog>& log,
                             SAFEARRAY** names) {
    LoggedCall call(*log, L"IVdxSerialNumbers::GetGeneratorNames", L"");
    if (!names) return call.Return(E_POINTER);
    *names = nullptr;
    // A fault ends the call after the out pointer is cleared, so the caller finds null there and
    // not an old value.
    if (call.Faulted()) return call.Fault();
    return call.Return(NameVector(model->SerialGeneratorNames(), names));
}

HRESULT NextSerialValue(const std::shared_ptr<VaultModel>& model, const std::shared_ptr<CallLog>& log,
                        BSTR generator, IVdxSerialValue** value) {
    LoggedCall call(*log, L"IVdxSerialNumbers::GetNextValue", ArgText(generator));
    if (!value) return call.Return(E_POINTER);
    *value = nullptr;
    if (call.Faulted()) return call.Fault();
    // A null name skips the model and counts as unknown, while an empty but non-null BSTR is
    // looked up like other names.
    std::optional<std::wstring> drawn = generator ? model->DrawSerialValue(TextOf(generator)) : std::nullopt;
    if (!drawn) return call.Return(ReportUnknownGenerator(TextOf(generator)));
    return call.Return(MakeObject<SerialValueObject>(value, log, *drawn));
}

HRESULT CreateSerialNumbersObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log,
                                  IUnknown** out) {
    // SerialNumbersObject inherits IUnknown through two interfaces, so a direct cast to IUnknown
    // would be ambiguous. Going through IVdxSerialNumbers picks one, and made stays null if
    // creation fails.
    IVdxSerialNumbers* made = nullptr;
    HRESULT hr = MakeObject<SerialNumbersObject>(&made, std::move(model), std::move(log));
    if (out) *out = made;
    return hr;
}

// ---- value

void SerialValueObject::Init(std::shared_ptr<CallLog> log, std::wstring text) {
    // Must run before GetText, which dereferences log_ without a check; MakeObject calls it before
    // handing the object out.
    log_ = std::move(log);
    text_ = std::move(text);
}

STDMETHODIMP SerialValueObject::GetText(BSTR* text) {
    LoggedCall call(*log_, L"IVdxSerialValue::GetText", text_);
    if (!text) return call.Return(E_POINTER);
    *text = nullptr;
    if (call.Faulted()) return call.Fault();
    // Each call allocates a new BSTR, which the caller has to free.
    return call.Return(CopyText(text_, text));
}

// ---- the utility

void SerialNumbersObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log) {
    model_ = std::move(model);
    log_ = std::move(log);
}

STDMETHODIMP SerialNumbersObject::GetGeneratorNames(SAFEARRAY** names) {
    return SerialGeneratorNames(model_, log_, names);
}

// The unnamed parameters are ignored; the generator's name alone decides which value is drawn.
STDMETHODIMP SerialNumbersObject::GetNextValue(BSTR generator, long, BSTR, long, long, long, long,
                                               IVdxSerialValue** value) {
    return NextSerialValue(model_, log_, generator, value);
}

STDMETHODIMP SerialNumbersObject::InterfaceSupportsErrorInfo(REFIID iid) { return SupportsErrorInfo(iid); }

// ---- the vault object's service

STDMETHODIMP VaultObject::GetGeneratorNames(SAFEARRAY** names) {
    return SerialGeneratorNames(model_, log_, names);
}

STDMETHODIMP VaultObject::GetNextValue(BSTR generator, long, BSTR, long, long, long, long,
                                       IVdxSerialValue** value) {
    return NextSerialValue(model_, log_, generator, value);
}

STDMETHODIMP VaultObject::InterfaceSupportsErrorInfo(REFIID iid) { return SupportsErrorInfo(iid); }

}  // namespace standin
