// The sample scenario run end to end by vaultsim.exe as a process: the task add-in and the CAD
// application stand-in of the build tree, a real CAD process started by the run hook, and the
// report of what the run left in the vault. (Runs under the locks of the client's and the CAD
// application's registry keys, the task add-in's registration and the client's local process.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim_test;

// vaultsim leaves the task add-in registered, as an installed client keeps its add-ins; the
// test removes it again.
struct SampleScenario : ::testing::Test {
    void TearDown() override {
        const std::wstring velmora = BesideThisProgram(L"..\\..\\taskaddin\\core\\Velmora.dll");
        RunProgram(SystemProgram(L"regsvr32.exe"), L"/u /s \"" + velmora + L"\"");
    }
    Outcome RunScenario(const std::wstring& folder) {
        return RunProgram(BesideThisProgram(L"vaultsim.exe"), L"--scenario \"" + folder + L"\"");
    }
};

// Whether a line starts with `start` and ends with `end`.
bool HasLine(const Outcome& run, const std::string& start, const std::string& end) {
    for (const std::string& line : run.lines)
        if (line.rfind(start, 0) == 0 && line.size() >= start.size() + end.size() &&
            line.compare(line.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

// The indented lines under the output line of the report that starts with `output`.
std::vector<std::string> DetailsOf(const Outcome& run, const std::string& output) {
    std::size_t at = 0;
    while (at < run.lines.size() && run.lines[at].rfind(output, 0) != 0) ++at;
    std::vector<std::string> details;
    for (std::size_t i = at + 1; i < run.lines.size() && run.lines[i].rfind("    ", 0) == 0; ++i)
        details.push_back(run.lines[i]);
    return details;
}

TEST_F(SampleScenario, ConvertsTheSelectionIntoTheVault) {
    Outcome run = RunScenario(BesideThisProgram(L"sample-conversion"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    // The progress as the run reported it: four sources, then adding the outputs, then done.
    const char* sources[] = {"\\Vault\\Parts\\Bracket.fhdprt", "\\Vault\\Parts\\Plate.fhdprt",
                             "\\Vault\\Assemblies\\Frame.fhdasm", "\\Vault\\Drawings\\Frame.fhddrw"};
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        // Built by appending: "[" + std::to_string(i) trips a false -Wrestrict of this compiler.
        std::string position = "[";
        position += std::to_string(i) + "/5] ";
        EXPECT_TRUE(HasLine(run, position, sources[i])) << position << sources[i] << "\n" << run.Text();
    }
    EXPECT_TRUE(run.Has("[4/5] Adding files to vault...")) << run.Text();
    EXPECT_TRUE(run.Has("[5/5]")) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("Hook 43: 0x00000000 (")) << run.Text();

    EXPECT_TRUE(run.Has("Outputs in the vault: 8")) << run.Text();
    const std::string bracketPdf = "  Parts\\Bracket.fhdprt.pdf: version ";
    ASSERT_TRUE(HasLine(run, bracketPdf, ", checked in, comment \"FERNHOLD Task Add-in\"")) << run.Text();
    const std::vector<std::string> details = DetailsOf(run, bracketPdf);
    for (const char* line :
         {"    Description = Bent bracket", "    Source version = 2", "    Source revision = B",
          "    Configuration = Default", "    Note = Converted by the sample task; do not edit",
          "    references: Parts\\Bracket.fhdprt"})
        EXPECT_NE(details.end(), std::find(details.begin(), details.end(), line)) << line << "\n"
                                                                                  << run.Text();
    EXPECT_TRUE(HasLine(run, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
        << run.Text();
    EXPECT_TRUE(run.HasStartingWith("__selection_list: <sels><sel><doc_id>")) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("__output_list: <sels><sel><doc_id>")) << run.Text();
    EXPECT_TRUE(HasLine(run, "Error log: ", ".log (not written)")) << "nothing went wrong\n" << run.Text();
    CLSID cad{};
    const HRESULT hr = CLSIDFromProgID(L"FernCad.Application", &cad);
    EXPECT_EQ(CO_E_CLASSSTRING, hr) << "the CAD application is unregistered after the run: " << Hex(hr);
}

TEST_F(SampleScenario, ACancelBeforeTheSecondFileKeepsTheFirstFilesOutputs) {
    standin::TempFolder copy;
    const std::filesystem::path folder = std::filesystem::path(copy.path()) / L"sample";
    std::filesystem::copy(std::filesystem::path(BesideThisProgram(L"sample-conversion")), folder,
                          std::filesystem::copy_options::recursive);
    // Reads: before the selection is listed, before the first file, before the second.
    std::ofstream(folder / L"scenario.ini", std::ios::app) << "\n[status]\nread 3 = cancel\n";
    Outcome run = RunScenario(folder.wstring());
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("status read 3 finds 6 (cancel requested)")) << run.Text();
    EXPECT_TRUE(run.Has("Outputs in the vault: 2")) << run.Text();
    EXPECT_TRUE(HasLine(run, "  Parts\\Bracket.fhdprt.pdf: version ",
                        ", checked in, comment \"FERNHOLD Task Add-in\""))
        << run.Text();
    EXPECT_TRUE(run.Has("Task status: none set")) << "a cancelled task gets no status\n" << run.Text();
}

}  // namespace
