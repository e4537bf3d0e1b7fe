// TempotraceClient: the commands' way to the optional change recorder Tempotrace.dll in the vault
// client's install folder (Tempotrace.h tells the interface). A command that reports a vault
// change makes a client on its stack at the moment it reports and drops it afterwards; without
// the library, or when the recorder says it is not enabled, nothing is reported and the command
// works the same. Nothing that the recorder answers changes a command's result.
#pragma once
#include "Tempotrace.h"

class TempotraceClient {
  public:
    // Loads the library when it is there and keeps its recorder; never fails.
    TempotraceClient();
    TempotraceClient(const TempotraceClient&) = delete;
    TempotraceClient& operator=(const TempotraceClient&) = delete;
    virtual ~TempotraceClient() = default;

    // The recorder, or null. It is the library's, for the life of the process.
    ITempotrace* Recorder() const { return recorder_; }
    // Whether there is a recorder and it says it records; asked before every report.
    bool IsEnabled() const { return recorder_ && recorder_->IsEnabled(); }

  private:
    ITempotrace* recorder_ = nullptr;
};

// The announcement of a check-in to the recorder, for as long as it lives: when the recorder is
// there and enabled, the constructor announces the operation on the paths with the check-in's
// flags, and the destructor tells the recorder that it ended, whatever its outcome. Without an
// announcement there is no end call either.
class TempotraceOperation {
  public:
    TempotraceOperation(const TempotracePaths& paths, int flags);
    ~TempotraceOperation();
    TempotraceOperation(const TempotraceOperation&) = delete;
    TempotraceOperation& operator=(const TempotraceOperation&) = delete;

    bool Announced() const { return announced_; }

  private:
    TempotraceClient client_;
    bool announced_ = false;
};
