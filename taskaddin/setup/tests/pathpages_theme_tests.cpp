// The 3D PDF theme and view pages of the Assembly and Part tabs.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AsmPartTemplateDlg.h"
#include "Glimpane.h"
#include "OutputFileDetailsPageDlg.h"
#include "PathPageIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace {

using setuptest::SetupPageTest;

// What tells the two pages apart.
struct PageKind {
    // Only for the failure messages, to tell which page of a loop failed.
    const char* name;
    UINT templateId;
    // Returns a new page that the caller owns; the bool is true for the launch form of the page,
    // false for the setup form.
    std::function<CAsmPartTemplateDlg*(IVdxVault5*, bool)> make;
    // firstView is the first of nine buttons with consecutive ids: the tests reach the others as
    // firstView + index.
    int themePath, themeExample, themeUser, themeGroup, views3D, primaryViews, firstView, viewsUser;
    const wchar_t* themeKey;
    // The check boxes as one sum of bits: 1 the user may change the theme, 2 Primary Views, 4 3D
    // Views, 8 the user may change the views. A new task has 1 + 4 + 8 = 13.
    const wchar_t* checksKey;
    // The pressed view buttons as a bit mask, kept only while Primary Views is checked.
    const wchar_t* viewsKey;
};

// The ">" menu would wait for a click: its item's work is reached directly.
template <class Page>
class Testable : public Page {
  public:
    using CAsmPartTemplateDlg::InsertVaultPath;
    using Page::Page;
};

// Filled by position, so the ids have to stay in the order in which PageKind declares them.
const PageKind kAssembly{"assembly",
                         IDD_ASM_TEMPLATE,
                         [](IVdxVault5* vault, bool launch) -> CAsmPartTemplateDlg* {
                             return new Testable<CAsmTemplateDlg>(vault, launch);
                         },
                         IDC_ASMTPL_THEME_PATH,
                         IDC_ASMTPL_THEME_EXAMPLE,
                         IDC_ASMTPL_THEME_USER,
                         IDC_ASMTPL_THEME_GROUP,
                         IDC_ASMTPL_3D_VIEWS,
                         IDC_ASMTPL_PRIMARY_VIEWS,
                         IDC_ASMTPL_VIEW_TOP,
                         IDC_ASMTPL_VIEWS_USER,
                         L"Asm3DPDFThemePath",
                         L"AsmThemeAndViewsChecks",
                         L"AsmPrimaryViews"};

// The same page with the Part tab's controls and value names; tests that loop over both kinds
// check that neither uses the other's.
const PageKind kPart{"part",
                     IDD_PART_TEMPLATE,
                     [](IVdxVault5* vault, bool launch) -> CAsmPartTemplateDlg* {
                         return new Testable<CPartTemplateDlg>(vault, launch);
                     },
                     IDC_PARTTPL_THEME_PATH,
                     IDC_PARTTPL_THEME_EXAMPLE,
                     IDC_PARTTPL_THEME_USER,
                     IDC_PARTTPL_THEME_GROUP,
                     IDC_PARTTPL_3D_VIEWS,
                     IDC_PARTTPL_PRIMARY_VIEWS,
                     IDC_PARTTPL_VIEW_TOP,
                     IDC_PARTTPL_VIEWS_USER,
                     L"Part3DPDFThemePath",
                     L"PartThemeAndViewsChecks",
                     L"PartPrimaryViews"};

// The view buttons' order in the templates: top, front, bottom, right, isometric, dimetric,
// trimetric, left, back.
constexpr int kTop = 0, kFront = 1;

class ThemePageTest : public SetupPageTest {
  protected:
    // Creates and loads the page as the conversion settings page does.
    void Open(const PageKind& kind = kAssembly, bool launch = false) {
        // Only the address is kept, so a kind has to outlive the test; kAssembly and kPart are
        // constants of the whole file.
        kind_ = &kind;
        // Takes ownership of the page that make returns.
        page_.reset(kind.make(Vault(), launch));
        // Ends only Open when it fails, not the test that called it.
        ASSERT_TRUE(page_->Create(kind.templateId, Host()));
        page_->ShowWindow(SW_SHOW);
        page_->LoadSettings(Task());
    }
    HWND Page() const { return page_->m_hWnd; }
    const PageKind& Kind() const { return *kind_; }
    void InsertVaultPath() { static_cast<Testable<CAsmTemplateDlg>*>(page_.get())->InsertVaultPath(); }

    // -1 for a value that is absent or not a VT_I4. None of the expected sums is negative, so a
    // value stored as text fails the comparison too.
    long Long(const wchar_t* name) const {
        const auto value = Value(name);
        return value && value->vt == VT_I4 ? value->lVal : -1;
    }
    std::wstring Text(const wchar_t* name) const {
        const auto value = Value(name);
        return value && value->vt == VT_BSTR ? std::wstring(value->bstrVal, SysStringLen(value->bstrVal))
                                             : L"(none)";
    }
    // The handle of the bitmap a button shows now. The buttons' state is told from it: pressed and
    // released show different bitmaps.
    HANDLE ViewImage(int index) const {
        return reinterpret_cast<HANDLE>(
            SendDlgItemMessageW(Page(), Kind().firstView + index, BM_GETIMAGE, IMAGE_BITMAP, 0));
    }

    std::unique_ptr<CAsmPartTemplateDlg> page_;
    const PageKind* kind_ = nullptr;
};

TEST_F(ThemePageTest, NewTaskShowsTheDefaultsAndSavesThem) {
    for (const PageKind* kind : {&kAssembly, &kPart}) {
        Open(*kind);
        EXPECT_TRUE(mfctest::IsChecked(Page(), kind->views3D)) << kind->name;
        EXPECT_FALSE(mfctest::IsChecked(Page(), kind->primaryViews)) << kind->name;
        EXPECT_TRUE(mfctest::IsChecked(Page(), kind->themeUser)) << kind->name;
        EXPECT_TRUE(mfctest::IsChecked(Page(), kind->viewsUser)) << kind->name;
        // All nine are disabled because Primary Views is off by default.
        for (int view = 0; view < 9; ++view) EXPECT_FALSE(mfctest::IsEnabled(Page(), kind->firstView + view));
        // False although both "user may change" boxes are checked: the answer matters at launch,
        // and this is the setup form.
        EXPECT_FALSE(page_->IsUserChangeable());
        page_->SaveSettings(Task());
        // 13 = 1 (theme user) + 4 (3D Views) + 8 (views user); Primary Views, 2, is off.
        EXPECT_EQ(13, Long(kind->checksKey)) << kind->name;
        EXPECT_EQ(0, Long(kind->viewsKey)) << kind->name;
        // An empty folder is saved as the bare file name, without a backslash in front.
        EXPECT_EQ(L"theme.xml", Text(kind->themeKey)) << kind->name;
        page_.reset();
    }
}

TEST_F(ThemePageTest, ThemePathLosesOnlyItsTrailingFileNameAndGetsItBack) {
    // The name is cut only where it is the whole last part of the path. "mytheme.xml" ends in the
    // same letters but is another name, so it is shown in full, taken for a folder on saving and
    // given "\theme.xml".
    const struct {
        std::wstring stored;
        std::wstring shown;
        std::wstring saved;
    } cases[] = {
        {L"C:\\Themes\\theme.xml", L"C:\\Themes\\", L"C:\\Themes\\theme.xml"},
        {L"theme.xml", L"", L"theme.xml"},
        // A folder whose name holds the file name keeps its name.
        {L"C:\\theme.xml.d\\theme.xml", L"C:\\theme.xml.d\\", L"C:\\theme.xml.d\\theme.xml"},
        {L"C:\\theme.xml\\Blue\\theme.xml", L"C:\\theme.xml\\Blue\\", L"C:\\theme.xml\\Blue\\theme.xml"},
        // Not the theme file itself: the path stays as stored.
        {L"C:\\Themes\\mytheme.xml", L"C:\\Themes\\mytheme.xml", L"C:\\Themes\\mytheme.xml\\theme.xml"},
        {L"<VaultPath>\\Themes", L"<VaultPath>\\Themes", L"<VaultPath>\\Themes\\theme.xml"},
    };
    for (const auto& c : cases) {
        // Overwrites what the save of the previous case left in the task.
        Seed(L"Asm3DPDFThemePath", _variant_t(c.stored.c_str()));
        Open();
        EXPECT_EQ(c.shown, mfctest::GetText(Page(), Kind().themePath)) << setuptest::Narrow(c.stored);
        page_->SaveSettings(Task());
        EXPECT_EQ(c.saved, Text(L"Asm3DPDFThemePath")) << setuptest::Narrow(c.stored);
        page_.reset();
    }
}

TEST_F(ThemePageTest, TypedThemePathIsSavedWithTheFileName) {
    Open();
    // Two trailing blanks and no backslash: the blanks are trimmed before the separator and the
    // file name are added, or they would end up inside the path.
    mfctest::SetText(Page(), Kind().themePath, L"C:\\Themes  ");
    page_->SaveSettings(Task());
    EXPECT_EQ(L"C:\\Themes\\theme.xml", Text(L"Asm3DPDFThemePath"));
}

TEST_F(ThemePageTest, LongThemePathLoadsAndSavesWhole) {
    std::wstring path = L"C:\\";
    while (path.size() < 40000) path += L"Folder\\";
    // Three characters plus steps of seven give a folder of 40001, past the 32767 an edit control
    // takes by default.
    Seed(L"Asm3DPDFThemePath", _variant_t((path + L"theme.xml").c_str()));
    Open();
    // The folder comes back without "theme.xml" but with its last backslash, so its length is that
    // of path.
    EXPECT_EQ(path.size(), mfctest::GetText(Page(), Kind().themePath).size());
    page_->SaveSettings(Task());
    EXPECT_EQ(path + L"theme.xml", Text(L"Asm3DPDFThemePath"));
}

TEST_F(ThemePageTest, ThemePathExampleAndTypedVaultRoot) {
    Open(kPart);
    // Typing the real root triggers the rewrite to the placeholder, while the example line
    // translates it back. No file name is added to the example.
    mfctest::SetText(Page(), kPart.themePath, VaultRoot() + L"\\Themes\\");
    EXPECT_EQ(L"<VaultPath>\\Themes\\", mfctest::GetText(Page(), kPart.themePath));
    EXPECT_EQ(L"Example: " + VaultRoot() + L"\\Themes\\", mfctest::GetText(Page(), kPart.themeExample));

    mfctest::SetText(Page(), kPart.themePath, L"\\Blue");
    // Puts the caret at the start, in front of "\Blue", which is where the expected text has the
    // placeholder.
    SendDlgItemMessageW(Page(), kPart.themePath, EM_SETSEL, 0, 0);
    InsertVaultPath();
    EXPECT_EQ(L"<VaultPath>\\Blue", mfctest::GetText(Page(), kPart.themePath));
    EXPECT_EQ(L"Example: " + VaultRoot() + L"\\Blue", mfctest::GetText(Page(), kPart.themeExample));
}

TEST_F(ThemePageTest, ViewButtonsToggleTheirViews) {
    Open();
    // Taken before any click, as the image of the released state for the comparisons below.
    const HANDLE normalTop = ViewImage(kTop);
    ASSERT_NE(nullptr, normalTop);
    mfctest::SetCheck(Page(), Kind().primaryViews, true);
    EXPECT_TRUE(mfctest::IsEnabled(Page(), Kind().firstView + kTop));
    // True although 3D Views is still on by default: Primary Views without a single pressed button
    // counts as nothing selected.
    EXPECT_TRUE(page_->NoViewsSelected());
    mfctest::Click(Page(), Kind().firstView + kTop);
    mfctest::Click(Page(), Kind().firstView + kFront);
    EXPECT_FALSE(page_->NoViewsSelected());
    EXPECT_NE(normalTop, ViewImage(kTop));
    page_->SaveSettings(Task());
    // Top is 16 and front is 4 in the mask, together 20; the bits do not follow the buttons' order
    // in the template.
    EXPECT_EQ(20, Long(L"AsmPrimaryViews"));
    // The default 13 plus 2 for Primary Views.
    EXPECT_EQ(15, Long(L"AsmThemeAndViewsChecks"));

    mfctest::Click(Page(), Kind().firstView + kTop);
    // The very same handle as at the start: releasing puts the first bitmap back and does not load
    // another.
    EXPECT_EQ(normalTop, ViewImage(kTop));
    page_->SaveSettings(Task());
    EXPECT_EQ(4, Long(L"AsmPrimaryViews"));

    // Taking "Primary Views" away forgets the views.
    mfctest::SetCheck(Page(), Kind().primaryViews, false);
    EXPECT_FALSE(mfctest::IsEnabled(Page(), Kind().firstView + kFront));
    page_->SaveSettings(Task());
    // The front view was still pressed, so the 0 shows that unchecking the box clears the mask and
    // does not merely disable the buttons.
    EXPECT_EQ(0, Long(L"AsmPrimaryViews"));
}

TEST_F(ThemePageTest, StoredViewsFollowPrimaryViews) {
    // Top (16) and front (4).
    Seed(L"AsmPrimaryViews", _variant_t(20L));
    Seed(L"AsmThemeAndViewsChecks", _variant_t(L"2"));  // stored as text: converted
    Open();
    EXPECT_TRUE(mfctest::IsChecked(Page(), Kind().primaryViews));
    EXPECT_FALSE(mfctest::IsChecked(Page(), Kind().views3D));
    EXPECT_FALSE(mfctest::IsChecked(Page(), Kind().themeUser));
    page_->SaveSettings(Task());
    EXPECT_EQ(20, Long(L"AsmPrimaryViews"));
    // Written back as a number: Long would give -1 had the text been kept.
    EXPECT_EQ(2, Long(L"AsmThemeAndViewsChecks"));
    page_.reset();

    // Without "Primary Views" a stored mask is dropped.
    Seed(L"AsmThemeAndViewsChecks", _variant_t(4L));
    // The mask from the first half, 20, is still stored, but checks of 4 lack the bit of Primary
    // Views, so the load drops it and the save writes 0.
    Open();
    page_->SaveSettings(Task());
    EXPECT_EQ(0, Long(L"AsmPrimaryViews"));
}

TEST_F(ThemePageTest, NoViewsSelectedWhenNothingWouldBePublished) {
    // Nothing is published when both boxes are off, or when Primary Views is on with no button
    // pressed; the latter holds even with 3D Views on, as the fourth case shows.
    const struct {
        bool views3D, primary, pressTop, none;
    } cases[] = {
        {true, false, false, false}, {false, false, false, true}, {false, true, false, true},
        {true, true, false, true},   {false, true, true, false},
    };
    for (const auto& c : cases) {
        // No case saves, so each page starts from a new task's defaults with no button pressed.
        Open();
        mfctest::SetCheck(Page(), Kind().views3D, c.views3D);
        mfctest::SetCheck(Page(), Kind().primaryViews, c.primary);
        // Pressed only in the case with Primary Views on; otherwise the button is disabled.
        if (c.pressTop) mfctest::Click(Page(), Kind().firstView + kTop);
        EXPECT_EQ(c.none, page_->NoViewsSelected()) << c.views3D << c.primary << c.pressTop;
        page_.reset();
    }
}

TEST_F(ThemePageTest, LaunchShowsWhatTheUserMayChange) {
    // Bit 1 lets the user change the theme, bit 8 the views. With one of them only that part is
    // shown, and views without a theme move up into the free space. With neither, both parts are
    // shown, but the page reports that nothing can be changed.
    const struct {
        long checks;
        bool changeable, themeShown, viewsShown, viewsMoved;
    } cases[] = {
        {9, true, true, true, false},
        {1, true, true, false, false},
        {8, true, false, true, true},
        {0, false, true, true, false},
    };
    for (const auto& c : cases) {
        Seed(L"AsmThemeAndViewsChecks", _variant_t(c.checks));
        // Launch form: the stored checks now decide what is visible, not just which boxes are
        // ticked.
        Open(kAssembly, true);
        RECT at{};
        ::GetWindowRect(::GetDlgItem(Page(), kAssembly.views3D), &at);
        EXPECT_EQ(c.changeable, page_->IsUserChangeable()) << c.checks;
        // The two "user may change" boxes are settings of the task and stay hidden at launch in
        // every case.
        EXPECT_FALSE(mfctest::IsShown(Page(), kAssembly.themeUser)) << c.checks;
        EXPECT_FALSE(mfctest::IsShown(Page(), kAssembly.viewsUser)) << c.checks;
        EXPECT_EQ(c.themeShown, mfctest::IsShown(Page(), kAssembly.themePath)) << c.checks;
        EXPECT_EQ(c.viewsShown, mfctest::IsShown(Page(), kAssembly.views3D)) << c.checks;
        EXPECT_EQ(c.viewsShown, mfctest::IsShown(Page(), kAssembly.firstView + kTop)) << c.checks;
        page_.reset();

        // Where the views stand on a setup page of the same task.
        CAsmTemplateDlg reference(Vault(), false);
        // Created but not loaded, so its controls stand where the template puts them.
        ASSERT_TRUE(reference.Create(IDD_ASM_TEMPLATE, Host()));
        RECT home{};
        ::GetWindowRect(::GetDlgItem(reference.m_hWnd, kAssembly.views3D), &home);
        // Screen coordinates of two pages in the same host, so the tops compare directly. A
        // smaller one means that the views have moved up.
        EXPECT_EQ(c.viewsMoved, at.top < home.top) << c.checks;
    }
}

// The display-scaling instance is shared by every page and dialog of the client's process.
TEST_F(ThemePageTest, PagesLeaveTheSharedScalingInstanceAlone) {
    struct Raw {
        int os, x, y;
    };
    // The marker is copied over the object byte by byte; with any other size the copy would
    // overrun it or leave part of it unset.
    static_assert(sizeof(Raw) == sizeof(CDPIHelper));
    CDPIHelper marked;
    // Values that differ from each other, so that the check at the end can tell which member it
    // reads.
    const Raw marker{1, 2, 3};
    // Writes the members directly, without going through the class; the cast to void* tells the
    // compiler that this is intended.
    std::memcpy(static_cast<void*>(&marked), &marker, sizeof(marker));
    *CDPIHelper::get() = marked;
    for (const PageKind* kind : {&kAssembly, &kPart}) {
        Open(*kind);
        page_->SaveSettings(Task());
        page_.reset();
    }
    {
        // Built without a conversion settings page, which the page accepts as null. The block ends
        // its life before the check, so its destruction is covered as well.
        COutputFileDetailsPageDlg details(Vault(), Task(), nullptr, Host());
        ASSERT_TRUE(details.Create(IDD_OUTPUT_FILE_DETAILS, Host()));
        details.LoadSettings(Task());
        details.SaveSettings(Task());
    }
    // The marker's second number: a page that had set up the shared instance anew would have
    // replaced it. The default instance is put back afterwards because the object outlives this
    // test.
    EXPECT_EQ(2, CDPIHelper::get()->getSystemDPI());
    *CDPIHelper::get() = CDPIHelper();
}

}  // namespace
