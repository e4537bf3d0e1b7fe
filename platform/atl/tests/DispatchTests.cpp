// IDispatchImpl over the test program's own type library.
#include <gtest/gtest.h>

#include "AtlTest.h"
#include "TestClasses.h"

namespace atltest {
namespace {

class CDispatchProbe : public CComObjectRootEx<CComSingleThreadModel>,
                       public IDispatchImpl<IAtlProbe, &IID_IAtlProbe, &LIBID_AtlTestLib, 1, 0> {
  public:
    BEGIN_COM_MAP(CDispatchProbe)
    COM_INTERFACE_ENTRY(IAtlProbe)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Answer(long* value) override {
        *value = 42;
        return S_OK;
    }
};

class DispatchImpl : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CComObject<CDispatchProbe>::CreateInstance(&probe));
        probe->AddRef();
    }
    void TearDown() override {
        // A fatal assertion in SetUp skips the test body but not TearDown, so probe may still be
        // null here.
        if (probe) probe->Release();
    }
    IDispatch* dispatch() { return static_cast<IDispatch*>(probe); }

    CComObject<CDispatchProbe>* probe = nullptr;
};

TEST_F(DispatchImpl, TypeInfoComesFromTheModulesTypeLibrary) {
    UINT count = 0;
    EXPECT_EQ(S_OK, dispatch()->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    atl_detail::TypeInfoPtr info;
    HRESULT hr = dispatch()->GetTypeInfo(0, 0, &info);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(IID_IAtlProbe, attributes->guid));
    // The attributes belong to the type information and must go back to the same object.
    info->ReleaseTypeAttr(attributes);
    atl_detail::TypeInfoPtr none;
    hr = dispatch()->GetTypeInfo(1, 0, &none);
    EXPECT_EQ(DISP_E_BADINDEX, hr) << std::hex << hr;
}

TEST_F(DispatchImpl, NamesAndInvocationReachTheInterface) {
    OLECHAR answer[] = L"Answer";
    OLECHAR unknown[] = L"Question";
    LPOLESTR names[] = {answer};
    DISPID dispid = 0;
    HRESULT hr = dispatch()->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(1, dispid);
    names[0] = unknown;
    hr = dispatch()->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, hr) << std::hex << hr;

    // Answer's one parameter comes back as the result, so the caller passes no arguments.
    DISPPARAMS noArguments{};
    VARIANT result;
    VariantInit(&result);
    hr = dispatch()->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &noArguments, &result, nullptr, nullptr);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(VT_I4, V_VT(&result));
    EXPECT_EQ(42, V_I4(&result));
    // The interface has no member with DISPID 7.
    hr = dispatch()->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &noArguments, &result, nullptr, nullptr);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, hr) << std::hex << hr;
}

}  // namespace
}  // namespace atltest
