// The call meter's account of a thread's calls, driven through its hook methods with a clock of
// the test's own: nesting, failed calls (never reported back) and the CPU window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CallMeter.h"

namespace {

using ferncad::CallMeter;
using ferncad::CallTimes;

// Call and Returned bracket a call the watched thread makes, Serve and Served one it answers. A
// Call step with no Returned after it stands for a call that failed.
enum Op { Call, Returned, Serve, Served };

struct Step {
    double at;
    Op op;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    CallTimes expected;  // cpuMs: the CPU clock reads a tenth of the wall clock
};

// Turns steps into hook calls on one CallMeter. Both clocks given to the meter read m_now through
// this, so a copied Meter would still read the clock of the one it was copied from.
class Meter {
  public:
    Meter() : m_meter([this] { return m_now; }, [this] { return m_now / 10; }) {
        // The thread that builds the Meter is the one watched, so Run has to be called on that
        // same thread for its steps to count.
        m_meter.Watch(GetCurrentThreadId());
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            // The clock moves before the hook method runs, so the meter sees the step's own time
            // and not that of the step before.
            m_now = step.at;
            ULONG size = 0;
            char buffer[16] = {};
            switch (step.op) {
                case Call:
                    // One outgoing call takes both hook methods, and the pair counts as one call
                    // made. The size set by the first goes on to the second, which must not need
                    // more than the 16 bytes of buffer.
                    m_meter.ClientGetSize(GUID_NULL, IID_IUnknown, &size);
                    m_meter.ClientFillBuffer(GUID_NULL, IID_IUnknown, &size, buffer);
                    break;
                case Returned:
                    // The reply carries no hook data (size 0, null buffer), and it still has to
                    // end the call.
                    m_meter.ClientNotify(GUID_NULL, IID_IUnknown, 0, nullptr, 0, S_OK);
                    break;
                case Serve:
                    m_meter.ServerNotify(GUID_NULL, IID_IUnknown, 4, buffer, 0);
                    break;
                case Served:
                    // Asking for the size of the reply's data is what ends a served call here; no
                    // fill of that data follows.
                    m_meter.ServerGetSize(GUID_NULL, IID_IUnknown, S_OK, &size);
                    break;
            }
        }
    }
    CallMeter& Get() { return m_meter; }

  private:
    double m_now = 0;
    CallMeter m_meter;
};

// A span belongs to the innermost call open during it, or to otherMs if none is. In the first case
// 10 to 13 and 15 to 20 are calling (3 + 5 = 8) and 13 to 15 is serving (2). The CPU window runs
// from the first step to the last: 20 / 10 - 10 / 10 = 1.
TEST(CallMeter, AccountsEachSpanToTheInnermostCall) {
    // With a failed call inside a served one, Served at 10 closes both: 2 to 10 is all serving
    // (8), while 0 to 2 and 10 to 20 are calling (12). With a failed call last, the window ends at
    // that call, so cpuMs is 5 / 10 = 0.5.
    const Case cases[] = {
        {"a call with an event served inside it", {{10, Call}, {13, Serve}, {15, Served}, {20, Returned}},
         {.servingMs = 2, .callingMs = 8, .otherMs = 0, .cpuMs = 1, .served = 1, .made = 1}},
        {"the time between two calls", {{0, Call}, {4, Returned}, {10, Call}, {11, Returned}},
         {.servingMs = 0, .callingMs = 5, .otherMs = 6, .cpuMs = 1.1, .served = 0, .made = 2}},
        {"a call made back from inside a served one",
         {{0, Call}, {2, Serve}, {3, Call}, {6, Returned}, {10, Served}, {20, Returned}},
         {.servingMs = 5, .callingMs = 15, .otherMs = 0, .cpuMs = 2, .served = 1, .made = 2}},
        // The failed call is never reported back: it counts no time once the next call shows
        // that the thread went on.
        {"a failed call, then the next", {{0, Call}, {1, Returned}, {5, Call}, {100, Call}, {101, Returned}},
         {.servingMs = 0, .callingMs = 2, .otherMs = 99, .cpuMs = 10.1, .served = 0, .made = 3}},
        {"a failed call from inside a served one",
         {{0, Call}, {2, Serve}, {3, Call}, {10, Served}, {20, Returned}},
         {.servingMs = 8, .callingMs = 12, .otherMs = 0, .cpuMs = 2, .served = 1, .made = 2}},
        {"a failed call last", {{0, Call}, {1, Returned}, {5, Call}},
         {.servingMs = 0, .callingMs = 1, .otherMs = 4, .cpuMs = 0.5, .served = 0, .made = 2}},
        {"a served call, as the application's thread sees the add-in's",
         {{0, Serve}, {1, Call}, {4, Returned}, {6, Served}, {9, Serve}, {10, Served}},
         {.servingMs = 4, .callingMs = 3, .otherMs = 3, .cpuMs = 1, .served = 2, .made = 1}},
    };
    for (const Case& test : cases) {
        // Each case gets a new meter, since open calls and totals would otherwise carry over into
        // the next case.
        Meter meter;
        meter.Run(test.steps);
        const CallTimes times = meter.Get().Times();
        // Times are compared within a few units in the last place, because tenths such as 10.1
        // have no exact binary form.
        EXPECT_DOUBLE_EQ(times.servingMs, test.expected.servingMs) << test.name;
        EXPECT_DOUBLE_EQ(times.callingMs, test.expected.callingMs) << test.name;
        EXPECT_DOUBLE_EQ(times.otherMs, test.expected.otherMs) << test.name;
        EXPECT_DOUBLE_EQ(times.cpuMs, test.expected.cpuMs) << test.name;
        EXPECT_EQ(times.served, test.expected.served) << test.name;
        EXPECT_EQ(times.made, test.expected.made) << test.name;
    }
}

TEST(CallMeter, CountsOnlyTheWatchedThreadWhileWatching) {
    Meter meter;
    CallMeter& hook = meter.Get();
    ULONG size = 0;
    DWORD thread = 0;
    // The thread function must be a lambda without captures to convert to a function pointer, so
    // the meter reaches it through the thread's parameter and the size comes back as the exit
    // code.
    HANDLE other = CreateThread(
        nullptr, 0,
        [](void* hook) -> DWORD {
            ULONG size = 0;
            static_cast<CallMeter*>(hook)->ClientGetSize(GUID_NULL, IID_IUnknown, &size);
            return size;
        },
        &hook, 0, &thread);
    ASSERT_NE(other, nullptr);
    // The wait must come before the exit code is read: a running thread reports STILL_ACTIVE,
    // which is 259 and would pass the check for more than 0.
    WaitForSingleObject(other, INFINITE);
    DWORD sent = 0;
    GetExitCodeThread(other, &sent);
    CloseHandle(other);
    // Every call carries the mark, so that the other side's hook hears of it.
    EXPECT_GT(sent, 0u);
    // After Stop even the watched thread's call must not count, so the one total of 0 covers this
    // call and the other thread's.
    hook.Stop();
    hook.ClientGetSize(GUID_NULL, IID_IUnknown, &size);
    EXPECT_EQ(hook.Times().made, 0);
}

// The numbers are exact in binary, so only the text form can change them: 95.25 comes back whole
// only if the line keeps at least two decimals.
TEST(CallMeter, TheTimingLineReadsBack) {
    const CallTimes times{.servingMs = 812.5, .callingMs = 95.25, .otherMs = 40, .cpuMs = 700, .served = 250, .made = 83};
    const std::wstring line = ferncad::FormatCallTimes(times, 1234.5);
    CallTimes read;
    double processCpu = 0;
    ASSERT_TRUE(ferncad::ParseCallTimes(line.c_str(), read, processCpu)) << std::string(line.begin(), line.end());
    EXPECT_DOUBLE_EQ(read.servingMs, 812.5);
    EXPECT_DOUBLE_EQ(read.callingMs, 95.25);
    EXPECT_DOUBLE_EQ(read.otherMs, 40);
    EXPECT_DOUBLE_EQ(read.cpuMs, 700);
    EXPECT_EQ(read.served, 250);
    EXPECT_EQ(read.made, 83);
    EXPECT_DOUBLE_EQ(processCpu, 1234.5);
}

}  // namespace
