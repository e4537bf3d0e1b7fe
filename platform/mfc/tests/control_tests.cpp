// The control classes where they add behaviour of their own (walks, long texts, item data that
// follows sorting), the common file dialog, image lists and the wait cursor.
#include <FileDialog.h>
#include <Gdi.h>
#include <ImageList.h>
#include <ModalScript.h>
#include <UserActions.h>
#include <WaitCursor.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestDialog.h"

using namespace mfctest;
using mfctests::CTestDialog;

namespace {

// Gives each test a newly created dialog, with its controls attached and the rows Deploy, Archive
// and Notify in place. The assertion in SetUp keeps a test body from running without a window.
class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create(IDD_TEST_MAIN)) << "error " << GetLastError(); }
    CTestDialog dialog;
};

TEST_F(ControlTest, ListWalksItsSelectionInRowOrder) {
    CListCtrl& rows = dialog.m_rows;
    // Selected in reverse, row 2 before row 0, so the expected {0, 2} can only come from walking
    // in row order.
    rows.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    rows.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> walked;
    // GetNextSelectedItem returns the row at position and moves position on; it becomes null
    // behind the last selected row.
    for (POSITION position = rows.GetFirstSelectedItemPosition(); position;)
        walked.push_back(rows.GetNextSelectedItem(position));
    EXPECT_EQ((std::vector<int>{0, 2}), walked);
    EXPECT_EQ(2u, rows.GetSelectedCount());

    // Index -1 addresses all rows at once, which clears the whole selection.
    rows.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(nullptr, rows.GetFirstSelectedItemPosition());
}

TEST_F(ControlTest, ListKeepsItemDataAndLongTexts) {
    CListCtrl& rows = dialog.m_rows;
    std::wstring longText(700, L'w');
    ASSERT_TRUE(rows.SetItemText(1, 1, longText.c_str()));
    ASSERT_TRUE(rows.SetItemData(1, 0xBEEF));
    // The second argument is the column: 1 holds the long text, while column 0 of the same row
    // keeps its name.
    EXPECT_EQ(CString(longText.c_str()), rows.GetItemText(1, 1));
    EXPECT_EQ(CString(L"Archive"), rows.GetItemText(1, 0));
    EXPECT_EQ(DWORD_PTR(0xBEEF), rows.GetItemData(1));
    EXPECT_EQ(2, rows.GetColumnCount());
    EXPECT_EQ((std::vector<std::vector<std::wstring>>{
                  {L"Deploy", L""}, {L"Archive", longText.substr(0, 1023)}, {L"Notify", L""}}),
              ListViewRows(dialog, IDC_ROWS));
}

TEST_F(ControlTest, SortedComboKeepsEachItemsData) {
    CComboBox& kinds = dialog.m_kinds;
    // Removes the items that OnInitDialog added, so that the indexes below count only the new
    // ones.
    kinds.ResetContent();
    for (auto [text, data] : {std::pair{L"gamma", 3}, {L"alpha", 1}, {L"beta", 2}}) {
        // In a sorted list, AddString returns the place the item got: gamma 0, alpha 0, beta 1.
        // The data has to be set through that index at once, because a later insertion can move
        // the item. In the end alpha, beta and gamma carry 1, 2 and 3, which is i + 1.
        int index = kinds.AddString(text);
        ASSERT_GE(index, 0);
        kinds.SetItemData(index, static_cast<DWORD_PTR>(data));
    }
    for (int i = 0; i < kinds.GetCount(); ++i) {
        CString text;
        kinds.GetLBText(i, text);
        EXPECT_EQ(DWORD_PTR(i + 1), kinds.GetItemData(i)) << "item " << i;
    }
    // The search ignores case, and -1 makes it start at the first item.
    EXPECT_EQ(1, kinds.FindStringExact(-1, L"BETA"));
    EXPECT_EQ((std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}), ComboItems(dialog, IDC_KIND));
}

TEST_F(ControlTest, TreeNavigatesItsItems) {
    CTreeCtrl tree;
    // The dialog has no member for the tree, so the test attaches its own object to the existing
    // control.
    ASSERT_TRUE(tree.SubclassDlgItem(IDC_TREE, &dialog));
    HTREEITEM root = tree.InsertItem(L"Vault");
    // Both children go under root in the order of insertion, which the sibling check below relies
    // on.
    HTREEITEM first = tree.InsertItem(L"Projects", root);
    HTREEITEM second = tree.InsertItem(L"Libraries", root);
    tree.SetItemData(second, 9);
    EXPECT_EQ(root, tree.GetRootItem());
    EXPECT_EQ(first, tree.GetChildItem(root));
    EXPECT_EQ(second, tree.GetNextSiblingItem(first));
    EXPECT_EQ(root, tree.GetParentItem(second));
    EXPECT_EQ(CString(L"Libraries"), tree.GetItemText(second));
    EXPECT_EQ(DWORD_PTR(9), tree.GetItemData(second));
    EXPECT_TRUE(tree.SelectItem(second));
    EXPECT_EQ(second, tree.GetSelectedItem());
    // The count covers all levels: the root and its two children.
    EXPECT_EQ(3u, tree.GetCount());
}

TEST_F(ControlTest, SpinTabAndRichEdit) {
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.SubclassDlgItem(IDC_SPIN, &dialog));
    // The range comes first because a position outside the current range is moved to its nearest
    // limit.
    spin.SetRange32(-5, 500);
    spin.SetPos32(250);
    EXPECT_EQ(250, spin.GetPos32());
    EXPECT_EQ(L"250", GetText(dialog, IDC_COUNT));  // the buddy shows the position
    int lower = 0, upper = 0;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(-5, lower);
    EXPECT_EQ(500, upper);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.SubclassDlgItem(IDC_TABS, &dialog));
    EXPECT_EQ(0, tabs.InsertItem(0, L"General"));
    EXPECT_EQ(1, tabs.InsertItem(1, L"Output"));
    tabs.SetCurSel(1);
    EXPECT_EQ(1, tabs.GetCurSel());
    EXPECT_EQ(2, tabs.GetItemCount());

    CRichEditCtrl& notes = dialog.m_notes;
    notes.SetWindowText(L"one ");
    // Puts the insertion point at the end with nothing selected, so that ReplaceSel appends: 4 + 3
    // characters give the length 7 below.
    notes.SetSel(-1, -1);
    notes.ReplaceSel(L"two");
    CString text;
    notes.GetWindowText(text);
    EXPECT_EQ(CString(L"one two"), text);
    EXPECT_EQ(7, notes.GetTextLength());
}

TEST(Resources, ImageListAndFontOwnTheirHandles) {
    HIMAGELIST handle = nullptr;
    {
        CImageList images;
        ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0));
        // The system icons are shared, so the test does not destroy them after adding them.
        EXPECT_EQ(0, images.Add(LoadIconW(nullptr, IDI_APPLICATION)));
        EXPECT_EQ(1, images.Add(LoadIconW(nullptr, IDI_WARNING)));
        EXPECT_EQ(2, images.GetImageCount());
        // Detaching passes ownership to the test: the destructor leaves the list alone, and the
        // test has to destroy it itself.
        handle = images.Detach();
        EXPECT_EQ(nullptr, images.GetSafeHandle());
    }
    EXPECT_EQ(2, ImageList_GetImageCount(handle));  // detached: still alive
    ImageList_Destroy(handle);

    HGDIOBJ font = nullptr;
    {
        CFont owned;
        // The size is in tenths of a point, so 90 means 9 points.
        ASSERT_TRUE(owned.CreatePointFont(90, L"Tahoma"));
        // Keeps the raw handle without owning it, to ask after the block whether the font still
        // exists.
        font = owned.m_hObject;
        LOGFONTW description = {};
        EXPECT_GT(owned.GetLogFont(&description), 0);
        EXPECT_EQ(std::wstring(L"Tahoma"), description.lfFaceName);
    }
    // GetObjectType returns 0 for a handle that no longer names an object, so 0 means the
    // destructor deleted the font.
    EXPECT_EQ(0, GetObjectType(font)) << "the font outlived its owner";
}

TEST(WaitCursor, ShowsTheHourglassAndPutsThePreviousCursorBack) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // Sets a known cursor first, so there is a definite one to come back to.
    SetCursor(arrow);
    {
        CWaitCursor wait;
        // Loading a system cursor again gives the same shared handle, which is why the handles can
        // be compared.
        EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), GetCursor());
    }
    EXPECT_EQ(arrow, GetCursor());
}

// The common dialog's own controls: the file name box and the type list.
constexpr int kFileNameBox = 1148;
constexpr int kFileTypeList = 1136;

// Works in a temporary folder that holds one file, plan.txt. The process id in the folder's name
// keeps test processes running at the same time apart.
class FileDialogTest : public ::testing::Test {
  protected:
    // The dialog makes the chosen folder current (no OFN_NOCHANGEDIR), as on Windows.
    void SetUp() override {
        start = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("mfc-file-dialog-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "plan.txt") << "x";
    }
    // The shell view of the dialog lets go of the folder a little after the dialog ends.
    void TearDown() override {
        // Windows does not remove a folder that is the current one of a process, so this has to
        // come before the removal.
        std::filesystem::current_path(start);
        std::error_code error;
        // With an error code given, remove_all reports failure as -1 instead of throwing. There
        // are up to 40 attempts 50 ms apart, about two seconds. If they all fail, the folder stays
        // and the test is unaffected.
        for (int attempt = 0;
             attempt < 40 && std::filesystem::remove_all(folder, error) == static_cast<std::uintmax_t>(-1);
             ++attempt) {
            // Handles waiting messages, so that the view can finish and let go of the folder.
            PumpMessages();
            Sleep(50);
        }
    }
    std::filesystem::path start;
    std::filesystem::path folder;
};

TEST_F(FileDialogTest, OpenReturnsTheChosenFile) {
    // The filter lists pairs of description and pattern separated by bars, and a double bar ends
    // it. These two pairs become the two entries expected in the type list.
    CFileDialog dialog(TRUE, L"txt", nullptr, OFN_FILEMUSTEXIST,
                       L"Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    std::wstring path = (folder / "plan.txt").wstring();
    std::vector<std::wstring> types;
    ModalScript script;
    // DoModal returns only when the dialog has ended, so the steps are set up beforehand and run
    // while it is open.
    script.ExpectDialog(L"Open", [&](HWND window) {
        types = ComboItems(window, kFileTypeList);
        SetText(window, kFileNameBox, path);
    });
    ASSERT_EQ(IDOK, dialog.DoModal()) << "error " << CommDlgExtendedError();
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ((std::vector<std::wstring>{L"Text files (*.txt)", L"All files (*.*)"}), types);
    // Windows file names do not depend on case, so the comparison ignores it.
    EXPECT_EQ(0, _wcsicmp(path.c_str(), dialog.GetPathName())) << std::string(path.begin(), path.end());
    EXPECT_EQ(CString(L"plan.txt"), dialog.GetFileName());
    EXPECT_EQ(CString(L"txt"), dialog.GetFileExt());
    EXPECT_EQ(CString(L"plan"), dialog.GetFileTitle());
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtension) {
    CFileDialog dialog(FALSE, L"txt", L"report", OFN_OVERWRITEPROMPT, L"Text files (*.txt)|*.txt||");
    std::wstring folderText = folder.wstring();
    // The structure keeps only this pointer, so folderText has to live until DoModal has returned.
    dialog.m_ofn.lpstrInitialDir = folderText.c_str();
    ModalScript script;
    // No steps are given, so the suggested name "report" is accepted as it stands. The folder
    // holds only plan.txt, and no overwrite question comes up.
    script.ExpectDialog(L"Save As");
    ASSERT_EQ(IDOK, dialog.DoModal()) << "error " << CommDlgExtendedError();
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(CString(L"report.txt"), dialog.GetFileName());
}

TEST_F(FileDialogTest, CancelLeavesNoPath) {
    CFileDialog dialog(TRUE);
    ModalScript script;
    // The empty steps leave the dialog untouched, and the last argument ends it with Cancel.
    script.ExpectDialog(L"Open", {}, IDCANCEL);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(script.Verify());
    EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

}  // namespace

namespace {

// An image combo box made on the test dialog: its items keep their texts, images and data, and
// the combo box methods and the user's selection work through it.
TEST_F(ControlTest, ImageComboKeepsTextsImagesAndDataAndReportsSelections) {
    CComboBoxEx formats;
    // This control does not come from the dialog template, so it gets an id of its own that the
    // template's controls do not use.
    ASSERT_TRUE(formats.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE, RECT{10, 10, 200, 200}, &dialog, 4711));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2));
    formats.SetImageList(images);
    EXPECT_EQ(images.m_hImageList, formats.GetImageList());
    // Index -1 appends. The numbers after the text are the image, the selected image and the item
    // data, so this item has image 1 and data 5.
    EXPECT_EQ(0, formats.InsertItem(-1, L"Adobe PDF (*.pdf)", 1, 1, 5));
    EXPECT_EQ(1, formats.InsertItem(-1, L"STEP (*.step)", -1, -1, 18));
    EXPECT_EQ(2, formats.GetCount());
    EXPECT_EQ(CString(L"STEP (*.step)"), formats.GetItemText(1));
    EXPECT_EQ(DWORD_PTR(18), formats.GetItemData(1));
    EXPECT_EQ(1, formats.FindStringExact(-1, L"STEP (*.step)"));
    COMBOBOXEXITEMW item{};
    // The mask tells GetItem which fields to fill; here that is only the image index.
    item.mask = CBEIF_IMAGE;
    item.iItem = 0;
    ASSERT_TRUE(formats.GetItem(&item));
    EXPECT_EQ(1, item.iImage);

    // Selects through the window by its id, as a user would, and the result is then read both
    // through the class and from the window.
    SelectCombo(dialog, 4711, 1);
    EXPECT_EQ(1, formats.GetCurSel());
    EXPECT_EQ(1, ComboSelection(dialog, 4711));
    // Returns the number of items left, not an index. The second item then moves up to index 0.
    EXPECT_EQ(1, formats.DeleteItem(0));
    EXPECT_EQ(CString(L"STEP (*.step)"), formats.GetItemText(0));
    // images is destroyed before formats, as it was declared later, so the combo box must drop its
    // reference first.
    formats.SetImageList(nullptr);
}

}  // namespace
