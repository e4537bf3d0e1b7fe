// The dialog watchdog: a thread that runs beside every start of the CAD application and every macro
// try. A hidden application cannot be answered by a user, so the watchdog answers the dialogs it
// opens, closes the macro editor when a macro stops in break mode, notices the task scheduler window
// (a sign of a broken macro), and ends the application by force when it has run for half an hour.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include "Handles.h"

// Raised by the watchdog when the CAD application's task scheduler window opens. Start clears it;
// the run thread reads it after Stop.
extern std::atomic<bool> zmbProductTypeErrorDetected;

struct DialogWatchdogTiming {
    // Passes without a stop before the watchdog ends the application: half an hour.
    unsigned passes = 1800;
    DWORD passIntervalMs = 1000;
};

class DialogWatchdog {
  public:
    explicit DialogWatchdog(const DialogWatchdogTiming& timing = {});
    ~DialogWatchdog();
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

    // Watches the windows of the process; `process` must be a handle to the process `processId`
    // with terminate rights. The watchdog keeps its own duplicate of the handle, so a process id
    // can never be reused under it. A watchdog that still runs is stopped first; both flags are
    // cleared. Throws _com_error when the handle does not fit the id or the thread cannot start.
    void Start(HANDLE process, DWORD processId);
    // Ends the thread and waits for it without a time limit; nothing happens when none runs.
    void Stop();

    bool IsRunning() const { return stopEvent_ != nullptr; }
    // Whether the last watchdog ran out of passes and terminated the process (exit code 255). The
    // watchdog does nothing else at its time-out: the run thread reads this after Stop and does
    // the stopping and restarting itself.
    bool TimedOut() const { return timedOut_; }

  private:
    using Handle = UniqueHandle;

    static DWORD WINAPI ThreadProc(void* watchdog);

    const DialogWatchdogTiming timing_;
    Handle process_;
    DWORD processId_ = 0;
    Handle stopEvent_;
    Handle thread_;
    std::atomic<bool> timedOut_{false};
};

namespace dialog_watchdog_detail {
// The watchdog thread's work: ends at once when stopEvent is already signalled; else up to
// timing.passes passes over the process's top-level windows, each followed by a wait of the pass
// interval that ends the watch when stopEvent is signalled. Returns true when the passes ran out;
// the process has then been terminated through `process` with exit code 255.
bool WatchDialogs(HANDLE process, DWORD processId, HANDLE stopEvent, const DialogWatchdogTiming& timing);
}  // namespace dialog_watchdog_detail
