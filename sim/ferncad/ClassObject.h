// The application's class object, offered when COM starts the application for a client of its
// class ("-Embedding"): every creator gets the one application object.
#pragma once

#include "Application.h"
#include "ObjectRef.h"

namespace ferncad {

class CApplicationClassFactory : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
  public:
    BEGIN_COM_MAP(CApplicationClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    HRESULT Init(const ObjectRef<CFernCadApplication>& application);

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  private:
    ObjectRef<CFernCadApplication> m_application;
};

// Offers the class object for CLSID_FernCadApplication while it lives.
class ClassObjectRegistration {
  public:
    explicit ClassObjectRegistration(const ObjectRef<CFernCadApplication>& application);
    ~ClassObjectRegistration();
    ClassObjectRegistration(const ClassObjectRegistration&) = delete;
    ClassObjectRegistration& operator=(const ClassObjectRegistration&) = delete;

    HRESULT Result() const { return m_result; }

  private:
    HRESULT m_result = E_FAIL;
    DWORD m_cookie = 0;
};

}  // namespace ferncad
