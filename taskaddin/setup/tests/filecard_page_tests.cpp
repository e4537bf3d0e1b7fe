// The file card page: the stored FileCardData lines shown as rows and written back, the rows
// edited through the page's controls, and the variable entries the save makes sure of.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FileCardIds.h"
#include "FileCardPageDlg.h"
#include "Glimpane.h"
#include "ModalScript.h"
#include "SetupResources.h"
#include "UserActions.h"
#include "setup_support.h"

namespace setuptest {
namespace {

using Rows = std::vector<std::vector<std::wstring>>;

const std::wstring kCaption = L"FERNHOLD QDV Administration";
// The order is the order of the source combo box, so tests select by index: 5 is the version
// number, 8 the free text, and the vault's variables follow from 9 on. The number stored in a line
// is not always this index: a stored 4 shows as Source Revision Number at index 3, and a stored 9
// as Source Latest Revision Number at index 4.
const std::vector<std::wstring> kSourceKinds = {
    L"Source File Name",
    L"Source File Path",
    L"Source Configuration",
    L"Source Revision Number",
    L"Source Latest Revision Number",
    L"Source Version Number",
    L"Source Workflow State",
    L"Conversion Date and Time",
    L"Free Text",
};

// The entries of an image combo box (its inner combo box holds no texts).
std::vector<std::wstring> ImageComboItems(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        // Cleared for each entry, so an item without text cannot show the previous one's. Texts
        // longer than 259 characters would be cut here.
        wchar_t text[260] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = text;
        item.cchTextMax = ARRAYSIZE(text);
        SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Read through the item and not from the buffer, because the control may point pszText at
        // its own text instead of filling the buffer.
        items.push_back(item.pszText);
    }
    return items;
}

// A missing value or one of another type comes back as a description in brackets, so that a
// comparison fails with a readable message instead of reading a string that is not there.
std::wstring Text(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR) {
        const std::string described = Describe(value);
        return L"(no text: " + std::wstring(described.begin(), described.end()) + L")";
    }
    return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

// Each test starts with three vault variables and no page. Open() may be called repeatedly over
// the same task, which the tests that loop over cases rely on.
class FileCardPageTest : public SetupPageTest {
  protected:
    void SetUp() override {
        SetupPageTest::SetUp();
        // The ids are kept because the task's variable entries are keyed by id, not by name.
        // Sorted by name, the three stand at 0, 1 and 2 in the destination combo box.
        description = Model().AddVariable(L"Description");
        number = Model().AddVariable(L"Number", 2);
        title = Model().AddVariable(L"Title");
    }
    void TearDown() override {
        // The page is a child of Host() and was built with Vault(), so it goes before the base
        // fixture is torn down.
        page.reset();
        SetupPageTest::TearDown();
    }

    // A new page window over the task, loaded; the load's result.
    HRESULT Open() {
        // The new page object is constructed before the assignment deletes the previous one, but
        // its window is created only after that.
        page = std::make_unique<CFileCardPageDlg>(Vault());
        if (!page->Create(IDD_FILE_CARD, Host())) {
            // An ASSERT macro returns void and cannot be used in a function with a result, so the
            // failure is recorded here and E_FAIL stops the caller's own ASSERT.
            ADD_FAILURE() << "the page's window";
            return E_FAIL;
        }
        // S_OK means that a FileCardData value was stored, even an empty one; S_FALSE means that
        // the task had none.
        return page->LoadSettings(Task());
    }
    HWND Page() const { return page->m_hWnd; }
    Rows ListRows() const { return mfctest::ListViewRows(Page(), IDC_FILECARD_LIST); }
    std::wstring Saved() const { return Text(Value(L"FileCardData")); }
    void SelectRow(int row) { mfctest::SelectListViewItem(Page(), IDC_FILECARD_LIST, row); }

    long description = 0, number = 0, title = 0;
    std::unique_ptr<CFileCardPageDlg> page;
};

// A line holds destination, kind number and source, while a row shows the source first. Only the
// first two semicolons separate fields, so in "Description;8;A;B" the free text is "A;B". Saving
// without an edit normalizes the text: blank lines go, and a last line without a line end gets
// one.
TEST_F(FileCardPageTest, StoredLinesShowAsRowsAndSaveBack) {
    struct Case {
        const wchar_t* stored;
        Rows rows;  // source, destination
        const wchar_t* saved;
    } cases[] = {
        {L"Description;8;A;B\n", {{L"A;B", L"Description"}}, L"Description;8;A;B\n"},
        {L"Description;4;\n", {{L"Source Revision Number", L"Description"}}, L"Description;4;\n"},
        {L"Title;100;Number\n\nDescription;7;\n",
         {{L"Number", L"Title"}, {L"Conversion Date and Time", L"Description"}},
         L"Title;100;Number\nDescription;7;\n"},
        // Lines whose variables the vault no longer has are dropped.
        {L"Description;100;Gone\nGone;1;\nTitle;9;",
         {{L"Source Latest Revision Number", L"Title"}},
         L"Title;9;\n"},
        // A CR LF line end leaves no carriage return in the text.
        {L"Description;8;A\r\n", {{L"A", L"Description"}}, L"Description;8;A\n"},
        {L"", {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.stored));
        // The task is shared by all cases, so the seed also replaces what the previous case saved.
        Seed(L"FileCardData", _variant_t(c.stored));
        ASSERT_EQ(S_OK, Open());
        EXPECT_EQ(c.rows, ListRows());
        EXPECT_EQ(S_OK, page->SaveSettings(Task()));
        EXPECT_EQ(c.saved, Saved());
    }
}

// A line can name two variables: kind 100 reads from one, so "Title;100;Number" needs entries for
// both Title and Number. New entries get an empty text, and an entry that is already there keeps
// its value.
TEST_F(FileCardPageTest, SaveGivesEveryVariableOfTheLinesAnEntry) {
    Seed(L"FileCardData", _variant_t(L"Title;100;Number\nDescription;8;x\n"));
    TaskState().SetVariableEntry(description, _variant_t(L"kept"));
    ASSERT_EQ(S_OK, Open());
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));

    const auto entries = TaskState().VariableEntries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(L"kept", Text(entries.at(description)));
    EXPECT_EQ(L"", Text(entries.at(title)));
    EXPECT_EQ(L"", Text(entries.at(number)));
}

TEST_F(FileCardPageTest, CombosOfferTheVaultVariablesButTheClientsOwn) {
    // The mixed upper and lower case shows that these names are left out whatever their case.
    for (const wchar_t* name :
         {L"_fh_last_saved_with_", L"_FH_DETAILING_MODE_", L"_FH_Last_Open_Time_", L"_Fh_Ldr_Mode_"})
        Model().AddVariable(name);
    Model().AddVariable(L"Author");
    ASSERT_EQ(S_FALSE, Open());

    // Author was added last but comes first: the combo boxes list the variables sorted by name.
    const std::vector<std::wstring> variables = {L"Author", L"Description", L"Number", L"Title"};
    EXPECT_EQ(variables, ImageComboItems(Page(), IDC_FILECARD_DESTINATION));
    std::vector<std::wstring> sources = kSourceKinds;
    sources.insert(sources.end(), variables.begin(), variables.end());
    EXPECT_EQ(sources, ImageComboItems(Page(), IDC_FILECARD_SOURCE));
    // With no row there is nothing to show, so neither combo box has a selection.
    EXPECT_EQ(-1, mfctest::ComboSelection(Page(), IDC_FILECARD_DESTINATION));
    EXPECT_EQ(-1, mfctest::ComboSelection(Page(), IDC_FILECARD_SOURCE));
}

TEST_F(FileCardPageTest, RowsAreEditedThroughThePage) {
    ASSERT_EQ(S_FALSE, Open());
    EXPECT_FALSE(mfctest::IsEnabled(Page(), IDC_FILECARD_REMOVE));
    EXPECT_FALSE(mfctest::IsEnabled(Page(), IDC_FILECARD_FREE_TEXT));

    // A new row is a free text into the first variable, selected.
    mfctest::Click(Page(), IDC_FILECARD_ADD);
    EXPECT_EQ((Rows{{L"", L"Description"}}), ListRows());
    EXPECT_EQ(std::vector<int>{0}, mfctest::ListViewSelection(Page(), IDC_FILECARD_LIST));
    EXPECT_TRUE(mfctest::IsEnabled(Page(), IDC_FILECARD_REMOVE));
    EXPECT_TRUE(mfctest::IsEnabled(Page(), IDC_FILECARD_FREE_TEXT));
    EXPECT_EQ(8, mfctest::ComboSelection(Page(), IDC_FILECARD_SOURCE));
    // The text goes into the selected row as it is set, without a separate apply step; the row
    // check after the second add relies on it.
    mfctest::SetText(Page(), IDC_FILECARD_FREE_TEXT, L"made; here");

    mfctest::Click(Page(), IDC_FILECARD_ADD);
    mfctest::SelectCombo(Page(), IDC_FILECARD_SOURCE, 5);  // Source Version Number
    EXPECT_FALSE(mfctest::IsEnabled(Page(), IDC_FILECARD_FREE_TEXT));
    mfctest::SelectCombo(Page(), IDC_FILECARD_DESTINATION, 2);  // Title
    // The second row's edits leave the first as it was, because the controls write only to the
    // selected row.
    EXPECT_EQ((Rows{{L"made; here", L"Description"}, {L"Source Version Number", L"Title"}}), ListRows());

    // Selecting a row shows it.
    SelectRow(0);
    EXPECT_EQ(L"made; here", mfctest::GetText(Page(), IDC_FILECARD_FREE_TEXT));
    EXPECT_EQ(0, mfctest::ComboSelection(Page(), IDC_FILECARD_DESTINATION));
    SelectRow(1);
    EXPECT_EQ(L"", mfctest::GetText(Page(), IDC_FILECARD_FREE_TEXT));
    EXPECT_EQ(5, mfctest::ComboSelection(Page(), IDC_FILECARD_SOURCE));
    EXPECT_EQ(2, mfctest::ComboSelection(Page(), IDC_FILECARD_DESTINATION));
    // Nine source kinds come first, so index 10 is 9 + 1, the second variable by name. It is saved
    // as kind 100 followed by the variable's name.
    mfctest::SelectCombo(Page(), IDC_FILECARD_SOURCE, 10);  // the variable Number
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    EXPECT_EQ(L"Description;8;made; here\nTitle;100;Number\n", Saved());

    SelectRow(0);
    mfctest::Click(Page(), IDC_FILECARD_REMOVE);
    EXPECT_EQ((Rows{{L"Number", L"Title"}}), ListRows());
    // Removing a row leaves none selected, so the next removal has to select its row first.
    EXPECT_FALSE(mfctest::IsEnabled(Page(), IDC_FILECARD_REMOVE));
    SelectRow(0);
    mfctest::Click(Page(), IDC_FILECARD_REMOVE);
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    // Removing the last row stores an empty text; the old lines do not stay behind.
    EXPECT_EQ(L"", Saved());
}

TEST_F(FileCardPageTest, FreeTextRefusesALineBreak) {
    Seed(L"FileCardData", _variant_t(L"Description;8;A\n"));
    ASSERT_EQ(S_OK, Open());
    SelectRow(0);
    const wchar_t* typings[] = {L"one\r\ntwo", L"one\ntwo", L"one\r"};
    mfctest::ModalScript script;
    // The boxes are announced before the typing, because each one is modal and would otherwise
    // hold up SetText with nobody to answer it.
    for (std::size_t i = 0; i < std::size(typings); ++i)
        script.ExpectMessageBox(IDOK, kCaption, L"The free text cannot contain a line break.");
    for (const wchar_t* typed : typings) {
        SCOPED_TRACE(Narrow(typed));
        mfctest::SetText(Page(), IDC_FILECARD_FREE_TEXT, typed);
        // A refused text is put back to the last accepted one in the control as well as in the
        // row, even for a lone carriage return.
        EXPECT_EQ(L"A", mfctest::GetText(Page(), IDC_FILECARD_FREE_TEXT));
        EXPECT_EQ((Rows{{L"A", L"Description"}}), ListRows());
    }
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    EXPECT_EQ(L"Description;8;A\n", Saved());
}

TEST_F(FileCardPageTest, FailedVariableReadKeepsTheLinesItCouldNotCheck) {
    const wchar_t* stored = L"Description;8;x\nTitle;4;junk\nBare\nNumber;100;Title\nGone;1;\n";
    Seed(L"FileCardData", _variant_t(stored));
    // The second read fails, so Description is the only variable the page knows. The other names
    // cannot be told from deleted ones, and dropping their lines would lose good mappings.
    Log().Fail(L"IVdxVariableMgr::GetNextVariable", E_FAIL, 2);
    ASSERT_EQ(S_OK, Open());

    EXPECT_EQ(std::vector<std::wstring>{L"Description"}, ImageComboItems(Page(), IDC_FILECARD_DESTINATION));
    EXPECT_EQ(5u, ListRows().size());
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    // Even "Bare", which has no fields, and "Gone", which a complete variable list would have
    // dropped, are written back unchanged.
    EXPECT_EQ(stored, Saved());
    const auto entries = TaskState().VariableEntries();
    // Entries need an id, so only the variable that was read gets one.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(description, entries.begin()->first);
}

TEST_F(FileCardPageTest, PageWhoseLoadFailedSavesNothing) {
    const wchar_t* stored = L"Description;8;x\n";
    struct Case {
        const char* name;
        bool storeUnreadable;
        HRESULT failure;
    } cases[] = {
        {"the host's read fails", false, E_ACCESSDENIED},
        {"the stored value is no text", true, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storeUnreadable) {
            SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
            ASSERT_NE(nullptr, array);
            _variant_t value;
            // Setting the type and the pointer hands the array to the variant, which destroys it
            // at the end of the block.
            value.vt = VT_ARRAY | VT_I4;
            value.parray = array;
            Seed(L"FileCardData", value);
        } else {
            Seed(L"FileCardData", _variant_t(stored));
            Log().Fail(L"IVdxTaskProperties::GetValue", c.failure);
        }
        HRESULT loaded = S_OK;
        // A failed load may come back as a result or as a thrown _com_error; either is accepted as
        // long as the code is the same.
        try {
            loaded = Open();
        } catch (const _com_error& error) {
            loaded = error.Error();
        }
        EXPECT_EQ(Hex(c.failure), Hex(loaded));
        // The host works again from here on, so the refusal to save must come from the page
        // remembering its failed load.
        Log().ClearFaults();
        Log().Clear();

        // An added row gives the page something it could write, which makes the missing writes
        // below meaningful.
        mfctest::Click(Page(), IDC_FILECARD_ADD);
        EXPECT_EQ(Hex(c.failure), Hex(page->SaveSettings(Task())));
        EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
        EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetVariableEntry").empty());
    }
    EXPECT_EQ(VT_ARRAY | VT_I4, Value(L"FileCardData")->vt);
}

// The scaling helper is shared by its users, so destroying one page must not delete it: get() has
// to return the same address afterwards.
TEST_F(FileCardPageTest, PageLeavesTheSharedScalingInstanceAlone) {
    ASSERT_EQ(S_FALSE, Open());
    CDPIHelper* shared = CDPIHelper::get();
    page.reset();
    // Blocks of the instance's size hold whatever memory a deleted instance left, so that a
    // new instance could not come back at the same address.
    std::vector<std::unique_ptr<CDPIHelper>> blockers;
    for (int i = 0; i < 16; ++i) blockers.push_back(std::make_unique<CDPIHelper>());
    EXPECT_EQ(shared, CDPIHelper::get());
}

TEST_F(FileCardPageTest, FreeTextOfAnyLengthLoadsAndSavesWhole) {
    // 40000 characters are more than the 32767 that an edit control lets a user type by default.
    // This first save happens with no row selected.
    const std::wstring line = L"Description;8;" + std::wstring(40000, L'a') + L"\n";
    Seed(L"FileCardData", _variant_t(line.c_str()));
    ASSERT_EQ(S_OK, Open());
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    EXPECT_EQ(line, Saved());

    // Typing into a text longer than an edit takes by default.
    SelectRow(0);
    mfctest::SendChar(GetDlgItem(Page(), IDC_FILECARD_FREE_TEXT), L'b');
    EXPECT_EQ(S_OK, page->SaveSettings(Task()));
    const std::wstring saved = Saved();
    // The line grows from 40015 to 40016 characters. The original holds no "b", so a count of one
    // shows that the typed character arrived and nothing was cut.
    EXPECT_EQ(line.size() + 1, saved.size());
    EXPECT_EQ(1, std::count(saved.begin(), saved.end(), L'b'));
}

}  // namespace
}  // namespace setuptest
