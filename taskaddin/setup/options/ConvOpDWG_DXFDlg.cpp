/*
 * Edits the options of DWG and DXF conversion. The fields are the working copy: GetOptionMap ties
 * stored names to them, data exchange moves the check boxes, radio buttons and merging distance,
 * and the lists and the map file path are kept current by their own handlers. OnInitDialog enables
 * dependent controls from the loaded state and starts with the sheet metal group collapsed;
 * ShowSheetMetalGroup later resizes this dialog and the frame around it. OnOK goes on to the base
 * class only if an enabled entity is ticked, a check that applies once OnInitDialog has filled
 * entityIds_.
 */
#include "ConvOpDWG_DXFDlg.h"

#include <comdef.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DataExchange.h"
#include "DxfOptionIds.h"
#include "IconLibrary.h"
#include "PathPatterns.h"
#include "SetupResources.h"
#include "TaskText.h"

namespace {

// The frame's controls that the dialog measures when it changes the frame's height.
constexpr int kFramePlaceholderId = 389;
constexpr int kFrameResetAllId = 400;

constexpr int kEntityIds[] = {IDC_DXF_GEOMETRY,    IDC_DXF_HIDDEN_EDGES,     IDC_DXF_BEND_LINES,
                              IDC_DXF_SKETCHES,    IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS,
                              IDC_DXF_BOUNDING_BOX};
// What "Geometry" carries with it: these entities are exported only with the geometry.
constexpr int kGeometryDependentIds[] = {IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS,
                                         IDC_DXF_HIDDEN_EDGES};
// Shown and hidden as one group. The collapsed header is left out because it is shown just when
// the group is hidden.
constexpr int kSheetMetalGroupIds[] = {
    IDC_DXF_GEOMETRY,         IDC_DXF_HIDDEN_EDGES,  IDC_DXF_BEND_LINES,     IDC_DXF_SKETCHES,
    IDC_DXF_LIBRARY_FEATURES, IDC_DXF_FORMING_TOOLS, IDC_DXF_BOUNDING_BOX,   IDC_DXF_ENTITIES_LABEL,
    IDC_DXF_MULTIBODY_LABEL,  IDC_DXF_SINGLE_FILE,   IDC_DXF_SEPARATE_FILES, IDC_DXF_SHEETMETAL_EXPANDED,
    IDC_DXF_SHEETMETAL_FRAME};
constexpr int kBoldIds[] = {IDC_DXF_VERSION_LABEL,       IDC_DXF_FONTS_LABEL,   IDC_DXF_LINE_STYLES_LABEL,
                            IDC_DXF_MAP_FILE_GROUP,      IDC_DXF_MERGING_GROUP, IDC_DXF_ENABLE_MERGING,
                            IDC_DXF_HIGH_QUALITY,        IDC_DXF_SPLINES_GROUP, IDC_DXF_SPLINES_AS_SPLINES,
                            IDC_DXF_SPLINES_AS_POLYLINES};

// The position in this list is the number kept in version_ and stored as Dxf_Version, so an entry
// put in between would shift the meaning of stored values; the fonts and line styles work the same
// way. The default, 3, is "R2000-2002".
constexpr const wchar_t* kVersions[] = {L"R12",        L"R13",   L"R14",   L"R2000-2002", L"R2004-2006",
                                        L"R2007-2009", L"R2010", L"R2013", L"R2018"};
constexpr const wchar_t* kFonts[] = {L"AutoCAD STANDARD only", L"TrueType"};
constexpr const wchar_t* kLineStyles[] = {L"AutoCAD Standard Styles", L"FERNHOLD Custom Styles"};
constexpr INT32 kDefaultVersion = 3;

constexpr UINT32 kCollapsedIconKey = 308;
constexpr UINT32 kExpandedIconKey = 304;
constexpr int kHeaderImageUse = 3;
constexpr wchar_t kVaultPathPattern[] = L"<VaultPath>";
// Not 0, which TrackPopupMenu returns when the menu is dismissed.
constexpr UINT kVaultPathCommand = 1;

// The shortcut of the placeholder menu: Alt+V.
constexpr WPARAM kMenuShortcutKey = 'V';

// Text of nothing but white space becomes empty. For "  ab " first is 2 and last is 3, so 3 - 2 +
// 1 = 2 characters are kept.
CString Trimmed(const CString& text) {
    const std::wstring whole(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    const auto first = whole.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return CString();
    const auto last = whole.find_last_not_of(L" \t\r\n");
    return CString(whole.c_str() + first, static_cast<int>(last - first + 1));
}

template <std::size_t N>
void Fill(CComboBox& combo, const wchar_t* const (&texts)[N], INT32 position, INT32 fallback) {
    for (const wchar_t* text : texts) combo.AddString(text);
    // -1 is a list's value for no selection; the fallback keeps the list from starting blank.
    combo.SetCurSel(position == -1 ? fallback : position);
}

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};

}  // namespace

CConvOpDWG_DXFDlg::CConvOpDWG_DXFDlg(IUnknown* task, const CString& optionsText, CWnd* parent)
    : CConvOpDlg(IDD_CONVOP_DWG_DXF, task, optionsText, parent) {
    LOGFONTW bold{};
    bold.lfHeight = CDPIHelper::get()->getOrvxLogFontHeight(8);
    bold.lfWeight = FW_BOLD;
    bold.lfCharSet = DEFAULT_CHARSET;
    bold.lfPitchAndFamily = FF_SWISS;
    lstrcpynW(bold.lfFaceName, L"Segoe UI", LF_FACESIZE);
    // A control uses the font given to it by SetFont without copying it, so the font is a member
    // that lives as long as the dialog.
    boldFont_.CreateFontIndirect(&bold);

    MapCommand(IDC_DXF_GEOMETRY, BN_CLICKED, &CConvOpDWG_DXFDlg::OnGeometryClicked);
    MapCommand(IDC_DXF_ENABLE_MAP_FILE, BN_CLICKED, &CConvOpDWG_DXFDlg::OnMapFileClicked);
    MapCommand(IDC_DXF_ENABLE_MERGING, BN_CLICKED, &CConvOpDWG_DXFDlg::OnMergingClicked);
    MapCommand(IDC_DXF_MAP_FILE_MENU, BN_CLICKED, &CConvOpDWG_DXFDlg::OnPlaceholderMenu);
    MapCommand(IDC_DXF_VERSION, CBN_SELCHANGE, &CConvOpDWG_DXFDlg::OnVersionChanged);
    MapCommand(IDC_DXF_FONTS, CBN_SELCHANGE, &CConvOpDWG_DXFDlg::OnFontChanged);
    MapCommand(IDC_DXF_LINE_STYLES, CBN_SELCHANGE, &CConvOpDWG_DXFDlg::OnLineStyleChanged);
    MapCommand(IDC_DXF_SHEETMETAL_COLLAPSED, STN_CLICKED, &CConvOpDWG_DXFDlg::OnCollapsedHeaderClicked);
    MapCommand(IDC_DXF_SHEETMETAL_EXPANDED, STN_CLICKED, &CConvOpDWG_DXFDlg::OnExpandedHeaderClicked);
}

void CConvOpDWG_DXFDlg::DoDataExchange(CDataExchange* dx) {
    CConvOpDlg::DoDataExchange(dx);
    DDX_Check(dx, IDC_DXF_GEOMETRY, geometry_);
    DDX_Check(dx, IDC_DXF_HIDDEN_EDGES, hiddenEdges_);
    DDX_Check(dx, IDC_DXF_BEND_LINES, bendLines_);
    DDX_Check(dx, IDC_DXF_SKETCHES, sketches_);
    DDX_Check(dx, IDC_DXF_LIBRARY_FEATURES, libraryFeatures_);
    DDX_Check(dx, IDC_DXF_FORMING_TOOLS, formingTools_);
    DDX_Check(dx, IDC_DXF_BOUNDING_BOX, boundingBox_);
    DDX_Check(dx, IDC_DXF_ENABLE_MAP_FILE, enableMapFile_);
    DDX_Check(dx, IDC_DXF_ENABLE_MERGING, endpointMerging_);
    DDX_Check(dx, IDC_DXF_HIGH_QUALITY, highQuality_);
    // A radio field holds the position in its group: 0 for the button named here, 1 for the next
    // one.
    DDX_Radio(dx, IDC_DXF_SINGLE_FILE, exportAs_);
    DDX_Radio(dx, IDC_DXF_SPLINES_AS_SPLINES, splines_);
    DDX_Text(dx, IDC_DXF_MERGING_DISTANCE, mergingDistance_);
    DDX_Control(dx, IDC_DXF_SHEETMETAL_COLLAPSED, collapsedHeader_);
    DDX_Control(dx, IDC_DXF_SHEETMETAL_EXPANDED, expandedHeader_);
    DDX_Control(dx, IDC_DXF_VERSION, versions_);
    DDX_Control(dx, IDC_DXF_FONTS, fonts_);
    DDX_Control(dx, IDC_DXF_LINE_STYLES, lineStyles_);
    mapFileEdit_.mvDDX_Control(dx, IDC_DXF_MAP_FILE_PATH);
}

// Gives the map the address of each field under its stored name, so the map must not be used after
// this object is gone, and a type tag has to change with its field's type. With reset the fields
// get their defaults first; that works without a window too, as the controls are touched only if
// there is one.
void CConvOpDWG_DXFDlg::GetOptionMap(OptionMap& map, bool reset) {
    if (reset) {
        geometry_ = hiddenEdges_ = bendLines_ = sketches_ = libraryFeatures_ = formingTools_ = boundingBox_ =
            1;
        mergeCoplanar_ = 0;
        exportAs_ = 0;
        enableMapFile_ = 0;
        mapFilePath_.Empty();
        version_ = kDefaultVersion;
        font_ = 0;
        lineStyle_ = 0;
        endpointMerging_ = FALSE;
        highQuality_ = FALSE;
        mergingDistance_.Empty();
        splines_ = 0;
        // What data exchange does not bring in line; the check boxes follow with the exchange.
        if (m_hWnd) {
            // Disabled to match the two boxes that a reset clears, while the geometry box becomes
            // ticked and so has its dependents enabled; no click handler runs for a change made in
            // code.
            EnableMapFileControls(false);
            EnableMergingControls(false);
            EnableGeometryDependents(true);
            versions_.SetCurSel(kDefaultVersion);
            fonts_.SetCurSel(0);
            lineStyles_.SetCurSel(0);
            mapFileEdit_.mvSetText(L"");
        }
    }
    map.emplace(L"SheetMetalGeometry", MakeOption(VT_I4, &geometry_));
    map.emplace(L"SheetMetalHiddenEdges", MakeOption(VT_I4, &hiddenEdges_));
    map.emplace(L"SheetMetalBendLines", MakeOption(VT_I4, &bendLines_));
    map.emplace(L"SheetMetalSketches", MakeOption(VT_I4, &sketches_));
    map.emplace(L"SheetMetalMergeCoplanar", MakeOption(VT_I4, &mergeCoplanar_));
    map.emplace(L"SheetMetalLibraryFeatures", MakeOption(VT_I4, &libraryFeatures_));
    map.emplace(L"SheetMetalFormingTools", MakeOption(VT_I4, &formingTools_));
    map.emplace(L"SheetMetalBoundingBox", MakeOption(VT_I4, &boundingBox_));
    map.emplace(L"EnableMapFile", MakeOption(VT_I4, &enableMapFile_));
    map.emplace(L"SheetMetalExportAs", MakeOption(VT_I4, &exportAs_));
    map.emplace(L"MapFilePath", MakeOption(VT_LPWSTR, &mapFilePath_));
    map.emplace(L"Dxf_Version", MakeOption(VT_I4, &version_));
    map.emplace(L"Dxf_Font", MakeOption(VT_I4, &font_));
    map.emplace(L"Dxf_Line_Style", MakeOption(VT_I4, &lineStyle_));
    map.emplace(L"Dxf_Enable_Endpoint_Merging", MakeOption(VT_BOOL, &endpointMerging_));
    map.emplace(L"Dxf_High_Quality", MakeOption(VT_BOOL, &highQuality_));
    map.emplace(L"Dxf_End_Point_Merging", MakeOption(VT_LPWSTR, &mergingDistance_));
    map.emplace(L"Dxf_Splines_Export", MakeOption(VT_I4, &splines_));
    // Computed from the fields as they stand at this call, after a reset has set them; a later
    // change to a field does not reach it until the map is made again.
    sheetMetalOptions_ = SheetMetalMask();
    map.emplace(L"SheetMetalOptions", MakeOption(VT_I4, &sheetMetalOptions_));
}

// Packs the sheet metal fields into one number. Hidden edges, library features and forming tools
// count only with the geometry: the seven entities together contribute 1 + 2 + 4 + 8 + 32 + 64 +
// 2048 = 2159, and with the geometry off just 4 + 8 + 2048 = 2060.
INT32 CConvOpDWG_DXFDlg::SheetMetalMask() const {
    const bool geometry = geometry_ != 0;
    INT32 mask = 0;
    if (geometry) mask |= 1;
    if (hiddenEdges_ && geometry) mask |= 2;
    if (bendLines_) mask |= 4;
    if (sketches_) mask |= 8;
    if (!mergeCoplanar_) mask |= 16;
    if (libraryFeatures_ && geometry) mask |= 32;
    if (formingTools_ && geometry) mask |= 64;
    if (boundingBox_) mask |= 2048;
    return mask;
}

BOOL CConvOpDWG_DXFDlg::OnInitDialog() {
    const BOOL result = CConvOpDlg::OnInitDialog();
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"ConvOpDWG_DXFDlg", TRUE, L"", L"", L"");

    mapFileEdit_.mvAddPattern(kVaultPathPattern, false, nullptr, TaskText(27, L"Vault Root Folder Path"),
                              nullptr);
    // Registered before the text is set below, so that a change reported for it can already reach
    // mvOnBlobTextChanged.
    mapFileEdit_.mvRegisterCallback(this);

    // The click handlers do not run for loaded values, so their effect has to be applied once
    // here.
    EnableGeometryDependents(IsDlgButtonChecked(IDC_DXF_GEOMETRY) == BST_CHECKED);
    EnableMapFileControls(IsDlgButtonChecked(IDC_DXF_ENABLE_MAP_FILE) == BST_CHECKED);
    EnableMergingControls(IsDlgButtonChecked(IDC_DXF_ENABLE_MERGING) == BST_CHECKED);
    mapFileEdit_.mvSetText(mapFilePath_);

    // Stays empty when there is no window, which OnOK uses to skip its check.
    entityIds_.assign(std::begin(kEntityIds), std::end(kEntityIds));
    for (int id : kSheetMetalGroupIds) mvAddControl(DXF_SHEETMETAL_GROUP, id);
    for (int id : kBoldIds)
        if (CWnd* control = GetDlgItem(id)) control->SetFont(&boldFont_);

    SetHeaders();
    ShowSheetMetalGroup(false, true);
    FillCombos();
    return result;
}

void CConvOpDWG_DXFDlg::SetHeaders() {
    const SIZE size = CDPIHelper::get()->getDesiredBitmapImageSize(kHeaderImageUse, SIZE{0, 0});
    auto icon = [this](UINT32 key, const wchar_t* name) {
        HICON held = icons_.Find(key);
        if (!held) {
            held = LoadPngImageIconAsPerDPI(name, kHeaderImageUse);
            if (held) icons_.Insert(key, held);
        }
        return held;
    };
    HICON collapsed = icon(kCollapsedIconKey, L"PNG_TREE_COLLAPSED");
    HICON expanded = icon(kExpandedIconKey, L"PNG_TREE_EXPANDED");
    const CString text = Trimmed(TaskText(493, L"DWG\\DXF conversion of Sheet-Metal Flat-Pattern"));
    collapsedHeader_.SetIconAndText(text, collapsed, size.cx, size.cy, -1, size.cx + 6, &boldFont_);
    expandedHeader_.SetIconAndText(text, expanded, size.cx, size.cy, -1, size.cx, &boldFont_);
}

void CConvOpDWG_DXFDlg::FillCombos() {
    Fill(versions_, kVersions, version_, kDefaultVersion);
    Fill(fonts_, kFonts, font_, 0);
    Fill(lineStyles_, kLineStyles, lineStyle_, 0);
}

// Shows or hides the group and fits the height to what is left visible. The collapsed header is
// moved to the top left corner of the group's frame, so that it appears where the group was.
void CConvOpDWG_DXFDlg::ShowSheetMetalGroup(bool expand, bool initial) {
    mvShowGroup(DXF_SHEETMETAL_GROUP, expand);

    const RECT frame = moGetCtrlPos(IDC_DXF_SHEETMETAL_FRAME);
    collapsedHeader_.SetWindowPos(nullptr, frame.left, frame.top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    collapsedHeader_.ShowWindow(expand ? SW_HIDE : SW_SHOW);

    CRect dialog;
    GetWindowRect(dialog);
    CRect last;
    ::GetWindowRect(expand ? ::GetDlgItem(m_hWnd, IDC_DXF_SHEETMETAL_FRAME) : collapsedHeader_.m_hWnd, last);
    // Both values are screen coordinates: with the dialog's top at 100, a group frame ending at
    // 520 gives a height of 420, and a collapsed header ending at 260 gives 160.
    const int height = last.bottom - dialog.top;
    SetWindowPos(nullptr, 0, 0, dialog.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Only the frame, which has a placeholder for the option dialog and "Reset All", grows and
    // shrinks with the dialog.
    HWND parent = ::GetParent(m_hWnd);
    HWND placeholder = parent ? ::GetDlgItem(parent, kFramePlaceholderId) : nullptr;
    HWND resetAll = parent ? ::GetDlgItem(parent, kFrameResetAllId) : nullptr;
    if (placeholder && resetAll) {
        CRect frameRect, placeholderRect, resetRect;
        ::GetWindowRect(parent, frameRect);
        ::GetWindowRect(placeholder, placeholderRect);
        ::GetWindowRect(resetAll, resetRect);
        // The first call comes during creation, before EmbedOptions sizes the frame, so it just
        // records the rest of the frame's height: a frame of 400 with a placeholder of 300 and a
        // button of 25 leaves 75. Expanding to a height of 420 later sets 75 + 25 + 420 = 520,
        // which agrees with the 400 - 300 + 420 of EmbedOptions.
        if (initial) {
            frameExtraHeight_ = frameRect.Height() - placeholderRect.Height() - resetRect.Height();
        } else {
            ::SetWindowPos(parent, nullptr, 0, 0, frameRect.Width(),
                           frameExtraHeight_ + resetRect.Height() + height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The click notification carries no position, so the cursor is asked for and mapped into the
// header, then compared with the icon's last painted rectangle. With an icon from 0 to 24 and
// trimRight at 8, x = 15 hits and x = 16 does not, since PtInRect leaves out the right edge.
bool CConvOpDWG_DXFDlg::CursorOnIcon(const IconStatic& header, int trimRight) {
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) return false;
    ::ScreenToClient(header.m_hWnd, &cursor);
    CRect icon = header.LastPaint().iconRect;
    icon.right -= trimRight;
    return icon.PtInRect(cursor) != FALSE;
}

void CConvOpDWG_DXFDlg::OnCollapsedHeaderClicked() {
    if (CursorOnIcon(collapsedHeader_, 8)) ShowSheetMetalGroup(true, false);
}

void CConvOpDWG_DXFDlg::OnExpandedHeaderClicked() {
    if (CursorOnIcon(expandedHeader_, 0)) ShowSheetMetalGroup(false, false);
}

void CConvOpDWG_DXFDlg::EnableGeometryDependents(bool enable) {
    for (int id : kGeometryDependentIds) GetDlgItem(id)->EnableWindow(enable);
}

void CConvOpDWG_DXFDlg::EnableMapFileControls(bool enable) {
    GetDlgItem(IDC_DXF_MAP_FILE_PATH)->EnableWindow(enable);
    GetDlgItem(IDC_DXF_MAP_FILE_MENU)->EnableWindow(enable);
}

void CConvOpDWG_DXFDlg::EnableMergingControls(bool enable) {
    GetDlgItem(IDC_DXF_MERGING_DISTANCE)->EnableWindow(enable);
    GetDlgItem(IDC_DXF_HIGH_QUALITY)->EnableWindow(enable);
}

// The dependents keep their ticks; without the geometry these count neither in OnOK, which wants
// enabled boxes, nor in SheetMetalMask.
void CConvOpDWG_DXFDlg::OnGeometryClicked() {
    EnableGeometryDependents(IsDlgButtonChecked(IDC_DXF_GEOMETRY) == BST_CHECKED);
}

void CConvOpDWG_DXFDlg::OnMapFileClicked() {
    EnableMapFileControls(IsDlgButtonChecked(IDC_DXF_ENABLE_MAP_FILE) == BST_CHECKED);
}

void CConvOpDWG_DXFDlg::OnMergingClicked() {
    EnableMergingControls(IsDlgButtonChecked(IDC_DXF_ENABLE_MERGING) == BST_CHECKED);
}

void CConvOpDWG_DXFDlg::OnVersionChanged() { version_ = versions_.GetCurSel(); }
void CConvOpDWG_DXFDlg::OnFontChanged() { font_ = fonts_.GetCurSel(); }
void CConvOpDWG_DXFDlg::OnLineStyleChanged() { lineStyle_ = lineStyles_.GetCurSel(); }

void CConvOpDWG_DXFDlg::OnPlaceholderMenu() {
    std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer> menu(::CreatePopupMenu());
    if (!menu) return;
    ::AppendMenuW(menu.get(), MF_STRING, kVaultPathCommand, TaskText(27, L"Vault Root Folder Path"));
    CRect button;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_DXF_MAP_FILE_MENU), button);
    // TPM_RETURNCMD hands the chosen command back here instead of sending it to the window as a
    // message.
    const UINT chosen =
        static_cast<UINT>(::TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD,
                                           button.left, button.top, 0, m_hWnd, nullptr));
    if (chosen == kVaultPathCommand) InsertVaultPath();
}

// Puts the placeholder itself, not the vault's path, over the selection or at the caret; TRUE lets
// the user undo it.
void CConvOpDWG_DXFDlg::InsertVaultPath() {
    if (HWND edit = mapFileEdit_.mroGetCtrl())
        ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(kVaultPathPattern));
}

BOOL CConvOpDWG_DXFDlg::PreTranslateMessage(MSG* msg) {
    // Alt+V, and only while map files are on: the key is the dialog's, so plain V still types.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == kMenuShortcutKey &&
        (HIWORD(msg->lParam) & KF_ALTDOWN) && IsDlgButtonChecked(IDC_DXF_ENABLE_MAP_FILE) == BST_CHECKED) {
        // TRUE marks the key as used, so that it is not passed on to the window as a menu key as
        // well.
        OnPlaceholderMenu();
        return TRUE;
    }
    return CConvOpDlg::PreTranslateMessage(msg);
}

void CConvOpDWG_DXFDlg::mvOnBlobTextChanged(Blob& blob) {
    try {
        SetDlgItemText(IDC_DXF_MAP_FILE_EXAMPLE, BuildPathExample(blob, vault_));
        UpdatePathExample(blob, vault_);
    } catch (const _com_error&) {
        // No vault to show the root of: the example stays, the path is still taken below. Nothing
        // may be raised from here: the edit's notification comes through the window system.
    }
    const std::wstring text = blob.moGetText();
    mapFilePath_ = CString(text.c_str(), static_cast<int>(text.size()));
}

void CConvOpDWG_DXFDlg::OnOK() {
    if (entityIds_.empty()) {
        CConvOpDlg::OnOK();
        return;
    }
    // A ticked box counts only if it is enabled: hidden edges ticked without the geometry leave
    // nothing chosen, because OnGeometryClicked has disabled that box.
    const bool chosen = std::any_of(entityIds_.begin(), entityIds_.end(), [this](int id) {
        return IsDlgButtonChecked(id) == BST_CHECKED && ::IsWindowEnabled(::GetDlgItem(m_hWnd, id));
    });
    if (chosen) {
        error_ = FALSE;
        CConvOpDlg::OnOK();
        return;
    }
    // On a refusal the base class's OnOK is not run; error_ and writeResult_ keep the outcome
    // after the message is closed.
    error_ = TRUE;
    writeResult_ = kOptionRefused;
    ::MessageBoxW(m_hWnd, TaskText(192, L"Please select at least one entity to proceed with conversion."),
                  SetupMessageCaption(), MB_OK | MB_ICONWARNING);
}
