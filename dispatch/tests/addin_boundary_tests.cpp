// Nothing thrown under the add-in's COM methods leaves them: a vault that throws what no COM
// error is makes both methods answer E_UNEXPECTED with the exception's text, and the add-in
// takes the next call as if nothing had happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "addin_fixture.h"

namespace addintest {
namespace {

std::wstring ErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"<no error info>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    const _bstr_t owned(text, false);
    return owned.length() ? std::wstring(static_cast<const wchar_t*>(owned)) : std::wstring();
}

// The stand-in's exception can be caught only in this module, so the add-in object is the one
// linked into the test program rather than Dispatch.dll's.
class AddInBoundary : public AddInTestWithFiles {
  protected:
    void SetUp() override {
        AddInTestWithFiles::SetUp();
        if (HasFatalFailure()) return;
        CComObject<COmvarAddIn>* object = nullptr;
        ASSERT_EQ(S_OK, CComObject<COmvarAddIn>::CreateInstance(&object));
        addIn_ = ComPtr<IVdxAddIn5>(static_cast<IVdxAddIn5*>(object));
    }
};

TEST_F(AddInBoundary, AVaultThatThrowsGetsEUnexpectedWithTheText) {
    Seed(MenuAction(102, L"A"));
    struct Case {
        const char* method;
        const wchar_t* throwingCall;
        std::function<HRESULT()> call;
    } cases[] = {
        {"DescribeAndRegister", L"IVdxUserMgr::GetLoggedInUser",
         [this] {
             Description description;
             return Describe(&description.info);
         }},
        {"HandleCommand", L"IVdxVault5::GetObjectById",
         [this] {
             return Handle(HookMenuCommand, {{0, parts_}}, 102, parts_);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Log().ClearFaults();
        Log().Throw(c.throwingCall);
        const HRESULT hr = c.call();
        EXPECT_EQ(E_UNEXPECTED, hr) << std::hex << hr;
        EXPECT_EQ(
            L"Unexpected error: the vault stand-in was told to throw in " + std::wstring(c.throwingCall),
            ErrorDescription());
    }

    Log().ClearFaults();
    Log().Clear();
    EXPECT_EQ(S_OK, Handle(HookMenuCommand, {{0, parts_}}, 102, parts_)) << "the add-in stayed busy";
    EXPECT_EQ(2u, Probes().size()) << Joined(Probes());
}

}  // namespace
}  // namespace addintest
