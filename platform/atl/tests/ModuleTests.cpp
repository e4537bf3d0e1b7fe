// The module of the test program: its object map, class factories, lock count, registration
// from its own REGISTRY resources, aggregation and error info.
#include <gtest/gtest.h>

#include "ScratchKey.h"
#include "TestClasses.h"

namespace atltest {

// Drives the test program's module the way a COM host drives a DLL: it fetches class factories
// through DllGetClassObject, creates objects, asks whether the module may unload, and runs
// registration both ways. The probe's life counters are shared by the tests, so those that create
// objects compare them with a copy taken beforehand. The unload test also depends on the others,
// since a reference left behind anywhere keeps the lock count up. Registration writes below a
// scratch key that the fixture clears around each test.
Lives g_probeLives;
CTestModule _AtlModule;

// Adds SCRATCH to the base's replacements, so that a registry script can name the scratch key and
// the tests find there what it wrote. If the base fails, its error is returned and nothing is
// added.
HRESULT CTestModule::AddCommonRGSReplacements(IRegistrarBase* registrar) {
    HRESULT hr = CAtlDllModuleT<CTestModule>::AddCommonRGSReplacements(registrar);
    return SUCCEEDED(hr) ? registrar->AddReplacement(L"SCRATCH", scratch::Name().c_str()) : hr;
}

OBJECT_ENTRY_AUTO(kProbeClsid, CProbe)
OBJECT_ENTRY_AUTO(kSoloClsid, CSolo)

namespace {

using ClassFactoryPtr = _com_ptr_t<_com_IIID<IClassFactory, &IID_IClassFactory>>;
using PersistPtr = _com_ptr_t<_com_IIID<IPersist, &IID_IPersist>>;
using UnknownPtr = _com_ptr_t<_com_IIID<IUnknown, &IID_IUnknown>>;

// A failure is recorded but does not stop the calling test, which then gets an empty pointer.
ClassFactoryPtr FactoryOf(const CLSID& clsid) {
    ClassFactoryPtr factory;
    HRESULT hr = _AtlModule.DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return factory;
}

// A minimal outer object: its own count, everything else asked of the inner object.
class Outer : public IUnknown {
  public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    // The tests keep Outer on the stack, so the last release deletes nothing; it only lets go of
    // the inner object.
    ULONG STDMETHODCALLTYPE Release() override {
        LONG count = --refs;
        if (count == 0) inner = nullptr;
        return static_cast<ULONG>(count);
    }
    // IUnknown is answered here because it is the identity of the whole aggregate. Any other
    // interface comes from the inner object, so inner must be set before one is asked for.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (InlineIsEqualGUID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, ppv);
    }

    // Starts at 1 for the test's own reference.
    LONG refs = 1;
    // The inner object's own IUnknown, which does not count on the outer object; if it did, the
    // two would keep each other alive.
    UnknownPtr inner;
};

TEST(Module, ObjectMainRanOnceForEachClass) { EXPECT_EQ(1, g_probeLives.started); }

TEST(Module, ClassFactoryCreatesInstances) {
    ClassFactoryPtr factory = FactoryOf(kProbeClsid);
    ASSERT_TRUE(factory);
    Lives before = g_probeLives;
    PersistPtr persist;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&persist));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    CLSID clsid = CLSID_NULL;
    persist->GetClassID(&clsid);
    EXPECT_TRUE(IsEqualCLSID(kProbeClsid, clsid));
    EXPECT_EQ(before.constructed + 1, g_probeLives.constructed);
    // This was the only reference, so the object must end here.
    persist = nullptr;
    EXPECT_EQ(before.released + 1, g_probeLives.released);
}

TEST(Module, ClassFactoryFailures) {
    struct Case {
        const char* name;
        const CLSID* clsid;
        bool withOuter;
        const IID* iid;
        HRESULT expected;
    };
    // Under COM's rules an aggregated object may only be asked for IUnknown at creation, so the
    // first row fails although the probe class can be aggregated. The last row fails only because
    // of the interface, with no outer object involved.
    const Case cases[] = {
        {"aggregation asks for another interface than IUnknown", &kProbeClsid, true, &IID_IPersist,
         CLASS_E_NOAGGREGATION},
        {"a class that is not aggregatable", &kSoloClsid, true, &IID_IUnknown, CLASS_E_NOAGGREGATION},
        {"an interface the class does not have", &kProbeClsid, false, &IID_IDispatch, E_NOINTERFACE},
    };
    Outer outer;
    for (const Case& c : cases) {
        ClassFactoryPtr factory = FactoryOf(*c.clsid);
        ASSERT_TRUE(factory) << c.name;
        Lives before = g_probeLives;
        // Starts as a non-null value, so the check for null below proves that the failed call
        // cleared it.
        void* object = reinterpret_cast<void*>(1);
        HRESULT hr = factory->CreateInstance(c.withOuter ? &outer : nullptr, *c.iid, &object);
        EXPECT_EQ(c.expected, hr) << c.name << ": " << std::hex << hr;
        EXPECT_EQ(nullptr, object) << c.name;
        // Compares the objects alive, not the objects constructed, because a failed call may
        // create an object and destroy it again. Going from 5 constructed and 5 released to 6 and
        // 6 passes; 6 and 5 is a leak.
        EXPECT_EQ(before.constructed - before.released, g_probeLives.constructed - g_probeLives.released)
            << c.name << ": an object was left alive";
    }
    // None of the failed creations may keep a reference on the outer object.
    EXPECT_EQ(1, outer.refs);
}

TEST(Module, GetClassObjectOfAnUnknownClass) {
    void* factory = reinterpret_cast<void*>(1);
    HRESULT hr = _AtlModule.DllGetClassObject(CLSID_NULL, IID_IClassFactory, &factory);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, hr) << std::hex << hr;
    EXPECT_EQ(nullptr, factory);
    EXPECT_EQ(E_POINTER, _AtlModule.DllGetClassObject(kProbeClsid, IID_IClassFactory, nullptr));
}

TEST(Module, CanUnloadOnlyWithoutObjectsAndLocks) {
    // Fatal, because the steps below mean nothing if something is already holding the module.
    ASSERT_EQ(S_OK, _AtlModule.DllCanUnloadNow()) << "lock count " << _AtlModule.GetLockCount();
    ClassFactoryPtr factory = FactoryOf(kProbeClsid);
    EXPECT_EQ(S_FALSE, _AtlModule.DllCanUnloadNow()) << "while a class factory lives";

    PersistPtr persist;
    factory->CreateInstance(nullptr, IID_IPersist, reinterpret_cast<void**>(&persist));
    // From here three things hold the module: the factory, the object and the server lock. They
    // are dropped one at a time, so that each check shows the remaining ones are enough.
    factory->LockServer(TRUE);
    factory = nullptr;
    EXPECT_EQ(S_FALSE, _AtlModule.DllCanUnloadNow()) << "while an object lives and the server is locked";
    persist = nullptr;
    EXPECT_EQ(S_FALSE, _AtlModule.DllCanUnloadNow()) << "while the server is locked";

    // The lock belongs to the module and not to the factory that took it, so a new factory can
    // undo it.
    factory = FactoryOf(kProbeClsid);
    factory->LockServer(FALSE);
    factory = nullptr;
    EXPECT_EQ(S_OK, _AtlModule.DllCanUnloadNow()) << "lock count " << _AtlModule.GetLockCount();
}

TEST(Module, AggregatedObjectDelegatesToItsOuterObject) {
    ClassFactoryPtr factory = FactoryOf(kProbeClsid);
    Lives before = g_probeLives;
    Outer outer;
    HRESULT hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // A counted reference from the inner object to the outer one would form a cycle, and the outer
    // count could never fall to zero.
    EXPECT_EQ(1, outer.refs) << "creating the inner object took a reference on the outer one";

    IPersist* persist = nullptr;
    hr = outer.QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(2, outer.refs) << "the inner interface does not count on the outer object";

    IUnknown* identity = nullptr;
    persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity) << "the inner interface has its own identity";
    EXPECT_EQ(3, outer.refs);
    // Both releases count on the outer object, which takes refs from 3 back to 1.
    identity->Release();
    persist->Release();
    EXPECT_EQ(1, outer.refs);

    IUnknown* innerSelf = nullptr;
    // The inner IUnknown is the one interface that must not delegate. If it did, this call would
    // return the outer object and raise refs to 2.
    outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerSelf));
    EXPECT_EQ(outer.inner.GetInterfacePtr(), innerSelf) << "the inner IUnknown must answer for itself";
    EXPECT_EQ(1, outer.refs);
    innerSelf->Release();

    EXPECT_EQ(before.released, g_probeLives.released);
    // Takes refs from 1 to 0, which makes Outer drop the last reference to the inner object.
    outer.Release();
    EXPECT_EQ(before.released + 1, g_probeLives.released) << "releasing the inner IUnknown did not end it";
}

class ModuleRegistration : public testing::Test {
  protected:
    // Clearing beforehand as well removes what an interrupted run may have left.
    void SetUp() override { scratch::Clear(); }
    void TearDown() override { scratch::Clear(); }
};

// A null module handle means the running program, which is the module registered here.
std::wstring OwnPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST_F(ModuleRegistration, RegisterRunsTheAppIdAndClassScriptsAndRestoresTheLocale) {
    // An explicitly chosen locale, so that the checks below compare with a known value.
    const LCID callerLocale = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    SetThreadLocale(callerLocale);
    HRESULT hr = _AtlModule.DllRegisterServer(FALSE);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(callerLocale, GetThreadLocale());
    EXPECT_EQ(kAppId, scratch::Read(L"AppIdKey", nullptr));
    EXPECT_EQ(OwnPath(), scratch::Read(L"ProbeClass", nullptr));
    EXPECT_EQ(kAppId, scratch::Read(L"ProbeClass", L"AppID"));

    hr = _AtlModule.DllUnregisterServer(FALSE);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(callerLocale, GetThreadLocale());
    EXPECT_FALSE(scratch::Exists(L"AppIdKey"));
    EXPECT_FALSE(scratch::Exists(L"ProbeClass"));
    // Unregistering removes the keys below the scratch key but must leave the scratch key itself.
    EXPECT_TRUE(scratch::Exists(L"")) << "the NoRemove key went";
    SetThreadLocale(LOCALE_USER_DEFAULT);
}

TEST_F(ModuleRegistration, TheTypeLibraryIsRegisteredOnlyWhenAsked) {
    const std::wstring typeLibKey = L"TypeLib\\{0BC9E0F1-0000-4000-8000-0000000000D0}\\1.0";
    // Opens the key anew on each call, so one lambda serves before and after each step.
    auto registered = [&typeLibKey] {
        HKEY key = nullptr;
        bool found = RegOpenKeyExW(HKEY_CLASSES_ROOT, typeLibKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        return found;
    };
    HRESULT hr = _AtlModule.DllRegisterServer(FALSE);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_FALSE(registered());

    // Without an argument the type library is registered along with the classes.
    hr = _AtlModule.DllRegisterServer();
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_TRUE(registered());
    EXPECT_EQ(kAppId, scratch::Read(L"ProbeClass", L"AppID"));

    hr = _AtlModule.DllUnregisterServer();
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_FALSE(registered());
    EXPECT_FALSE(scratch::Exists(L"ProbeClass"));
}

TEST_F(ModuleRegistration, AFailingStepStopsRegistrationAndTheLocaleIsRestored) {
    const LCID callerLocale = MAKELCID(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), SORT_DEFAULT);
    SetThreadLocale(callerLocale);
    CTestModule::s_appIdScript = 999;  // no such resource
    HRESULT hr = _AtlModule.DllRegisterServer(FALSE);
    // The script number is static and shared with the other tests, so it is put back before
    // anything is checked.
    CTestModule::s_appIdScript = IDR_TEST_APPID;
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // The AppID script runs before the class scripts, so its failure must leave no class key
    // behind.
    EXPECT_FALSE(scratch::Exists(L"ProbeClass")) << "the class script ran after the failure";
    EXPECT_EQ(callerLocale, GetThreadLocale());
    SetThreadLocale(LOCALE_USER_DEFAULT);
}

TEST_F(ModuleRegistration, MissingScriptResourceFails) {
    HRESULT hr = _AtlModule.UpdateRegistryFromResource(999u, TRUE);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_FALSE(scratch::Exists(L""));
}

TEST(ErrorInfo, ErrorSetsTheDescriptionAndReturnsTheCode) {
    struct Case {
        HRESULT given;
        HRESULT returned;
    };
    // A failure code is returned as given, while 0 would read as success and is replaced by
    // DISP_E_EXCEPTION.
    for (Case c : {Case{E_NOTIMPL, E_NOTIMPL}, Case{0, DISP_E_EXCEPTION}}) {
        // Clears the thread's error object, so that the one read below can only come from this
        // call.
        SetErrorInfo(0, nullptr);
        HRESULT hr = CProbe::Error(L"Nothing here.", IID_IPersist, c.given);
        EXPECT_EQ(c.returned, hr) << std::hex << hr;
        atl_detail::ErrorInfoPtr info;
        ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
        BSTR description = nullptr;
        info->GetDescription(&description);
        EXPECT_STREQ(L"Nothing here.", description);
        // GetDescription hands over a string that the caller must free.
        SysFreeString(description);
        GUID guid = GUID_NULL;
        info->GetGUID(&guid);
        EXPECT_TRUE(IsEqualGUID(IID_IPersist, guid));
    }
}

}  // namespace
}  // namespace atltest
