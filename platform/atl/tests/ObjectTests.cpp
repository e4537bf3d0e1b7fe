// Reference counting and QueryInterface over the interface map of a standalone object.
#include <gtest/gtest.h>

#include "TestClasses.h"

namespace atltest {
namespace {

// Two interfaces over one base, to reach the base through a chosen branch.
MIDL_INTERFACE("0bc9e0f1-0000-4000-8000-0000000000b0")
IBranchBase : public IUnknown { virtual HRESULT STDMETHODCALLTYPE Root() = 0; };
// Neither branch inherits the base virtually, so an object that implements both holds two
// IBranchBase subobjects at different addresses.
MIDL_INTERFACE("0bc9e0f1-0000-4000-8000-0000000000b1")
ILeftBranch : public IBranchBase{};
MIDL_INTERFACE("0bc9e0f1-0000-4000-8000-0000000000b2")
IRightBranch : public IBranchBase{};

}  // namespace
}  // namespace atltest

// MinGW's __uuidof finds an id through this specialization, which belongs at global scope; hence
// the namespaces are closed before it and opened again after it. The numbers repeat the
// MIDL_INTERFACE strings above and must change together with them.
__CRT_UUID_DECL(atltest::IBranchBase, 0x0bc9e0f1, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0xb0)
__CRT_UUID_DECL(atltest::ILeftBranch, 0x0bc9e0f1, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0xb1)
__CRT_UUID_DECL(atltest::IRightBranch, 0x0bc9e0f1, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0xb2)

namespace atltest {
namespace {

// A direct cast to IBranchBase is ambiguous here, so the map's third entry names the branch to go
// through. The one Root overrides the function in both bases.
class CBranches : public CComObjectRootEx<CComSingleThreadModel>, public ILeftBranch, public IRightBranch {
  public:
    BEGIN_COM_MAP(CBranches)
    COM_INTERFACE_ENTRY(ILeftBranch)
    COM_INTERFACE_ENTRY(IRightBranch)
    COM_INTERFACE_ENTRY2(IBranchBase, IRightBranch)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Root() override { return S_OK; }
};

// Takes and drops a reference of its own while being constructed, or fails.
class CSelfHolding : public CComObjectRootEx<CComMultiThreadModel>, public IPersist {
  public:
    BEGIN_COM_MAP(CSelfHolding)
    COM_INTERFACE_ENTRY(IPersist)
    END_COM_MAP()

    static inline HRESULT s_result = S_OK;
    // Runs on over all objects of the class: the test below expects 1 after the first object and 2
    // after the one that failed.
    static inline int s_destroyed = 0;

    // With a count of zero this pair would go 0, 1, 0 and delete the object in the middle of its
    // creation. It survives only if CreateInstance holds a reference of its own around this call.
    HRESULT FinalConstruct() {
        AddRef();
        Release();
        return s_result;
    }
    void FinalRelease() { ++s_destroyed; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
};

TEST(ObjectRoot, CreateInstanceStartsAtZeroAndTheLastReleaseEndsIt) {
    Lives before = g_probeLives;
    CComObject<CProbe>* probe = nullptr;
    HRESULT hr = CComObject<CProbe>::CreateInstance(&probe);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(before.constructed + 1, g_probeLives.constructed);
    // The returned count of 1 shows that CreateInstance handed the object out with none, so the
    // caller must add the first reference.
    EXPECT_EQ(1u, probe->AddRef());
    EXPECT_EQ(2u, probe->AddRef());
    EXPECT_EQ(1u, probe->Release());
    EXPECT_EQ(before.released, g_probeLives.released);
    EXPECT_EQ(0u, probe->Release());
    EXPECT_EQ(before.released + 1, g_probeLives.released);
    EXPECT_EQ(E_POINTER, CComObject<CProbe>::CreateInstance(nullptr));
}

TEST(ObjectRoot, QueryInterfaceFollowsTheMap) {
    CComObject<CProbe>* probe = nullptr;
    ASSERT_EQ(S_OK, CComObject<CProbe>::CreateInstance(&probe));
    probe->AddRef();
    IUnknown* expectedIdentity = static_cast<IPersist*>(probe);  // the first entry of the map

    struct Case {
        const IID* iid;
        HRESULT expected;
        void* pointer;
    };
    const Case cases[] = {
        {&IID_IUnknown, S_OK, expectedIdentity},
        {&IID_IPersist, S_OK, static_cast<IPersist*>(probe)},
        {&IID_IOleWindow, S_OK, static_cast<IOleWindow*>(probe)},
        {&IID_IDispatch, E_NOINTERFACE, nullptr},
        {&IID_IClassFactory, E_NOINTERFACE, nullptr},
    };
    for (const Case& c : cases) {
        // A non-null start value, so that the refused interfaces pass only if QueryInterface
        // itself sets the pointer to null.
        void* found = reinterpret_cast<void*>(1);
        // Asked through the second interface on purpose: the IUnknown case must still give the
        // address of the first map entry.
        HRESULT hr = static_cast<IOleWindow*>(probe)->QueryInterface(*c.iid, &found);
        EXPECT_EQ(c.expected, hr) << std::hex << hr;
        EXPECT_EQ(c.pointer, found);
        if (SUCCEEDED(hr)) {
            // The test holds one reference and a successful query adds one, so this release must
            // go from 2 back to 1.
            EXPECT_EQ(1u, static_cast<IUnknown*>(found)->Release()) << "QI did not add one reference";
        }
    }
    EXPECT_EQ(E_POINTER, probe->QueryInterface(IID_IPersist, nullptr));
    EXPECT_EQ(0u, probe->Release());
}

TEST(ObjectRoot, SecondEntryReachesTheBaseThroughTheChosenBranch) {
    CComObject<CBranches>* object = nullptr;
    ASSERT_EQ(S_OK, CComObject<CBranches>::CreateInstance(&object));
    object->AddRef();
    IBranchBase* base = nullptr;
    HRESULT hr = object->QueryInterface(__uuidof(IBranchBase), reinterpret_cast<void**>(&base));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // The left and right base subobjects differ in address, so equality holds only for the right
    // branch.
    EXPECT_EQ(static_cast<IBranchBase*>(static_cast<IRightBranch*>(object)), base);
    base->Release();
    EXPECT_EQ(0u, object->Release());
}

TEST(ObjectRoot, FinalConstructIsProtectedAndItsFailureDeletesTheObject) {
    LONG locks = _AtlModule.GetLockCount();
    CComObject<CSelfHolding>* object = nullptr;
    CSelfHolding::s_result = S_OK;
    HRESULT hr = CComObject<CSelfHolding>::CreateInstance(&object);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(0, CSelfHolding::s_destroyed) << "a reference taken in FinalConstruct ended the object";
    EXPECT_EQ(1u, object->AddRef());
    object->Release();
    EXPECT_EQ(1, CSelfHolding::s_destroyed);

    CSelfHolding::s_result = E_OUTOFMEMORY;
    // A junk pointer, so that the null expected below can only come from the failed
    // CreateInstance.
    object = reinterpret_cast<CComObject<CSelfHolding>*>(1);
    hr = CComObject<CSelfHolding>::CreateInstance(&object);
    EXPECT_EQ(E_OUTOFMEMORY, hr) << std::hex << hr;
    EXPECT_EQ(nullptr, object);
    // FinalRelease is expected to run even for an object whose FinalConstruct failed.
    EXPECT_EQ(2, CSelfHolding::s_destroyed);
    EXPECT_EQ(locks, _AtlModule.GetLockCount()) << "a failed object kept the module locked";
}

}  // namespace
}  // namespace atltest
