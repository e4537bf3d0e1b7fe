// The sample scenario run end to end by vaultsim.exe as a process: the task add-in and the CAD
// application stand-in of the build tree, a real CAD process started by each run hook running
// the add-in's built-in templates, and the report of what each task left in the vault. (Runs under the locks
// of the client's and the CAD application's registry keys, the task add-in's registration and the client's
// local process.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "ServerRegistration.h"
#include "TempFolder.h"

namespace {

using namespace vaultsim_test;

// vaultsim leaves the task add-in registered, as an installed client keeps its add-ins; the
// test removes it again.
struct SampleScenario : ::testing::Test {
    void TearDown() override {
        const std::wstring velmora = BesideThisProgram(L"..\\..\\taskaddin\\core\\Velmora.dll");
        DWORD code = 0;
        standin::RunRegsvr32(L"/u /s", velmora, &code);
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

// Whether a line is the heading "Task 2 of 2: ..." of a task.
bool IsTaskHeading(const std::string& line) {
    return line.rfind("Task ", 0) == 0 && line.rfind("Task status: ", 0) != 0;
}

// The lines of one task: from its heading up to the next task's.
Outcome TaskPart(const Outcome& run, const std::string& heading) {
    Outcome part;
    for (std::size_t i = run.Find(heading); i < run.lines.size(); ++i) {
        if (!part.lines.empty() && IsTaskHeading(run.lines[i])) break;
        part.lines.push_back(run.lines[i]);
    }
    return part;
}

// The sample with a [status] section added to its first task, the conversion.
std::filesystem::path SampleWithConversionStatus(const standin::TempFolder& copy, const std::string& status) {
    const std::filesystem::path folder = std::filesystem::path(copy.path()) / L"sample";
    std::filesystem::copy(std::filesystem::path(BesideThisProgram(L"sample-conversion")), folder,
                          std::filesystem::copy_options::recursive);
    std::ifstream in(folder / L"scenario.ini", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t printTask = ini.find("\n[task]", ini.find("\n[task]") + 1);
    ini.insert(printTask + 1, "[status]\n" + status + "\n\n");
    std::ofstream(folder / L"scenario.ini", std::ios::binary) << ini;
    return folder;
}

TEST_F(SampleScenario, ConvertsTheSelectionThroughTheTemplateThenPrintsTheDrawing) {
    Outcome run = RunScenario(BesideThisProgram(L"sample-conversion"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    const std::size_t conversionAt = run.Find("Task 1 of 2: Convert to PDF");
    const std::size_t printAt = run.Find("Task 2 of 2: Print the frame drawing");
    ASSERT_LT(conversionAt, printAt) << "the tasks run in the scenario's order\n" << run.Text();
    const Outcome conversion = TaskPart(run, "Task 1 of 2: Convert to PDF");
    const Outcome print = TaskPart(run, "Task 2 of 2: Print the frame drawing");

    // The conversion's progress as the run reported it: four sources, then adding the outputs.
    const char* sources[] = {"\\Vault\\Parts\\Bracket.fhdprt", "\\Vault\\Parts\\Plate.fhdprt",
                             "\\Vault\\Assemblies\\Frame.fhdasm", "\\Vault\\Drawings\\FrameDrawing.fhddrw"};
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        // Built by appending: "[" + std::to_string(i) trips a false -Wrestrict of this compiler.
        std::string position = "[";
        position += std::to_string(i) + "/5] ";
        EXPECT_TRUE(HasLine(conversion, position, sources[i])) << position << sources[i] << "\n"
                                                               << run.Text();
    }
    EXPECT_TRUE(conversion.Has("[4/5] Adding files to vault...")) << run.Text();
    EXPECT_TRUE(conversion.HasStartingWith("Hook 43: 0x00000000 (")) << run.Text();

    // One PDF per source in Converted, named by the template after the source's file name: the
    // parts and the assembly in their active configuration, the drawing with all its sheets.
    EXPECT_TRUE(conversion.Has("Outputs in the vault: 4")) << run.Text();
    for (const char* output : {"  Converted\\Bracket.pdf: version ", "  Converted\\Plate.pdf: version ",
                               "  Converted\\Frame.pdf: version ", "  Converted\\FrameDrawing.pdf: version "})
        EXPECT_TRUE(HasLine(conversion, output, ", checked in, comment \"FERNHOLD Task Add-in\""))
            << output << "\n"
            << run.Text();
    struct Details {
        const char* output;
        std::vector<const char*> lines;
    } details[] = {
        {"  Converted\\Bracket.pdf: ",
         {"    Description = Bent bracket", "    Source version = 2", "    Source revision = B",
          "    Configuration = Default", "    Note = Converted by the sample task; do not edit",
          "    references: Parts\\Bracket.fhdprt"}},
        {"  Converted\\FrameDrawing.pdf: ",
         {"    Description = Frame drawing", "    Configuration = All sheets",
          "    references: Drawings\\FrameDrawing.fhddrw"}},
    };
    for (const Details& d : details) {
        const std::vector<std::string> shown = DetailsOf(conversion, d.output);
        for (const char* line : d.lines)
            EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), line)) << d.output << line << "\n"
                                                                                << run.Text();
    }
    EXPECT_TRUE(conversion.Has("Other files in the vault folders: 0")) << run.Text();
    EXPECT_TRUE(conversion.HasStartingWith("__output_list: <sels><sel><doc_id>")) << run.Text();

    // The print: one drawing to the printer the task names, with the task's page setup.
    EXPECT_TRUE(HasLine(print, "[0/1] ", "\\Vault\\Drawings\\FrameDrawing.fhddrw")) << run.Text();
    EXPECT_TRUE(print.HasStartingWith("Hook 43: 0x00000000 (")) << run.Text();
    EXPECT_TRUE(print.Has("Outputs in the vault: 0")) << run.Text();
    EXPECT_TRUE(print.Has("Other files in the vault folders: 1")) << run.Text();
    const std::vector<std::string> record = DetailsOf(print, "  Drawings\\FrameDrawing.fhddrw.print.txt");
    for (const char* line :
         {"    printer: PDF", "    printed-sheets: Assembly, Flat pattern", "    copies: 1",
          "    use-printer-margins: no", "    margins: 0.01, 0.01, 0.01, 0.01",
          "    footer:  | Printed by the sample task | ", "    paper-size: 9", "    orientation: 2",
          "    scale-to-fit: yes"})
        EXPECT_NE(record.end(), std::find(record.begin(), record.end(), line)) << line << "\n" << run.Text();
    EXPECT_TRUE(
        HasLine(print, "__selection_list: <sels><sel><doc_id>", "<extra>PDF</extra></sel></sels>"))
        << run.Text();

    for (const Outcome* task : {&conversion, &print}) {
        EXPECT_TRUE(HasLine(*task, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
            << task->lines.front() << "\n"
            << run.Text();
        EXPECT_TRUE(HasLine(*task, "Error log: ", ".log (not written)"))
            << "nothing went wrong in " << task->lines.front() << "\n"
            << run.Text();
    }
    CLSID cad{};
    const HRESULT hr = CLSIDFromProgID(L"FernCad.Application", &cad);
    EXPECT_EQ(CO_E_CLASSSTRING, hr) << "the CAD application is unregistered after the run: " << Hex(hr);
}

TEST_F(SampleScenario, ACancelBeforeTheSecondFileKeepsTheFirstFilesOutputs) {
    standin::TempFolder copy;
    // Reads: before the selection is listed, before the first file, before the second.
    Outcome run = RunScenario(SampleWithConversionStatus(copy, "read 3 = cancel").wstring());
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    const Outcome conversion = TaskPart(run, "Task 1 of 2: Convert to PDF");
    EXPECT_TRUE(conversion.Has("status read 3 finds 6 (cancel requested)")) << run.Text();
    EXPECT_TRUE(conversion.Has("Outputs in the vault: 1")) << run.Text();
    EXPECT_TRUE(HasLine(conversion, "  Converted\\Bracket.pdf: version ",
                        ", checked in, comment \"FERNHOLD Task Add-in\""))
        << run.Text();
    EXPECT_TRUE(conversion.Has("Task status: none set")) << "a cancelled task gets no status\n" << run.Text();
    // The cancel was the conversion's: the print task after it runs as ever.
    const Outcome print = TaskPart(run, "Task 2 of 2: Print the frame drawing");
    EXPECT_FALSE(print.HasStartingWith("status read")) << run.Text();
    EXPECT_TRUE(HasLine(print, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
        << run.Text();
}

// The setup sample: its [setup] chooses STEP on "Conversion Settings", an output path pattern on
// "Output File Details" and three card values on "File Card", through the add-in's real pages in
// the client's setup dialog; its [task] stores none of that, so what the run makes is the pages'.
TEST_F(SampleScenario, ConvertsAsTheSetupPagesAskedFor) {
    Outcome run = RunScenario(BesideThisProgram(L"sample-setup"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(HasLine(run, "Setup: OK: hook 41 0x00000000 (", "cancel 0, text \"OK\" -> closed"))
        << run.Text();
    EXPECT_TRUE(run.Has("Setup: closed with OK")) << run.Text();
    for (const char* stored :
         {"  text OutputPath = <VaultPath>\\Exchange\\<Filename>_<Configuration>",
          "  FileCardData = Description;8;STEP model; made by the setup sample",
          "  FileCardData = Part number;100;Part number", "  FileCardData = Revision;4;"})
        EXPECT_TRUE(run.Has(stored)) << stored << "\n" << run.Text();

    // One STEP file per configuration of each source, where the pattern puts it and named by it,
    // its card filled as the mapping says, referenced to its source.
    EXPECT_TRUE(run.Has("Outputs in the vault: 3")) << run.Text();
    struct Output {
        const char* path;
        const char* source;
        const char* configuration;
        const char* partNumber;
        const char* revision;
    } outputs[] = {
        {"Exchange\\Bracket_Default.step", "Parts\\Bracket.fhdprt", "Default", "BR-100", "B"},
        {"Exchange\\Bracket_Large.step", "Parts\\Bracket.fhdprt", "Large", "BR-100", "B"},
        {"Exchange\\Plate_Default.step", "Parts\\Plate.fhdprt", "Default", "PL-200", "A"},
    };
    for (const Output& output : outputs) {
        const std::string heading = std::string("  ") + output.path + ": ";
        EXPECT_TRUE(HasLine(run, heading + "version 1, checked in", "")) << heading << "\n" << run.Text();
        const std::vector<std::string> shown = DetailsOf(run, heading);
        const std::vector<std::string> expected = {
            "    Description = STEP model; made by the setup sample",
            std::string("    Part number = ") + output.partNumber,
            std::string("    Revision = ") + output.revision,
            std::string("    references: ") + output.source,
            // The CAD application's record: a STEP export of that configuration into that file.
            "      format: STEP",
            std::string("      configuration: ") + output.configuration,
        };
        for (const std::string& line : expected)
            EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), line)) << heading << line << "\n"
                                                                                << run.Text();
        Outcome record;
        record.lines = shown;
        EXPECT_TRUE(HasLine(record, "      exported: ", std::string("\\Vault\\") + output.path))
            << run.Text();
        EXPECT_TRUE(HasLine(record, "      source: ", std::string("\\Vault\\") + output.source))
            << run.Text();
    }
    EXPECT_TRUE(HasLine(run, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
        << run.Text();
}

// --details: after each task's report the client's details view of it, for a person; here a
// second thread is the person, closing each view once it shows.
TEST_F(SampleScenario, DetailsShowWhatEachTaskConvertedOrPrinted) {
    std::atomic<bool> running{true};
    std::atomic<int> closed{0};
    std::thread person([&] {
        while (running) {
            if (const HWND view = FindWindowW(nullptr, L"Task Details")) {
                if (SendMessageTimeoutW(view, WM_COMMAND, IDCANCEL, 0, SMTO_ABORTIFHUNG, 5000, nullptr)) ++closed;
                while (running && IsWindow(view)) Sleep(20);
            }
            Sleep(20);
        }
    });
    Outcome run = RunProgram(BesideThisProgram(L"vaultsim.exe"),
                             L"--scenario \"" + BesideThisProgram(L"sample-conversion") + L"\" --details");
    running = false;
    person.join();
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_EQ(2, closed.load());

    const Outcome conversion = TaskPart(run, "Task 1 of 2: Convert to PDF");
    const std::size_t at = conversion.Find("Details: Converted Files");
    ASSERT_LT(at + 5, conversion.lines.size()) << run.Text();
    EXPECT_EQ("  Source File | Configuration | Version | Found in | Output File", conversion.lines[at + 1]);
    // The list shows the outputs' entries from the last one up.
    EXPECT_TRUE(conversion.lines[at + 2].rfind("  FrameDrawing.fhddrw | ", 0) == 0) << run.Text();
    EXPECT_TRUE(HasLine(conversion, "  Bracket.fhdprt | Default | 2/2 | ", "\\Vault\\Converted\\Bracket.pdf"))
        << run.Text();
    EXPECT_TRUE(conversion.Has("Details view open: close it to go on")) << run.Text();

    const Outcome print = TaskPart(run, "Task 2 of 2: Print the frame drawing");
    const std::size_t printAt = print.Find("Details: Printed Files");
    ASSERT_LT(printAt + 2, print.lines.size()) << run.Text();
    EXPECT_EQ("  File Name | Configuration | Printer | Version | Found in", print.lines[printAt + 1]);
    EXPECT_EQ(0u, print.lines[printAt + 2].rfind("  FrameDrawing.fhddrw | ", 0)) << run.Text();
    EXPECT_NE(std::string::npos, print.lines[printAt + 2].find(" | PDF | 1/1 | ")) << run.Text();
}

// The print setup sample: its [setup] chooses margins and a header on "Margins" and the launch
// behaviour and the error log folder on "Files", through the add-in's real print pages; the
// print of the drawing then uses them.
TEST_F(SampleScenario, PrintsAsThePrintSetupPagesAskedFor) {
    Outcome run = RunScenario(BesideThisProgram(L"sample-print-setup"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(HasLine(run, "Setup: hook 40 0x00000000 (",
                        "pages: Menu Command, Printer, Paper Size, Scale and Orientation, Margins, Files"))
        << run.Text();
    EXPECT_TRUE(run.Has("Setup: closed with OK")) << run.Text();
    for (const char* stored :
         {"  integer __printer_margintype = 2", "  single __printer_margintop = 12",
          "  single __printer_marginright = 12.5", "  integer __printer_headertype = 2",
          "  text __printer_headercenter = Bracket drawings", "  integer __printer_footertype = 0",
          "  yes/no __printer_showprintdlg = no", "  integer __printer_refversiontype = 1",
          "  integer __printer_autoselectrefstype = 1", "  text ErrorLogPath = \\Logs\\Prints"})
        EXPECT_TRUE(run.Has(stored)) << stored << "\n" << run.Text();
    const std::vector<std::string> record = DetailsOf(run, "  Drawings\\Bracket.fhddrw.print.txt");
    for (const char* line : {"    use-printer-margins: no", "    margins: 0.012, 0.012, 0.0125, 0.0125",
                             "    header:  | Bracket drawings | "})
        EXPECT_NE(record.end(), std::find(record.begin(), record.end(), line)) << line << "\n" << run.Text();
    EXPECT_TRUE(HasLine(run, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
        << run.Text();
}

// The print launch sample: a print task set up through its four pages, launched through the real
// print dialog, whose [launch] ticks the plate and unticks the frame in its tree, changes two
// margins on its Margins tab and picks the plotter and A3; the CAD application then prints what
// was ticked (the drawing was so by the task's rule) as chosen.
TEST_F(SampleScenario, PrintsWhatTheLaunchDialogTickedAsItChose) {
    Outcome run = RunScenario(BesideThisProgram(L"sample-print-launch"));
    ASSERT_EQ(0u, run.exitCode) << run.Text();
    EXPECT_TRUE(run.Has("Setup: closed with OK")) << run.Text();
    for (const char* stored : {"  integer __printer_prseltype = 1", "  integer __printer_margintype = 1",
                               "  yes/no __printer_showprintdlg = yes", "  yes/no __printer_usersizechange = yes"})
        EXPECT_TRUE(run.Has(stored)) << stored << "\n" << run.Text();
    EXPECT_TRUE(run.Has("Launch: dialog \"Print\"")) << run.Text();
    for (const char* step : {": tick file = Plate.fhdprt", ": page = Margins", ": type 273 = 20", ": pick 338 = A3"})
        EXPECT_TRUE(HasLine(run, "Launch line ", step)) << step << "\n" << run.Text();
    EXPECT_FALSE(run.HasStartingWith("Launch: line ")) << "every step was done\n" << run.Text();
    EXPECT_TRUE(run.Has("Launch: the task is queued with 2 items:")) << run.Text();
    EXPECT_TRUE(HasLine(run, "  file ", "\\Vault\\Drawings\\FrameDrawing.fhddrw")) << run.Text();
    EXPECT_TRUE(HasLine(run, "  file ", "\\Vault\\Parts\\Plate.fhdprt")) << run.Text();
    EXPECT_FALSE(HasLine(run, "  file ", "\\Vault\\Assemblies\\Frame.fhdasm")) << "unticked\n" << run.Text();
    EXPECT_TRUE(run.Has("Other files in the vault folders: 2")) << run.Text();
    // Both records: the plotter, A3 (the CAD application's 8), 20 mm top and 15 mm left of the
    // launch, 10 mm of the setup elsewhere; the drawing with both its sheets.
    const std::vector<const char*> common = {"    printer: Plotter", "    copies: 1", "    use-printer-margins: no",
                                             "    margins: 0.02, 0.01, 0.015, 0.01", "    paper-size: 8",
                                             "    orientation: 1"};
    const struct {
        const char* output;
        std::vector<const char*> lines;
    } records[] = {
        {"  Drawings\\FrameDrawing.fhddrw.print.txt", {"    printed-sheets: Assembly, Flat pattern"}},
        {"  Parts\\Plate.fhdprt.print.txt", {"    type: part"}},
    };
    for (const auto& expected : records) {
        const std::vector<std::string> record = DetailsOf(run, expected.output);
        std::vector<const char*> lines = common;
        lines.insert(lines.end(), expected.lines.begin(), expected.lines.end());
        for (const char* line : lines)
            EXPECT_NE(record.end(), std::find(record.begin(), record.end(), line))
                << expected.output << ": " << line << "\n" << run.Text();
    }
    EXPECT_TRUE(HasLine(run, "Task status: 7 (finished successfully), 0x00000000 (", "), no message"))
        << run.Text();
}

// A print dialog step that cannot be done cancels the dialog, and so the launch: nothing prints.
TEST_F(SampleScenario, APrintDialogStepThatCannotBeDoneCancelsTheLaunch) {
    standin::TempFolder copy;
    const std::filesystem::path folder = std::filesystem::path(copy.path()) / L"launch";
    std::filesystem::copy(std::filesystem::path(BesideThisProgram(L"sample-print-launch")), folder,
                          std::filesystem::copy_options::recursive);
    std::ifstream in(folder / L"scenario.ini", std::ios::binary);
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const struct {
        std::string step, instead, problem;
    } cases[] = {
        {"tick file = Plate.fhdprt", "tick file = Hinge.fhdprt",
         "cannot be done: the tree of files on the dialog \"Print\" has no row Hinge.fhdprt"},
        {"page = Margins", "page = Header", "cannot be done: the dialog \"Print\" has no tab \"Header\" (it has: Files, Margins)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instead);
        std::string changed = ini;
        const std::size_t at = changed.rfind(c.step);
        ASSERT_NE(std::string::npos, at);
        changed.replace(at, c.step.size(), c.instead);
        std::ofstream(folder / L"scenario.ini", std::ios::binary) << changed;
        Outcome run = RunScenario(folder.wstring());
        EXPECT_EQ(24u, run.exitCode) << run.Text();
        EXPECT_TRUE(HasLine(run, "Launch: line ", c.problem)) << run.Text();
        EXPECT_TRUE(run.Has("Launch: cancelled, no task is queued")) << run.Text();
        EXPECT_FALSE(run.HasStartingWith("Task status: ")) << run.Text();
    }
}

// A launch without a selection answered by the scenario's [launch]: the add-in's file selection
// dialog takes the folder its steps add, the conversion settings page it offers in the client's
// launch dialog takes the format they pick, and the run converts the folder's files to it; a
// Cancel in the selection dialog cancels the launch, and nothing runs.
TEST_F(SampleScenario, ALaunchAnsweredByTheScenarioChoosesTheFilesAndTheFormat) {
    standin::TempFolder copy;
    const std::filesystem::path folder = std::filesystem::path(copy.path()) / L"launch";
    std::filesystem::create_directories(folder / L"files");
    for (const wchar_t* name : {L"Bracket.fhdprt", L"Plate.fhdprt"})
        std::filesystem::copy_file(std::filesystem::path(BesideThisProgram(L"sample-conversion")) / L"files" / name,
                                   folder / L"files" / name);
    const std::string task =
        "[file Parts\\Bracket.fhdprt]\n[file Parts\\Plate.fhdprt]\n[folders]\nConverted\n"
        "[task]\nname = Convert the parts\ntype = conversion\nscript resource = 209\ninteger __fh_version = 0\n"
        "integer FileFormat = 0\ninteger SourceRefs = 2\ntext OutputPath = <VaultPath>\\Converted\\<Filename>\n"
        "yes/no PromptOutput = no\ninteger OutputConfs = 2\ninteger FileConfs = 4\ninteger OutputSheets = 2\n"
        "integer FileSheets = 4\n[launch]\n";
    struct Case {
        const char* what;
        std::string steps;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"chosen", "add folder = Parts\nok\npick 211 = STEP (*.step)\nok\n", 0},
        {"cancelled", "add folder = Parts\ncancel\n", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder / L"scenario.ini", std::ios::binary) << task << c.steps;
        Outcome run = RunScenario(folder.wstring());
        ASSERT_EQ(c.exitCode, run.exitCode) << run.Text();
        EXPECT_TRUE(run.Has("Launch: dialog \"Select Files and Folders for Convert the parts\"")) << run.Text();
        EXPECT_TRUE(run.HasStartingWith("Launch line 19: add folder = Parts")) << run.Text();
        if (c.exitCode != 0) {
            const bool cancelled = std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
                return line.rfind("Launch: hook 44 0x00000000 (", 0) == 0 && line.find(", cancel -1") != std::string::npos;
            });
            EXPECT_TRUE(cancelled) << run.Text();
            EXPECT_TRUE(run.Has("Launch: cancelled, no task is queued")) << run.Text();
            EXPECT_FALSE(run.HasStartingWith("Task status: ")) << run.Text();
            continue;
        }
        EXPECT_TRUE(HasLine(run, "Launch: hook 44 0x00000000 (", "cancel 0, page \"Conversion Settings\""))
            << run.Text();
        EXPECT_TRUE(run.Has("Launch line 21: pick 211 = STEP (*.step)")) << run.Text();
        EXPECT_TRUE(HasLine(run, "Launch: OK: hook 45 0x00000000 (", "cancel 0 -> closed")) << run.Text();
        EXPECT_TRUE(run.Has("Launch: the task is queued with 1 item:")) << run.Text();
        EXPECT_TRUE(HasLine(run, "  folder ", "\\Vault\\Parts")) << run.Text();
        // Each configuration of the bracket and the plate, in the picked format.
        EXPECT_TRUE(run.Has("Outputs in the vault: 3")) << run.Text();
        EXPECT_TRUE(HasLine(run, "  Converted\\Plate.step: version 1, checked in", "")) << run.Text();
        EXPECT_TRUE(run.Has("      format: STEP")) << run.Text();
    }
}

}  // namespace
