// The task values: a task's settings, stored in the vault as named VARIANTs on the task. The setup
// pages write them on the task properties (setup time); every task instance carries them, and the
// launch hooks, launch dialogs and the run read and write them there. Here are their names with
// the type their writers store, the task types, the output formats, and the helpers that read and
// write a value on whichever of the two task objects a page was given.
//
// Readers accept other types than the stored one: a boolean is VT_BOOL (VARIANT_TRUE, VARIANT_FALSE)
// and an integer VT_I4, and a reader that finds another type converts it with VariantChangeType.
// Bit values are added together.
#pragma once
#include <windows.h>

#include <map>
#include <span>

#include "CString.h"
#include "vdx.h"

// A task value's name and the type its writers store. Converts to the name, so it can be handed
// to every call that takes one.
struct TaskValueName {
    const wchar_t* name;
    VARTYPE type;
    constexpr operator const wchar_t*() const { return name; }
};

namespace taskvalue {

// Task kind, macro and menu command.
inline constexpr TaskValueName kType{L"__type", VT_I4};        // TaskType; absent counts as TaskTypeScript
inline constexpr TaskValueName kScript{L"__script", VT_BSTR};  // the macro template text
// The year of the CAD version that runs the task; 0 means the default version.
inline constexpr TaskValueName kFhVersion{L"__fh_version", VT_I4};
inline constexpr TaskValueName kMenuCmdDisplay{L"__menucmd_display", VT_BOOL};

// Conversion tasks.
// An OutputFormat; readers also accept a VT_BSTR holding a format's display name.
inline constexpr TaskValueName kFileFormat{L"FileFormat", VT_I4};
inline constexpr TaskValueName kSourceRefs{L"SourceRefs", VT_I4};    // SourceRefsChoice
inline constexpr TaskValueName kOutputPath{L"OutputPath", VT_BSTR};  // path pattern with placeholders
inline constexpr TaskValueName kOutputPath2{L"OutputPath2", VT_BSTR};
// Comma-separated names of the vault variables used as %name% in the two output paths.
inline constexpr TaskValueName kUsedVariables{L"UsedVariables", VT_BSTR};
inline constexpr TaskValueName kPromptOutput{L"PromptOutput", VT_BOOL};
inline constexpr TaskValueName kRefToSource{L"RefToSource", VT_BOOL};
inline constexpr TaskValueName kReplaceOutput{L"ReplaceOutput", VT_BOOL};
// Folder of the task's error log, below the vault root unless absolute.
inline constexpr TaskValueName kErrorLogPath{L"ErrorLogPath", VT_BSTR};
// Data-card mapping of the outputs: lines "%s;%d;%s\n" (destination variable, kind, text).
inline constexpr TaskValueName kFileCardData{L"FileCardData", VT_BSTR};
inline constexpr TaskValueName kOutputConfs{L"OutputConfs", VT_I4};    // OutputChoice
inline constexpr TaskValueName kNamedConf{L"NamedConf", VT_BSTR};      // "*" is a wildcard
inline constexpr TaskValueName kFileConfs{L"FileConfs", VT_I4};        // FileConfsChoice
inline constexpr TaskValueName kOutputSheets{L"OutputSheets", VT_I4};  // OutputChoice
inline constexpr TaskValueName kNamedSheet{L"NamedSheet", VT_BSTR};
inline constexpr TaskValueName kFileSheets{L"FileSheets", VT_I4};  // FileSheetsChoice
// 3D PDF theme paths; they may begin with <VaultPath>.
inline constexpr TaskValueName kAsm3DPDFThemePath{L"Asm3DPDFThemePath", VT_BSTR};
inline constexpr TaskValueName kPart3DPDFThemePath{L"Part3DPDFThemePath", VT_BSTR};
inline constexpr TaskValueName kAsmThemeAndViewsChecks{L"AsmThemeAndViewsChecks",
                                                       VT_I4};  // ThemeAndViewsCheck
inline constexpr TaskValueName kPartThemeAndViewsChecks{L"PartThemeAndViewsChecks", VT_I4};
inline constexpr TaskValueName kAsmPrimaryViews{L"AsmPrimaryViews", VT_I4};  // PrimaryView
inline constexpr TaskValueName kPartPrimaryViews{L"PartPrimaryViews", VT_I4};

// Conversion options, written by the option dialog of each format that has one.
// ACIS
inline constexpr TaskValueName kAcisOutputAsUnit{L"AcisOutputAsUnit", VT_I4};
inline constexpr TaskValueName kAcisGeometry{L"AcisGeometry", VT_I4};
inline constexpr TaskValueName kAcisVersion{L"AcisVersion", VT_I4};
// Vistral
inline constexpr TaskValueName kVdrwOkayToMeasure{L"VdrwOkayToMeasure", VT_BOOL};
inline constexpr TaskValueName kVdrwAllowExportOfSTL{L"VdrwAllowExportOfSTL", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveShadedData{L"VdrwSaveShadedData", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveBOM{L"VdrwSaveBOM", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveMotionStudies{L"VdrwSaveMotionStudies", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveMotionStudiesToAllConfs{L"VdrwSaveMotionStudiesToAllConfs", VT_BOOL};
inline constexpr TaskValueName kVdrwRecalcMotionStudies{L"VdrwRecalcMotionStudies", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveFileProperties{L"VdrwSaveFileProperties", VT_BOOL};
inline constexpr TaskValueName kVdrwSaveFilePropforeachComponent{L"VdrwSaveFilePropforeachComponent",
                                                                 VT_BOOL};
inline constexpr TaskValueName kVdrwIncludeLayersNotToPrint{L"VdrwIncludeLayersNotToPrint", VT_BOOL};
// IGES
inline constexpr TaskValueName kIgesExportSolidSurface{L"IgesExportSolidSurface", VT_BOOL};
inline constexpr TaskValueName kIgesExportWireframe{L"IgesExportWireframe", VT_BOOL};
inline constexpr TaskValueName kIgesExportFreeCurves{L"IgesExportFreeCurves", VT_BOOL};
inline constexpr TaskValueName kIgesExportSketchEntities{L"IgesExportSketchEntities", VT_BOOL};
inline constexpr TaskValueName kIgesHighCurveAccuracy{L"IgesHighCurveAccuracy", VT_BOOL};
inline constexpr TaskValueName kIgesComponentsIntoOneFile{L"IgesComponentsIntoOneFile", VT_BOOL};
inline constexpr TaskValueName kIgesFlattenAssemblyHierarchy{L"IgesFlattenAssemblyHierarchy", VT_BOOL};
inline constexpr TaskValueName kIgesRepresentation{L"IgesRepresentation", VT_I4};
inline constexpr TaskValueName kIgesCurveRepresentation{L"IgesCurveRepresentation", VT_I4};
inline constexpr TaskValueName kIgesSystem{L"IgesSystem", VT_I4};
// Parasolid
inline constexpr TaskValueName kParasolidVersion{L"ParasolidVersion", VT_I4};
inline constexpr TaskValueName kParasolidFlattenHierarchy{L"ParasolidFlattenHierarchy", VT_BOOL};
// PDF
inline constexpr TaskValueName kPdfInColor{L"PdfInColor", VT_BOOL};
inline constexpr TaskValueName kPdfEmbedFonts{L"PdfEmbedFonts", VT_BOOL};
inline constexpr TaskValueName kPdfHighQuality{L"PdfHighQuality", VT_BOOL};
inline constexpr TaskValueName kPdfPrintHeaderFooter{L"PdfPrintHeaderFooter", VT_BOOL};
inline constexpr TaskValueName kPdfUsePrinterLineWeights{L"PdfUsePrinterLineWeights", VT_BOOL};
// STEP
inline constexpr TaskValueName kStepGeometry{L"StepGeometry", VT_I4};
inline constexpr TaskValueName kStepVersion{L"StepVersion", VT_I4};
// STL; quality, deviation and angle also drive the STL export settings override.
inline constexpr TaskValueName kStlOutputAs{L"StlOutputAs", VT_BOOL};
inline constexpr TaskValueName kStlDontTranslatePositive{L"StlDontTranslatePositive", VT_BOOL};
inline constexpr TaskValueName kStlComponentsIntoOneFile{L"StlComponentsIntoOneFile", VT_BOOL};
inline constexpr TaskValueName kStlCheckForInterferences{L"StlCheckForInterferences", VT_BOOL};
inline constexpr TaskValueName kStlOutputAsUnit{L"StlOutputAsUnit", VT_I4};
inline constexpr TaskValueName kStlQuality{L"StlQuality", VT_I4};
inline constexpr TaskValueName kStlCustomDeviation{L"StlCustomDeviation", VT_R8};
inline constexpr TaskValueName kStlCustomAngle{L"StlCustomAngle", VT_R8};  // degrees
// TIFF/PSD
inline constexpr TaskValueName kTifImageType{L"TifImageType", VT_I4};
inline constexpr TaskValueName kTifCompressionScheme{L"TifCompressionScheme", VT_I4};
// VRML
inline constexpr TaskValueName kVrmlOutputAsUnit{L"VrmlOutputAsUnit", VT_I4};
inline constexpr TaskValueName kVrmlSaveAssemblyAsOneFile{L"VrmlSaveAssemblyAsOneFile", VT_BOOL};
// DXF/DWG
inline constexpr TaskValueName kSheetMetalGeometry{L"SheetMetalGeometry", VT_I4};
inline constexpr TaskValueName kSheetMetalHiddenEdges{L"SheetMetalHiddenEdges", VT_I4};
inline constexpr TaskValueName kSheetMetalBendLines{L"SheetMetalBendLines", VT_I4};
inline constexpr TaskValueName kSheetMetalSketches{L"SheetMetalSketches", VT_I4};
inline constexpr TaskValueName kSheetMetalMergeCoplanar{L"SheetMetalMergeCoplanar", VT_I4};
inline constexpr TaskValueName kSheetMetalLibraryFeatures{L"SheetMetalLibraryFeatures", VT_I4};
inline constexpr TaskValueName kSheetMetalFormingTools{L"SheetMetalFormingTools", VT_I4};
inline constexpr TaskValueName kSheetMetalBoundingBox{L"SheetMetalBoundingBox", VT_I4};
inline constexpr TaskValueName kEnableMapFile{L"EnableMapFile", VT_I4};
inline constexpr TaskValueName kSheetMetalExportAs{L"SheetMetalExportAs", VT_I4};
inline constexpr TaskValueName kDxfVersion{L"Dxf_Version", VT_I4};
inline constexpr TaskValueName kDxfFont{L"Dxf_Font", VT_I4};
inline constexpr TaskValueName kDxfLineStyle{L"Dxf_Line_Style", VT_I4};
inline constexpr TaskValueName kDxfSplinesExport{L"Dxf_Splines_Export", VT_I4};
inline constexpr TaskValueName kSheetMetalOptions{L"SheetMetalOptions", VT_I4};
inline constexpr TaskValueName kDxfEnableEndpointMerging{L"Dxf_Enable_Endpoint_Merging", VT_BOOL};
inline constexpr TaskValueName kDxfHighQuality{L"Dxf_High_Quality", VT_BOOL};
inline constexpr TaskValueName kMapFilePath{L"MapFilePath", VT_BSTR};
inline constexpr TaskValueName kDxfEndPointMerging{L"Dxf_End_Point_Merging", VT_BSTR};

// Print tasks.
inline constexpr TaskValueName kPrinterSelectionType{L"__printer_prseltype", VT_I4};  // PrinterSelection
inline constexpr TaskValueName kPrinterName{L"__printer_prname", VT_BSTR};
inline constexpr TaskValueName kPrinterNameList{L"__printer_prnamelist", VT_BSTR};  // one name per line
// The printer of each paper size; DEF is the default paper.
inline constexpr TaskValueName kPaperSizeA{L"__printer_papsize_A", VT_BSTR};
inline constexpr TaskValueName kPaperSizeB{L"__printer_papsize_B", VT_BSTR};
inline constexpr TaskValueName kPaperSizeC{L"__printer_papsize_C", VT_BSTR};
inline constexpr TaskValueName kPaperSizeD{L"__printer_papsize_D", VT_BSTR};
inline constexpr TaskValueName kPaperSizeE{L"__printer_papsize_E", VT_BSTR};
inline constexpr TaskValueName kPaperSizeA0{L"__printer_papsize_A0", VT_BSTR};
inline constexpr TaskValueName kPaperSizeA1{L"__printer_papsize_A1", VT_BSTR};
inline constexpr TaskValueName kPaperSizeA2{L"__printer_papsize_A2", VT_BSTR};
inline constexpr TaskValueName kPaperSizeA3{L"__printer_papsize_A3", VT_BSTR};
inline constexpr TaskValueName kPaperSizeA4{L"__printer_papsize_A4", VT_BSTR};
inline constexpr TaskValueName kPaperSizeDefault{L"__printer_papsize_DEF", VT_BSTR};
// Use the drawing's own paper, scale and orientation.
inline constexpr TaskValueName kUseDrawingInfo{L"__printer_usedrwnfo", VT_BOOL};
inline constexpr TaskValueName kDefaultPaperSize{L"__printer_defpapsize", VT_I4};  // -1 (default) to 12
inline constexpr TaskValueName kUserSizeChange{L"__printer_usersizechange", VT_BOOL};
inline constexpr TaskValueName kDefaultOrientation{L"__printer_deforientation", VT_I4};  // Orientation
inline constexpr TaskValueName kUserOrientationChange{L"__printer_userorientchange", VT_BOOL};
inline constexpr TaskValueName kScaleFit{L"__printer_scalefit", VT_BOOL};
inline constexpr TaskValueName kScaleValue{L"__printer_scalevalue", VT_I4};  // percent, 100 by default
inline constexpr TaskValueName kUserScaleChange{L"__printer_userscalechange", VT_BOOL};
inline constexpr TaskValueName kMarginType{L"__printer_margintype", VT_I4};  // MarginType
// Margins in millimetres: VT_R4 at setup, VT_I4 when written at launch.
inline constexpr TaskValueName kMarginTop{L"__printer_margintop", VT_R4};
inline constexpr TaskValueName kMarginBottom{L"__printer_marginbottom", VT_R4};
inline constexpr TaskValueName kMarginLeft{L"__printer_marginleft", VT_R4};
inline constexpr TaskValueName kMarginRight{L"__printer_marginright", VT_R4};
inline constexpr TaskValueName kHeaderType{L"__printer_headertype", VT_I4};  // HeaderFooterType
inline constexpr TaskValueName kFooterType{L"__printer_footertype", VT_I4};
inline constexpr TaskValueName kHeaderLeft{L"__printer_headerleft", VT_BSTR};
inline constexpr TaskValueName kHeaderCenter{L"__printer_headercenter", VT_BSTR};
inline constexpr TaskValueName kHeaderRight{L"__printer_headerright", VT_BSTR};
inline constexpr TaskValueName kFooterLeft{L"__printer_footerleft", VT_BSTR};
inline constexpr TaskValueName kFooterCenter{L"__printer_footercenter", VT_BSTR};
inline constexpr TaskValueName kFooterRight{L"__printer_footerright", VT_BSTR};
inline constexpr TaskValueName kCopyCount{L"__printer_copycount", VT_I4};                    // at least 1
inline constexpr TaskValueName kRefVersionType{L"__printer_refversiontype", VT_I4};          // RefVersionType
inline constexpr TaskValueName kAutoSelectRefsType{L"__printer_autoselectrefstype", VT_I4};  // AutoSelectRefs
// Show the print launch dialog; true when absent.
inline constexpr TaskValueName kShowPrintDialog{L"__printer_showprintdlg", VT_BOOL};

// Written by a launch or a run: XML lists of the selected files and of a conversion's outputs.
inline constexpr TaskValueName kSelectionList{L"__selection_list", VT_BSTR};
inline constexpr TaskValueName kOutputList{L"__output_list", VT_BSTR};

}  // namespace taskvalue

enum TaskType : long {
    TaskTypeConversion = 1,
    TaskTypePrint = 2,
    TaskTypeScript = 3,  // also a task without a type
};

// The display name of a task type; empty for any other number.
CString TaskTypeName(long type);

// The output formats, as stored in FileFormat.
enum OutputFormat : long {
    OutputFormatPrompt = 0,  // the user chooses at launch
    OutputFormat3DPdf = 1,
    OutputFormatTrivexa = 2,
    OutputFormatAcis = 3,
    OutputFormatIllustrator = 4,
    OutputFormatPdf = 5,
    OutputFormatPhotoshop = 6,
    OutputFormatKelvorGraphics = 7,
    OutputFormatDxf = 8,
    OutputFormatDwg = 9,
    OutputFormatVistral = 10,
    OutputFormatZrk = 11,
    OutputFormatHoopsHsf = 12,
    OutputFormatIges = 13,
    OutputFormatJpeg = 14,
    OutputFormatXaml = 15,
    OutputFormatParasolid = 16,
    OutputFormatParasolidBinary = 17,
    OutputFormatStep = 18,
    OutputFormatStl = 19,
    OutputFormatTif = 20,
    OutputFormatVdafs = 21,
    OutputFormatVrml = 22,
    OutputFormatVistralHtml = 23,
};

// The option dialog that edits a format's conversion options.
enum class FormatOptions { None, Acis, Vistral, Iges, Parasolid, Pdf, Step, Stl, TiffPsd, Vrml, DxfDwg };

struct OutputFormatInfo {
    OutputFormat id;
    UINT textId;  // the display name in the add-in's string file
    const wchar_t* englishName;
    FormatOptions options;
};

// Every output format, in identifier order.
std::span<const OutputFormatInfo> OutputFormatTable();
// Identifier -> display name, built on first use.
const std::map<long, CString>& OutputFormatNames();
// The display name of a format; empty for an identifier that is not in the table.
CString OutputFormatName(long id);

// SourceRefs: which versions of the referenced files a conversion takes.
enum SourceRefsChoice : long {
    SourceRefsAsBuilt = 1,
    SourceRefsLatest = 2,
    SourceRefsUserMayChange = 4,
};

// OutputConfs and OutputSheets: which configurations or drawing sheets to output.
enum OutputChoice : long {
    OutputUserMayChange = 1,
    OutputAll = 2,
    OutputLastActive = 4,
    OutputNamed = 8,  // NamedConf, NamedSheet
};

// FileConfs: how configurations go into files. All in one file is offered for formats 0, 10, 23.
enum FileConfsChoice : long {
    FileConfsUserMayChange = 1,
    FileConfsAllInOneFile = 2,
    FileConfsOneFileEach = 4,
};

// FileSheets: without FileSheetsAllInOneFile, one file per sheet.
enum FileSheetsChoice : long {
    FileSheetsUserMayChange = 1,
    FileSheetsAllInOneFile = 2,
    FileSheetsPaperSpace = 8,  // DXF/DWG
};

// AsmThemeAndViewsChecks, PartThemeAndViewsChecks.
enum ThemeAndViewsCheck : long {
    ThemeUserMayChange = 1,
    ThemePrimaryViews = 2,
    Theme3DViews = 4,
    ThemeViewsUserMayChange = 8,
};

// AsmPrimaryViews, PartPrimaryViews: the views to publish.
enum PrimaryView : long {
    PrimaryViewFront = 4,
    PrimaryViewBack = 8,
    PrimaryViewTop = 16,
    PrimaryViewBottom = 32,
    PrimaryViewLeft = 64,
    PrimaryViewRight = 128,
    PrimaryViewIsometric = 256,
    PrimaryViewDimetric = 512,
    PrimaryViewTrimetric = 1024,
};

enum PrinterSelection : long {
    PrinterAlwaysNamed = 0,        // __printer_prname
    PrinterUserPicksFromList = 1,  // __printer_prnamelist, at launch
    PrinterByPaperSize = 2,
};

enum Orientation : long { OrientationPortrait = 0, OrientationLandscape = 1 };

enum MarginType : long { MarginsOfPrinter = 0, MarginsAskAtLaunch = 1, MarginsCustom = 2 };

enum HeaderFooterType : long { HeaderFooterNone = 0, HeaderFooterAskAtLaunch = 1, HeaderFooterAlways = 2 };

// __printer_refversiontype: at setup RefVersionUserChooses; at launch one of the other two.
enum RefVersionType : long { RefVersionReferenced = 0, RefVersionLatest = 1, RefVersionUserChooses = 2 };

// __printer_autoselectrefstype: the references the launch dialog selects by itself.
enum AutoSelectRefs : long {
    AutoSelectNone = 0,
    AutoSelectAllDrawings = 1,  // the default
    AutoSelectPartsAndSubAssemblies = 2,
    AutoSelectAll = 3,
};

// Throws hr as a _com_error that carries the error info the failed host call left on the thread.
[[noreturn]] void ThrowHostError(HRESULT hr);

// The value helpers of the pages that serve both setup and launch: `task` is any interface
// pointer of the task properties or of a task instance. The task properties are used when the
// object offers them, else the task instance; an object that offers neither raises E_POINTER.

// Clears `value` and reads the value into it. True when it exists, false (and `value` empty) when
// it does not; a failure is raised.
bool GetTaskValue(IUnknown* task, const wchar_t* name, VARIANT* value);
// Writes a copy of `value`; a failure is raised.
void SetTaskValue(IUnknown* task, const wchar_t* name, const VARIANT& value);

// Reads __type from the task instance (fromInstance) or from the task properties into taskType:
// TaskTypeScript when there is none, else the value converted to VT_I4. A failing read returns its
// HRESULT and leaves taskType unchanged. Raised: E_POINTER when the object does not offer the
// chosen interface, any other failure of asking for it, and a value that does not convert.
HRESULT ReadTaskType(IUnknown* task, bool fromInstance, long& taskType);
