// Hook 42: the details view of a task instance. The add-in creates the details page in the
// host's window and hands the host its window and title.
#include <comdef.h>

#include "ComError.h"
#include "FileDetailsPageDlg.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VelmoraAddIn.h"

namespace {

// The instance's status values of a task that has ended: done, done with errors, failed.
bool IsFinishedStatus(long status) { return status >= 7 && status <= 9; }

CString DetailsTitle(long taskType, bool finished) {
    if (finished && taskType == TaskTypeConversion) return TaskText(113, L"Converted Files");
    if (finished && taskType == TaskTypePrint) return TaskText(114, L"Printed Files");
    return TaskText(115, L"Selected Files");
}

}  // namespace

HRESULT CVelmora::OnTaskDetails(IVdxVault5* vault, VdxCmd* cmd) {
    CWnd* parent = CWnd::FromHandle(static_cast<HWND>(LongToHandle(cmd->window)));
    if (!cmd->taskObject) return E_POINTER;
    ComPtr<IVdxTaskInstance> task;
    HRESULT hr = cmd->taskObject->QueryInterface(__uuidof(IVdxTaskInstance), reinterpret_cast<void**>(&task));
    if (FAILED(hr)) return hr;
    long status = 0;
    hr = task->GetStatus(&status);
    if (FAILED(hr)) return hr;
    const bool finished = IsFinishedStatus(status);
    hr = ReadTaskType(task, true, m_taskType);
    if (FAILED(hr)) return hr;
    ComPtr<IVdxVault> taskVault;
    hr = vault->QueryInterface(__uuidof(IVdxVault), reinterpret_cast<void**>(&taskVault));
    if (FAILED(hr)) return hr;

    m_detailsPage = std::make_unique<CFileDetailsPageDlg>(taskVault, task, m_taskType, finished);
    if (!m_detailsPage->Create(IDD_TASK_DETAILS, parent)) {
        const DWORD error = GetLastError();
        m_detailsPage.reset();
        return Error(L"The details page could not be created.", __uuidof(IVdxAddIn5),
                     error ? HRESULT_FROM_WIN32(error) : E_FAIL);
    }
    BSTR title = SysAllocString(DetailsTitle(m_taskType, finished));
    if (!title) return E_OUTOFMEMORY;
    cmd->text = title;
    IDispatch* self = nullptr;
    _InternalQueryInterface(IID_IDispatch, reinterpret_cast<void**>(&self));
    cmd->taskObject = self;
    cmd->window = HandleToLong(m_detailsPage->m_hWnd);
    return S_OK;
}
