// The run hook: OnTaskRun and its parts. See TaskRun.h for the order of a run.
#include "TaskRun.h"

#include <shlwapi.h>

#include <memory>
#include <optional>

#include "ComError.h"
#include "SafeArray.h"
#include "ScopeExit.h"
#include "StlExportOverride.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VelmoraAddIn.h"

namespace {

TaskRunTiming& Timing() {
    static TaskRunTiming timing;
    return timing;
}

// The task instance's status values that the run reads and writes.
enum TaskStatus : long {
    StatusRunning = 3,
    StatusSuspended = 5,
    StatusCancelRequested = 6,
    StatusDone = 7,
    StatusFailed = 9,
    StatusSuspendRequested = 10,
    StatusResumeRequested = 11,
};

constexpr HRESULT E_VDX_PERMISSION_DENIED = static_cast<HRESULT>(0x80040203);

// Our own text, numbered apart from the texts that the string file has from the start (all below 500).
constexpr UINT kMsgOutputValueRefused = 1101;

// The source records of one run, deleted when the run ends.
struct OwnedSources {
    std::vector<VdxManager::File*> files;
    ~OwnedSources() {
        for (VdxManager::File* file : files) delete file;
    }
};

// An end step run from a destructor while an exception passes: it must not throw, and a failure
// of its own has no one left to be reported to.
template <class Step>
void Quietly(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

void RaiseOnFailure(HRESULT hr) {
    if (FAILED(hr)) ThrowHostError(hr);
}

// Reads a task value straight from the instance: S_OK with the value, S_FALSE when absent.
HRESULT ReadValue(IVdxTaskInstance* task, const wchar_t* name, _variant_t& value) {
    value.Clear();
    return task->GetValue(_bstr_t(name), value.GetAddress());
}

bool IsTrue(const _variant_t& value) {
    if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
    _variant_t converted;
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(static_cast<const VARIANT*>(&value)), 0, VT_BOOL)))
        return false;
    return converted.boolVal == VARIANT_TRUE;
}

std::wstring ExtensionOf(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(dot + 1);
}

bool SameText(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

// Replaces every "<VaultPath>"; true when one was there.
bool ReplaceVaultPath(std::wstring& path, const std::wstring& root) {
    static const std::wstring token = L"<VaultPath>";
    bool replaced = false;
    for (size_t at = path.find(token); at != std::wstring::npos; at = path.find(token, at + root.size())) {
        path.replace(at, token.size(), root);
        replaced = true;
    }
    return replaced;
}

// `text` with its "%s" filled by `values` in order. The text comes from the string file, so it
// is never used as a format.
std::wstring FillIn(const CString& text, std::initializer_list<std::wstring> values) {
    std::wstring filled = text.GetString();
    std::size_t at = 0;
    for (const std::wstring& value : values) {
        at = filled.find(L"%s", at);
        if (at == std::wstring::npos) break;
        filled.replace(at, 2, value);
        at += value.size();
    }
    return filled;
}

}  // namespace

namespace taskrun_testing {
void SetTiming(const TaskRunTiming& timing) { Timing() = timing; }
}  // namespace taskrun_testing

const TaskRunTiming& CurrentTaskRunTiming() { return Timing(); }

HRESULT CVelmora::OnTaskRun(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items) {
    ComPtr<IVdxTaskInstance> task;
    if (!cmd->taskObject) return E_POINTER;
    HRESULT hr = cmd->taskObject->QueryInterface(__uuidof(IVdxTaskInstance), reinterpret_cast<void**>(&task));
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !task)) return E_POINTER;
    if (FAILED(hr)) return hr;
    hr = ReadTaskType(task, true, m_taskType);
    if (FAILED(hr)) return hr;

    OwnedSources sources;
    m_outputsResult = S_OK;
    m_failureMessage.Empty();
    m_outputValueRefused = false;
    m_progressStarted = false;
    {
        // Back on however the run ends, also when something that is no COM error leaves it.
        ScopeExit restoreAddIns([this] { Quietly([this] { m_fhManager.DisableStartupAddIns(true); }); });
        m_fhManager.DisableStartupAddIns(false);
        hr = RunTask(vault, task, cmd, items, sources.files);
    }
    if (hr == S_FALSE) cmd->cancel = -1;
    const HRESULT reported = ReportTaskResult(task, hr, sources.files);
    return FAILED(hr) ? hr : reported;
}

HRESULT CVelmora::RunTask(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, SAFEARRAY** items,
                          SourceFiles& sources) {
    _variant_t value;
    HRESULT hr = ReadValue(task, taskvalue::kReplaceOutput, value);
    if (FAILED(hr)) return hr;
    const bool replaceOutput = IsTrue(value);

    ComPtr<IVdxVault> taskVault;
    hr = vault->QueryInterface(__uuidof(IVdxVault), reinterpret_cast<void**>(&taskVault));
    if (FAILED(hr)) return hr;
    try {
        hr = m_vdxManager.Init(taskVault, m_taskType, replaceOutput);
    } catch (const _com_error& error) {
        return error.Error();
    }
    if (FAILED(hr)) return hr;

    hr = ReadValue(task, taskvalue::kScript, value);
    if (hr == S_FALSE) return E_UNEXPECTED;
    if (FAILED(hr)) return hr;
    const std::wstring script = MacroGenerator::VariantToText(value);

    hr = ReadValue(task, taskvalue::kFhVersion, value);
    if (FAILED(hr)) return hr;
    try {
        value.ChangeType(VT_I4);
        m_fhManager.Init(&m_vdxManager, m_taskType, task, value.lVal);
    } catch (const _com_error& error) {
        return error.Error();
    }

    std::optional<StlExportOverride> stlOverride;
    long total = 0;
    // From its start the application is stopped by the end steps, in their order; an exception
    // that is no COM error skips them, and the application must not outlive the run then either.
    bool stopPending = false;
    ScopeExit stopOnEscape([this, &stopPending] {
        if (stopPending) Quietly([this] { m_fhManager.StopApplication(S_OK); });
    });
    try {
        m_macroGenerator.Init(vault, task, script);
        PollSuspendCancel(task);
        m_vdxManager.mvGetFiles(vault, task, items, sources, true);
        if (sources.empty()) return S_FALSE;
        try {
            m_vdxManager.CheckOutLogFile(m_macroGenerator.GetErrorLogPath());
        } catch (const _com_error&) {
            // The log is checked out only to keep its history; the run goes on without.
        }
        total = static_cast<long>(sources.size()) + (m_taskType == TaskTypePrint ? 0 : 1);
        stlOverride.emplace(task);
        stopPending = true;
        hr = m_fhManager.StartApplication();
        if (FAILED(hr)) hr = m_fhManager.RestartApplication(hr);
        if (SUCCEEDED(hr)) hr = RunFiles(vault, task, cmd, sources, total);
    } catch (const _com_error& error) {
        hr = error.Error();
        if (hr == S_FALSE) cmd->cancel = -1;
    }
    stlOverride.reset();
    stopPending = false;
    return FinishRun(vault, task, sources, total, hr);
}

// Step 13: one macro per file. A failure ends the loop; the outputs made so far stay recorded.
HRESULT CVelmora::RunFiles(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, SourceFiles& sources,
                           long total) {
    _bstr_t baseVersion, currentVersion;
    RaiseOnFailure(m_fhManager.Application()->VersionTexts(baseVersion.GetAddress(), currentVersion.GetAddress()));
    const long releaseYear = ReleaseYearFromVersionText(baseVersion.length() ? static_cast<const wchar_t*>(baseVersion) : L"");

    for (size_t i = 0; i < sources.size(); ++i) {
        VdxManager::File& source = *sources[i];
        PollSuspendCancel(task);
        if (m_taskType == TaskTypeConversion) {
            const HRESULT checked = CheckFileOutputs(vault, task, cmd, source);
            if (checked != S_OK) return checked;
        }
        const _bstr_t path(source.path.c_str());
        if (i == 0) {
            RaiseOnFailure(task->SetProgressRange(total, 0, path));
            m_progressStarted = true;
        } else
            RaiseOnFailure(task->SetProgressPos(static_cast<long>(i), path));
        m_macroGenerator.SetFile(DescribeSource(source));
        m_vdxManager.SetCurrentSource(&source);
        const _bstr_t macro = m_macroGenerator.Generate(releaseYear);
        if (const std::optional<RefusedPathValue>& refused = m_macroGenerator.RefusedOutputValue()) {
            RefuseOutputValue(source, *refused);
            continue;
        }
        m_fhManager.RunMacro(macro);
        m_fhManager.CheckHealth();
    }
    return S_OK;
}

// A value of the file would lead its output out of the folder that the administrator's output
// path names: the file is not converted, the log says why and the task ends as one whose log
// has errors. The other files go on.
void CVelmora::RefuseOutputValue(const VdxManager::File& source, const RefusedPathValue& refused) {
    m_outputValueRefused = true;
    const CString text = TaskText(kMsgOutputValueRefused,
                                  L"The file '%s' was not converted: its value '%s' for %s in the output path "
                                  L"would lead out of the output folder. A value may not begin with a backslash, "
                                  L"name a drive or hold a '.' or '..' folder.");
    m_macroGenerator.AppendLog(FillIn(text, {source.path, refused.value, refused.placeholder}) + L"\n");
}

MacroSourceFile CVelmora::DescribeSource(const VdxManager::File& source) const {
    MacroSourceFile facts;
    facts.path = source.path;
    facts.configuration = source.configuration;
    facts.folderId = source.projId;
    facts.version = (source.version == 0 || source.version == -1) ? source.latestVersion : source.version;
    m_macroGenerator.ReadRevisions(facts);
    return facts;
}

// Steps 14 to 21, also after a failure: the application stops, the outputs made so far go into
// the vault, the lists are written and the error log is checked in. The first failure stands.
HRESULT CVelmora::FinishRun(IVdxVault5* vault, IVdxTaskInstance* task, SourceFiles& sources, long total,
                            HRESULT hr) {
    auto keepFirstFailure = [&hr](HRESULT step) {
        if (SUCCEEDED(hr) && FAILED(step)) hr = step;
    };
    keepFirstFailure(m_fhManager.StopApplication(S_OK));
    // A run that ended before its first file (a failed start) gives the range here, at the
    // position it reached (none), so that what follows counts against the run's total.
    auto startProgress = [&](const _bstr_t& text) {
        m_progressStarted = true;
        return task->SetProgressRange(total, 0, text);
    };
    if (total > 1 && m_taskType != TaskTypePrint) {
        const _bstr_t adding(TaskText(164, L"Adding files to vault..."));
        keepFirstFailure(m_progressStarted ? task->SetProgressPos(total - 1, adding) : startProgress(adding));
    }
    try {
        m_outputsResult = m_vdxManager.AddOutputsToVault(vault, task, m_macroGenerator);
    } catch (const _com_error& error) {
        m_outputsResult = error.Error();
    }
    // A task whose outputs did not reach the vault has failed, whatever the files did.
    keepFirstFailure(m_outputsResult);
    m_vdxManager.RemoveOutputsNotInVault(m_macroGenerator);
    if (m_taskType == TaskTypeConversion) keepFirstFailure(m_vdxManager.WriteFileList(task, m_taskType, nullptr));
    // The log that the task's status points to names the failure too, with what the macros and
    // the vault steps wrote before it. A cancel is no failure.
    if (FAILED(hr) && !sources.empty()) {
        const CString message = FailureMessage(hr);
        if (!message.IsEmpty()) m_macroGenerator.AppendLog(std::wstring(message.GetString()) + L"\n");
    }
    try {
        m_vdxManager.CheckInLogFile(m_macroGenerator.GetErrorLogPath());
    } catch (const _com_error&) {
        // The log stays where the macros wrote it; the final status still points to it.
    }
    if (m_taskType == TaskTypeConversion || m_taskType == TaskTypePrint)
        keepFirstFailure(m_vdxManager.WriteFileList(task, m_taskType, &sources));
    if (!m_progressStarted && total > 0) keepFirstFailure(startProgress(_bstr_t(L"")));
    keepFirstFailure(task->SetProgressPos(total, _bstr_t(L"")));
    return hr;
}

// The output checks of one source file of a conversion: the 3D PDF theme and the DXF map file
// must be usable. S_OK lets the file run; anything else ends the file loop with that result.
HRESULT CVelmora::CheckFileOutputs(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd,
                                   VdxManager::File& source) {
    _variant_t format;
    if (!GetTaskValue(task, taskvalue::kFileFormat, &format)) return E_UNEXPECTED;
    CString formatName;
    if (format.vt == VT_BSTR) {
        formatName = format.bstrVal ? format.bstrVal : L"";
    } else {
        format.ChangeType(VT_I4);
        formatName = OutputFormatName(format.lVal);
    }
    const bool is3DPdf = formatName.CompareNoCase(OutputFormatName(OutputFormat3DPdf)) == 0;
    const bool isDxfOrDwg = formatName.CompareNoCase(OutputFormatName(OutputFormatDxf)) == 0 ||
                            formatName.CompareNoCase(OutputFormatName(OutputFormatDwg)) == 0;
    if (!VdxManager::IsNativeCadFile(source)) return S_OK;
    const std::wstring extension = ExtensionOf(source.path);
    try {
        _variant_t value;
        if (is3DPdf) {
            const wchar_t* themeName = SameText(extension, L"fhdasm")   ? taskvalue::kAsm3DPDFThemePath.name
                                       : SameText(extension, L"fhdprt") ? taskvalue::kPart3DPDFThemePath.name
                                                                        : nullptr;
            if (!themeName) return S_OK;
            const HRESULT read = ReadValue(task, themeName, value);
            if (read == S_FALSE) return E_UNEXPECTED;
            std::wstring theme = SUCCEEDED(read) ? MacroGenerator::VariantToText(value) : L"";
            if (!theme.empty() && !m_vdxManager.CanAccessPath(theme))
                return DenyPath(task, L"No Permission to access 3dPDF Theme Path", theme);
        } else if (isDxfOrDwg && SameText(extension, L"fhdprt")) {
            const HRESULT read = ReadValue(task, taskvalue::kMapFilePath, value);
            if (FAILED(read)) return E_UNEXPECTED;
            const std::wstring mapFile = read == S_OK ? MacroGenerator::VariantToText(value) : L"";
            if (!mapFile.empty()) return CheckMapFile(vault, task, cmd, mapFile);
        }
    } catch (const _com_error& error) {
        return error.Error();
    }
    return S_OK;
}

// A map file inside the vault is got into the local cache when its copy is not current; one
// outside must exist.
HRESULT CVelmora::CheckMapFile(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, std::wstring path) {
    _bstr_t root;
    RaiseOnFailure(vault->GetRootFolderPath(root.GetAddress()));
    const std::wstring original = path;
    if (!ReplaceVaultPath(path, root.length() ? static_cast<const wchar_t*>(root) : L"")) {
        if (PathFileExistsW(path.c_str())) return S_OK;
        return DenyPath(task, L"No Permission to access map file", path);
    }
    if (!path.empty() && !m_vdxManager.CanAccessPath(path)) return DenyPath(task, L"No Permission to access map file", path);

    ComPtr<IVdxFile> file;
    ComPtr<IVdxFolder> folder;
    HRESULT hr = vault->GetFileFromPath(_bstr_t(path.c_str()), &file, &folder);
    if (SUCCEEDED(hr) && (!file || !folder)) hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    VARIANT_BOOL current = VARIANT_FALSE;
    if (SUCCEEDED(hr)) hr = file->IsLocalCopyCurrent(_variant_t(0L, VT_I4), &current);
    if (SUCCEEDED(hr) && current == VARIANT_FALSE) {
        long folderId = 0;
        hr = folder->GetId(&folderId);
        if (SUCCEEDED(hr)) hr = file->GetFile(cmd->window, folderId, _variant_t(0L, VT_I4), 0, _bstr_t(L""));
    }
    if (FAILED(hr)) {
        m_failureMessage = L"Can't get map file ";
        task->SetStatus(StatusFailed, hr, _bstr_t(m_failureMessage.GetString()), _variant_t(), 0);
        return hr;
    }
    return S_OK;
}

// A theme or map file the task may not use: the task fails with the message, and the file loop
// ends (the end of the run still stops the application and keeps the outputs made so far).
HRESULT CVelmora::DenyPath(IVdxTaskInstance* task, const wchar_t* message, const std::wstring& path) {
    m_failureMessage = message;
    task->SetStatus(StatusFailed, E_VDX_PERMISSION_DENIED, _bstr_t(message), _variant_t(), 0);
    m_macroGenerator.AppendLog(std::wstring(message) + L" '" + path + L"' ");
    return E_VDX_PERMISSION_DENIED;
}

void CVelmora::PollSuspendCancel(IVdxTaskInstance* task) {
    if (!task) ThrowHostError(E_POINTER);
    long status = 0;
    RaiseOnFailure(task->GetStatus(&status));
    if (status == StatusSuspendRequested) {
        RaiseOnFailure(task->SetStatus(StatusSuspended, S_OK, nullptr, _variant_t(), 0));
        while (status != StatusResumeRequested) {
            if (status == StatusCancelRequested) _com_issue_error(S_FALSE);
            Sleep(m_runTiming.suspendPollMs);
            RaiseOnFailure(task->GetStatus(&status));
        }
        RaiseOnFailure(task->SetStatus(StatusRunning, S_OK, nullptr, _variant_t(), 0));
    } else if (status == StatusCancelRequested) {
        _com_issue_error(S_FALSE);
    }
}

// The message of a run that failed with `hr` after it listed its files: the outputs' failure
// when that is what failed the run, else the controller's last error, else the message the run
// gave the task itself.
CString CVelmora::FailureMessage(HRESULT hr) const {
    if (FAILED(m_outputsResult) && m_outputsResult == hr)
        return L"The outputs could not be added to the vault or checked in.";
    const CString message = m_fhManager.GetLastErrorText();
    return message.IsEmpty() ? m_failureMessage : message;
}

HRESULT CVelmora::ReportTaskResult(IVdxTaskInstance* task, HRESULT hr, const SourceFiles& sources) {
    long status = 0;
    HRESULT result = task->GetStatus(&status);
    if (FAILED(result)) return result;
    if (status == StatusCancelRequested) return S_FALSE;

    CString message;
    if (hr != S_OK && !sources.empty()) {
        status = StatusFailed;
        message = FailureMessage(hr);
    } else if (hr != S_OK) {
        status = StatusFailed;
        message = TaskText(143, L"No file selected.");
    } else if (m_vdxManager.HasErrorLog() || m_outputValueRefused) {
        status = StatusFailed;
        message = TaskText(165, L"Task finished with errors. Please see the log-file for more details.");
    } else {
        status = StatusDone;
    }

    std::vector<VdxResultFile> records;
    result = m_vdxManager.CollectResultFiles(records, status == StatusFailed);
    if (FAILED(result)) return result;
    if (status == StatusDone && m_taskType == TaskTypeConversion && m_vdxManager.CountExistingOutputs(false, true) == 0) {
        status = StatusFailed;
        message = TaskText(144, L"No file converted.");
    }
    for (const VdxManager::File* source : sources)
        records.push_back({source->docId, 1, source->projId, source->version == -1 ? source->latestVersion : source->version});

    const _bstr_t text = message.IsEmpty() ? _bstr_t() : _bstr_t(message.GetString());
    try {
        SafeArray<VdxResultFile> array(static_cast<ULONG>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) array[i] = records[i];
        // The client reads the records from a VARIANT whose type field is VT_ARRAY alone (the
        // array itself says that it holds records, and of which type). VariantClear refuses
        // that type, so the VARIANT only lends the array; its holder destroys it after the call.
        VARIANT results;
        VariantInit(&results);
        V_VT(&results) = VT_ARRAY;
        V_ARRAY(&results) = array.Get();
        result = task->SetStatus(status, hr, text, results, 0);
    } catch (const _com_error& error) {
        return error.Error();
    }
    return FAILED(result) ? result : hr;
}
