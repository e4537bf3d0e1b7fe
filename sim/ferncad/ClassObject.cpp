/*
 * Offers one existing application object to COM clients through a class factory. The registration
 * wraps the application in a factory, registers it with COM and withdraws it when destroyed. Each
 * creation request becomes a QueryInterface on that shared object.
 */
#include "ClassObject.h"

namespace ferncad {

HRESULT CApplicationClassFactory::Init(const ObjectRef<CFernCadApplication>& application) {
    m_application = application;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApplicationClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                                   void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An outer object cannot aggregate an application that already exists.
    if (outer) return CLASS_E_NOAGGREGATION;
    return m_application->QueryInterface(iid, object);
}

// The process lives until it is told to exit, whoever holds the factory.
HRESULT STDMETHODCALLTYPE CApplicationClassFactory::LockServer(BOOL) { return S_OK; }

ClassObjectRegistration::ClassObjectRegistration(const ObjectRef<CFernCadApplication>& application) {
    ObjectRef<CApplicationClassFactory> factory;
    m_result = MakeObject(factory, application);
    if (SUCCEEDED(m_result))
        m_result = CoRegisterClassObject(CLSID_FernCadApplication, static_cast<IClassFactory*>(factory.Get()),
                                         CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
}

ClassObjectRegistration::~ClassObjectRegistration() {
    // The cookie means something only after a successful registration.
    if (SUCCEEDED(m_result)) CoRevokeClassObject(m_cookie);
}

}  // namespace ferncad
