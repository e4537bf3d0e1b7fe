// AtComBoundary: what each kind of exception becomes at the edge of an add-in, and the
// object-map creator that builds objects behind it.
#include <windows.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "ComBoundary.h"
#include "ComError.h"

namespace {

std::string Hr(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The description of the thread's error info, which the call takes; "<none>" without one.
std::wstring TakeDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    const _bstr_t owned(text, false);
    return owned.length() ? std::wstring(static_cast<const wchar_t*>(owned)) : std::wstring();
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(AtComBoundary, AnswersEveryKindOfExceptionWithAnHResultAndItsText) {
    struct Case {
        const char* name;
        std::function<HRESULT()> work;
        HRESULT answer;
        const wchar_t* description;
    } cases[] = {
        {"a result", [] { return S_FALSE; }, S_FALSE, L"<none>"},
        {"a COM error", []() -> HRESULT { ThrowComError(E_ACCESSDENIED, L"The vault said no."); },
         E_ACCESSDENIED, L"The vault said no."},
        {"out of memory", []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, L"<none>"},
        {"a standard exception", []() -> HRESULT { throw std::runtime_error("the list ended early"); },
         E_UNEXPECTED, L"Unexpected error: the list ended early"},
        {"anything else", []() -> HRESULT { throw 42; }, E_UNEXPECTED,
         L"Unexpected error of an unknown kind."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.answer, AtComBoundary(c.work)) << Hr(c.answer);
        EXPECT_EQ(Narrow(c.description), Narrow(TakeDescription()));
    }
}

// A creator whose object's constructor throws, as the object map calls it.
struct ThrowingCreator {
    static HRESULT WINAPI CreateInstance(void*, REFIID, void** object) {
        *object = reinterpret_cast<void*>(1);  // a half-made result must not reach the caller
        throw std::runtime_error("no memory for the task context");
    }
};

TEST(ComBoundaryCreator, AConstructorThatThrowsAnswersWithoutAnObject) {
    void* object = nullptr;
    const HRESULT hr = ComBoundaryCreator<ThrowingCreator>::CreateInstance(nullptr, IID_IUnknown, &object);
    EXPECT_EQ(E_UNEXPECTED, hr) << Hr(hr);
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ("Unexpected error: no memory for the task context", Narrow(TakeDescription()));
}

}  // namespace
