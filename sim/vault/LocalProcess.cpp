/*
 * Serves one named pipe from a single background thread, with overlapped I/O so that a stop event
 * can break off a wait. Start creates the handles and the first pipe instance, gives that instance
 * to Serve and waits until the thread reports ready. For each client, Serve runs Connect and then
 * Converse, which passes the request to Record, and moves on to the next instance. The
 * notification list is shared between threads under recordMutex_; the handles are set before the
 * thread starts and closed after it is joined.
 */
#include "LocalProcess.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace standin {

namespace {

// Longer than any request of an add-in (526 bytes), so that a request always arrives whole.
constexpr DWORD kBufferBytes = 4096;
// How long Start waits for the thread to take the mutex when it is to hold it.
constexpr DWORD kReadyWaitMs = 10000;

HRESULT LastError() {
    // HRESULT_FROM_WIN32(0) would be S_OK, so a missing error code becomes E_FAIL and a failure
    // never reads as success.
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

LocalProcess::Handle LocalProcess::CreateInstance(bool first) {
    const DWORD openMode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    HANDLE pipe = CreateNamedPipeW(kLocalProcessPipeName, openMode,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, nullptr);
    return Handle(pipe == INVALID_HANDLE_VALUE ? nullptr : pipe);
}

HRESULT LocalProcess::Start(const LocalProcessBehaviour& behaviour) {
    if (IsRunning()) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    behaviour_ = behaviour;
    // A mutex that exists already and refuses us is no reason not to serve the pipe; only
    // holding it needs our own handle.
    mutex_.reset(CreateMutexW(nullptr, FALSE, kLocalProcessMutexName));
    if (!mutex_ && behaviour_.holdMutex) return LastError();
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_) return LastError();
    Handle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) return LastError();
    Handle first = CreateInstance(true);
    if (!first) {
        // Read before the mutex is closed, since closing a handle may change the thread's last
        // error.
        const HRESULT error = LastError();
        mutex_.reset();
        return error;
    }
    thread_ = std::thread(&LocalProcess::Serve, this, std::move(first), ready.get());
    if (WaitForSingleObject(ready.get(), kReadyWaitMs) != WAIT_OBJECT_0) {
        // Joins the thread before ready goes out of scope, because Serve uses that raw handle.
        Stop();
        return HRESULT_FROM_WIN32(WAIT_TIMEOUT);
    }
    return S_OK;
}

void LocalProcess::Stop() {
    if (!IsRunning()) return;
    // The thread still waits on stop_ and releases mutex_ on its way out, so both handles must
    // stay open until join returns.
    SetEvent(stop_.get());
    thread_.join();
    stop_.reset();
    mutex_.reset();
}

void LocalProcess::Serve(Handle instance, HANDLE ready) {
    // Mutex ownership belongs to a thread: the serving thread takes it and gives it back.
    const bool holding =
        behaviour_.holdMutex && WaitForSingleObject(mutex_.get(), kReadyWaitMs) == WAIT_OBJECT_0;
    // With holdMutex set and the mutex not obtained, ready stays unset and Start times out.
    // Without holdMutex both sides are false and Start goes on at once.
    if (behaviour_.holdMutex == holding) SetEvent(ready);
    while (instance && WaitForSingleObject(stop_.get(), 0) == WAIT_TIMEOUT && Connect(instance.get())) {
        Handle next = CreateInstance(false);  // listening while this one is served
        Converse(instance.get());
        // Disconnecting discards data the client has not read yet, which is why Converse waits for
        // the client to close after a reply.
        DisconnectNamedPipe(instance.get());
        instance = std::move(next);
    }
    if (holding) ReleaseMutex(mutex_.get());
}

bool LocalProcess::WaitIo(HANDLE pipe, OVERLAPPED& overlapped, DWORD& transferred) const {
    const HANDLE events[] = {overlapped.hEvent, stop_.get()};
    // The lowest signalled index wins, so I/O that has completed still counts as done when stop_
    // is set too.
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // Waits until the cancelled operation has ended, because the system may write to the
        // caller's OVERLAPPED and buffer until then. The error is set afterwards so that Converse
        // cannot take a stop for ERROR_MORE_DATA.
        GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        SetLastError(ERROR_OPERATION_ABORTED);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != FALSE;
}

bool LocalProcess::Connect(HANDLE pipe) const {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    if (ConnectNamedPipe(pipe, &overlapped)) return true;
    switch (GetLastError()) {
        case ERROR_PIPE_CONNECTED:  // the add-in opened the instance before we asked
            return true;
        case ERROR_IO_PENDING: {
            DWORD ignored = 0;
            return WaitIo(pipe, overlapped, ignored);
        }
        default:
            return false;
    }
}

void LocalProcess::Converse(HANDLE pipe) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return;
    std::array<BYTE, kBufferBytes> message{};
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD size = 0;
    // ERROR_MORE_DATA means a message longer than the buffer: its first 4096 bytes are recorded,
    // and the loop below reads and drops the rest.
    const bool started = ReadFile(pipe, message.data(), kBufferBytes, nullptr, &overlapped) ||
                         GetLastError() == ERROR_IO_PENDING || GetLastError() == ERROR_MORE_DATA;
    if (!started || (!WaitIo(pipe, overlapped, size) && GetLastError() != ERROR_MORE_DATA)) return;
    Record(message.data(), size);

    if (behaviour_.reply) {
        const std::uint32_t reply = 0;
        ResetEvent(event.get());
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        DWORD written = 0;
        if (!WriteFile(pipe, &reply, sizeof reply, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return;
        if (!WaitIo(pipe, overlapped, written)) return;
    }
    // Until the add-in closes its end (the read fails with ERROR_BROKEN_PIPE) or Stop.
    for (;;) {
        ResetEvent(event.get());
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        DWORD ignored = 0;
        if (!ReadFile(pipe, message.data(), kBufferBytes, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA)
            return;
        if (!WaitIo(pipe, overlapped, ignored) && GetLastError() != ERROR_MORE_DATA) return;
    }
}

void LocalProcess::Record(const BYTE* message, DWORD size) {
    LocalNotification notification;
    notification.messageBytes = size;
    if (size >= sizeof notification.code) std::memcpy(&notification.code, message, sizeof notification.code);
    // A 14-byte message has 4 bytes of code and 10 of text, so 5 UTF-16 units: a path of 4 and its
    // NUL. An odd last byte is dropped, and a message under 4 bytes leaves code 0 and an empty
    // path.
    const std::size_t textBytes = size > sizeof notification.code ? size - sizeof notification.code : 0;
    std::wstring text(textBytes / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), message + sizeof notification.code, text.size() * sizeof(wchar_t));
    notification.path = text.substr(0, text.find(L'\0'));
    {
        std::lock_guard lock(recordMutex_);
        notifications_.push_back(std::move(notification));
    }
    recorded_.notify_all();
}

std::vector<LocalNotification> LocalProcess::Notifications() const {
    std::lock_guard lock(recordMutex_);
    return notifications_;
}

std::size_t LocalProcess::WaitForNotifications(std::size_t count, DWORD timeoutMs) const {
    std::unique_lock lock(recordMutex_);
    // The predicate is tested before waiting and after each wake-up, so requests already recorded
    // count. After a timeout the result is smaller than count.
    recorded_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return notifications_.size() >= count; });
    return notifications_.size();
}

void LocalProcess::ClearNotifications() {
    std::lock_guard lock(recordMutex_);
    notifications_.clear();
}

}  // namespace standin
