// The local-copy notification against the vault stand-in's local process, over the client's real
// named pipe and mutex.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "LocalCopyNotification.h"
#include "LocalProcess.h"

namespace {

// unique_ptr calls the deleter only for a pointer that is not null. That fits CreateMutexW, which
// returns null on failure; INVALID_HANDLE_VALUE is not null and would be passed to CloseHandle.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// An abandoned mutex gives WAIT_ABANDONED, which is neither of these two values, so an exchange
// whose thread ended while it held the mutex fails the comparison.
constexpr DWORD kTaken = WAIT_OBJECT_0;
constexpr DWORD kNotTaken = WAIT_TIMEOUT;

// Short bounds for the faults; a reply wait long enough for a listener that does answer.
LocalCopyTiming TestTiming() {
    LocalCopyTiming timing;
    timing.mutexWaitMs = 200;
    timing.mutexCreateAttempts = 5;
    timing.writeWaitMs = 5000;
    timing.replyWaitMs = 5000;
    return timing;
}

// Whether another thread can take the notification mutex at once (its holders all released it).
// `keepAlive` keeps the mutex object alive across the exchange under test.
DWORD WaitFromOtherThread(HANDLE keepAlive) {
    DWORD result = WAIT_FAILED;
    // A Windows mutex can be taken again by the thread that owns it, so a wait on the test's own
    // thread would succeed even if the exchange had not released it. A new thread gives the true
    // answer, and the zero timeout keeps it from blocking.
    std::thread([&] {
        result = WaitForSingleObject(keepAlive, 0);
        // An abandoned wait grants ownership too, so both results need a release; otherwise this
        // short thread would itself end as the owner and leave the mutex abandoned.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(keepAlive);
    }).join();
    return result;
}

class LocalCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_STREQ(kLocalClientMutexName, standin::kLocalProcessMutexName);
        ASSERT_STREQ(kLocalClientPipeName, standin::kLocalProcessPipeName);
        // Created without being owned, so the exchange can take it. The handle stays open through
        // the test, which keeps the object in existence for WaitFromOtherThread after the exchange
        // has closed its own handle.
        mutex_.reset(CreateMutexW(nullptr, FALSE, kLocalClientMutexName));
        ASSERT_TRUE(mutex_) << "CreateMutexW error " << GetLastError();
    }
    void StartListener(const standin::LocalProcessBehaviour& behaviour = {}) {
        const HRESULT hr = listener_.Start(behaviour);
        ASSERT_EQ(hr, S_OK) << std::hex << "LocalProcess::Start 0x" << hr;
    }

    Handle mutex_;
    standin::LocalProcess listener_;
};

TEST_F(LocalCopyTest, ListenerReceivesTheRequestAsLaidOut) {
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring received;
        DWORD bytes;
    };
    const std::wstring longPath = L"C:\\Vault\\" + std::wstring(291, L'x');  // 300 characters
    // The request takes two bytes a character plus 6. The plain path has 26 characters and gives
    // 58 bytes, the empty one gives 6, and the path of 300 is cut to 260 characters, so 2 * 260 +
    // 6 = 526.
    const Case cases[] = {
        {"plain path", L"C:\\Vault\\Parts\\Bracket.dxf", L"C:\\Vault\\Parts\\Bracket.dxf", 2 * 26 + 6},
        {"empty path", L"", L"", 6},
        {"path of 300 characters", longPath, longPath.substr(0, 260), 526},
    };
    StartListener();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One listener serves all cases, so its list is emptied before each; the size of 1
        // asserted below then counts this case's request alone.
        listener_.ClearNotifications();
        const LocalCopyExchange exchange = ExchangeWithLocalClient(kLocalCopyGone, c.path, TestTiming());
        EXPECT_TRUE(exchange.mutexOwned);
        EXPECT_TRUE(exchange.pipeOpened);
        EXPECT_EQ(exchange.requestBytes, c.bytes);
        EXPECT_TRUE(exchange.replyRead);
        const auto received = listener_.Notifications();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].code, kLocalCopyGone);
        EXPECT_EQ(received[0].path, c.received);
        EXPECT_EQ(received[0].messageBytes, c.bytes);
        EXPECT_EQ(WaitFromOtherThread(mutex_.get()), kTaken);
    }
}

TEST_F(LocalCopyTest, WithoutListenerTheMutexIsTakenAndReleasedAndNothingIsWritten) {
    const LocalCopyExchange exchange =
        ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\a.dxf", TestTiming());
    EXPECT_TRUE(exchange.mutexCreated);
    // SetUp's mutex is open to this user, so the first attempt succeeds. The missing pipe is found
    // only after the mutex has been taken, and the mutex must still be released.
    EXPECT_EQ(exchange.mutexCreateAttempts, 1u);
    EXPECT_TRUE(exchange.mutexOwned);
    EXPECT_FALSE(exchange.pipeOpened);
    EXPECT_EQ(exchange.requestBytes, 0u);
    EXPECT_FALSE(exchange.replyRead);
    EXPECT_EQ(WaitFromOtherThread(mutex_.get()), kTaken);
}

TEST_F(LocalCopyTest, HeldMutexIsWaitedForWithABoundThenTheRequestGoesWithoutIt) {
    StartListener({.holdMutex = true, .reply = true});
    // Confirms the starting condition: the listener already holds the mutex before the exchange
    // begins, so the timeout below comes from a real wait.
    EXPECT_EQ(WaitFromOtherThread(mutex_.get()), kNotTaken);

    const LocalCopyExchange exchange =
        ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\b.dxf", TestTiming());
    EXPECT_TRUE(exchange.mutexCreated);
    EXPECT_TRUE(exchange.mutexWaitTimedOut);
    EXPECT_FALSE(exchange.mutexOwned);
    EXPECT_TRUE(exchange.replyRead);
    ASSERT_EQ(listener_.Notifications().size(), 1u);
    EXPECT_EQ(listener_.Notifications()[0].path, L"C:\\Vault\\b.dxf");
}

TEST_F(LocalCopyTest, ListenerThatNeverRepliesIsWaitedForWithABound) {
    StartListener({.holdMutex = false, .reply = false});
    LocalCopyTiming timing = TestTiming();
    // Cut from 5000 ms because this wait runs to its full length; the other bounds stay as they
    // are.
    timing.replyWaitMs = 200;

    const LocalCopyExchange exchange = ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\c.dxf", timing);
    EXPECT_TRUE(exchange.mutexOwned);
    // The path has 14 characters, so the complete request is 34 bytes: it was written in full, and
    // only the reply is missing.
    EXPECT_EQ(exchange.requestBytes, 2u * 14 + 6);
    EXPECT_TRUE(exchange.replyTimedOut);
    EXPECT_FALSE(exchange.replyRead);
    // Without a reply, nothing tells the test that the listener has already recorded the request,
    // so it waits for the record instead of reading the list at once.
    EXPECT_EQ(listener_.WaitForNotifications(1, 5000), 1u);
    EXPECT_EQ(WaitFromOtherThread(mutex_.get()), kTaken);
}

TEST_F(LocalCopyTest, MutexRefusingAccessIsTriedTheBoundedNumberOfTimes) {
    // A mutex of the same name whose empty access list refuses every opener.
    mutex_.reset();
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ACL acl;
    ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
    // An access list that is present but empty grants nobody access, whereas a null list would
    // grant it to everyone. The descriptor only points to the list, so both must live until the
    // mutex has been created.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    // This works only because SetUp's handle was closed first: while a mutex of that name exists,
    // CreateMutexW opens it and ignores the new descriptor.
    Handle refusing(CreateMutexW(&attributes, FALSE, kLocalClientMutexName));
    ASSERT_TRUE(refusing) << "CreateMutexW error " << GetLastError();
    // Asks for the mutex as another opener would. If that succeeds, or fails with something other
    // than access denied, the refusal cannot be produced here and the test is skipped.
    Handle probe(CreateMutexW(nullptr, FALSE, kLocalClientMutexName));
    if (probe || GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "this system does not refuse the mutex (error " << GetLastError() << ")";
    StartListener();

    const LocalCopyTiming timing = TestTiming();
    const LocalCopyExchange exchange = ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\d.dxf", timing);
    // Five attempts are made, and then the request is sent without the mutex, just as after a
    // timed-out wait.
    EXPECT_EQ(exchange.mutexCreateAttempts, timing.mutexCreateAttempts);
    EXPECT_FALSE(exchange.mutexCreated);
    EXPECT_TRUE(exchange.pipeOpened);
    EXPECT_EQ(exchange.requestBytes, 2u * 14 + 6);
    EXPECT_TRUE(exchange.replyRead);
    EXPECT_EQ(listener_.Notifications().size(), 1u);
}

TEST_F(LocalCopyTest, NotificationsInARowEachReachTheListener) {
    StartListener();
    const std::wstring path = L"C:\\Vault\\Drawings\\Frame.pdf";
    // The three equal requests must arrive as three records; a notification is not dropped because
    // it repeats the one before. The different path at the end shows that the order is kept too.
    for (int i = 0; i < 3; ++i) NotifyLocalClient(kLocalCopyGone, path, TestTiming());
    NotifyLocalClient(kLocalCopyGone, L"C:\\Vault\\Other.dxf", TestTiming());

    const auto received = listener_.Notifications();
    ASSERT_EQ(received.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].code, kLocalCopyGone) << "request " << i;
        EXPECT_EQ(received[i].path, path) << "request " << i;
    }
    EXPECT_EQ(received[3].path, L"C:\\Vault\\Other.dxf");
    EXPECT_EQ(WaitFromOtherThread(mutex_.get()), kTaken);
}

TEST_F(LocalCopyTest, StoppedListenerLeavesNoPipeAndStartsAgain) {
    StartListener();
    listener_.Stop();
    EXPECT_FALSE(ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\e.dxf", TestTiming()).pipeOpened);
    StartListener();
    EXPECT_TRUE(ExchangeWithLocalClient(kLocalCopyGone, L"C:\\Vault\\e.dxf", TestTiming()).replyRead);
    // The first exchange found no pipe, so the request sent after the restart is the only one
    // recorded.
    EXPECT_EQ(listener_.Notifications().size(), 1u);
}

}  // namespace
