// The values that the generator fills into a task's output paths: which of them stay in the
// folder that the administrator's pattern names, and which ones Generate checks for each file.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ComPtr.h"
#include "MacroGenerator.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "test_support.h"

namespace {

using velmoratest::Narrow;

TEST(OutputPathValue, StaysInTheOutputFolderUnlessItClimbsOrHasARoot) {
    struct Case {
        const wchar_t* value;
        bool stays;
    } cases[] = {
        {L"", true},
        {L"BR-100", true},
        {L"Brackets\\BR-100", true},
        {L"Brackets/BR-100", true},
        {L"A.1", true},
        {L"a..b", true},
        {L"..a", true},
        {L"Rev: A", true},  // the template drops a ':' after the first two characters
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L". .", false},
        {L"..\\..\\..\\elsewhere\\Card", false},
        {L"a\\..\\b", false},
        {L"a/../b", false},
        {L"a\\.. ", false},  // Windows drops the trailing blank
        {L"\\Exports", false},
        {L"/Exports", false},
        {L"\\\\server\\share", false},
        {L"C:\\Exports", false},
        {L"C:Exports", false},
        {L":Exports", false},
        {L".|.", false},     // the template removes the '|'
        {L"|\\Exports", false},
        {L"<C:\\Exports", false},
        {L"a\\..:", false},  // and the ':'
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stays, StaysInOutputFolder(c.value)) << Narrow(c.value);
}

struct GeneratorPathValues : testing::Test {
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(root.created());
        standIn = std::make_unique<standin::StandIn>(root.path());
        ASSERT_EQ(S_OK, standIn->CreateVault(&vault));
        state = std::make_shared<standin::TaskInstanceState>();
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
    }
    void TearDown() override {
        task = nullptr;
        vault = nullptr;
        standIn.reset();
        CoUninitialize();
    }

    // What Generate refused for `file` with the template `templateText`: "placeholder=value",
    // or "" when it refused nothing.
    std::wstring Refused(const std::wstring& templateText, const MacroSourceFile& file) {
        const HRESULT hr = velmoratest::Thrown([&] {
            generator.Init(vault, task, templateText);
            generator.SetFile(file);
            generator.Generate(2024, 36525.5);
        });
        EXPECT_EQ(S_OK, hr);
        const auto& refused = generator.RefusedOutputValue();
        return refused ? refused->placeholder + L"=" + refused->value : L"";
    }

    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> standIn;
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxTaskInstance> task;
    std::shared_ptr<standin::TaskInstanceState> state;
    MacroGenerator generator;
};

// A value counts only where an output path uses it.
TEST_F(GeneratorPathValues, TheFilesValuesAreCheckedWhereTheOutputPathsUseThem) {
    MacroSourceFile file;
    file.revision = L"..";
    file.workflowState = L"C:\\Released";
    state->SetValue(L"OutputPath", _variant_t(L"<VaultPath>\\Out\\<Filename>"));
    state->SetValue(L"OutputPath2", _variant_t(L"<VaultPath>\\<Revision>\\<Filename>"));
    EXPECT_EQ(L"<Revision>=..", Refused(L"x = \"[OutputPath2]\"", file));

    state->SetValue(L"OutputPath2", _variant_t(L""));
    EXPECT_EQ(L"", Refused(L"x = \"<Revision> <WorkflowState>\"", file)) << "the revision goes into no path";
}

// The card values of the used variables go into output names only, in every configuration.
TEST_F(GeneratorPathValues, CardValuesAreCheckedInEveryConfiguration) {
    standin::VaultModel& model = standIn->Model();
    model.AddVariable(L"Part number");
    const long part = model.AddFile(standin::VaultModel::kRootFolderId, L"Bracket.fhdprt");
    model.SetConfigurations(part, {L"Default", L"Large"});
    model.SetCardValue(part, 0, L"Part number", L"Default", _variant_t(L"BR-100"));
    model.SetCardValue(part, 0, L"Part number", L"Large", _variant_t(L"..\\Large"));
    state->SetValue(L"UsedVariables", _variant_t(L"Part number"));
    MacroSourceFile file;
    file.path = model.File(part)->localPath;
    EXPECT_EQ(L"%Part number%=..\\Large", Refused(L"<VarReplacerScript>", file));

    model.SetCardValue(part, 0, L"Part number", L"Large", _variant_t(L"Large\\BR-101"));
    EXPECT_EQ(L"", Refused(L"<VarReplacerScript>", file)) << "a new Generate starts afresh";
}

}  // namespace
