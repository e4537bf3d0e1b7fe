// The macros that the built-in templates give for a few representative tasks, generated as a run
// does (the template text as the script page loads it, filled by the macro generator over the
// vault stand-in's task instance) and compared byte for byte with tests/golden/*.bas, the macro
// file's bytes in the ANSI code page.
//
// After a deliberate change of a template, set VELMORA_UPDATE_GOLDEN=1 to rewrite the golden
// files from the generated macros, and review their difference before keeping it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ComPtr.h"
#include "MacroGenerator.h"
#include "MacroTemplates.h"
#include "TempFolder.h"
#include "test_support.h"
#include "VaultStandIn.h"
#include "resource.h"

namespace {

using velmoratest::Narrow;

// The vault root of every golden macro; the stand-in's real root, a fresh temporary folder, is
// written as this.
constexpr wchar_t kGoldenVaultRoot[] = L"C:\\Vault";
// Fixed, so that text made from the task's GUID, such as the name of the log file, is the same in
// every run.
constexpr wchar_t kTaskGuid[] = L"{6E0F3A52-7C1D-4B8E-9A27-3D5C0B1E8F40}";
// The whole part counts days and .5 is half a day. The DXF task has a <Today(112)> placeholder in
// its second output path, so its macro would change from day to day without a fixed date.
constexpr DATE kToday = 36525.5;  // noon on 31 December 1999

// One macro to generate and the file to compare it with. The value names are written out as the
// task stores them, and each variant goes into the task with the type given here.
struct GoldenTask {
    const char* golden;  // file name in tests/golden
    WORD templateId;
    std::vector<std::pair<const wchar_t*, _variant_t>> values;
    MacroSourceFile file;
};

MacroSourceFile SourceFile(const wchar_t* path, const wchar_t* configuration) {
    MacroSourceFile file;
    file.path = path;
    file.configuration = configuration;
    file.folderId = 2;
    file.version = 3;
    return file;
}

// The tasks differ in what the generator has to cope with: sheets of a drawing, configurations of
// a part saved to a network share, a second output path with a date and a map file, and a print
// job. The print header "Project "Atlas"" has quotes inside the value, which must not close the
// literal in the macro.
std::vector<GoldenTask> GoldenTasks() {
    return {
        {"pdf_drawing_sheet_files.bas",
         IDR_SCRIPT_CONVERT,
         {
             {L"FileFormat", _variant_t(5L)},
             {L"OutputPath", _variant_t(L"<Path>\\PDF\\<Filename>")},
             {L"ErrorLogPath", _variant_t(L"\\Logs\\PDF per sheet")},
             {L"OutputSheets", _variant_t(2L)},
             {L"FileSheets", _variant_t(4L)},
             {L"NamedSheet", _variant_t(L"")},
             {L"PdfInColor", _variant_t(true)},
             {L"PdfEmbedFonts", _variant_t(true)},
             {L"PdfHighQuality", _variant_t(false)},
             {L"PdfPrintHeaderFooter", _variant_t(false)},
             {L"PdfUsePrinterLineWeights", _variant_t(true)},
         },
         SourceFile(L"C:\\Vault\\Drawings\\Plate.fhddrw", L"")},
        {"step242_part_configurations_unc.bas",
         IDR_SCRIPT_CONVERT,
         {
             {L"FileFormat", _variant_t(18L)},
             {L"OutputPath", _variant_t(L"\\\\fileserver\\exports\\STEP\\<Filename>_<Configuration>")},
             {L"ErrorLogPath", _variant_t(L"\\\\fileserver\\logs\\tasks")},
             {L"OutputConfs", _variant_t(8L)},
             {L"NamedConf", _variant_t(L"Def*")},
             {L"FileConfs", _variant_t(4L)},
             {L"StepVersion", _variant_t(242L)},
             {L"StepGeometry", _variant_t(1L)},
         },
         SourceFile(L"C:\\Vault\\Parts\\Bracket.fhdprt", L"Default")},
        {"dxf_drawing_map_file.bas",
         IDR_SCRIPT_CONVERT,
         {
             {L"FileFormat", _variant_t(8L)},
             {L"OutputPath", _variant_t(L"<Path>\\DXF\\<Filename>_<Extension>")},
             {L"OutputPath2", _variant_t(L"<VaultPath>\\Exchange\\<Today(112)>\\<Filename>")},
             {L"ErrorLogPath", _variant_t(L"Logs")},
             {L"OutputSheets", _variant_t(2L)},
             {L"FileSheets", _variant_t(2L + 8L)},
             {L"Dxf_Version", _variant_t(3L)},
             {L"Dxf_Font", _variant_t(0L)},
             {L"Dxf_Line_Style", _variant_t(1L)},
             {L"Dxf_Splines_Export", _variant_t(1L)},
             {L"Dxf_Enable_Endpoint_Merging", _variant_t(true)},
             {L"Dxf_End_Point_Merging", _variant_t(L"0.5")},
             {L"Dxf_High_Quality", _variant_t(true)},
             {L"EnableMapFile", _variant_t(1L)},
             {L"MapFilePath", _variant_t(L"<VaultPath>\\Standards\\layers.map")},
         },
         SourceFile(L"C:\\Vault\\Drawings\\Frame.fhddrw", L"")},
        {"print_part_margins_headers.bas",
         IDR_SCRIPT_PRINT,
         {
             {L"ErrorLogPath", _variant_t(L"\\Logs\\Print")},
             {L"__printer_prseltype", _variant_t(0L)},
             {L"__printer_prname", _variant_t(L"Office Printer 2")},
             {L"__printer_papsize_DEF", _variant_t(L"")},
             {L"__printer_defpapsize", _variant_t(10L)},
             {L"__printer_deforientation", _variant_t(1L)},
             {L"__printer_usedrwnfo", _variant_t(false)},
             {L"__printer_scalefit", _variant_t(true)},
             {L"__printer_scalevalue", _variant_t(100L)},
             {L"__printer_margintype", _variant_t(2L)},
             {L"__printer_margintop", _variant_t(10.0f)},
             {L"__printer_marginbottom", _variant_t(10.0f)},
             {L"__printer_marginleft", _variant_t(10.0f)},
             {L"__printer_marginright", _variant_t(10.0f)},
             {L"__printer_headertype", _variant_t(2L)},
             {L"__printer_headerleft", _variant_t(L"Project \"Atlas\"")},
             {L"__printer_headercenter", _variant_t(L"Released")},
             {L"__printer_headerright", _variant_t(L"Page")},
             {L"__printer_footertype", _variant_t(0L)},
             {L"__printer_copycount", _variant_t(2L)},
         },
         SourceFile(L"C:\\Vault\\Parts\\Bracket.fhdprt", L"Default")},
    };
}

// The first call asks for the size and the second fills the buffer. The length is passed
// explicitly, so no terminating null is counted. Empty text returns early because the conversion
// fails for a length of 0.
std::string Ansi(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The search goes on behind the inserted text, so a `to` that contains `from` does not loop for
// ever. Replacing X by XX in "aXbX" finds 1, goes on at 3, finds 4 and ends with "aXXbXX". An
// empty `from` changes nothing.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t pos = text.find(from); !from.empty() && pos != std::wstring::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Splits at LF and leaves a CR at the end of its line, so a difference in line ends still counts
// as a difference.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With <= a text that ends in LF gives one more, empty line: "a\nb\n" becomes "a", "b" and "".
    // Empty text gives one empty line, so the result has at least one element.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The first line where the two differ, for a failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string a = i < want.size() ? want[i] : "<no line>";
        const std::string b = i < got.size() ? got[i] : "<no line>";
        if (a != b) return "line " + std::to_string(i + 1) + "\n  golden:    " + a + "\n  generated: " + b;
    }
    return "no line differs";
}

// The golden files are found in the source tree, whose path is built in, so a rewriting run
// changes them in place. The name is widened character by character, which is right for the ASCII
// names used here.
std::wstring GoldenPath(const char* name) {
    return std::wstring(VELMORA_CORE_SOURCE_DIR) + L"/tests/golden/" +
           std::wstring(name, name + strlen(name));
}

// Lets a unique_ptr own the loaded module; the pointer does not call it for a null handle.
struct LibraryDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

struct GoldenMacros : testing::Test {
    void SetUp() override {
        // S_FALSE, the answer when COM is already initialised on this thread, fails here as well.
        // The test thus relies on other tests in the same thread having closed COM again.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // Loaded as a data file, the DLL gives its resources without its code being run.
        velmora.reset(LoadLibraryExW(velmoratest::VelmoraPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(velmora) << "LoadLibraryEx error " << GetLastError();
        ASSERT_TRUE(root.created());
        standIn = std::make_unique<standin::StandIn>(root.path());
        ASSERT_EQ(S_OK, standIn->CreateVault(&vault));
    }
    void TearDown() override {
        vault = nullptr;
        standIn.reset();
        CoUninitialize();
    }

    // The macro for the task's source file, the vault root written as kGoldenVaultRoot.
    std::wstring Generate(const GoldenTask& golden) {
        // A new state for each task, so that no value of one golden task reaches the macro of the
        // next.
        auto state = std::make_shared<standin::TaskInstanceState>();
        state->SetGuid(kTaskGuid);
        for (const auto& [name, value] : golden.values) state->SetValue(name, value);
        ComPtr<IVdxTaskInstance> task;
        EXPECT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        std::wstring macro;
        try {
            MacroGenerator generator;
            generator.Init(vault, task, LoadScriptResource(velmora.get(), golden.templateId));
            generator.SetFile(golden.file);
            // The release year and the date are given explicitly, so that the macro depends on
            // neither the clock nor an installed application.
            const _bstr_t text = generator.Generate(2018, kToday);
            // Empty text is handled apart, because an empty _bstr_t can give a null pointer.
            macro = text.length() ? static_cast<const wchar_t*>(text) : L"";
        } catch (const _com_error& error) {
            // A raised error fails the test under the golden file's name and leaves the macro
            // empty, which the caller's ASSERT then stops at.
            ADD_FAILURE() << golden.golden << ": generator raised 0x" << std::hex << error.Error();
        }
        // The temporary folder has another path in each run, so it has to be replaced before the
        // comparison.
        ReplaceAll(macro, root.path(), kGoldenVaultRoot);
        return macro;
    }

    std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter> velmora;
    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> standIn;
    ComPtr<IVdxVault5> vault;
};

// Checks the quotes and then either compares the macro with its golden file or, when asked, writes
// that file. The quotes are checked in both cases, before the file is touched.
TEST_F(GoldenMacros, RepresentativeTasksGiveTheReviewedMacros) {
    const char* update = getenv("VELMORA_UPDATE_GOLDEN");
    // A variable that is set but empty counts as not set.
    const bool rewrite = update && *update;
    for (const GoldenTask& golden : GoldenTasks()) {
        const std::string generated = Ansi(Generate(golden));
        // Ends the test before the rewriting below, so a macro that failed to generate does not
        // replace a golden file with an empty one.
        ASSERT_FALSE(generated.empty()) << golden.golden;
        // Every line keeps its literals closed, whatever the values held.
        const std::vector<std::string> lines = Lines(generated);
        // Basic writes a quote inside a literal as two, so a line with closed literals has an even
        // number of them. The header value Project "Atlas" becomes "Project ""Atlas""", which has
        // 1 + 2 + 2 + 1 = 6 quotes.
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(0, std::count(lines[i].begin(), lines[i].end(), '"') % 2)
                << golden.golden << " line " << i + 1 << ": " << lines[i];

        const std::wstring path = GoldenPath(golden.golden);
        if (rewrite) {
            // Binary mode, since text mode would add a CR before each LF. The temporary stream
            // closes the file at the end of the statement.
            std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << generated;
            continue;
        }
        std::ifstream file(path.c_str(), std::ios::binary);
        ASSERT_TRUE(file) << Narrow(path) << " is missing; VELMORA_UPDATE_GOLDEN=1 writes it";
        const std::string expected{std::istreambuf_iterator<char>(file), {}};
        // Compared with == inside EXPECT_TRUE, so that a failure prints the first line that
        // differs and not two whole macros.
        EXPECT_TRUE(expected == generated) << golden.golden << ": " << FirstDifference(expected, generated);
    }
    // Reported as skipped, because a run that rewrites has compared nothing and must not look like
    // a passed comparison.
    if (rewrite) GTEST_SKIP() << "rewrote the golden files; review their difference";
}

}  // namespace
