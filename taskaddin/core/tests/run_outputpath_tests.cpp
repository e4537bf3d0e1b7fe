// Where a conversion writes, through whole runs of the built-in conversion template: the values
// filled into the output path (card values, revisions) cannot lead an output out of the folder
// that the administrator's pattern names, while the pattern itself may point anywhere.
#include "run_support.h"

namespace {

using fhtest::Hex;
using fhtest::Narrow;
using standin::VaultModel;

constexpr const wchar_t* kLoggedErrors = L"Task finished with errors. Please see the log-file for more details.";

class OutputPathValues : public runtest::TaskRunTest {
  protected:
    OutputPathValues() : TaskRunTest(runtest::StartVault::kEmpty) {}

    void SetUp() override {
        TaskRunTest::SetUp();
        VaultModel& model = client.Model();
        model.AddVariable(L"Part number");
        parts = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        model.AddFolder(VaultModel::kRootFolderId, L"Converted");
        StartTask(L"<VaultPath>\\Converted\\%Part number%");
    }

    // A new conversion task of the built-in template, each part in its active configuration,
    // with the output path `pattern` (SANDBOX at its start: the folder that holds the vault).
    void StartTask(std::wstring pattern) {
        NewTask();
        UseConversionTemplate();
        SetValue(taskvalue::kUsedVariables, _variant_t(L"Part number"));
        SetValue(taskvalue::kOutputConfs, _variant_t(long(OutputLastActive), VT_I4));
        SetValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
        if (pattern.rfind(L"SANDBOX", 0) == 0) pattern.replace(0, 7, Sandbox());
        SetValue(taskvalue::kOutputPath, _variant_t(pattern.c_str()));
    }

    std::wstring Sandbox() const { return sandbox.path(); }

    // A part in its one configuration Default, with its part number on the card.
    long AddPart(const std::wstring& name, const std::wstring& partNumber) {
        VaultModel& model = client.Model();
        const long part = model.AddFile(parts, name, 1, "type: part\nconfigurations: Default\n");
        model.SetConfigurations(part, {L"Default"});
        model.SetCardValue(part, 0, L"Part number", L"Default", _variant_t(partNumber.c_str()));
        return part;
    }
};

TEST_F(OutputPathValues, ACardValueThatClimbsOutOfTheVaultStopsItsFileAndTheOthersGoOn) {
    const long bracket = AddPart(L"Bracket.fhdprt", L"..\\..\\..\\elsewhere\\Card");
    const long plate = AddPart(L"Plate.fhdprt", L"PL-200");

    const HRESULT hr = Run({bracket, plate});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ExpectFinalStatus(9, kLoggedErrors);
    // Converted\..\..\.. of the vault root is the sandbox.
    EXPECT_FALSE(runtest::Exists(Sandbox() + L"\\elsewhere")) << "the output left the vault";
    const std::wstring log = runtest::ReadAll(LogPath());
    EXPECT_NE(std::wstring::npos,
              log.find(L"The file '" + PathOf(bracket) +
                       L"' was not converted: its value '..\\..\\..\\elsewhere\\Card' for %Part number% in the "
                       L"output path would lead out of the output folder."))
        << Narrow(log);
    const long output = client.Model().FileIdAt(Root() + L"\\Converted\\PL-200.pdf");
    EXPECT_NE(0, output) << "the other file was not converted\n" << Narrow(log);
    EXPECT_FALSE(client.Model().IsCheckedOut(output));
}

// Values that would give the output a root of their own or climb out, each in a pattern that
// uses it; without the check each would write below the sandbox.
TEST_F(OutputPathValues, ValuesThatLeadOutOfTheOutputFolderAreRefused) {
    struct Case {
        const char* name;
        const wchar_t* pattern;
        const wchar_t* part;
        const wchar_t* partNumber;  // SANDBOX at its start: the folder that holds the vault
        const wchar_t* revision;
        const wchar_t* refused;  // as the log names it
        const wchar_t* target;   // below the sandbox
    } cases[] = {
        {"a card value naming a drive", L"%Part number%", L"Drive.fhdprt", L"SANDBOX\\drive", L"A", L"%Part number%",
         L"\\drive.pdf"},
        {"a revision that climbs", L"<VaultPath>\\<Revision>\\<Revision>\\<Filename>", L"Climbing.fhdprt", L"BR-100",
         L"..", L"<Revision>", L"\\Climbing.pdf"},
        {"dots that the template joins", L"<VaultPath>\\Converted\\%Part number%\\<Filename>", L"Joined.fhdprt",
         L".|.\\..\\.<.\\hidden", L"A", L"%Part number%", L"\\hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartTask(c.pattern);
        std::wstring partNumber = c.partNumber;
        if (partNumber.rfind(L"SANDBOX", 0) == 0) partNumber.replace(0, 7, Sandbox());
        const long part = AddPart(c.part, partNumber);
        client.Model().SetRevision(part, 1, c.revision);

        const HRESULT hr = Run({part});
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        ExpectFinalStatus(9, kLoggedErrors);
        EXPECT_FALSE(runtest::Exists(Sandbox() + c.target)) << Narrow(Sandbox() + c.target);
        const std::wstring log = runtest::ReadAll(LogPath());
        EXPECT_NE(std::wstring::npos, log.find(std::wstring(L"' for ") + c.refused + L" in the output path would lead"))
            << Narrow(log);
    }
}

// Values that stay where the pattern puts them, and patterns of the administrator's that point
// out of the vault: the conversion writes there and succeeds.
TEST_F(OutputPathValues, HarmlessValuesAndPatternsOutsideTheVaultConvert) {
    struct Case {
        const char* name;
        const wchar_t* pattern;
        const wchar_t* partNumber;
        const wchar_t* written;  // below the sandbox
    } cases[] = {
        {"a plain part number", L"<VaultPath>\\Converted\\%Part number%", L"BR-100",
         L"\\Site\\Vault\\Converted\\BR-100.pdf"},
        {"a sub-folder in the value", L"<VaultPath>\\Converted\\%Part number%", L"Brackets\\BR-100.v2",
         L"\\Site\\Vault\\Converted\\Brackets\\BR-100.v2.pdf"},
        {"a pattern outside the vault", L"SANDBOX\\Exports\\%Part number%", L"BR-100", L"\\Exports\\BR-100.pdf"},
        {"a pattern that climbs out of the vault", L"<VaultPath>\\..\\..\\Shared\\%Part number%", L"BR-100",
         L"\\Shared\\BR-100.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartTask(c.pattern);
        const long part = AddPart(L"Bracket" + std::to_wstring(&c - cases) + L".fhdprt", c.partNumber);

        const HRESULT hr = Run({part});
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        ExpectFinalStatus(7, L"");
        EXPECT_TRUE(runtest::Exists(Sandbox() + c.written)) << Narrow(Sandbox() + c.written) << "\n"
                                                            << Narrow(runtest::ReadAll(LogPath()));
    }
}

}  // namespace
