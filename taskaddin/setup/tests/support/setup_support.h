// The setup tests' world. The whole program runs on a single-threaded apartment, as the vault
// client's thread does, with the client stand-in installed and the add-in's application object
// started, so that the pages' texts come from the installed string files, their images from the
// icon library and StrWnd from Lexicore. SetupPageTest gives each test a fresh vault, task
// properties of a new task and a host window that the pages are children of, as in the
// client's task setup dialog.
//
//     TEST_F(SetupPageTest, SavesTheDisplayFlag) {
//         CMenuCommandDlg page(TaskTypeConversion);
//         ASSERT_TRUE(page.Create(IDD_MENU_COMMAND, Host()));
//         page.LoadSettings(Task());
//         mfctest::SetCheck(page.m_hWnd, IDC_MENUCMD_DISPLAY, false);
//         EXPECT_EQ(S_OK, page.SaveSettings(Task()));
//         EXPECT_EQ(VARIANT_FALSE, Value(L"__menucmd_display").boolVal);
//     }
#pragma once
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ComPtr.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "Window.h"
#include "vdx.h"

namespace setuptest {

std::string Narrow(const std::wstring& text);
std::string Hex(HRESULT hr);
// A VARIANT as text for failure messages: "(absent)", "(vt N)" or the value converted to text.
std::string Describe(const std::optional<_variant_t>& value);

class SetupPageTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The task properties of the task being set up, and the state behind them.
    IVdxTaskProperties* Task() const { return task_; }
    standin::TaskPropertiesState& TaskState() const { return *taskState_; }
    IVdxVault5* Vault() const { return vault_; }
    // The client session behind the vault, for the client's own dialogs.
    const standin::StandIn& Client() const { return *standIn_; }
    standin::VaultModel& Model() const { return standIn_->Model(); }
    standin::CallLog& Log() const { return standIn_->Log(); }
    const std::wstring& VaultRoot() const { return root_.path(); }
    // The window the pages are created in (the host's page area).
    CWnd* Host() const { return CWnd::FromHandle(host_); }
    HWND HostWindow() const { return host_; }

    // A stored task value, or nothing.
    std::optional<_variant_t> Value(const wchar_t* name) const { return taskState_->Value(name); }
    void Seed(const wchar_t* name, const _variant_t& value) { taskState_->SetValue(name, value); }

  private:
    standin::TempFolder root_;
    std::unique_ptr<standin::StandIn> standIn_;
    ComPtr<IVdxVault5> vault_;
    std::shared_ptr<standin::TaskPropertiesState> taskState_;
    ComPtr<IVdxTaskProperties> task_;
    HWND host_ = nullptr;
};

}  // namespace setuptest
