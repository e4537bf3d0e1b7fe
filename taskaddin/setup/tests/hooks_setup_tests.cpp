// Hooks 40 and 41 on the add-in object: which pages each task type gets, how they are registered
// with the task properties, and what the setup's OK saves. The pages are the real ones, created in
// the test's host window as in the client's task setup dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChangedStringFile.h"
#include "ConversionSettingsPageDlg.h"
#include "FileCardPageDlg.h"
#include "MenuCommandDlg.h"
#include "ModalScript.h"
#include "OutputFileDetailsPageDlg.h"
#include "ScriptPageDlg.h"
#include "TaskValues.h"
#include "UserActions.h"
#include "VelmoraAddIn.h"
#include "setup_support.h"

namespace setuptest {
namespace {

class SetupHooksTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn_));
        addIn_->AddRef();
    }
    void TearDown() override {
        if (addIn_) addIn_->Release();
        addIn_ = nullptr;
        SetupPageTest::TearDown();
    }

    // A hook call as the client makes it; text is the pressed button's caption (hook 41).
    HRESULT Hook(long type, const wchar_t* text = nullptr, IUnknown* taskObject = nullptr, HWND window = nullptr) {
        VdxCmd cmd{};
        cmd.type = type;
        cmd.window = HandleToLong(window ? window : HostWindow());
        cmd.vault = Vault();
        cmd.taskObject = taskObject ? taskObject : Task();
        cmd.text = text ? SysAllocString(text) : nullptr;
        SAFEARRAY* items = nullptr;
        const HRESULT hr = addIn_->HandleCommand(&cmd, &items);
        lastCancel_ = cmd.cancel;
        lastText_ = cmd.text ? std::wstring(cmd.text) : std::wstring(L"(null)");
        SysFreeString(cmd.text);
        return hr;
    }
    HRESULT OpenSetup() { return Hook(HookTaskSetup); }
    HRESULT Press(const wchar_t* button) { return Hook(HookTaskSetupButton, button); }

    std::vector<std::wstring> PageTitles() const {
        std::vector<std::wstring> titles;
        const auto lists = TaskState().PageLists();
        if (!lists.empty())
            for (const auto& page : lists.back()) titles.push_back(page.title);
        return titles;
    }
    HWND PageWindow(const wchar_t* title) const {
        const auto lists = TaskState().PageLists();
        if (!lists.empty())
            for (const auto& page : lists.back())
                if (page.title == title) return static_cast<HWND>(LongToHandle(page.window));
        return nullptr;
    }
    size_t Calls(const wchar_t* name) const { return Log().CallsTo(name).size(); }

    CComObject<CVelmora>* addIn_ = nullptr;
    short lastCancel_ = 0;
    std::wstring lastText_;
};

const std::vector<std::wstring> kConversionPages = {L"Menu Command", L"Conversion Settings", L"File Card",
                                                    L"Output File Details"};
const std::vector<std::wstring> kScriptPages = {L"Menu Command", L"Script"};

TEST_F(SetupHooksTest, EachTaskTypeGetsItsPagesInOrderAsChildrenOfTheHostsDialog) {
    struct Case {
        const char* name;
        std::optional<long> type;
        std::vector<std::wstring> titles;
    };
    const Case cases[] = {
        {"conversion", TaskTypeConversion, kConversionPages},
        {"print (its own pages come with the print setup)", TaskTypePrint, {L"Menu Command"}},
        {"script", TaskTypeScript, kScriptPages},
        {"no type yet", std::nullopt, kScriptPages},
        {"an unknown type", 7, kScriptPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type) Seed(L"__type", _variant_t(*c.type, VT_I4));
        ASSERT_EQ(S_OK, OpenSetup());
        EXPECT_EQ(c.titles, PageTitles());
        const auto pages = TaskState().PageLists().back();
        for (const auto& page : pages) {
            const HWND window = static_cast<HWND>(LongToHandle(page.window));
            EXPECT_TRUE(IsWindow(window)) << Narrow(page.title);
            EXPECT_EQ(HostWindow(), GetParent(window)) << Narrow(page.title);
            EXPECT_TRUE(page.hasAddIn) << Narrow(page.title);
        }
        EXPECT_EQ(23, TaskState().Flags().back());
    }
}

TEST_F(SetupHooksTest, PageTitlesComeFromTheAddInsStringFile) {
    standin::ChangedStringFile strings(L"Velmora");
    ASSERT_TRUE(strings.Change(L"TS", 129, L"Menu entry")) << Narrow(strings.Path());
    ASSERT_TRUE(strings.Change(L"TS", 2, L"Macro"));
    ASSERT_EQ(S_OK, OpenSetup());
    EXPECT_EQ((std::vector<std::wstring>{L"Menu entry", L"Macro"}), PageTitles());
}

TEST_F(SetupHooksTest, RefusesRecordsWithoutTaskPropertiesOrWindowAndPassesHostFailures) {
    ComPtr<IVdxTaskInstance> instance;
    ASSERT_EQ(S_OK, standin::StandIn(VaultRoot()).CreateTaskInstance(std::make_shared<standin::TaskInstanceState>(),
                                                                      &instance));
    EXPECT_EQ(E_POINTER, Hook(HookTaskSetup, nullptr, instance));
    const HWND gone = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(E_INVALIDARG, Hook(HookTaskSetup, nullptr, nullptr, gone));
    Log().Fail(L"IVdxTaskProperties::SetFlag", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, OpenSetup());
    EXPECT_TRUE(TaskState().PageLists().empty());
    EXPECT_FALSE(addIn_->m_menuCommandPage);
}

TEST_F(SetupHooksTest, ASecondSetupDestroysThePagesOfTheFirst) {
    ASSERT_EQ(S_OK, OpenSetup());
    const HWND firstMenuPage = PageWindow(L"Menu Command");
    ASSERT_TRUE(IsWindow(firstMenuPage));
    Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
    ASSERT_EQ(S_OK, OpenSetup());
    EXPECT_FALSE(IsWindow(firstMenuPage));
    EXPECT_FALSE(addIn_->m_scriptPage);
    EXPECT_EQ(kConversionPages, PageTitles());
}

TEST_F(SetupHooksTest, OnlyTheOkButtonSaves) {
    ASSERT_EQ(S_OK, OpenSetup());
    for (const wchar_t* button : {L"Ok", L"OK ", L"OKAY", L"Cancel", L"Apply"}) {
        SCOPED_TRACE(Narrow(button));
        EXPECT_EQ(S_OK, Press(button));
    }
    EXPECT_EQ(S_OK, Hook(HookTaskSetupButton, nullptr));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetValue"));
    EXPECT_EQ(0u, Calls(L"IVdxTaskProperties::SetMenuCmds"));
}

TEST_F(SetupHooksTest, OkWritesTheMenuCommandOfTheTask) {
    // A new conversion task offers its menu command with the page's defaults.
    Seed(L"__type", _variant_t(long(TaskTypeConversion), VT_I4));
    ASSERT_EQ(S_OK, OpenSetup());
    ASSERT_EQ(S_OK, Press(L"OK"));
    EXPECT_EQ(0, lastCancel_);
    auto commands = TaskState().MenuCmds();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(TaskTypeConversion, commands[0].cmdId);
    EXPECT_EQ(L"Convert Files", commands[0].menuText);
    EXPECT_EQ(0x4001, commands[0].flags);
    EXPECT_EQ(L"Converts FERNHOLD files from one format to another", commands[0].statusText);

    // With the page's box off the host gets an empty list.
    mfctest::SetCheck(PageWindow(L"Menu Command"), 419, false);
    ASSERT_EQ(S_OK, Press(L"OK"));
    EXPECT_TRUE(TaskState().MenuCmds().empty());
    EXPECT_EQ(VARIANT_FALSE, Value(L"__menucmd_display")->boolVal);
}

}  // namespace
}  // namespace setuptest
