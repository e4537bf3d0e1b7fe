#include "Dispatch.h"

namespace ferncad::vba {

namespace {

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L""; }

long VbaNumberOf(HRESULT hr) {
    switch (hr) {
        case DISP_E_MEMBERNOTFOUND: case DISP_E_UNKNOWNNAME: return 438;
        case DISP_E_TYPEMISMATCH: return 13;
        case DISP_E_BADPARAMCOUNT: return 450;
        case DISP_E_PARAMNOTOPTIONAL: return 449;
        case DISP_E_OVERFLOW: return 6;
        case DISP_E_BADINDEX: return 9;
        case DISP_E_DIVBYZERO: return 11;
        default: return 0;
    }
}

[[noreturn]] void RaiseFailure(HRESULT hr, EXCEPINFO& exception) {
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        _bstr_t source(exception.bstrSource, false);
        _bstr_t help(exception.bstrHelpFile, false);
        _bstr_t description(exception.bstrDescription, false);
        long number = exception.wCode ? exception.wCode : static_cast<long>(exception.scode);
        std::wstring text = Text(description.GetBSTR());
        if (text.empty()) text = VbaNumberOf(number) ? ErrorDescription(VbaNumberOf(number)) : L"Automation error";
        if (long vba = VbaNumberOf(number)) number = vba;
        throw RuntimeError{number, text, 0};
    }
    if (long vba = VbaNumberOf(hr)) Raise(vba);
    std::wstring text = L"Automation error";
    ErrorInfoPtr info;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) {
            _bstr_t owned(description, false);
            if (!Text(owned.GetBSTR()).empty()) text = Text(owned.GetBSTR());
        }
    }
    throw RuntimeError{static_cast<long>(hr), text, 0};
}

DISPID IdOf(IDispatch* object, const std::wstring& name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) Raise(438);
    return id;
}

_variant_t InvokeRaw(IDispatch* object, DISPID id, WORD flags, std::vector<_variant_t>& reversed, bool put) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reinterpret_cast<VARIANTARG*>(reversed.data()), put ? &named : nullptr,
                      static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    _variant_t result;
    EXCEPINFO exception{};
    UINT argumentError = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &result, &exception,
                                &argumentError);
    if (FAILED(hr)) RaiseFailure(hr, exception);
    return result;
}

}  // namespace

_variant_t DispatchCall(IDispatch* object, const std::wstring& name, WORD flags, std::vector<_variant_t> args) {
    return DispatchCall(object, IdOf(object, name), flags, std::move(args));
}

_variant_t DispatchCall(IDispatch* object, DISPID id, WORD flags, std::vector<_variant_t> args) {
    std::vector<_variant_t> reversed(args.rbegin(), args.rend());
    _variant_t result = InvokeRaw(object, id, flags, reversed, false);
    // Results by reference are read once.
    if (V_VT(&result) & VT_BYREF) {
        _variant_t plain;
        VariantCopyInd(&plain, &result);
        return plain;
    }
    return result;
}

void DispatchPut(IDispatch* object, const std::wstring& name, WORD flags, std::vector<_variant_t> args, const _variant_t& value) {
    DispatchPut(object, IdOf(object, name), flags, std::move(args), value);
}

void DispatchPut(IDispatch* object, DISPID id, WORD flags, std::vector<_variant_t> args, const _variant_t& value) {
    std::vector<_variant_t> reversed;
    reversed.push_back(value);
    reversed.insert(reversed.end(), args.rbegin(), args.rend());
    InvokeRaw(object, id, flags, reversed, true);
}

std::vector<_variant_t> Enumerate(IDispatch* object) {
    _variant_t enumerator = DispatchCall(object, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
    if (V_VT(&enumerator) != VT_UNKNOWN && V_VT(&enumerator) != VT_DISPATCH) Raise(438);
    EnumVariantPtr items;
    if (!V_UNKNOWN(&enumerator) ||
        FAILED(V_UNKNOWN(&enumerator)->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))))
        Raise(438);
    std::vector<_variant_t> out;
    for (;;) {
        _variant_t item;
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || fetched == 0) break;
        out.push_back(item);
    }
    return out;
}

_variant_t CreateObjectByProgId(const std::wstring& progId) {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) Raise(429);
    _variant_t out;
    V_VT(&out) = VT_DISPATCH;
    V_DISPATCH(&out) = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&V_DISPATCH(&out)))))
        Raise(429);
    return out;
}

LONG_PTR CallNative(void* function, const std::vector<LONG_PTR>& a) {
    using F0 = LONG_PTR(WINAPI*)();
    using F1 = LONG_PTR(WINAPI*)(LONG_PTR);
    using F2 = LONG_PTR(WINAPI*)(LONG_PTR, LONG_PTR);
    using F3 = LONG_PTR(WINAPI*)(LONG_PTR, LONG_PTR, LONG_PTR);
    using F4 = LONG_PTR(WINAPI*)(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR);
    switch (a.size()) {
        case 0: return reinterpret_cast<F0>(function)();
        case 1: return reinterpret_cast<F1>(function)(a[0]);
        case 2: return reinterpret_cast<F2>(function)(a[0], a[1]);
        case 3: return reinterpret_cast<F3>(function)(a[0], a[1], a[2]);
        case 4: return reinterpret_cast<F4>(function)(a[0], a[1], a[2], a[3]);
        default: Raise(5);
    }
}

}  // namespace ferncad::vba
