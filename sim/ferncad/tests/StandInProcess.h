// What the process tests share: the programs beside the test, the stand-in's record and knobs,
// a started process that is ended with the test, the running-object lookup and an event sink.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComPtrs.h"
#include "FernCadPtr.h"
#include "Win32.h"

namespace ferncad::test {

// Every wait of these tests polls at most this long; the outcome is asserted, not the time.
constexpr DWORD kPatienceMs = 20000;

// `relative` beside the test program, for example L"FERNCAD.EXE" or L"launcher\\ORNAVEX.exe".
std::wstring BesideTests(const std::wstring& relative);

std::string Narrow(const std::wstring& text);

// Runs `commandLine` to its end and returns its exit code (or ~0u when it did not end).
DWORD RunToEnd(const std::wstring& commandLine);

// Pumps this thread's messages for `ms` milliseconds, so that incoming calls and events arrive.
void PumpMessagesFor(DWORD ms);

// Polls `done` (pumping messages between polls) until it holds or kPatienceMs went by.
bool WaitUntil(const std::function<bool()>& done, DWORD patienceMs = kPatienceMs);

// A temporary folder, removed with its files.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    void Write(const std::wstring& name, const std::string& text) const;

  private:
    std::wstring m_path;
};

std::string ReadFileText(const std::wstring& path);
bool FileExists(const std::wstring& path);

// The stand-in's knob key with a Log file in `folder`; the key goes with the object.
class Knobs {
  public:
    explicit Knobs(const TempFolder& folder);
    ~Knobs();
    Knobs(const Knobs&) = delete;
    Knobs& operator=(const Knobs&) = delete;

    void Set(const wchar_t* name, DWORD value) const;
    void Set(const wchar_t* name, const std::wstring& value) const;

    std::string Record() const { return ReadFileText(m_log); }
    bool RecordHas(const std::string& text) const { return Record().find(text) != std::string::npos; }
    // Waits until the record holds `text`.
    bool WaitForRecord(const std::string& text) const;

  private:
    std::wstring m_log;
};

// A process started by the test; it is terminated, if still running, with the object.
class Process {
  public:
    Process() = default;
    explicit Process(DWORD id);  // one started by someone else
    ~Process();
    Process(Process&&) = default;
    Process& operator=(Process&&) = default;

    static Process Start(const std::wstring& commandLine);

    bool Started() const { return static_cast<bool>(m_process); }
    DWORD Id() const { return m_id; }
    HANDLE Handle() const { return m_process.Get(); }
    // Waits for the end; false when it still runs after `patienceMs`.
    bool WaitForExit(DWORD& exitCode, DWORD patienceMs = kPatienceMs) const;
    bool IsRunning() const;

  private:
    UniqueHandle m_process;
    DWORD m_id = 0;
};

// Starts FERNCAD.EXE with `arguments`.
Process StartStandIn(const std::wstring& arguments);

std::wstring MonikerName(const wchar_t* prefix, DWORD processId);

// One look into the running-object table for the item moniker `name` (no delimiter).
HRESULT LookUp(const std::wstring& name, IFernCadPtr& application);

// Polls the table until the stand-in of `processId` is there under "Fernhold_PID_<pid>".
IFernCadPtr WaitForApplication(DWORD processId, const wchar_t* prefix = L"Fernhold_PID_");

// One event as a test sink received it.
struct Event {
    std::string source;  // the sink's name
    DISPID id = 0;
    std::wstring firstArgument;  // text of the first argument, empty when there is none
    bool fileExisted = false;    // whether a file of that name existed when the event came
};

// An event sink for one dispinterface, living in the test process. Every event is appended to
// `events`; `onEvent` runs after that (the events arrive while the test is inside a call).
class EventSink final : public IDispatch {
  public:
    EventSink(std::string name, const IID& events, std::vector<Event>& log);

    HRESULT Advise(IUnknown* source);
    HRESULT Unadvise();

    std::function<void(const Event&)> onEvent;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;

  private:
    LONG m_references = 0;
    std::string m_name;
    IID m_events;
    std::vector<Event>& m_log;
    ConnectionPointPtr m_point;
    DWORD m_cookie = 0;
};

// A new sink, held by the test through one reference of its own.
std::shared_ptr<EventSink> MakeSink(std::string name, const IID& events, std::vector<Event>& log);

}  // namespace ferncad::test
