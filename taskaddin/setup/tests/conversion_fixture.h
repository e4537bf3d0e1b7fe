// The conversion settings page in the setup tests: a page made as the hooks make it, on the task
// properties (setup) or on a task instance (launch), and what a user reads off it.
#pragma once
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConversionIds.h"
#include "ConversionSettingsPageDlg.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace conversiontest {

// The sub-page of the template among the page's children.
HWND ChildDialog(HWND page, UINT templateId);
std::vector<std::wstring> TabTexts(HWND dialog, int id);
// The window's own visible style.
bool HasVisibleStyle(HWND window);

class ConversionPageTest : public setuptest::SetupPageTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the page as the hooks do and loads it; kinds are the selection's document kinds.
    CConversionSettingsPageDlg& Open(bool launch, DWORD kinds = 0);
    CConversionSettingsPageDlg& Page() const { return *page_; }
    HWND PageWindow() const { return page_->m_hWnd; }
    HWND Confs() const { return ChildDialog(PageWindow(), IDD_CONFS_TEMPLATE); }
    HWND Sheets() const { return ChildDialog(PageWindow(), IDD_SHEETS_TEMPLATE); }
    // Selects the format item by its OutputFormat, as the user does.
    void ChooseFormat(long format);

    // The task object of the mode: the task properties, or the launch's task instance.
    IUnknown* TaskOf(bool launch) const;
    // A fresh task instance without values (the page made before keeps its own).
    void NewLaunchTask();
    void SeedLaunch(const wchar_t* name, const _variant_t& value) { instanceState_->SetValue(name, value); }
    std::optional<_variant_t> LaunchValue(const wchar_t* name) const { return instanceState_->Value(name); }
    standin::CallLog& LaunchLog() const { return launchClient_->Log(); }
    // WM_USER+103 that the page sent to the host window.
    int FormatChangedMessages() const;

  private:
    std::unique_ptr<standin::StandIn> launchClient_;
    std::shared_ptr<standin::TaskInstanceState> instanceState_;
    ComPtr<IVdxTaskInstance> instance_;
    std::unique_ptr<CConversionSettingsPageDlg> page_;
};

}  // namespace conversiontest
