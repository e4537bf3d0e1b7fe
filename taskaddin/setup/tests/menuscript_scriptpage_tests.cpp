// The script page and its modal form: the macro text, the CAD version list and the task type,
// as loaded, edited and saved; the reading of installed CAD versions from product names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MenuScriptIds.h"
#include "ModalScript.h"
#include "ScriptPageDlg.h"
#include "SetupResources.h"
#include "TaskValues.h"
#include "UserActions.h"
#include "menuscript_support.h"
#include "resource.h"

namespace {

using setuptest::Describe;
using setuptest::Narrow;

// A type change raises this box when the chosen type differs from the stored one. Going back to
// the stored type raises none.
constexpr wchar_t kRestartMessage[] =
    L"You must restart the task property dialog box in order to see the new user interface.";

// A text as the rich edit gives it back: every line break as CR LF.
std::wstring AsEdited(const std::wstring& text) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            result += L"\r\n";
            // Skips the LF of a CR LF pair, so that the pair gives one break and not two:
            // "a\r\nb\nc" becomes "a\r\nb\r\nc".
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The wstring copies the characters before the temporary that owns them is destroyed at the end of
// the return statement.
std::wstring Template(UINT id) { return LoadScriptResource(id).GetString(); }

// A value that is missing, of another type or without a string comes back as a text describing it,
// so a failed comparison shows what was stored instead of reading a null pointer.
std::wstring StoredText(const std::optional<_variant_t>& value) {
    if (!value || value->vt != VT_BSTR || !value->bstrVal) {
        const std::string described = Describe(value);  // ASCII
        return L"(no text: " + std::wstring(described.begin(), described.end()) + L")";
    }
    // The length comes from the BSTR itself and not from a terminating null, so a script stored
    // with extra characters after a null would not pass as equal.
    return std::wstring(value->bstrVal, SysStringLen(value->bstrVal));
}

// A stored VT_I4, or a number no test expects.
long StoredNumber(const std::optional<_variant_t>& value) {
    // The type counts as well as the number: a stored double 1.0 or text "2022" gives -12345 here,
    // so the tests also prove that the save writes VT_I4.
    return value && value->vt == VT_I4 ? value->lVal : -12345;
}

// Chooses the entry with the text, as the user does.
void ChooseEntry(HWND dialog, int id, const std::wstring& text) {
    // The index is looked up by text because the lists are sorted and an entry's position says
    // nothing about its stored number.
    const std::vector<std::wstring> items = mfctest::ComboItems(dialog, id);
    const auto found = std::find(items.begin(), items.end(), text);
    // An ASSERT in a helper leaves the helper alone: the calling test goes on with the old
    // selection and may report further failures that follow from this one.
    ASSERT_NE(items.end(), found) << Narrow(text);
    mfctest::SelectCombo(dialog, id, static_cast<int>(found - items.begin()));
}

// With no selection the index is negative and the result is "(none)", which the test of an
// unlisted type expects.
std::wstring SelectedEntry(HWND dialog, int id) {
    const int selected = mfctest::ComboSelection(dialog, id);
    const std::vector<std::wstring> items = mfctest::ComboItems(dialog, id);
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected] : L"(none)";
}

// Tests seed the task's stored values first, then open the page or run the dialog, then read the
// stored values back. Loading happens inside the two helpers, so a Seed after OpenPage does not
// reach the controls.
class ScriptPageTest : public menuscripttest::PageTest {
  protected:
    // The page form as the setup hook makes it: loaded first, then its window.
    HWND OpenPage() {
        // The first argument is true for the page and false for the modal form. The second is the
        // type used when the task has no __type: a new task opened here shows "General" and saves
        // TaskTypeScript.
        page_ = std::make_unique<CScriptPageDlg>(true, TaskTypeScript);
        // EXPECT and not ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value. After a failed load the window is still created.
        EXPECT_EQ(S_OK, page_->LoadSettings(Task()));
        EXPECT_TRUE(page_->Create(IDD_SCRIPT_PAGE, Host()));
        return page_->m_hWnd;
    }
    // The modal form as a conversion or print page opens it: loaded, run (answered by the test's
    // modal script), saved after OK.
    INT_PTR RunDialog() {
        // Each call makes a new form, so nothing passes from one run to the next except through
        // the task's stored values.
        CScriptPageDlg dialog(false, TaskTypePrint, Host());
        EXPECT_EQ(S_OK, dialog.LoadSettings(Task()));
        // Returns when the form has closed, so the test must have set up its ModalScript before
        // calling RunDialog.
        const INT_PTR result = dialog.DoModal();
        if (result == IDOK) {
            EXPECT_EQ(S_OK, dialog.SaveSettings(Task()));
        }
        return result;
    }
    std::wstring ShownScript(HWND dialog) const { return mfctest::GetText(dialog, IDC_SCRIPT_TEXT); }

    // Held by the fixture so that the window and its edits outlive OpenPage and the test can still
    // call SaveSettings on it.
    std::unique_ptr<CScriptPageDlg> page_;
};

TEST_F(ScriptPageTest, NewTaskShowsTheEmptyMacroGeneralAndTheDefaultVersion) {
    const HWND page = OpenPage();
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_EMPTY)), ShownScript(page));
    // The order is alphabetical and not that of the stored numbers: File Conversion is stored as 1
    // but stands at index 0, Printing is stored as 2 and stands at index 2.
    EXPECT_EQ((std::vector<std::wstring>{L"File Conversion", L"General", L"Printing"}),
              mfctest::ComboItems(page, IDC_SCRIPT_TYPE));
    EXPECT_EQ(L"General", SelectedEntry(page, IDC_SCRIPT_TYPE));
    EXPECT_EQ(std::vector<std::wstring>{L"<Use default>"}, mfctest::ComboItems(page, IDC_SCRIPT_VERSION));
    EXPECT_EQ(L"<Use default>", SelectedEntry(page, IDC_SCRIPT_VERSION));

    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_EMPTY)), StoredText(Value(L"__script")));
    // 0 is the item data of "<Use default>", so a new task stores a number for the version even
    // though no version was chosen.
    EXPECT_EQ(0, StoredNumber(Value(L"__fh_version")));
    EXPECT_EQ(TaskTypeScript, StoredNumber(Value(L"__type")));
}

TEST_F(ScriptPageTest, EnterAndEscapeDoNotCloseThePage) {
    const HWND page = OpenPage();
    // IsWindowVisible is false for a window that was never shown, so without this call the final
    // check would fail whatever the two commands do.
    ShowWindow(page, SW_SHOW);  // as the host shows its current page
    // CDialog's own handlers for IDOK and IDCANCEL call EndDialog, which hides a modeless window.
    // Staying visible after both shows that the page handles them itself.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindowVisible(page));
}

TEST(CadProductNames, GiveOneEntryPerReleaseOf2008OrLater) {
    // The rows fix the rules of the parser. The first word matches in any case, but "sp5.0" in
    // lower case is refused; runs of spaces are allowed; "x64" needs "Edition" after it; something
    // must follow the year; 2007 lies just below the limit. The entry is written "FERNHOLD" and
    // the year whatever the product's own spelling, so two editions of one release give equal
    // entries.
    const struct {
        const wchar_t* name;
        const wchar_t* entry;  // null: none
        DWORD year;
    } cases[] = {
        {L"FERNHOLD 2024 SP5.0", L"FERNHOLD 2024", 2024},
        {L"FERNHOLD 2024 x64 Edition SP5.0", L"FERNHOLD 2024", 2024},
        {L"FERNHOLD 2023 X64 Edition Beta 2", L"FERNHOLD 2023", 2023},
        {L"Fernhold  2019   SP0.0 ", L"FERNHOLD 2019", 2019},
        {L"FERNHOLD 2025 Premium", L"FERNHOLD 2025", 2025},
        {L"FERNHOLD 2026 Alpha", L"FERNHOLD 2026", 2026},
        {L"FERNHOLD 2008 Pre-release", L"FERNHOLD 2008", 2008},
        {L"FERNHOLD 2007 SP1.0", nullptr, 0},
        {L"FERNHOLD 2024 sp5.0", nullptr, 0},
        {L"FERNHOLD 2024 x64 SP5.0", nullptr, 0},
        {L"FERNHOLD 2024", nullptr, 0},
        {L"FERNHOLD Viewer 2024 SP1.0", nullptr, 0},
        {L"FERNHOLDER 2024 SP1.0", nullptr, 0},
        {L"Kelvor 2024 SP1.0", nullptr, 0},
        {L"", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::optional<CadVersionEntry> entry = ParseCadProductName(c.name);
        if (!c.entry) {
            EXPECT_FALSE(entry.has_value()) << Narrow(c.name);
            continue;
        }
        // ASSERT, because reading an empty optional in the lines below would be undefined.
        ASSERT_TRUE(entry.has_value()) << Narrow(c.name);
        EXPECT_EQ(std::wstring(c.entry), std::wstring(entry->text)) << Narrow(c.name);
        EXPECT_EQ(c.year, entry->year) << Narrow(c.name);
    }
}

TEST_F(ScriptPageTest, VersionListHasEachInstalledVersionOnceAndTheDefault) {
    // Five products give two versions: 2024 comes in twice under two editions, the Kelvor product
    // has another name, and 2007 is too old.
    const std::vector<CString> products = {L"FERNHOLD 2024 SP5.0", L"FERNHOLD 2024 x64 Edition SP5.0",
                                           L"Kelvor 2023 SP1.0", L"FERNHOLD 2022 SP1.0",
                                           L"FERNHOLD 2007 SP1.0"};
    // A stored year that is not installed, such as 2019, selects the default in the same way as a
    // stored 0.
    const struct {
        DWORD stored;
        const wchar_t* selected;
    } cases[] = {{2022, L"FERNHOLD 2022"}, {2019, L"<Use default>"}, {0, L"<Use default>"}};
    for (const auto& c : cases) {
        CComboBox list;
        // Made with CBS_SORT, so entries can land elsewhere than in the order they were added;
        // "<Use default>" sorts before the names because of its first character.
        ASSERT_TRUE(list.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_CHILD, {0, 0, 200, 200}, Host(), 1));
        FillCadVersionList(list, products, c.stored);
        EXPECT_EQ((std::vector<std::wstring>{L"<Use default>", L"FERNHOLD 2022", L"FERNHOLD 2024"}),
                  mfctest::ComboItems(HostWindow(), 1));
        // The item data must sit at each entry's sorted position: had it been set by the order of
        // insertion, 2024, which comes first in the products, could end up on the wrong line.
        const std::vector<DWORD_PTR> data = {list.GetItemData(0), list.GetItemData(1), list.GetItemData(2)};
        EXPECT_EQ((std::vector<DWORD_PTR>{0, 2022, 2024}), data);
        EXPECT_EQ(std::wstring(c.selected), SelectedEntry(HostWindow(), 1)) << "stored " << c.stored;
        // Gone before the next case creates its own list with the same id 1, by which the checks
        // find it.
        list.DestroyWindow();
    }
}

TEST_F(ScriptPageTest, ChoosingAnotherTypeOnThePageLoadsItsTemplateAndAsksForARestart) {
    Seed(L"__fh_version", _variant_t(2024L, VT_I4));
    const HWND page = OpenPage();
    mfctest::ModalScript script;
    // The expectation has to stand before the choice, because the message box opens and is
    // answered while ChooseEntry is still running.
    script.ExpectMessageBox(IDOK, {}, kRestartMessage);
    ChooseEntry(page, IDC_SCRIPT_TYPE, L"Printing");
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_PRINT)), ShownScript(page));

    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(TaskTypePrint, StoredNumber(Value(L"__type")));
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_PRINT)), StoredText(Value(L"__script")));
    // Once the window exists, the list decides what is saved. 2024 has no entry, so the default is
    // selected and its 0 replaces the stored 2024. An unlisted type is treated differently and
    // kept.
    EXPECT_EQ(0, StoredNumber(Value(L"__fh_version"))) << "2024 is not installed";
}

// Switching the type back used to leave the other type's template in place of what the
// administrator had typed; each type now keeps its own edit.
TEST_F(ScriptPageTest, ThePageKeepsEachTypesEditsWhenTheTypeIsChangedAndChangedBack) {
    Seed(L"__script", _variant_t(L"Sub Main\r\nEnd Sub\r\n"));
    const HWND page = OpenPage();
    mfctest::SetText(page, IDC_SCRIPT_TEXT, L"general, edited");
    mfctest::ModalScript script;
    // Three boxes for four changes: Printing, File Conversion and Printing again each differ from
    // the stored type, while the last step back to General does not.
    script.ExpectMessageBox(IDOK, {}, kRestartMessage)
        .ExpectMessageBox(IDOK, {}, kRestartMessage)
        .ExpectMessageBox(IDOK, {}, kRestartMessage);
    ChooseEntry(page, IDC_SCRIPT_TYPE, L"Printing");
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_PRINT)), ShownScript(page));
    mfctest::SetText(page, IDC_SCRIPT_TEXT, L"print, edited");
    ChooseEntry(page, IDC_SCRIPT_TYPE, L"File Conversion");
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_CONVERT)), ShownScript(page));
    ChooseEntry(page, IDC_SCRIPT_TYPE, L"Printing");
    EXPECT_EQ(L"print, edited", ShownScript(page));
    ChooseEntry(page, IDC_SCRIPT_TYPE, L"General");
    EXPECT_EQ(L"general, edited", ShownScript(page));
    EXPECT_TRUE(script.Verify()) << "back on the stored type no restart is needed";

    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    // One script is stored, that of the type shown at the save. The text typed for Printing lives
    // in the page alone and is not written.
    EXPECT_EQ(L"general, edited", StoredText(Value(L"__script")));
    EXPECT_EQ(TaskTypeScript, StoredNumber(Value(L"__type")));
}

// The control's own limit (twice its default) is far below a long stored script: depending on
// the control, the script lost its end on the way in, or the control took its length as the
// new limit and nothing more could be typed.
TEST_F(ScriptPageTest, StoredScriptsOfAnyLengthLoadAndSaveWholeAndStayEditable) {
    // Each round adds 2 + 996 + 2 = 1000 characters, so 200 rounds give exactly 200000 characters
    // in 200 lines. Counting each break as one, the control sees 199800, and a limit of 200000
    // would leave room for 200 more; the 300 typed below go past that.
    std::wstring longScript;
    while (longScript.size() < 200000) longScript += L"' " + std::wstring(996, L'-') + L"\r\n";
    Seed(L"__script", _variant_t(longScript.c_str()));
    const HWND page = OpenPage();
    EXPECT_EQ(longScript.size(), ShownScript(page).size());
    // More characters than the script has lines (the control counts a line break as one).
    const std::wstring typed(300, L'x');
    const HWND edit = GetDlgItem(page, IDC_SCRIPT_TEXT);
    // The typing has to start at the end of the text, since the saved script is compared with the
    // long script followed by the typed characters.
    SendMessageW(edit, EM_SETSEL, -1, -1);
    for (wchar_t character : typed) mfctest::SendChar(edit, character);
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    const std::wstring saved = StoredText(Value(L"__script"));
    EXPECT_EQ(longScript.size() + typed.size(), saved.size());
    // A failing EXPECT_EQ would print both strings of 200300 characters; this reports true or
    // false, and the size check above gives the useful number.
    EXPECT_TRUE(saved == longScript + typed);
}

TEST_F(ScriptPageTest, AStoredTypeOutsideTheListIsKept) {
    Seed(L"__type", _variant_t(7L, VT_I4));
    const HWND page = OpenPage();
    // No entry is selected, and the save must then keep the loaded number rather than take the
    // list's missing selection for a value.
    EXPECT_EQ(L"(none)", SelectedEntry(page, IDC_SCRIPT_TYPE));
    EXPECT_EQ(S_OK, page_->SaveSettings(Task()));
    EXPECT_EQ(7, StoredNumber(Value(L"__type")));
}

TEST_F(ScriptPageTest, LoadStopsAtTheFirstFailedReadAndConvertsOtherTypes) {
    Seed(L"__script", _variant_t(L"text"));
    // The version is stored as text and the type below as a double, neither of them the VT_I4 that
    // the save writes.
    Seed(L"__fh_version", _variant_t(L"2022"));
    Seed(L"__type", _variant_t(1.0));
    {
        CScriptPageDlg dialog(false, TaskTypePrint);
        // The second read is made to fail. __type is read last, so a third call would show that
        // the load went on after the error.
        Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 2);
        EXPECT_EQ(E_ACCESSDENIED, dialog.LoadSettings(Task()));
        EXPECT_EQ(2u, Log().CallsTo(L"IVdxTaskProperties::GetValue").size()) << "__type is not read";
    }
    Log().ClearFaults();
    Log().Clear();
    CScriptPageDlg dialog(false, TaskTypePrint);
    EXPECT_EQ(S_OK, dialog.LoadSettings(Task()));
    Log().Clear();
    // No window was ever made for this form, so the values come from the load alone: the text
    // "2022" became 2022 and 1.0 became 1, the conversion type.
    EXPECT_EQ(S_OK, dialog.SaveSettings(Task()));
    EXPECT_EQ(L"text", StoredText(Value(L"__script")));
    EXPECT_EQ(2022, StoredNumber(Value(L"__fh_version")));
    EXPECT_EQ(TaskTypeConversion, StoredNumber(Value(L"__type")));
    // A null task ends in a _com_error and not in a returned HRESULT, so a caller that checks just
    // the result does not catch it.
    EXPECT_THROW(dialog.LoadSettings(nullptr), _com_error);
}

TEST_F(ScriptPageTest, AFailedScriptWriteEndsTheSave) {
    CScriptPageDlg dialog(false, TaskTypePrint);
    ASSERT_EQ(S_OK, dialog.LoadSettings(Task()));
    Log().Fail(L"IVdxTaskProperties::SetValue", E_FAIL, 1);
    EXPECT_EQ(E_FAIL, dialog.SaveSettings(Task()));
    // The script is written first. After its failure neither the version nor the type is written,
    // so the task is not left with a new type beside the old script.
    EXPECT_EQ(1u, Log().CallsTo(L"IVdxTaskProperties::SetValue").size());
}

// A page that could not read the stored values shows a template in their place: its save, which
// hook 41 makes for every page it has, must not store that template over the stored script.
TEST_F(ScriptPageTest, APageWhoseLoadFailedSavesNothing) {
    Seed(L"__script", _variant_t(L"stored macro"));
    Seed(L"__type", _variant_t(static_cast<long>(TaskTypeScript), VT_I4));
    CScriptPageDlg page(true, TaskTypeScript);
    Log().Fail(L"IVdxTaskProperties::GetValue", E_ACCESSDENIED, 1);
    EXPECT_EQ(E_ACCESSDENIED, page.LoadSettings(Task()));
    Log().ClearFaults();
    // The window is created in spite of the failed load, which fills its controls. The save below
    // therefore has something to write and must hold it back on account of the remembered error.
    ASSERT_TRUE(page.Create(IDD_SCRIPT_PAGE, Host()));
    Log().Clear();
    // The save returns the load's own error code, though reading would succeed again by now.
    EXPECT_EQ(E_ACCESSDENIED, page.SaveSettings(Task()));
    EXPECT_TRUE(Log().CallsTo(L"IVdxTaskProperties::SetValue").empty());
    EXPECT_EQ(L"stored macro", StoredText(Value(L"__script")));
}

TEST_F(ScriptPageTest, TheDialogOffersResetOnlyForAChangedScript) {
    std::wstring inOtherCase = Template(IDR_SCRIPT_PRINT);
    // Needs at least one lower-case letter in the print template. Changing a single letter's case
    // shows that the comparison with the template respects case.
    const std::size_t letter = inOtherCase.find_first_of(L"abcdefghijklmnopqrstuvwxyz");
    inOtherCase[letter] = static_cast<wchar_t>(towupper(inOtherCase[letter]));
    const struct {
        const char* label;
        std::optional<std::wstring> stored;
        bool offered;
    } cases[] = {
        {"nothing stored", std::nullopt, false},
        {"the template", Template(IDR_SCRIPT_PRINT), false},
        {"one letter in another case", inOtherCase, true},
    };
    // "nothing stored" has to run first, because a seeded script stays in the task for the cases
    // after it.
    for (const auto& c : cases) {
        if (c.stored) Seed(L"__script", _variant_t(c.stored->c_str()));
        // Starts as the opposite of the expected value, so the last check fails if the dialog's
        // action never runs.
        bool offered = !c.offered;
        mfctest::ModalScript script;
        script.ExpectDialog(
            IDD_SCRIPT_DIALOG, [&](HWND dialog) { offered = mfctest::IsEnabled(dialog, IDC_SCRIPT_RESET); },
            IDCANCEL);
        // Cancel leaves the seeded script as it is, so one case cannot change what the next one
        // loads.
        EXPECT_EQ(IDCANCEL, RunDialog()) << c.label;
        EXPECT_TRUE(script.Verify()) << c.label;
        EXPECT_EQ(c.offered, offered) << c.label;
    }
}

TEST_F(ScriptPageTest, ResetInTheDialogBringsBackTheChosenTypesTemplate) {
    Seed(L"__script", _variant_t(L"my print macro"));
    // 2 is the print type, so Reset must bring back the print template and not the script loaded
    // from the task.
    Seed(L"__type", _variant_t(2L, VT_I4));
    std::wstring shown;
    bool offered = true;
    mfctest::ModalScript script;
    script.ExpectDialog(
        IDD_SCRIPT_DIALOG,
        [&](HWND dialog) {
            mfctest::SetText(dialog, IDC_SCRIPT_TEXT, L"typed");
            mfctest::Click(dialog, IDC_SCRIPT_RESET);  // answered No: nothing changes
            EXPECT_EQ(L"typed", ShownScript(dialog));
            mfctest::Click(dialog, IDC_SCRIPT_RESET);
            shown = ShownScript(dialog);
            offered = mfctest::IsEnabled(dialog, IDC_SCRIPT_RESET);
        },
        IDCANCEL);
    const std::wstring question =
        L"Are you sure you want to discard any changes you have made to the script?";
    // The order of the answers matters: the first click on Reset gets No and keeps "typed", the
    // second gets Yes and loads the template.
    script.ExpectMessageBox(IDNO, L"Reset", question).ExpectMessageBox(IDYES, L"Reset", question);
    EXPECT_EQ(IDCANCEL, RunDialog());
    EXPECT_TRUE(script.Verify());
    // The mask leaves the button bits alone, so an icon or a default button in the style does not
    // matter here.
    EXPECT_EQ(MB_YESNO, script.MessageBoxes()[0].style & MB_TYPEMASK);
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_PRINT)), shown);
    // With the template back in place there is no change left to discard, so the button is
    // disabled again.
    EXPECT_FALSE(offered);
    EXPECT_EQ(L"my print macro", StoredText(Value(L"__script"))) << "Cancel saves nothing";
}

TEST_F(ScriptPageTest, ChangingTheTypeInTheDialogSavesTheNewTypesTemplateAtOk) {
    Seed(L"__script", _variant_t(L"my print macro"));
    Seed(L"__type", _variant_t(2L, VT_I4));
    mfctest::ModalScript script;
    script.ExpectDialog(
        IDD_SCRIPT_DIALOG,
        [&](HWND dialog) {
            mfctest::SetText(dialog, IDC_SCRIPT_TEXT, L"edited");
            ChooseEntry(dialog, IDC_SCRIPT_TYPE, L"File Conversion");
            EXPECT_EQ(L"edited", ShownScript(dialog)) << "the dialog changes the text only at OK";
        },
        IDOK);
    // In the dialog the question of a restart comes with OK, after the choice of the type, whereas
    // the page asks at the moment of the choice.
    script.ExpectMessageBox(IDOK, {}, kRestartMessage);
    EXPECT_EQ(IDOK, RunDialog());
    EXPECT_TRUE(script.Verify());
    EXPECT_EQ(TaskTypeConversion, StoredNumber(Value(L"__type")));
    // The text "edited" is dropped: a changed type saves the new type's template, not what was
    // typed under the old one.
    EXPECT_EQ(AsEdited(Template(IDR_SCRIPT_CONVERT)), StoredText(Value(L"__script")));
}

// The popup menu of "Insert Macro >", read and answered from within its own loop.
struct MenuAnswer {
    std::vector<std::wstring> items;
    std::vector<WPARAM> keys;
};
// A timer procedure gets no pointer of its own, so the answer is passed through this global. It is
// null except while a test clicks the button, and the procedure then does nothing.
MenuAnswer* g_menuAnswer = nullptr;

// The button's click does not return until the menu closes. The menu's own loop dispatches the
// timer messages, which is how this code gets to run in between.
void CALLBACK AnswerMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    // Fires again and again until the popup is on the screen; only then is the timer stopped, so
    // that the menu is read and answered once.
    if (!popup || !g_menuAnswer || !IsWindowVisible(popup)) return;
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[80] = {};
        GetMenuStringW(menu, i, text, 80, MF_BYPOSITION);
        g_menuAnswer->items.push_back(text);
    }
    // Posted and not sent: the keys wait in the queue and the menu's loop takes them in order
    // after this procedure has returned.
    for (WPARAM key : g_menuAnswer->keys) PostMessageW(popup, WM_KEYDOWN, key, 0);
}

TEST_F(ScriptPageTest, InsertMacroPutsThePlaceholderAtTheCaret) {
    Seed(L"__script", _variant_t(L"Open \"\" now"));
    const HWND page = OpenPage();
    // Two Downs reach the second item, the extension. Up from a menu with nothing selected wraps
    // to the last item, the file path. Escape chooses nothing, so the text stays as it was.
    const struct {
        std::vector<WPARAM> keys;
        const wchar_t* text;
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_RETURN}, L"Open \"<Extension>\" now"},
        {{VK_ESCAPE, VK_ESCAPE}, L"Open \"xy\" now"},
        {{VK_UP, VK_RETURN}, L"Open \"<Filepath>\" now"},
    };
    for (const auto& c : cases) {
        mfctest::SetText(page, IDC_SCRIPT_TEXT, L"Open \"xy\" now");
        // Characters 6 and 7 are "xy": Open and the space take 0 to 4 and the quote is 5. A chosen
        // placeholder replaces this selection and leaves both quotes.
        SendDlgItemMessageW(page, IDC_SCRIPT_TEXT, EM_SETSEL, 6, 8);
        MenuAnswer answer{{}, c.keys};
        g_menuAnswer = &answer;
        // Without a window the system picks the timer's id and hands it to the procedure, which
        // needs it to stop the timer.
        SetTimer(nullptr, 0, 10, AnswerMenu);
        mfctest::Click(page, IDC_SCRIPT_INSERT_MACRO);
        // The answer is a local of this round, so the pointer must not outlive it.
        g_menuAnswer = nullptr;
        EXPECT_EQ(
            (std::vector<std::wstring>{L"Source File Name", L"Source File Extension", L"Configuration Name",
                                       L"Source Folder Path", L"Vault Root Folder Path",
                                       L"Task Instance GUID", L"Source File Path"}),
            answer.items);
        EXPECT_EQ(std::wstring(c.text), ShownScript(page));
    }
}

}  // namespace
