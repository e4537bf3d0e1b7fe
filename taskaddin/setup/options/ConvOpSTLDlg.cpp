/*
 * Edits the STL output options: the members hold the values, the option map carries them to and
 * from the task, and the controls show them. A load pass of DoDataExchange and UpdateControls push
 * members into the controls. Unit, output kind and quality are written back by their handlers at
 * once, while check boxes and tolerances are read only in a save pass. The spin handlers work on
 * the edits' text, so a typed number is the start of the next step. Reset therefore has to read
 * the edits before the members are pushed out again.
 */
#include "ConvOpSTLDlg.h"

#include <algorithm>
#include <cwchar>

#include "ConvOpFormatDlgs.h"
#include "DataExchange.h"
#include "OptionIds.h"
#include "SetupResources.h"
#include "TaskValues.h"

namespace tv = taskvalue;

namespace {

constexpr double kDegreesPerRadian = 57.295779513082195;
// The angle grid: steps of 1/12 degree, counted downward from about 30.5 degrees.
constexpr double kAngleGridTop = 0.5323254218582717;
constexpr double kAngleGridStep = 0.0014544410433286112;

// The leading decimal number of an edit's text; the unit after it is ignored, a text that does
// not begin with a number reads as 0.
double LeadingNumber(const wchar_t* text) { return std::wcstod(text, nullptr); }

// One decimal matches the 0.1 step. It also limits what survives a load and save: a deviation of
// 12.34 is shown as 12.3 and read back as 12.3.
CString DeviationText(double percent) {
    CString text;
    text.Format(L"%0.1lf %%", percent);
    return text;
}

// Grid points are twelfths of a degree, mostly without a finite decimal form, so eight places are
// kept. StepAngle's rounding absorbs the rest.
CString AngleText(double degrees) {
    CString text;
    text.Format(L"%0.8lf deg", degrees);
    return text;
}

// One step of an up-down control from the text of its edit; delta < 0 is the up arrow. The
// deviation moves by 0.1 within [0, 100].
double StepDeviation(const wchar_t* text, int delta) {
    CString number(text);
    int length = number.GetLength();
    while (length > 0 && number[length - 1] == L'%') --length;
    // The change scales with delta: from "50.0 %", -1 gives 50.1 and 5 gives 49.5.
    const double percent = LeadingNumber(number.Left(length)) - delta * 0.1;
    return std::clamp(percent, 0.0, 100.0);
}

// The angle snaps to the nearest grid point, then moves one step, within [0.5, 30].
double StepAngle(const wchar_t* text, int delta) {
    const double radians = LeadingNumber(text) / kDegreesPerRadian;
    // Adding 0.5 before the cast rounds to the nearest grid index. For "5 deg" this is (30.5 - 5)
    // * 12 = 306.
    int step = static_cast<int>((kAngleGridTop - radians) / kAngleGridStep + 0.5);
    // Only the sign of delta counts, so an accelerated spin still moves one step. The index grows
    // as the angle falls: from 306 the up arrow gives 305, about 5.0833 degrees, and the down
    // arrow 307, about 4.9167.
    step += delta > 0 ? 1 : -1;
    const double degrees = (kAngleGridTop - step * kAngleGridStep) * kDegreesPerRadian;
    // Index 6 is 30 degrees and index 360 is 0.5. A step past either end, such as index 5 at about
    // 30.083, is pulled back to the limit.
    return std::clamp(degrees, 0.5, 30.0);
}

}  // namespace

CConvOpSTLDlg::CConvOpSTLDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpDlg(IDD_CONVOP_STL, task, optionsText, parent) {
    MapCommandRange(IDC_CONVOP_STL_BINARY, IDC_CONVOP_STL_ASCII, BN_CLICKED, &CConvOpSTLDlg::OnOutputAs);
    MapCommandRange(IDC_CONVOP_STL_COARSE, IDC_CONVOP_STL_FINE, BN_CLICKED, &CConvOpSTLDlg::OnQuality);
    // A range of one id, so that the custom button reaches OnQuality with its id as the other two
    // do.
    MapCommandRange(IDC_CONVOP_STL_CUSTOM, IDC_CONVOP_STL_CUSTOM, BN_CLICKED, &CConvOpSTLDlg::OnQuality);
    MapCommand(IDC_CONVOP_STL_ONE_FILE, BN_CLICKED, &CConvOpSTLDlg::OnOneFile);
    MapCommand(IDC_CONVOP_STL_UNIT, CBN_SELCHANGE, &CConvOpSTLDlg::OnUnitChanged);
    MapNotify(IDC_CONVOP_STL_DEVIATION_SPIN, UDN_DELTAPOS, &CConvOpSTLDlg::OnDeviationSpin);
    MapNotify(IDC_CONVOP_STL_ANGLE_SPIN, UDN_DELTAPOS, &CConvOpSTLDlg::OnAngleSpin);
}

// "Reset All" leaves the two tolerances as they are: as the edits show them, typed or stepped,
// since the reset pushes the members back into the edits.
void CConvOpSTLDlg::GetOptionMap(OptionMap& map, bool reset) {
    if (reset) {
        // Without a window there are no edits to read, and the members already hold the
        // tolerances.
        if (m_hWnd) ReadTolerances();
        dontTranslatePositive_ = 0;
        componentsIntoOneFile_ = 0;
        checkForInterferences_ = 0;
        unit_ = 0;
        outputAs_ = 1;
        quality_ = 1;
    }
    // The options point at the members, so the dialog must outlive the map, and each VT type must
    // match its member: VT_BOOL a 32-bit BOOL, VT_I4 an INT32, VT_R8 a double.
    map.emplace(tv::kStlOutputAs.name, MakeOption(VT_BOOL, &outputAs_));
    map.emplace(tv::kStlOutputAsUnit.name, MakeOption(VT_I4, &unit_));
    map.emplace(tv::kStlQuality.name, MakeOption(VT_I4, &quality_));
    map.emplace(tv::kStlDontTranslatePositive.name, MakeOption(VT_BOOL, &dontTranslatePositive_));
    map.emplace(tv::kStlComponentsIntoOneFile.name, MakeOption(VT_BOOL, &componentsIntoOneFile_));
    map.emplace(tv::kStlCheckForInterferences.name, MakeOption(VT_BOOL, &checkForInterferences_));
    map.emplace(tv::kStlCustomDeviation.name, MakeOption(VT_R8, &deviation_));
    map.emplace(tv::kStlCustomAngle.name, MakeOption(VT_R8, &angle_));
}

void CConvOpSTLDlg::DoDataExchange(CDataExchange* dx) {
    CConvOpDlg::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate) {
        ReadTolerances();
    } else {
        DDX_Control(dx, IDC_CONVOP_STL_UNIT, units_);
        SetDlgItemText(IDC_CONVOP_STL_DEVIATION, DeviationText(deviation_));
        SetDlgItemText(IDC_CONVOP_STL_ANGLE, AngleText(angle_));
    }
    DDX_Check(dx, IDC_CONVOP_STL_DONT_TRANSLATE, dontTranslatePositive_);
    DDX_Check(dx, IDC_CONVOP_STL_ONE_FILE, componentsIntoOneFile_);
    DDX_Check(dx, IDC_CONVOP_STL_INTERFERENCES, checkForInterferences_);
}

// Units may stay in the text: "5.00000000 deg" gives 5, and an emptied edit gives 0.
void CConvOpSTLDlg::ReadTolerances() {
    CString text;
    GetDlgItemText(IDC_CONVOP_STL_DEVIATION, text);
    deviation_ = LeadingNumber(text);
    GetDlgItemText(IDC_CONVOP_STL_ANGLE, text);
    angle_ = LeadingNumber(text);
}

BOOL CConvOpSTLDlg::OnInitDialog() {
    const BOOL result = CConvOpDlg::OnInitDialog();
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"ConvOpSTLDlg", TRUE, L"", L"", L"");
    // The list can be filled only after the load pass of data exchange has attached units_ to its
    // control.
    FillOptionCombo(units_, UnitList(), unit_);
    EnableCustom();
    return result;
}

void CConvOpSTLDlg::UpdateControls() {
    // A positive value counts as binary; 0 and below show ASCII.
    CheckRadioButton(IDC_CONVOP_STL_BINARY, IDC_CONVOP_STL_ASCII,
                     outputAs_ > 0 ? IDC_CONVOP_STL_BINARY : IDC_CONVOP_STL_ASCII);
    // The quality buttons' ids are not one range (the check boxes 375 and 376 lie between).
    if (quality_ >= 1 && quality_ <= 3) {
        CheckDlgButton(IDC_CONVOP_STL_COARSE, quality_ == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_CONVOP_STL_FINE, quality_ == 2 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_CONVOP_STL_CUSTOM, quality_ == 3 ? BST_CHECKED : BST_UNCHECKED);
    }
    // Brings the interference box into line with the one-file box. It reads the control and not
    // the member, so the check must have been set before.
    OnOneFile();
    CConvOpDlg::SelectComboByItemData(units_, static_cast<DWORD>(unit_));
}

void CConvOpSTLDlg::OnOutputAs(UINT id) { outputAs_ = id == IDC_CONVOP_STL_BINARY ? 1 : 0; }

void CConvOpSTLDlg::OnQuality(UINT id) {
    quality_ = id == IDC_CONVOP_STL_COARSE ? 1 : id == IDC_CONVOP_STL_FINE ? 2 : 3;
    EnableCustom();
}

void CConvOpSTLDlg::OnOneFile() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONVOP_STL_INTERFERENCES),
                   IsDlgButtonChecked(IDC_CONVOP_STL_ONE_FILE) == BST_CHECKED);
}

void CConvOpSTLDlg::OnUnitChanged() {
    // With no entry selected GetCurSel is negative, and the unit stays as it was.
    const int selection = units_.GetCurSel();
    if (selection >= 0) unit_ = static_cast<INT32>(static_cast<DWORD>(units_.GetItemData(selection)));
}

// Goes by the button's check state, not by quality_, so the button must be set before the call.
void CConvOpSTLDlg::EnableCustom() {
    const bool custom = IsDlgButtonChecked(IDC_CONVOP_STL_CUSTOM) == BST_CHECKED;
    for (int id : {IDC_CONVOP_STL_DEVIATION, IDC_CONVOP_STL_ANGLE, IDC_CONVOP_STL_ANGLE_SPIN,
                   IDC_CONVOP_STL_DEVIATION_SPIN})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), custom);
}

// The member is not changed here: the save reads the edit.
void CConvOpSTLDlg::OnDeviationSpin(NMHDR* header, LRESULT* result) {
    CString text;
    GetDlgItemText(IDC_CONVOP_STL_DEVIATION, text);
    SetDlgItemText(IDC_CONVOP_STL_DEVIATION,
                   DeviationText(StepDeviation(text, reinterpret_cast<NMUPDOWN*>(header)->iDelta)));
    *result = 0;
}

void CConvOpSTLDlg::OnAngleSpin(NMHDR* header, LRESULT* result) {
    CString text;
    GetDlgItemText(IDC_CONVOP_STL_ANGLE, text);
    // The member takes the stepped angle at full precision, until the next save pass replaces it
    // with the eight decimals in the edit.
    angle_ = StepAngle(text, reinterpret_cast<NMUPDOWN*>(header)->iDelta);
    CString shown;
    shown.Format(L"%.8lf deg", angle_);
    SetDlgItemText(IDC_CONVOP_STL_ANGLE, shown);
    *result = 0;
}
