/*
 * Runs the page that sets a conversion's format, output path, reference handling and per-format
 * choices, either at setup or at launch, when fixed settings are folded away. Creating the page
 * fills the format list and creates four sub-pages as child windows; loading then passes the
 * task's values to the page and the sub-pages, and saving collects them again. The selected format
 * decides which of two tab controls shows. Folding shifts controls by relative distances, so a
 * group must not be folded twice; one shared flag tracks this for both tab groups. A failed load
 * blocks later saves.
 */
#include "ConversionSettingsPageDlg.h"

#include <comdef.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <initializer_list>
#include <memory>

#include "AdvancedConvOpDlg.h"
#include "ConversionIds.h"
#include "DataExchange.h"
#include "ErrorMessages.h"
#include "IconLibrary.h"
#include "PathPatterns.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

// This page answers the first two messages and sends the third to its parent window at launch, so
// the parent has to use the same numbers.
constexpr UINT kViewsCheckMessage = WM_USER + 101;
constexpr UINT kSelectedFormatMessage = WM_USER + 102;
constexpr UINT kFormatChangedMessage = WM_USER + 103;

// Bits of the document kinds passed to LoadSettings; IsOffered tests them for the Assembly and
// Part pages.
constexpr DWORD kAssemblies = 4;
constexpr DWORD kParts = 8;

// Layout groups of the page.
constexpr int kFormatGroup = 1;
constexpr int kPathGroup = 2;
constexpr int kOutputTabGroup = 3;
constexpr int k3DPdfTabGroup = 4;
// Keep this the highest group number: CollapseGroup moves the groups up to and including this one.
constexpr int kReferencesGroup = 5;

constexpr int kTabImageUse = 3;
constexpr int kFormat1Image = 822;

// The order the save writes the options of the formats that have option dialogs.
constexpr long kOptionWriteOrder[] = {5, 10, 22, 3, 16, 17, 13, 18, 19, 20, 6, 9, 8, 23};

// The format list: 0 only at setup, then 1 to 10, 23, 11 to 22.
constexpr long kListedFormats[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 23, 11,
                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};

struct TabText {
    UINT id;
    const wchar_t* text;
};
// Indexed by TabPage, so the entries must follow the order of those constants.
constexpr TabText kTabTexts[] = {
    {55, L"Configurations"}, {56, L"Sheets"}, {147, L"Assembly"}, {146, L"Part"}};
// Added to the image list in this order, because InsertTab uses the TabPage value as the image
// index as well.
constexpr const wchar_t* kTabIcons[] = {L"PNG_CONFIG_SELECTED", L"PNG_SHEET", L"PNG_ASSEMBLY", L"PNG_PART"};

struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct ModuleFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// The extension of a display name's file pattern: "(*.pdf)" gives ".pdf", "(*.a; *.b)" ".a".
CString PatternExtension(const CString& name) {
    const int start = name.Find(L"(*");
    if (start < 0) return CString();
    int end = name.Find(L';', start);
    if (end < 0) end = name.Find(L')', start);
    if (end < 0) return CString();
    // For "PDF (*.pdf)" start is 4 and end is 10, so Mid(6, 4) gives ".pdf": the 2 skips the
    // bracket and the asterisk but keeps the dot.
    return name.Mid(start + 2, end - start - 2);
}

// The tab pages of the sub-page windows; uxtheme is optional.
void EnableTabBackground(std::initializer_list<HWND> windows) {
    // Held until the function returns, because the function pointer fetched below is valid just as
    // long as the library stays loaded.
    UniqueModule theme(LoadLibraryW(L"uxtheme.dll"));
    if (!theme) return;
    using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
    auto enable = reinterpret_cast<EnableTexture>(
        reinterpret_cast<void*>(GetProcAddress(theme.get(), "EnableThemeDialogTexture")));
    if (!enable) return;
    for (HWND window : windows)
        if (window) enable(window, ETDT_ENABLETAB);
}

// Measures from the top edge of one control to the bottom edge of another. Passing the same id
// twice gives the height of that single control.
int GroupHeight(const CWnd& page, int top, int bottom) {
    RECT upper, lower;
    ::GetWindowRect(::GetDlgItem(page.m_hWnd, top), &upper);
    ::GetWindowRect(::GetDlgItem(page.m_hWnd, bottom), &lower);
    return lower.bottom - upper.top;
}

}  // namespace

CConversionSettingsPageDlg::CConversionSettingsPageDlg(IVdxVault5* vault, IUnknown* task, bool launchMode,
                                                       CWnd* parent)
    : CSetupPage(IDD_CONVERSION_SETTINGS, parent),
      vault_(vault),
      task_(task),
      launchMode_(launchMode),
      confsPage_(launchMode),
      sheetsPage_(launchMode),
      asmPage_(vault, launchMode),
      partPage_(vault, launchMode),
      parentWindow_(parent ? parent->m_hWnd : nullptr) {
    MapCommand(IDC_CONVSET_FORMAT, CBN_SELCHANGE, &CConversionSettingsPageDlg::OnFormatChanged);
    MapCommand(IDC_CONVSET_OPTIONS, BN_CLICKED, &CConversionSettingsPageDlg::OnConversionOptions);
    MapCommand(IDC_CONVSET_PATH_MENU, BN_CLICKED, &CConversionSettingsPageDlg::OnPathMenu);
    MapNotify(IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGING, &CConversionSettingsPageDlg::OnOutputTabChanging);
    MapNotify(IDC_CONVSET_OUTPUT_TABS, TCN_SELCHANGE, &CConversionSettingsPageDlg::OnOutputTabChanged);
    MapNotify(IDC_CONVSET_3DPDF_TABS, TCN_SELCHANGING, &CConversionSettingsPageDlg::On3DPdfTabChanging);
    MapNotify(IDC_CONVSET_3DPDF_TABS, TCN_SELCHANGE, &CConversionSettingsPageDlg::On3DPdfTabChanged);
    MapMessage(WM_SHOWWINDOW, &CConversionSettingsPageDlg::OnShowWindow);
    MapMessage(kViewsCheckMessage, &CConversionSettingsPageDlg::OnViewsCheck);
    MapMessage(kSelectedFormatMessage, &CConversionSettingsPageDlg::OnSelectedFormatIndex);
}

void CConversionSettingsPageDlg::DoDataExchange(CDataExchange* dx) {
    CSetupPage::DoDataExchange(dx);
    pathEdit_.mvDDX_Control(dx, IDC_CONVSET_PATH);
    DDX_Control(dx, IDC_CONVSET_FORMAT, formats_);
    DDX_Control(dx, IDC_CONVSET_OUTPUT_TABS, outputTabs_);
    DDX_Control(dx, IDC_CONVSET_3DPDF_TABS, pdfTabs_);
}

BOOL CConversionSettingsPageDlg::OnInitDialog() {
    // The base call comes first, because the steps below already use the controls that
    // DoDataExchange binds.
    CSetupPage::OnInitDialog();
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"ConversionSettingsPageDlg", TRUE, L"", L"", L"");
    FillFormatList();
    AddStandardPatterns(pathEdit_);
    AddTodayPatterns(pathEdit_);
    // The list is kept in a member because saving at launch searches the path patterns for these
    // same variables.
    GetVaultVariableNames(vault_, vaultVariables_);
    AddVariablePatterns(pathEdit_, vaultVariables_);
    pathEdit_.mvRegisterCallback(this);
    CheckRadioButton(IDC_CONVSET_REFS_ASBUILT, IDC_CONVSET_REFS_LATEST, IDC_CONVSET_REFS_LATEST);
    // The sub-page windows are created here, so this has to precede the two calls below, which
    // pass on their window handles.
    BuildTabs();
    EnableTabBackground({confsPage_.m_hWnd, sheetsPage_.m_hWnd, asmPage_.m_hWnd, partPage_.m_hWnd});
    AddLayoutGroups();
    if (launchMode_)
        mvOnBlobTextChanged(pathEdit_);
    else
        CollapseGroup(kPathGroup, true);  // the output path is set on the output file details page
    return TRUE;
}

void CConversionSettingsPageDlg::FillFormatList() {
    SHFILEINFOW info{};
    // The returned image list belongs to the system and must not be destroyed here. The icon from
    // the same call belongs to the caller, hence the UniqueIcon.
    auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON));
    const UniqueIcon icon(info.hIcon);
    formats_.SetImageList(images);
    // At launch a real format has to be picked, so the prompt entry is left out and every other
    // entry stands one position earlier than at setup.
    if (!launchMode_) {
        AddFormatItem(OutputFormatPrompt, images);
        formats_.SetCurSel(0);
    }
    for (long format : kListedFormats) AddFormatItem(format, images);
}

void CConversionSettingsPageDlg::AddFormatItem(long format, HIMAGELIST images) {
    const CString name = OutputFormatName(format);
    int image = -1;
    if (format == OutputFormat3DPdf) {
        // A shared image of the icon library: the image list takes a copy.
        if (HANDLE icon = LoadIconLibraryImage(kFormat1Image, IMAGE_ICON, LR_SHARED, 0, 0))
            image = ImageList_AddIcon(images, static_cast<HICON>(icon));
    } else if (const CString extension = PatternExtension(name); !extension.IsEmpty()) {
        SHFILEINFOW info{};
        // With SHGFI_USEFILEATTRIBUTES the shell goes by the extension alone, so no such file has
        // to exist. If the call fails, image stays -1.
        if (SHGetFileInfoW(extension, FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                           SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX))
            image = info.iIcon;
    }
    // The format number travels as item data because it differs from the list position: at setup
    // format 23 stands at index 11 and format 11 at index 12.
    formats_.InsertItem(-1, name, image, image, format);
}

void CConversionSettingsPageDlg::AddPngIcon(const wchar_t* name) {
    const UniqueIcon icon(LoadPngImageIconAsPerDPI(name, kTabImageUse));
    // The image list copies the icon, so the local one can be destroyed on return.
    if (icon) tabImages_.Add(icon.get());
}

// The order matters: the images are loaded before the tabs that refer to them, and the tabs are
// inserted before PlaceSubPages, which measures the first tab item.
void CConversionSettingsPageDlg::BuildTabs() {
    const SIZE size = CDPIHelper::get()->getDesiredBitmapImageSz(kTabImageUse);
    tabImages_.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (const wchar_t* icon : kTabIcons) AddPngIcon(icon);
    outputTabs_.SetImageList(&tabImages_);
    pdfTabs_.SetImageList(&tabImages_);
    InsertTab(outputTabs_, 0, kConfsTab);
    InsertTab(outputTabs_, 1, kSheetsTab);
    InsertTab(pdfTabs_, 0, kAsmTab);
    InsertTab(pdfTabs_, 1, kPartTab);
    outputTabs_.SetCurSel(0);
    pdfTabs_.SetCurSel(0);
    confsPage_.Create(IDD_CONFS_TEMPLATE, this);
    sheetsPage_.Create(IDD_SHEETS_TEMPLATE, this);
    // The 3D PDF pages may be missing; the page works without them.
    asmPage_.Create(IDD_ASM_TEMPLATE, this);
    partPage_.Create(IDD_PART_TEMPLATE, this);
    PlaceSubPages(outputTabs_, confsPage_, sheetsPage_);
    PlaceSubPages(pdfTabs_, asmPage_, partPage_);
}

// Puts both sub-pages at the same spot below the tab row. With the control at client position (10,
// 100) and tabs 21 high, they go to (17, 128). The first alone is shown, matching the initial
// selection of tab 0.
void CConversionSettingsPageDlg::PlaceSubPages(CTabCtrl& tabs, CDialog& first, CDialog& second) {
    RECT place, item{};
    tabs.GetWindowRect(&place);
    ScreenToClient(&place);
    tabs.GetItemRect(0, &item);
    const int left = place.left + 7;
    const int top = place.top + (item.bottom - item.top) + 7;
    // Above the tab control, so that it does not paint over them.
    if (first.m_hWnd)
        ::SetWindowPos(first.m_hWnd, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (second.m_hWnd) ::SetWindowPos(second.m_hWnd, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// Each sub-page window joins the group of its tab control, so that it moves and hides with it.
// Showing a tab group therefore addresses both of its sub-pages, and ShowTabPage has to follow to
// leave just the current one visible.
void CConversionSettingsPageDlg::AddLayoutGroups() {
    for (int id : {IDC_CONVSET_FORMAT_LABEL, IDC_CONVSET_FORMAT, IDC_CONVSET_OPTIONS})
        mvAddControl(kFormatGroup, id);
    for (int id : {IDC_CONVSET_PATH_LABEL, IDC_CONVSET_PATH, IDC_CONVSET_PATH_MENU, IDC_CONVSET_EXAMPLE})
        mvAddControl(kPathGroup, id);
    mvAddControl(kOutputTabGroup, IDC_CONVSET_OUTPUT_TABS);
    mvAddControl(kOutputTabGroup, confsPage_.m_hWnd);
    mvAddControl(kOutputTabGroup, sheetsPage_.m_hWnd);
    mvAddControl(k3DPdfTabGroup, IDC_CONVSET_3DPDF_TABS);
    mvAddControl(k3DPdfTabGroup, asmPage_.m_hWnd);
    mvAddControl(k3DPdfTabGroup, partPage_.m_hWnd);
    for (int id :
         {IDC_CONVSET_REFS_GROUP, IDC_CONVSET_REFS_ASBUILT, IDC_CONVSET_REFS_LATEST, IDC_CONVSET_REFS_USER})
        mvAddControl(kReferencesGroup, id);
}

// ---- Tabs by the sub-page they show

void CConversionSettingsPageDlg::InsertTab(CTabCtrl& tabs, int index, TabPage page) {
    const CString text = TaskText(kTabTexts[page].id, kTabTexts[page].text);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(static_cast<const wchar_t*>(text));
    item.iImage = page;
    // Identifies the tab by its sub-page. Positions are no guide, since tabs are deleted and
    // inserted again at launch.
    item.lParam = page;
    tabs.SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

CConversionSettingsPageDlg::TabPage CConversionSettingsPageDlg::TabPageAt(const CTabCtrl& tabs, int index) {
    // GetCurSel gives -1 when no tab is selected, as after all items have been deleted; that
    // becomes kNoTab.
    if (index < 0) return kNoTab;
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (!tabs.SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        return kNoTab;
    return static_cast<TabPage>(item.lParam);
}

CConversionSettingsPageDlg::TabPage CConversionSettingsPageDlg::CurrentTab(const CTabCtrl& tabs) {
    return TabPageAt(tabs, tabs.GetCurSel());
}

// Returns -1 when no tab shows the page, which happens at launch once its tab has been removed.
int CConversionSettingsPageDlg::FindTab(const CTabCtrl& tabs, TabPage page) {
    const int count = tabs.GetItemCount();
    for (int index = 0; index < count; ++index)
        if (TabPageAt(tabs, index) == page) return index;
    return -1;
}

// Gives the page object whether or not its window exists, so callers test m_hWnd before they show
// or hide it.
CDialog* CConversionSettingsPageDlg::SubPage(TabPage page) {
    switch (page) {
        case kConfsTab:
            return &confsPage_;
        case kSheetsTab:
            return &sheetsPage_;
        case kAsmTab:
            return &asmPage_;
        case kPartTab:
            return &partPage_;
        default:
            return nullptr;
    }
}

CAsmPartTemplateDlg* CConversionSettingsPageDlg::PdfPage(TabPage page) {
    if (page == kAsmTab) return &asmPage_;
    if (page == kPartTab) return &partPage_;
    return nullptr;
}

// A page must leave a choice and also suit the selected documents. With documentKinds_ at 8 just
// the Part page can be offered, however changeable the Assembly page is. The output tabs are
// decided in RebuildOutputTabs, so they give false here.
bool CConversionSettingsPageDlg::IsOffered(TabPage page) const {
    if (page == kAsmTab) return asmPage_.IsUserChangeable() && (documentKinds_ & kAssemblies);
    if (page == kPartTab) return partPage_.IsUserChangeable() && (documentKinds_ & kParts);
    return false;
}

// ---- Folding

void CConversionSettingsPageDlg::CollapseGroup(int group, bool fold) {
    // Hidden controls keep their rectangles, so unfolding measures the same height that folding
    // took away.
    int height = 0;
    switch (group) {
        case kFormatGroup:
            height = GroupHeight(*this, IDC_CONVSET_FORMAT_LABEL, IDC_CONVSET_OPTIONS);
            break;
        case kPathGroup:
            height = GroupHeight(*this, IDC_CONVSET_PATH_LABEL, IDC_CONVSET_EXAMPLE);
            break;
        case kOutputTabGroup:
            height = GroupHeight(*this, IDC_CONVSET_OUTPUT_TABS, IDC_CONVSET_OUTPUT_TABS);
            // One flag serves both tab groups, because at most one of them is on view at a time.
            tabGroupFolded_ = fold;
            break;
        case k3DPdfTabGroup:
            height = GroupHeight(*this, IDC_CONVSET_3DPDF_TABS, IDC_CONVSET_3DPDF_TABS);
            tabGroupFolded_ = fold;
            break;
        default:
            height = GroupHeight(*this, IDC_CONVSET_REFS_GROUP, IDC_CONVSET_REFS_GROUP);
            break;
    }
    const int dy = fold ? -height : height;
    const int first = group == kFormatGroup ? kPathGroup
                      : group == kPathGroup ? kOutputTabGroup
                                            : k3DPdfTabGroup;
    // Read before the group is shown or hidden below, which may change the answer.
    const bool pdfTabsShown = pdfTabs_.IsWindowVisible() != FALSE;
    for (int moved = first; moved <= kReferencesGroup; ++moved) {
        if (moved == k3DPdfTabGroup && group > kOutputTabGroup && pdfTabsShown != fold) continue;
        mvMoveGroup(moved, 0, dy);
    }
    mvShowGroup(group, !fold);
    RECT page;
    GetWindowRect(&page);
    SetWindowPos(nullptr, 0, 0, page.right - page.left, page.bottom - page.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// During a load the group is just hidden and the layout stays put; ReadValues folds it at the end
// if needed. Later calls fold it, unless it is folded already, in which case hiding is enough.
void CConversionSettingsPageDlg::HideTabGroup(int group) {
    if (!loading_ && !tabGroupFolded_)
        CollapseGroup(group, true);
    else
        mvShowGroup(group, false);
}

// The counterpart of HideTabGroup: it unfolds just what was folded, so the page does not grow by a
// height it never lost.
void CConversionSettingsPageDlg::ShowTabGroup(int group) {
    if (!loading_ && tabGroupFolded_)
        CollapseGroup(group, false);
    else
        mvShowGroup(group, true);
}

// ---- The format

long CConversionSettingsPageDlg::SelectedFormat() const {
    if (!formats_.m_hWnd) return -1;
    const int selected = formats_.GetCurSel();
    return selected == CB_ERR ? -1 : static_cast<long>(formats_.GetItemData(selected));
}

// Also called directly by ReadValues, since selecting an entry from code sends no CBN_SELCHANGE.
void CConversionSettingsPageDlg::OnFormatChanged() {
    const long format = SelectedFormat();
    if (format == OutputFormat3DPdf)
        Show3DPdfTabs();
    else
        ShowOutputTabs(format);
    // Both output pages get each new format, even 3D PDF while they are hidden, because their
    // SaveSettings decides by it what to store.
    sheetsPage_.SetFormat(format);
    confsPage_.SetFormat(format);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CONVSET_OPTIONS), CAdvancedConvOpDlg::HasOptions(format));
    if (launchMode_) {
        // The example is built from the selected format too, so it has to be refreshed although
        // the path text is unchanged.
        mvOnBlobTextChanged(pathEdit_);
        if (parentWindow_) ::SendMessageW(parentWindow_, kFormatChangedMessage, 0, 0);
    }
}

void CConversionSettingsPageDlg::Show3DPdfTabs() {
    // Hidden without folding, because the 3D PDF tabs are about to take its place; the folded
    // state is settled below.
    mvShowGroup(kOutputTabGroup, false);
    if (launchMode_ && !IsOffered(kAsmTab) && !IsOffered(kPartTab)) {
        HideTabGroup(k3DPdfTabGroup);
        return;
    }
    ShowTabGroup(k3DPdfTabGroup);
    TabPage shown = CurrentTab(pdfTabs_);
    if (shown == kNoTab) shown = kAsmTab;
    if (launchMode_ && !IsOffered(shown)) {
        // The other page is offered (see above): its tab becomes the current one.
        shown = shown == kAsmTab ? kPartTab : kAsmTab;
        pdfTabs_.SetCurSel(FindTab(pdfTabs_, shown));
    }
    ShowTabPage(pdfTabs_, kAsmTab, kPartTab);
}

// Shows the Configurations and Sheets tabs. At setup both stay. At launch they are rebuilt for the
// format, and the group disappears when no tab is left.
void CConversionSettingsPageDlg::ShowOutputTabs(long format) {
    const bool anyChoice = confsPage_.IsOutputUserChangeable() || confsPage_.IsFileUserChangeable() ||
                           sheetsPage_.IsOutputUserChangeable() || sheetsPage_.IsFileUserChangeable();
    if (launchMode_ && !anyChoice) {
        // No tab leaves a choice: the control shows none, so that the load folds the group.
        outputTabs_.DeleteAllItems();
        HideTabGroup(kOutputTabGroup);
    } else {
        ShowTabGroup(kOutputTabGroup);
        // Has to be read before the rebuild deletes the items, or the user's tab would be lost on
        // each format change. With no current tab, sheetsTab_ from the last rebuild decides.
        const TabPage current = CurrentTab(outputTabs_);
        const bool confsWasCurrent = current == kNoTab ? sheetsTab_ == 0 : current == kConfsTab;
        if (launchMode_) RebuildOutputTabs(format, confsWasCurrent);
        // Possible even though some page leaves a choice: if just the sheet files may be changed,
        // PDF gets a Sheets tab but a format outside sheetFiles gets none.
        if (outputTabs_.GetItemCount() == 0) {
            HideTabGroup(kOutputTabGroup);
        } else {
            ShowTabPage(outputTabs_, kConfsTab, kSheetsTab);
        }
    }
    mvShowGroup(k3DPdfTabGroup, false);
    for (CDialog* page : {static_cast<CDialog*>(&confsPage_), static_cast<CDialog*>(&sheetsPage_)})
        if (page->m_hWnd) page->Invalidate(TRUE);
}

// At launch the first tab control shows exactly the tabs whose sub-page leaves a choice for the
// format, Configurations first.
void CConversionSettingsPageDlg::RebuildOutputTabs(long format, bool confsWasCurrent) {
    outputTabs_.DeleteAllItems();
    const bool sheetFiles =
        format == OutputFormatPdf || format == OutputFormatVistral || format == OutputFormatVistralHtml;
    const bool confFiles = format == OutputFormatVistral || format == OutputFormatVistralHtml;
    // A free choice of what to output earns a tab for any format, a free choice of files just for
    // the formats listed above. If both pages leave just the files open, PDF gives the Sheets tab
    // alone and Vistral gives both.
    if (sheetsPage_.IsOutputUserChangeable() || (sheetsPage_.IsFileUserChangeable() && sheetFiles)) {
        InsertTab(outputTabs_, 0, kSheetsTab);
        sheetsTab_ = 1;
    }
    if (confsPage_.IsOutputUserChangeable() || (confsPage_.IsFileUserChangeable() && confFiles)) {
        // Also inserted at index 0, which pushes an existing Sheets tab to index 1 and puts
        // Configurations first.
        InsertTab(outputTabs_, 0, kConfsTab);
        sheetsTab_ = 0;
    }
    // Deleting the items also cleared the selection, so it is set again; with two tabs the page
    // that was current stays current.
    const int count = outputTabs_.GetItemCount();
    if (count == 1)
        outputTabs_.SetCurSel(0);
    else if (count == 2)
        outputTabs_.SetCurSel(confsWasCurrent ? 0 : 1);
}

// Shows the sub-page of the current tab item (without activating it) and hides the other.
void CConversionSettingsPageDlg::ShowTabPage(CTabCtrl& tabs, TabPage first, TabPage second) {
    // With no current tab this is kNoTab, which matches neither page, so both are hidden.
    const TabPage current = CurrentTab(tabs);
    for (TabPage page : {first, second}) {
        CDialog* window = SubPage(page);
        if (window && window->m_hWnd) window->ShowWindow(page == current ? SW_SHOWNA : SW_HIDE);
    }
}

// ---- Loading

HRESULT CConversionSettingsPageDlg::LoadSettings(IUnknown* task, DWORD documentKinds) {
    // The result is kept because SaveSettings refuses to write after a failed load.
    loadResult_ = ReadValues(task, documentKinds);
    return loadResult_;
}

// Reads the values into the page and turns a thrown _com_error into its HRESULT. A failure midway
// leaves the page partly filled.
HRESULT CConversionSettingsPageDlg::ReadValues(IUnknown* task, DWORD documentKinds) {
    try {
        documentKinds_ = documentKinds;
        sheetsTab_ = 0;
        // Stays -1 when no format is stored or the stored one is not in the list. At launch that
        // includes the prompt entry, so the user is then asked to choose.
        int formatIndex = -1;
        bool pathChangeable = true;
        long references = SourceRefsUserMayChange;
        _variant_t value;
        if (GetTaskValue(task, taskvalue::kFileFormat, &value)) {
            // The format may be stored as its display name or as its number; a number is looked up
            // in the item data.
            if (value.vt == VT_BSTR) {
                formatIndex = formats_.FindStringExact(-1, TaskValueAsText(value));
            } else {
                const long stored = TaskValueAsLong(value);
                for (int index = 0; index < formats_.GetCount() && formatIndex < 0; ++index)
                    if (static_cast<long>(formats_.GetItemData(index)) == stored) formatIndex = index;
            }
        }
        formats_.SetCurSel(formatIndex < 0 ? 0 : formatIndex);

        const long format = SelectedFormat();
        // The format goes in before each page loads, because loading ends by arranging the file
        // group for it.
        sheetsPage_.SetFormat(format);
        sheetsPage_.LoadSettings(task);
        confsPage_.SetFormat(format);
        confsPage_.LoadSettings(task);
        asmPage_.LoadSettings(task);
        partPage_.LoadSettings(task);
        // Comes after the four sub-pages have loaded, because the tabs shown at launch depend on
        // what those pages leave to the user.
        OnFormatChanged();
        // From here on a tab group that hides or shows also folds or unfolds. Clearing this before
        // OnFormatChanged would fold the group during the load.
        loading_ = false;

        if (GetTaskValue(task, taskvalue::kSourceRefs, &value)) {
            // With no stored value references keeps its initial setting, so the user may change
            // it.
            references = TaskValueAsLong(value);
            CheckRadioButton(
                IDC_CONVSET_REFS_ASBUILT, IDC_CONVSET_REFS_LATEST,
                (references & SourceRefsAsBuilt) ? IDC_CONVSET_REFS_ASBUILT : IDC_CONVSET_REFS_LATEST);
            CheckDlgButton(IDC_CONVSET_REFS_USER,
                           (references & SourceRefsUserMayChange) ? BST_CHECKED : BST_UNCHECKED);
        } else {
            CheckDlgButton(IDC_CONVSET_REFS_USER, BST_CHECKED);
        }
        if (!launchMode_) return S_OK;

        if (GetTaskValue(task, taskvalue::kPromptOutput, &value)) pathChangeable = TaskValueAsBool(value);
        if (GetTaskValue(task, taskvalue::kOutputPath, &value)) pathEdit_.mvSetText(TaskValueAsText(value));

        // Only what the stored values leave to the user stays on the page.
        mbShowCtrl(IDC_CONVSET_REFS_USER, false);
        // A usable stored format settles the matter and its group is folded away; otherwise the
        // first entry is preselected and the choice counts as the user's.
        if (formatIndex < 0) {
            formats_.SetCurSel(0);
            userChoice_ = true;
        } else {
            CollapseGroup(kFormatGroup, true);
        }
        if (pathChangeable)
            userChoice_ = true;
        else
            CollapseGroup(kPathGroup, true);
        if (references & SourceRefsUserMayChange)
            userChoice_ = true;
        else
            CollapseGroup(kReferencesGroup, true);
        // Makes up for the folding held back during the load. The flag is tested so that an
        // already folded group is not shifted a second time.
        if (format == OutputFormat3DPdf)
            Restrict3DPdfTabs();
        else if (outputTabs_.GetItemCount() == 0 && !tabGroupFolded_)
            CollapseGroup(kOutputTabGroup, true);
        mvOnBlobTextChanged(pathEdit_);
        return S_OK;
    } catch (const _com_error& error) {
        return error.Error();
    }
}

// The Assembly and Part tabs at launch: only those of the offered sub-pages remain.
void CConversionSettingsPageDlg::Restrict3DPdfTabs() {
    const bool assembly = IsOffered(kAsmTab);
    const bool part = IsOffered(kPartTab);
    // At launch OnFormatChanged has just hidden the group in this case; folding it now closes the
    // gap.
    if (!assembly && !part) {
        if (!tabGroupFolded_) CollapseGroup(k3DPdfTabGroup, true);
        return;
    }
    if (assembly && part) return;
    const TabPage kept = assembly ? kAsmTab : kPartTab;
    // Looked up by page, since the position of a tab is no fixed property. Deleting the current
    // tab leaves none selected, which is why the kept one is selected next.
    pdfTabs_.DeleteItem(FindTab(pdfTabs_, assembly ? kPartTab : kAsmTab));
    pdfTabs_.SetCurSel(FindTab(pdfTabs_, kept));
    ShowTabPage(pdfTabs_, kAsmTab, kPartTab);
}

bool CConversionSettingsPageDlg::HasUserChoices() const {
    // Set by a launch load when the format, the path or the references are open. The tab pages are
    // asked separately because their answer depends on the format selected now.
    if (userChoice_) return true;
    if (SelectedFormat() == OutputFormat3DPdf) return IsOffered(kAsmTab) || IsOffered(kPartTab);
    return confsPage_.IsOutputUserChangeable() || sheetsPage_.IsOutputUserChangeable();
}

// ---- Saving

HRESULT CConversionSettingsPageDlg::SaveSettings(IUnknown* task) {
    // A page that could not read the stored values never writes what it shows over them.
    if (FAILED(loadResult_)) {
        ::MessageBoxW(m_hWnd, GetVaultErrorText(loadResult_), SetupMessageCaption(), MB_OK | MB_ICONERROR);
        return loadResult_;
    }
    try {
        const long format = SelectedFormat();
        // Every save writes the options of every option format, so that the macro finds them all.
        // Each write tells the user of its own failure; any failure keeps the setup on this page.
        HRESULT optionsResult = S_OK;
        for (long optionFormat : kOptionWriteOrder) {
            CAdvancedConvOpDlg options(task, optionFormat, CString(), vault_, this, false);
            const HRESULT hr = options.WriteOptionsHeadless();
            // The first failure is the one reported, but the loop goes on so that the other
            // formats still get their options written.
            if (FAILED(hr) && SUCCEEDED(optionsResult)) optionsResult = hr;
        }
        // Returns before the format, the references or any sub-page value is written.
        if (FAILED(optionsResult)) return optionsResult;

        SetTaskValue(task, taskvalue::kFileFormat, _variant_t(format, VT_I4));
        long references = IsDlgButtonChecked(IDC_CONVSET_REFS_ASBUILT) == BST_CHECKED ? SourceRefsAsBuilt
                                                                                      : SourceRefsLatest;
        // Adding works as setting a bit here, since the base value is one of the two reference
        // choices without the user flag.
        if (IsDlgButtonChecked(IDC_CONVSET_REFS_USER) == BST_CHECKED) references += SourceRefsUserMayChange;
        SetTaskValue(task, taskvalue::kSourceRefs, _variant_t(references, VT_I4));
        // The path is edited on this page just at launch; at setup its group is folded, and
        // writing it would replace the path set elsewhere.
        if (launchMode_) SaveLaunchValues(task);
        sheetsPage_.SaveSettings(task);
        confsPage_.SaveSettings(task);
        asmPage_.SaveSettings(task);
        partPage_.SaveSettings(task);
        return S_OK;
    } catch (const _com_error& error) {
        return error.Error();
    }
}

void CConversionSettingsPageDlg::SaveLaunchValues(IUnknown* task) {
    const CString outputPath = pathEdit_.moGetText().c_str();
    SetTaskValue(task, taskvalue::kOutputPath, _variant_t(static_cast<const wchar_t*>(outputPath)));
    _variant_t value;
    CString secondPath;
    // The second path is not edited here, but its variables belong in the stored list too. Without
    // a stored value it stays empty and adds none.
    if (GetTaskValue(task, taskvalue::kOutputPath2, &value)) secondPath = TaskValueAsText(value);
    // Only the variables of the patterns as they are now.
    usedVariables_.clear();
    const CString used = CollectUsedVariables(vaultVariables_, {outputPath, secondPath}, usedVariables_);
    SetTaskValue(task, taskvalue::kUsedVariables, _variant_t(static_cast<const wchar_t*>(used)));
}

// ---- Handlers

void CConversionSettingsPageDlg::mvOnBlobTextChanged(Blob& blob) {
    // Called from the pattern edit's own window procedure: nothing may be thrown back into it.
    try {
        SetDlgItemText(IDC_CONVSET_EXAMPLE, BuildOutputPathExample(blob, vault_, SelectedFormat()));
        UpdatePathExample(blob, vault_);
    } catch (const _com_error&) {
    }
}

void CConversionSettingsPageDlg::OnConversionOptions() {
    const long format = SelectedFormat();
    // The options button is disabled for such formats; the check also covers a command that
    // arrives by another way.
    if (!CAdvancedConvOpDlg::HasOptions(format)) return;
    CAdvancedConvOpDlg options(task_, format, formats_.GetItemText(formats_.GetCurSel()), vault_, this, true);
    options.DoModal();
}

void CConversionSettingsPageDlg::OnPathMenu() { pathEdit_.mbShowMenu(IDC_CONVSET_PATH_MENU, nullptr); }

void CConversionSettingsPageDlg::OnOutputTabChanging(NMHDR*, LRESULT* result) {
    // During this notification the old tab is still current, so this hides the page being left.
    // FALSE lets the change go ahead, and OnOutputTabChanged then shows the new page.
    if (CDialog* page = SubPage(CurrentTab(outputTabs_)); page && page->m_hWnd) page->ShowWindow(SW_HIDE);
    *result = FALSE;
}

void CConversionSettingsPageDlg::OnOutputTabChanged(NMHDR*, LRESULT*) {
    ShowTabPage(outputTabs_, kConfsTab, kSheetsTab);
}

// A nonzero result makes the tab control keep its current tab.
void CConversionSettingsPageDlg::On3DPdfTabChanging(NMHDR*, LRESULT* result) {
    *result = CheckViewsBeforeLeaving();
}

void CConversionSettingsPageDlg::On3DPdfTabChanged(NMHDR*, LRESULT*) {
    ShowTabPage(pdfTabs_, kAsmTab, kPartTab);
}

// Returns 1 to stay and 0 to go on. The user is asked just when the current 3D PDF page has no
// views selected; any answer but Yes stays and leaves the page visible. Otherwise the page is
// hidden, and a TCN_SELCHANGE has to follow to show a page again.
LRESULT CConversionSettingsPageDlg::CheckViewsBeforeLeaving() {
    CAsmPartTemplateDlg* page = PdfPage(CurrentTab(pdfTabs_));
    if (!page) return 0;
    if (page->NoViewsSelected() &&
        ::MessageBoxW(
            m_hWnd, TaskText(186, L"Are you sure you don't want to specify view(s) to publish at this time?"),
            SetupMessageCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 1;
    if (page->m_hWnd) page->ShowWindow(SW_HIDE);
    return 0;
}

// Sends this page the notification the tab control itself would send, so the same handlers run
// without a click on a tab.
void CConversionSettingsPageDlg::NotifySelf(CTabCtrl& tabs, UINT code, LRESULT* result) {
    NMHDR header{tabs.m_hWnd, static_cast<UINT_PTR>(tabs.GetDlgCtrlID()), code};
    const LRESULT answer = SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    if (result) *result = answer;
}

LRESULT CConversionSettingsPageDlg::OnShowWindow(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Default();
    // Shown by a show call: the current 3D PDF sub-page comes up with the page.
    if (wParam && lParam == 0 && SelectedFormat() == OutputFormat3DPdf) NotifySelf(pdfTabs_, TCN_SELCHANGE);
    return result;
}

// Lets the sender run the check of a tab change without changing the tab; a nonzero answer means
// the user wants to stay.
LRESULT CConversionSettingsPageDlg::OnViewsCheck(WPARAM, LPARAM) {
    LRESULT result = 0;
    NotifySelf(pdfTabs_, TCN_SELCHANGING, &result);
    return result;
}

// Answers with the list position, not the format number; the two differ, and positions also shift
// between setup and launch.
LRESULT CConversionSettingsPageDlg::OnSelectedFormatIndex(WPARAM, LPARAM) { return formats_.GetCurSel(); }
