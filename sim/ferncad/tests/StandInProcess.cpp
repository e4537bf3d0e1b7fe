#include "StandInProcess.h"

#include <shlobj.h>

#include <utility>

#include "Knobs.h"

namespace ferncad::test {

std::wstring BesideTests(const std::wstring& relative) { return FolderOf(ProgramPath()) + L"\\" + relative; }

std::string Narrow(const std::wstring& text) {
    // The first call only measures. Since the length is passed explicitly, the size counts no
    // terminating null, and empty text gives an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

DWORD RunToEnd(const std::wstring& commandLine) {
    Process process = Process::Start(commandLine);
    DWORD exitCode = ~0u;
    // ~0u means that the process did not start or did not end in time; in the latter case the
    // destructor of `process` kills it.
    if (!process.Started() || !process.WaitForExit(exitCode)) return ~0u;
    return exitCode;
}

void PumpMessagesFor(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    // The test and the subtraction use the same reading of the clock, so end - now cannot wrap
    // below zero. A message ends a wait early, and the loop then waits for the remainder.
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

bool WaitUntil(const std::function<bool()>& done, DWORD patienceMs) {
    const ULONGLONG end = GetTickCount64() + patienceMs;
    // The condition is tested before the clock, so it gets a last chance after the final pump.
    // With a patience of 120 ms it is tested at about 0, 50, 100 and 150 ms before the answer is
    // false.
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        PumpMessagesFor(50);
    }
    return true;
}

// TempFolder

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    for (unsigned n = GetTickCount();; ++n) {
        m_path = std::wstring(base) + L"ferncad-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(n);
        // Creation fails when the name is taken, and the next number is tried. The process id
        // keeps test programs running side by side apart.
        if (CreateDirectoryW(m_path.c_str(), nullptr)) return;
    }
}

TempFolder::~TempFolder() {
    // SHFileOperation wants a list ending in two nulls.
    std::wstring from = m_path + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // Without these flags a prompt or error box could hold up an unattended run.
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

void TempFolder::Write(const std::wstring& name, const std::string& text) const {
    UniqueHandle file(CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    // A failed ASSERT leaves only this function; the calling test goes on with the failure noted.
    ASSERT_TRUE(file) << "cannot write " << Narrow(File(name)) << ": error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

std::string ReadFileText(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::string();
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Knobs

Knobs::Knobs(const TempFolder& folder) : m_log(folder.File(L"record.log")) {
    // Clears what an earlier run may have left, so that each test starts from the defaults. The
    // key belongs to the whole user account, so two Knobs objects must not be alive at once.
    RegDeleteTreeW(HKEY_CURRENT_USER, kKnobKey);
    Set(L"Log", m_log);
}

Knobs::~Knobs() { RegDeleteTreeW(HKEY_CURRENT_USER, kKnobKey); }

void Knobs::Set(const wchar_t* name, DWORD value) const {
    LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kKnobKey, name, REG_DWORD, &value, sizeof(value));
    ASSERT_EQ(ERROR_SUCCESS, status) << "knob " << Narrow(name);
}

void Knobs::Set(const wchar_t* name, const std::wstring& value) const {
    // The registry wants the size in bytes with the null included: "abc" takes (3 + 1) * 2 = 8.
    LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kKnobKey, name, REG_SZ, value.c_str(),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ASSERT_EQ(ERROR_SUCCESS, status) << "knob " << Narrow(name);
}

bool Knobs::WaitForRecord(const std::string& text) const {
    return WaitUntil([&] { return RecordHas(text); });
}

// Process

Process::Process(DWORD id) : m_process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, id)), m_id(id) {}

Process::~Process() {
    if (IsRunning()) {
        TerminateProcess(m_process.Get(), 255);
        // TerminateProcess returns before the process is gone. Waiting lets its open files close,
        // so that a TempFolder destroyed afterwards can delete them.
        WaitForSingleObject(m_process.Get(), kPatienceMs);
    }
}

Process Process::Start(const std::wstring& commandLine) {
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{sizeof(startup)};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION info{};
    Process process;
    // On failure the returned Process holds no handle, which callers detect with Started().
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return process;
    UniqueHandle thread(info.hThread);
    process.m_process.Reset(info.hProcess);
    process.m_id = info.dwProcessId;
    return process;
}

bool Process::WaitForExit(DWORD& exitCode, DWORD patienceMs) const {
    // On a timeout exitCode keeps the caller's value.
    if (!m_process || WaitForSingleObject(m_process.Get(), patienceMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(m_process.Get(), &exitCode) != FALSE;
}

bool Process::IsRunning() const {
    // A wait of zero only polls. Unlike a comparison with STILL_ACTIVE, it cannot mistake a
    // process that ended with code 259 for a running one.
    return m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT;
}

Process StartStandIn(const std::wstring& arguments) {
    return Process::Start(L"\"" + BesideTests(L"FERNCAD.EXE") + L"\" " + arguments);
}

std::wstring MonikerName(const wchar_t* prefix, DWORD processId) {
    return prefix + std::to_wstring(processId);
}

HRESULT LookUp(const std::wstring& name, IFernCadPtr& application) {
    // Cleared first, so that a failed look-up never leaves an earlier pointer behind;
    // WaitForApplication therefore returns null when its patience runs out.
    application = nullptr;
    RunningObjectTablePtr table;
    HRESULT hr = GetRunningObjectTable(0, &table);
    MonikerPtr moniker;
    if (SUCCEEDED(hr)) hr = CreateItemMoniker(L"", name.c_str(), &moniker);
    UnknownPtr object;
    if (SUCCEEDED(hr)) hr = table->GetObject(moniker, &object);
    if (SUCCEEDED(hr)) hr = object.QueryInterface(__uuidof(IFernCad), &application);
    return hr;
}

IFernCadPtr WaitForApplication(DWORD processId, const wchar_t* prefix) {
    IFernCadPtr application;
    WaitUntil([&] { return SUCCEEDED(LookUp(MonikerName(prefix, processId), application)); });
    return application;
}

// EventSink

EventSink::EventSink(std::string name, const IID& events, std::vector<Event>& log)
    : m_name(std::move(name)), m_events(events), m_log(log) {}

std::shared_ptr<EventSink> MakeSink(std::string name, const IID& events, std::vector<Event>& log) {
    auto* sink = new EventSink(std::move(name), events, log);
    // This reference belongs to the shared_ptr. Its deleter releases instead of deleting, because
    // a connection point may still hold the sink.
    sink->AddRef();
    return std::shared_ptr<EventSink>(sink, [](EventSink* held) { held->Release(); });
}

HRESULT EventSink::Advise(IUnknown* source) {
    ConnectionPointContainerPtr container;
    HRESULT hr =
        source ? source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))
               : E_POINTER;
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(m_events, &m_point);
    if (SUCCEEDED(hr)) hr = m_point->Advise(static_cast<IDispatch*>(this), &m_cookie);
    return hr;
}

HRESULT EventSink::Unadvise() {
    // Clearing m_point below makes a repeated call end here with S_FALSE.
    if (!m_point) return S_FALSE;
    HRESULT hr = m_point->Unadvise(m_cookie);
    m_point = nullptr;
    return hr;
}

HRESULT STDMETHODCALLTYPE EventSink::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // The event interface is answered with the IDispatch pointer, since its events arrive through
    // Invoke.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, m_events)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE EventSink::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE EventSink::Release() {
    LONG left = InterlockedDecrement(&m_references);
    // After the delete no member may be touched, so the result comes from the local copy.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE EventSink::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE EventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                            VARIANT* result, EXCEPINFO*, UINT*) {
    Event event{m_name, id};
    // The first argument comes last in DISPPARAMS.
    if (params && params->cArgs > 0) {
        const VARIANT& first = params->rgvarg[params->cArgs - 1];
        if (first.vt == VT_BSTR && first.bstrVal) event.firstArgument = first.bstrVal;
        // Checked while the event is being delivered, so a test can tell whether it came before or
        // after the file was written.
        event.fileExisted = !event.firstArgument.empty() && FileExists(event.firstArgument);
    }
    m_log.push_back(event);
    // Called after the event is logged, so a callback that looks at the log finds it there.
    if (onEvent) onEvent(event);
    if (result) VariantInit(result);
    return S_OK;
}

}  // namespace ferncad::test

namespace ferncad::test {

namespace {

// The tests' thread is a single-threaded apartment, as the controller's run thread is, so that
// events arrive on it while it waits in a call or pumps messages.
class ComApartment : public ::testing::Environment {
  public:
    // Requiring S_OK also rejects S_FALSE, which would mean that COM was already initialized on
    // this thread.
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override { CoUninitialize(); }
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const apartment =
    ::testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace

}  // namespace ferncad::test
