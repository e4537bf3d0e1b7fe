// Document files, the files that saves and prints write, and the start command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DocumentFile.h"
#include "OutputFiles.h"

namespace {

using ferncad::DocumentModel;
using Names = std::vector<std::wstring>;

// Parses a text that must be valid and fails the calling test with the parser's problem if it is
// not. The file name matters when the text has no name key, since the model's name then comes from
// it.
DocumentModel Parsed(const std::wstring& text, const std::wstring& fileName = L"Bracket.fcpart") {
    DocumentModel model;
    std::wstring problem;
    EXPECT_TRUE(ferncad::ParseDocument(text, fileName, model, problem))
        << std::string(problem.begin(), problem.end());
    return model;
}

TEST(DocumentFile, ReadsEveryKeyOfAPart) {
    // The text also holds a comment, CRLF line ends, blank lines and a space before a comma; the
    // item "Flat-Pattern1 " must come out trimmed.
    DocumentModel part = Parsed(
        L"# Bracket\r\ntype: part\r\nname: Bracket-A\r\nconfigurations: Default, Large\r\n"
        L"flat-patterns: Flat-Pattern1 , Flat-Pattern2\r\nviews: Front, Top\r\n\r\n");
    EXPECT_EQ(1, part.type);
    EXPECT_EQ(L"Bracket-A", part.name);
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // comma into two macro arguments.
    EXPECT_EQ((Names{L"Default", L"Large"}), part.configurations);
    EXPECT_EQ((Names{L"Flat-Pattern1", L"Flat-Pattern2"}), part.flatPatterns);
    EXPECT_EQ((Names{L"Front", L"Top"}), part.views);
}

// A view-text line finds its view by name, whatever its sheet, and lines for one view add up in
// order. "Front, Rev B, Rev A" gives the text Rev B that displays Rev A; with no third item a text
// displays itself.
TEST(DocumentFile, ReadsTheDrawingViewsOfEverySheetWithTheirTexts) {
    DocumentModel drawing = Parsed(
        L"type: drawing\nsheets: Sheet1, Sheet2\ndrawing-view: Sheet1, Front\ndrawing-view: Sheet2, Detail\n"
        L"view-text: Front, Rev B, Rev A\nview-text: Front, Bracket\nview-text: Detail, Scale 2:1, \n",
        L"Bracket.fcdrawing");
    // The count is asserted first, as indexing a shorter vector would be undefined. The texts are
    // guarded in the same way.
    ASSERT_EQ(2u, drawing.drawingViews.size());
    EXPECT_EQ(L"Sheet1", drawing.drawingViews[0].sheet);
    EXPECT_EQ(L"Front", drawing.drawingViews[0].name);
    ASSERT_EQ(2u, drawing.drawingViews[0].texts.size());
    EXPECT_EQ(L"Rev B", drawing.drawingViews[0].texts[0].text);
    EXPECT_EQ(L"Rev A", drawing.drawingViews[0].texts[0].displayed);
    EXPECT_EQ(L"Bracket", drawing.drawingViews[0].texts[1].displayed) << "displays its text by default";
    EXPECT_EQ(L"Sheet2", drawing.drawingViews[1].sheet);
    ASSERT_EQ(1u, drawing.drawingViews[1].texts.size());
    EXPECT_EQ(L"Scale 2:1", drawing.drawingViews[1].texts[0].displayed) << "an empty third item is no item";
}

TEST(DocumentFile, FillsWhatAFileLeavesOut) {
    // Parts and assemblies get the configuration Default and no sheet, while drawings get Sheet1
    // and no configuration. A list in the text replaces the default: "Cover, Detail" leaves no
    // Sheet1.
    const struct {
        const wchar_t* text;
        long type;
        Names configurations, sheets;
    } cases[] = {
        {L"type: part", 1, {L"Default"}, {}},
        {L"TYPE: Assembly\ncomponents: Plate.fcpart, Screw.fcpart", 2, {L"Default"}, {}},
        {L"type: drawing", 3, {}, {L"Sheet1"}},
        {L"type: drawing\nsheets: Cover, Detail", 3, {}, {L"Cover", L"Detail"}},
    };
    for (const auto& c : cases) {
        // Only the last extension is cut from the file name, so "Plate.v2.fcdoc" names the
        // document Plate.v2.
        DocumentModel model = Parsed(c.text, L"Plate.v2.fcdoc");
        EXPECT_EQ(c.type, model.type);
        EXPECT_EQ(L"Plate.v2", model.name);
        EXPECT_EQ(c.configurations, model.configurations);
        EXPECT_EQ(c.sheets, model.sheets);
        EXPECT_EQ(Names{L"Front"}, model.views);
    }
}

TEST(DocumentFile, ReadsWhatTheMacrosAskOfADocument) {
    DocumentModel assembly = Parsed(L"type: assembly\nversion: 33.1\nvirtual-components: In^Frame.fcpart\n"
                                    L"3d-views: Detail, Exploded\n");
    EXPECT_EQ(L"33.1", assembly.version);
    EXPECT_EQ(Names{L"In^Frame.fcpart"}, assembly.virtualComponents);
    EXPECT_EQ((Names{L"Detail", L"Exploded"}), assembly.threeDViews);
    // The items of sheet-paper are the sheet, the paper code, the width and the height. Sheet A
    // has no such line, so it shows the default paper.
    DocumentModel drawing = Parsed(L"type: drawing\nsheets: A, B\nole-objects: yes\nsheet-paper: B, 8, 0.42, 0.297");
    EXPECT_TRUE(drawing.oleObjects);
    EXPECT_EQ(8, ferncad::PaperOf(drawing, L"b").code) << "sheet names ignore case";
    EXPECT_EQ(0.42, ferncad::PaperOf(drawing, L"B").width);
    EXPECT_EQ(6, ferncad::PaperOf(drawing, L"A").code) << "an A4 by default";

    // The major number decides before the minor one, so 31.9 is not newer than 32.3 although 9 is
    // above 3. An equal version is not newer, and neither is an empty one.
    const struct {
        const wchar_t* version;
        bool newer;
    } versions[] = {{L"33.0", true}, {L"32.4", true}, {L"32.3", false}, {L"31.9", false}, {L"", false}};
    for (const auto& v : versions)
        EXPECT_EQ(v.newer, ferncad::IsNewerVersion(v.version, L"32.3")) << std::string(v.version, v.version + wcslen(v.version));
}

TEST(DocumentFile, RefusesTextsThatAreNoDocument) {
    // Lines count from 1, and a fault within a line is reported with its number. A missing type
    // shows only once the whole text is read, so it has no line. For sheet-paper, both a paper
    // code that is no number (A4) and a line without its sizes are refused.
    const struct {
        const wchar_t* text;
        const wchar_t* problem;
    } cases[] = {
        {L"name: Bracket", L"no type"},
        {L"type: sketch", L"line 1"},
        {L"type: part\ncolour: red", L"line 2"},
        {L"type: part\njust words", L"line 2"},
        {L"type: drawing\ndrawing-view: Front", L"line 2"},
        {L"type: drawing\nview-text: Front, Rev B", L"line 2"},  // no such drawing view
        {L"type: drawing\ndrawing-view: Sheet1, Front\nview-text: Front, a, b, c", L"line 3"},
        {L"type: drawing\nole-objects: maybe", L"line 2"},
        {L"type: drawing\nsheet-paper: Sheet1, A4, 0.297, 0.21", L"line 2"},
        {L"type: drawing\nsheet-paper: Sheet1, 6", L"line 2"},
        {L"", L"no type"},
    };
    for (const auto& c : cases) {
        DocumentModel model;
        std::wstring problem;
        EXPECT_FALSE(ferncad::ParseDocument(c.text, L"x.fcpart", model, problem)) << c.problem;
        // Only a part of the message is looked for, so its other wording can change without
        // breaking the test.
        EXPECT_NE(std::wstring::npos, problem.find(c.problem)) << std::string(problem.begin(), problem.end());
    }
}

TEST(DocumentFile, ReadingAMissingFileGivesItsError) {
    DocumentModel model;
    std::wstring problem;
    HRESULT hr = ferncad::ReadDocumentFile(L"C:\\no such folder\\x.fcpart", model, problem);
    // The folder is missing as well as the file, and either Win32 error is accepted as long as it
    // comes back wrapped as an HRESULT.
    EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) ||
                hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        << std::hex << hr;
}

TEST(OutputFiles, AnExportSaysWhatWasWrittenAndWithWhichSettings) {
    DocumentModel part = Parsed(L"type: part\nconfigurations: Large, Default");
    // The angle is held as text, so it reaches the description with the same digits and no
    // rounding. The tessellation number is a plain number.
    ferncad::StlSettings stl{60, std::wstring(L"0.26179939")};
    // The part lists Large before Default, and the description names Large: the first
    // configuration counts, not the one called Default. The name Bracket comes from the file name
    // that Parsed passes by default.
    EXPECT_EQ(
        L"exported: C:\\Out\\Bracket.stl\nsource: C:\\W\\Bracket.fcpart\nname: Bracket\ntype: part\n"
        L"configuration: Large\nformat: STL\nstl-tessellation-number: 60\nstl-angle-tolerance: 0.26179939\n",
        ferncad::DescribeExport(part, L"C:\\W\\Bracket.fcpart", L"C:\\Out\\Bracket.stl", L"", stl));
    DocumentModel drawing = Parsed(L"type: drawing\nsheets: Cover", L"Bracket.fcdrawing");
    // A drawing is described by its sheet where a part has its configuration, and without STL
    // settings the two stl lines are left out.
    EXPECT_EQ(
        L"exported: C:\\Out\\Bracket.pdf\nsource: C:\\W\\Bracket.fcdrawing\nname: Bracket\ntype: drawing\n"
        L"sheet: Cover\nformat: PDF\n",
        ferncad::DescribeExport(drawing, L"C:\\W\\Bracket.fcdrawing", L"C:\\Out\\Bracket.pdf", L"",
                                std::nullopt));
    // The view line shows Front although the text names no views, because the parser fills that
    // in.
    EXPECT_EQ(
        L"printed: C:\\W\\Bracket.fcdrawing\nname: Bracket\ntype: drawing\nsheet: Cover\nprinter: Fernhold "
        L"PDF\n"
        L"view: Front\n",
        ferncad::DescribePrint(drawing, L"C:\\W\\Bracket.fcdrawing", L"Fernhold PDF"));
}

// The feature and " - " go in front of the file name, while the folder and extension stay:
// "Bracket.dxf" becomes "Flat-Pattern1 - Bracket.dxf". A path without a folder gets none added.
TEST(OutputFiles, AFlatPatternFileIsNamedAfterItsFeature) {
    EXPECT_EQ(L"C:\\Out\\Flat-Pattern1 - Bracket.dxf",
              ferncad::FlatPatternFileName(L"C:\\Out\\Bracket.dxf", L"Flat-Pattern1"));
    EXPECT_EQ(L"Flat-Pattern2 - Bracket.dwg", ferncad::FlatPatternFileName(L"Bracket.dwg", L"Flat-Pattern2"));
}

TEST(CommandLine, TellsTheModeTheConnectedFormAndHowItWasStarted) {
    using ferncad::StartMode;
    // The letter after the slash gives the mode even with more letters joined to it, as in /BQdv
    // and /RQdv. The quote opened after -object is never closed in those lines, and they must
    // still parse. In the last case -RegisterDelay and -Revision must neither ask for registration
    // nor change the mode that /B sets.
    const struct {
        const wchar_t* commandLine;
        StartMode mode;
        bool connected, embedding, registers, unregisters;
    } cases[] = {
        {L"\"C:\\F\\FERNCAD.EXE\" /B", StartMode::Background, false, false, false, false},
        {L"\"C:\\F\\FERNCAD.EXE\" /R", StartMode::Regression, false, false, false, false},
        {L"C:\\F\\FERNCAD.EXE", StartMode::Interactive, false, false, false, false},
        {L"\"C:\\F\\FERNCAD.EXE\" /BQdv -object \"-Url=https://s --AppName=\\\"FHXCFHK_AP\\\" -tenant=T",
         StartMode::Background, true, false, false, false},
        {L"\"C:\\F\\FERNCAD.EXE\" /RQdv -object \"-Url=x", StartMode::Regression, true, false, false, false},
        {L"FERNCAD.EXE -Embedding", StartMode::Interactive, false, true, false, false},
        {L"FERNCAD.EXE /regserver", StartMode::Interactive, false, false, true, false},
        {L"FERNCAD.EXE /unregserver", StartMode::Interactive, false, false, false, true},
        {L"FERNCAD.EXE /B -RegisterDelay=500 -Revision=31.2", StartMode::Background, false, false, false,
         false},
    };
    for (const auto& c : cases) {
        ferncad::StartOptions options = ferncad::ParseCommandLine(c.commandLine);
        // Narrowed one character at a time for the failure message, which is enough because the
        // command lines are plain ASCII.
        std::string line(c.commandLine, c.commandLine + wcslen(c.commandLine));
        EXPECT_EQ(c.mode, options.mode) << line;
        EXPECT_EQ(c.connected, options.connected) << line;
        EXPECT_EQ(c.embedding, options.embedding) << line;
        EXPECT_EQ(c.registers, options.registerServer) << line;
        EXPECT_EQ(c.unregisters, options.unregisterServer) << line;
    }
}

}  // namespace
