/*
 * Offers a popup of texts that a field may refer to and puts the chosen one in at the selection.
 * Construction fills one map from item id to text: fixed entries first, then two for each
 * serial-number generator. That map serves both the choice and the registration of patterns. A
 * click builds the menu for the current mode, runs it modally and passes the returned id to
 * Choose. Building also records the variable or environment names by position, so such an id has
 * meaning only against the last menu built, in the mode it was built for.
 */
#include "MenuButton.h"

#include <comutil.h>

#include <algorithm>

#include "ComPtr.h"
#include "Glimpane.h"
#include "SafeArray.h"
#include "SetVarCommand.h"
#include "SetVariablesDlg.h"
#include "Texts.h"

namespace {

constexpr long kSerialNumberUtility = 11;
// A generator of this name, in whatever case, gets no menu items.
constexpr wchar_t kNoSerialNumber[] = L"No Serialnumber";

// The text that goes into the field for an id. Init copies these into insertions_, where Choose
// looks them up.
struct Insertion {
    UINT id;
    const wchar_t* text;
};

// The functions with sample arguments and the predefined variables; ids 101 to 120 are the
// variable types of the same meaning.
constexpr Insertion kFixedInsertions[] = {
    {10, L"Left(abc, 2)"},
    {11, L"Right(abc, 2)"},
    {12, L"Mid(abc, 1, 2)"},
    {13, L"Length(abc)"},
    {14, L"Reverse(abc)"},
    {15, L"Find(abc, b)"},
    {16, L"ReverseFind(abc, b)"},
    // The doubled percent signs become single ones when the text is expanded.
    {17, L"CurrentTime(%%Y-%%m-%%d %%H:%%M:%%S)"},
    {20, L"Add(3, 2)"},
    {21, L"Sub(3, 2)"},
    {101, L"%NameOfLoggedInUser%"},
    {102, L"%NameOfSelectedFile%"},
    {103, L"%PathToSelectedFile%"},
    {104, L"%NameOfCurrentFolder%"},
    {105, L"%CurrentFolderPath%"},
    {106, L"%RootFolderPath%"},
    {107, L"%SelectedFileCurrentWorkflowState%"},
    {109, L"%NameOfUserCreatedFile%"},
    {110, L"%CurrentVersionOfFile%"},
    {111, L"%CurrentRevisionOfFile%"},
    {112, L"%TimeFileCreated%"},
    {113, L"%TimeFileModified%"},
    {117, L"%DirOfSelectedFile%"},
    {118, L"%CurrentConfig%"},
    {120, L"%NameOfCurrentVault%"},
};

// The label shown for an id, as opposed to the text inserted: item 12 shows "Mid" and inserts
// "Mid(abc, 1, 2)". An id listed here but not in kFixedInsertions would appear in the menu and do
// nothing when chosen.
struct MenuItem {
    UINT id;
    const wchar_t* text;
};

constexpr MenuItem kStringFunctions[] = {{10, L"Left"},    {11, L"Right"},   {12, L"Mid"},
                                         {13, L"Length"},  {14, L"Reverse"}, {15, L"Find"},
                                         {16, L"ReverseFind"}, {17, L"CurrentTime"}};
constexpr MenuItem kArithmeticFunctions[] = {{20, L"Add"}, {21, L"Sub"}};

// Items whose texts come from the string file: id, string id, English default.
struct TextItem {
    UINT id;
    int stringId;
    const wchar_t* englishDefault;
};

// The ids must match kFixedInsertions, while the second number only selects the label's
// translation. Item 102 is labelled by string 61 and inserts "%NameOfSelectedFile%".
constexpr TextItem kSelectedFileItems[] = {
    {102, 61, L"Name of selected file(s)"},
    {103, 60, L"Path to selected file(s)"},
    {117, 114, L"Directory of selected file(s)"},
    {111, 54, L"Current revision of selected file(s)"},
    {110, 55, L"Current version of selected file(s)"},
    {107, 58, L"Selected file(s) current workflow state"},
    {109, 56, L"Name of user who created selected file(s)"},
    {112, 53, L"Time when selected file(s) was created"},
    {113, 52, L"Time when selected file(s) was modified"},
    {118, 138, L"Current configuration"},
};
constexpr TextItem kFolderAndVaultItems[] = {
    {106, 110, L"Path to Tavorin root folder"},
    {105, 101, L"Path to current folder"},
    {104, 59, L"Name of current folder"},
    {120, 155, L"Name of current vault"},
};

CString Percent(const CString& name) { return L"%" + name + L"%"; }

// Tells variable references from function samples: "%CurrentConfig%" passes, "Left(abc, 2)" does
// not. The length test comes first so that an empty text is not indexed and a lone "%" does not
// count as both ends.
bool IsVariableText(const CString& text) {
    return text.GetLength() >= 2 && text[0] == L'%' && text[text.GetLength() - 1] == L'%';
}

// Add the submenu's items before this call: the caller's handle is empty once it has been moved in
// here.
void AppendSubmenu(HMENU menu, UniqueMenu submenu, const CString& text) {
    // The parent destroys the submenu with itself.
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu.release()), text);
}

UniqueMenu NewPopup() { return UniqueMenu(CreatePopupMenu()); }

}  // namespace

// variables_ points at the action's own list, so each menu shows the variables as they are when it
// is built. With a null action the menu has neither user variables nor the item to edit them.
CMenuButton::CMenuButton(Action* action, IVdxVault5* vault, int editId) : editId_(editId), action_(action) {
    if (action) variables_ = &action->Variables();
    Init(vault);
}

// Init has to come before RegisterPatterns, which walks the map that Init fills.
CMenuButton::CMenuButton(Action* action, IVdxVault5* vault, int editId, Blob* patternEdit)
    : editId_(editId), action_(action), patternEdit_(patternEdit) {
    if (action) variables_ = &action->Variables();
    Init(vault);
    RegisterPatterns();
}

// action_ stays null here, which keeps "Edit Variables..." out of the menu when the button already
// sits in the variables editor.
CMenuButton::CMenuButton(CSetVariablesDlg* editor, IVdxVault5* vault, int editId)
    : editId_(editId), editor_(editor) {
    if (editor) variables_ = &editor->Variables();
    Init(vault);
}

// The generator names must be read before the loop that numbers them. Generator k takes the ids
// 2000 + 2k and 2000 + 2k + 1, so the third one (k = 2) has 2004 for a new serial number and 2005
// for reuse. BuildVariablesMenu uses the same formula, and the two must change together.
void CMenuButton::Init(IVdxVault5* vault) {
    vault_ = vault;
    MapReflectedCommand(BN_CLICKED, &CMenuButton::OnClicked);
    for (const Insertion& fixed : kFixedInsertions) insertions_[fixed.id] = fixed.text;
    ReadGeneratorNames(vault);
    for (UINT k = 0; k < generators_.size(); ++k) {
        insertions_[kFirstGeneratorId + 2 * k] = L"%SerialNumber(" + generators_[k] + L")%";
        insertions_[kFirstGeneratorId + 2 * k + 1] = L"%ReuseSerialNumber(" + generators_[k] + L")%";
    }
}

// Any failure on the way returns early and leaves generators_ empty. The button still works then,
// with empty serial-number submenus.
void CMenuButton::ReadGeneratorNames(IVdxVault5* vault) {
    if (!vault) return;
    ComPtr<IUnknown> utility;
    if (FAILED(vault->CreateUtility(kSerialNumberUtility, &utility)) || !utility) return;
    ComPtr<IVdxSerialNumbers> numbers;
    if (FAILED(utility->QueryInterface(IidOf<IVdxSerialNumbers>(), reinterpret_cast<void**>(&numbers))) ||
        !numbers)
        return;
    SafeArray<BSTR> names;
    // The holder takes the array when the out parameter goes, at the end of this statement.
    const HRESULT hr = numbers->GetGeneratorNames(SafeArray<BSTR>::OutParam(names));
    if (FAILED(hr) || !names.Data()) return;
    for (LONG i = 0; i < names.Count(); ++i) {
        // A null BSTR stands for an empty string in COM, so it is read as empty and then skipped.
        const CString name = names[i] ? names[i] : L"";
        // Each goes to the head: the menu lists them in the reverse of the vault's order.
        if (!name.IsEmpty() && name.CompareNoCase(kNoSerialNumber) != 0) generators_.insert(generators_.begin(), name);
    }
}

// Makes the pattern edit recognise the variable texts known at construction, including the
// serial-number ones. The name passed along is the text without its percent signs:
// "%CurrentConfig%" gives "CurrentConfig".
void CMenuButton::RegisterPatterns() {
    if (!patternEdit_) return;
    for (const auto& [id, text] : insertions_) {
        if (!IsVariableText(text)) continue;
        const CString inner = text.Mid(1, text.GetLength() - 2);
        patternEdit_->mvAddPattern(text, false, inner, inner, inner);
    }
    if (!variables_) return;
    for (const auto& variable : *variables_) {
        const CString name = variable->GetName();
        patternEdit_->mvAddPattern(Percent(name), false, name, name, name);
    }
}

// Uses find because operator[] would add an empty entry for an unknown id. Choose relies on null
// to ignore such ids.
const CString* CMenuButton::MappedText(UINT id) const {
    const auto found = insertions_.find(id);
    return found == insertions_.end() ? nullptr : &found->second;
}

UniqueMenu CMenuButton::BuildMenu() {
    return mode_ == ModeEnvironment ? BuildEnvironmentMenu() : BuildVariablesMenu();
}

// Labels are added under ids whose meaning is kept elsewhere: the fixed and generator ids in
// insertions_, the user variables in menuVariables_, which is refilled here.
UniqueMenu CMenuButton::BuildVariablesMenu() {
    UniqueMenu menu = NewPopup();
    UniqueMenu strings = NewPopup();
    for (const MenuItem& item : kStringFunctions) AppendMenuW(strings.get(), MF_STRING, item.id, item.text);
    AppendSubmenu(menu.get(), std::move(strings), DispatchText(118, L"String Functions"));
    UniqueMenu arithmetic = NewPopup();
    for (const MenuItem& item : kArithmeticFunctions) AppendMenuW(arithmetic.get(), MF_STRING, item.id, item.text);
    AppendSubmenu(menu.get(), std::move(arithmetic), DispatchText(119, L"Arithmetic Functions"));
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);

    UniqueMenu user = NewPopup();
    menuVariables_.clear();
    if (variables_) {
        for (const auto& variable : *variables_) {
            // The id is taken before the name is stored, so it equals 1000 plus the name's index:
            // the first variable gets 1000. Choose subtracts the same base.
            AppendMenuW(user.get(), MF_STRING, kFirstVariableId + menuVariables_.size(), variable->GetName());
            menuVariables_.push_back(variable->GetName());
        }
    }
    if (action_) {
        if (!menuVariables_.empty()) AppendMenuW(user.get(), MF_SEPARATOR, 0, nullptr);
        AppendMenuW(user.get(), MF_STRING, kEditVariablesId, DispatchText(117, L"Edit Variables..."));
    }
    AppendSubmenu(menu.get(), std::move(user), DispatchText(120, L"User Variables"));

    UniqueMenu file = NewPopup();
    for (const TextItem& item : kSelectedFileItems)
        AppendMenuW(file.get(), MF_STRING, item.id, DispatchText(item.stringId, item.englishDefault));
    AppendSubmenu(menu.get(), std::move(file), DispatchText(133, L"Selected File"));
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    for (const TextItem& item : kFolderAndVaultItems)
        AppendMenuW(menu.get(), MF_STRING, item.id, DispatchText(item.stringId, item.englishDefault));
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, 101, DispatchText(62, L"Name of logged-in user"));
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);

    UniqueMenu serial = NewPopup();
    UniqueMenu reuse = NewPopup();
    for (UINT k = 0; k < generators_.size(); ++k) {
        AppendMenuW(serial.get(), MF_STRING, kFirstGeneratorId + 2 * k, generators_[k]);
        AppendMenuW(reuse.get(), MF_STRING, kFirstGeneratorId + 2 * k + 1, generators_[k]);
    }
    AppendSubmenu(menu.get(), std::move(serial), DispatchText(181, L"Serial Number"));
    AppendSubmenu(menu.get(), std::move(reuse), DispatchText(182, L"Reuse Serial Number"));
    return menu;
}

// The block is a run of null-terminated "NAME=value" strings closed by an empty one, hence the
// step of length plus one and the stop at a null character. The names are copied out before the
// block is freed.
UniqueMenu CMenuButton::BuildEnvironmentMenu() {
    UniqueMenu menu = NewPopup();
    menuEnvironment_.clear();
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return menu;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const wchar_t* equals = wcschr(entry, L'=');
        if (!equals) break;
        // "=C:=C:\..." and the like: the shell's own, with no name.
        if (equals == entry) continue;
        menuEnvironment_.emplace_back(CString(entry, static_cast<int>(equals - entry)));
        // The size is read after the name was added, so ids start at 1. Zero must stay free,
        // because it is what the menu returns when nothing was chosen.
        AppendMenuW(menu.get(), MF_STRING, menuEnvironment_.size(), menuEnvironment_.back());
    }
    FreeEnvironmentStringsW(block);
    return menu;
}

void CMenuButton::Choose(UINT id) {
    if (id == 0) return;
    // The mode is tested first because environment ids are plain positions that overlap the fixed
    // ones: id 10 is the tenth environment name here, but "Left" in the other mode. The name goes
    // in bare, without percent signs.
    if (mode_ == ModeEnvironment) {
        if (id <= menuEnvironment_.size()) Insert(menuEnvironment_[id - 1]);
        return;
    }
    // The first comparison keeps the unsigned subtraction from wrapping for smaller ids. Id 1002
    // picks the name at index 2.
    if (id >= kFirstVariableId && id - kFirstVariableId < menuVariables_.size()) {
        const CString& name = menuVariables_[id - kFirstVariableId];
        // The variable may have been added after the constructor registered its patterns, so it is
        // registered before its text reaches the edit.
        if (patternEdit_) patternEdit_->mvAddPattern(Percent(name), false, name, name, name);
        Insert(Percent(name));
        return;
    }
    if (id == kEditVariablesId) {
        // Nothing was chosen to go in: the field and its selection stay as they are.
        EditVariables();
        return;
    }
    if (const CString* text = MappedText(id)) Insert(*text);
}

// No refresh is needed afterwards, since the next click builds the menu from the action's list
// again.
void CMenuButton::EditVariables() {
    if (!action_) return;
    CWnd* parent = GetParent();
    CmdSetVar command(action_);
    command.SetVault(vault_);
    command.Edit(parent ? parent->GetSafeHwnd() : nullptr);
}

// A pattern edit replaces its own selection, with undo allowed. For a plain field the new text is
// assembled here: with "abcdef", characters 2 to 4 selected and "%X%" to insert, the result is
// "ab%X%ef" and the caret lands at 5.
void CMenuButton::Insert(const CString& text) {
    if (patternEdit_) {
        const HWND edit = patternEdit_->mroGetCtrl();
        if (!edit) return;
        ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
        ::SetFocus(edit);
        return;
    }
    CWnd* parent = GetParent();
    CWnd* edit = parent ? parent->GetDlgItem(editId_) : nullptr;
    if (!edit) return;
    DWORD start = 0, end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    CString whole;
    edit->GetWindowText(whole);
    // Both ends are held within the text just read, and the end is never before the start, so Left
    // and Mid get valid positions.
    const int from = std::min(static_cast<int>(start), whole.GetLength());
    const int to = std::clamp(static_cast<int>(end), from, whole.GetLength());
    const CString result = whole.Left(from) + text + whole.Mid(to);
    edit->SetWindowText(result);
    const int caret = from + text.GetLength();
    // This must follow SetWindowText, which resets the selection.
    edit->SendMessage(EM_SETSEL, caret, caret);
    edit->SetFocus();
}

void CMenuButton::OnClicked() {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The menu lists the editor's rows as they stand; Cancel of the editor takes them back.
    if (editor_) editor_->ApplyRows(false);
    UniqueMenu menu = BuildMenu();
    if (!menu) return;
    // Screen coordinates, as TrackPopupMenu expects; the menu opens at the button's top right
    // corner.
    RECT button{};
    GetWindowRect(&button);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending the parent a
    // WM_COMMAND, and 0 when the menu is dismissed.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON |
                                                                          TPM_RETURNCMD,
                                                         button.right, button.top, 0, parent->GetSafeHwnd(), nullptr));
    // The menu can go before the choice is carried out, because Choose works from the recorded
    // names and the map. It may open the modal variables editor.
    menu.reset();
    Choose(chosen);
}
