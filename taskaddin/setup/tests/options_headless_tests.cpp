// The options written without a window at every save of the conversion settings page: the
// defaults of a new task, stored values over the defaults, and what a failed read or write leaves.
#include <vector>

#include "ConvOpDWG_DXFDlg.h"
#include "ConvOpFormatDlgs.h"
#include "ConvOpSTLDlg.h"
#include "TaskText.h"
#include "options_fixture.h"

namespace optionstest {
namespace {

// The formats of the page's save, in its order, but DXF and DWG.
constexpr long kSaveOrder[] = {5, 10, 22, 3, 16, 17, 13, 18, 19, 20, 6, 23};

// The value carries its VARIANT type along with its content, so a row states both what an option
// holds and how it is typed.
struct StoredCase {
    const wchar_t* key;
    _variant_t value;
};

// One row for each key that the saves of kSaveOrder leave in the task, 44 in all. Formats that
// share a dialog, such as 16 and 17, share their keys, so a key is listed once. A new option needs
// a row here, because the first-save test compares the number of rows with the number of stored
// values.
std::vector<StoredCase> NewTaskDefaults() {
    return {
        {L"AcisGeometry", I4(0)},
        {L"AcisOutputAsUnit", I4(0)},
        {L"AcisVersion", I4(24)},
        {L"VdrwOkayToMeasure", Bool(false)},
        {L"VdrwAllowExportOfSTL", Bool(false)},
        {L"VdrwSaveShadedData", Bool(true)},
        {L"VdrwSaveBOM", Bool(true)},
        {L"VdrwSaveMotionStudies", Bool(true)},
        {L"VdrwSaveMotionStudiesToAllConfs", Bool(false)},
        {L"VdrwRecalcMotionStudies", Bool(true)},
        {L"VdrwSaveFileProperties", Bool(true)},
        {L"VdrwSaveFilePropforeachComponent", Bool(true)},
        {L"VdrwIncludeLayersNotToPrint", Bool(false)},
        {L"IgesExportSolidSurface", Bool(true)},
        {L"IgesRepresentation", I4(0)},
        {L"IgesExportWireframe", Bool(false)},
        {L"IgesCurveRepresentation", I4(0)},
        {L"IgesSystem", I4(0)},
        {L"IgesExportFreeCurves", Bool(true)},
        {L"IgesExportSketchEntities", Bool(false)},
        {L"IgesHighCurveAccuracy", Bool(true)},
        {L"IgesComponentsIntoOneFile", Bool(true)},
        {L"IgesFlattenAssemblyHierarchy", Bool(true)},
        {L"ParasolidFlattenHierarchy", Bool(false)},
        {L"ParasolidVersion", I4(33)},
        {L"PdfInColor", Bool(true)},
        {L"PdfEmbedFonts", Bool(true)},
        {L"PdfHighQuality", Bool(false)},
        {L"PdfPrintHeaderFooter", Bool(false)},
        {L"PdfUsePrinterLineWeights", Bool(true)},
        {L"StepGeometry", I4(0)},
        {L"StepVersion", I4(203)},
        {L"StlOutputAs", Bool(true)},
        {L"StlOutputAsUnit", I4(0)},
        {L"StlQuality", I4(1)},
        {L"StlDontTranslatePositive", Bool(false)},
        {L"StlComponentsIntoOneFile", Bool(false)},
        {L"StlCheckForInterferences", Bool(false)},
        {L"StlCustomDeviation", R8(100.0)},
        {L"StlCustomAngle", R8(5.0)},
        {L"TifImageType", I4(1)},
        {L"TifCompressionScheme", I4(0)},
        {L"VrmlOutputAsUnit", I4(0)},
        {L"VrmlSaveAssemblyAsOneFile", Bool(false)},
    };
}

TEST_F(OptionsTest, FirstSaveOfANewTaskWritesEveryKeyWithItsDefault) {
    // The formats are saved one after another into the same task, so format 17 finds the Parasolid
    // values that 16 has just written and must leave them as they are.
    for (long format : kSaveOrder) EXPECT_EQ(S_OK, WriteHeadless(format)) << "format " << format;
    const std::vector<StoredCase> defaults = NewTaskDefaults();
    for (const StoredCase& expected : defaults) EXPECT_TRUE(Stored(expected.key, expected.value));
    // The loop shows that no row is missing from the task; the equal count shows that the task
    // holds nothing else.
    EXPECT_EQ(defaults.size(), TaskState().Values().size()) << "keys beyond the formats' own";
}

TEST_F(OptionsTest, HeadlessSaveKeepsStoredValuesAndFillsTheRest) {
    // Each seed differs from its default (17 against 24, false against true, 12.5 against 5.0, 3
    // against 0), so a default written over it would show.
    Seed(L"AcisVersion", I4(17));
    Seed(L"VdrwSaveBOM", Bool(false));
    Seed(L"StlCustomAngle", R8(12.5));
    Seed(L"VrmlOutputAsUnit", I4(3));
    // In this order the formats write the Acis, Vdrw, Stl and Vrml keys, one group for each seed.
    for (long format : {3L, 23L, 19L, 22L}) EXPECT_EQ(S_OK, WriteHeadless(format)) << "format " << format;
    EXPECT_TRUE(Stored(L"AcisVersion", I4(17)));
    EXPECT_TRUE(Stored(L"AcisGeometry", I4(0)));
    EXPECT_TRUE(Stored(L"VdrwSaveBOM", Bool(false)));
    EXPECT_TRUE(Stored(L"VdrwSaveShadedData", Bool(true)));
    EXPECT_TRUE(Stored(L"StlCustomAngle", R8(12.5)));
    EXPECT_TRUE(Stored(L"VrmlOutputAsUnit", I4(3)));
    EXPECT_TRUE(Stored(L"VrmlSaveAssemblyAsOneFile", Bool(false)));
}

TEST_F(OptionsTest, FactoryMakesEachFormatsDialog) {
    struct Case {
        long format;
        UINT templateId;
    };
    const Case cases[] = {{3, IDD_CONVOP_ACIS},    {5, IDD_CONVOP_PDF},        {6, IDD_CONVOP_TIFPSD},
                          {8, IDD_CONVOP_DWG_DXF}, {9, IDD_CONVOP_DWG_DXF},    {10, IDD_CONVOP_VISTRAL},
                          {13, IDD_CONVOP_IGES},   {16, IDD_CONVOP_PARASOLID}, {17, IDD_CONVOP_PARASOLID},
                          {18, IDD_CONVOP_STEP},   {19, IDD_CONVOP_STL},       {20, IDD_CONVOP_TIFPSD},
                          {22, IDD_CONVOP_VRML},   {23, IDD_CONVOP_VISTRAL}};
    for (const Case& c : cases) {
        CAdvancedConvOpDlg frame(Task(), c.format, CString(), Vault(), Host(), false);
        const std::unique_ptr<CConvOpDlg> options = frame.CreateOptionsDialog();
        // This is an ASSERT because the next line dereferences the pointer.
        ASSERT_NE(nullptr, options) << "format " << c.format;
        EXPECT_EQ(c.templateId, options->GetTemplateId()) << "format " << c.format;
        // HasOptions answers without making a dialog, so it has to agree with the factory for each
        // format, here and in the loop below.
        EXPECT_TRUE(CAdvancedConvOpDlg::HasOptions(c.format)) << "format " << c.format;
    }
    // With the fourteen formats above, these eleven cover 0 to 24 without a gap. A format that
    // gains a dialog has to move from this list to the table.
    for (long format : {0L, 1L, 2L, 4L, 7L, 11L, 12L, 14L, 15L, 21L, 24L}) {
        CAdvancedConvOpDlg frame(Task(), format, CString(), Vault(), Host(), false);
        EXPECT_EQ(nullptr, frame.CreateOptionsDialog()) << "format " << format;
        EXPECT_FALSE(CAdvancedConvOpDlg::HasOptions(format)) << "format " << format;
        // Having no options is a success, not an error.
        EXPECT_EQ(S_OK, frame.WriteOptionsHeadless()) << "format " << format;
    }
    // This covers both loops: making the dialogs writes nothing either.
    EXPECT_EQ(0u, Writes());
}

// Stored values of another type than the option's are converted as they load.
TEST_F(OptionsTest, StoredValuesOfOtherTypesAreConverted) {
    struct Case {
        long format;
        const wchar_t* key;
        _variant_t stored;
        _variant_t written;
    };
    VARIANT boolOne;  // a VT_BOOL 1 rather than VARIANT_TRUE
    VariantInit(&boolOne);
    boolOne.vt = VT_BOOL;
    // VARIANT_TRUE is -1, so 1 is nonzero but not equal to it. The option must be read as true and
    // written back in the regular form.
    boolOne.boolVal = 1;
    const Case cases[] = {
        {3, L"AcisVersion", Text(L"3"), I4(3)},
        {5, L"PdfHighQuality", _variant_t(boolOne), Bool(true)},
        {5, L"PdfPrintHeaderFooter", I4(1), Bool(true)},
        {5, L"PdfInColor", I4(0), Bool(false)},
        {19, L"StlCustomDeviation", Text(L"2.5"), R8(2.5)},
        {19, L"StlQuality", R8(2.0), I4(2)},
    };
    // All the values are seeded before the first save, and each format then runs once. A row for
    // another format also needs that format in the list below.
    for (const Case& c : cases) Seed(c.key, c.stored);
    for (long format : {3L, 5L, 19L}) EXPECT_EQ(S_OK, WriteHeadless(format)) << "format " << format;
    for (const Case& c : cases) EXPECT_TRUE(Stored(c.key, c.written));
}

// A read that fails must not be followed by a write of the defaults over the values that it
// could not read: the save fails with the read's error, which the user was shown.
TEST_F(OptionsTest, FailedReadWritesNothingAndFailsTheSave) {
    struct Case {
        const char* what;
        HRESULT failure;
        bool hostFailure;  // else a stored value that does not convert
    };
    const Case cases[] = {{"host read failure", E_ACCESSDENIED, true},
                          {"unconvertible value", DISP_E_TYPEMISMATCH, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both values are the opposite of their defaults (false for PdfHighQuality, true for
        // PdfInColor), so defaults written after the failed read would change them.
        TaskState().SetValue(L"PdfHighQuality", Bool(true));
        TaskState().SetValue(L"PdfInColor", Bool(false));
        // Key order: PdfEmbedFonts, PdfHighQuality, PdfInColor, ...
        Log().Clear();
        if (c.hostFailure) {
            TaskState().SetValue(L"PdfEmbedFonts", Bool(true));
            // The fault hits the second read, PdfHighQuality in key order, so one option has
            // already loaded when the error comes. The partly loaded set must not be written.
            Log().Fail(L"IVdxTaskProperties::GetValue", c.failure, 2);
        } else {
            // This text has no boolean form, so here the load already fails at the first key, in
            // the conversion and not in the host call.
            TaskState().SetValue(L"PdfEmbedFonts", Text(L"abc"));
        }
        mfctest::ModalScript script;
        // The message box is modal and WriteHeadless returns only after it is answered, so the
        // answer has to be scripted before the call.
        script.ExpectMessageBox(IDOK);
        ExpectHostBack(script);
        EXPECT_EQ(c.failure, WriteHeadless(5));
        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(0u, Writes());
        EXPECT_TRUE(Stored(L"PdfHighQuality", Bool(true)));
        EXPECT_TRUE(Stored(L"PdfInColor", Bool(false)));
        // The fault of the first case must not reach the second, which expects an error of its
        // own.
        Log().ClearFaults();
    }
}

// A failed write ends the writing at its key; the save fails with it.
TEST_F(OptionsTest, FailedWriteEndsTheWritingAndFailsTheSave) {
    // The first write, PdfEmbedFonts, succeeds and the second, PdfHighQuality, fails.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 2);
    mfctest::ModalScript script;
    script.ExpectMessageBox(IDOK);
    ExpectHostBack(script);
    EXPECT_EQ(E_ACCESSDENIED, WriteHeadless(5));
    EXPECT_TRUE(script.Verify());
    // The count includes the failed call: one write that succeeded and one that did not. The later
    // keys are not tried.
    EXPECT_EQ(2u, Writes());
    // Nothing is rolled back: what was written before the failure stays in the task.
    EXPECT_TRUE(Stored(L"PdfEmbedFonts", Bool(true)));
    EXPECT_FALSE(Value(L"PdfHighQuality"));
    EXPECT_FALSE(Value(L"PdfInColor"));
}

TEST_F(OptionsTest, HeadlessSaveRefusesAnStlAngleOutOfRange) {
    struct Case {
        double angle;
        bool accepted;
    };
    // Both limits belong to the range. The third and fourth angles lie just outside it, 0.4999994
    // being only 0.00000003 too small, so a check against rounded limits such as 0.5 and 30 would
    // fail here.
    const Case cases[] = {
        {0.49999943, true}, {30.0000057, true}, {0.4999994, false}, {30.00001, false}, {0.0, false}};
    const CString refusal =
        TaskText(197,
                 L"Please enter angle tolerance value greater than or equal to 0.49999943 "
                 L"and less than or equal to 30.0000057");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        Seed(L"StlCustomAngle", R8(c.angle));
        // Quality 3 is what the custom button stores, the setting that goes with an angle of the
        // user's own.
        Seed(L"StlQuality", I4(3));
        Log().Clear();
        mfctest::ModalScript script;
        if (!c.accepted) {
            script.ExpectMessageBox(IDOK, L"", static_cast<const wchar_t*>(refusal));
            ExpectHostBack(script);
        }
        // A refused value has its own result, which tells it apart from a failed read or write.
        EXPECT_EQ(c.accepted ? S_OK : CConvOpDlg::kOptionRefused, WriteHeadless(19));
        EXPECT_TRUE(script.Verify());
        // Eight is the number of STL keys. A save writes them all, not just the changed ones, and
        // a refusal comes before the first write, so no part of the options is stored.
        EXPECT_EQ(c.accepted ? 8u : 0u, Writes());
    }
}

// Text options load and save whole, whatever their length; a stored value of another type is
// converted to text, or the load reports it and the text keeps its value.
class TextOptionDlg : public CConvOpDlg {
  public:
    explicit TextOptionDlg(IUnknown* task) : CConvOpDlg(IDD_CONVOP_PDF, task, CString(), nullptr) {}
    void GetOptionMap(OptionMap& map, bool) override {
        // The option is bound to the member by address: loading fills text directly and saving
        // reads it from there.
        map.emplace(L"TextOption", MakeOption(VT_LPWSTR, &text));
    }
    void UpdateControls() override {}
    // A failed load must leave this value as it is, which the last case of the test checks.
    CString text = L"default";
};

TEST_F(OptionsTest, TextOptionsOfAnyLengthAndOtherTypes) {
    // The stored text is 703 characters long. The different ending shows that the tail is kept
    // too.
    const std::wstring longText(700, L'x');
    SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 2);
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    array.parray = numbers;
    // Passing false hands the array over instead of copying it. This variant now frees it, so the
    // plain VARIANT must not be cleared as well.
    const _variant_t unconvertible(array, false);
    struct Case {
        _variant_t stored;
        std::wstring loaded;
        bool fails;
    };
    const Case cases[] = {{Text((longText + L"end").c_str()), longText + L"end", false},
                          {I4(7), L"7", false},
                          {unconvertible, L"default", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(setuptest::Describe(c.stored).substr(0, 40));
        Seed(L"TextOption", c.stored);
        TextOptionDlg dialog(Task());
        mfctest::ModalScript script;
        if (c.fails) {
            script.ExpectMessageBox(IDOK);
            ExpectHostBack(script);
        }
        dialog.LoadOptions(false);
        EXPECT_TRUE(script.Verify());
        EXPECT_EQ(c.loaded, std::wstring(dialog.text.GetString()));
        EXPECT_EQ(c.fails, FAILED(dialog.LoadResult()));
        // After a failed load there is nothing to save; a write would replace the stored value
        // with the default text.
        if (c.fails) continue;
        dialog.OnOK();
        EXPECT_EQ(S_OK, dialog.WriteResult());
        // The value is written in the option's own type, so the number 7 comes back as the text
        // "7".
        EXPECT_TRUE(Stored(L"TextOption", Text(c.loaded.c_str())));
    }
}

}  // namespace
}  // namespace optionstest
