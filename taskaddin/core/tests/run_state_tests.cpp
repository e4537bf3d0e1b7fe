// Runs one after another on one add-in object, as the task host makes them: each run starts from
// the defaults whatever the previous task chose, and what the add-in keeps of a run after its
// end stays usable. The vault stand-in is the client, the CAD stand-in a real process.
#include "run_support.h"

namespace runtest {
namespace {

class RunStateTest : public TaskRunTest {
  protected:
    void SetUp() override {
        TaskRunTest::SetUp();
        client.Model().SetRevision(bracket, 2, L"B");
        keepAddIn = true;
    }

    // A new conversion task to DXF that runs `macro` (directive lines) on every file.
    void NewDxfTask(const std::wstring& macro) {
        NewTask();
        SetValue(taskvalue::kScript, _variant_t((L"#ferncad directives\n" + macro).c_str()));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatDxf), VT_I4));
    }

    long FinalStatusCode() const { return FinalStatus() ? FinalStatus()->status : 0; }

    std::wstring InParts(const std::wstring& name) const { return Root() + L"\\Parts\\" + name; }
    // The __output_list entry of an output of `source`.
    std::wstring Output(long source, const std::wstring& conf, const std::wstring& path) const {
        const auto file = client.Model().File(source);
        return L"<sel><doc_id>" + std::to_wstring(source) + L"</doc_id><proj_id>" + std::to_wstring(parts) +
               L"</proj_id><path>" + file->localPath + L"</path><ver>" + std::to_wstring(file->version) +
               L"</ver><conf>" + conf + L"</conf><extra>" + path + L"</extra></sel>";
    }
};

// The first task exports each flat pattern to its own file, names the configuration and the
// sheet of its outputs and reads revisions; the second chooses none of it. The second run's part
// gives one DXF, its outputs carry their own configuration and sheet, and no revision of the
// first run's file shows in its file names. Every output is saved beside its source in the vault.
TEST_F(RunStateTest, ASecondRunStartsFromTheDefaults) {
    NewDxfTask(L"open \"<Filepath>\"\nexport-flat-pattern \"<Path>\\Bracket.<Revision>.dxf\" each\n");
    SetValue(taskvalue::kSheetMetalExportAs, _variant_t(1L, VT_I4));
    SetValue(taskvalue::kOutputConfs, _variant_t(8L, VT_I4));
    SetValue(taskvalue::kNamedConf, _variant_t(L"Large"));
    SetValue(taskvalue::kOutputSheets, _variant_t(8L, VT_I4));
    SetValue(taskvalue::kNamedSheet, _variant_t(L"Sheet2"));
    SetValue(taskvalue::kOutputPath, _variant_t(L"<Path>\\<Revision>"));
    HRESULT hr = Run({bracket});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(7, FinalStatusCode());
    const std::wstring firstOutputs = TextOf(task->Value(L"__output_list"));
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
    NewDxfTask(L"open \"<Filepath>\"\nsave \"<Path>\\out<Version><Revision>.dxf\"\n");
    hr = Run({frame, bracket});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(7, FinalStatusCode());
    const std::wstring outputs = TextOf(task->Value(L"__output_list"));
    EXPECT_EQ(L"<sels>" + Output(frame, L"Sheet1", InParts(L"out1.dxf")) +
                  Output(bracket, L"Default", InParts(L"out2.dxf")) + L"</sels>",
              outputs);
    for (const wchar_t* name : {L"out1.dxf", L"out2.dxf"})
        EXPECT_NE(0, client.Model().FileIdAt(InParts(name))) << Narrow(name) << " was not added";
}

// The output path uses the revision, and the vault cannot tell it: the run fails before the
// file's macro runs, instead of naming the output without its revision.
TEST_F(RunStateTest, AFailedRevisionLookupFailsTheRun) {
    NewDxfTask(L"open \"<Filepath>\"\nsave \"<Filepath>.<Revision>.dxf\"\n");
    SetValue(taskvalue::kOutputPath, _variant_t(L"<Path>\\<Revision>"));
    client.Log().Fail(L"IVdxVariableReader::ReadVersion", E_ACCESSDENIED);
    const HRESULT hr = Run({frame});
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    EXPECT_EQ(9, FinalStatusCode());
    EXPECT_EQ(0, client.Model().FileIdAt(PathOf(frame) + L"..dxf"));
    EXPECT_TRUE(TextOf(task->Value(L"__output_list")).find(L"<sel>") == std::wstring::npos);
}

}  // namespace
}  // namespace runtest
