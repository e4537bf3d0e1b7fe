// A fixture for running hook 43 end to end over a sandboxed vault root (run_support.h has the
// fixture of the run's own tests): the add-in object in this program, the vault
// stand-in as the client (installed, so that its records have their type library), and the CAD
// stand-in as a real process. The vault root lies two folders deep in a sandbox folder of the
// test's own, so that paths that climb out of the vault stay in the sandbox.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "MacroTemplates.h"
#include "SafeArray.h"
#include "TaskRun.h"
#include "TaskValues.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VelmoraAddIn.h"
#include "cad_support.h"
#include "resource.h"
#include "run_support.h"

namespace runtest {

// Gives the add-in another task instance in place of the stand-in's (which it gets).
using WrapTask = std::function<ComPtr<IVdxTaskInstance>(IVdxTaskInstance*)>;

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class TaskRunFixture : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        fhmanager_testing::ForgetMonikerChoice();
        fhtest::RegisterCad();
    }
    static void TearDownTestSuite() { fhtest::UnregisterCad(); }

    void SetUp() override {
        ASSERT_TRUE(sandbox.created() && clientBase.created());
        ASSERT_TRUE(std::filesystem::is_directory(Root()));
        ASSERT_EQ(S_OK, standin::ClientInstallation::Install(clientBase.path(), standin::TypeLibBesideProgram(),
                                                             &installation));
        TaskRunTiming timing;
        timing.suspendPollMs = 10;
        timing.controller = fhtest::ShortTiming();
        taskrun_testing::SetTiming(timing);
        NewTask();
    }

    // A fresh task instance: a conversion to PDF that logs to the vault's Logs folder.
    void NewTask() {
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
    }

    void TearDown() override { taskrun_testing::SetTiming(TaskRunTiming{}); }

    void SetValue(const wchar_t* name, const _variant_t& value) { task->SetValue(name, value); }
    // The built-in conversion template as the script page stores it.
    void UseConversionTemplate() {
        const std::wstring text = LoadScriptResource(velmoratest::VelmoraResources(), IDR_SCRIPT_CONVERT);
        ASSERT_FALSE(text.empty()) << "no conversion template in Velmora.dll";
        SetValue(taskvalue::kScript, _variant_t(text.c_str()));
    }

    const std::wstring& Root() const { return root; }
    std::wstring PathOf(long fileId) const { return client.Model().File(fileId)->localPath; }
    std::wstring LogPath() const { return Root() + L"\\Logs\\" + task->Guid() + L".log"; }

    // Runs hook 43 with the given files selected.
    HRESULT Run(const std::vector<long>& fileIds, const WrapTask& wrap = {}) {
        ComPtr<IVdxVault5> vault;
        EXPECT_EQ(S_OK, client.CreateVault(&vault));
        ComPtr<IVdxTaskInstance> standInTask;
        EXPECT_EQ(S_OK, client.CreateTaskInstance(task, &standInTask));
        ComPtr<IVdxTaskInstance> given = wrap ? wrap(standInTask.GetInterfacePtr()) : standInTask;

        SafeArray<CmdDataItem> items(static_cast<ULONG>(fileIds.size()));
        for (size_t i = 0; i < fileIds.size(); ++i) {
            const auto file = client.Model().File(fileIds[i]);
            CmdDataItem& item = items[static_cast<LONG>(i)];
            item.firstId = file->id;
            item.secondId = file->folderId;
            item.firstText = SysAllocString(file->localPath.c_str());
            item.kind = 1;
            item.fourthId = file->version;
        }
        SAFEARRAY* array = items.Detach();

        CComObject<CVelmora>* addIn = nullptr;
        EXPECT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn));
        ComPtr<IVdxAddIn5> addInRef(addIn);
        cmd = VdxCmd{};
        cmd.type = HookTaskRun;
        cmd.vault = vault.GetInterfacePtr();
        cmd.taskObject = given.GetInterfacePtr();
        const HRESULT hr = addInRef->HandleCommand(&cmd, &array);
        SafeArrayDestroy(array);
        return hr;
    }

    std::optional<standin::StatusCall> FinalStatus() const {
        const auto calls = task->StatusCalls();
        if (calls.empty()) return std::nullopt;
        return calls.back();
    }

    standin::TempFolder sandbox;
    std::wstring root = MakeRoot(sandbox);
    standin::TempFolder clientBase;
    std::unique_ptr<standin::ClientInstallation> installation;
    standin::StandIn client{root};
    fhtest::TempFolder cadFolder;
    fhtest::StandIn standIn{cadFolder};
    std::shared_ptr<standin::TaskInstanceState> task;
    VdxCmd cmd{};

  private:
    static std::wstring MakeRoot(const standin::TempFolder& sandbox) {
        const std::wstring path = sandbox.path() + L"\\Site\\Vault";
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path), ignored);
        return path;
    }
};

}  // namespace runtest
