/*
 * Describes the options of several output formats as table rows and runs their dialogs from those
 * rows. CConvOpTableDlg keeps one integer per row in values_ and lends the base class pointers to
 * these elements, through which loading and saving work. Check boxes reach the values by data
 * exchange, while combo boxes reach them through OnComboChanged, which stores the chosen item's
 * data. Subclasses add what a row cannot express, such as radio buttons and controls that enable
 * one another, and reach a row's value by its key through Value.
 */
#include "ConvOpFormatDlgs.h"

#include <cwchar>
#include <stdexcept>

#include "DataExchange.h"
#include "OptionIds.h"
#include "SetupResources.h"
#include "TaskText.h"

namespace tv = taskvalue;

namespace {

// Each list item holds a text id, the fallback text and the number that is stored. The ACIS and
// VRML tables share this list, so a change to a number alters the meaning of stored values in
// both.
constexpr OptionListItem kUnits[] = {
    {28, L"Millimeters", 0}, {29, L"Centimeters", 1}, {30, L"Meters", 2},
    {31, L"Inches", 3},      {32, L"Feets", 4},
};

// There is no 9.0: 8.0 has the data 9, and 33.0 follows 27.0.
constexpr OptionListItem kAcisVersions[] = {
    {0, L"33.0", 24}, {0, L"27.0", 23}, {0, L"22.0", 22}, {0, L"21.0", 21}, {0, L"20.0", 20},
    {0, L"19.0", 19}, {0, L"18.0", 18}, {0, L"17.0", 17}, {0, L"16.0", 16}, {0, L"15.0", 15},
    {0, L"14.0", 14}, {0, L"13.0", 13}, {0, L"12.0", 12}, {0, L"11.0", 11}, {0, L"10.0", 10},
    {0, L"8.0", 9},   {0, L"7.0", 8},   {0, L"6.0", 7},   {0, L"5.0", 6},   {0, L"4.0", 5},
    {0, L"3.0", 4},   {0, L"2.1", 3},   {0, L"2.0", 2},   {0, L"1.7", 1},   {0, L"1.6", 0},
};

// The stored number is the item's data, not its row or its version text: 35.1 is the first row and
// is stored as 33. A text id of 0 shows the text as written, without a lookup.
constexpr OptionListItem kParasolidVersions[] = {
    {0, L"35.1", 33}, {0, L"34.1", 32}, {0, L"33.0", 31}, {0, L"32.0", 30}, {0, L"31.0", 29},
    {0, L"30.0", 28}, {0, L"29.0", 27}, {0, L"28.0", 26}, {0, L"27.0", 25}, {0, L"26.0", 24},
    {0, L"25.0", 23}, {0, L"24.0", 22}, {0, L"23.0", 21}, {0, L"22.0", 20}, {0, L"21.0", 19},
    {0, L"20.0", 18}, {0, L"19.1", 17}, {0, L"18.1", 16}, {0, L"17.1", 15}, {0, L"16.1", 14},
    {0, L"16.0", 13}, {0, L"15.1", 12}, {0, L"15.0", 11}, {0, L"14.0", 10}, {0, L"13.0", 9},
    {0, L"12.1", 8},  {0, L"12.0", 7},  {0, L"11.1", 6},  {0, L"11.0", 5},  {0, L"10.0", 4},
    {0, L"9.1", 3},   {0, L"9.0", 2},   {0, L"8.0", 1},
};

// The data skips 1 and 2, so a row number cannot stand in for it: a stored 3 selects the second
// row.
constexpr OptionListItem kIgesRepresentations[] = {
    {33, L"Trimmed Surface (type 144)", 0},
    {34, L"Manifold Solid (type 186)", 3},
    {196, L"Bounded Surface (type 143)", 4},
};

constexpr OptionListItem kIgesCurveRepresentations[] = {
    {35, L"B-Splines (Entity type 126)", 0},
    {36, L"Parametric Splines (Entity type 112)", 1},
};

// Rows are not in the order of their data: ALIAS is the third row and is stored as 10.
constexpr OptionListItem kIgesSystems[] = {
    {37, L"STANDARD", 0}, {38, L"NURBS", 1},    {47, L"ALIAS", 10},  {45, L"ALPHACAM", 8},
    {39, L"ANSYS", 2},    {40, L"VELDAR", 3},   {41, L"MASCAM", 4},  {46, L"MULTICAM", 9},
    {42, L"SURFCAM", 5},  {43, L"SMARTCAM", 6}, {44, L"TEKSOFT", 7},
};

// Here the stored number is the protocol's own number, so AP214 is stored as 214.
constexpr OptionListItem kStepVersions[] = {{0, L"AP203", 203}, {0, L"AP214", 214}, {0, L"AP242", 242}};

constexpr OptionListItem kTifImageTypes[] = {
    {48, L"Black & white (bilevel)", 0}, {49, L"RGB full color", 1}, {50, L"Gray scale", 2}};

constexpr OptionListItem kTifCompressions[] = {
    {51, L"Uncompressed", 0}, {52, L"Packbits", 1}, {53, L"Group 4 Fax", 2}};

// Key, constructor value, reset value, check box, combo box and its list.
const TableOption kAcisOptions[] = {
    {tv::kAcisGeometry, 0, 0},
    {tv::kAcisOutputAsUnit, 0, 0, 0, IDC_CONVOP_ACIS_UNIT, kUnits},
    {tv::kAcisVersion, 24, 24, 0, IDC_CONVOP_ACIS_VERSION, kAcisVersions},
};

// No row has a combo box, which is why this dialog's UpdateControls can do without the base
// class's.
const TableOption kVistralOptions[] = {
    {tv::kVdrwOkayToMeasure, 0, 0, IDC_CONVOP_VISTRAL_MEASURE},
    {tv::kVdrwAllowExportOfSTL, 0, 0, IDC_CONVOP_VISTRAL_ALLOW_STL},
    {tv::kVdrwSaveShadedData, 1, 1, IDC_CONVOP_VISTRAL_SHADED},
    {tv::kVdrwSaveBOM, 1, 1, IDC_CONVOP_VISTRAL_BOM},
    {tv::kVdrwSaveMotionStudies, 1, 1, IDC_CONVOP_VISTRAL_MOTION},
    {tv::kVdrwSaveMotionStudiesToAllConfs, 0, 0},  // the radio pair 334 (1) / 335 (0)
    {tv::kVdrwRecalcMotionStudies, 1, 1, IDC_CONVOP_VISTRAL_RECALC},
    {tv::kVdrwSaveFileProperties, 1, 1, IDC_CONVOP_VISTRAL_FILE_PROPS},
    {tv::kVdrwSaveFilePropforeachComponent, 1, 1, IDC_CONVOP_VISTRAL_FILE_PROPS_EACH},
    {tv::kVdrwIncludeLayersNotToPrint, 0, 0, IDC_CONVOP_VISTRAL_LAYERS},
};

// The two representation lists are enabled by the solid/surface and wireframe check boxes, but
// their values are saved whether or not the lists are enabled.
const TableOption kIgesOptions[] = {
    {tv::kIgesExportSolidSurface, 1, 1, IDC_CONVOP_IGES_SOLID_SURFACE},
    {tv::kIgesRepresentation, 0, 0, 0, IDC_CONVOP_IGES_REPRESENTATION, kIgesRepresentations},
    {tv::kIgesExportWireframe, 0, 0, IDC_CONVOP_IGES_WIREFRAME},
    {tv::kIgesCurveRepresentation, 0, 0, 0, IDC_CONVOP_IGES_CURVE_REPRESENTATION, kIgesCurveRepresentations},
    {tv::kIgesSystem, 0, 0, 0, IDC_CONVOP_IGES_SYSTEM, kIgesSystems},
    {tv::kIgesExportFreeCurves, 1, 1, IDC_CONVOP_IGES_FREE_CURVES},
    {tv::kIgesExportSketchEntities, 0, 0, IDC_CONVOP_IGES_SKETCH},
    {tv::kIgesHighCurveAccuracy, 1, 1, IDC_CONVOP_IGES_HIGH_ACCURACY},
    {tv::kIgesComponentsIntoOneFile, 1, 1, IDC_CONVOP_IGES_ONE_FILE},
    {tv::kIgesFlattenAssemblyHierarchy, 1, 1, IDC_CONVOP_IGES_FLATTEN},
};

// A default has to be the data of a list item, or the combo box opens with nothing selected; 33 is
// the item 35.1.
const TableOption kParasolidOptions[] = {
    {tv::kParasolidFlattenHierarchy, 0, 0, IDC_CONVOP_PARASOLID_FLATTEN},
    {tv::kParasolidVersion, 33, 33, 0, IDC_CONVOP_PARASOLID_VERSION, kParasolidVersions},
};

const TableOption kPdfOptions[] = {
    {tv::kPdfInColor, 1, 1, IDC_CONVOP_PDF_COLOR},
    {tv::kPdfEmbedFonts, 1, 1, IDC_CONVOP_PDF_EMBED_FONTS},
    {tv::kPdfHighQuality, 0, 0, IDC_CONVOP_PDF_HIGH_QUALITY},
    {tv::kPdfPrintHeaderFooter, 0, 0, IDC_CONVOP_PDF_HEADER_FOOTER},
    {tv::kPdfUsePrinterLineWeights, 1, 1, IDC_CONVOP_PDF_LINE_WEIGHTS},
};

// The geometry row names no control, so neither data exchange nor the combo code touches it;
// CConvOpGeometryDlg keeps it in step with its radio buttons and check box.
const TableOption kStepOptions[] = {
    {tv::kStepGeometry, 0, 0},
    {tv::kStepVersion, 203, 203, 0, IDC_CONVOP_STEP_VERSION, kStepVersions},
};

const TableOption kTifPsdOptions[] = {
    {tv::kTifImageType, 1, 1, 0, IDC_CONVOP_TIFPSD_IMAGE_TYPE, kTifImageTypes},
    {tv::kTifCompressionScheme, 0, 0, 0, IDC_CONVOP_TIFPSD_COMPRESSION, kTifCompressions},
};

// A task that never opened the VRML options stores Millimeters and separate files; "Reset All"
// gives Meters and one file.
const TableOption kVrmlOptions[] = {
    {tv::kVrmlOutputAsUnit, 0, 2, 0, IDC_CONVOP_VRML_UNIT, kUnits},
    {tv::kVrmlSaveAssemblyAsOneFile, 0, 1, IDC_CONVOP_VRML_ONE_FILE},
};

}  // namespace

// Gives code outside this unit the unit list, which the unnamed namespace otherwise hides.
OptionList UnitList() { return kUnits; }

// Adds the items to what the combo box already holds and selects the one whose data equals
// selected. When no item matches, the selection is left alone.
void FillOptionCombo(CComboBox& combo, OptionList list, int selected) {
    for (const OptionListItem& item : list) {
        const CString text = item.textId ? TaskText(item.textId, item.text) : CString(item.text);
        const int index = combo.AddString(text);
        // AddString returns a negative code on failure; such an item is left out and the rest are
        // still added.
        if (index < 0) continue;
        // Going through DWORD keeps a negative number from being sign-extended to 64 bits, which
        // matches the 32-bit comparison in SelectComboByItemData.
        combo.SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(item.data)));
        if (item.data == selected) combo.SetCurSel(index);
    }
}

// ---- CConvOpTableDlg

CConvOpTableDlg::CConvOpTableDlg(UINT templateId, const wchar_t* section,
                                 std::span<const TableOption> options, IUnknown* task,
                                 const CString& optionsText, CWnd* parent)
    : CConvOpDlg(templateId, task, optionsText, parent), section_(section), options_(options) {
    // values_ gets its final size here and must not grow later: GetOptionMap and Value hand out
    // the addresses of its elements, which a reallocation would leave dangling.
    values_.reserve(options.size());
    for (const TableOption& option : options) {
        values_.push_back(option.initial);
        if (option.comboId) {
            // The CComboBox is built inside the map, where it stays for the life of the dialog, so
            // data exchange can attach it to its control.
            combos_.try_emplace(option.comboId);
            // A range of one id is used because the handler serves all the combo boxes and needs
            // the id to tell which one changed.
            MapCommandRange(option.comboId, option.comboId, CBN_SELCHANGE, &CConvOpTableDlg::OnComboChanged);
        }
    }
}

void CConvOpTableDlg::GetOptionMap(OptionMap& map, bool reset) {
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (reset) values_[i] = options_[i].reset;
        // Each element is a 32-bit int, so a row's key may only have type VT_I4 or VT_BOOL; with
        // VT_R8 the base class would write eight bytes and run over the next row's value.
        map.emplace(options_[i].key.name, MakeOption(options_[i].key.type, &values_[i]));
    }
}

// Matters for loads after the lists are filled, such as a reset. During the first load the boxes
// are empty, nothing matches, and OnInitDialog selects the items later.
void CConvOpTableDlg::UpdateControls() {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].comboId)
            SelectComboByItemData(combos_.at(options_[i].comboId), static_cast<DWORD>(values_[i]));
}

BOOL CConvOpTableDlg::OnInitDialog() {
    // The load runs while the combo boxes are still empty; their selection comes with the lists.
    const BOOL result = CConvOpDlg::OnInitDialog();
    // Stays in scope to the end of the function, so it spans the dialog's texts, the list texts
    // and InitExtras.
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, section_, TRUE, L"", L"", L"");
    // The values are already loaded here, so each list can select its item while it is being
    // filled.
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].comboId)
            FillOptionCombo(combos_.at(options_[i].comboId), options_[i].list, values_[i]);
    // Runs last, so a subclass finds the options loaded and the lists filled.
    InitExtras();
    return result;
}

// Attaches the combo boxes and moves the check boxes only. LoadOptions calls UpdateData before
// UpdateControls, so the boxes are attached by the time a selection is made.
void CConvOpTableDlg::DoDataExchange(CDataExchange* dx) {
    CConvOpDlg::DoDataExchange(dx);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].checkId) DDX_Check(dx, options_[i].checkId, values_[i]);
        if (options_[i].comboId) DDX_Control(dx, options_[i].comboId, combos_.at(options_[i].comboId));
    }
}

// Finds the row by an exact, case-sensitive match of the key's name. The result refers to the
// element that OnOK saves, so assigning to it changes the option. A key outside the table is a
// programming error and throws.
int& CConvOpTableDlg::Value(const TaskValueName& key) {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (std::wcscmp(options_[i].key.name, key.name) == 0) return values_[i];
    throw std::logic_error("option key not in the dialog's table");
}

void CConvOpTableDlg::OnComboChanged(UINT id) {
    CComboBox& combo = combos_.at(static_cast<int>(id));
    const int selection = combo.GetCurSel();
    // Without a selection the value stays. A stored number that no item has therefore shows an
    // empty selection and is written back unchanged unless the user picks an item.
    if (selection < 0) return;
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].comboId == static_cast<int>(id))
            values_[i] = static_cast<int>(static_cast<DWORD>(combo.GetItemData(selection)));
}

// ---- CConvOpGeometryDlg

CConvOpGeometryDlg::CConvOpGeometryDlg(UINT templateId, const wchar_t* section,
                                       std::span<const TableOption> options, const TaskValueName& geometryKey,
                                       GeometryIds ids, IUnknown* task, const CString& optionsText,
                                       CWnd* parent)
    : CConvOpTableDlg(templateId, section, options, task, optionsText, parent),
      geometryKey_(geometryKey),
      ids_(ids) {
    // The sketch check box shares OnCurves with the curves radio button, because either click has
    // to work out the value anew from the check box.
    MapCommand(ids.solid, BN_CLICKED, &CConvOpGeometryDlg::OnSolid);
    MapCommand(ids.curves, BN_CLICKED, &CConvOpGeometryDlg::OnCurves);
    MapCommand(ids.sketch, BN_CLICKED, &CConvOpGeometryDlg::OnCurves);
}

// The sketch box is disabled but keeps its mark, so going back to curves with the mark set gives 2
// again.
void CConvOpGeometryDlg::OnSolid() {
    Enable(ids_.sketch, false);
    Value(geometryKey_) = 0;
}

void CConvOpGeometryDlg::OnCurves() {
    Enable(ids_.sketch, true);
    // The option packs two controls into one number: 0 is solid, 1 is curves without sketches and
    // 2 is curves with sketches.
    Value(geometryKey_) = Checked(ids_.sketch) ? 2 : 1;
}

// Turns the number back into controls: 0 checks the solid button, 1 and 2 check the curves button,
// and 2 also marks the sketch box.
void CConvOpGeometryDlg::UpdateControls() {
    const int geometry = Value(geometryKey_);
    // CheckRadioButton clears the ids between the first and the last, so the solid id must not be
    // greater than the curves id.
    CheckRadioButton(ids_.solid, ids_.curves, geometry != 0 ? ids_.curves : ids_.solid);
    if (geometry == 2) CheckDlgButton(ids_.sketch, BST_CHECKED);
    Enable(ids_.sketch, geometry != 0);
    CConvOpTableDlg::UpdateControls();
}

// The geometry key passed here has to be a row of the table passed with it, since Value throws for
// a key that it cannot find.
CConvOpACISDlg::CConvOpACISDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpGeometryDlg(IDD_CONVOP_ACIS, L"ConvOpACISDlg", kAcisOptions, tv::kAcisGeometry,
                         {IDC_CONVOP_ACIS_SOLID, IDC_CONVOP_ACIS_CURVES, IDC_CONVOP_ACIS_SKETCH}, task,
                         optionsText, parent) {}

CConvOpSTEPDlg::CConvOpSTEPDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpGeometryDlg(IDD_CONVOP_STEP, L"ConvOpSTEPDlg", kStepOptions, tv::kStepGeometry,
                         {IDC_CONVOP_STEP_SOLID, IDC_CONVOP_STEP_CURVES, IDC_CONVOP_STEP_SKETCH}, task,
                         optionsText, parent) {}

// ---- CConvOpVistralDlg

CConvOpVistralDlg::CConvOpVistralDlg(IUnknown* task, const CString& optionsText, CWnd* parent, long formatId)
    : CConvOpTableDlg(IDD_CONVOP_VISTRAL, L"ConvOpVistralDlg", kVistralOptions, task, optionsText, parent),
      formatId_(formatId) {
    MapCommand(IDC_CONVOP_VISTRAL_ALL_CONFS, BN_CLICKED, &CConvOpVistralDlg::OnAllConfs);
    MapCommand(IDC_CONVOP_VISTRAL_LAST_CONF, BN_CLICKED, &CConvOpVistralDlg::OnLastConf);
    MapCommand(IDC_CONVOP_VISTRAL_MOTION, BN_CLICKED, &CConvOpVistralDlg::OnMotionStudies);
    MapCommand(IDC_CONVOP_VISTRAL_FILE_PROPS, BN_CLICKED, &CConvOpVistralDlg::OnFileProperties);
}

// Group 2 holds the controls that the web HTML form disables, and group 1 the measure box that
// stays usable. The groups have to be filled before mvEnableGroup is called; a new control that
// the form should disable belongs in the list for group 2.
void CConvOpVistralDlg::InitExtras() {
    for (int id : {IDC_CONVOP_VISTRAL_ALLOW_STL, IDC_CONVOP_VISTRAL_SHADED, IDC_CONVOP_VISTRAL_BOM,
                   IDC_CONVOP_VISTRAL_MOTION, IDC_CONVOP_VISTRAL_ALL_CONFS, IDC_CONVOP_VISTRAL_LAST_CONF,
                   IDC_CONVOP_VISTRAL_RECALC, IDC_CONVOP_VISTRAL_FILE_PROPS,
                   IDC_CONVOP_VISTRAL_FILE_PROPS_EACH, IDC_CONVOP_VISTRAL_LAYERS})
        mvAddControl(2, id);
    mvAddControl(1, IDC_CONVOP_VISTRAL_MEASURE);
    EnableFileProperties();
    if (HtmlFormat()) mvEnableGroup(2, false);
}

// The radio pair has no check box id in the table, so it is set from the value here, and only its
// click handlers write the value.
void CConvOpVistralDlg::UpdateControls() {
    CheckRadioButton(IDC_CONVOP_VISTRAL_ALL_CONFS, IDC_CONVOP_VISTRAL_LAST_CONF,
                     Value(tv::kVdrwSaveMotionStudiesToAllConfs) > 0 ? IDC_CONVOP_VISTRAL_ALL_CONFS
                                                                     : IDC_CONVOP_VISTRAL_LAST_CONF);
    EnableMotionStudies();
}

void CConvOpVistralDlg::OnAllConfs() {
    Value(tv::kVdrwSaveMotionStudiesToAllConfs) = 1;
    // Disabling the box leaves its mark and its value alone, so the recalculation option is still
    // saved as it was.
    Enable(IDC_CONVOP_VISTRAL_RECALC, false);
}

void CConvOpVistralDlg::OnLastConf() {
    Value(tv::kVdrwSaveMotionStudiesToAllConfs) = 0;
    Enable(IDC_CONVOP_VISTRAL_RECALC, true);
}

void CConvOpVistralDlg::OnMotionStudies() {
    // EnableMotionStudies looks at the table values, not at the controls, so the click has to be
    // brought into the values first.
    UpdateData(TRUE);
    EnableMotionStudies();
}

void CConvOpVistralDlg::OnFileProperties() {
    UpdateData(TRUE);
    EnableFileProperties();
}

// The web HTML form keeps everything but "Enable measure" disabled, also after "Reset All".
void CConvOpVistralDlg::EnableMotionStudies() {
    if (HtmlFormat()) return;
    const bool motion = Value(tv::kVdrwSaveMotionStudies) != 0;
    Enable(IDC_CONVOP_VISTRAL_ALL_CONFS, motion);
    Enable(IDC_CONVOP_VISTRAL_LAST_CONF, motion);
    // Recalculation needs motion studies on and the last-configuration choice: with motion 1 and
    // all-configurations 0 the box is enabled, with 1 and 1 it is disabled.
    Enable(IDC_CONVOP_VISTRAL_RECALC, motion && Value(tv::kVdrwSaveMotionStudiesToAllConfs) == 0);
}

void CConvOpVistralDlg::EnableFileProperties() {
    if (HtmlFormat()) return;
    Enable(IDC_CONVOP_VISTRAL_FILE_PROPS_EACH, Value(tv::kVdrwSaveFileProperties) != 0);
}

// ---- CConvOpIGESDlg

CConvOpIGESDlg::CConvOpIGESDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpTableDlg(IDD_CONVOP_IGES, L"ConvOpIGESDlg", kIgesOptions, task, optionsText, parent) {
    MapCommand(IDC_CONVOP_IGES_SOLID_SURFACE, BN_CLICKED, &CConvOpIGESDlg::OnSolidSurface);
    MapCommand(IDC_CONVOP_IGES_WIREFRAME, BN_CLICKED, &CConvOpIGESDlg::OnWireframe);
}

void CConvOpIGESDlg::OnSolidSurface() {
    // Reads the check box directly, so no data exchange is needed here; the value follows when
    // OnOK reads the controls.
    Enable(IDC_CONVOP_IGES_REPRESENTATION, Checked(IDC_CONVOP_IGES_SOLID_SURFACE));
}

void CConvOpIGESDlg::OnWireframe() {
    Enable(IDC_CONVOP_IGES_CURVE_REPRESENTATION, Checked(IDC_CONVOP_IGES_WIREFRAME));
}

// Reuses the click handlers to set the enabled state. This works because LoadOptions has just put
// the loaded values into the check boxes that they read.
void CConvOpIGESDlg::UpdateControls() {
    OnSolidSurface();
    OnWireframe();
    CConvOpTableDlg::UpdateControls();
}

// ---- The dialogs that are their tables only

CConvOpParasolidDlg::CConvOpParasolidDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpTableDlg(IDD_CONVOP_PARASOLID, L"ConvOpParasolidDlg", kParasolidOptions, task, optionsText,
                      parent) {}

// With check boxes alone in its table, this dialog needs no handlers: data exchange moves every
// value.
CConvOpPDFDlg::CConvOpPDFDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpTableDlg(IDD_CONVOP_PDF, L"ConvOpPDFDlg", kPdfOptions, task, optionsText, parent) {}

CConvOpTifPsdDlg::CConvOpTifPsdDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpTableDlg(IDD_CONVOP_TIFPSD, L"ConvOpTifPsdDlg", kTifPsdOptions, task, optionsText, parent) {}

CConvOpVRMLDlg::CConvOpVRMLDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpTableDlg(IDD_CONVOP_VRML, L"ConvOpVRMLDlg", kVrmlOptions, task, optionsText, parent) {}
