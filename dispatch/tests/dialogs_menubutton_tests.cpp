// The insert menu button: the items of its menu in both modes and the text that each one puts at
// the caret of its field, the serial-number generators it lists, "Edit Variables...", and a
// click that opens the menu and is answered from the keyboard.
#include <ModalScript.h>
#include <UserActions.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogResources.h"
#include "MenuButton.h"
#include "SetVariablesDlg.h"
#include "dialogs_fixture.h"

namespace dialogtest {
namespace {

// A dialog with an edit (IDC_VARIABLE_VALUE) and a "->" button (IDC_VALUE_MENU) to hold the
// button under test: the variables editor's template, shown modeless.
class HostDialog : public CDialog {
  public:
    // The constructor only records the template; there is no window until SetUp calls Create.
    HostDialog() : CDialog(IDD_SET_VARIABLES) {}
};

// One item of a menu, found by id anywhere in it: its text and the texts of the submenus above it.
struct FoundItem {
    bool found = false;
    std::wstring path;  // "Submenu>Item"
};

// The buffer starts zeroed, so an item without text, such as a separator, gives an empty string.
// Longer texts are cut to 255 characters.
std::wstring ItemText(HMENU menu, UINT position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

// Searches depth first and returns the first match. `above` carries the headings passed on the way
// down, so Left inside String Functions comes back as "String Functions>Left".
FoundItem FindItem(HMENU menu, UINT id, const std::wstring& above = L"") {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const std::wstring path = above + ItemText(menu, i);
        // The submenu test comes first because GetMenuItemID gives -1 for an item that opens a
        // submenu: a heading is searched, never matched by id.
        if (HMENU sub = GetSubMenu(menu, i)) {
            FoundItem inner = FindItem(sub, id, path + L">");
            // A miss in one submenu must not end the search, so the loop goes on with the next
            // sibling.
            if (inner.found) return inner;
        } else if (GetMenuItemID(menu, i) == id) {
            return {true, path};
        }
    }
    return {};
}

// Each item of the menu, one a line: "-" a separator, a submenu's text followed by its items
// in braces.
std::wstring Outline(HMENU menu) {
    // Builds the text recursively, with "|" between neighbours: an item A with id 1, a separator
    // and a submenu S holding B with id 2 give "A=1|-|S{B=2}". A menu without items gives an empty
    // string.
    std::wstring text;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (!text.empty()) text += L"|";
        // Windows requires the structure's size to be set, and the mask asks for the type alone.
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE};
        GetMenuItemInfoW(menu, i, TRUE, &info);
        // Separators are sorted out first; otherwise one would be written as an ordinary item with
        // no text.
        if (info.fType & MFT_SEPARATOR) {
            text += L"-";
        } else if (HMENU sub = GetSubMenu(menu, i)) {
            text += ItemText(menu, i) + L"{" + Outline(sub) + L"}";
        } else {
            text += ItemText(menu, i) + L"=" + std::to_wstring(GetMenuItemID(menu, i));
        }
    }
    return text;
}

// Holds the action that supplies the user variables and a live dialog that supplies the field. The
// tests create their CMenuButton objects as locals, so these go before the action and the dialog
// they refer to.
class MenuButtonTest : public VaultTest {
  protected:
    void SetUp() override {
        VaultTest::SetUp();
        action_ = MakeAction(1, L"Release");
        // A fatal failure here keeps the test body from running against a dialog without a window.
        ASSERT_TRUE(host_.Create(IDD_SET_VARIABLES));
    }

    // Appends at the end, and the order counts: the menu numbers user variables from 1000 in list
    // order.
    void AddVariable(const wchar_t* name) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(Variable::VarTypeStaticString);
        // The action's list takes ownership; `variable` is empty afterwards.
        action_->Variables().push_back(std::move(variable));
    }

    // The field holds `text` with the selection from `start` to `end`.
    void SetField(const wchar_t* text, int start, int end) {
        // The text has to go in before the selection, because setting an edit's text resets its
        // selection. Equal `start` and `end` make a plain caret.
        SetDlgItemTextW(host_, IDC_VARIABLE_VALUE, text);
        SendDlgItemMessageW(host_, IDC_VARIABLE_VALUE, EM_SETSEL, start, end);
    }
    std::wstring Field() { return mfctest::GetText(host_, IDC_VARIABLE_VALUE); }
    std::pair<DWORD, DWORD> Selection() {
        DWORD start = 0, end = 0;
        // EM_GETSEL writes both ends through the pointers. Equal values mean a caret with nothing
        // selected.
        SendDlgItemMessageW(host_, IDC_VARIABLE_VALUE, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    std::unique_ptr<Action> action_;
    HostDialog host_;
};

TEST_F(MenuButtonTest, EveryEntryInsertsExactlyItsTextAtTheCaret) {
    // One variable and one generator are enough to give the rows with ids 1000, 2000 and 2001
    // something to find.
    AddVariable(L"PartNo");
    ASSERT_TRUE(Model().AddSerialGenerator(L"Drawings", L"D%04d", 1));
    CMenuButton button(action_.get(), vault_, IDC_VARIABLE_VALUE);
    ASSERT_TRUE(button.SubclassDlgItem(IDC_VALUE_MENU, &host_));
    // Built before anything is chosen, since the ids from 1000 and from 2000 depend on the
    // action's variables and the vault's generators.
    UniqueMenu menu = button.BuildMenu();
    ASSERT_TRUE(menu);

    struct Case {
        UINT id;
        const wchar_t* path;
        const wchar_t* inserted;
    } cases[] = {
        {10, L"String Functions>Left", L"Left(abc, 2)"},
        {11, L"String Functions>Right", L"Right(abc, 2)"},
        {12, L"String Functions>Mid", L"Mid(abc, 1, 2)"},
        {13, L"String Functions>Length", L"Length(abc)"},
        {14, L"String Functions>Reverse", L"Reverse(abc)"},
        {15, L"String Functions>Find", L"Find(abc, b)"},
        {16, L"String Functions>ReverseFind", L"ReverseFind(abc, b)"},
        {17, L"String Functions>CurrentTime", L"CurrentTime(%%Y-%%m-%%d %%H:%%M:%%S)"},
        {20, L"Arithmetic Functions>Add", L"Add(3, 2)"},
        {21, L"Arithmetic Functions>Sub", L"Sub(3, 2)"},
        {1000, L"User Variables>PartNo", L"%PartNo%"},
        {102, L"Selected File>Name of selected file(s)", L"%NameOfSelectedFile%"},
        {103, L"Selected File>Path to selected file(s)", L"%PathToSelectedFile%"},
        {117, L"Selected File>Directory of selected file(s)", L"%DirOfSelectedFile%"},
        {111, L"Selected File>Current revision of selected file(s)", L"%CurrentRevisionOfFile%"},
        {110, L"Selected File>Current version of selected file(s)", L"%CurrentVersionOfFile%"},
        {107, L"Selected File>Selected file(s) current workflow state", L"%SelectedFileCurrentWorkflowState%"},
        {109, L"Selected File>Name of user who created selected file(s)", L"%NameOfUserCreatedFile%"},
        {112, L"Selected File>Time when selected file(s) was created", L"%TimeFileCreated%"},
        {113, L"Selected File>Time when selected file(s) was modified", L"%TimeFileModified%"},
        {118, L"Selected File>Current configuration", L"%CurrentConfig%"},
        {106, L"Path to Tavorin root folder", L"%RootFolderPath%"},
        {105, L"Path to current folder", L"%CurrentFolderPath%"},
        {104, L"Name of current folder", L"%NameOfCurrentFolder%"},
        {120, L"Name of current vault", L"%NameOfCurrentVault%"},
        {101, L"Name of logged-in user", L"%NameOfLoggedInUser%"},
        {2000, L"Serial Number>Drawings", L"%SerialNumber(Drawings)%"},
        {2001, L"Reuse Serial Number>Drawings", L"%ReuseSerialNumber(Drawings)%"},
    };
    for (const Case& c : cases) {
        const FoundItem item = FindItem(menu.get(), c.id);
        EXPECT_TRUE(item.found) << c.id;
        EXPECT_EQ(c.path, item.path) << c.id;
        // The caret between "ab" and "cd".
        SetField(L"abcd", 2, 2);
        button.Choose(c.id);
        EXPECT_EQ(L"ab" + std::wstring(c.inserted) + L"cd", Field()) << c.id;
        // The caret must end up just behind the insertion: "Left(abc, 2)" has 12 characters, so it
        // moves from 2 to 14.
        const DWORD caret = static_cast<DWORD>(2 + wcslen(c.inserted));
        EXPECT_EQ(std::make_pair(caret, caret), Selection()) << c.id;
    }
    // A selected range is replaced.
    SetField(L"abcd", 1, 3);
    // The selection covers "bc", so only "a" and "d" remain around the inserted text.
    button.Choose(12);
    EXPECT_EQ(L"aMid(abc, 1, 2)d", Field());
    // Nothing chosen.
    button.Choose(0);
    // Id 0 is what a popup menu returns when it is dismissed, so the field must keep the text from
    // the step before.
    EXPECT_EQ(L"aMid(abc, 1, 2)d", Field());
}

TEST_F(MenuButtonTest, MenuOrderAndTheUserVariablesOfActionAndEditor) {
    {
        // No variables: "Edit Variables..." directly, no separator.
        CMenuButton button(action_.get(), vault_, IDC_VARIABLE_VALUE);
        ASSERT_TRUE(button.SubclassDlgItem(IDC_VALUE_MENU, &host_));
        // The whole menu is compared as one string, so a changed order, id, caption or separator
        // fails here. The two serial number submenus are present but empty because no generator
        // has been added.
        EXPECT_EQ(L"String Functions{Left=10|Right=11|Mid=12|Length=13|Reverse=14|Find=15|ReverseFind=16|"
                  L"CurrentTime=17}|Arithmetic Functions{Add=20|Sub=21}|-|User Variables{Edit Variables...=18}|"
                  L"Selected File{Name of selected file(s)=102|Path to selected file(s)=103|"
                  L"Directory of selected file(s)=117|Current revision of selected file(s)=111|"
                  L"Current version of selected file(s)=110|Selected file(s) current workflow state=107|"
                  L"Name of user who created selected file(s)=109|Time when selected file(s) was created=112|"
                  L"Time when selected file(s) was modified=113|Current configuration=118}|-|"
                  L"Path to Tavorin root folder=106|Path to current folder=105|Name of current folder=104|"
                  L"Name of current vault=120|-|Name of logged-in user=101|-|Serial Number{}|Reuse Serial Number{}",
                  Outline(button.BuildMenu().get()));
        // A variable renamed between two menus goes in under its new name.
        AddVariable(L"Old");
        AddVariable(L"Second");
        UniqueMenu first = button.BuildMenu();
        // Separators count as positions, so User Variables is at 3, after two submenus and a
        // separator. Outline gives only a submenu's contents, so the heading and braces are put
        // back around it.
        EXPECT_EQ(L"User Variables{Old=1000|Second=1001|-|Edit Variables...=18}",
                  Outline(GetSubMenu(first.get(), 3)).insert(0, ItemText(first.get(), 3) + L"{") + L"}");
        // The renamed variable is the first in the list and keeps id 1000; the menu is built again
        // before that id is chosen.
        action_->Variables().front()->SetName(L"New");
        UniqueMenu second = button.BuildMenu();
        SetField(L"", 0, 0);
        button.Choose(1000);
        EXPECT_EQ(L"%New%", Field());
        // Lets go of the control before `button` is destroyed, because the CWnd destructor
        // destroys a window that is still attached.
        button.UnsubclassWindow();
    }
    {
        // In the variables editor: the list it writes into, and no "Edit Variables...".
        CSetVariablesDlg::TypeTexts types;
        // The editor is only constructed, never shown: the button needs its variable list and not
        // its window.
        CSetVariablesDlg editor(types, action_->Variables(), vault_);
        CMenuButton button(&editor, vault_, IDC_VARIABLE_VALUE);
        UniqueMenu menu = button.BuildMenu();
        // Neither button's window nor field is used here; building the menu does without them.
        EXPECT_EQ(L"New=1000|Second=1001", Outline(GetSubMenu(menu.get(), 3)));
    }
}

TEST_F(MenuButtonTest, GeneratorsAreListedInReverseWithoutTheNoneEntry) {
    // The entry "no SERIALNUMBER" sits between real generators, so the test shows that skipping it
    // leaves no gap in the ids.
    for (const wchar_t* name : {L"A", L"no SERIALNUMBER", L"B", L"C"})
        ASSERT_TRUE(Model().AddSerialGenerator(name, L"%d", 1));
    CMenuButton button(action_.get(), vault_, IDC_VARIABLE_VALUE);
    ASSERT_TRUE(button.SubclassDlgItem(IDC_VALUE_MENU, &host_));
    UniqueMenu menu = button.BuildMenu();
    // The two generator submenus are the last two items, so they are addressed from the end.
    const int count = GetMenuItemCount(menu.get());
    // Each generator takes two ids in a row, the even one for a new number and the odd one for
    // reuse: C has 2000 and 2001, B 2002 and 2003, A 2004 and 2005.
    EXPECT_EQ(L"C=2000|B=2002|A=2004", Outline(GetSubMenu(menu.get(), count - 2)));
    EXPECT_EQ(L"C=2001|B=2003|A=2005", Outline(GetSubMenu(menu.get(), count - 1)));
    SetField(L"", 0, 0);
    button.Choose(2003);
    EXPECT_EQ(L"%ReuseSerialNumber(B)%", Field());

    // Without the vault's generator names the two submenus stay empty.
    Log().Fail(L"IVdxSerialNumbers::GetGeneratorNames", E_FAIL);
    CMenuButton failing(action_.get(), vault_, IDC_VARIABLE_VALUE);
    UniqueMenu empty = failing.BuildMenu();
    // No generator was read, so the first generator id has no text behind it.
    EXPECT_EQ(nullptr, failing.MappedText(2000));
    EXPECT_EQ(L"", Outline(GetSubMenu(empty.get(), count - 2)));
}

TEST_F(MenuButtonTest, EditVariablesKeepsTheFieldAndItsSelection) {
    CMenuButton button(action_.get(), vault_, IDC_VARIABLE_VALUE);
    ASSERT_TRUE(button.SubclassDlgItem(IDC_VALUE_MENU, &host_));
    // Cancel runs before OK, so the single variable counted at the end also proves that the
    // cancelled round added nothing to the action.
    for (int answer : {IDCANCEL, IDOK}) {
        SetField(L"abcd", 1, 3);
        mfctest::ModalScript script;
        // The script must be in place before Choose, which opens a modal editor and does not
        // return until that is closed.
        script.ExpectDialog(IDD_SET_VARIABLES, [](HWND editor) { mfctest::Click(editor, IDC_ADD_VARIABLE); }, answer);
        button.Choose(CMenuButton::kEditVariablesId);
        EXPECT_TRUE(script.Verify()) << Narrow(script.Summary());
        EXPECT_EQ(L"abcd", Field()) << answer;
        EXPECT_EQ(std::make_pair(DWORD{1}, DWORD{3}), Selection()) << answer;
    }
    // OK wrote the added variable into the action.
    ASSERT_EQ(1u, action_->Variables().size());
    EXPECT_EQ(CString(L"New variable"), action_->Variables().front()->GetName());
}

TEST_F(MenuButtonTest, EnvironmentModeListsEveryNamedVariableAndInsertsTheName) {
    // Set in this process before the menu is built, so at least one name is known to be in the
    // list.
    ASSERT_TRUE(SetEnvironmentVariableW(L"DISPATCH_MENU_TEST", L"x"));
    CMenuButton button(action_.get(), vault_, IDC_VARIABLE_VALUE);
    ASSERT_TRUE(button.SubclassDlgItem(IDC_VALUE_MENU, &host_));
    button.SetMenuMode(CMenuButton::ModeEnvironment);
    UniqueMenu menu = button.BuildMenu();

    std::vector<std::wstring> expected;
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings closed by an empty one, so each step skips a
    // string and its terminator.
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const wchar_t* equals = wcschr(entry, L'=');
        // Windows keeps hidden entries such as "=C:=C:\dir" in the block. Their first "=" is at
        // the start, so they have no name and are left out; "PATH=x" yields "PATH".
        if (equals && equals != entry) expected.emplace_back(entry, equals);
    }
    FreeEnvironmentStringsW(block);
    std::vector<std::wstring> listed;
    for (int i = 0; i < GetMenuItemCount(menu.get()); ++i) {
        // Ids are the position plus one, which leaves 0 free to mean that nothing was chosen.
        EXPECT_EQ(static_cast<UINT>(i + 1), GetMenuItemID(menu.get(), i));
        listed.push_back(ItemText(menu.get(), i));
    }
    EXPECT_EQ(expected, listed);
    // An empty name is turned into "=" so that it fails this check as well, without reading its
    // first character.
    for (const std::wstring& name : listed) EXPECT_NE(L'=', name.empty() ? L'=' : name[0]) << Narrow(name);

    const auto ours = std::find(listed.begin(), listed.end(), L"DISPATCH_MENU_TEST");
    ASSERT_NE(listed.end(), ours);
    SetField(L"", 0, 0);
    // Turns the index back into an id: the entry at index 4 has id 5.
    button.Choose(static_cast<UINT>(ours - listed.begin() + 1));
    // In this mode the bare name goes in, without the percent signs that user variables get.
    EXPECT_EQ(L"DISPATCH_MENU_TEST", Field());
    // The first one can be chosen too.
    SetField(L"", 0, 0);
    button.Choose(1);
    EXPECT_EQ(listed.front(), Field());
    // A null value removes the variable again, so later tests in the process do not see it.
    SetEnvironmentVariableW(L"DISPATCH_MENU_TEST", nullptr);
}

}  // namespace
}  // namespace dialogtest
