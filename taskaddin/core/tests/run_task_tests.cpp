// The run hook end to end: the add-in object in this program, the vault stand-in as the client,
// and the CAD stand-in as a real process running directive macros that save outputs.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "cad_support.h"
#include "MakeObject.h"
#include "SafeArray.h"
#include "TaskRun.h"
#include "TaskValues.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VelmoraAddIn.h"

namespace {

using fhtest::Hex;
using fhtest::Narrow;
using standin::VaultModel;

constexpr HRESULT kPermissionDenied = static_cast<HRESULT>(0x80040203);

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

std::wstring ReadAll(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(bytes.begin(), bytes.end());
}

std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR || !value->bstrVal) return L"";
    return value->bstrVal;
}

// The directive macro of the tests: opens the source and saves it beside itself as PDF.
constexpr const wchar_t* kSavePdfMacro =
    L"#ferncad directives\n"
    L"open \"<Filepath>\"\n"
    L"save \"<Filepath>.pdf\"\n";

class TaskRunTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        fhmanager_testing::ForgetMonikerChoice();
        fhtest::RegisterCad();
    }
    static void TearDownTestSuite() { fhtest::UnregisterCad(); }

    void SetUp() override {
        ASSERT_TRUE(vaultRoot.created() && clientBase.created());
        ASSERT_EQ(S_OK, standin::ClientInstallation::Install(clientBase.path(), standin::TypeLibBesideProgram(),
                                                             &installation));
        TaskRunTiming timing;
        timing.suspendPollMs = 10;
        timing.controller = fhtest::ShortTiming();
        taskrun_testing::SetTiming(timing);

        VaultModel& model = client.Model();
        parts = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket = model.AddFile(parts, L"Bracket.fhdprt", 2, "type: part\nconfigurations: Default, Large\n");
        frame = model.AddFile(parts, L"Frame.fhddrw", 1, "type: drawing\nsheets: Sheet1, Sheet2\n");
        ASSERT_NE(0, bracket);
        ASSERT_NE(0, frame);

        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(kSavePdfMacro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
    }

    void TearDown() override { taskrun_testing::SetTiming(TaskRunTiming{}); }

    void SetValue(const wchar_t* name, const _variant_t& value) { task->SetValue(name, value); }
    std::wstring PathOf(long fileId) const { return client.Model().File(fileId)->localPath; }
    std::wstring LogPath() const { return vaultRoot.path() + L"\\Logs\\" + task->Guid() + L".log"; }

    // Runs hook 43 with the given files selected; `statuses` scripts the task's status reads.
    HRESULT Run(const std::vector<long>& fileIds, std::vector<std::optional<long>> statuses = {}) {
        ComPtr<IVdxVault5> vault;
        EXPECT_EQ(S_OK, client.CreateVault(&vault));
        ComPtr<IVdxTaskInstance> standInTask;
        EXPECT_EQ(S_OK, client.CreateTaskInstance(task, &standInTask));
        ComPtr<IVdxTaskInstance> scripted;
        EXPECT_EQ(S_OK, (standin::MakeObject<ScriptedTask, IVdxTaskInstance>(&scripted, standInTask.GetInterfacePtr(),
                                                                            std::move(statuses))));

        SafeArray<CmdDataItem> items(static_cast<ULONG>(fileIds.size()));
        for (size_t i = 0; i < fileIds.size(); ++i) {
            const auto file = client.Model().File(fileIds[i]);
            items[static_cast<LONG>(i)].firstId = file->id;
            items[static_cast<LONG>(i)].secondId = file->folderId;
            items[static_cast<LONG>(i)].firstText = SysAllocString(file->localPath.c_str());
            items[static_cast<LONG>(i)].kind = 1;
            items[static_cast<LONG>(i)].fourthId = file->version;
        }
        SAFEARRAY* array = items.Detach();

        CComObject<CVelmora>* addIn = nullptr;
        EXPECT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn));
        ComPtr<IVdxAddIn5> addInRef(addIn);
        cmd = VdxCmd{};
        cmd.type = HookTaskRun;
        cmd.vault = vault.GetInterfacePtr();
        cmd.taskObject = scripted.GetInterfacePtr();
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

    standin::TempFolder vaultRoot;
    standin::TempFolder clientBase;
    std::unique_ptr<standin::ClientInstallation> installation;
    standin::StandIn client{vaultRoot.path()};
    fhtest::TempFolder cadFolder;
    fhtest::StandIn standIn{cadFolder};
    std::shared_ptr<standin::TaskInstanceState> task;
    VdxCmd cmd{};
    long parts = 0;
    long bracket = 0;
    long frame = 0;
};

TEST_F(TaskRunTest, ConversionAddsCardsReferencesAndChecksInTheOutputs) {
    VaultModel& model = client.Model();
    model.AddVariable(L"Description");
    model.AddVariable(L"Note");
    model.AddVariable(L"Source version", 2);
    SetValue(taskvalue::kFileCardData, _variant_t(L"Description;1;\nNote;8;made; by the task\nSource version;5;\n"));
    SetValue(taskvalue::kRefToSource, _variant_t(true));

    const HRESULT hr = Run({bracket, frame});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ExpectFinalStatus(7, L"");

    for (long source : {bracket, frame}) {
        const long output = model.FileIdAt(PathOf(source) + L".pdf");
        ASSERT_NE(0, output) << "no output of " << Narrow(PathOf(source));
        EXPECT_FALSE(model.IsCheckedOut(output));
        EXPECT_EQ(L"FERNHOLD Task Add-in", model.CheckInComments(output).back());
        EXPECT_EQ(PathOf(source), TextOf(model.CardValue(output, 0, L"Description", L"@")));
        EXPECT_EQ(L"made; by the task", TextOf(model.CardValue(output, 0, L"Note", L"@")));
        const auto version = model.CardValue(output, 0, L"Source version", L"@");
        ASSERT_TRUE(version);
        EXPECT_EQ(model.File(source)->version, static_cast<long>(*version));
        EXPECT_EQ(std::vector<long>{source}, model.References(output));
    }

    const std::wstring outputs = TextOf(task->Value(L"__output_list"));
    EXPECT_NE(std::wstring::npos, outputs.find(L"<extra>" + PathOf(bracket) + L".pdf</extra>")) << Narrow(outputs);
    const std::wstring selection = TextOf(task->Value(L"__selection_list"));
    EXPECT_NE(std::wstring::npos, selection.find(L"<path>" + PathOf(frame) + L"</path>")) << Narrow(selection);

    const auto progress = task->Progress();
    ASSERT_EQ(4u, progress.size());
    EXPECT_EQ(standin::ProgressCall::Kind::Range, progress[0].kind);
    EXPECT_EQ(3, progress[0].value);
    EXPECT_EQ(PathOf(bracket), progress[0].text.value_or(L""));
    EXPECT_EQ(1, progress[1].value);
    EXPECT_EQ(PathOf(frame), progress[1].text.value_or(L""));
    EXPECT_EQ(2, progress[2].value);
    EXPECT_EQ(L"Adding files to vault...", progress[2].text.value_or(L""));
    EXPECT_EQ(3, progress[3].value);
    EXPECT_EQ(L"", progress[3].text.value_or(L""));
}

TEST_F(TaskRunTest, AnEmptySelectionCancelsWithoutStartingTheApplication) {
    const HRESULT hr = Run({});
    EXPECT_EQ(S_FALSE, hr) << Hex(hr);
    EXPECT_EQ(-1, cmd.cancel);
    ExpectFinalStatus(9, L"No file selected.");
    EXPECT_FALSE(CadStarted());
}

// Status reads: 1 before the files are listed, then one before each file.
TEST_F(TaskRunTest, ACancelBeforeTheSecondFileKeepsTheFirstOutputAndSetsNoStatus) {
    const HRESULT hr = Run({bracket, frame}, {std::nullopt, std::nullopt, 6L, 6L});
    EXPECT_EQ(S_FALSE, hr) << Hex(hr);
    EXPECT_EQ(-1, cmd.cancel);
    EXPECT_TRUE(task->StatusCalls().empty());
    EXPECT_NE(0, client.Model().FileIdAt(PathOf(bracket) + L".pdf"));
    EXPECT_EQ(0, client.Model().FileIdAt(PathOf(frame) + L".pdf"));
    EXPECT_FALSE(TextOf(task->Value(L"__output_list")).empty());
}

TEST_F(TaskRunTest, ASuspendedTaskWaitsForTheResumeAndGoesOn) {
    const HRESULT hr = Run({bracket}, {std::nullopt, 10L, 10L, 11L});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    const auto calls = task->StatusCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(5, calls[0].status);
    EXPECT_EQ(3, calls[1].status);
    EXPECT_EQ(7, calls[2].status);
    EXPECT_NE(0, client.Model().FileIdAt(PathOf(bracket) + L".pdf"));
}

// Each final status that a run can end with, by what its macro or its vault did.
TEST_F(TaskRunTest, FinalStatusTexts) {
    struct Case {
        const char* name;
        const wchar_t* macro;
        bool logWritten;
        const wchar_t* failingCall;
        HRESULT result;
        const wchar_t* message;
    } cases[] = {
        {"nothing saved", L"#ferncad directives\nopen \"<Filepath>\"\n", false, nullptr, S_OK, L"No file converted."},
        {"error log written", kSavePdfMacro, true, nullptr, S_OK,
         L"Task finished with errors. Please see the log-file for more details."},
        {"check-in failed", kSavePdfMacro, false, L"IVdxBatchCheckIn::CheckIn", E_ACCESSDENIED,
         L"The outputs could not be added to the vault or checked in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(c.macro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
        if (c.logWritten) {
            CreateDirectoryW((vaultRoot.path() + L"\\Logs").c_str(), nullptr);
            std::ofstream(std::filesystem::path(LogPath()), std::ios::binary) << "The macro had a problem.\r\n";
        }
        client.Log().ClearFaults();
        if (c.failingCall) client.Log().Fail(c.failingCall, c.result);
        const HRESULT hr = Run({frame});
        EXPECT_EQ(c.result, hr) << Hex(hr);
        ExpectFinalStatus(9, c.message);
        client.Model().RemoveFileFromVault(client.Model().FileIdAt(PathOf(frame) + L".pdf"));
    }
}

TEST_F(TaskRunTest, AMacroThatKeepsFailingFailsTheTaskWithTheControllersMessage) {
    SetValue(taskvalue::kScript, _variant_t(L"#ferncad directives\nfail 3\n"));
    const HRESULT hr = Run({bracket, frame});
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    const auto final = FinalStatus();
    ASSERT_TRUE(final);
    EXPECT_EQ(9, final->status);
    EXPECT_FALSE(final->message.value_or(L"").empty());
    // The first file's range, then the end of the run: the second file never ran.
    EXPECT_EQ(3u, task->Progress().size());
}

// An administrator's edit that does not compile: the engine names the line, the task fails.
TEST_F(TaskRunTest, ASyntaxErrorInAnEditedScriptFailsTheTaskAndNamesItsLine) {
    SetValue(taskvalue::kType, _variant_t(long(TaskTypeScript), VT_I4));
    SetValue(taskvalue::kScript, _variant_t(L"Option Explicit\n"
                                            L"Sub main()\n"
                                            L"    Dim count As Long\n"
                                            L"    count = (1 +\n"
                                            L"End Sub\n"));
    const HRESULT hr = Run({bracket});
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    const auto final = FinalStatus();
    ASSERT_TRUE(final);
    EXPECT_EQ(9, final->status);
    EXPECT_EQ(L"Failed to run FERNHOLD macro.", final->message.value_or(L""));
    // The generator's two marker lines come first: the statement is line 6 of the macro file.
    EXPECT_TRUE(standIn.RecordHas(L"compile error at line 6")) << Narrow(standIn.Record());
}

TEST_F(TaskRunTest, AnUnreachableThemeFailsTheRunWithItsMessage) {
    const long themes = client.Model().AddFolder(VaultModel::kRootFolderId, L"Themes");
    const long theme = client.Model().AddFile(themes, L"Part.theme", 1, "theme");
    client.Model().DenyPermission(PathOf(theme));
    SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormat3DPdf), VT_I4));
    SetValue(taskvalue::kPart3DPDFThemePath, _variant_t(L"<VaultPath>\\Themes\\Part.theme"));

    const HRESULT hr = Run({bracket});
    EXPECT_EQ(kPermissionDenied, hr) << Hex(hr);
    const auto calls = task->StatusCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(9, calls.front().status);
    EXPECT_EQ(kPermissionDenied, calls.front().result);
    EXPECT_EQ(L"No Permission to access 3dPDF Theme Path", calls.front().message.value_or(L""));
    EXPECT_NE(std::wstring::npos, ReadAll(LogPath()).find(L"No Permission to access 3dPDF Theme Path '"));
    EXPECT_EQ(9, FinalStatus()->status);
}

TEST_F(TaskRunTest, AMissingMapFileIsFetchedFromTheVault) {
    const long maps = client.Model().AddFolder(VaultModel::kRootFolderId, L"Maps");
    const long map = client.Model().AddFile(maps, L"layers.map", 1, "map");
    client.Model().RemoveLocalCopy(map);
    SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatDxf), VT_I4));
    SetValue(taskvalue::kMapFilePath, _variant_t(L"<VaultPath>\\Maps\\layers.map"));
    SetValue(taskvalue::kScript, _variant_t(L"#ferncad directives\nopen \"<Filepath>\"\n"));

    Run({bracket});
    EXPECT_EQ(1, client.Model().LocalVersion(map));
    EXPECT_EQ(1u, client.Log().CallsTo(L"IVdxFile::GetFile").size());
}

TEST_F(TaskRunTest, PrintAndScriptTasks) {
    struct Case {
        const char* name;
        long type;
        size_t progressCalls;
        bool selectionListWritten;
    } cases[] = {
        {"print", TaskTypePrint, 2, true},
        {"script", TaskTypeScript, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(c.type, VT_I4));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kScript, _variant_t(L"#ferncad directives\nopen \"<Filepath>\"\nprint \"<Filepath>.prn\"\n"));
        const HRESULT hr = Run({bracket});
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        ExpectFinalStatus(7, L"");
        EXPECT_EQ(c.progressCalls, task->Progress().size());
        EXPECT_EQ(c.selectionListWritten, task->Value(L"__selection_list").has_value());
        EXPECT_FALSE(task->Value(L"__output_list").has_value());
        EXPECT_EQ(0, client.Model().FileIdAt(PathOf(bracket) + L".prn")) << "a print is no output";
    }
}

}  // namespace
