// The built-in macro templates as the add-in carries them: SCRIPT resources of Velmora.dll made
// from templates/*.bas, loaded by LoadScriptResource, and shaped so that the macro generator can
// fill them (every task-value token a known value inside a string literal, every placeholder one
// the generator or the macro fills).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "MacroTemplates.h"
#include "TaskValues.h"
#include "test_support.h"
#include "resource.h"

namespace {

using velmoratest::Narrow;

// Ties a resource id to the source file from which the resource is made.
struct TemplateFile {
    WORD id;
    const wchar_t* name;
};

// The order matters: kShapes below takes the templates by their index.
const TemplateFile kTemplates[] = {
    {IDR_SCRIPT_CONVERT, L"Convert.bas"},
    {IDR_SCRIPT_PRINT, L"Print.bas"},
    {IDR_SCRIPT_EMPTY, L"Empty.bas"},
};

// Binary mode keeps the line ends as they are in the file. A file that can't be opened gives empty
// text, which the first resource test checks for.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string TemplateSource(const TemplateFile& file) {
    return ReadBytes(std::wstring(VELMORA_CORE_SOURCE_DIR) + L"/macros/templates/" + file.name);
}

// Expects text with LF alone: a CR LF in it would become CR CR LF. The resource test therefore
// makes sure first that the source has no CR.
std::string WithCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// The loop variable is unsigned so that a byte above 127 would not be sign-extended: 0xE9 gives
// 0x00E9 and not 0xFFE9.
std::wstring Widen(const std::string& text) {
    std::wstring wide;
    for (unsigned char c : text) wide += wchar_t(c);  // the templates are plain ASCII
    return wide;
}

struct LibraryDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using LibraryOwner = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// As a data file the DLL is there for its resources alone, and none of its code runs. On failure
// the owner is empty, which the tests assert.
LibraryOwner LoadVelmoraResources() {
    return LibraryOwner(
        LoadLibraryExW(velmoratest::VelmoraPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// Answers every message box of this thread with OK and keeps what it said.
class MessageBoxAnswerer {
  public:
    // What one message box showed. The text is joined from its static controls, apart from the one
    // that holds the icon.
    struct Box {
        std::wstring title;
        std::wstring text;
        HICON icon = nullptr;
    };

    // The hook procedure gets no pointer to an object, so what it saw is kept in static members,
    // and they are cleared here for each new object. For the same reason two objects must not be
    // alive at once. The hook is set for this thread alone, which needs no module handle.
    MessageBoxAnswerer() {
        boxes_.clear();
        windows_.clear();
        hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    // Takes the hook away but leaves the collected boxes in the static members.
    ~MessageBoxAnswerer() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // Without the hook a message box would wait for somebody to press OK, so a test that expects a
    // box asserts this first.
    bool installed() const { return hook_ != nullptr; }
    // Refers to static storage, which the next MessageBoxAnswerer clears; read it while this
    // object is alive.
    const std::vector<Box>& boxes() const { return boxes_; }

  private:
    // Called for each child window of a message box; `box` carries the Box to fill. Returning TRUE
    // for other controls, such as the button, keeps the enumeration going.
    static BOOL CALLBACK CollectText(HWND child, LPARAM box) {
        wchar_t className[32] = {};
        wchar_t text[512] = {};
        GetClassNameW(child, className, 32);
        GetWindowTextW(child, text, 512);
        if (_wcsicmp(className, L"Static") != 0) return TRUE;
        Box& seen = *reinterpret_cast<Box*>(box);
        // The type is a value in the low bits of the style and no single flag, so it is masked out
        // before it is compared.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        else
            seen.text += text;
        return TRUE;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        // At this point the box is about to be activated, so its title and controls exist already
        // and can be read.
        if (code == HCBT_ACTIVATE) {
            HWND window = reinterpret_cast<HWND>(wParam);
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            // Only dialogs of this thread count (the hook also sees windows of other programs that
            // the thread hands the activation to), each once: a box may be activated more than
            // once while it is up.
            if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId() ||
                wcscmp(className, L"#32770") != 0 ||
                std::find(windows_.begin(), windows_.end(), window) != windows_.end())
                return CallNextHookEx(nullptr, code, wParam, lParam);
            // Remembered before the box is read, so that a further activation of the same window
            // is passed on above and the box is kept once.
            windows_.push_back(window);
            Box box;
            wchar_t title[256] = {};
            GetWindowTextW(window, title, 256);
            box.title = title;
            EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&box));
            boxes_.push_back(box);
            // Posted and not sent, so that the box is closed by its own message loop after the
            // hook has returned. The command is the one that a click on OK would give.
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
        // Passes the call on and returns the next hook's answer, so the activation goes ahead.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline std::vector<Box> boxes_;
    static inline std::vector<HWND> windows_;
    HHOOK hook_ = nullptr;
};

// Follows each template through its three forms. The source has LF, the resource has CR LF, and
// the loaded text is wide with one more LF at the end: "End Sub\n" becomes "End Sub\r\n" and then
// L"End Sub\r\n\n".
TEST(ScriptResources, EachTemplateLoadsAsWideCrLfTextWithOneLineFeedMore) {
    LibraryOwner velmora = LoadVelmoraResources();
    ASSERT_TRUE(velmora) << "LoadLibraryEx error " << GetLastError();
    for (const TemplateFile& file : kTemplates) {
        const std::string source = TemplateSource(file);
        ASSERT_FALSE(source.empty()) << Narrow(file.name);
        EXPECT_EQ(std::string::npos, source.find('\r')) << Narrow(file.name) << " is kept with LF line ends";

        HRSRC resource = FindResourceW(velmora.get(), MAKEINTRESOURCEW(file.id), L"SCRIPT");
        ASSERT_TRUE(resource) << file.id;
        // A resource has no terminating null, so the length comes from SizeofResource.
        const std::string bytes(static_cast<const char*>(LockResource(LoadResource(velmora.get(), resource))),
                                SizeofResource(velmora.get(), resource));
        EXPECT_EQ(WithCrLf(source), bytes) << "resource " << file.id << " is the template with CR LF";

        // Stands before the load, so that an unexpected message box is answered and reported
        // instead of holding up the run.
        MessageBoxAnswerer answerer;
        EXPECT_EQ(Widen(WithCrLf(source)) + L"\n", LoadScriptResource(velmora.get(), file.id)) << file.id;
        EXPECT_TRUE(answerer.boxes().empty()) << file.id;
    }
}

// Covers both overloads of LoadScriptResource. A failed load must show exactly one box, with the
// given title, text and icon, and return empty text.
TEST(ScriptResources, AMissingResourceSaysSoAndGivesEmptyText) {
    LibraryOwner velmora = LoadVelmoraResources();
    ASSERT_TRUE(velmora) << "LoadLibraryEx error " << GetLastError();
    struct Case {
        const char* what;
        HMODULE module;
        WORD id;
    } cases[] = {
        {"an id Velmora.dll lacks", velmora.get(), 212},
        // The test program links the add-in's code but carries none of its resources.
        {"the code's own module", nullptr, IDR_SCRIPT_CONVERT},
    };
    for (const Case& c : cases) {
        // A new object for each case starts with no boxes, so the count below belongs to this case
        // alone.
        MessageBoxAnswerer answerer;
        ASSERT_TRUE(answerer.installed()) << GetLastError();
        // A null module in the table selects the overload without a module, which looks in the
        // module that holds the code.
        const std::wstring text = c.module ? LoadScriptResource(c.module, c.id) : LoadScriptResource(c.id);
        EXPECT_EQ(L"", text) << c.what;
        // Gathers what was shown, so that a wrong number of boxes can be explained in the failure
        // message.
        std::string seen;
        for (const auto& box : answerer.boxes())
            seen += " [" + Narrow(box.title) + ": " + Narrow(box.text) + "]";
        // An ASSERT, since the checks below read the first box.
        ASSERT_EQ(1u, answerer.boxes().size()) << c.what << seen;
        EXPECT_EQ(L"Velmora", answerer.boxes()[0].title) << c.what;
        EXPECT_EQ(L"Could not find Script resource!", answerer.boxes()[0].text) << c.what;
        // The handles can be compared because a system icon is shared: loading it again gives the
        // same handle.
        EXPECT_EQ(LoadIconW(nullptr, IDI_ERROR), answerer.boxes()[0].icon) << c.what << ": the error icon";
    }
}

// --- What the generator can fill ----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
    // The sources have LF alone, so no CR is left at the end of a line. The checks below count on
    // that when they compare whole lines or line ends.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Skips the indentation of spaces: for "    If x Then" the word starts at 4, the next space is at
// 6, and the result is "If". When no space follows, the count becomes very large and substr stops
// at the end of the line. A blank line gives an empty word.
std::string FirstWord(const std::string& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return line.substr(start, line.find(' ', start) - start);
}

// In Basic a space and an underscore at the end of a line carry the statement on to the next line.
bool Continued(const std::string& line) {
    return line.size() >= 2 && line.compare(line.size() - 2, 2, " _") == 0;
}

// A name in brackets or angle brackets found in a template, with where it stands.
struct Found {
    std::string name;
    std::size_t line;       // index into the lines
    bool inLiteral;         // wrapped by the quotes of one string literal
    bool inProcedure;       // between a Sub or Function line and its End
    std::string statement;  // the first word of the logical line that holds it
};

// Finds the names between `open` and `close` in the lines of a template and notes where each
// stands, so that the shape tests can tell whether the generator may fill it there. It reads line
// by line, so a name has to be closed on the line where it opens.
std::vector<Found> FindNames(const std::vector<std::string>& lines, char open, char close) {
    std::vector<Found> found;
    bool inProcedure = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string word = FirstWord(line);
        // Set before the line is searched and cleared after it, so the opening and the closing
        // line themselves count as part of the procedure.
        if (word == "Sub" || word == "Function") inProcedure = true;
        // Goes back over continued lines to the one where the statement begins, because a line in
        // the middle of a call says nothing about the kind of statement.
        std::size_t logical = i;
        while (logical > 0 && Continued(lines[logical - 1])) --logical;
        for (std::size_t p = line.find(open); p != std::string::npos; p = line.find(open, p + 1)) {
            const std::size_t end = line.find(close, p);
            if (end == std::string::npos) break;
            const std::string name = line.substr(p + 1, end - p - 1);
            // In Basic < is also an operator. In "a < b And c > d" the text between has spaces and
            // is skipped, and "<>" gives an empty name.
            if (open == '<' && (name.empty() || name.find_first_of(" \",") != std::string::npos)) continue;
            // An odd number of quotes before the name means that it stands inside a literal. In x
            // = "[OutputPath]" there is one quote before the bracket. Looking at the neighbouring
            // quotes alone would also accept a name that stands between two literals.
            const std::size_t quotesBefore = std::count(line.begin(), line.begin() + p, '"');
            const bool wrapped = p > 0 && line[p - 1] == '"' && end + 1 < line.size() && line[end + 1] == '"';
            found.push_back(
                {name, i, wrapped && quotesBefore % 2 == 1, inProcedure, FirstWord(lines[logical])});
        }
        if (line == "End Sub" || line == "End Function") inProcedure = false;
    }
    return found;
}

// A set, so a name that a template uses several times counts once, and the order in the template
// does not matter.
std::set<std::string> Names(const std::vector<Found>& found) {
    std::set<std::string> names;
    for (const Found& f : found) names.insert(f.name);
    return names;
}

// Turns the add-in's own value constants into plain names, so the expected sets follow a renamed
// constant.
std::set<std::string> Narrowed(std::initializer_list<TaskValueName> values) {
    std::set<std::string> names;
    for (const TaskValueName& value : values) names.insert(Narrow(value.name));
    return names;
}

using namespace taskvalue;

// Has to match the tokens in Convert.bas exactly. A token added to the template without its value
// here fails the shape test, and so does a value listed here that the template no longer uses.
const std::set<std::string> kConversionValues = Narrowed({
    kErrorLogPath,
    kOutputPath,
    kOutputPath2,
    kFileFormat,
    kOutputSheets,
    kFileSheets,
    kNamedSheet,
    kOutputConfs,
    kFileConfs,
    kNamedConf,
    kPart3DPDFThemePath,
    kPartThemeAndViewsChecks,
    kPartPrimaryViews,
    kAsm3DPDFThemePath,
    kAsmThemeAndViewsChecks,
    kAsmPrimaryViews,
    kSheetMetalExportAs,
    kSheetMetalOptions,
    kStepVersion,
    kEnableMapFile,
    kMapFilePath,
    // The per-format options.
    kPdfInColor,
    kPdfEmbedFonts,
    kPdfHighQuality,
    kPdfPrintHeaderFooter,
    kPdfUsePrinterLineWeights,
    kIgesExportSolidSurface,
    kIgesRepresentation,
    kIgesExportWireframe,
    kIgesCurveRepresentation,
    kIgesSystem,
    kIgesExportFreeCurves,
    kIgesExportSketchEntities,
    kIgesHighCurveAccuracy,
    kIgesComponentsIntoOneFile,
    kIgesFlattenAssemblyHierarchy,
    kAcisGeometry,
    kAcisVersion,
    kAcisOutputAsUnit,
    kStepGeometry,
    kParasolidVersion,
    kParasolidFlattenHierarchy,
    kVrmlOutputAsUnit,
    kVrmlSaveAssemblyAsOneFile,
    kStlOutputAs,
    kStlOutputAsUnit,
    kStlQuality,
    kStlDontTranslatePositive,
    kStlComponentsIntoOneFile,
    kStlCheckForInterferences,
    kTifImageType,
    kTifCompressionScheme,
    kVdrwOkayToMeasure,
    kVdrwAllowExportOfSTL,
    kVdrwSaveShadedData,
    kVdrwSaveBOM,
    kVdrwSaveMotionStudies,
    kVdrwSaveMotionStudiesToAllConfs,
    kVdrwRecalcMotionStudies,
    kVdrwSaveFileProperties,
    kVdrwSaveFilePropforeachComponent,
    kVdrwIncludeLayersNotToPrint,
    kDxfVersion,
    kDxfFont,
    kDxfLineStyle,
    kDxfEnableEndpointMerging,
    kDxfHighQuality,
    kDxfEndPointMerging,
    kDxfSplinesExport,
});

// The same for Print.bas: the two lists have to agree in both directions.
const std::set<std::string> kPrintValues = Narrowed({
    kErrorLogPath,       kPrinterSelectionType, kPrinterName, kPaperSizeA,       kPaperSizeB,
    kPaperSizeC,         kPaperSizeD,           kPaperSizeE,  kPaperSizeA0,      kPaperSizeA1,
    kPaperSizeA2,        kPaperSizeA3,          kPaperSizeA4, kPaperSizeDefault, kDefaultPaperSize,
    kDefaultOrientation, kUseDrawingInfo,       kScaleFit,    kScaleValue,       kMarginType,
    kMarginTop,          kMarginBottom,         kMarginLeft,  kMarginRight,      kHeaderType,
    kHeaderLeft,         kHeaderCenter,         kHeaderRight, kFooterType,       kFooterLeft,
    kFooterCenter,       kFooterRight,          kCopyCount,
});

// What one template is expected to hold: task values in square brackets, and placeholders in angle
// brackets.
struct TemplateShape {
    TemplateFile file;
    std::set<std::string> taskValues;
    std::set<std::string> placeholders;  // filled by the generator and by the macro itself
};

// Copies from kTemplates and the value sets, which must therefore stand above it: objects in one
// source file are initialised in the order of their definition. The empty template must hold no
// names at all.
const TemplateShape kShapes[] = {
    {kTemplates[0],
     kConversionValues,
     {"Filepath", "VaultPath", "TaskInstanceGuid", "VarReplacerScript", "Supported_2017FH",
      "Supported_2018FH", "Filename", "Extension", "Configuration"}},
    {kTemplates[1], kPrintValues, {"Filepath", "SelCfgOrSheet", "VaultPath", "TaskInstanceGuid"}},
    {kTemplates[2], {}, {}},
};

// Statements that the generator can put a long value's building lines in front of.
bool HoistableBefore(const std::string& statement) {
    // A line put before one of these would land in the wrong place. Before ElseIf, for example, it
    // would belong to the branch above and run only when that branch is taken.
    static const std::set<std::string> notThere = {"Case", "ElseIf", "Else",  "End", "Loop",
                                                   "Next", "Dim",    "Const", "Sub", "Function"};
    return !notThere.count(statement);
}

// Compares the tokens of each template with the expected set and then checks the place of each
// one. A value is filled in as text, so its token has to be the whole of a literal, inside a
// procedure, in a statement that can have lines put before it.
TEST(TemplateShapes, TokensAreKnownTaskValuesInsideStringLiterals) {
    for (const TemplateShape& shape : kShapes) {
        const std::string source = TemplateSource(shape.file);
        const std::vector<std::string> lines = Lines(source);
        const std::string name = Narrow(shape.file.name);
        EXPECT_EQ("Option Explicit", lines[0]) << name;
        EXPECT_NE(std::string::npos, source.find("\nSub main()\n")) << name;
        EXPECT_EQ(std::string::npos, source.find_first_of("{}")) << name << ": braces are variable tokens";

        const std::vector<Found> tokens = FindNames(lines, '[', ']');
        EXPECT_EQ(shape.taskValues, Names(tokens)) << name;
        for (const Found& token : tokens) {
            EXPECT_TRUE(token.inLiteral && token.inProcedure && HoistableBefore(token.statement))
                << name << " line " << token.line + 1 << ": " << lines[token.line];
        }
        // The same rule that the generated macros have to keep: an odd number of quotes would mean
        // a literal left open on its line.
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(0, std::count(lines[i].begin(), lines[i].end(), '"') % 2) << name << " line " << i + 1;
    }
}

TEST(TemplateShapes, PlaceholdersAreOnesTheGeneratorOrTheMacroFills) {
    // Texts stand in literals; the GUID joins a literal; the version flags are code; the variable
    // script is lines of its own.
    const std::set<std::string> inLiteral = {"Filepath", "VaultPath", "SelCfgOrSheet", "TaskInstanceGuid",
                                             "Filename", "Extension", "Configuration"};
    // The names are compared as sets first; then each occurrence is checked by the rule for its
    // kind.
    for (const TemplateShape& shape : kShapes) {
        const std::vector<std::string> lines = Lines(TemplateSource(shape.file));
        const std::string name = Narrow(shape.file.name);
        const std::vector<Found> placeholders = FindNames(lines, '<', '>');
        EXPECT_EQ(shape.placeholders, Names(placeholders)) << name;
        for (const Found& placeholder : placeholders) {
            const std::string& line = lines[placeholder.line];
            EXPECT_TRUE(placeholder.inProcedure) << name << " line " << placeholder.line + 1;
            if (placeholder.name == "TaskInstanceGuid") {
                // The name is followed by ".log" and not by a quote, so FindNames does not report
                // it as wrapped. The whole literal is looked for instead.
                EXPECT_NE(std::string::npos, line.find("\"<TaskInstanceGuid>.log\"")) << line;
            } else if (inLiteral.count(placeholder.name)) {
                EXPECT_TRUE(placeholder.inLiteral && HoistableBefore(placeholder.statement))
                    << name << ": " << line;
            } else if (placeholder.name == "VarReplacerScript") {
                // The whole line is compared, so nothing else may share it with the script that
                // takes its place.
                EXPECT_EQ("    <VarReplacerScript>", line);
            } else {
                // What is left are the version flags. They are filled in as code, so quotes around
                // them would turn them into text.
                EXPECT_FALSE(placeholder.inLiteral) << name << ": " << line;
            }
        }
    }
}

}  // namespace
