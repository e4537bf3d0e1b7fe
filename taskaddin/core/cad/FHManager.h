// FHManager, the task add-in's controller of the Fernhold CAD application: it finds the installed
// application, starts it as a hidden process (itself, or through the desktop launcher in its
// connected form), connects to its events, runs the macros of a task run in it, restarts it when
// it misbehaves and stops it at the end, by force when it does not go away.
//
// The task run calls Init once per run, then StartApplication (RestartApplication when that
// fails), then for every file RunMacro and CheckHealth, and at the end StopApplication; it shows
// GetLastErrorText as the task's failure message. Everything runs on the task run's thread; the
// CAD application's events arrive on it while it waits in a call to the application.
//
// The controller owns a handle to the CAD application's process from its start to its end, and
// every action on the process (waiting, terminating, reading its memory, the dialog watchdog)
// goes through that handle, never through a bare process id.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "CString.h"
#include "ComBoundary.h"
#include "DialogWatchdog.h"
#include "FernCadPtr.h"
#include "Handles.h"
#include "StartupAddIns.h"
#include "atlevents.h"
#include "vdx.h"

class VdxManager;
class CFHDocument;

// Every wait and count of the controller, with the application's own values as defaults.
struct FHManagerTiming {
    // FindRunningApplication: looks into the running-object table, each after a wait.
    unsigned findProbes = 120;
    DWORD findProbeIntervalMs = 1000;
    // StopApplication: polls for the process's end after the polite close and after the
    // termination.
    unsigned closePolls = 11;
    unsigned terminatePolls = 46;
    DWORD stopPollIntervalMs = 1000;
    // FindConnectedApplication: attempts when "TaskOnFHCRetries" names none, and the wait after
    // an attempt that found nothing.
    unsigned connectedAttempts = 24;
    DWORD connectedAttemptWaitMs = 5000;
    // The dialog watchdog beside every start and macro try.
    DialogWatchdogTiming watchdog;
};

// The application events 22, 7 and 12 make the controller attach sinks to the open documents.
// The event descriptions come from the installed type library, whose major version is the
// running application's (set at every start). An exception that leaves a handler is answered at
// the COM boundary; the documents it did not attach record nothing.
class FHManager : public IDispEventImpl<0, FHManager, &DIID_DFernCadEvents, &LIBID_FernCad, 17, 0>,
                  public ComBoundaryEventSink {
  public:
    explicit FHManager(const FHManagerTiming& timing = {});
    ~FHManager() override;
    FHManager(const FHManager&) = delete;
    FHManager& operator=(const FHManager&) = delete;

    // Keeps the run's context, task type and CAD version year and, for a conversion task, the
    // sheet, configuration and sheet-metal choices of the task; a choice the task lacks has its
    // default (none). Throws _com_error when a task value cannot be read or converted.
    void Init(VdxManager* context, long taskType, IVdxTaskInstance* task, long versionYear);

    // Starts or connects to the CAD application, hides it and connects to its events. On failure
    // the last error holds the message, except for the failures that the application reports
    // itself (its preference calls).
    HRESULT StartApplication();
    // Disconnects, closes the application and makes sure its process ends. A failed
    // `callerResult` skips the polite closing calls. The last error stays as it was unless the
    // process would not end: only then does the stop fail, with its own message.
    HRESULT StopApplication(HRESULT callerResult);
    HRESULT RestartApplication(HRESULT callerResult);
    // After every file: restarts an application that is old or has grown, or starts one when
    // none runs. Throws _com_error with the start's HRESULT when that fails.
    void CheckHealth();

    // Runs the macro text in the application, with up to three tries and restarts between them.
    // Throws _com_error when it did not run; the last error holds the message.
    void RunMacro(BSTR macroText);

    // Creates a sink for every open document that has none.
    HRESULT AttachDocuments();
    // Removes the sink of a document that went away; called by the sink.
    void DetachDocument(CFHDocument* sink);

    // The last failure's message; a version year 0 leaves no number behind in it.
    CString GetLastErrorText() const;
    // The label that a document sink records with an output of this configuration or sheet.
    CString GetConfigurationLabel(const wchar_t* configuration) const;
    CString GetSheetLabel(const wchar_t* sheet) const;
    bool IsSheetMetalExportAs() const { return m_sheetMetalExport; }

    // Switches the CAD application's start-up add-ins off (false) or back on (true).
    void DisableStartupAddIns(bool restore);
    // One line of the optional trace log (printf-style, %s takes a wide string).
    static void Trace(const wchar_t* format, ...);

    // What the document sinks use: the running application, whether it runs in regression mode,
    // and the count of files towards its restart.
    IFernCad* Application() const { return m_application.GetInterfacePtr(); }
    bool IsRegressionMode() const { return m_regressionMode; }
    void CountRecordedFile() { ++m_instanceAge; }
    // Health checks and recorded files since the start.
    long InstanceAge() const { return m_instanceAge; }

    DWORD ProcessId() const { return m_processId; }
    long VersionYear() const { return m_versionYear; }
    WORD VersionMajor() const { return m_versionMajor; }
    WORD VersionMinor() const { return m_versionMinor; }
    long ConsecutiveRestarts() const { return m_consecutiveRestarts; }
    size_t DocumentSinkCount() const { return m_documents.size(); }

    // The steps of a start.
    CString GetExecutablePath(REFCLSID classId);
    CString GetInstallFolder(REGSAM view) const;
    void DecideRegressionMode(const wchar_t* executablePath);
    DWORD GetProductType() const;
    HRESULT FindRunningApplication(DWORD processId, IFernCadPtr& application);
    // The desktop launcher's command line, or empty text when the connected start does not apply.
    CString BuildConnectedCommandLine(REFCLSID classId);
    bool FindConnectedApplication();

    BEGIN_SINK_MAP(FHManager)
    SINK_ENTRY_EX(0, DIID_DFernCadEvents, ferncad::kDocumentOpened, OnDocumentOpened)
    SINK_ENTRY_EX(0, DIID_DFernCadEvents, ferncad::kActiveDocumentChanged, OnActiveDocumentChanged)
    SINK_ENTRY_EX(0, DIID_DFernCadEvents, ferncad::kDocumentLoaded, OnDocumentLoaded)
    END_SINK_MAP()

  private:
    using Handle = UniqueHandle;

    HRESULT OnDocumentOpened(BSTR fileName);
    HRESULT OnActiveDocumentChanged();
    HRESULT OnDocumentLoaded(BSTR fileName);

    // The parts of StartApplication.
    HRESULT StartProcess(const CString& commandLine);
    HRESULT PrepareApplication();
    HRESULT HideApplication();
    bool TakeConnectedApplication(DWORD processId);

    // The parts of StopApplication.
    HRESULT CloseApplication();
    bool WaitForProcessEnd(unsigned polls) const;
    void DisconnectDocuments();
    void FreeDetachedDocuments();

    // The watchdog beside a start and every macro try, on the kept process handle.
    void StartWatchdog();
    void StopWatchdog();

    // One macro try: the call's status, its result flag and error code.
    HRESULT CallMacro(const CString& path, bool& ran, long& errorCode);

    const FHManagerTiming m_timing;
    DialogWatchdog m_watchdog;
    StartupAddIns m_startupAddIns;

    bool m_regressionMode = false;
    bool m_baselinePending = false;
    IFernCadPtr m_application;
    std::map<IUnknown*, std::unique_ptr<CFHDocument>> m_documents;
    // Sinks taken out of the map by their own handler, freed once no handler can run.
    std::vector<std::unique_ptr<CFHDocument>> m_detachedDocuments;
    WORD m_versionMajor = 0;
    WORD m_versionMinor = 0;
    CString m_lastError;
    VdxManager* m_context = nullptr;
    DWORD m_processId = 0;
    Handle m_process;  // of m_processId (the launcher's during a connected start)
    long m_versionYear = 0;
    long m_instanceAge = 0;
    ULONGLONG m_workingSetBaseline = 0;
    long m_taskType = 0;
    long m_consecutiveRestarts = 0;
    CString m_namedSheet;
    long m_fileSheets = 0;
    long m_outputSheets = 0;
    CString m_namedConfiguration;
    long m_fileConfigurations = 0;
    long m_outputConfigurations = 0;
    bool m_productTypeErrorSeen = false;
    bool m_sheetMetalExport = false;
};

namespace fhmanager_testing {
// Forgets the moniker form ("UseOldMoniker") read for the process, so that the next start reads it.
void ForgetMonikerChoice();
}  // namespace fhmanager_testing
