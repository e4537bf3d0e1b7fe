// Dispatch event sinks of our kit: an object that receives the events of a dispinterface that
// another object fires through its connection point.
//
// A class derives from IDispEventImpl<id, Class, &DIID_x, &LIBID_y, major, minor> once per event
// interface it listens to (each base with its own id), lists its handlers between
// BEGIN_SINK_MAP(Class) and END_SINK_MAP() as SINK_ENTRY_EX(id, DIID_x, dispid, Handler), and
// connects each base to its source with DispEventAdvise(source) and DispEventUnadvise(source).
// Handlers are ordinary member functions returning HRESULT whose parameters follow the event's
// declaration (BSTR, long, VARIANT_BOOL, double, IDispatch*, VARIANT*, ...). What a handler
// throws never reaches the source: Invoke answers it with an HRESULT, which the sink class may
// choose (atl_detail::AnswerEventException).
//
// The source calls Invoke on the base it advised. The base finds the map entry of its id and the
// event's DISPID (an event without an entry is answered S_OK and ignored), reads the event's
// parameter types from the registered type library in the version the base holds, converts the
// arguments to them and calls the handler. The version starts as the template's and may be set
// at run time (SetTypeLibraryVersion), for a source whose installed library has another version.
// Set the version with SetTypeLibraryVersion rather than through the m_w...VerNum fields, so that
// the type information follows.
//
// A sink base is not reference counted: AddRef and Release answer 1, so the object that derives
// from it must outlive its connections. Unadvising, and the base's end, let go of the stubs through
// which sources in other processes reach it.
#pragma once

#include <ocidl.h>
#include <olectl.h>

#include <new>
#include <type_traits>

#include "atlcom.h"

// The cookie of a sink base that is not advised.
constexpr DWORD kDispEventUnadvised = 0xFEFEFEFE;

// The most parameters an event handler may take.
constexpr SHORT _ATL_MAX_VARTYPES = 8;

// How one event is called, from its description in the type library.
struct _ATL_FUNC_INFO {
    CALLCONV cc;
    VARTYPE vtReturn;
    SHORT nParams;
    VARTYPE pVarTypes[_ATL_MAX_VARTYPES];
};

// One line of a sink map; the map ends with a null piid. `pfn` converts the arguments for the
// handler and calls it.
template <class T>
struct _ATL_EVENT_ENTRY {
    UINT nControlID;
    const IID* piid;
    DISPID dispid;
    HRESULT (*pfn)(T* sink, DISPPARAMS* params, const _ATL_FUNC_INFO& info);
};

namespace atl_detail {

using ConnectionPointContainerPtr =
    _com_ptr_t<_com_IIID<IConnectionPointContainer, &IID_IConnectionPointContainer>>;
using ConnectionPointPtr = _com_ptr_t<_com_IIID<IConnectionPoint, &IID_IConnectionPoint>>;

// The connection point of `events` on `source`.
inline HRESULT FindEventPoint(IUnknown* source, const IID& events, ConnectionPointPtr& point) {
    if (!source) return E_INVALIDARG;
    ConnectionPointContainerPtr container;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(events, &point);
    return hr;
}

// A VARIANT that clears itself.
class ScopedVariant {
  public:
    ScopedVariant() { VariantInit(&value); }
    ~ScopedVariant() { VariantClear(&value); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT value;
};

// How a handler's parameter type is read from an argument of the event's own type `vt`.
template <class Arg>
struct EventArg;

#define ATL_EVENT_ARG(type, variantType, member)                              \
    template <>                                                               \
    struct EventArg<type> {                                                   \
        static bool Fits(VARTYPE vt) { return vt == (variantType); }          \
        static type From(VARIANT& argument) { return V_##member(&argument); } \
    };
ATL_EVENT_ARG(BSTR, VT_BSTR, BSTR)
ATL_EVENT_ARG(long, VT_I4, I4)
ATL_EVENT_ARG(double, VT_R8, R8)
ATL_EVENT_ARG(float, VT_R4, R4)
ATL_EVENT_ARG(IDispatch*, VT_DISPATCH, DISPATCH)
ATL_EVENT_ARG(IUnknown*, VT_UNKNOWN, UNKNOWN)
ATL_EVENT_ARG(BSTR*, VT_BSTR | VT_BYREF, BSTRREF)
ATL_EVENT_ARG(long*, VT_I4 | VT_BYREF, I4REF)
ATL_EVENT_ARG(VARIANT_BOOL*, VT_BOOL | VT_BYREF, BOOLREF)
#undef ATL_EVENT_ARG

// VARIANT_BOOL is a short, so a handler that takes one reads VT_BOOL and VT_I2 alike.
template <>
struct EventArg<VARIANT_BOOL> {
    static bool Fits(VARTYPE vt) { return vt == VT_BOOL || vt == VT_I2; }
    static VARIANT_BOOL From(VARIANT& argument) { return V_I2(&argument); }
};

// A VARIANT parameter is the argument itself; a VARIANT* by reference is the caller's VARIANT.
template <>
struct EventArg<VARIANT*> {
    static bool Fits(VARTYPE vt) { return vt == VT_VARIANT || vt == (VT_VARIANT | VT_BYREF); }
    static VARIANT* From(VARIANT& argument) {
        return V_VT(&argument) == (VT_VARIANT | VT_BYREF) ? V_VARIANTREF(&argument) : &argument;
    }
};

// The event's arguments in declaration order, each converted to the type the type library
// gives it. By-reference arguments must arrive with exactly that type.
class EventArguments {
  public:
    HRESULT Convert(DISPPARAMS* params, const _ATL_FUNC_INFO& info) {
        if (info.nParams > _ATL_MAX_VARTYPES) return E_FAIL;
        const UINT count = params ? params->cArgs : 0;
        if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
        if (count != static_cast<UINT>(info.nParams)) return DISP_E_BADPARAMCOUNT;
        for (UINT i = 0; i < count; ++i) {
            VARIANT& source = params->rgvarg[count - 1 - i];  // the first argument comes last
            const VARTYPE vt = info.pVarTypes[i];
            HRESULT hr = S_OK;
            if (vt == VT_VARIANT)
                hr = VariantCopy(&m_values[i].value, &source);
            else if (vt & VT_BYREF)
                hr = V_VT(&source) == vt ? VariantCopy(&m_values[i].value, &source) : DISP_E_TYPEMISMATCH;
            else
                hr = VariantChangeType(&m_values[i].value, &source, 0, vt);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    VARIANT& operator[](size_t i) { return m_values[i].value; }

  private:
    ScopedVariant m_values[_ATL_MAX_VARTYPES];
};

// Calls `Handler`, a member of sink T or of one of its bases, with the event's arguments.
template <class T, auto Handler>
struct EventCall;

template <class T, class C, class... Args, HRESULT (C::*Handler)(Args...)>
struct EventCall<T, Handler> {
    static_assert(sizeof...(Args) <= _ATL_MAX_VARTYPES, "too many event parameters");

    static HRESULT Call(T* sink, DISPPARAMS* params, const _ATL_FUNC_INFO& info) {
        EventArguments arguments;
        HRESULT hr = arguments.Convert(params, info);
        if (FAILED(hr)) return hr;
        if (static_cast<size_t>(info.nParams) != sizeof...(Args)) return DISP_E_BADPARAMCOUNT;
        return Dispatch(sink, info, arguments, std::index_sequence_for<Args...>{});
    }

  private:
    template <size_t... I>
    static HRESULT Dispatch(T* sink, const _ATL_FUNC_INFO& info, EventArguments& arguments,
                            std::index_sequence<I...>) {
        (void)info;  // unused by a handler without parameters
        (void)arguments;
        if (!(EventArg<std::remove_cv_t<Args>>::Fits(info.pVarTypes[I]) && ...)) return DISP_E_TYPEMISMATCH;
        return (sink->*Handler)(EventArg<std::remove_cv_t<Args>>::From(arguments[I])...);
    }
};

// The answer of sink T's Invoke to the exception being handled; called inside a catch block.
// A sink class may give its own answer as `static HRESULT AnswerEventException() noexcept`;
// otherwise a _com_error answers its HRESULT, std::bad_alloc E_OUTOFMEMORY, anything else
// E_UNEXPECTED.
template <class T>
HRESULT AnswerEventException() noexcept {
    if constexpr (requires { T::AnswerEventException(); }) {
        static_assert(noexcept(T::AnswerEventException()), "a sink's answer must not throw");
        return T::AnswerEventException();
    } else {
        try {
            throw;
        } catch (const _com_error& error) {
            return error.Error();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }
}

// The variant type that describes a parameter of type `type` in `info`'s library.
inline VARTYPE ParameterType(ITypeInfo* info, const TYPEDESC& type) {
    if (type.vt == VT_PTR && type.lptdesc) {
        // A pointer to an interface travels as the interface itself.
        VARTYPE target = ParameterType(info, *type.lptdesc);
        return target == VT_DISPATCH || target == VT_UNKNOWN ? target
                                                             : static_cast<VARTYPE>(target | VT_BYREF);
    }
    if (type.vt != VT_USERDEFINED) return type.vt;
    atl_detail::TypeInfoPtr referenced;
    if (FAILED(info->GetRefTypeInfo(type.hreftype, &referenced))) return VT_USERDEFINED;
    TYPEATTR* attributes = nullptr;
    if (FAILED(referenced->GetTypeAttr(&attributes))) return VT_USERDEFINED;
    VARTYPE vt = VT_USERDEFINED;
    switch (attributes->typekind) {
        case TKIND_ENUM:
            vt = VT_I4;
            break;
        case TKIND_ALIAS:
            vt = ParameterType(referenced, attributes->tdescAlias);
            break;
        case TKIND_DISPATCH:
            vt = VT_DISPATCH;
            break;
        case TKIND_INTERFACE:
            vt = (attributes->wTypeFlags & TYPEFLAG_FDUAL) ? VT_DISPATCH : VT_UNKNOWN;
            break;
        default:
            break;
    }
    referenced->ReleaseTypeAttr(attributes);
    return vt;
}

// The calling information of event `dispid` of the dispinterface described by `events`.
inline HRESULT FuncInfoFromTypeInfo(ITypeInfo* events, DISPID dispid, _ATL_FUNC_INFO& info) {
    TYPEATTR* attributes = nullptr;
    HRESULT hr = events->GetTypeAttr(&attributes);
    if (FAILED(hr)) return hr;
    const UINT functions = attributes->cFuncs;
    events->ReleaseTypeAttr(attributes);
    for (UINT index = 0; index < functions; ++index) {
        FUNCDESC* function = nullptr;
        hr = events->GetFuncDesc(index, &function);
        if (FAILED(hr)) return hr;
        if (function->memid == dispid) {
            hr = function->cParams <= _ATL_MAX_VARTYPES ? S_OK : E_FAIL;
            if (SUCCEEDED(hr)) {
                info.cc = function->callconv;
                info.vtReturn = function->elemdescFunc.tdesc.vt;
                info.nParams = function->cParams;
                for (SHORT i = 0; i < function->cParams; ++i)
                    info.pVarTypes[i] = ParameterType(events, function->lprgelemdescParam[i].tdesc);
            }
            events->ReleaseFuncDesc(function);
            return hr;
        }
        events->ReleaseFuncDesc(function);
    }
    return DISP_E_MEMBERNOTFOUND;
}

// The type information of one event interface from the registered type library, loaded on first
// use in the version set last and loaded again after the version changed. Each sink base holds its
// own, so that none outlives the objects (and the apartment) that use it.
class RegTypeInfoHolder {
  public:
    RegTypeInfoHolder(const GUID& libid, const IID& iid, WORD major, WORD minor)
        : m_libid(libid), m_iid(iid), m_major(major), m_minor(minor) {}
    RegTypeInfoHolder(const RegTypeInfoHolder&) = delete;
    RegTypeInfoHolder& operator=(const RegTypeInfoHolder&) = delete;

    void SetVersion(WORD major, WORD minor) {
        m_lock.Lock();
        if (major != m_major || minor != m_minor) {
            m_major = major;
            m_minor = minor;
            m_info = nullptr;
        }
        m_lock.Unlock();
    }

    HRESULT GetTI(ITypeInfo** info) {
        if (!info) return E_POINTER;
        *info = nullptr;
        m_lock.Lock();
        HRESULT hr = S_OK;
        if (!m_info) {
            TypeLibPtr library;
            hr = LoadRegTypeLib(m_libid, m_major, m_minor, LOCALE_NEUTRAL, &library);
            if (SUCCEEDED(hr)) hr = library->GetTypeInfoOfGuid(m_iid, &m_info);
        }
        if (SUCCEEDED(hr)) *info = TypeInfoPtr(m_info).Detach();
        m_lock.Unlock();
        return hr;
    }

  private:
    const GUID m_libid;
    const IID m_iid;
    CComAutoDeleteCriticalSection m_lock;  // events of several apartments may arrive at once
    WORD m_major;
    WORD m_minor;
    TypeInfoPtr m_info;
};

}  // namespace atl_detail

template <UINT nID, class T, const IID* pdiid, const GUID* plibid, WORD wMajor = 0, WORD wMinor = 0>
class IDispEventImpl : public IDispatch {
  public:
    IDispEventImpl() = default;
    IDispEventImpl(const IDispEventImpl&) = delete;
    IDispEventImpl& operator=(const IDispEventImpl&) = delete;
    // A source in another process holds this base through a stub of our apartment; the stub must
    // not outlive the base, which it would call when the apartment ends.
    virtual ~IDispEventImpl() { CoDisconnectObject(static_cast<IDispatch*>(this), 0); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (InlineIsEqualGUID(iid, m_iid) || InlineIsEqualGUID(iid, IID_IUnknown) ||
            InlineIsEqualGUID(iid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return m_typeInfo.GetTI(info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* dispids) override {
        atl_detail::TypeInfoPtr info;
        HRESULT hr = m_typeInfo.GetTI(&info);
        return FAILED(hr) ? hr : info->GetIDsOfNames(names, count, dispids);
    }
    // The source may be another process: nothing that a handler (or the conversion of its
    // arguments) throws may reach it, so Invoke answers every exception with an HRESULT.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID lcid, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        if (result) VariantInit(result);
        try {
            return CallHandler(dispid, lcid, params);
        } catch (...) {
            return atl_detail::AnswerEventException<T>();
        }
    }

    // The calling information of event `dispid` from the registered type library in this base's
    // version.
    virtual HRESULT GetFuncInfoFromId(const IID& iid, DISPID dispid, LCID, _ATL_FUNC_INFO& info) {
        if (!InlineIsEqualGUID(iid, m_iid)) return E_INVALIDARG;
        atl_detail::TypeInfoPtr events;
        HRESULT hr = m_typeInfo.GetTI(&events);
        return FAILED(hr) ? hr : atl_detail::FuncInfoFromTypeInfo(events, dispid, info);
    }

    // Connects this base to the connection point of its event interface on `source`. The base
    // keeps the point until it unadvises: the cookie belongs to it, and a source in another
    // process is not asked for it a second time.
    HRESULT DispEventAdvise(IUnknown* source, const IID* piid = pdiid) {
        if (m_dwEventCookie != kDispEventUnadvised) return E_FAIL;
        atl_detail::ConnectionPointPtr point;
        HRESULT hr = atl_detail::FindEventPoint(source, *piid, point);
        DWORD cookie = 0;
        if (SUCCEEDED(hr)) hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
        if (FAILED(hr)) return hr;
        m_dwEventCookie = cookie;
        m_point = point;
        return hr;
    }

    // Disconnects this base from `source` through the point it advised; afterwards the base counts
    // as not advised, whatever the source answered. A source that went away (a process that
    // ended) cannot unadvise, so the stub through which it reached this base is let go of here as
    // well.
    HRESULT DispEventUnadvise(IUnknown* source, const IID* piid = pdiid) {
        atl_detail::ConnectionPointPtr point = m_point;
        m_point = nullptr;
        HRESULT hr = point ? S_OK : atl_detail::FindEventPoint(source, *piid, point);
        if (SUCCEEDED(hr)) hr = point->Unadvise(m_dwEventCookie);
        m_dwEventCookie = kDispEventUnadvised;
        CoDisconnectObject(static_cast<IDispatch*>(this), 0);
        return hr;
    }

    bool IsAdvised() const { return m_dwEventCookie != kDispEventUnadvised; }

    // The version of the type library that describes the events, for this base and its type
    // information.
    void SetTypeLibraryVersion(WORD major, WORD minor) {
        m_wMajorVerNum = major;
        m_wMinorVerNum = minor;
        m_typeInfo.SetVersion(major, minor);
    }

    GUID m_libid = *plibid;
    IID m_iid = *pdiid;
    WORD m_wMajorVerNum = wMajor;
    WORD m_wMinorVerNum = wMinor;
    DWORD m_dwEventCookie = kDispEventUnadvised;

  private:
    HRESULT CallHandler(DISPID dispid, LCID lcid, DISPPARAMS* params) {
        for (const _ATL_EVENT_ENTRY<T>* entry = T::_GetSinkMap(); entry->piid; ++entry) {
            if (entry->nControlID != nID || entry->dispid != dispid ||
                !InlineIsEqualGUID(*entry->piid, m_iid))
                continue;
            _ATL_FUNC_INFO info{};
            HRESULT hr = GetFuncInfoFromId(m_iid, dispid, lcid, info);
            return FAILED(hr) ? hr : entry->pfn(static_cast<T*>(this), params, info);
        }
        return S_OK;
    }

    atl_detail::RegTypeInfoHolder m_typeInfo{*plibid, *pdiid, wMajor, wMinor};
    atl_detail::ConnectionPointPtr m_point;  // the point advised, while advised
};

#define BEGIN_SINK_MAP(x)                             \
    using _atl_event_classtype = x;                   \
    static const _ATL_EVENT_ENTRY<x>* _GetSinkMap() { \
        static const _ATL_EVENT_ENTRY<x> entries[] = {
// Event `dispid` of interface `iid` on the base with id `id` calls member `fn`.
#define SINK_ENTRY_EX(id, iid, dispid, fn) \
    {id, &iid, dispid, &::atl_detail::EventCall<_atl_event_classtype, &_atl_event_classtype::fn>::Call},

#define END_SINK_MAP()         \
    { 0, nullptr, 0, nullptr } \
    }                          \
    ;                          \
    return entries;            \
    }
