// The account of one thread's calls across processes, kept by a COM channel hook: the time the
// thread spends serving calls from other processes (the work they start included, its own calls
// out during them left out), the time it waits in its own calls out, the time in between, and
// how many calls it served and made, and its CPU time from its first call to the end of its
// last. The stand-in keeps one for its "Timing" knob (Knobs.h); the
// benchmarks keep one in the add-in's process, with the same hook id.
//
// Both sides send a few bytes with every call: a hook hears of a call it serves only when the
// caller's hook (of the same id) sent data with it. A call that fails is not reported back to
// its caller's hook; it counts as ended, without further time, when the thread is seen to go on
// (its next call, or the end of the call it was made from).
#pragma once
#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ferncad {

// {6B0E2A41-93C4-4B57-8F2E-517A0C3D9412}
inline constexpr GUID kCallMeterHookId = {0x6b0e2a41, 0x93c4, 0x4b57, {0x8f, 0x2e, 0x51, 0x7a, 0x0c, 0x3d, 0x94, 0x12}};

struct CallTimes {
    double servingMs = 0;  // serving a call, not inside a call of its own
    double callingMs = 0;  // inside a call of its own, not serving one made back to it
    double otherMs = 0;    // neither, from the first call to the last
    double cpuMs = 0;      // the thread's CPU time from its first call to the end of its last
    long served = 0;
    long made = 0;
};

inline double MonotonicMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

// The CPU time of the calling thread so far (in steps of the system's tick).
inline double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

class CallMeter : public IChannelHook {
  public:
    using Clock = std::function<double()>;
    // The CPU time is read only where the thread enters or leaves its outermost call: reading
    // it costs about as much as a small call's own work.
    explicit CallMeter(Clock clock = MonotonicMs, Clock cpu = ThreadCpuMs)
        : m_clock(std::move(clock)), m_cpu(std::move(cpu)) {}

    // Registers the hook for the process (once); it counts nothing until Watch.
    HRESULT Register() { return CoRegisterChannelHook(kCallMeterHookId, this); }
    // Counts the calls of `thread` from now on, from zero.
    void Watch(DWORD thread) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_thread = thread;
        m_times = {};
        m_frames.clear();
        m_started = false;
        m_watching = true;
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_watching = false;
    }
    CallTimes Times() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_times;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IChannelHook) {
            *object = static_cast<IChannelHook*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The hook lives as long as the process: COM holds it to the end.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP_(void) ClientGetSize(REFGUID, REFIID, ULONG* size) override {
        *size = kMarkSize;
        Enter(Kind::Calling);
    }
    STDMETHODIMP_(void) ClientFillBuffer(REFGUID, REFIID, ULONG* size, void* buffer) override {
        std::memcpy(buffer, kMark, kMarkSize);
        *size = kMarkSize;
    }
    STDMETHODIMP_(void) ClientNotify(REFGUID, REFIID, ULONG, void*, DWORD, HRESULT) override { Leave(Kind::Calling); }
    STDMETHODIMP_(void) ServerNotify(REFGUID, REFIID, ULONG, void*, DWORD) override { Enter(Kind::Serving); }
    STDMETHODIMP_(void) ServerGetSize(REFGUID, REFIID, HRESULT, ULONG* size) override {
        *size = 0;
        Leave(Kind::Serving);
    }
    STDMETHODIMP_(void) ServerFillBuffer(REFGUID, REFIID, ULONG* size, void*, HRESULT) override { *size = 0; }

  private:
    static constexpr ULONG kMarkSize = 4;
    static constexpr char kMark[kMarkSize] = {'c', 'a', 'l', 'l'};

    enum class Kind { Serving, Calling };
    struct Frame {
        Kind kind;
        double resumed;  // when it last became the innermost frame
    };

    bool Watched() const { return m_watching && GetCurrentThreadId() == m_thread; }

    // The time since the last change goes to the innermost frame.
    void Advance(double now) {
        const double elapsed = now - m_last;
        m_last = now;
        if (m_frames.empty())
            m_times.otherMs += elapsed;
        else if (m_frames.back().kind == Kind::Serving)
            m_times.servingMs += elapsed;
        else
            m_times.callingMs += elapsed;
    }

    // A call of the thread's own that is still innermost when the thread goes on failed; the time
    // since it was last innermost is given back to the frame it was made from.
    void DropFailedCalls(double now) {
        while (!m_frames.empty() && m_frames.back().kind == Kind::Calling) {
            const double lost = now - m_frames.back().resumed;
            m_frames.pop_back();
            m_times.callingMs -= lost;
            if (m_frames.empty())
                m_times.otherMs += lost;
            else
                m_times.servingMs += lost;
        }
    }

    void Enter(Kind kind) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Watched()) return;
        const double now = m_clock();
        if (m_started) Advance(now);
        m_last = now;
        // A call is served while the thread waits in one of its own, but it makes a call only
        // after the one before ended.
        if (kind == Kind::Calling) DropFailedCalls(now);
        if (m_frames.empty()) TakeCpu();
        m_started = true;
        m_frames.push_back({kind, now});
        ++(kind == Kind::Calling ? m_times.made : m_times.served);
    }

    void Leave(Kind kind) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Watched() || m_frames.empty()) return;
        const double now = m_clock();
        Advance(now);
        if (kind == Kind::Serving) DropFailedCalls(now);
        if (m_frames.empty() || m_frames.back().kind != kind) return;
        m_frames.pop_back();
        if (!m_frames.empty())
            m_frames.back().resumed = now;
        else
            TakeCpu();
    }

    // At the thread's first call, and as it enters or leaves an outermost call after it.
    void TakeCpu() {
        const double cpu = m_cpu();
        if (!m_started) m_firstCpu = cpu;
        m_times.cpuMs = cpu - m_firstCpu;
    }

    const Clock m_clock;
    const Clock m_cpu;
    double m_firstCpu = 0;
    mutable std::mutex m_lock;
    bool m_watching = false;
    bool m_started = false;
    DWORD m_thread = 0;
    double m_last = 0;
    std::vector<Frame> m_frames;
    CallTimes m_times;
};

// The line the stand-in writes for its "Timing" knob, and its reading.
inline std::wstring FormatCallTimes(const CallTimes& times, double processCpuMs) {
    wchar_t line[320];
    swprintf(line, 320,
             L"served %ld calls, busy %.3f ms; made %ld calls, %.3f ms; between %.3f ms; thread cpu %.3f ms; "
             L"process cpu %.3f ms",
             times.served, times.servingMs, times.made, times.callingMs, times.otherMs, times.cpuMs, processCpuMs);
    return line;
}

inline bool ParseCallTimes(const wchar_t* text, CallTimes& times, double& processCpuMs) {
    return swscanf(text,
                   L"served %ld calls, busy %lf ms; made %ld calls, %lf ms; between %lf ms; thread cpu %lf ms; "
                   L"process cpu %lf ms",
                   &times.served, &times.servingMs, &times.made, &times.callingMs, &times.otherMs, &times.cpuMs,
                   &processCpuMs) == 7;
}

}  // namespace ferncad
