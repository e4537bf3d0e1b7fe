/*
 * Exercises the reference counting base and its smart pointer, the helpers that raise COM errors
 * with a text, and the SAFEARRAY holder with its out-parameter adapter and record arrays. Lifetime
 * is made visible by counters and flags: a destructor sets a bool of the test, an element counts
 * its own references, and the lock count is read straight from the array descriptor. Expected
 * failure codes are often obtained by making the same system call first, so the tests compare with
 * what the system answers. The record tests depend on a registered type library: the first of them
 * to run registers it and a global test environment removes it after the last test.
 */
#include <windows.h>
#include <comdef.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ComError.h"
#include "RefObj.h"
#include "SafeArray.h"

// The command record is no array element of the add-ins, but its IUnknown fields make the
// clearing of records observable.
template <>
struct HostRecord<VdxCmd> {
    // A reference, so the specialization names the header's constant instead of holding a copy of
    // the GUID.
    static constexpr const GUID& id = vdx::kRecordVdxCmd;
};

namespace {

// HRESULT is a signed long, so it is cast to match %lX; E_FAIL prints as 0x80004005. Ten
// characters and the terminator fit in the 16 of the buffer.
std::string Hr(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// A _bstr_t that holds no BSTR converts to a null pointer, from which a std::wstring must not be
// built. Null and empty therefore both compare as L"".
std::wstring Text(const _bstr_t& text) {
    const wchar_t* chars = text;
    return chars ? chars : L"";
}

// The narrow characters belong to the _bstr_t, so they are copied out before a temporary argument
// such as _bstr_t(value) ends.
std::string Narrow(const _bstr_t& text) {
    const char* chars = text;
    return chars ? chars : "";
}

// Runs the action and returns the _com_error it raised.
template <class Action>
_com_error RaisedBy(Action action) {
    try {
        action();
    } catch (const _com_error& error) {
        // Returned by value: the copy holds its own reference on the error info, so description
        // and info can still be read after the handler ends.
        return error;
    }
    // Reached only when the action returned normally; an exception of another type passes through
    // to the test framework. ADD_FAILURE does not stop the test, so the caller still gets an error
    // object to compare, one with S_OK.
    ADD_FAILURE() << "no _com_error was raised";
    return _com_error(S_OK);
}

// ---- RefObj and RefPtr ----

struct Tracked : RefObj {
    // The flag belongs to the test and is written by the destructor, so it must be declared before
    // whatever holds the object.
    explicit Tracked(bool* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { *destroyed = true; }
    bool* destroyed;
    // Members are destroyed after the destructor's body, so a parent sets its own flag before it
    // drops the reference on its child.
    RefPtr<Tracked> child;
};

// The count of a referenced object.
LONG Refs(RefObj* object) {
    // Release returns the count left, which after the extra AddRef is the count before the call.
    // The object must already be referenced: from 0 the pair would go to 1 and back to 0, and
    // destroy it.
    object->AddRef();
    return object->Release();
}

TEST(RefObj, StartsUnreferencedAndTheLastReleaseDestroys) {
    bool destroyed = false;
    auto* object = new Tracked(&destroyed);
    EXPECT_EQ(1, object->AddRef());
    EXPECT_EQ(2, object->AddRef());
    EXPECT_EQ(1, object->Release());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(0, object->Release());
    EXPECT_TRUE(destroyed);
}

TEST(RefObj, NeverReferencedIsNeverDestroyed) {
    bool destroyed = false;
    // A raw pointer takes no reference, so the count stays 0 and no Release ever brings it there.
    // The test has to delete the object itself.
    auto* object = new Tracked(&destroyed);
    { RefPtr<Tracked> none; }
    EXPECT_FALSE(destroyed);
    delete object;
}

TEST(RefObj, CountsAtomically) {
    bool destroyed = false;
    RefPtr<Tracked> object = new Tracked(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each pass copies the pointer and drops the copy at once, 8 x 20000 = 160000 pairs of
            // AddRef and Release. An update lost between threads would leave a count other than 1
            // or destroy the object while it is in use.
            for (int i = 0; i < 20000; ++i) RefPtr<Tracked> copy(object);
        });
    }
    // The threads use the local pointer by reference, so they must have ended before it is read or
    // cleared.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(1, Refs(object));
    object = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(RefPtr, CopiesTakeAndDestructionDropsReferences) {
    bool destroyed = false;
    {
        RefPtr<Tracked> first = new Tracked(&destroyed);
        EXPECT_EQ(1, Refs(first));
        {
            RefPtr<Tracked> second(first);
            EXPECT_EQ(2, Refs(first));
            RefPtr<Tracked> third;
            // Assignment to an empty pointer adds a reference just as the copy constructor does:
            // first, second and third make 3. The end of the block drops two of them.
            third = second;
            EXPECT_EQ(3, Refs(first));
        }
        EXPECT_EQ(1, Refs(first));
    }
    EXPECT_TRUE(destroyed);
}

TEST(RefPtr, AssigningAnotherObjectSwapsTheReferences) {
    bool firstGone = false, secondGone = false;
    RefPtr<Tracked> holder = new Tracked(&firstGone);
    // The old object loses its only reference within the assignment, not later when the holder
    // ends.
    holder = new Tracked(&secondGone);
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    EXPECT_EQ(1, Refs(holder));
    holder = nullptr;
    EXPECT_TRUE(secondGone);
}

TEST(RefPtr, AssigningTheHeldObjectKeepsIt) {
    bool destroyed = false;
    RefPtr<Tracked> holder = new Tracked(&destroyed);
    // The count is 1 here, so an assignment that released before it added a reference would
    // destroy the object it is about to hold.
    holder = holder.Get();
    // The alias turns the next assignment into one of the RefPtr to itself, beside the raw pointer
    // case above.
    auto& same = holder;
    holder = same;
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(1, Refs(holder));
}

// The new object is referenced only by the old one: releasing the old one first would
// destroy both.
TEST(RefPtr, AssigningAnObjectOnlyTheOldOneKeptAlive) {
    bool parentGone = false, childGone = false;
    RefPtr<Tracked> holder = new Tracked(&parentGone);
    holder->child = new Tracked(&childGone);
    // The source is a member of the object being released. The child goes from 1 to 2 when the
    // holder references it; the parent then falls to 0, and its destruction takes the child back
    // to 1.
    holder = holder->child;
    EXPECT_TRUE(parentGone);
    ASSERT_FALSE(childGone);
    EXPECT_EQ(1, Refs(holder));
    holder = nullptr;
    EXPECT_TRUE(childGone);
}

// A COM callback object: the interface's AddRef and Release are the RefObj count.
struct Callback : RefObj, IUnknown {
    explicit Callback(bool* destroyed) : destroyed(destroyed) {}
    ~Callback() override { *destroyed = true; }
    // The out pointer is set on both paths, to null when the interface is refused. The cast
    // selects the IUnknown base, whose address can differ from that of the object, and a
    // successful answer carries a reference for the caller.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override {
        ++interfaceCalls;
        // The qualified name reaches the count in the base; an unqualified call would call this
        // method again without end.
        return RefObj::AddRef();
    }
    STDMETHODIMP_(ULONG) Release() override {
        ++interfaceCalls;
        return RefObj::Release();
    }
    bool* destroyed;
    int interfaceCalls = 0;
};

TEST(RefPtr, SharesOneCountWithTheComInterface) {
    bool destroyed = false;
    RefPtr<Callback> holder = new Callback(&destroyed);
    EXPECT_EQ(1, holder->interfaceCalls) << "RefPtr went around the interface's AddRef";
    // The COM pointer takes a reference of its own, so the object has two holders of different
    // kinds on one count and dies only with the second.
    ComPtr<IUnknown> host(static_cast<IUnknown*>(holder.Get()));
    holder = nullptr;
    EXPECT_FALSE(destroyed);
    host = nullptr;
    EXPECT_TRUE(destroyed);
}

// ---- CreateErrorInfoWithText and ThrowComError ----

TEST(ThrowComError, RaisesTheCodeWithTheTextAsItIs) {
    struct Case {
        HRESULT hr;
        const wchar_t* text;
    } cases[] = {
        {E_FAIL, L"Something failed."},
        {E_INVALIDARG, L"100%s done, %d left %n"},  // never a format
        {DISP_E_BADINDEX, L""},
        {E_OUTOFMEMORY, L"Gr\x00fc\x00dfe \x20ac"},
    };
    for (const auto& c : cases) {
        const _com_error error = RaisedBy([&] { ThrowComError(c.hr, c.text); });
        EXPECT_EQ(c.hr, error.Error()) << Hr(error.Error());
        EXPECT_EQ(std::wstring(c.text), Text(error.Description())) << Hr(c.hr);
        // ErrorInfo() hands out a pointer that already carries a reference for the caller; false
        // makes the ComPtr adopt it without adding another.
        ComPtr<IErrorInfo> info(error.ErrorInfo(), false);
        EXPECT_NE(nullptr, info) << Hr(c.hr);
    }
}

TEST(CreateErrorInfoWithText, DescribesOnlyAndIsNotInstalled) {
    // Clears the thread's error info first, so that the S_FALSE at the end can only mean that
    // creating the info did not install it.
    SetErrorInfo(0, nullptr);
    ComPtr<IErrorInfo> info = CreateErrorInfoWithText(E_FAIL, L"The text");
    ASSERT_NE(nullptr, info);
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, info->GetDescription(&text));
    // false hands the BSTR to the _bstr_t without a copy, which then frees it.
    EXPECT_EQ(L"The text", Text(_bstr_t(text, false)));
    BSTR source = nullptr;
    EXPECT_EQ(S_OK, info->GetSource(&source));
    EXPECT_EQ(L"", Text(_bstr_t(source, false)));
    // The GUID, and the help context below, start with values other than the expected ones, so a
    // call that wrote nothing would be noticed.
    GUID guid = IID_IUnknown;
    EXPECT_EQ(S_OK, info->GetGUID(&guid));
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, guid));
    DWORD help = 1;
    EXPECT_EQ(S_OK, info->GetHelpContext(&help));
    EXPECT_EQ(0u, help);
    IErrorInfo* installed = nullptr;
    const HRESULT hr = GetErrorInfo(0, &installed);
    ComPtr<IErrorInfo> owner(installed, false);
    EXPECT_EQ(S_FALSE, hr) << Hr(hr);
}

// ---- SafeArray ----

// An element whose releases show whether an array was destroyed.
struct Probe : IUnknown {
    // Starts at 1 for the test itself and never deletes, since probes are not allocated with new.
    // With n elements referring to it the count is 1 + n, and it stays readable after the array is
    // gone.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

// A vector of count references to the probe, made as a host would.
SAFEARRAY* ProbeArray(Probe& probe, ULONG count) {
    // Access and unaccess lock and unlock in a pair, so the array is handed out with a lock count
    // of 0. Every element has its own reference because SafeArrayDestroy releases each one.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, count);
    IUnknown** elements = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
    for (ULONG i = 0; i < count; ++i) {
        elements[i] = &probe;
        probe.AddRef();
    }
    SafeArrayUnaccessData(array);
    return array;
}

using Units = SafeArray<IUnknown*>;
using Pass = Units::OutParam::Pass;

TEST(SafeArray, EmptyHolderHasNothing) {
    Units holder;
    EXPECT_EQ(0, holder.Count());
    EXPECT_EQ(nullptr, holder.Get());
    EXPECT_EQ(nullptr, holder.Data());
}

TEST(SafeArray, TypedVectorIsLockedAndCountedOnce) {
    SafeArray<LONG> numbers(VT_I4, 5);
    ASSERT_NE(nullptr, numbers.Get());
    // The holder keeps one lock for as long as it has the array, which keeps the pointer from
    // Data() valid.
    EXPECT_EQ(1u, numbers.Get()->cLocks);
    ASSERT_NE(nullptr, numbers.Data());
    numbers[4] = 9;
    EXPECT_EQ(5, numbers.Count());
    // Changing the bound behind the holder's back shows that Count() answers from the value it
    // stored at the first call: still 5, not 7.
    numbers.Get()->rgsabound[0].cElements = 7;
    EXPECT_EQ(5, numbers.Count()) << "the count was computed again";
    // Put back before the holder destroys the array, as the descriptor's bounds tell how many
    // elements it has.
    numbers.Get()->rgsabound[0].cElements = 5;
}

TEST(SafeArray, VectorThatCannotBeCreatedRaises) {
    // VT_EMPTY is no valid element type. The creating call reports failure only as a null pointer,
    // without a code, so the error raised is E_OUTOFMEMORY here too.
    const _com_error error = RaisedBy([] { SafeArray<LONG> none(VT_EMPTY, 2); });
    EXPECT_EQ(E_OUTOFMEMORY, error.Error()) << Hr(error.Error());
    EXPECT_EQ(L"SafeArrayCreateVectorEx failed.", Text(error.Description()));
}

TEST(SafeArray, BorrowedHolderUnlocksAndLeavesTheArrayAlive) {
    Probe probe;
    SAFEARRAY* array = ProbeArray(probe, 2);
    {
        // Built from an existing array, the holder only borrows it: it adds a lock and removes it
        // at the end. The probe stays at 1 + 2 = 3 until the test destroys the array.
        Units holder(array);
        EXPECT_EQ(1u, array->cLocks);
        EXPECT_EQ(&probe, holder[1]);
        EXPECT_EQ(2, holder.Count());
    }
    EXPECT_EQ(0u, array->cLocks);
    EXPECT_EQ(3, probe.refs) << "the borrowed array was destroyed";
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
    EXPECT_EQ(1, probe.refs);
}

TEST(SafeArray, BorrowedArrayWithoutDataKeepsNoLock) {
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_I4, 1, &array));
    // With this lock the count is 1 before, during and after the holder. A holder that unlocked
    // without having kept a lock would take it to 0.
    ASSERT_EQ(S_OK, SafeArrayLock(array));  // someone else's lock
    {
        SafeArray<LONG> holder(array);
        EXPECT_EQ(nullptr, holder.Data());
        EXPECT_EQ(1u, array->cLocks);
    }
    EXPECT_EQ(1u, array->cLocks) << "the holder released a lock it did not keep";
    SafeArrayUnlock(array);
    // Only a descriptor was allocated, so only the descriptor is freed.
    SafeArrayDestroyDescriptor(array);
}

TEST(SafeArray, DetachGivesTheArrayAwayUnlocked) {
    Probe probe;
    SAFEARRAY* array = nullptr;
    {
        Units holder(VT_UNKNOWN, 1);
        holder[0] = &probe;
        probe.AddRef();
        EXPECT_EQ(1, holder.Count());
        // Detach removes the holder's lock and ends its ownership, so the end of the block does
        // nothing to the array and the probe keeps 1 + 1 = 2 references.
        array = holder.Detach();
        EXPECT_EQ(nullptr, holder.Get());
        EXPECT_EQ(nullptr, holder.Data());
        EXPECT_EQ(0, holder.Count());
    }
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(0u, array->cLocks);
    EXPECT_EQ(2, probe.refs) << "the given array was destroyed";
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
}

TEST(SafeArray, ArrayThatCannotBeLockedRaisesThreadInfoFirst) {
    Probe probe;
    SAFEARRAY* array = ProbeArray(probe, 1);
    array->cLocks = 0xFFFF;  // one more lock overflows
    void* data = nullptr;
    const HRESULT lockResult = SafeArrayAccessData(array, &data);
    // The code of the failed lock is taken from the system and compared below, so the test does
    // not fix which code that is.
    ASSERT_TRUE(FAILED(lockResult)) << Hr(lockResult);
    struct Case {
        const wchar_t* threadInfo;
        const wchar_t* description;
    } cases[] = {{nullptr, L"Could not lock safe array."}, {L"From the thread", L"From the thread"}};
    for (const auto& c : cases) {
        ComPtr<IErrorInfo> threadInfo;
        if (c.threadInfo) threadInfo = CreateErrorInfoWithText(E_FAIL, c.threadInfo);
        // A null pointer clears the thread's error info, so the first case gets the holder's own
        // text. In the second case the installed description wins over that text.
        SetErrorInfo(0, threadInfo);
        const _com_error error = RaisedBy([&] { Units holder(array); });
        EXPECT_EQ(lockResult, error.Error()) << Hr(error.Error());
        EXPECT_EQ(std::wstring(c.description), Text(error.Description()));
    }
    // The constructor that failed left the lock count as it was.
    EXPECT_EQ(0xFFFFu, array->cLocks);
    array->cLocks = 0;
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));
}

TEST(SafeArray, CountRaisesWhenTheBoundsCannotBeRead) {
    SafeArray<LONG> numbers(VT_I4, 3);
    // The count has not been asked for yet, so the next Count() has to read the bounds, and a
    // descriptor of no dimensions has none to give.
    numbers.Get()->cDims = 0;  // no dimension 1
    LONG bound = 0;
    const HRESULT boundResult = SafeArrayGetLBound(numbers.Get(), 1, &bound);
    ASSERT_TRUE(FAILED(boundResult)) << Hr(boundResult);
    struct Case {
        const wchar_t* threadInfo;
        const wchar_t* description;
    } cases[] = {{nullptr, L"Could not get lower bound of array"}, {L"From the thread", L"From the thread"}};
    for (const auto& c : cases) {
        ComPtr<IErrorInfo> threadInfo;
        if (c.threadInfo) threadInfo = CreateErrorInfoWithText(E_FAIL, c.threadInfo);
        SetErrorInfo(0, threadInfo);
        const _com_error error = RaisedBy([&] { numbers.Count(); });
        EXPECT_EQ(boundResult, error.Error()) << Hr(error.Error());
        EXPECT_EQ(std::wstring(c.description), Text(error.Description()));
    }
    // The failures were not stored: once the dimension is back, Count() reads the bounds and gives
    // 3. The holder also needs a whole descriptor to destroy the array at its end.
    numbers.Get()->cDims = 1;
    EXPECT_EQ(3, numbers.Count());
}

TEST(SafeArrayOutParam, PureOutWithNothingReturnedLeavesTheHolderEmpty) {
    Probe probe;
    Units holder;
    auto returns = [](SAFEARRAY* array) { return [array](SAFEARRAY** slot) { *slot = array; }; };
    // The OutParam is a temporary that lives to the end of this statement. The callee fills the
    // slot during the call, and the holder takes the result over when the temporary is destroyed.
    returns(ProbeArray(probe, 2))(Units::OutParam(holder));
    EXPECT_EQ(2, holder.Count());
    // What the holder had is released when it takes the next result.
    returns(nullptr)(Units::OutParam(holder));
    EXPECT_EQ(1, probe.refs) << "the earlier array was not destroyed";
    EXPECT_EQ(nullptr, holder.Get());
    EXPECT_EQ(nullptr, holder.Data());
    EXPECT_EQ(0, holder.Count());
}

TEST(SafeArrayOutParam, PureOutAdoptsTheReturnedArrayLockedAndOwned) {
    Probe probe;
    SAFEARRAY* returned = ProbeArray(probe, 3);
    {
        Units holder;
        auto host = [&](SAFEARRAY** slot) {
            // A pure out slot starts as null, since a callee may overwrite it without looking at
            // it.
            EXPECT_EQ(nullptr, *slot);
            *slot = returned;
        };
        host(Units::OutParam(holder));
        EXPECT_EQ(returned, holder.Get());
        EXPECT_EQ(1u, returned->cLocks);
        EXPECT_EQ(3, holder.Count());
        EXPECT_EQ(&probe, holder[2]);
    }
    EXPECT_EQ(1, probe.refs) << "the adopted array was not destroyed";
}

TEST(SafeArrayOutParam, InOutGivenBackTheSameArrayKeepsItLockedAndOwned) {
    Probe probe;
    SAFEARRAY* array = nullptr;
    {
        Units holder(VT_UNKNOWN, 1);
        array = holder.Get();
        holder[0] = &probe;
        probe.AddRef();
        auto host = [&](SAFEARRAY** slot) {
            EXPECT_EQ(array, *slot);
            // The callee may destroy or resize what it is given, which a lock would prevent. The
            // holder's lock is therefore gone during the call and taken again afterwards.
            EXPECT_EQ(0u, (*slot)->cLocks) << "the array was handed over still locked";
        };
        host(Units::OutParam(holder, Pass::InOut));
        EXPECT_EQ(array, holder.Get());
        EXPECT_EQ(1u, array->cLocks);
        EXPECT_EQ(&probe, holder[0]);
    }
    EXPECT_EQ(1, probe.refs) << "the array was not destroyed";
}

// The host takes the array it was given over and returns another one.
struct ReplacingHost : ::testing::Test {
    Probe givenProbe, returnedProbe;
    SAFEARRAY* given = nullptr;
    // Runs after the test's holder has ended. The given array must then be unlocked and alive,
    // with the probe at 1 + 1 = 2, and is destroyed here in place of the host that took it over.
    void TearDown() override {
        ASSERT_NE(nullptr, given);
        EXPECT_EQ(0u, given->cLocks);
        EXPECT_EQ(2, givenProbe.refs) << "the holder released the array the host took over";
        EXPECT_EQ(S_OK, SafeArrayDestroy(given));
    }
};

TEST_F(ReplacingHost, HolderAdoptsTheNewArrayAndLeavesTheGivenOne) {
    SAFEARRAY* returned = ProbeArray(returnedProbe, 2);
    {
        Units holder(ProbeArray(givenProbe, 1));  // borrowed: only locked
        auto host = [&](SAFEARRAY** slot) {
            given = *slot;
            *slot = returned;
        };
        // Ownership changes with the array: the holder only borrowed the first one but owns the
        // returned one, so the second probe falls from 3 to 1 at the end of the block.
        host(Units::OutParam(holder, Pass::InOut));
        EXPECT_EQ(returned, holder.Get());
        EXPECT_EQ(1u, returned->cLocks);
        EXPECT_EQ(2, holder.Count());
    }
    EXPECT_EQ(1, returnedProbe.refs) << "the adopted array was not destroyed";
}

TEST_F(ReplacingHost, ReturnedArrayThatCannotBeLockedLeavesTheHolderEmpty) {
    SAFEARRAY* returned = ProbeArray(returnedProbe, 1);
    returned->cLocks = 0xFFFF;
    {
        Units holder(VT_UNKNOWN, 1);
        holder[0] = &givenProbe;
        givenProbe.AddRef();
        auto host = [&](SAFEARRAY** slot) {
            given = *slot;
            *slot = returned;
        };
        // The lock is tried after the host has returned, while the temporary OutParam is
        // destroyed. An exception leaving a destructor would end the program, so the failure shows
        // only as an empty holder.
        EXPECT_NO_THROW(host(Units::OutParam(holder, Pass::InOut)));
        EXPECT_EQ(nullptr, holder.Get());
        EXPECT_EQ(nullptr, holder.Data());
        EXPECT_EQ(0, holder.Count());
    }
    // Destroying a locked array is refused, so the test can still clean it up.
    returned->cLocks = 0;
    EXPECT_EQ(S_OK, SafeArrayDestroy(returned));
}

// ---- Arrays of host records ----

std::wstring BesideTheProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\') --length;
    return std::wstring(path, length) + name;
}

// Record types are looked up in the registered type library of the client.
HRESULT RegisterClientTypeLibrary() {
    std::wstring path = BesideTheProgram(L"vdx.tlb");
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it, so the result of the registration
    // below is the one returned.
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(library, path.data(), nullptr);
}

// Unregisters at the end of the program what the host record tests registered, so that no later
// test program finds a client's type library that no installation made.
struct ClientTypeLibraryRegistration : ::testing::Environment {
    // E_PENDING means not tried yet. Any other value is the result of the one attempt, which later
    // tests reuse even when it failed.
    HRESULT registered = E_PENDING;
    void TearDown() override {
        // Nothing is removed unless this run's registration succeeded.
        if (registered != S_OK) return;
        ComPtr<ITypeLib> library;
        if (FAILED(LoadTypeLibEx(BesideTheProgram(L"vdx.tlb").c_str(), REGKIND_NONE, &library))) return;
        TLIBATTR* attributes = nullptr;
        if (FAILED(library->GetLibAttr(&attributes))) return;
        // The library is unregistered under the identity it states itself: GUID, version, locale
        // and system kind. The attributes belong to the library and are given back only after this
        // last use.
        UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                          attributes->syskind);
        library->ReleaseTLibAttr(attributes);
    }
};
// Google Test owns the environment and deletes it. The call returns the pointer it was given, so
// the cast back to the derived type is valid; it runs during static initialization, before any
// test.
ClientTypeLibraryRegistration* const g_clientTypeLibrary = static_cast<ClientTypeLibraryRegistration*>(
    ::testing::AddGlobalTestEnvironment(new ClientTypeLibraryRegistration));

struct HostRecords : ::testing::Test {
    void SetUp() override {
        // Registration waits for the first record test, so a run that selects none of them leaves
        // the registry alone.
        if (g_clientTypeLibrary->registered == E_PENDING) g_clientTypeLibrary->registered = RegisterClientTypeLibrary();
        ASSERT_EQ(S_OK, g_clientTypeLibrary->registered) << "registering vdx.tlb: " << Hr(g_clientTypeLibrary->registered);
    }
    static VARTYPE ElementType(SAFEARRAY* array) {
        // Stays VT_EMPTY when the type cannot be read, which then differs from the VT_RECORD
        // expected.
        VARTYPE type = VT_EMPTY;
        SafeArrayGetVartype(array, &type);
        return type;
    }
};

// Compares the compiler's size of T with the element size taken from the type library. If they
// differed, indexing the data as T would miss every record after the first.
template <class T>
void ExpectTheHeaderSize(const char* name) {
    SafeArray<T> records(2);
    EXPECT_EQ(VT_RECORD, HostRecords::ElementType(records.Get())) << name;
    EXPECT_EQ(sizeof(T), SafeArrayGetElemsize(records.Get())) << name << ": the type library's size differs";
    EXPECT_EQ(2, records.Count()) << name;
}

TEST_F(HostRecords, VectorsHaveTheRecordSizesOfTheHeader) {
    ExpectTheHeaderSize<CmdDataItem>("CmdDataItem");
    ExpectTheHeaderSize<MenuCmdRecord>("MenuCmdRecord");
    ExpectTheHeaderSize<PageRecord>("PageRecord");
    ExpectTheHeaderSize<VdxCmd>("VdxCmd");
}

// The record info must find every field where the header put it: that is also where the
// array's destruction frees the BSTRs.
TEST_F(HostRecords, CmdDataItemFieldsAreWhereTheRecordInfoLooks) {
    SafeArray<CmdDataItem> items(3);
    ASSERT_EQ(sizeof(CmdDataItem), SafeArrayGetElemsize(items.Get()));
    ASSERT_EQ(3, items.Count());
    const auto* bytes = reinterpret_cast<const unsigned char*>(items.Data());
    // Zeroed records have null BSTRs, which freeing ignores, so an array can be destroyed before
    // all its records are filled.
    for (size_t i = 0; i < 3 * sizeof(CmdDataItem); ++i)
        ASSERT_EQ(0, bytes[i]) << "record byte " << i << " is not zeroed";

    for (LONG i = 0; i < 3; ++i) {
        CmdDataItem& item = items[i];
        // Values differ by field and by record, so a wrong offset or element shows up: record 2
        // gets 102, 202, kind 1 and 402, record 1 gets 101, 201, kind 2 and 401.
        item.firstId = 100 + i;
        item.secondId = 200 + i;
        item.kind = 1 + i % 2;
        item.fourthId = 400 + i;
        // The record owns the string from here on; destroying the array frees it through the
        // record info.
        item.firstText = SysAllocString((L"C:\\vault\\item" + std::to_wstring(i) + L".prt").c_str());
        item.secondText = SysAllocString((L"config " + std::to_wstring(i)).c_str());
    }
    ComPtr<IRecordInfo> info;
    ASSERT_EQ(S_OK, SafeArrayGetRecordInfo(items.Get(), &info));
    for (LONG i = 0; i < 3; ++i) {
        void* record = &items[i];
        struct Field {
            const wchar_t* name;
            _variant_t expected;
        } fields[] = {
            {L"firstId", 100L + i},
            {L"secondId", 200L + i},
            {L"kind", 1L + i % 2},
            {L"fourthId", 400L + i},
            {L"firstText", items[i].firstText},
            {L"secondText", items[i].secondText},
        };
        for (const auto& field : fields) {
            _variant_t value;
            const HRESULT hr = info->GetField(record, field.name, &value);
            const std::string name = Narrow(field.name);
            ASSERT_EQ(S_OK, hr) << "record " << i << " field " << name << ": " << Hr(hr);
            // The comparison covers the variant's type as well as its value, so a number must also
            // come back as a 32-bit integer.
            EXPECT_TRUE(value == field.expected)
                << "record " << i << " field " << name << " reads " << Narrow(_bstr_t(value))
                << ", the header wrote " << Narrow(_bstr_t(field.expected));
        }
    }
}

TEST_F(HostRecords, DestroyingTheArrayClearsEveryRecord) {
    Probe probe;
    {
        SafeArray<VdxCmd> commands(3);
        // With another record size the records would be cleared at the wrong places.
        ASSERT_EQ(sizeof(VdxCmd), SafeArrayGetElemsize(commands.Get()));
        for (LONG i = 0; i < 3; ++i) {
            commands[i].vault = &probe;
            commands[i].taskObject = &probe;
            commands[i].text = SysAllocString(L"caption");
            // The fields are raw pointers, so the two references of each record are added by hand.
            // Three records take the probe from 1 to 7, and clearing them all brings it back to 1.
            probe.AddRef();
            probe.AddRef();
        }
    }
    EXPECT_EQ(1, probe.refs) << "the records were not cleared where the header put their fields";
}

TEST_F(HostRecords, TheNamedTypeLibraryIsUsed) {
    SafeArray<CmdDataItem> items(4, LIBID_VdxLib, 5, 29);
    EXPECT_EQ(4, items.Count());

    const GUID otherLibrary = {0x5B0F6A3E, 0x1C2D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
    IRecordInfo* none = nullptr;
    // Asks the system directly for a record in a library that it cannot find, to learn the code
    // the holder has to pass on.
    const HRESULT lookup = GetRecordInfoFromGuids(otherLibrary, 5, 29, 9, vdx::kRecordCmdDataItem, &none);
    ASSERT_TRUE(FAILED(lookup)) << Hr(lookup);
    const _com_error error = RaisedBy([&] { SafeArray<CmdDataItem> records(2, otherLibrary, 5, 29); });
    EXPECT_EQ(lookup, error.Error()) << Hr(error.Error());
    EXPECT_EQ(L"Couldn't get record info from guids.", Text(error.Description()));
}

TEST_F(HostRecords, OwnedArrayWithoutDataIsStillDestroyed) {
    ComPtr<IRecordInfo> info;
    ASSERT_EQ(S_OK, GetRecordInfoFromGuids(LIBID_VdxLib, 5, 29, 9, vdx::kRecordCmdDataItem, &info));
    auto refs = [&] {
        // Reads the count of the record info by adding and dropping one reference.
        info->AddRef();
        return info->Release();
    };
    const ULONG withoutArray = refs();
    SAFEARRAY* array = nullptr;  // a descriptor of no records, so its data is null
    ASSERT_EQ(S_OK, SafeArrayAllocDescriptorEx(VT_RECORD, 1, &array));
    ASSERT_EQ(S_OK, SafeArraySetRecordInfo(array, info));
    // The array keeps a reference on its record info. With no records to observe, this one
    // reference shows whether the array is still alive.
    ASSERT_EQ(withoutArray + 1, refs());
    {
        SafeArray<CmdDataItem> holder;
        auto host = [&](SAFEARRAY** slot) { *slot = array; };
        host(SafeArray<CmdDataItem>::OutParam(holder));
        EXPECT_EQ(array, holder.Get());
        EXPECT_EQ(nullptr, holder.Data());
        // There is no data to keep locked, yet the holder owns the array: having no lock must not
        // be taken for having nothing to destroy.
        EXPECT_EQ(0u, array->cLocks);
    }
    EXPECT_EQ(withoutArray, refs()) << "the array was not destroyed";
}

}  // namespace
