// Vault files whose folder and file names hold letters beyond ASCII, blanks and every character
// that Windows allows in a name, and one whose path is longer than 260 characters, through a
// conversion and a print task run by vaultsim.exe with the CAD stand-in. Each output arrives
// beside its source under the source's name, also the names that the macro's ANSI code page
// cannot hold or would write as other letters, and nothing else is written into the vault's
// folders. (Runs under the same locks as the sample's run.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ServerRegistration.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim_test;

struct Name {
    const char* what;
    std::wstring folder;  // below the vault folder Names
    std::wstring file;    // without its extension
};

// Four folders of 60 characters: with the vault root under the temporary folder, the sources'
// and the outputs' paths run past 260 characters.
std::wstring LongFolder() {
    std::wstring folder;
    for (wchar_t letter : {L'k', L'l', L'm', L'n'}) folder += (folder.empty() ? L"" : L"\\") + std::wstring(60, letter);
    return folder;
}

const std::vector<Name>& Names() {
    static const std::vector<Name> names = {
        {"umlauts", L"Bauteile \u00e4\u00f6\u00fc", L"Pr\u00fcfst\u00fcck \u00c4"},
        {"accented capitals", L"\u00c9l\u00e9ments", L"\u00c9tude \u00c0 \u00c7"},
        {"sharp s", L"Ma\u00dfe", L"Stra\u00dfe"},
        {"blanks", L"two  blanks here", L"a b  c"},
        {"characters Windows allows", L"Specials '&^!,;=()[]{}#@$~", L"x '&^!,;=()[]{}#@$~ y"},
        {"percent signs that are no variable", L"100%", L"50% of %Note% and %%"},
        {"a path past 260 characters", LongFolder(), L"Long part"},
        {"Greek", L"\u03a9\u03bc\u03ad\u03b3\u03b1", L"\u03a3\u03c7\u03ad\u03b4\u03b9\u03bf"},
        {"CJK", L"\u88fd\u56f3", L"\u90e8\u54c1"},
        // Letters that the ANSI code page would write as others ("A", "c").
        {"letters with a best fit", L"Latin", L"\u0100b\u010d"},
    };
    return names;
}

std::string Utf8(const std::wstring& text) { return Narrow(text); }

std::wstring VaultPath(const Name& name, const wchar_t* extension) {
    return L"Names\\" + name.folder + L"\\" + name.file + extension;
}

// A scenario over the names: one file section per name, content from files\, each file
// selected, and the task's own lines.
std::filesystem::path WriteScenario(const standin::TempFolder& temp, const wchar_t* extension, const char* content,
                                    const std::string& task) {
    const std::filesystem::path folder = std::filesystem::path(temp.path()) / L"names";
    std::filesystem::create_directories(folder / L"files");
    std::ofstream(folder / L"files" / L"content", std::ios::binary) << content;
    std::string ini = "[variables]\nNote = text\n\n";
    for (const Name& name : Names())
        ini += "[file " + Utf8(VaultPath(name, extension)) + "]\nfrom = content\ncard Note = " +
               Utf8(name.file) + "\n\n";
    ini += task + "\n[selection]\n";
    for (const Name& name : Names()) ini += "file " + Utf8(VaultPath(name, extension)) + "\n";
    std::ofstream(folder / L"scenario.ini", std::ios::binary) << ini;
    return folder;
}

// The lines under the report's heading that starts with `heading`, up to the next blank or
// unindented line.
std::vector<std::string> Listed(const Outcome& run, const std::string& heading) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < run.lines.size() && run.lines[at].rfind(heading, 0) != 0) ++at;
    for (std::size_t i = at + 1; i < run.lines.size() && run.lines[i].rfind("  ", 0) == 0; ++i)
        lines.push_back(run.lines[i]);
    return lines;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    std::size_t count = 0;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) ++count;
    return count;
}

struct NamesRun : ::testing::Test {
    void TearDown() override {
        DWORD code = 0;
        standin::RunRegsvr32(L"/u /s", BesideThisProgram(L"..\\..\\taskaddin\\core\\Velmora.dll"), &code);
    }
    Outcome Run(const std::filesystem::path& folder) {
        return RunProgram(BesideThisProgram(L"vaultsim.exe"), L"--scenario \"" + folder.wstring() + L"\"");
    }
};

TEST_F(NamesRun, AConversionPutsEachOutputBesideItsSourceUnderItsName) {
    standin::TempFolder temp;
    const std::string task =
        "[task]\nname = Convert names\ntype = conversion\nscript resource = 209\ninteger __fh_version = 0\n"
        "integer FileFormat = 5\ninteger SourceRefs = 2\ntext OutputPath = <Path>\\<Filename>\n"
        "text OutputPath2 =\ntext UsedVariables =\nyes/no PromptOutput = no\nyes/no RefToSource = yes\n"
        "yes/no ReplaceOutput = no\ntext ErrorLogPath = Logs\ninteger OutputConfs = 4\ntext NamedConf =\n"
        "integer FileConfs = 4\ninteger OutputSheets = 2\ntext NamedSheet =\ninteger FileSheets = 2\n";
    const Outcome run = Run(WriteScenario(temp, L".fhdprt", "type: part\nname: Named\n", task));
    ASSERT_EQ(0u, run.exitCode) << run.Text();

    const std::vector<std::string> outputs = Listed(run, "Outputs in the vault: ");
    const std::vector<std::string> others = Listed(run, "Other files in the vault folders: ");
    for (const Name& name : Names()) {
        const std::string output = "  " + Utf8(VaultPath(name, L".pdf")) + ": version ";
        EXPECT_TRUE(AnyStartsWith(outputs, output)) << name.what << "\n" << run.Text();
        // What the CAD application itself wrote, at that place.
        EXPECT_EQ(1u, Count(outputs, "\\Vault\\" + Utf8(VaultPath(name, L".pdf")))) << name.what << "\n"
                                                                                  << run.Text();
    }
    EXPECT_TRUE(run.Has("Outputs in the vault: " + std::to_string(Names().size()))) << run.Text();
    EXPECT_TRUE(run.Has("Other files in the vault folders: 0")) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("Task status: 7 (finished successfully)")) << run.Text();
}

TEST_F(NamesRun, APrintRecordsEachDrawingBesideIt) {
    standin::TempFolder temp;
    std::string task =
        "[task]\nname = Print names\ntype = print\nscript resource = 210\ninteger __fh_version = 0\n"
        "integer __printer_prseltype = 0\ntext __printer_prname = PDF\ntext __printer_prnamelist = PDF\n";
    for (const char* paper : {"A", "B", "C", "D", "E", "A0", "A1", "A2", "A3", "A4", "DEF"})
        task += std::string("text __printer_papsize_") + paper + " =\n";
    task +=
        "yes/no __printer_usedrwnfo = no\ninteger __printer_defpapsize = 10\nyes/no __printer_usersizechange = no\n"
        "integer __printer_deforientation = 1\nyes/no __printer_userorientchange = no\n"
        "yes/no __printer_scalefit = yes\ninteger __printer_scalevalue = 100\nyes/no __printer_userscalechange = no\n"
        "integer __printer_margintype = 0\ninteger __printer_headertype = 0\ninteger __printer_footertype = 0\n"
        "yes/no __printer_showprintdlg = no\ninteger __printer_refversiontype = 2\n"
        "integer __printer_autoselectrefstype = 0\ntext ErrorLogPath = Logs\n";
    const Outcome run = Run(WriteScenario(temp, L".fhddrw", "type: drawing\nname: Named\nsheets: One\n", task));
    ASSERT_EQ(0u, run.exitCode) << run.Text();

    const std::vector<std::string> others = Listed(run, "Other files in the vault folders: ");
    for (const Name& name : Names()) {
        const std::string record = "  " + Utf8(VaultPath(name, L".fhddrw.print.txt"));
        EXPECT_TRUE(AnyStartsWith(others, record)) << name.what << "\n" << run.Text();
        EXPECT_EQ(1u, Count(others, "  Names\\" + Utf8(name.folder) + "\\"))
            << name.what << ": the record alone in its folder\n"
            << run.Text();
    }
    EXPECT_TRUE(run.Has("Other files in the vault folders: " + std::to_string(Names().size()))) << run.Text();
    EXPECT_TRUE(run.HasStartingWith("Task status: 7 (finished successfully)")) << run.Text();
}

}  // namespace
