// Owners of kernel handles: each closes its handle once, when it goes. Two kinds, because Windows
// marks a missing handle in two ways: null (processes, threads, events, mutexes) or
// INVALID_HANDLE_VALUE (files and pipes from CreateFile and CreateNamedPipe).
#pragma once
#include <windows.h>

#include <memory>

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// A handle that is null when there is none.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A handle that is INVALID_HANDLE_VALUE when there is none.
class UniqueFileHandle {
  public:
    explicit UniqueFileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    UniqueFileHandle(UniqueFileHandle&& other) noexcept : handle_(other.release()) {}
    UniqueFileHandle& operator=(UniqueFileHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueFileHandle() { reset(); }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        HandleCloser()(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_;
};
