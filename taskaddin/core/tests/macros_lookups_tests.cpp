// What the macro generator asks the vault stand-in: task-instance variables for brace tokens, and
// the revision facts of a file for the output paths, with the stand-in's faults.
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
using velmoratest::Thrown;

std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

class GeneratorLookups : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(root.created());
        standIn = std::make_unique<standin::StandIn>(root.path());
        ASSERT_EQ(S_OK, standIn->CreateVault(&vault));
        state = std::make_shared<standin::TaskInstanceState>();
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));

        standin::VaultModel& model = standIn->Model();
        parts = model.AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        plate = model.AddFile(parts, L"Plate.fhdprt", 3);
        ASSERT_NE(0, plate);
        model.SetRevision(plate, 2, L"B");
        model.SetRevision(plate, 3, L"C");
        model.SetWorkflowState(plate, 2, L"Approved");
    }
    void TearDown() override {
        task = nullptr;
        vault = nullptr;
        standIn.reset();
        CoUninitialize();
    }

    // The text between the marker lines of the macro for the current file.
    std::wstring Body() {
        const _bstr_t macro = generator.Generate(2024, 36525.5);
        const std::wstring text(macro.length() ? static_cast<const wchar_t*>(macro) : L"");
        const std::wstring start = L"' Start Task Customization\n";
        const std::size_t from = text.find(start) + start.size();
        return text.substr(from, text.rfind(L"\n' End Task Customization") - from);
    }

    // Version 2 of the plate, as the run describes it to the generator.
    MacroSourceFile Plate() const {
        MacroSourceFile file;
        file.path = root.path() + L"\\Parts\\Plate.fhdprt";
        file.folderId = parts;
        file.version = 2;
        return file;
    }

    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> standIn;
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxTaskInstance> task;
    std::shared_ptr<standin::TaskInstanceState> state;
    MacroGenerator generator;
    long parts = 0;
    long plate = 0;
};

// "{#}" has no number after its "#" signs: it is a variable that is not set, even when the task
// instance has a variable 0, and the tokens after it are still filled in.
TEST_F(GeneratorLookups, HashSignsAloneNameNoVariable) {
    state->SetVariable(0, L"Zero", _variant_t(L"zero"));
    state->SetVariable(3, L"Three", _variant_t(L"three"));
    for (const wchar_t* token : {L"{#}", L"{##}", L"{###}"}) {
        SCOPED_TRACE(Narrow(token));
        const HRESULT hr =
            Thrown([&] { generator.Init(vault, task, std::wstring(L"a") + token + L"b {#3}"); });
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(L"ab three", Body());
    }
}

TEST_F(GeneratorLookups, RevisionFactsComeFromTheVersionAndTheFile) {
    state->SetValue(L"OutputPath", _variant_t(L"<Revision>-<WorkflowState>"));
    state->SetValue(L"OutputPath2", _variant_t(L"<LatestRevision>"));
    generator.Init(vault, task, L"<Revision> <WorkflowState> <LatestRevision>");
    MacroSourceFile file = Plate();
    generator.ReadRevisions(file);
    generator.SetFile(file);
    EXPECT_EQ(L"B Approved C", Body());
}

// The revision and workflow state are needed: every failed step of their lookup raises.
TEST_F(GeneratorLookups, AFailedRevisionLookupRaises) {
    struct Case {
        const wchar_t* failingCall;  // null: the file is no vault file
        HRESULT raised;
    } cases[] = {
        {L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED},
        {L"IVdxFile::GetVariableReader", E_ACCESSDENIED},
        {L"IVdxVariableReader::ReadVersion", E_FAIL},
        {nullptr, E_POINTER},
    };
    state->SetValue(L"OutputPath", _variant_t(L"<Revision>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall ? Narrow(c.failingCall) : "no vault file");
        generator.Init(vault, task, L"<Revision>");
        MacroSourceFile file = Plate();
        if (!c.failingCall) file.path = root.path() + L"\\Parts\\Missing.fhdprt";
        standIn->Log().ClearFaults();
        if (c.failingCall) standIn->Log().Fail(c.failingCall, c.raised);
        const HRESULT hr = Thrown([&] { generator.ReadRevisions(file); });
        EXPECT_EQ(c.raised, hr) << Hex(hr);
    }
}

// Only the latest revision is needed: a lookup the vault cannot answer leaves the current file's
// latest revision; a vault that finds no file raises.
TEST_F(GeneratorLookups, ALatestRevisionTheVaultCannotTellStaysAsItWas) {
    state->SetValue(L"OutputPath", _variant_t(L"<LatestRevision>"));
    generator.Init(vault, task, L"<LatestRevision>");
    MacroSourceFile first = Plate();
    generator.ReadRevisions(first);
    generator.SetFile(first);
    ASSERT_EQ(L"C", Body());

    for (const wchar_t* failingCall : {L"IVdxVault5::GetFileFromPath", L"IVdxFile::GetLatestRevision"}) {
        SCOPED_TRACE(Narrow(failingCall));
        standIn->Log().ClearFaults();
        standIn->Log().Fail(failingCall, E_ACCESSDENIED);
        MacroSourceFile next = Plate();
        const HRESULT hr = Thrown([&] { generator.ReadRevisions(next); });
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        generator.SetFile(next);
        EXPECT_EQ(L"C", Body());
    }

    standIn->Log().ClearFaults();
    MacroSourceFile missing = Plate();
    missing.path = root.path() + L"\\Parts\\Missing.fhdprt";
    const HRESULT hr = Thrown([&] { generator.ReadRevisions(missing); });
    EXPECT_EQ(E_POINTER, hr) << Hex(hr);
}

}  // namespace
