// The add-in object as the vault client gets it: from Velmora.dll's class factory.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"
#include "Velmora.h"

namespace velmoratest {
namespace {

// Loads Velmora.dll and tests it from outside, through its exports, its COM interfaces and its
// file resources. Objects come the way a COM client gets them: DllGetClassObject yields the class
// factory, which creates the add-in. The tests then check registration, command handling,
// interface identity, type library and version. The module is loaded once and kept for the whole
// run, so function pointers taken from it stay valid. Tests have to release their objects, since
// the unload test counts on none being left.
HMODULE VelmoraModule() {
    static HMODULE module = LoadLibraryW(VelmoraPath().c_str());
    return module;
}

template <class Function>
Function* Export(const char* name) {
    // Yields null when the name is not exported, which callers check. The step through void*
    // avoids warnings about casting between unrelated function types.
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(VelmoraModule(), name)));
}

// Failures are recorded with EXPECT, because ASSERT cannot be used in a function that returns a
// value; the caller gets an empty pointer and has to test it.
ComPtr<IClassFactory> VelmoraFactory() {
    ComPtr<IClassFactory> factory;
    auto* getClassObject = Export<HRESULT STDAPICALLTYPE(REFCLSID, REFIID, void**)>("DllGetClassObject");
    EXPECT_NE(nullptr, getClassObject) << "Velmora.dll not loaded: error " << GetLastError();
    if (!getClassObject) return factory;
    HRESULT hr = getClassObject(CLSID_Velmora, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return factory;
}

ComPtr<IVdxAddIn5> NewAddIn() {
    ComPtr<IVdxAddIn5> addIn;
    ComPtr<IClassFactory> factory = VelmoraFactory();
    // The factory has already recorded why it is missing, so this only avoids a call through null.
    if (!factory) return addIn;
    HRESULT hr = factory->CreateInstance(nullptr, __uuidof(IVdxAddIn5), reinterpret_cast<void**>(&addIn));
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return addIn;
}

// Frees the strings that DescribeAndRegister hands to its caller. SysFreeString accepts null, so a
// record that was never filled is fine as well.
struct AddInInfoOwner {
    VdxAddInInfo info{};
    ~AddInInfoOwner() {
        SysFreeString(info.name);
        SysFreeString(info.company);
        SysFreeString(info.description);
    }
};

// A null BSTR normally counts as an empty string; the marker keeps the two apart in comparisons.
// Taking the length from SysStringLen keeps embedded nulls.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"<null>"; }

TEST(DescribeAndRegister, FillsTheRecordAndRegistersTheSixHooksInOrder) {
    ComPtr<IVdxAddIn5> addIn = NewAddIn();
    ASSERT_TRUE(addIn);
    auto [cmdMgr, cmdMgrRef] = MakeFake<FakeCmdMgr, IVdxCmdMgr>();
    AddInInfoOwner owner;
    HRESULT hr = addIn->DescribeAndRegister(&owner.info, nullptr, cmdMgrRef);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;

    EXPECT_EQ(L"FERNHOLD Task Add-in", Text(owner.info.name));
    EXPECT_EQ(L"Fernhold Corporation", Text(owner.info.company));
    EXPECT_EQ(L"Add-in used to run custom FERNHOLD macros\r\nVersion 34, SP2, Build 2",
              Text(owner.info.description));
    // The digits follow the description's version 34, SP2, Build 2: 34 * 1000000 + 2 * 10000 + 2 =
    // 34020002.
    EXPECT_EQ(34020002, owner.info.version);
    EXPECT_EQ(34, owner.info.requiredHostMajor);
    EXPECT_EQ(0, owner.info.requiredHostMinor);

    // The vectors are compared element by element, so the order counts too: 43 has to come last,
    // after 45.
    const std::vector<std::pair<long, long>> expected = {{40, 0}, {41, 0}, {42, 0},
                                                         {44, 0}, {45, 0}, {43, 0}};
    EXPECT_EQ(expected, cmdMgr->hooks);
    EXPECT_EQ(0, cmdMgr->commands) << "the task add-in has no menu commands";
}

TEST(DescribeAndRegister, NullRecordOrCommandManagerDoesNothing) {
    ComPtr<IVdxAddIn5> addIn = NewAddIn();
    ASSERT_TRUE(addIn);
    auto [cmdMgr, cmdMgrRef] = MakeFake<FakeCmdMgr, IVdxCmdMgr>();
    AddInInfoOwner owner;

    HRESULT hr = addIn->DescribeAndRegister(nullptr, nullptr, cmdMgrRef);
    EXPECT_EQ(E_POINTER, hr) << std::hex << hr;
    EXPECT_TRUE(cmdMgr->hooks.empty()) << cmdMgr->hooks.size() << " hooks registered without a record";

    hr = addIn->DescribeAndRegister(&owner.info, nullptr, nullptr);
    EXPECT_EQ(E_POINTER, hr) << std::hex << hr;
    // With the command manager missing, the call has to fail before it writes to the record, so a
    // caller never gets a half-finished registration.
    EXPECT_EQ(nullptr, owner.info.name) << "the record was filled without a command manager";
    EXPECT_EQ(0, owner.info.version);
}

// Supplies a command record that is valid except for its type, so a test spoils just the field it
// is about. The vault member holds a reference to the fake for as long as the record points to it.
class HandleCommandTest : public testing::Test {
  protected:
    void SetUp() override {
        addIn = NewAddIn();
        ASSERT_TRUE(addIn);
        auto fake = MakeFake<FakeVault, IVdxVault5>();
        vault = fake.second;
        cmd.vault = vault;
        cmd.window = 0x1234;
        cmd.cmdId = 7;
    }

    ComPtr<IVdxAddIn5> addIn;
    ComPtr<IVdxVault5> vault;
    VdxCmd cmd{};
    SAFEARRAY* items = nullptr;
};

TEST_F(HandleCommandTest, NullArgumentsAreRefused) {
    HRESULT hr = addIn->HandleCommand(nullptr, &items);
    EXPECT_EQ(E_POINTER, hr) << "null record: " << std::hex << hr;
    // A registered hook type is set so that the missing item array is the reason for the refusal,
    // not an unknown command.
    cmd.type = 40;
    hr = addIn->HandleCommand(&cmd, nullptr);
    EXPECT_EQ(E_POINTER, hr) << "null item array: " << std::hex << hr;
    cmd.vault = nullptr;
    hr = addIn->HandleCommand(&cmd, &items);
    EXPECT_EQ(E_POINTER, hr) << "null vault: " << std::hex << hr;
}

TEST_F(HandleCommandTest, OtherCommandTypesSucceedAndChangeNothing) {
    // 39 and 46 lie just outside the registered hooks 40 to 45 and so catch a range check that is
    // off by one.
    for (long type : {1L, 0L, 3L, 39L, 46L, 100L}) {
        cmd.type = type;
        VdxCmd before = cmd;
        HRESULT hr = addIn->HandleCommand(&cmd, &items);
        EXPECT_EQ(S_OK, hr) << "type " << type << ": " << std::hex << hr;
        // The bytewise comparison covers all fields at once, including pointers that might have
        // been swapped.
        EXPECT_EQ(0, memcmp(&before, &cmd, sizeof(cmd))) << "type " << type << " changed the record";
        EXPECT_EQ(nullptr, items) << "type " << type << " changed the item array";
    }
}

// The run needs the task instance; without one nothing runs and the record stays as it was.
TEST_F(HandleCommandTest, ATaskRunWithoutATaskInstanceIsAPointerError) {
    cmd.type = 43;
    cmd.taskObject = nullptr;
    VdxCmd before = cmd;
    HRESULT hr = addIn->HandleCommand(&cmd, &items);
    EXPECT_EQ(E_POINTER, hr) << std::hex << hr;
    EXPECT_EQ(0, memcmp(&before, &cmd, sizeof(cmd)));
}

TEST_F(HandleCommandTest, TheVaultsRefusalIsReturnedBeforeAnyHook) {
    for (HRESULT refusal : {E_NOINTERFACE, RPC_E_DISCONNECTED}) {
        RefusingUnknown refusingVault(refusal);
        cmd.vault = &refusingVault;
        // Type 1 succeeds with a working vault, as the test above shows. Expecting the refusal for
        // it too fixes the order: the vault is asked before the command type is looked at.
        for (long type : {1L, 40L, 43L}) {
            cmd.type = type;
            // Error info belongs to the thread and outlives a call, so it is cleared here;
            // otherwise text from an earlier call could pass for a hook's.
            SetErrorInfo(0, nullptr);
            HRESULT hr = addIn->HandleCommand(&cmd, &items);
            EXPECT_EQ(refusal, hr) << "type " << type << ": " << std::hex << hr;
            EXPECT_EQ(L"<no error info>", TakeErrorDescription()) << "type " << type << ": a hook ran";
        }
    }
}

TEST(AddInObject, AnswersItsFourInterfaces) {
    ComPtr<IVdxAddIn5> addIn = NewAddIn();
    ASSERT_TRUE(addIn);
    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"IVelmora", IID_IVelmora, S_OK},
        {"IDispatch", IID_IDispatch, S_OK},
        {"IVdxAddIn5", __uuidof(IVdxAddIn5), S_OK},
        {"ISupportErrorInfo", IID_ISupportErrorInfo, E_NOINTERFACE},
        {"IVdxCmdMgr", __uuidof(IVdxCmdMgr), E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> found;
        HRESULT hr = addIn->QueryInterface(c.iid, reinterpret_cast<void**>(&found));
        EXPECT_EQ(c.expected, hr) << c.name << ": " << std::hex << hr;
    }
    ComPtr<IUnknown> dispatch, velmora;
    addIn->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    addIn->QueryInterface(IID_IVelmora, reinterpret_cast<void**>(&velmora));
    // A dual interface derives from IDispatch, so one pointer should serve both requests. Equal
    // addresses show that there is no separate dispatch part.
    EXPECT_EQ(velmora.GetInterfacePtr(), dispatch.GetInterfacePtr()) << "IDispatch is not the IVelmora part";
}

TEST(AddInObject, DispatchIsIVelmoraWithoutMembers) {
    ComPtr<IVdxAddIn5> addIn = NewAddIn();
    ASSERT_TRUE(addIn);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, addIn->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));

    UINT count = 0;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    ComPtr<ITypeInfo> info;
    HRESULT hr = dispatch->GetTypeInfo(0, 0, &info);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(IID_IVelmora, attributes->guid));
    EXPECT_EQ(TKIND_DISPATCH, attributes->typekind);
    EXPECT_TRUE(attributes->wTypeFlags & TYPEFLAG_FDUAL) << "flags " << attributes->wTypeFlags;
    // The attributes belong to the type info that returned them and have to go back to it before
    // the variable is reused for the interface half.
    info->ReleaseTypeAttr(attributes);

    // The interface half of the dual interface declares nothing of its own.
    HREFTYPE interfaceRef = 0;
    // Index -1 is the type library convention for getting from the dispatch view of a dual
    // interface to its vtable view.
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(static_cast<UINT>(-1), &interfaceRef));
    ComPtr<ITypeInfo> interfaceInfo;
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(interfaceRef, &interfaceInfo));
    ASSERT_EQ(S_OK, interfaceInfo->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_INTERFACE, attributes->typekind);
    EXPECT_EQ(0, attributes->cFuncs);
    interfaceInfo->ReleaseTypeAttr(attributes);

    ComPtr<ITypeInfo> none;
    // The count is 1, so index 0 is the only valid one and 1 is the first to be refused.
    hr = dispatch->GetTypeInfo(1, 0, &none);
    EXPECT_EQ(DISP_E_BADINDEX, hr) << std::hex << hr;
    // A writable array is needed because LPOLESTR is not a pointer to const.
    OLECHAR name[] = L"Run";
    LPOLESTR names[] = {name};
    DISPID dispid = 0;
    hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, hr) << std::hex << hr;
    DISPPARAMS noArguments{};
    _variant_t result;
    hr = dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &noArguments, &result, nullptr, nullptr);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, hr) << std::hex << hr;
}

TEST(AddInObject, AggregationIsAllowedThroughIUnknownOnly) {
    ComPtr<IClassFactory> factory = VelmoraFactory();
    ASSERT_TRUE(factory);
    // Declared before the inner object so that it is destroyed after it, as an aggregated object
    // may use its outer unknown until its own release.
    RefusingUnknown outer(E_NOINTERFACE);
    ComPtr<IUnknown> inner;
    HRESULT hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner));
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    ComPtr<IUnknown> refused;
    // COM lets an outer object request only IUnknown at creation, since it needs the inner
    // object's own IUnknown to control its lifetime. Any other interface has to be refused.
    hr = factory->CreateInstance(&outer, __uuidof(IVdxAddIn5), reinterpret_cast<void**>(&refused));
    EXPECT_EQ(CLASS_E_NOAGGREGATION, hr) << std::hex << hr;
}

TEST(Module, CanUnloadOnceNoObjectIsLeft) {
    auto* canUnloadNow = Export<HRESULT STDAPICALLTYPE()>("DllCanUnloadNow");
    ASSERT_NE(nullptr, canUnloadNow);
    // The count is shared by the whole module, so an add-in object leaked by an earlier test would
    // show up here and make the later checks meaningless.
    ASSERT_EQ(S_OK, canUnloadNow()) << "objects of earlier tests are still alive";
    {
        // The inner block releases the add-in at its closing brace, before the last check.
        ComPtr<IVdxAddIn5> addIn = NewAddIn();
        EXPECT_EQ(S_FALSE, canUnloadNow());
    }
    EXPECT_EQ(S_OK, canUnloadNow());
}

TEST(Module, TypeLibraryIdentity) {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE reads the library without registering it, so the test leaves the registry
    // alone.
    HRESULT hr = LoadTypeLibEx(VelmoraPath().c_str(), REGKIND_NONE, &library);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(LIBID_VelmoraLib, attributes->guid)) << "widl wrote another library id";
    EXPECT_EQ(1, attributes->wMajorVerNum);
    EXPECT_EQ(0, attributes->wMinorVerNum);
    library->ReleaseTLibAttr(attributes);

    // Generic because ITypeLib and ITypeInfo both offer GetDocumentation with the same shape; -1
    // and MEMBERID_NIL ask for the library or type itself, not a member.
    auto helpText = [](auto* documented, auto id) {
        BSTR doc = nullptr;
        documented->GetDocumentation(id, nullptr, &doc, nullptr, nullptr);
        // The false makes the wrapper take over the string without copying it, so it is freed on
        // return. A null string has length 0 and gives an empty result.
        _bstr_t owned(doc, false);
        return owned.length() ? std::wstring(static_cast<const wchar_t*>(owned)) : std::wstring();
    };
    EXPECT_EQ(L"Velmora 1.0 Type Library", helpText(library.GetInterfacePtr(), -1));
    struct Case {
        const GUID* guid;
        const wchar_t* helpText;
    };
    for (const Case& c :
         {Case{&IID_IVelmora, L"IVelmora Interface"}, Case{&CLSID_Velmora, L"Velmora Class"}}) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*c.guid, &info)) << Narrow(c.helpText);
        EXPECT_EQ(c.helpText, helpText(info.GetInterfacePtr(), MEMBERID_NIL));
    }
}

TEST(Module, VersionIs34_2_2) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(VelmoraPath().c_str(), &ignored);
    ASSERT_NE(0u, size) << "error " << GetLastError();
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(VelmoraPath().c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block lies inside the data buffer, so the pointer is valid only while that vector
    // lives.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: 34 in the high word and 2 in the low word make
    // 0x00220002. The second half is 0x00020000, so the full version is 34.2.2.0.
    EXPECT_EQ(MAKELONG(2, 34), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(0, 2), fixed->dwFileVersionLS);
}

}  // namespace
}  // namespace velmoratest
