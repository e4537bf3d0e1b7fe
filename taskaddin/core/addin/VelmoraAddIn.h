// CVelmora, the task add-in object that the vault client creates. It describes the add-in,
// registers the six task hooks and hands every hook call to its hook operation.
#pragma once

#include <memory>

#include <string>
#include <utility>
#include <vector>

#include "ComBoundary.h"
#include "FHManager.h"
#include "MacroGenerator.h"
#include "SetupPage.h"
#include "TaskRun.h"
#include "VdxManager.h"
#include "Velmora.h"
#include "VelmoraModule.h"
#include "vdx.h"

class CConversionSettingsPageDlg;
class CFileCardPageDlg;
class CFileDetailsPageDlg;
class CFilesDlg;
class CMarginsDlg;
class CMenuCommandDlg;
class COutputFileDetailsPageDlg;
class CPaperSizeDlg;
class CPrinterDlg;
class CScriptPageDlg;

// The task hooks, by the command type that the client puts into VdxCmd.type.
enum HookType : long {
    HookTaskSetup = 40,
    HookTaskSetupButton = 41,
    HookTaskDetails = 42,
    HookTaskRun = 43,
    HookTaskLaunch = 44,
    HookTaskLaunchButton = 45,
};

class CVelmora : public CComObjectRootEx<CComMultiThreadModel>,
                 public CComCoClass<CVelmora, &CLSID_Velmora>,
                 public IDispatchImpl<IVelmora, &IID_IVelmora, &LIBID_VelmoraLib, 1, 0>,
                 public IVdxAddIn5 {
  public:
    CVelmora();
    ~CVelmora();

    DECLARE_REGISTRY_RESOURCEID(IDR_VELMORA)
    // The class factory builds the object behind the COM boundary.
    using _CreatorClass = ComBoundaryCreator<CComCoClass<CVelmora, &CLSID_Velmora>::_CreatorClass>;

    BEGIN_COM_MAP(CVelmora)
    COM_INTERFACE_ENTRY(IVelmora)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(IVdxAddIn5)
    END_COM_MAP()

    // IVdxAddIn5
    HRESULT STDMETHODCALLTYPE DescribeAndRegister(VdxAddInInfo* info, IVdxVault5* vault,
                                                  IVdxCmdMgr* cmdMgr) override;
    HRESULT STDMETHODCALLTYPE HandleCommand(VdxCmd* cmd, SAFEARRAY** items) override;

    // Destroys every page that exists, in a fixed order, and forgets it.
    void DestroySetupPages();

    // The hook operations, one per HookType; each gets the vault that HandleCommand holds for it.
    HRESULT OnTaskSetup(IVdxVault5* vault, VdxCmd* cmd);
    HRESULT OnTaskSetupButton(IVdxVault5* vault, VdxCmd* cmd);
    HRESULT OnTaskDetails(IVdxVault5* vault, VdxCmd* cmd);
    HRESULT OnTaskRun(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items);
    HRESULT OnTaskLaunch(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items);
    HRESULT OnTaskLaunchButton(IVdxVault5* vault, VdxCmd* cmd);

    // The TaskType of the task being handled; set by the hooks that need it and kept between
    // hooks (the launch button relies on the value the launch set).
    long m_taskType = 0;

    // The pages, each owned with its window until the next setup call or the object's end.
    std::unique_ptr<CScriptPageDlg> m_scriptPage;
    std::unique_ptr<CConversionSettingsPageDlg> m_conversionSettingsPage;  // setup, or the launch-time page
    std::unique_ptr<CFileCardPageDlg> m_fileCardPage;
    std::unique_ptr<COutputFileDetailsPageDlg> m_outputFileDetailsPage;
    std::unique_ptr<CFileDetailsPageDlg> m_detailsPage;  // hook 42
    std::unique_ptr<CFilesDlg> m_filesPage;
    std::unique_ptr<CMarginsDlg> m_marginsPage;
    std::unique_ptr<CPaperSizeDlg> m_paperSizePage;
    std::unique_ptr<CPrinterDlg> m_printerPage;
    std::unique_ptr<CMenuCommandDlg> m_menuCommandPage;

    // The task run's parts, each owned for the object's whole life.
    TaskRunTiming m_runTiming;
    FHManager m_fhManager;
    VdxManager m_vdxManager;
    MacroGenerator m_macroGenerator;

    // The menu command record of the task from the menu command page (none without the page or
    // with its display flag off); the result of the task properties' setter.
    HRESULT SaveMenuCommand(IVdxTaskProperties* properties, long taskType);

  private:
    HRESULT Dispatch(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items);

    // The parts of the setup hooks (SetupHooks.cpp).
    HRESULT RegisterSetupPages(IVdxTaskProperties* properties,
                               const std::vector<std::pair<CString, CSetupPage*>>& pages);
    void SaveConversionPages(VdxCmd& cmd, IVdxTaskProperties* properties);
    // The printer, paper size, margins and files pages after the menu command page, each created
    // in the host's dialog and loaded; appended to `pages` under their titles. Raises on failure.
    void CreatePrintSetupPages(CWnd* host, IVdxVault5* vault, IVdxTaskProperties* properties,
                               std::vector<std::pair<CString, CSetupPage*>>& pages);
    // Validates the four print pages, then saves them, in their order. 1 when a page refused its
    // input (nothing saved), else the first failing save's HRESULT (the pages behind it not saved)
    // or the files page's result; `title` names the page that refused or failed.
    HRESULT SavePrintSetupPages(IVdxTaskProperties* properties, CString& title);

    // Hook 44's conversion page (LaunchHooks.cpp): made in launch mode, loaded from the items, and
    // offered in the record when it leaves the user a choice.
    HRESULT OfferConversionPage(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd& cmd, SAFEARRAY** items);

    // The parts of OnTaskRun (TaskRun.cpp).
    using SourceFiles = std::vector<VdxManager::File*>;
    HRESULT RunTask(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, SAFEARRAY** items,
                    SourceFiles& sources);
    HRESULT RunFiles(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, SourceFiles& sources, long total);
    HRESULT FinishRun(IVdxVault5* vault, IVdxTaskInstance* task, SourceFiles& sources, long total, HRESULT hr);
    HRESULT CheckFileOutputs(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, VdxManager::File& source);
    HRESULT CheckMapFile(IVdxVault5* vault, IVdxTaskInstance* task, VdxCmd* cmd, std::wstring path);
    HRESULT DenyPath(IVdxTaskInstance* task, const wchar_t* message, const std::wstring& path);
    void RefuseOutputValue(const VdxManager::File& source, const RefusedPathValue& refused);
    void PollSuspendCancel(IVdxTaskInstance* task);
    HRESULT ReportTaskResult(IVdxTaskInstance* task, HRESULT hr, const SourceFiles& sources);
    CString FailureMessage(HRESULT hr) const;
    MacroSourceFile DescribeSource(const VdxManager::File& source) const;

    // Set when the outputs could not be added or checked in: the final status names it.
    HRESULT m_outputsResult = S_OK;
    // The failure message the run gave the task itself; the final status keeps it.
    CString m_failureMessage;
    // Set when a file was not converted because a value would have led its output elsewhere:
    // the final status says that the task had errors, also when it names no error log.
    bool m_outputValueRefused = false;
    // Set once the run gave the task its progress range: a position before it would count
    // against no range.
    bool m_progressStarted = false;
};
