// A counted reference to one of the stand-in's own COM objects, so that its C++ members stay
// reachable, and the creation of such objects.
#pragma once

#include <utility>

#include "atlcom.h"

namespace ferncad {

template <class T>
class ObjectRef {
  public:
    ObjectRef() = default;
    explicit ObjectRef(CComObject<T>* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    ObjectRef(const ObjectRef& other) : ObjectRef(other.m_object) {}
    ObjectRef(ObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ObjectRef& operator=(ObjectRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ObjectRef() {
        if (m_object) m_object->Release();
    }

    CComObject<T>* Get() const { return m_object; }
    CComObject<T>* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // A new reference for an out argument of interface I.
    template <class I>
    HRESULT CopyTo(I** out) const {
        if (!out) return E_POINTER;
        *out = m_object;
        if (m_object) m_object->AddRef();
        return S_OK;
    }

  private:
    CComObject<T>* m_object = nullptr;
};

// Creates a T and runs its Init(args...); a failed Init drops the object again.
template <class T, class... Args>
HRESULT MakeObject(ObjectRef<T>& out, Args&&... args) {
    out = ObjectRef<T>();
    CComObject<T>* object = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    ObjectRef<T> held(object);
    hr = held->Init(std::forward<Args>(args)...);
    if (SUCCEEDED(hr)) out = std::move(held);
    return hr;
}

}  // namespace ferncad
