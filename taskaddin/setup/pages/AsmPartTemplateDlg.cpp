/*
 * Runs one settings page for both assembly and part templates: a theme folder, the choice of 3D
 * and primary views, and whether the user may change each at launch. The constructor picks a set
 * of control ids and task keys, and the remaining code is shared. OnInitDialog must have run
 * before LoadSettings, which needs the controls and the view buttons' images. Check boxes are
 * their own storage and are read when saving, while the chosen primary views live in viewMask_,
 * which the button images must follow. The task stores a full path ending in theme.xml, but the
 * edit shows only the folder.
 */
#include "AsmPartTemplateDlg.h"

#include <cwctype>

#include "DataExchange.h"
#include "IconLibrary.h"
#include "Lexicore.h"
#include "MakerLibraries.h"
#include "PathPageIds.h"
#include "PathPageValues.h"
#include "PathPatterns.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

// Holds what differs between the two pages. The two tables below fill it by position, so a new
// field needs its place in both. firstView is the first of a run of consecutive button ids, one
// per row of kViewRows.
struct CAsmPartTemplateDlg::PageIds {
    UINT themeGroup, themeLabel, themePath, themeMenu, themeExample, themeUser;
    UINT viewsGroup, viewsLabel, views3D, primaryViews, firstView, viewsUser;
    const wchar_t* themeKey;
    const wchar_t* checksKey;
    const wchar_t* viewsKey;
};

namespace {

const CAsmPartTemplateDlg::PageIds kAssemblyIds{
    IDC_ASMTPL_THEME_GROUP,        IDC_ASMTPL_THEME_LABEL,
    IDC_ASMTPL_THEME_PATH,         IDC_ASMTPL_THEME_MENU,
    IDC_ASMTPL_THEME_EXAMPLE,      IDC_ASMTPL_THEME_USER,
    IDC_ASMTPL_VIEWS_GROUP,        IDC_ASMTPL_VIEWS_LABEL,
    IDC_ASMTPL_3D_VIEWS,           IDC_ASMTPL_PRIMARY_VIEWS,
    IDC_ASMTPL_VIEW_TOP,           IDC_ASMTPL_VIEWS_USER,
    taskvalue::kAsm3DPDFThemePath, taskvalue::kAsmThemeAndViewsChecks,
    taskvalue::kAsmPrimaryViews};

const CAsmPartTemplateDlg::PageIds kPartIds{
    IDC_PARTTPL_THEME_GROUP,        IDC_PARTTPL_THEME_LABEL,
    IDC_PARTTPL_THEME_PATH,         IDC_PARTTPL_THEME_MENU,
    IDC_PARTTPL_THEME_EXAMPLE,      IDC_PARTTPL_THEME_USER,
    IDC_PARTTPL_VIEWS_GROUP,        IDC_PARTTPL_VIEWS_LABEL,
    IDC_PARTTPL_3D_VIEWS,           IDC_PARTTPL_PRIMARY_VIEWS,
    IDC_PARTTPL_VIEW_TOP,           IDC_PARTTPL_VIEWS_USER,
    taskvalue::kPart3DPDFThemePath, taskvalue::kPartThemeAndViewsChecks,
    taskvalue::kPartPrimaryViews};

// The view buttons follow one another in the templates, in this order.
struct ViewRow {
    // The view's bit in the stored mask. It is independent of the row's position, so saved tasks
    // do not depend on the button order.
    DWORD bit;
    const wchar_t* normalIcon;
    const wchar_t* selectedIcon;
    int tooltipId;
};

// Row n belongs to control firstView + n: the right view, at index 3, is firstView + 3. Adding or
// moving a row needs the same change in both dialog templates.
constexpr ViewRow kViewRows[] = {
    {PrimaryViewTop, L"PNG_VIEW_ORIENT_TOP", L"PNG_VIEW_TOP", 501},
    {PrimaryViewFront, L"PNG_VIEW_ORIENT_FRONT", L"PNG_VIEW_FRONT", 502},
    {PrimaryViewBottom, L"PNG_VIEW_ORIENT_BOTTOM", L"PNG_VIEW_BOTTOM", 503},
    {PrimaryViewRight, L"PNG_VIEW_ORIENT_RIGHT", L"PNG_VIEW_RIGHT", 504},
    {PrimaryViewIsometric, L"PNG_VIEW_ORIENT_ISOMETRIC", L"PNG_VIEW_ISOMETRIC", 505},
    {PrimaryViewDimetric, L"PNG_VIEW_ORIENT_DIMETRIC", L"PNG_VIEW_DIMETRIC", 506},
    {PrimaryViewTrimetric, L"PNG_VIEW_ORIENT_TRIMETRIC", L"PNG_VIEW_TRIMETRIC", 507},
    {PrimaryViewLeft, L"PNG_VIEW_ORIENT_LEFT", L"PNG_VIEW_LEFT", 508},
    {PrimaryViewBack, L"PNG_VIEW_ORIENT_BACK", L"PNG_VIEW_BACK", 509},
};

constexpr wchar_t kSection[] = L"AsmPartTemplateDlg";
constexpr wchar_t kThemeFile[] = L"theme.xml";
constexpr int kViewIconSize = 3;
// Must not be 0, which TrackPopupMenu returns when the menu is closed without a choice.
constexpr UINT kVaultPathCommand = 1;

// Layout groups of the page.
enum Group { ViewButtons = 1, Views = 2, Theme = 4 };

CString ViewTooltip(int id) {
    if (!StringLibraryReady()) return CString(L"View");
    return CString(TSS_internal(id, kSection, kTaskStringFile, L"View"));
}

// The pattern of a stored theme path: the path without its file name. Only the file name at the
// end goes, so a folder whose name contains it keeps its name.
CString ThemePattern(const CString& stored) {
    const int nameLength = static_cast<int>(wcslen(kThemeFile));
    const int start = stored.GetLength() - nameLength;
    // The comparison is case-sensitive and needs the name at the very end. A shorter path makes
    // start negative and is returned whole.
    if (start < 0 || stored.Mid(start) != kThemeFile) return stored;
    // The name must be a whole path component: "T\theme.xml" gives "T\", while "T\mytheme.xml"
    // stays as it is. A bare "theme.xml" has start 0 and gives an empty pattern.
    if (start > 0 && stored[start - 1] != L'\\') return stored;
    return stored.Left(start);
}

CString StoredThemePath(CString pattern) {
    int end = pattern.GetLength();
    while (end > 0 && iswspace(pattern[end - 1])) --end;
    pattern = pattern.Left(end);
    if (!pattern.IsEmpty() && pattern[pattern.GetLength() - 1] != L'\\') pattern += L'\\';
    return pattern + kThemeFile;
}

struct MenuDestroyer {
    void operator()(HMENU menu) const { ::DestroyMenu(menu); }
};

}  // namespace

// Any template id other than the part one selects the assembly controls and keys.
CAsmPartTemplateDlg::CAsmPartTemplateDlg(UINT templateId, IVdxVault5* vault, bool launchMode)
    : CTaskDialog(templateId, nullptr),
      ids_(templateId == IDD_PART_TEMPLATE ? kPartIds : kAssemblyIds),
      vault_(vault),
      launchMode_(launchMode) {
    MapCommand(ids_.themeMenu, BN_CLICKED, &CAsmPartTemplateDlg::OnThemePathMenu);
    MapCommand(ids_.primaryViews, BN_CLICKED, &CAsmPartTemplateDlg::OnPrimaryViews);
    // The last id of the range is included, hence the -1: nine rows end at firstView + 8.
    MapCommandRange(ids_.firstView, ids_.firstView + std::size(kViewRows) - 1, BN_CLICKED,
                    &CAsmPartTemplateDlg::OnViewButton);
}

// The buttons show the page's bitmaps: the window goes before they do.
CAsmPartTemplateDlg::~CAsmPartTemplateDlg() { DestroyWindow(); }

void CAsmPartTemplateDlg::DoDataExchange(CDataExchange* dx) { themePath_.mvDDX_Control(dx, ids_.themePath); }

BOOL CAsmPartTemplateDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    // The path edit has to be attached through DoDataExchange before its pattern and callback are
    // set below.
    const BOOL result = CTaskDialog::OnInitDialog();
    InitStrings(kSection);
    AllowAnyLength(themePath_);
    themePath_.mvAddPattern(L"<VaultPath>", false, TaskText(27, L"Vault Root Folder Path"), nullptr, nullptr);
    themePath_.mvRegisterCallback(this);

    for (UINT id : {ids_.themeLabel, ids_.themePath, ids_.themeMenu, ids_.themeExample, ids_.themeUser,
                    ids_.themeGroup})
        mvAddControl(Theme, static_cast<int>(id));
    // These states are the defaults: LoadSettings leaves the boxes alone when the task has no
    // stored checks.
    CheckDlgButton(ids_.themeUser, BST_CHECKED);
    CheckDlgButton(ids_.views3D, BST_CHECKED);
    CheckDlgButton(ids_.viewsUser, BST_CHECKED);
    CheckDlgButton(ids_.primaryViews, BST_UNCHECKED);
    for (UINT id : {ids_.viewsLabel, ids_.views3D, ids_.primaryViews})
        mvAddControl(Views, static_cast<int>(id));
    // The permission boxes are hidden at launch but keep their check state, because SaveSettings
    // still reads them and would otherwise drop the permissions.
    if (launchMode_) {
        mbShowCtrl(static_cast<int>(ids_.themeUser), false);
        mbShowCtrl(static_cast<int>(ids_.viewsUser), false);
    }
    AddViewButtons();
    mvAddControl(Views, static_cast<int>(ids_.viewsUser));
    mvAddControl(Views, static_cast<int>(ids_.viewsGroup));
    return result;
}

void CAsmPartTemplateDlg::AddViewButtons() {
    UINT id = ids_.firstView;
    for (const ViewRow& row : kViewRows) {
        // The map entry owns both bitmaps for as long as the button may show them.
        ViewButton& view = views_[id];
        view = {id,
                row.bit,
                row.normalIcon,
                row.selectedIcon,
                OwnedBitmap(LoadPngImageAsPerDPI(row.normalIcon, kViewIconSize)),
                OwnedBitmap(LoadPngImageAsPerDPI(row.selectedIcon, kViewIconSize))};
        // Each button is in two groups: ViewButtons enables and disables the buttons alone, while
        // Views moves or hides them with the rest of their section.
        mvAddControl(ViewButtons, static_cast<int>(id));
        mvAddControl(Views, static_cast<int>(id));
        mbAddToolTip(static_cast<int>(id), ViewTooltip(row.tooltipId));
        // A button draws an image set by BM_SETIMAGE in place of its text only with a bitmap
        // style.
        if (CWnd* button = GetDlgItem(static_cast<int>(id))) button->ModifyStyle(0, BS_BITMAP);
        ShowViewImage(view, false);
        ++id;
    }
}

// The button only borrows the handle. The previous image that the message returns is ignored
// because views_ still owns it.
void CAsmPartTemplateDlg::ShowViewImage(const ViewButton& view, bool selected) {
    HBITMAP image = selected ? view.selected.get() : view.normal.get();
    SendDlgItemMessageW(m_hWnd, static_cast<int>(view.id), BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(image));
}

// Each setting is loaded on its own, and one missing from the task leaves its controls as they
// are.
void CAsmPartTemplateDlg::LoadSettings(IUnknown* task) {
    _variant_t value;
    if (GetTaskValue(task, ids_.themeKey, &value)) themePath_.mvSetText(ThemePattern(TextOfValue(value)));
    if (GetTaskValue(task, ids_.checksKey, &value)) {
        const long checks = LongOfValue(value);
        CheckDlgButton(ids_.themeUser, (checks & ThemeUserMayChange) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(ids_.views3D, (checks & Theme3DViews) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(ids_.primaryViews, (checks & ThemePrimaryViews) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(ids_.viewsUser, (checks & ThemeViewsUserMayChange) ? BST_CHECKED : BST_UNCHECKED);
        userChangeable_ = (checks & (ThemeUserMayChange | ThemeViewsUserMayChange)) != 0;
        // When neither part may be changed, the page keeps its full layout.
        if (launchMode_ && userChangeable_) ArrangeForLaunch(checks);
    }
    if (GetTaskValue(task, ids_.viewsKey, &value)) {
        viewMask_ = static_cast<DWORD>(LongOfValue(value));
        // Only selected images are set here; the other buttons are expected to show the normal
        // image that AddViewButtons gave them.
        for (const auto& [id, view] : views_)
            if (viewMask_ & view.bit) ShowViewImage(view, true);
    }
    // Must come after both the check box and the mask are loaded. If primary views are off, it
    // clears the mask just read and disables the buttons.
    OnPrimaryViews();
}

// At launch the page offers only what the user may change.
void CAsmPartTemplateDlg::ArrangeForLaunch(long checks) {
    const bool path = (checks & ThemeUserMayChange) != 0;
    const bool views = (checks & ThemeViewsUserMayChange) != 0;
    if (path && !views) {
        mvShowGroup(Views, false);
    } else if (views && !path) {
        SetDlgItemText(static_cast<int>(ids_.themeGroup), L"");
        RECT group{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, static_cast<int>(ids_.themeGroup)), &group);
        // Moves the view section up into the place of the theme section, less 7 pixels: a group
        // box 100 pixels high gives a shift of -93.
        mvMoveGroup(Views, 0, -(group.bottom - group.top - 7));
        mvShowGroup(Theme, false);
    }
}

void CAsmPartTemplateDlg::SaveSettings(IUnknown* task) {
    SetTaskValue(task, ids_.themeKey,
                 _variant_t(static_cast<const wchar_t*>(StoredThemePath(themePath_.moGetText().c_str()))));
    // The value is built from nothing, so bits other than these four are not carried over from the
    // stored value.
    long checks = 0;
    if (IsDlgButtonChecked(ids_.themeUser) == BST_CHECKED) checks |= ThemeUserMayChange;
    if (IsDlgButtonChecked(ids_.primaryViews) == BST_CHECKED) checks |= ThemePrimaryViews;
    if (IsDlgButtonChecked(ids_.views3D) == BST_CHECKED) checks |= Theme3DViews;
    if (IsDlgButtonChecked(ids_.viewsUser) == BST_CHECKED) checks |= ThemeViewsUserMayChange;
    SetTaskValue(task, ids_.checksKey, _variant_t(checks, VT_I4));
    SetTaskValue(task, ids_.viewsKey, _variant_t(static_cast<long>(viewMask_), VT_I4));
}

// Primary views switched on without a chosen view count as no selection even if 3D views are
// ticked. With primary views off, the 3D box alone decides.
bool CAsmPartTemplateDlg::NoViewsSelected() const {
    const bool primary = IsDlgButtonChecked(ids_.primaryViews) == BST_CHECKED;
    const bool views3D = IsDlgButtonChecked(ids_.views3D) == BST_CHECKED;
    return (primary && viewMask_ == 0) || (!primary && !views3D);
}

void CAsmPartTemplateDlg::OnPrimaryViews() {
    // Switching on leaves the mask alone, which LoadSettings relies on to keep the views it has
    // just read.
    if (IsDlgButtonChecked(ids_.primaryViews) == BST_CHECKED) {
        mvEnableGroup(ViewButtons, true);
        return;
    }
    for (const auto& [id, view] : views_) ShowViewImage(view, false);
    // Switching off forgets the selection, so ticking the box again starts with no view chosen.
    viewMask_ = 0;
    mvEnableGroup(ViewButtons, false);
}

void CAsmPartTemplateDlg::OnViewButton(UINT id) {
    const auto view = views_.find(id);
    if (view == views_.end()) return;
    // The exclusive or toggles just this view: with a bit of 4, a mask of 5 becomes 1, and the
    // next click makes it 5 again. The image is then taken from the new mask.
    viewMask_ ^= view->second.bit;
    ShowViewImage(view->second, (viewMask_ & view->second.bit) != 0);
}

void CAsmPartTemplateDlg::OnThemePathMenu() {
    std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer> menu(::CreatePopupMenu());
    if (!menu) return;
    ::AppendMenuW(menu.get(), MF_STRING, kVaultPathCommand, TaskText(27, L"Vault Root Folder Path"));
    RECT button{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, static_cast<int>(ids_.themeMenu)), &button);
    // TPM_RETURNCMD hands the choice back as the result, so the menu needs no command handler, and
    // its handle can be released when this method ends.
    const UINT chosen = ::TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD,
                                         button.left, button.top, 0, m_hWnd, nullptr);
    if (chosen == kVaultPathCommand) InsertVaultPath();
}

// Inserts at the caret or over the selection, as an edit that can be undone. The inserted text
// must match the pattern registered in OnInitDialog.
void CAsmPartTemplateDlg::InsertVaultPath() {
    HWND edit = themePath_.mroGetCtrl();
    if (!edit) return;
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"<VaultPath>"));
}

void CAsmPartTemplateDlg::mvOnBlobTextChanged(Blob& blob) {
    // Called from the edit's change notification: nothing may be raised into the window system.
    try {
        // If building the example raises a _com_error, the label keeps its previous text.
        SetDlgItemText(static_cast<int>(ids_.themeExample), BuildPathExample(blob, vault_));
        UpdatePathExample(blob, vault_);
    } catch (const _com_error&) {
    }
}

// The template id passed here also selects the control ids and task keys in the base constructor.
CAsmTemplateDlg::CAsmTemplateDlg(IVdxVault5* vault, bool launchMode)
    : CAsmPartTemplateDlg(IDD_ASM_TEMPLATE, vault, launchMode) {}

CPartTemplateDlg::CPartTemplateDlg(IVdxVault5* vault, bool launchMode)
    : CAsmPartTemplateDlg(IDD_PART_TEMPLATE, vault, launchMode) {}
