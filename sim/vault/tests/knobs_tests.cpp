// The call log and its faults, directly (the objects' use of them is tested with each object).
#include <comutil.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Knobs.h"

namespace standin {
namespace {

// Exercises the call log without any COM object: Call plays the part of an object's method. A
// LoggedCall stands for one call, Return or Fault settles its result, and one that ends with
// neither stays at E_PENDING. The tests arm the log with Fail or Throw, make calls by name and
// read the entries back through Calls or CallsTo.
HRESULT Call(CallLog& log, const wchar_t* name) {
    LoggedCall call(log, name, L"");
    // The fault is asked for before any result is given, and Fault also records the armed result
    // in the log.
    if (call.Faulted()) return call.Fault();
    return call.Return(S_OK);
}

TEST(CallLog, RecordsNameArgumentsAndResultInOrder) {
    CallLog log;
    {
        LoggedCall call(log, L"IVdxCmdMgr::AddHook", JoinArgs({ArgNumber(40), ArgNumber(0)}));
        // S_FALSE differs from both S_OK and E_PENDING, so a result that was fixed or never stored
        // would be noticed.
        call.Return(S_FALSE);
    }
    { LoggedCall pending(log, L"IVdxTaskInstance::GetName", L""); }
    auto calls = log.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(L"IVdxCmdMgr::AddHook", calls[0].name);
    EXPECT_EQ(L"40, 0", calls[0].args);
    EXPECT_EQ(S_FALSE, calls[0].result) << std::hex << calls[0].result;
    EXPECT_EQ(E_PENDING, calls[1].result) << "a call that never returned stays pending";
}

TEST(CallLog, FaultsEveryCallOrOnlyTheNthFromWhenArmed) {
    // An nth of 0 faults each call; another number faults that one call, counted from the arming.
    // With 3 the four calls give S_OK, S_OK, E_ACCESSDENIED, S_OK. Had the call before the arming
    // counted, the fault would come at the second.
    struct Case {
        int nth;
        HRESULT expected[4];
    } cases[] = {
        {0, {E_ACCESSDENIED, E_ACCESSDENIED, E_ACCESSDENIED, E_ACCESSDENIED}},
        {1, {E_ACCESSDENIED, S_OK, S_OK, S_OK}},
        {3, {S_OK, S_OK, E_ACCESSDENIED, S_OK}},
    };
    for (const Case& c : cases) {
        CallLog log;
        Call(log, L"IVdxFile::GetId");  // before arming: not counted
        log.Fail(L"IVdxFile::GetId", E_ACCESSDENIED, c.nth);
        for (int i = 0; i < 4; ++i) {
            // Made between the calls to the armed name, so it also shows that the count is kept by
            // name.
            EXPECT_EQ(S_OK, Call(log, L"IVdxFolder::GetId")) << "another name is never faulted";
            HRESULT hr = Call(log, L"IVdxFile::GetId");
            EXPECT_EQ(c.expected[i], hr) << "nth " << c.nth << ", call " << i + 1 << ": 0x" << std::hex << hr;
        }
        auto logged = log.CallsTo(L"IVdxFile::GetId");
        // One call before the arming and four after it make five, which is why the results below
        // are read from i + 1.
        ASSERT_EQ(5u, logged.size()) << "faulted calls are logged too";
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.expected[i], logged[i + 1].result);
    }
}

// A thrown call is logged, stays pending and is counted like a failed one.
TEST(CallLog, ThrowsInsteadOfAnsweringWhenArmed) {
    CallLog log;
    log.Throw(L"IVdxFile::GetId", 2);
    EXPECT_EQ(S_OK, Call(log, L"IVdxFile::GetId"));
    try {
        Call(log, L"IVdxFile::GetId");
        // Reached only if nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE() << "the second call did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("the vault stand-in was told to throw in IVdxFile::GetId", error.what());
    }
    // The throw is spent after the second call, so the third succeeds without clearing the faults.
    EXPECT_EQ(S_OK, Call(log, L"IVdxFile::GetId"));
    const auto logged = log.CallsTo(L"IVdxFile::GetId");
    ASSERT_EQ(3u, logged.size());
    EXPECT_EQ(E_PENDING, logged[1].result);
    EXPECT_EQ(S_OK, logged[2].result);
}

TEST(CallLog, ClearFaultsDisarmsAndClearEmptiesTheLog) {
    CallLog log;
    log.Fail(L"IVdxFile::GetId", E_FAIL);
    EXPECT_EQ(E_FAIL, Call(log, L"IVdxFile::GetId"));
    log.ClearFaults();
    EXPECT_EQ(S_OK, Call(log, L"IVdxFile::GetId"));
    {
        LoggedCall running(log, L"IVdxFile::GetName", L"");
        log.Clear();
        running.Return(E_FAIL);  // ended after the clear: must not land on a later call
    }
    // The late Return must not bring the cleared entry back either.
    EXPECT_TRUE(log.Calls().empty());
    Call(log, L"IVdxFile::GetId");
    ASSERT_EQ(1u, log.Calls().size());
    EXPECT_EQ(S_OK, log.Calls()[0].result);
}

TEST(CallLog, ArgumentTexts) {
    // A null text and an empty one stay distinguishable in the log.
    EXPECT_EQ(L"(null)", ArgText(nullptr));
    EXPECT_EQ(L"", ArgText(L""));
    EXPECT_EQ(L"-7", ArgNumber(-7));
    EXPECT_EQ(L"0x80070005", ArgHresult(E_ACCESSDENIED));
    EXPECT_EQ(L"(empty)", ArgVariant(_variant_t()));
    EXPECT_EQ(L"42", ArgVariant(_variant_t(42L)));
    EXPECT_EQ(L"True", ArgVariant(_variant_t(true)));
    EXPECT_EQ(L"a b", ArgVariant(_variant_t(L"a b")));
    // A type with no text form of its own is shown by its number; VT_UNKNOWN is 13. The pointer is
    // null, so there is nothing to release.
    VARIANT unknown;
    V_VT(&unknown) = VT_UNKNOWN;
    V_UNKNOWN(&unknown) = nullptr;
    EXPECT_EQ(L"(vt 13)", ArgVariant(unknown));
    // An empty argument keeps its place between the commas, so the later ones do not shift.
    EXPECT_EQ(L"a, , b", JoinArgs({L"a", L"", L"b"}));
}

}  // namespace
}  // namespace standin
