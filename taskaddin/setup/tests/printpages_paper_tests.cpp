// The paper size page: its task values through the controls, stored values of other types,
// the scale controls' enabling and a load that failed.
#include <memory>
#include <string>
#include <vector>

#include "PaperSizeDlg.h"
#include "PrinterPaperIds.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

// A test seeds task values, calls Open, works the controls and calls Save, then reads the values
// back with Long and Bool. The pages read and write the same task, so a test that opens several in
// turn finds what the earlier ones saved.
class PaperPageTest : public SetupPageTest {
  protected:
    void TearDown() override {
        // The page lives in the host's window, so it is destroyed before the base class tears
        // down.
        page.reset();
        SetupPageTest::TearDown();
    }
    // A new page over the task, loaded and painted once; the load's result.
    HRESULT Open() {
        page = std::make_unique<CPaperSizeDlg>();
        if (!page->Create(IDD_PAPER_SIZE_PAGE, Host())) {
            // A function with a return value cannot use ASSERT, so the failure is recorded and
            // E_FAIL makes the caller's own check fail too.
            ADD_FAILURE() << "the page's window";
            return E_FAIL;
        }
        const HRESULT hr = page->LoadSettings(Task());
        page->ShowWindow(SW_SHOW);
        // RDW_UPDATENOW has the paint done before the call returns, so tests read the controls'
        // enabling as it is after the first paint.
        RedrawWindow(page->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return hr;
    }
    HWND Page() const { return page->m_hWnd; }
    std::wstring Paper() const {
        const int selected = mfctest::ComboSelection(Page(), IDC_PAPERSIZE_SIZE);
        return selected < 0 ? L"(none)" : mfctest::ComboItems(Page(), IDC_PAPERSIZE_SIZE).at(selected);
    }
    std::vector<bool> ScaleEnabled() const {
        return {mfctest::IsEnabled(Page(), IDC_PAPERSIZE_SCALE_VALUE),
                mfctest::IsEnabled(Page(), IDC_PAPERSIZE_SCALE_SPIN),
                mfctest::IsEnabled(Page(), IDC_PAPERSIZE_USER_SCALE)};
    }
    // Reads strictly: a value of another type counts as a failure and is not converted, so the
    // tests also check which type the page writes. -12345 equals no value expected here.
    long Long(const wchar_t* name) const {
        const auto value = Value(name);
        if (!value || value->vt != VT_I4) {
            ADD_FAILURE() << Narrow(name) << ": " << Describe(value);
            return -12345;
        }
        return value->lVal;
    }
    bool Bool(const wchar_t* name) const {
        const auto value = Value(name);
        if (!value || value->vt != VT_BOOL) {
            ADD_FAILURE() << Narrow(name) << ": " << Describe(value);
            return false;
        }
        return value->boolVal != VARIANT_FALSE;
    }
    // UpdateData(TRUE) moves the controls' contents into the page's members and must come first;
    // when it refuses them, SaveSettings is not called.
    bool Save() { return page->UpdateData(TRUE) && page->SaveSettings(Task()) == S_OK; }

    std::unique_ptr<CPaperSizeDlg> page;
};

TEST_F(PaperPageTest, ATaskWithoutValuesShowsAndSavesTheDefaults) {
    // S_FALSE is a success code: the load worked, but the task holds none of the values. With all
    // eight stored the result is S_OK.
    ASSERT_EQ(S_FALSE, Open());
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"E", L"A0", L"A1", L"A2", L"A3", L"A4"}),
              mfctest::ComboItems(Page(), IDC_PAPERSIZE_SIZE));
    EXPECT_EQ(L"A4", Paper());
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_USE_DRAWING));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_LANDSCAPE));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_SCALE_FIT));
    EXPECT_EQ(L"100", mfctest::GetText(Page(), IDC_PAPERSIZE_SCALE_VALUE));
    for (int id : {IDC_PAPERSIZE_USER_SIZE, IDC_PAPERSIZE_USER_SCALE, IDC_PAPERSIZE_USER_ORIENTATION})
        EXPECT_TRUE(mfctest::IsChecked(Page(), id)) << id;
    // Fit is the default, and it disables the scale box, its spin control and the check box for
    // the user's scale.
    EXPECT_EQ((std::vector<bool>{false, false, false}), ScaleEnabled()) << "after the first paint";

    ASSERT_TRUE(Save());
    EXPECT_TRUE(Bool(L"__printer_usedrwnfo"));
    // A4 is the tenth entry and is stored as 10.
    EXPECT_EQ(10, Long(L"__printer_defpapsize"));
    EXPECT_TRUE(Bool(L"__printer_usersizechange"));
    EXPECT_EQ(1, Long(L"__printer_deforientation"));
    EXPECT_TRUE(Bool(L"__printer_userorientchange"));
    EXPECT_TRUE(Bool(L"__printer_scalefit"));
    EXPECT_EQ(100, Long(L"__printer_scalevalue"));
    EXPECT_TRUE(Bool(L"__printer_userscalechange"));
}

TEST_F(PaperPageTest, StoredValuesShowAndWhatTheUserChangesIsSaved) {
    Seed(L"__printer_usedrwnfo", _variant_t(false));
    Seed(L"__printer_defpapsize", _variant_t(7L, VT_I4));
    Seed(L"__printer_usersizechange", _variant_t(false));
    Seed(L"__printer_deforientation", _variant_t(0L, VT_I4));
    Seed(L"__printer_userorientchange", _variant_t(false));
    Seed(L"__printer_scalefit", _variant_t(false));
    Seed(L"__printer_scalevalue", _variant_t(250L, VT_I4));
    Seed(L"__printer_userscalechange", _variant_t(false));
    ASSERT_EQ(S_OK, Open());
    // The stored 7 picks the seventh entry, index 6, which is A1.
    EXPECT_EQ(L"A1", Paper());
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_PORTRAIT));
    EXPECT_TRUE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_SCALE_SET));
    EXPECT_EQ(L"250", mfctest::GetText(Page(), IDC_PAPERSIZE_SCALE_VALUE));
    for (int id : {IDC_PAPERSIZE_USE_DRAWING, IDC_PAPERSIZE_USER_SIZE, IDC_PAPERSIZE_USER_SCALE,
                   IDC_PAPERSIZE_USER_ORIENTATION})
        EXPECT_FALSE(mfctest::IsChecked(Page(), id)) << id;
    EXPECT_EQ((std::vector<bool>{true, true, true}), ScaleEnabled());

    mfctest::ChooseRadio(Page(), IDC_PAPERSIZE_SCALE_FIT);
    EXPECT_EQ((std::vector<bool>{false, false, false}), ScaleEnabled());
    mfctest::SelectCombo(Page(), IDC_PAPERSIZE_SIZE, 2);  // C
    mfctest::ChooseRadio(Page(), IDC_PAPERSIZE_LANDSCAPE);
    mfctest::SetCheck(Page(), IDC_PAPERSIZE_USER_ORIENTATION, true);
    ASSERT_TRUE(Save());
    EXPECT_FALSE(Bool(L"__printer_usedrwnfo"));
    // C has combo index 2 and is stored as 3.
    EXPECT_EQ(3, Long(L"__printer_defpapsize"));
    EXPECT_EQ(1, Long(L"__printer_deforientation"));
    EXPECT_TRUE(Bool(L"__printer_userorientchange"));
    EXPECT_TRUE(Bool(L"__printer_scalefit"));
    EXPECT_EQ(250, Long(L"__printer_scalevalue")) << "kept, though the scale box is disabled";
    // A check box the user left alone keeps its stored value, even though the fit choice has
    // disabled it.
    EXPECT_FALSE(Bool(L"__printer_userscalechange"));
}

// Values stored with another type than the page writes are converted: not taken from the low
// bits of whatever the VARIANT holds.
TEST_F(PaperPageTest, StoredValuesOfOtherTypesAreConverted) {
    struct Case {
        const char* what;
        const wchar_t* name;
        // The value as seeded. 65536 is 0x10000, whose low 16 bits are all zero: cut down to a
        // VARIANT_BOOL it would be false, converted it is true.
        _variant_t stored;
        // 0 when the case has no check box and looks at the scale text instead.
        int control;
        bool checked;
        const wchar_t* scale;  // the scale box's text, for the scale value
    } cases[] = {
        {"a boolean of 65536", L"__printer_usedrwnfo", _variant_t(65536L, VT_I4), IDC_PAPERSIZE_USE_DRAWING,
         true},
        {"a boolean \"0\"", L"__printer_usersizechange", _variant_t(L"0"), IDC_PAPERSIZE_USER_SIZE, false},
        {"a boolean \"False\"", L"__printer_userscalechange", _variant_t(L"False"), IDC_PAPERSIZE_USER_SCALE,
         false},
        {"a scale as text", L"__printer_scalevalue", _variant_t(L"250"), 0, false, L"250"},
        {"a scale as a double", L"__printer_scalevalue", _variant_t(75.0), 0, false, L"75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seed(c.name, c.stored);
        // The first case stores a single value, so S_FALSE has to pass here as well as S_OK.
        ASSERT_TRUE(SUCCEEDED(Open()));
        if (c.control) {
            EXPECT_EQ(c.checked, mfctest::IsChecked(Page(), c.control));
        }
        if (c.scale) {
            EXPECT_EQ(c.scale, mfctest::GetText(Page(), IDC_PAPERSIZE_SCALE_VALUE));
        }
        ASSERT_TRUE(Save());
        if (c.control) {
            // Bool accepts VT_BOOL alone, so this also shows that the save replaced the seeded
            // number or text with a boolean.
            EXPECT_EQ(c.checked, Bool(c.name));
        }
        page.reset();
    }
}

TEST_F(PaperPageTest, APaperSizeWithoutAnEntryLeavesA4) {
    for (long stored : {12L, -1L, 1L}) {
        SCOPED_TRACE(stored);
        Seed(L"__printer_defpapsize", _variant_t(stored, VT_I4));
        ASSERT_TRUE(SUCCEEDED(Open()));
        EXPECT_EQ(L"A4", Paper());
        ASSERT_TRUE(Save());
        // The save writes the size that is shown, so the stored number is replaced by 10.
        EXPECT_EQ(10, Long(L"__printer_defpapsize"));
        page.reset();
    }
}

// A failed read leaves that field at its default and the load goes on, but the page then does
// not hold what is stored: its save would overwrite the value that could not be read.
TEST_F(PaperPageTest, APageWhoseLoadFailedSavesNothing) {
    Seed(L"__printer_usedrwnfo", _variant_t(false));
    Seed(L"__printer_scalevalue", _variant_t(250L, VT_I4));
    // Six reads go through and the seventh fails. The drawing option, read earlier, shows its
    // stored value; the scale stays at 100 instead of the stored 250.
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 7);  // the scale value
    EXPECT_EQ(E_ACCESSDENIED, Open());
    EXPECT_EQ(8u, Log().CallsTo(L"IVdxTaskProperties::GetValue").size()) << "the load goes on";
    EXPECT_FALSE(mfctest::IsChecked(Page(), IDC_PAPERSIZE_USE_DRAWING));
    EXPECT_EQ(L"100", mfctest::GetText(Page(), IDC_PAPERSIZE_SCALE_VALUE));
    ASSERT_TRUE(page->UpdateData(TRUE));
    // SaveSettings answers with the error the load met and makes no write.
    EXPECT_EQ(E_ACCESSDENIED, page->SaveSettings(Task()));
    EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
    EXPECT_EQ(250, Long(L"__printer_scalevalue"));
    page.reset();

    // A value that does not convert fails the load as well.
    Log().ClearFaults();
    Seed(L"__printer_usersizechange", _variant_t(L"perhaps"));
    // A failed conversion leaves LoadSettings as a _com_error. Open has set page before the load,
    // so the handler can still ask that page to save and gets the same error back.
    try {
        Open();
        ADD_FAILURE() << "a value that does not convert must be raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), page->SaveSettings(Task()));
    }
    EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
}

TEST_F(PaperPageTest, AFailedWriteStopsTheSave) {
    ASSERT_EQ(S_FALSE, Open());
    // The third write is refused after two have gone in, the paper size among them. The save stops
    // there and does not take those two back.
    Log().Fail(L"IVdxTaskProperties::SetValue", E_ACCESSDENIED, 3);
    ASSERT_TRUE(page->UpdateData(TRUE));
    EXPECT_EQ(E_ACCESSDENIED, page->SaveSettings(Task()));
    // The refused write is logged too, hence 3 calls with two values stored.
    EXPECT_EQ(3u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_TRUE(Value(L"__printer_defpapsize"));
    EXPECT_FALSE(Value(L"__printer_usersizechange"));
}

}  // namespace
}  // namespace setuptest
