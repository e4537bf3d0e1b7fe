// From the setup to the run's macro: the format chosen on the conversion settings page of a new
// task, the save that stores the defaults of every option key, and the conversion macro that the
// run builds from those stored values.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MacroGenerator.h"
#include "ModalScript.h"
#include "ScriptPageDlg.h"
#include "TaskValues.h"
#include "conversion_fixture.h"
#include "resource.h"

namespace conversiontest {
namespace {

// These helpers fix the variant type as well as the value, because SameValue rejects a stored
// value of another type: a number 0 does not pass for False.
_variant_t I4(long value) { return _variant_t(value, VT_I4); }
_variant_t Bool(bool value) { return _variant_t(value); }
_variant_t R8(double value) { return _variant_t(value); }
_variant_t Text(const wchar_t* value) { return _variant_t(value); }

// One expectation for both ends of the path: the stored variant is compared by type and value
// after the save, and the macro text is looked for in the generated macro.
struct OptionDefault {
    const wchar_t* key;
    _variant_t stored;     // as a new task's first save stores it
    const wchar_t* macro;  // its text in the macro, or null when the template does not read it
};
using OptionDefaults = std::vector<OptionDefault>;

// The option keys of each format with the defaults of its option dialog.
const std::map<long, OptionDefaults>& DefaultsByFormat() {
    // Built once, on the first call, and kept for the whole run, so the returned reference and the
    // references that the tests take into it stay valid.
    static const std::map<long, OptionDefaults> table = [] {
        const OptionDefaults acis = {{L"AcisGeometry", I4(0), L"0"},
                                     {L"AcisOutputAsUnit", I4(0), L"0"},
                                     {L"AcisVersion", I4(24), L"24"}};
        // Boolean options appear in the macro as the words True and False, while numbers appear as
        // plain digits.
        const OptionDefaults pdf = {{L"PdfInColor", Bool(true), L"True"},
                                    {L"PdfEmbedFonts", Bool(true), L"True"},
                                    {L"PdfHighQuality", Bool(false), L"False"},
                                    {L"PdfPrintHeaderFooter", Bool(false), L"False"},
                                    {L"PdfUsePrinterLineWeights", Bool(true), L"True"}};
        const OptionDefaults tifPsd = {{L"TifImageType", I4(1), L"1"},
                                       {L"TifCompressionScheme", I4(0), L"0"}};
        // The sheet-metal check values reach the macro only through their mask.
        const OptionDefaults dxfDwg = {{L"SheetMetalGeometry", I4(1), nullptr},
                                       {L"SheetMetalHiddenEdges", I4(1), nullptr},
                                       {L"SheetMetalBendLines", I4(1), nullptr},
                                       {L"SheetMetalSketches", I4(1), nullptr},
                                       {L"SheetMetalMergeCoplanar", I4(0), nullptr},
                                       {L"SheetMetalLibraryFeatures", I4(1), nullptr},
                                       {L"SheetMetalFormingTools", I4(1), nullptr},
                                       {L"SheetMetalBoundingBox", I4(1), nullptr},
                                       {L"SheetMetalOptions", I4(2175), L"2175"},
                                       {L"SheetMetalExportAs", I4(0), L"0"},
                                       {L"EnableMapFile", I4(0), L"0"},
                                       {L"MapFilePath", Text(L""), L""},
                                       {L"Dxf_Version", I4(3), L"3"},
                                       {L"Dxf_Font", I4(0), L"0"},
                                       {L"Dxf_Line_Style", I4(0), L"0"},
                                       {L"Dxf_Enable_Endpoint_Merging", Bool(false), L"False"},
                                       {L"Dxf_High_Quality", Bool(false), L"False"},
                                       {L"Dxf_End_Point_Merging", Text(L""), L""},
                                       {L"Dxf_Splines_Export", I4(0), L"0"}};
        const OptionDefaults vistral = {{L"VdrwOkayToMeasure", Bool(false), L"False"},
                                        {L"VdrwAllowExportOfSTL", Bool(false), L"False"},
                                        {L"VdrwSaveShadedData", Bool(true), L"True"},
                                        {L"VdrwSaveBOM", Bool(true), L"True"},
                                        {L"VdrwSaveMotionStudies", Bool(true), L"True"},
                                        {L"VdrwSaveMotionStudiesToAllConfs", Bool(false), L"False"},
                                        {L"VdrwRecalcMotionStudies", Bool(true), L"True"},
                                        {L"VdrwSaveFileProperties", Bool(true), L"True"},
                                        {L"VdrwSaveFilePropforeachComponent", Bool(true), L"True"},
                                        {L"VdrwIncludeLayersNotToPrint", Bool(false), L"False"}};
        const OptionDefaults iges = {{L"IgesExportSolidSurface", Bool(true), L"True"},
                                     {L"IgesRepresentation", I4(0), L"0"},
                                     {L"IgesExportWireframe", Bool(false), L"False"},
                                     {L"IgesCurveRepresentation", I4(0), L"0"},
                                     {L"IgesSystem", I4(0), L"0"},
                                     {L"IgesExportFreeCurves", Bool(true), L"True"},
                                     {L"IgesExportSketchEntities", Bool(false), L"False"},
                                     {L"IgesHighCurveAccuracy", Bool(true), L"True"},
                                     {L"IgesComponentsIntoOneFile", Bool(true), L"True"},
                                     {L"IgesFlattenAssemblyHierarchy", Bool(true), L"True"}};
        const OptionDefaults parasolid = {{L"ParasolidFlattenHierarchy", Bool(false), L"False"},
                                          {L"ParasolidVersion", I4(33), L"33"}};
        const OptionDefaults step = {{L"StepGeometry", I4(0), L"0"}, {L"StepVersion", I4(203), L"203"}};
        // The run, not the macro, reads the custom tolerances.
        const OptionDefaults stl = {{L"StlOutputAs", Bool(true), L"True"},
                                    {L"StlOutputAsUnit", I4(0), L"0"},
                                    {L"StlQuality", I4(1), L"1"},
                                    {L"StlDontTranslatePositive", Bool(false), L"False"},
                                    {L"StlComponentsIntoOneFile", Bool(false), L"False"},
                                    {L"StlCheckForInterferences", Bool(false), L"False"},
                                    {L"StlCustomDeviation", R8(100.0), nullptr},
                                    {L"StlCustomAngle", R8(5.0), nullptr}};
        const OptionDefaults vrml = {{L"VrmlOutputAsUnit", I4(0), L"0"},
                                     {L"VrmlSaveAssemblyAsOneFile", Bool(false), L"False"}};
        // Formats with the same options share one table: 6 and 20, 8 and 9, 10 and 23, 16 and 17.
        // A change to a shared table therefore changes what is expected of both formats.
        return std::map<long, OptionDefaults>{{3, acis},       {5, pdf},      {6, tifPsd}, {8, dxfDwg},
                                              {9, dxfDwg},     {10, vistral}, {13, iges},  {16, parasolid},
                                              {17, parasolid}, {18, step},    {19, stl},   {20, tifPsd},
                                              {22, vrml},      {23, vistral}};
    }();
    return table;
}

// The closing bracket is part of the search text, so that a key which begins another key is not
// mistaken for it: [StlOutputAs] does not match inside [StlOutputAsUnit].
std::wstring Token(const wchar_t* key) { return L"[" + std::wstring(key) + L"]"; }

// The text is copied into the returned string before the temporary that GetString points into is
// destroyed.
std::wstring ConversionTemplate() { return LoadScriptResource(UINT{IDR_SCRIPT_CONVERT}).GetString(); }

// The template's lines that hold `token`, without their line ends.
std::vector<std::wstring> LinesWith(const std::wstring& text, const std::wstring& token) {
    std::vector<std::wstring> lines;
    // With the text "a", CR, LF, "b" the first pass finds the line feed at 2, drops the CR and
    // looks at "a"; the next starts at 3, finds no line feed and takes the end of the text, 4. The
    // start then becomes 5, past the end, and the loop stops.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.find(token) != std::wstring::npos) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The type is compared first, so an empty variant does not pass for a zero. Doubles may differ by
// less than 1e-9; everything else must be equal for VarCmp. The casts are there because VarCmp
// takes non-const pointers.
bool SameValue(const _variant_t& stored, const _variant_t& expected) {
    if (stored.vt != expected.vt) return false;
    if (expected.vt == VT_R8) return std::abs(stored.dblVal - expected.dblVal) < 1e-9;
    return VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(&stored)),
                  const_cast<VARIANT*>(static_cast<const VARIANT*>(&expected)), 0, 0) == VARCMP_EQ;
}

// The parameter is the number of the output format, which is also the key into DefaultsByFormat.
class OptionsMacroTest : public ConversionPageTest, public testing::WithParamInterface<long> {
  protected:
    // The stored task values copied into a task instance, and the macro the run makes of them
    // with the built-in conversion template.
    std::wstring RunMacro(const std::wstring& templateText) {
        // Setup and run work on different task objects, so the values are carried over by hand.
        // Call this after the page has saved, or the macro is built without the options.
        for (const auto& [name, value] : TaskState().Values()) SeedLaunch(name.c_str(), value);
        SeedLaunch(L"__script", _variant_t(templateText.c_str()));
        const ComPtr<IVdxTaskInstance> instance(TaskOf(true));
        MacroSourceFile file;
        file.path = VaultRoot() + L"\\Parts\\bracket.fhdprt";
        file.folderId = 1;
        file.version = 1;
        MacroGenerator generator;
        std::wstring macro;
        // A raised COM error is reported with its HRESULT and leaves the macro empty, which the
        // caller's check for an empty macro then turns into the end of the test.
        try {
            generator.Init(Vault(), instance, templateText);
            generator.SetFile(file);
            const _bstr_t text = generator.Generate(2018, 36525.5);
            // Copied here because the _bstr_t ends with the try block.
            macro.assign(static_cast<const wchar_t*>(text), text.length());
        } catch (const _com_error& error) {
            ADD_FAILURE() << "the macro generator raised " << setuptest::Hex(error.Error());
        }
        return macro;
    }
};

TEST_P(OptionsMacroTest, TheFirstSaveStoresTheDefaultsThatTheMacroPassesOn) {
    const long format = GetParam();
    const OptionDefaults& defaults = DefaultsByFormat().at(format);
    // Seeded before Open, which loads the page. No option key is seeded, so the option values
    // checked below come from the save itself.
    Seed(L"__type", I4(1));
    Open(false);
    ChooseFormat(format);
    // ChooseFormat only records a failure when the format is not in the list and then returns;
    // this check stops the test before a save under another format.
    ASSERT_EQ(format, Page().SelectedFormat());
    // No message box is entered in the script, as this save should not ask the user anything.
    mfctest::ModalScript script;
    ASSERT_EQ(S_OK, Page().SaveSettings(Task()));
    EXPECT_TRUE(script.Verify());
    for (const OptionDefault& option : defaults) {
        // A missing value fails the first half of the condition, so the optional is not
        // dereferenced when empty.
        const std::optional<_variant_t> stored = Value(option.key);
        EXPECT_TRUE(stored && SameValue(*stored, option.stored))
            << setuptest::Narrow(option.key) << ": stored " << setuptest::Describe(stored) << ", expected "
            << setuptest::Describe(option.stored);
    }

    const std::wstring templateText = ConversionTemplate();
    ASSERT_FALSE(templateText.empty());
    const std::wstring macro = RunMacro(templateText);
    ASSERT_FALSE(macro.empty());
    for (const OptionDefault& option : defaults) {
        SCOPED_TRACE(setuptest::Narrow(option.key));
        const std::wstring token = Token(option.key);
        const std::vector<std::wstring> lines = LinesWith(templateText, token);
        // Holds both ways: an option with a macro text must occur in the template, and one marked
        // null must not. When the template starts or stops reading an option, its table entry has
        // to follow.
        EXPECT_EQ(option.macro != nullptr, !lines.empty()) << "the template reads it or not";
        // Each line is taken by value because it is turned into the expected macro line: for
        // format 18 a line with [StepVersion] must appear in the macro with 203 in its place. Only
        // the first occurrence of this one token is replaced, so the check relies on template
        // lines that hold a single token.
        for (std::wstring line : lines) {
            line.replace(line.find(token), token.size(), option.macro ? option.macro : L"");
            EXPECT_NE(std::wstring::npos, macro.find(line)) << setuptest::Narrow(line);
        }
    }
    // Looks for the keys of all formats, not just the chosen one, since the one template holds the
    // tokens of them all and a token left in the macro would be read as literal text.
    for (const auto& [other, options] : DefaultsByFormat())
        for (const OptionDefault& option : options)
            EXPECT_EQ(std::wstring::npos, macro.find(Token(option.key)))
                << setuptest::Narrow(option.key) << " left";
}

// These numbers repeat the keys of DefaultsByFormat. A format added only here makes at() throw,
// and one added only to the table gets no test of its own.
INSTANTIATE_TEST_SUITE_P(OptionFormats, OptionsMacroTest,
                         testing::Values(3L, 5L, 6L, 8L, 9L, 10L, 13L, 16L, 17L, 18L, 19L, 20L, 22L, 23L),
                         [](const testing::TestParamInfo<long>& info) {
                             // Test names may hold only letters, digits and underscores, so format
                             // 18 becomes Format18.
                             return "Format" + std::to_string(info.param);
                         });

// Every task value that the conversion template reads in square brackets is a value of the
// conversion pages or an option key of the table: an option that no dialog writes would reach
// the CAD application as an empty text.
TEST_F(ConversionPageTest, TheConversionTemplateReadsNoOptionThatNoDialogWrites) {
    namespace tv = taskvalue;
    // Collects the allowed names from two sources: the page values listed here and the option keys
    // of every format. A new page value that the template reads must be added to the list.
    std::set<std::wstring> known;
    for (const TaskValueName& value :
         {tv::kFileFormat, tv::kOutputPath, tv::kOutputPath2, tv::kErrorLogPath, tv::kOutputConfs,
          tv::kNamedConf, tv::kFileConfs, tv::kOutputSheets, tv::kNamedSheet, tv::kFileSheets,
          tv::kAsm3DPDFThemePath, tv::kPart3DPDFThemePath, tv::kAsmThemeAndViewsChecks,
          tv::kPartThemeAndViewsChecks, tv::kAsmPrimaryViews, tv::kPartPrimaryViews})
        known.insert(value.name);
    for (const auto& [format, options] : DefaultsByFormat())
        for (const OptionDefault& option : options) known.insert(option.key);
    const std::wstring templateText = ConversionTemplate();
    std::size_t tokens = 0;
    // Every opening bracket in the template counts as the start of a token, so a bracket used for
    // anything else would fail the test as an unknown name.
    for (std::size_t open = templateText.find(L'['); open != std::wstring::npos;
         open = templateText.find(L'[', open + 1)) {
        const std::size_t close = templateText.find(L']', open);
        // Must stop the test, as the name's length below is computed from this position.
        ASSERT_NE(std::wstring::npos, close);
        // For [StepVersion] with the opening bracket at 0, the closing one is at 12 and the length
        // is 12 - 0 - 1 = 11, the name without its brackets.
        const std::wstring name = templateText.substr(open + 1, close - open - 1);
        EXPECT_TRUE(known.count(name)) << setuptest::Narrow(name) << " is no value that the setup writes";
        ++tokens;
    }
    // Keeps the test from passing on an empty or wrong template, where the loop would find nothing
    // to check. Occurrences are counted, not distinct names, and at least 51 are needed.
    EXPECT_LT(50u, tokens);
}

}  // namespace
}  // namespace conversiontest
