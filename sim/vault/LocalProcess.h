/*
 * The vault client's local process, as far as the add-ins meet it: the listener on the client's
 * notification pipe. An add-in that finds a local path without a vault file behind it takes the
 * client's notification mutex, opens the pipe, writes one request and reads one reply.
 *
 * The whole sequence:
 *  1. A test (or vaultsim) makes a LocalProcess and calls Start. Start creates the notification
 *     mutex (no namespace prefix, not owned) and the first instance of the message-mode pipe, so
 *     that the pipe can be opened as soon as Start returns; then one thread serves the pipe.
 *     Run one LocalProcess at a time on a machine: the names are fixed (the first instance asks
 *     for FILE_FLAG_FIRST_PIPE_INSTANCE, which Wine does not enforce). A mutex that exists
 *     already and refuses access is left as it is; the pipe is served all the same.
 *  2. Each connection carries one request: the 32-bit request code, the path in UTF-16 and a
 *     NUL. The listener records it, answers with a 4-byte reply (0) and waits for the add-in to
 *     close its end; a new instance is listening meanwhile, so that requests in a row all find
 *     the pipe.
 *  3. Knobs, fixed at Start (LocalProcessBehaviour):
 *         holdMutex: the listener takes the notification mutex at Start and keeps it until Stop,
 *                    as a client process stuck in an exchange would;
 *         reply:     false makes it record each request and never answer, as a hung process.
 *  4. The test reads Notifications() (in the order received) or first waits for a number of them
 *     with WaitForNotifications; ClearNotifications empties the record.
 *  5. Stop (also the destructor) ends the thread, closes the pipe and drops the mutex; it never
 *     waits for an add-in. Start may follow again.
 */
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Handles.h"

namespace standin {

// The vault client's fixed names.
inline constexpr const wchar_t* kLocalProcessMutexName = L"{6F6187E5-2854-4DE4-82A3-34DB6B940C69}";
inline constexpr const wchar_t* kLocalProcessPipeName = L"\\\\.\\pipe\\00126423-6C48-4596-BC9E-1E758B1549D1";

// One request the listener received.
struct LocalNotification {
    std::uint32_t code = 0;
    std::wstring path;       // the text up to the first NUL (or the message's end)
    DWORD messageBytes = 0;  // the whole message's length
};

struct LocalProcessBehaviour {
    bool holdMutex = false;
    bool reply = true;
};

class LocalProcess {
  public:
    LocalProcess() = default;
    ~LocalProcess() { Stop(); }
    LocalProcess(const LocalProcess&) = delete;
    LocalProcess& operator=(const LocalProcess&) = delete;

    HRESULT Start(const LocalProcessBehaviour& behaviour = {});
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    std::vector<LocalNotification> Notifications() const;
    // Waits until at least `count` requests were received or `timeoutMs` passed; answers how many.
    std::size_t WaitForNotifications(std::size_t count, DWORD timeoutMs) const;
    void ClearNotifications();

  private:
    using Handle = UniqueHandle;

    static Handle CreateInstance(bool first);
    void Serve(Handle instance, HANDLE ready);
    bool Connect(HANDLE pipe) const;
    void Converse(HANDLE pipe);
    bool WaitIo(HANDLE pipe, OVERLAPPED& overlapped, DWORD& transferred) const;
    void Record(const BYTE* message, DWORD size);

    LocalProcessBehaviour behaviour_;
    Handle mutex_;
    Handle stop_;
    std::thread thread_;
    mutable std::mutex recordMutex_;
    mutable std::condition_variable recorded_;
    std::vector<LocalNotification> notifications_;
};

}  // namespace standin
