// Runs one after another on one add-in object, as the task host makes them: each run starts from
// the defaults whatever the previous task chose, and what the add-in keeps of a run after its
// end stays usable. The vault stand-in is the client, the CAD stand-in a real process.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ClientInstallation.h"
#include "SafeArray.h"
#include "TaskRun.h"
#include "TaskValues.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VelmoraAddIn.h"
#include "cad_support.h"

namespace {

using fhtest::Hex;
using fhtest::Narrow;
using standin::VaultModel;

std::wstring TextOf(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR || !value->bstrVal) return L"";
    return value->bstrVal;
}

class RunStateTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        fhmanager_testing::ForgetMonikerChoice();
        fhtest::RegisterCad();
    }
    static void TearDownTestSuite() { fhtest::UnregisterCad(); }

    void SetUp() override {
        ASSERT_TRUE(vaultRoot.created() && clientBase.created());
        ASSERT_EQ(S_OK, standin::ClientInstallation::Install(clientBase.path(),
                                                             standin::TypeLibBesideProgram(), &installation));
        TaskRunTiming timing;
        timing.controller = fhtest::ShortTiming();
        taskrun_testing::SetTiming(timing);

        VaultModel& model = client.Model();
        parts = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket = model.AddFile(
            parts, L"Bracket.fhdprt", 2,
            "type: part\nconfigurations: Default, Large\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n");
        frame = model.AddFile(parts, L"Frame.fhddrw", 1, "type: drawing\nsheets: Sheet1, Sheet2\n");
        ASSERT_TRUE(parts && bracket && frame);
        model.SetRevision(bracket, 2, L"B");

        ASSERT_EQ(S_OK, CComObject<CVelmora>::CreateInstance(&addIn));
        addInRef = addIn;
    }

    void TearDown() override { taskrun_testing::SetTiming(TaskRunTiming{}); }

    // A conversion task to DXF that runs `macro` (directive lines) on every file.
    std::shared_ptr<standin::TaskInstanceState> NewTask(const std::wstring& macro) const {
        auto task = std::make_shared<standin::TaskInstanceState>();
        task->SetValue(taskvalue::kType.name, _variant_t(long(TaskTypeConversion), VT_I4));
        task->SetValue(taskvalue::kScript.name, _variant_t((L"#ferncad directives\n" + macro).c_str()));
        task->SetValue(taskvalue::kFhVersion.name, _variant_t(2024L, VT_I4));
        task->SetValue(taskvalue::kFileFormat.name, _variant_t(long(OutputFormatDxf), VT_I4));
        task->SetValue(taskvalue::kErrorLogPath.name, _variant_t(L"Logs"));
        return task;
    }

    // Hook 43 on the one add-in object with the given files selected.
    HRESULT Run(const std::shared_ptr<standin::TaskInstanceState>& task, const std::vector<long>& fileIds) {
        ComPtr<IVdxVault5> vault;
        EXPECT_EQ(S_OK, client.CreateVault(&vault));
        ComPtr<IVdxTaskInstance> instance;
        EXPECT_EQ(S_OK, client.CreateTaskInstance(task, &instance));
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
        VdxCmd cmd{};
        cmd.type = HookTaskRun;
        cmd.vault = vault.GetInterfacePtr();
        cmd.taskObject = instance.GetInterfacePtr();
        const HRESULT hr = addInRef->HandleCommand(&cmd, &array);
        SafeArrayDestroy(array);
        return hr;
    }

    static long FinalStatus(const standin::TaskInstanceState& task) {
        const auto calls = task.StatusCalls();
        return calls.empty() ? 0 : calls.back().status;
    }

    std::wstring PathOf(long fileId) const { return client.Model().File(fileId)->localPath; }
    std::wstring InParts(const std::wstring& name) const { return vaultRoot.path() + L"\\Parts\\" + name; }
    // The __output_list entry of an output of `source`.
    std::wstring Output(long source, const std::wstring& conf, const std::wstring& path) const {
        const auto file = client.Model().File(source);
        return L"<sel><doc_id>" + std::to_wstring(source) + L"</doc_id><proj_id>" + std::to_wstring(parts) +
               L"</proj_id><path>" + file->localPath + L"</path><ver>" + std::to_wstring(file->version) +
               L"</ver><conf>" + conf + L"</conf><extra>" + path + L"</extra></sel>";
    }

    standin::TempFolder vaultRoot;
    standin::TempFolder clientBase;
    std::unique_ptr<standin::ClientInstallation> installation;
    standin::StandIn client{vaultRoot.path()};
    fhtest::TempFolder cadFolder;
    fhtest::StandIn standIn{cadFolder};
    CComObject<CVelmora>* addIn = nullptr;
    ComPtr<IVdxAddIn5> addInRef;
    long parts = 0;
    long bracket = 0;
    long frame = 0;
};

// The first task exports each flat pattern to its own file, names the configuration and the
// sheet of its outputs and reads revisions; the second chooses none of it. The second run's part
// gives one DXF, its outputs carry their own configuration and sheet, and no revision of the
// first run's file shows in its file names. Every output is saved beside its source in the vault.
TEST_F(RunStateTest, ASecondRunStartsFromTheDefaults) {
    auto first = NewTask(L"open \"<Filepath>\"\nexport-flat-pattern \"<Path>\\Bracket.<Revision>.dxf\" each\n");
    first->SetValue(taskvalue::kSheetMetalExportAs.name, _variant_t(1L, VT_I4));
    first->SetValue(taskvalue::kOutputConfs.name, _variant_t(8L, VT_I4));
    first->SetValue(taskvalue::kNamedConf.name, _variant_t(L"Large"));
    first->SetValue(taskvalue::kOutputSheets.name, _variant_t(8L, VT_I4));
    first->SetValue(taskvalue::kNamedSheet.name, _variant_t(L"Sheet2"));
    first->SetValue(taskvalue::kOutputPath.name, _variant_t(L"<Path>\\<Revision>"));
    HRESULT hr = Run(first, {bracket});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(7, FinalStatus(*first));
    const std::wstring firstOutputs = TextOf(first->Value(L"__output_list"));
    for (const wchar_t* pattern : {L"Flat-Pattern1", L"Flat-Pattern2"}) {
        const std::wstring dxf = InParts(pattern + std::wstring(L" - Bracket.B.dxf"));
        EXPECT_NE(std::wstring::npos, firstOutputs.find(L"<conf>Large</conf><extra>" + dxf + L"</extra>"))
            << Narrow(firstOutputs);
        EXPECT_NE(0, client.Model().FileIdAt(dxf)) << Narrow(dxf) << " was not added";
    }

    // What the add-in keeps of the run after its end still names the run's source.
    ASSERT_EQ(2u, addIn->m_vdxManager.Outputs().size());
    for (const VdxManager::File& output : addIn->m_vdxManager.Outputs()) {
        ASSERT_TRUE(output.source);
        EXPECT_EQ(PathOf(bracket), output.source->path);
    }

    // Frame is version 1, Bracket version 2.
    auto second = NewTask(L"open \"<Filepath>\"\nsave \"<Path>\\out<Version><Revision>.dxf\"\n");
    hr = Run(second, {frame, bracket});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(7, FinalStatus(*second));
    const std::wstring outputs = TextOf(second->Value(L"__output_list"));
    EXPECT_EQ(L"<sels>" + Output(frame, L"Sheet1", InParts(L"out1.dxf")) +
                  Output(bracket, L"Default", InParts(L"out2.dxf")) + L"</sels>",
              outputs);
    for (const wchar_t* name : {L"out1.dxf", L"out2.dxf"})
        EXPECT_NE(0, client.Model().FileIdAt(InParts(name))) << Narrow(name) << " was not added";
}

// The output path uses the revision, and the vault cannot tell it: the run fails before the
// file's macro runs, instead of naming the output without its revision.
TEST_F(RunStateTest, AFailedRevisionLookupFailsTheRun) {
    auto task = NewTask(L"open \"<Filepath>\"\nsave \"<Filepath>.<Revision>.dxf\"\n");
    task->SetValue(taskvalue::kOutputPath.name, _variant_t(L"<Path>\\<Revision>"));
    client.Log().Fail(L"IVdxVariableReader::ReadVersion", E_ACCESSDENIED);
    const HRESULT hr = Run(task, {frame});
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    EXPECT_EQ(9, FinalStatus(*task));
    EXPECT_EQ(0, client.Model().FileIdAt(PathOf(frame) + L"..dxf"));
    EXPECT_TRUE(TextOf(task->Value(L"__output_list")).find(L"<sel>") == std::wstring::npos);
}

}  // namespace
