// FHManager: the run's choices, the labels and messages, the events, the health check and the stop.
// The start is in FHManagerStart.cpp, the connected start in ConnectedStart.cpp and the macro run
// in FHManagerMacro.cpp.
#include "FHManager.h"

#include <psapi.h>

#include <cstdarg>
#include <utility>

#include "CFHDocument.h"
#include "ComError.h"
#include "FHManagerMessages.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "Trace.h"

namespace {

constexpr DWORD kTerminatedExitCode = 255;

// A CAD application this old (files recorded and health checks) is restarted.
constexpr long kRestartAge = 100;
// A working set above both limits restarts the application.
constexpr ULONGLONG kWorkingSetGrowthFactor = 2;
constexpr ULONGLONG kWorkingSetLimit = 256ull * 1024 * 1024;

// The task value `name` of the instance; false when the task has none. A failing read throws.
bool ReadTaskValue(IVdxTaskInstance* task, const wchar_t* name, _variant_t& value) {
    value.Clear();
    const HRESULT hr = task->GetValue(_bstr_t(name), &value);
    if (FAILED(hr)) ThrowHostError(hr);
    return hr == S_OK && V_VT(&value) != VT_EMPTY;
}

// A 32-bit task value, unchanged when the task has none; a value that does not convert throws.
void ReadTaskNumber(IVdxTaskInstance* task, const wchar_t* name, long& field) {
    _variant_t value;
    if (!ReadTaskValue(task, name, value)) return;
    const HRESULT hr = VariantChangeType(&value, &value, 0, VT_I4);
    if (FAILED(hr)) ThrowComError(hr, L"");
    field = V_I4(&value);
}

void ReadTaskText(IVdxTaskInstance* task, const wchar_t* name, CString& field) {
    _variant_t value;
    if (!ReadTaskValue(task, name, value)) return;
    const HRESULT hr = VariantChangeType(&value, &value, 0, VT_BSTR);
    if (FAILED(hr)) ThrowComError(hr, L"");
    field = V_BSTR(&value) ? V_BSTR(&value) : L"";
}

}  // namespace

FHManager::FHManager(const FHManagerTiming& timing) : m_timing(timing), m_watchdog(timing.watchdog) {}

// The watchdog member stops its thread itself; the application's process is left to the run,
// which stops it before the add-in goes.
FHManager::~FHManager() {
    if (m_application && IsAdvised()) DispEventUnadvise(m_application);
    DisconnectDocuments();
}

void FHManager::Init(VdxManager* context, long taskType, IVdxTaskInstance* task, long versionYear) {
    m_context = context;
    m_versionYear = versionYear;
    m_taskType = taskType;
    // Stops keep the last error, so a run must not start with the message of the one before.
    m_lastError.Empty();
    DisconnectDocuments();
    // Every run starts from the defaults: a task without a choice never gets the previous one's.
    m_namedSheet.Empty();
    m_fileSheets = 0;
    m_outputSheets = 0;
    m_namedConfiguration.Empty();
    m_fileConfigurations = 0;
    m_outputConfigurations = 0;
    m_sheetMetalExport = false;
    if (taskType != TaskTypeConversion || !task) return;

    ReadTaskNumber(task, taskvalue::kFileSheets, m_fileSheets);
    ReadTaskNumber(task, taskvalue::kOutputSheets, m_outputSheets);
    ReadTaskText(task, taskvalue::kNamedSheet, m_namedSheet);
    ReadTaskNumber(task, taskvalue::kFileConfs, m_fileConfigurations);
    ReadTaskNumber(task, taskvalue::kOutputConfs, m_outputConfigurations);
    ReadTaskText(task, taskvalue::kNamedConf, m_namedConfiguration);
    long sheetMetalExport = 0;
    ReadTaskNumber(task, taskvalue::kSheetMetalExportAs, sheetMetalExport);
    m_sheetMetalExport = sheetMetalExport == 1;
}

CString FHManager::GetLastErrorText() const {
    CString text = m_lastError;
    text.Replace(L" 0", L"");
    return text;
}

CString FHManager::GetConfigurationLabel(const wchar_t* configuration) const {
    if (m_fileConfigurations & FileConfsOneFileEach) return configuration;
    if (m_outputConfigurations & OutputAll) return TaskText(kMsgAllConfigurations, L"All configurations");
    if (m_outputConfigurations & OutputNamed) return m_namedConfiguration;
    return configuration;
}

CString FHManager::GetSheetLabel(const wchar_t* sheet) const {
    // Bit 4 of the sheet choice has no name of its own; it is tested as for configurations.
    if (m_fileSheets & 4) return sheet;
    if (m_outputSheets & OutputAll) return TaskText(kMsgAllSheets, L"All sheets");
    if (m_outputSheets & OutputNamed) return m_namedSheet;
    return sheet;
}

void FHManager::DisableStartupAddIns(bool restore) {
    if (restore)
        m_startupAddIns.Restore();
    else
        m_startupAddIns.Disable();
}

void FHManager::Trace(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vTraceLine(format, arguments);
    va_end(arguments);
}

// The events only say that the open documents may have changed; the application hears S_OK
// whatever the walk found.
HRESULT FHManager::OnDocumentOpened(BSTR) {
    AttachDocuments();
    return S_OK;
}

HRESULT FHManager::OnActiveDocumentChanged() {
    AttachDocuments();
    return S_OK;
}

HRESULT FHManager::OnDocumentLoaded(BSTR) {
    AttachDocuments();
    return S_OK;
}

HRESULT FHManager::AttachDocuments() {
    if (!m_application) return E_POINTER;
    IFernDocumentPtr document;
    HRESULT hr = m_application->FirstDocument(&document);
    while (SUCCEEDED(hr) && document) {
        ComPtr<IUnknown> identity;
        hr = document.QueryInterface(IID_IUnknown, &identity);
        if (FAILED(hr)) break;
        if (!m_documents.contains(identity.GetInterfacePtr())) {
            long type = 0;
            hr = document->DocumentType(&type);
            if (FAILED(hr)) break;
            auto sink = std::make_unique<CFHDocument>(m_context, this, identity, type, m_taskType,
                                                      m_versionMajor, m_versionMinor);
            hr = sink->Advise();
            if (FAILED(hr)) break;
            // An event during the advise may have attached the document already; this sink then goes.
            m_documents.try_emplace(identity.GetInterfacePtr(), std::move(sink));
        }
        IFernDocumentPtr next;
        hr = document->NextDocument(&next);
        document = next;
    }
    return hr;
}

// The sink calls this from its own event handler, so it is kept alive until no handler can run
// (after the macro call, at the stop or the next run).
void FHManager::DetachDocument(CFHDocument* sink) {
    for (auto entry = m_documents.begin(); entry != m_documents.end(); ++entry) {
        if (entry->second.get() != sink) continue;
        std::unique_ptr<CFHDocument> detached = std::move(entry->second);
        m_documents.erase(entry);
        detached->Unadvise();
        m_detachedDocuments.push_back(std::move(detached));
        return;
    }
}

// The map is taken out first: an event during an unadvise finds no sink to change.
void FHManager::DisconnectDocuments() {
    std::map<IUnknown*, std::unique_ptr<CFHDocument>> documents = std::move(m_documents);
    m_documents.clear();
    for (auto& entry : documents) entry.second->Unadvise();
    FreeDetachedDocuments();
}

void FHManager::FreeDetachedDocuments() {
    std::vector<std::unique_ptr<CFHDocument>> detached = std::move(m_detachedDocuments);
    m_detachedDocuments.clear();
}

HRESULT FHManager::StopApplication(HRESULT callerResult) {
    Trace(L"Stopping FH");
    if (m_application && IsAdvised()) DispEventUnadvise(m_application);
    DisconnectDocuments();

    HRESULT status = callerResult;
    if (m_application && SUCCEEDED(callerResult))
        status = CloseApplication();
    else if (SUCCEEDED(callerResult))
        status = E_POINTER;

    // The message of the failure that led to this stop stays the last error: the run reports
    // it. Only a process that would not end replaces it, and only then does the stop fail.
    bool closeFailed = false;
    if (m_process) {
        if (FAILED(status) || !WaitForProcessEnd(m_timing.closePolls)) {
            TerminateProcess(m_process.get(), kTerminatedExitCode);
            if (!WaitForProcessEnd(m_timing.terminatePolls)) {
                m_lastError = TaskText(kMsgCloseFailed, L"Failed to close FERNHOLD application.");
                closeFailed = true;
                if (SUCCEEDED(status)) status = E_FAIL;
            }
        }
        m_process.reset();
    }
    m_application = nullptr;
    return closeFailed ? status : S_OK;
}

// The polite close; the first failing call ends it.
HRESULT FHManager::CloseApplication() {
    HRESULT hr = m_application->put_BackgroundControl(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = m_application->SetPreferenceSwitch(kPreferenceSetting30, VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = m_application->put_UserControl(VARIANT_FALSE);
    VARIANT_BOOL closed = VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = m_application->CloseAllDocuments(VARIANT_TRUE, &closed);
    if (SUCCEEDED(hr)) hr = m_application->ExitApplication();
    return hr;
}

bool FHManager::WaitForProcessEnd(unsigned polls) const {
    for (unsigned poll = 0; poll < polls; ++poll) {
        if (WaitForSingleObject(m_process.get(), m_timing.stopPollIntervalMs) != WAIT_TIMEOUT) return true;
    }
    return false;
}

HRESULT FHManager::RestartApplication(HRESULT callerResult) {
    ++m_consecutiveRestarts;
    const bool productTypeError = zmbProductTypeErrorDetected;
    Trace(L"Restarting FH, mlConsequentRestarts: %ld, zmbProductTypeErrorDetected: %d", m_consecutiveRestarts,
          productTypeError ? 1 : 0);
    if (productTypeError) {
        m_productTypeErrorSeen = true;
        m_consecutiveRestarts = 0;
    }
    const HRESULT hr = StopApplication(callerResult);
    return FAILED(hr) ? hr : StartApplication();
}

void FHManager::CheckHealth() {
    Trace(L"Checking FH health");
    bool restarted = false;
    HRESULT hr = S_OK;
    if (m_instanceAge >= kRestartAge) {
        hr = RestartApplication(S_OK);
        restarted = true;
        Trace(L"Restarting FH, mlInstanceAge greater than 100, result: %ld", hr);
    } else {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof(counters);
        if (m_process && GetProcessMemoryInfo(m_process.get(), &counters, sizeof(counters))) {
            const ULONGLONG workingSet = counters.WorkingSetSize;
            if (m_baselinePending) {
                m_workingSetBaseline = workingSet;
            } else if (workingSet > kWorkingSetGrowthFactor * m_workingSetBaseline &&
                       workingSet > kWorkingSetLimit) {
                hr = RestartApplication(S_OK);
                restarted = true;
                Trace(L"Restarting FH, memory usage exceeded, result: %ld", hr);
            }
        }
    }
    if (!restarted && !m_application) {
        hr = StartApplication();
        Trace(L"Starting FH, result: %ld", hr);
    }
    ++m_instanceAge;
    m_baselinePending = false;
    if (FAILED(hr)) ThrowComError(hr, GetLastErrorText());
}
