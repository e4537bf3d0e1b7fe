// Tells the vault client's local process about a local path whose vault file is gone, so that it
// drops what it knows about the local copy there. The process serves a message-mode named pipe;
// every exchange on it is serialised by a named mutex of the vault client. Nothing is reported:
// the process may not run at all, and a task run goes on either way.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The vault client's fixed names. The mutex name has no namespace prefix: the client's local
// process and the add-ins meet in the session's namespace.
inline constexpr const wchar_t* kLocalClientMutexName = L"{6F6187E5-2854-4DE4-82A3-34DB6B940C69}";
inline constexpr const wchar_t* kLocalClientPipeName = L"\\\\.\\pipe\\00126423-6C48-4596-BC9E-1E758B1549D1";

// The request code of a local path whose vault file is gone.
inline constexpr std::uint32_t kLocalCopyGone = 1;

// Every wait of an exchange is bounded, so that a local process that hangs, or a holder of the
// mutex that never lets go, cannot stall the task run (the run waits for the CAD application's
// save, which waits for us).
struct LocalCopyTiming {
    // Wait for the mutex; after it the exchange goes on without the mutex, as it does when the
    // mutex cannot be created. An exchange holds the mutex for one request and its reply only.
    DWORD mutexWaitMs = 10000;
    // Creating the mutex is tried again at once while it fails with ERROR_ACCESS_DENIED (the
    // holder's security can briefly refuse us); after this many attempts the exchange goes on
    // without the mutex.
    unsigned mutexCreateAttempts = 100;
    // Wait for the request to be written, and for the reply.
    DWORD writeWaitMs = 10000;
    DWORD replyWaitMs = 10000;
};

// What one exchange did; NotifyLocalClient ignores it, tests read it.
struct LocalCopyExchange {
    unsigned mutexCreateAttempts = 0;
    bool mutexCreated = false;
    bool mutexOwned = false;  // taken (also when abandoned by its last owner) and released again
    bool mutexWaitTimedOut = false;
    bool pipeOpened = false;
    DWORD requestBytes = 0;  // bytes written, 0 when the write failed or was not made
    bool replyRead = false;
    bool replyTimedOut = false;
};

// The request: the 32-bit code, the path cut to 260 characters, a NUL; 2 * n + 6 bytes.
inline constexpr std::size_t kLocalCopyMaxPath = 260;

// Sends `code` and `path` to the local process and waits for its reply. Never throws.
LocalCopyExchange ExchangeWithLocalClient(std::uint32_t code, const std::wstring& path,
                                          const LocalCopyTiming& timing = {});

// The add-in's call: the same exchange, its outcome dropped.
void NotifyLocalClient(std::uint32_t code, const std::wstring& path, const LocalCopyTiming& timing = {});
