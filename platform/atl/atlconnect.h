// Connection points of our server kit: the sink array, one connection point per outgoing
// interface and the container that finds them.
//
// A class that fires events derives from IConnectionPointContainerImpl<Class> and, for every
// outgoing interface, from IConnectionPointImpl<Class, &DIID_x>; it lists
// IConnectionPointContainer in its COM map and the interfaces between
// BEGIN_CONNECTION_POINT_MAP(Class) and END_CONNECTION_POINT_MAP(). A client finds a point
// (FindConnectionPoint), advises its sink, which the point queries for the outgoing interface,
// and gets a cookie back. The class fires an event by walking m_vec of the point: a slot of a
// sink that has unadvised is null, so a sink may unadvise while an event is being fired.
//
// The connection point is an object of its own for QueryInterface (marshalling asks it for
// IUnknown and IConnectionPoint) but lives as long as the object that holds it: its AddRef and
// Release are the holder's.
#pragma once

#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "atlcom.h"

namespace atl_detail {
using UnknownPtr = _com_ptr_t<_com_IIID<IUnknown, &IID_IUnknown>>;
}  // namespace atl_detail

// The sinks of one connection point. A cookie is a slot number plus one; slots keep their place
// until the array goes, so cookies stay valid and walking by index survives an unadvise.
class CComDynamicUnkArray {
  public:
    // Keeps `sink` (adding a reference) and returns its cookie; 0 when `sink` is null.
    DWORD Add(IUnknown* sink) {
        if (!sink) return 0;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (!m_slots[i]) {
                m_slots[i] = sink;
                return static_cast<DWORD>(i + 1);
            }
        }
        m_slots.emplace_back(sink);
        return static_cast<DWORD>(m_slots.size());
    }

    // Lets go of the sink of `cookie`; false when the cookie names no sink.
    BOOL Remove(DWORD cookie) {
        if (cookie == 0 || cookie > m_slots.size() || !m_slots[cookie - 1]) return FALSE;
        // Cleared before the release, which may call back into this array.
        atl_detail::UnknownPtr released = m_slots[cookie - 1];
        m_slots[cookie - 1] = nullptr;
        return TRUE;
    }

    int GetSize() const { return static_cast<int>(m_slots.size()); }
    // The sink in slot `index`, null for a free slot; no reference is added.
    IUnknown* GetAt(int index) const {
        return index >= 0 && index < GetSize() ? m_slots[static_cast<size_t>(index)].GetInterfacePtr()
                                               : nullptr;
    }

  private:
    std::vector<atl_detail::UnknownPtr> m_slots;
};

// Lets the container's map reach the connection point of one interface, whatever the point's
// sink array type.
template <const IID* piid>
class _ICPLocator {
  public:
    virtual IConnectionPoint* _LocCP() = 0;

  protected:
    ~_ICPLocator() = default;
};

template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImpl : public _ICPLocator<piid> {
  public:
    IConnectionPoint* _LocCP() override { return &m_point; }

    // The advised sinks, each already queried for *piid.
    CDV m_vec;

  private:
    class Point : public IConnectionPoint {
      public:
        explicit Point(IConnectionPointImpl* owner) : m_owner(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
            if (!ppv) return E_POINTER;
            if (InlineIsEqualGUID(iid, IID_IUnknown) || InlineIsEqualGUID(iid, IID_IConnectionPoint)) {
                *ppv = static_cast<IConnectionPoint*>(this);
                AddRef();
                return S_OK;
            }
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return Holder()->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return Holder()->Release(); }

        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
            if (!iid) return E_POINTER;
            *iid = *piid;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE
        GetConnectionPointContainer(IConnectionPointContainer** container) override {
            if (!container) return E_POINTER;
            return Holder()->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(container));
        }
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
            if (!cookie) return E_POINTER;
            *cookie = 0;
            if (!sink) return E_POINTER;
            atl_detail::UnknownPtr events;
            if (FAILED(sink->QueryInterface(*piid, reinterpret_cast<void**>(&events))))
                return CONNECT_E_CANNOTCONNECT;
            *cookie = m_owner->m_vec.Add(events);
            return *cookie ? S_OK : CONNECT_E_ADVISELIMIT;
        }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
            return m_owner->m_vec.Remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
        }
        // Nothing that our servers host enumerates the connections of a point.
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override {
            if (connections) *connections = nullptr;
            return E_NOTIMPL;
        }

      private:
        T* Holder() { return static_cast<T*>(m_owner); }
        IConnectionPointImpl* m_owner;
    };

    Point m_point{this};
};

// One line of a connection point map; the map ends with a null piid.
struct _ATL_CONNMAP_ENTRY {
    const IID* piid;
    IConnectionPoint* (*pfnGetPoint)(void* object);
};

#define BEGIN_CONNECTION_POINT_MAP(x)               \
    using _atl_conn_classtype = x;                  \
    static const _ATL_CONNMAP_ENTRY* GetConnMap() { \
        static const _ATL_CONNMAP_ENTRY entries[] = {
#define CONNECTION_POINT_ENTRY(iid)                                                                   \
    {&iid, [](void* object) -> IConnectionPoint* {                                                    \
         return static_cast<_ICPLocator<&iid>*>(static_cast<_atl_conn_classtype*>(object))->_LocCP(); \
     }},

#define END_CONNECTION_POINT_MAP() \
    { nullptr, nullptr }           \
    }                              \
    ;                              \
    return entries;                \
    }

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
  public:
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        for (const _ATL_CONNMAP_ENTRY* entry = T::GetConnMap(); entry->piid; ++entry) {
            if (InlineIsEqualGUID(iid, *entry->piid)) {
                *point = entry->pfnGetPoint(static_cast<T*>(this));
                (*point)->AddRef();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    // Nothing that our servers host enumerates the points of a container.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
};
