// The source that an output names: the run deletes its own source records when it ends, while
// the outputs stay until the next Init, so each output keeps its own record of its source.
#include <optional>

#include "vault_fixture.h"

namespace vdxtest {
namespace {

class OutputSources : public VdxManagerTest {
  protected:
    void SetUp() override {
        VdxManagerTest::SetUp();
        parts = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        plate = Model().AddFile(parts, L"Plate.fhdprt", 2);
        bracket = Model().AddFile(parts, L"Bracket.fhdprt", 1);
        ASSERT_TRUE(parts && plate && bracket);
        Model().AddVariable(L"Source");
    }

    VdxManager::File SourceOf(long file, const std::wstring& relative, long version) const {
        VdxManager::File record;
        record.path = PathIn(relative);
        record.docId = file;
        record.projId = parts;
        record.version = version;
        record.isNative = true;
        return record;
    }

    long parts = 0, plate = 0, bracket = 0;
};

// Whatever comes to stand where the run's record was (here the next run's record), the end of
// the run and the output list still name the output's own source.
TEST_F(OutputSources, AnOutputKeepsItsSourceWhenTheRunsRecordIsGone) {
    SetValue(L"FileCardData", _variant_t(L"Source;1;\n"));
    SetValue(L"RefToSource", _variant_t(true));
    Bind(1);
    StartLog();
    std::optional<VdxManager::File> record(SourceOf(plate, L"Parts\\Plate.fhdprt", 2));
    const std::wstring pdf = PathIn(L"Out\\Plate.pdf");
    Output(pdf, L"Default", &*record);
    record.reset();
    record.emplace(SourceOf(bracket, L"Parts\\Bracket.fhdprt", 1));

    const HRESULT hr = AddOutputs();
    ASSERT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    const long output = Model().FileIdAt(pdf);
    ASSERT_NE(0, output);
    const auto card = Model().CardValue(output, 0, L"Source", L"@");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(PathIn(L"Parts\\Plate.fhdprt"), Text(*card));
    EXPECT_EQ(std::vector<long>{plate}, Model().References(output));

    ASSERT_EQ(S_OK, manager.WriteFileList(task, 1, nullptr));
    const auto list = state->Value(L"__output_list");
    ASSERT_TRUE(list.has_value());
    const std::wstring expected = L"<sel><doc_id>" + std::to_wstring(plate) + L"</doc_id><proj_id>" +
                                  std::to_wstring(parts) + L"</proj_id><path>" +
                                  PathIn(L"Parts\\Plate.fhdprt") +
                                  L"</path><ver>2</ver><conf>Default</conf><extra>" + pdf + L"</extra></sel>";
    EXPECT_NE(std::wstring::npos, Text(*list).find(expected)) << Narrow(Text(*list));
}

}  // namespace
}  // namespace vdxtest
