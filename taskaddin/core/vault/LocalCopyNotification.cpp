#include "LocalCopyNotification.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include "Handles.h"

namespace {

using Handle = UniqueHandle;

// The pipe handle: CreateFileW answers INVALID_HANDLE_VALUE, never null, for a failure.
Handle OwnFileHandle(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

// Holds the notification mutex for one exchange; releases it (when taken) and closes it on every
// way out of the exchange.
class MutexHold {
  public:
    MutexHold(const LocalCopyTiming& timing, LocalCopyExchange& exchange) {
        Create(timing, exchange);
        if (!mutex_) return;
        switch (WaitForSingleObject(mutex_.get(), timing.mutexWaitMs)) {
            case WAIT_OBJECT_0:
            case WAIT_ABANDONED:  // its last owner died mid-exchange; the pipe is ours now
                owned_ = true;
                break;
            case WAIT_TIMEOUT:
                exchange.mutexWaitTimedOut = true;
                break;
            default:
                break;
        }
        exchange.mutexOwned = owned_;
    }
    ~MutexHold() {
        if (owned_) ReleaseMutex(mutex_.get());
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

  private:
    void Create(const LocalCopyTiming& timing, LocalCopyExchange& exchange) {
        for (unsigned attempt = 0; attempt < timing.mutexCreateAttempts; ++attempt) {
            ++exchange.mutexCreateAttempts;
            mutex_.reset(CreateMutexW(nullptr, FALSE, kLocalClientMutexName));
            if (mutex_ || GetLastError() != ERROR_ACCESS_DENIED) break;
        }
        exchange.mutexCreated = mutex_ != nullptr;
    }

    Handle mutex_;
    bool owned_ = false;
};

struct Request {
    std::array<BYTE, sizeof(std::uint32_t) + (kLocalCopyMaxPath + 1) * sizeof(wchar_t)> bytes{};
    DWORD size = 0;
};

Request BuildRequest(std::uint32_t code, const std::wstring& path) {
    Request request;
    const std::size_t length = std::min(path.size(), kLocalCopyMaxPath);
    std::memcpy(request.bytes.data(), &code, sizeof code);  // little-endian on every target
    std::memcpy(request.bytes.data() + sizeof code, path.data(), length * sizeof(wchar_t));
    // The NUL is already there: the buffer starts zeroed.
    request.size = static_cast<DWORD>(sizeof code + (length + 1) * sizeof(wchar_t));
    return request;
}

enum class IoResult { Done, Failed, TimedOut };

// One overlapped read or write, waited for at most `waitMs`. A timed-out operation is cancelled
// and its end awaited, so that the buffer and OVERLAPPED outlive it.
template <typename Start>
IoResult RunBounded(HANDLE pipe, DWORD waitMs, DWORD& transferred, Start start) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return IoResult::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    if (!start(&overlapped) && GetLastError() != ERROR_IO_PENDING) return IoResult::Failed;
    if (WaitForSingleObject(event.get(), waitMs) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        return IoResult::TimedOut;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) ? IoResult::Done : IoResult::Failed;
}

void Converse(HANDLE pipe, const Request& request, const LocalCopyTiming& timing,
              LocalCopyExchange& exchange) {
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) return;

    DWORD written = 0;
    const IoResult write = RunBounded(pipe, timing.writeWaitMs, written, [&](OVERLAPPED* overlapped) {
        return WriteFile(pipe, request.bytes.data(), request.size, nullptr, overlapped);
    });
    if (write != IoResult::Done) return;
    exchange.requestBytes = written;

    // The reply's content means nothing to us; a longer reply (ERROR_MORE_DATA) ends it all the same.
    std::array<BYTE, 256> reply{};
    DWORD read = 0;
    const IoResult result = RunBounded(pipe, timing.replyWaitMs, read, [&](OVERLAPPED* overlapped) {
        return ReadFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), nullptr, overlapped);
    });
    exchange.replyRead =
        result == IoResult::Done || (result == IoResult::Failed && GetLastError() == ERROR_MORE_DATA);
    exchange.replyTimedOut = result == IoResult::TimedOut;
}

}  // namespace

LocalCopyExchange ExchangeWithLocalClient(std::uint32_t code, const std::wstring& path,
                                          const LocalCopyTiming& timing) {
    LocalCopyExchange exchange;
    const Request request = BuildRequest(code, path);
    MutexHold hold(timing, exchange);
    // Overlapped, so that the write and the reply can be waited for with a bound. A busy pipe is
    // not waited for: the local process serves one exchange at a time, and the mutex sees to it.
    Handle pipe = OwnFileHandle(CreateFileW(kLocalClientPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe) return exchange;
    exchange.pipeOpened = true;
    Converse(pipe.get(), request, timing, exchange);
    return exchange;
}

void NotifyLocalClient(std::uint32_t code, const std::wstring& path, const LocalCopyTiming& timing) {
    ExchangeWithLocalClient(code, path, timing);
}
