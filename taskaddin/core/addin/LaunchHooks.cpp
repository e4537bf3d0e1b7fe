// Hooks 44 and 45: a task's launch, which makes sure it has a selection, asks for the print
// choices or offers the conversion choices, and stores the selection in the new task instance;
// and the OK of the host's launch dialog, which saves the offered conversion page.
#include <comdef.h>

#include <string>
#include <vector>

#include "ComError.h"
#include "ConversionSettingsPageDlg.h"
#include "MakerLibraries.h"
#include "PrintUIDlg.h"
#include "SafeArray.h"
#include "SelectionDlg.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VelmoraAddIn.h"

namespace {

constexpr short kLaunchCancelled = -1;

// The kinds of the selected files that the conversion page offers its choices by.
constexpr DWORD kAssemblyKind = 4;
constexpr DWORD kPartKind = 8;
constexpr DWORD kOtherKind = 16;

// The file records of one listing, deleted with it.
struct LaunchFiles {
    std::vector<VdxManager::File*> files;
    LaunchFiles() = default;
    LaunchFiles(const LaunchFiles&) = delete;
    LaunchFiles& operator=(const LaunchFiles&) = delete;
    ~LaunchFiles() {
        for (VdxManager::File* file : files) delete file;
    }
};

bool IsOkButton(const BSTR text) { return text && SysStringLen(text) == 2 && wcscmp(text, L"OK") == 0; }

std::wstring Text(const _bstr_t& text) { return text.length() ? std::wstring(text, text.length()) : std::wstring(); }

HRESULT QueryTaskInstance(IUnknown* taskObject, ComPtr<IVdxTaskInstance>& task) {
    if (!taskObject) return E_POINTER;
    const HRESULT hr = taskObject->QueryInterface(__uuidof(IVdxTaskInstance), reinterpret_cast<void**>(&task));
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !task)) return E_POINTER;
    return hr;
}

DWORD FileKinds(const std::vector<VdxManager::File*>& files) {
    DWORD kinds = 0;
    for (const VdxManager::File* file : files) {
        if (!file) continue;
        const std::size_t dot = file->path.rfind(L'.');
        const std::wstring extension = dot == std::wstring::npos ? std::wstring() : file->path.substr(dot + 1);
        if (VdxManager::IsNativeCadFile(*file) && lstrcmpiW(extension.c_str(), L"fhdasm") == 0)
            kinds |= kAssemblyKind;
        else if (VdxManager::IsNativeCadFile(*file) && lstrcmpiW(extension.c_str(), L"fhdprt") == 0)
            kinds |= kPartKind;
        else
            kinds |= kOtherKind;
    }
    return kinds;
}

LONG ItemCount(SAFEARRAY* items) {
    if (!items) return 0;
    SafeArray<CmdDataItem> borrowed(items);
    return borrowed.Count();
}

// The dialogs and the page are the client's libraries' windows: without them there is nothing to show.
void RequireClientLibraries() {
    if (StringLibraryReady() && PatternLibraryReady()) return;
    ThrowComError(E_FAIL, L"The task launch cannot be shown: the vault client's libraries are missing.");
}

// __selection_list from the items as they are now. The listing has a context of its own: the
// add-in's keeps the task type of the last run, which would filter a folder's files by it.
HRESULT StoreSelection(IVdxVault5* vault, IVdxTaskInstance* task, SAFEARRAY** items, LaunchFiles& listed) {
    VdxManager listing;
    listing.mvGetFiles(vault, task, items, listed.files, false);
    return listing.WriteFileList(task, 0, &listed.files);
}

}  // namespace

HRESULT CVelmora::OnTaskLaunch(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items) {
    if (!vault || !cmd->taskObject) return E_POINTER;
    ComPtr<IVdxTaskInstance> task;
    HRESULT hr = QueryTaskInstance(cmd->taskObject, task);
    if (FAILED(hr)) return hr;
    hr = ReadTaskType(task, true, m_taskType);
    if (FAILED(hr)) return hr;
    _bstr_t name;
    hr = task->GetName(name.GetAddress());
    if (FAILED(hr)) return hr;
    CWnd* host = CWnd::FromHandle(static_cast<HWND>(LongToHandle(cmd->window)));

    CSelectionDlg selection(vault, Text(name).c_str(), host);
    if (ItemCount(*items) == 0) {
        RequireClientLibraries();
        const INT_PTR result = selection.DoModal();
        if (result == -1) ThrowComError(E_FAIL, L"The file selection could not be shown.");
        if (result == IDOK) {
            hr = selection.FillCmdItems(items);
            if (FAILED(hr)) return hr;
            cmd->cancel = 0;
        } else {
            cmd->cancel = kLaunchCancelled;
        }
    }

    if (m_taskType == TaskTypeConversion) {
        hr = OfferConversionPage(vault, task, *cmd, items);
        if (FAILED(hr)) return hr;
    }
    if (m_taskType == TaskTypePrint && cmd->cancel == 0) {
        _variant_t show;
        hr = task->GetValue(_bstr_t(taskvalue::kShowPrintDialog.name), &show);
        if (FAILED(hr)) return hr;
        if (!ShowPrintDialog(vault, cmd, items, hr != S_OK || show.iVal != 0)) cmd->cancel = kLaunchCancelled;
    }
    // The dialogs may have changed the items: the instance keeps them as they are now.
    if (cmd->cancel == 0) {
        LaunchFiles listed;
        hr = StoreSelection(vault, task, items, listed);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CVelmora::OfferConversionPage(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd& cmd, SAFEARRAY** items) {
    RequireClientLibraries();
    CWnd* host = CWnd::FromHandle(static_cast<HWND>(LongToHandle(cmd.window)));
    m_conversionSettingsPage = std::make_unique<CConversionSettingsPageDlg>(vault, task, true, host);
    if (!m_conversionSettingsPage->Create(IDD_CONVERSION_SETTINGS, host)) {
        const DWORD error = GetLastError();
        ThrowComError(error ? HRESULT_FROM_WIN32(error) : E_FAIL, L"The conversion settings could not be shown.");
    }
    LaunchFiles listed;
    HRESULT hr = StoreSelection(vault, task, items, listed);
    if (FAILED(hr)) return hr;
    hr = m_conversionSettingsPage->LoadSettings(task, FileKinds(listed.files));
    // A page that could not read the task's values has nothing sound to offer.
    if (FAILED(hr)) return hr;
    if (!m_conversionSettingsPage->HasUserChoices()) return S_OK;

    const BSTR title = SysAllocString(TaskText(19, L"Conversion Settings"));
    if (!title) return E_OUTOFMEMORY;
    // The text and the object put into the record are new ones that the client frees; those it
    // handed in stay its own.
    cmd.text = title;
    cmd.window = HandleToLong(m_conversionSettingsPage->m_hWnd);
    IDispatch* self = nullptr;
    _InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&self));
    cmd.taskObject = self;
    return S_OK;
}

HRESULT CVelmora::OnTaskLaunchButton(IVdxVault5*, VdxCmd* cmd) {
    if (!IsOkButton(cmd->text)) return S_OK;
    ComPtr<IVdxTaskInstance> task;
    const HRESULT hr = QueryTaskInstance(cmd->taskObject, task);
    if (FAILED(hr)) return hr;
    if (m_taskType != TaskTypeConversion || !m_conversionSettingsPage) return S_OK;
    return m_conversionSettingsPage->SaveSettings(task);
}
