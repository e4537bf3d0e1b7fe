// Scenario files, damaged: the loader reads a scenario or refuses it with the line of the
// problem and leaves no scenario behind; a scenario it reads seeds a vault without allocating
// past what the file can hold.
#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ReaderCampaign.h"
#include "Scenario.h"
#include "ScenarioVault.h"
#include "TempFolder.h"
#include "VaultModel.h"

namespace {

using mutation::Bytes;
using mutation::Outcome;
using vaultsim::Scenario;

// A null module handle means the running executable, so the samples are looked for beside the test
// program, whatever the working directory is.
std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A file that cannot be opened gives empty bytes rather than an error, so the caller has to check
// for empty.
Bytes FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode keeps damaged line endings exactly as given. The stream closes on return, so the
// loader opens a finished file.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A collection missing from this list could keep parts after a refusal without the test noticing.
bool IsEmpty(const Scenario& scenario) {
    return scenario.variables.empty() && scenario.folders.empty() && scenario.files.empty() &&
           scenario.tasks.empty() && scenario.users.empty() && scenario.workflows.empty() &&
           scenario.serials.empty() && scenario.actions.empty() && scenario.events.empty();
}

class FuzzScenario : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
};

TEST_P(FuzzScenario, ReadOrRefusedWithItsLine) {
    standin::TempFolder folder;
    ASSERT_TRUE(folder.created());
    const std::filesystem::path sample = ProgramFolder() / GetParam();
    const std::filesystem::path scenarioFolder = std::filesystem::path(folder.path()) / "scenario";
    // The whole sample is copied because each input replaces only scenario.ini; the files beside
    // it stay as they were, and the original sample is never written to.
    std::filesystem::copy(sample, scenarioFolder, std::filesystem::copy_options::recursive);
    const Bytes ini = FileBytes(sample / "scenario.ini");
    ASSERT_FALSE(ini.empty()) << "no sample " << GetParam();
    size_t seeded = 0;

    mutation::ReaderCampaign campaign(std::string("scenarios (") + GetParam() + ")",
                                      {{GetParam(), ini, mutation::DecimalFields(ini)}},
                                      {"[task]", "[file a.fhdprt]", "versions = ", "\n", "=", "[events]",
                                       "[action A]", "command = ", "|", "->"});
    const mutation::Tally tally = campaign.Run(
        [&](const Bytes& input) {
            WriteBytes(scenarioFolder / "scenario.ini", input);
            Scenario scenario;
            std::wstring error;
            if (!vaultsim::LoadScenario(scenarioFolder.wstring(), &scenario, &error)) {
                // Searching back from position 0 can match only at the start, so this is a prefix
                // test: "scenario.ini: x" passes, "bad scenario.ini" does not.
                if (error.rfind(L"scenario.ini", 0) != 0)
                    mutation::Fail("a refusal that does not name the file");
                if (!IsEmpty(scenario)) mutation::Fail("a refused scenario left parts behind");
                return Outcome::Refused;
            }
            // What the scenario says goes into a vault of its own.
            const std::filesystem::path root =
                std::filesystem::path(folder.path()) / ("vault" + std::to_string(++seeded));
            // The counter gives vault1, vault2 and so on, so leftovers from a removal that failed
            // cannot reach the next seeding.
            std::filesystem::create_directory(root);
            {
                // The inner block destroys the model before its folder is removed.
                standin::VaultModel model(root.wstring());
                // The input counts as Read whatever seeding puts in error.
                vaultsim::SeedVault(scenario, model, &error);
            }
            // With an error code, a failed removal does not throw and end the campaign.
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            return Outcome::Read;
        },
        mutation::MutantCount(1000));
    // Without both counts above zero, a loader that refused everything, or accepted everything,
    // could pass.
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

// Each value names a sample folder beside the test program.
INSTANTIATE_TEST_SUITE_P(Samples, FuzzScenario, ::testing::Values("sample-setup", "sample-dispatch"));

}  // namespace
