// The report of a scenario task over a vault that the task changed: which files count as outputs
// and as other files, and what is shown of each, of the task's status, lists and error log.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "RunReport.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim;
using vaultsim_test::Narrow;

TEST(RunReport, ShowsWhatTheRunLeftInTheVault) {
    standin::TempFolder root;
    standin::VaultModel model(root.path());
    Scenario scenario;
    scenario.variables = {{L"Description", 1}, {L"Count", 2}};
    for (const ScenarioVariable& variable : scenario.variables)
        model.AddVariable(variable.name, variable.type);
    const long parts = model.AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
    const long logs = model.AddFolder(standin::VaultModel::kRootFolderId, L"Logs");
    const long bracket = model.AddFile(parts, L"Bracket.fhdprt", 2, "type: part\n");
    ASSERT_NE(0, model.AddFile(parts, L"Plate.fhdprt", 1, "type: part\n"));
    standin::TaskInstanceState task;
    task.SetValue(L"ErrorLogPath", _variant_t(L"\\Logs"));
    task.SetValue(L"__selection_list", _variant_t(L"<sels/>"));
    const std::wstring folder = model.RootPath() + L"\\Parts\\";
    std::ofstream(std::filesystem::path(folder + L"notes.txt")) << "there before the run\n";
    const VaultSnapshot before = TakeSnapshot(model);

    // What a run does: a new output, checked in with its card values and reference; a new version
    // of a source left checked out (a text, but no export record); the error log added. The plate
    // stays as it was.
    const long pdf =
        model.AddFile(parts, L"Bracket.pdf", 1, "exported: C:\\Vault\\Parts\\Bracket.pdf\nformat: PDF\n");
    model.SetCardValue(pdf, 0, L"Description", L"@", _variant_t(L"Bent bracket"));
    model.SetCardValue(pdf, 0, L"Count", L"@", _variant_t(3L));
    model.SetReferences(pdf, 0, {bracket});
    ASSERT_TRUE(model.CheckOutFile(pdf, model.UserName(), model.ComputerName()));
    const HRESULT checkIn = model.CheckIn(pdf, L"FERNHOLD Task Add-in");
    ASSERT_EQ(S_OK, checkIn) << vaultsim_test::Hex(checkIn);
    ASSERT_EQ(3, model.AddVersion(bracket, "type: part\n"));
    ASSERT_TRUE(model.CheckOutFile(bracket, model.UserName(), model.ComputerName()));
    ASSERT_NE(0, model.AddFile(logs, task.Guid() + L".log", 1,
                               "An error occured: Error adding a file to the vault.\r\n\tE_FAIL\r\n"));
    task.AddStatusCall(
        {9, E_FAIL, L"Task finished with errors.", {{pdf, 1, parts, 2}, {bracket, 1, parts, 2}}, 0});
    // Files beside the vault's: a text record shown line by line, a binary file only named.
    std::ofstream(std::filesystem::path(folder + L"Bracket.fhdprt.print.txt"), std::ios::binary)
        << "printed: C:\\Work\\Bracket.fhdprt\r\nprinter: Fernhold PDF\r\n";
    std::ofstream(std::filesystem::path(folder + L"preview.bin"), std::ios::binary)
        << std::string("\x89PNG\0\0", 6);

    std::vector<std::string> lines;
    PrintReport(model, before, scenario, task,
                [&](const std::wstring& line) { lines.push_back(Narrow(line)); });
    const std::string logPath = Narrow(model.RootPath() + L"\\Logs\\" + task.Guid() + L".log");
    const std::string status = "Task status: 9 (finished with an error), 0x80004005 (";
    const std::vector<std::string> expected = {
        "Outputs in the vault: 2",
        "  Parts\\Bracket.fhdprt: version 3, checked out, comment \"\"",
        "    references: none",
        "  Parts\\Bracket.pdf: version 2, checked in, comment \"FERNHOLD Task Add-in\"",
        "    Description = Bent bracket",
        "    Count = 3",
        "    references: Parts\\Bracket.fhdprt",
        "    export record:",  // the CAD application's record of the export, the output's content
        "      exported: C:\\Vault\\Parts\\Bracket.pdf",
        "      format: PDF",
        "Other files in the vault folders: 2",
        "  Parts\\Bracket.fhdprt.print.txt",
        "    printed: C:\\Work\\Bracket.fhdprt",
        "    printer: Fernhold PDF",
        "  Parts\\preview.bin",
        status,  // the system's text of E_FAIL, then the message
        "Result files: 2",
        "  Parts\\Bracket.pdf: version 2",
        "  Parts\\Bracket.fhdprt: version 2",
        "__selection_list: <sels/>",
        "__output_list: (none)",
        "Error log: " + Narrow(model.RootPath() + L"\\Logs\\" + task.Guid() + L".log"),
        "  An error occured: Error adding a file to the vault.",
        "  \tE_FAIL",
    };
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_EQ(expected.size(), lines.size()) << all;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == status) {
            EXPECT_EQ(0u, lines[i].rfind(status, 0)) << all;
            EXPECT_NE(std::string::npos, lines[i].find("), \"Task finished with errors.\"")) << all;
        } else {
            EXPECT_EQ(expected[i], lines[i]) << all;
        }
    }
}

}  // namespace
