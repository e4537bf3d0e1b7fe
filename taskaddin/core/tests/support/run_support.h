// What the run hook's tests share: the add-in object in the test program, the vault stand-in as
// the client (installed, so that its records have their type library) over a vault root that lies
// two folders deep in a sandbox folder of the test's own, so that paths that climb out of the
// vault stay in the sandbox, the CAD stand-in as a real process running directive macros, task
// instances that a test can put in the stand-in's place (one whose status reads it scripts), and
// what the end steps of a run leave behind (the CAD processes ended, the CAD settings the run
// changed put back, the error log checked in).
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
#include "MakeObject.h"
#include "SafeArray.h"
#include "TaskRun.h"
#include "TaskValues.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VelmoraAddIn.h"
#include "cad_support.h"
#include "resource.h"

namespace runtest {

using fhtest::Hex;
using fhtest::Narrow;
using standin::VaultModel;

// A task instance that answers GetStatus from a script (the n-th read gets statuses[n-1]) and
// passes every other call to the stand-in's task instance.
class ScriptedTask : public CComObjectRootEx<CComMultiThreadModel>, public IVdxTaskInstance {
  public:
    BEGIN_COM_MAP(ScriptedTask)
    COM_INTERFACE_ENTRY(IVdxTaskInstance)
    END_COM_MAP()

    void Init(IVdxTaskInstance* task, std::vector<std::optional<long>> script) {
        inner = task;
        statuses = std::move(script);
    }

    ComPtr<IVdxTaskInstance> inner;
    std::vector<std::optional<long>> statuses;  // nullopt: the stand-in's own answer
    size_t reads = 0;

    STDMETHODIMP GetValue(BSTR name, VARIANT* value) override { return inner->GetValue(name, value); }
    STDMETHODIMP SetValue(BSTR name, VARIANT value) override { return inner->SetValue(name, value); }
    STDMETHODIMP GetVariable(BSTR name, long number, VARIANT* value) override {
        return inner->GetVariable(name, number, value);
    }
    STDMETHODIMP GetName(BSTR* name) override { return inner->GetName(name); }
    STDMETHODIMP GetGuid(BSTR* guid) override { return inner->GetGuid(guid); }
    STDMETHODIMP SetProgressRange(long count, long reserved, BSTR text) override {
        return inner->SetProgressRange(count, reserved, text);
    }
    STDMETHODIMP SetProgressPos(long position, BSTR text) override { return inner->SetProgressPos(position, text); }
    STDMETHODIMP GetStatus(long* status) override {
        const size_t read = reads++;
        if (read < statuses.size() && statuses[read]) {
            *status = *statuses[read];
            return S_OK;
        }
        return inner->GetStatus(status);
    }
    STDMETHODIMP SetStatus(long status, HRESULT result, BSTR message, VARIANT results, long reserved) override {
        return inner->SetStatus(status, result, message, results, reserved);
    }
};

inline std::wstring ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(bytes.begin(), bytes.end());
}

inline std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR || !value->bstrVal) return L"";
    return value->bstrVal;
}

// The directive macro of the tests: opens the source and saves it beside itself as PDF.
inline constexpr const wchar_t* kSavePdfMacro =
    L"#ferncad directives\n"
    L"open \"<Filepath>\"\n"
    L"save \"<Filepath>.pdf\"\n";

// ... and as DXF.
inline constexpr const wchar_t* kSaveDxfMacro =
    L"#ferncad directives\n"
    L"open \"<Filepath>\"\n"
    L"save \"<Filepath>.dxf\"\n";

// The CAD settings that a run changes for its time, as the installed stand-in has them: the
// start-up add-ins of both keys and the STL export settings of Fernhold 2024. One line each.
inline std::wstring CadSettings() {
    const std::wstring addIns = L"Software\\Fernhold\\AddInsStartup\\";
    const std::wstring applications = L"Software\\Fernhold\\Startup\\Applications\\";
    const std::wstring exportSettings = L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings";
    const std::pair<std::wstring, const wchar_t*> values[] = {
        {addIns + L"{3E1F5B2A-7C44-4D0B-9E61-2A8F0C5D7B13}", nullptr},
        {addIns + L"{9B6D2E41-58A3-4F7C-A1D0-6C3E8B2F4A95}", nullptr},
        {applications + L"Fernhold Inspect", nullptr},
        {applications + L"Fernhold Costing", nullptr},
        {exportSettings, L"STL Tessellation Number"},
        {exportSettings, L"STL Tessellation Angle Tolerance"},
    };
    std::wstring text;
    for (const auto& [key, name] : values) {
        BYTE data[512] = {};
        DWORD type = REG_NONE, size = sizeof(data) - sizeof(wchar_t);
        text += key + L"\\" + (name ? name : L"(default)") + L" = ";
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) !=
            ERROR_SUCCESS)
            text += L"(missing)";
        else if (type == REG_DWORD)
            text += std::to_wstring(*reinterpret_cast<const DWORD*>(data));
        else
            text += reinterpret_cast<const wchar_t*>(data);
        text += L"\n";
    }
    return text;
}

// The waits of a run, short for tests.
inline TaskRunTiming ShortRunTiming() {
    TaskRunTiming timing;
    timing.suspendPollMs = 10;
    timing.controller = fhtest::ShortTiming();
    return timing;
}

// Gives the add-in another task instance in place of the stand-in's (which it gets).
using WrapTask = std::function<ComPtr<IVdxTaskInstance>(IVdxTaskInstance*)>;

// A ScriptedTask over the stand-in's task instance with the status reads `statuses`.
inline WrapTask Scripted(std::vector<std::optional<long>> statuses) {
    return [statuses = std::move(statuses)](IVdxTaskInstance* inner) {
        ComPtr<IVdxTaskInstance> scripted;
        EXPECT_EQ(S_OK, (standin::MakeObject<ScriptedTask, IVdxTaskInstance>(&scripted, inner, statuses)));
        return scripted;
    };
}

inline bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The vault a test starts with: the folder Parts with the part Bracket.fhdprt (version 2:
// configurations Default and Large, two flat patterns) and the drawing Frame.fhddrw (version 1,
// sheets Sheet1 and Sheet2), or nothing but the root.
enum class StartVault { kParts, kEmpty };

class TaskRunTest : public testing::Test {
  protected:
    explicit TaskRunTest(StartVault start = StartVault::kParts) : m_start(start) {}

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
        taskrun_testing::SetTiming(ShortRunTiming());
        NewTask();
        if (m_start == StartVault::kEmpty) return;
        VaultModel& model = client.Model();
        parts = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket = model.AddFile(
            parts, L"Bracket.fhdprt", 2,
            "type: part\nconfigurations: Default, Large\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n");
        frame = model.AddFile(parts, L"Frame.fhddrw", 1, "type: drawing\nsheets: Sheet1, Sheet2\n");
        ASSERT_NE(0, bracket);
        ASSERT_NE(0, frame);
    }

    void TearDown() override { taskrun_testing::SetTiming(TaskRunTiming{}); }

    // A fresh task instance: a conversion to PDF by kSavePdfMacro that logs to the vault's Logs
    // folder.
    void NewTask() {
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(kSavePdfMacro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
    }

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

    // Runs hook 43 with the given files selected, `wrap` giving the add-in its task instance.
    // Each run gets a new add-in object unless keepAddIn is set.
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

        if (!keepAddIn || !addInRef) {
            addIn = nullptr;
            EXPECT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn));
            addInRef = ComPtr<IVdxAddIn5>(addIn);
        }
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

    void ExpectFinalStatus(long status, const std::wstring& message) const {
        const auto final = FinalStatus();
        ASSERT_TRUE(final) << "no status was set";
        EXPECT_EQ(status, final->status) << Narrow(final->message.value_or(L"(none)"));
        EXPECT_EQ(message, final->message.value_or(L"")) << "result " << Hex(final->result);
    }

    bool CadStarted() const { return !standIn.Started(L"FERNCAD.EXE").empty(); }

    // Custom STL quality: the run writes its own export settings and must put the user's back.
    void UseCustomStl() {
        SetValue(L"StlQuality", _variant_t(3L));
        SetValue(L"StlCustomDeviation", _variant_t(1.0));
        SetValue(L"StlCustomAngle", _variant_t(10.0));
    }

    // The error log as a macro that reported a problem leaves it.
    void WriteErrorLog() const {
        CreateDirectoryW((Root() + L"\\Logs").c_str(), nullptr);
        std::ofstream(std::filesystem::path(LogPath()), std::ios::binary) << "The macro had a problem.\r\n";
    }

    // Every CAD process of the run has ended, and the CAD settings are as they were before it.
    void ExpectCadStoppedAndSettingsBack(const std::wstring& settingsBefore) {
        for (DWORD id : standIn.Started(L"FERNCAD.EXE"))
            EXPECT_FALSE(fhtest::IsRunning(id)) << "FERNCAD.EXE " << id << " still runs";
        EXPECT_EQ(Narrow(settingsBefore), Narrow(CadSettings()));
    }

    // ... and the error log that WriteErrorLog left is in the vault, checked in.
    void ExpectEndStepsRan(const std::wstring& settingsBefore) {
        ExpectCadStoppedAndSettingsBack(settingsBefore);
        const long log = client.Model().FileIdAt(LogPath());
        ASSERT_NE(0, log) << "the error log was not added";
        EXPECT_FALSE(client.Model().IsCheckedOut(log)) << "the error log was not checked in";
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
    bool keepAddIn = false;
    CComObject<CVelmora>* addIn = nullptr;  // the object of the last run, held by addInRef
    ComPtr<IVdxAddIn5> addInRef;
    long parts = 0;
    long bracket = 0;
    long frame = 0;

  private:
    static std::wstring MakeRoot(const standin::TempFolder& sandbox) {
        const std::wstring path = sandbox.path() + L"\\Site\\Vault";
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path), ignored);
        return path;
    }

    const StartVault m_start;
};

}  // namespace runtest
