/*
 * Does single scenario steps on a dialog's windows by finding the window, checking that a person
 * could use it, and then sending the messages of the person's action. DoControlStep finds a
 * control by its id and passes it to Type, Pick, Tick or a click; ChooseTab and DoTreeStep find
 * their windows by class instead. Each of the three gives an empty text when the step is done and
 * otherwise a sentence for the person who wrote the scenario. Nothing is kept between calls, so
 * each step searches the windows anew.
 */
#include "DialogSteps.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <vector>

#include "ScenarioText.h"
#include "UserActions.h"
#include "XRefTreeList.h"

namespace vaultsim {

namespace {

using StepKind = ScenarioSetupStep::Kind;

// A name longer than 63 characters comes back cut, and a failed call leaves the empty text.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

bool IsClass(HWND window, const wchar_t* name) { return SameText(ClassOf(window), name); }

// The class name of a rich edit control differs with its version (RichEdit20W, RICHEDIT50W), so
// only the first eight letters are compared, without regard to case.
bool IsRichEdit(HWND window) { return _wcsnicmp(ClassOf(window).c_str(), L"RichEdit", 8) == 0; }

// Shown as a person sees it: the control and every window up to the page have the visible style.
bool ShownOnPage(HWND control, HWND page) {
    // The walk ends below the page and reads the style bits. IsWindowVisible would also ask the
    // page and its parents, and so would call the controls of a page not yet shown hidden.
    for (HWND window = control; window && window != page; window = GetParent(window))
        if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE)) return false;
    return true;
}

struct ControlSearch {
    int id;
    std::vector<HWND> found;
};

// TRUE keeps the enumeration going: several sub-pages may use the same id, and FindControl chooses
// among all that are found.
BOOL CALLBACK CollectControl(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<ControlSearch*>(search);
    if (GetDlgCtrlID(window) == s->id) s->found.push_back(window);
    return TRUE;
}

// The control of that id on the page or on a page within it (the sub-pages of a tab); the shown one
// when there are several.
HWND FindControl(HWND page, int id, bool* hidden) {
    // Three outcomes: a shown control with *hidden false, null with *hidden true when the id
    // exists but no such control is shown, and null with *hidden false when the id does not exist.
    // DoControlStep words its message from this.
    ControlSearch search{id, {}};
    EnumChildWindows(page, CollectControl, reinterpret_cast<LPARAM>(&search));
    *hidden = !search.found.empty();
    for (HWND control : search.found)
        if (ShownOnPage(control, page)) {
            *hidden = false;
            return control;
        }
    return nullptr;
}

std::wstring ComboItem(HWND combo, int index, bool extended) {
    wchar_t text[1024] = L"";
    if (extended) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The control may point pszText at its own text instead of filling the buffer, so the
        // pointer is read back rather than the array.
        return item.pszText ? item.pszText : L"";
    }
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR is negative, and would otherwise become a huge size below.
    if (length < 0) return {};
    std::wstring whole(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole.data()));
    // The length reported before may exceed the real one, and the room for the terminator has to
    // go too, or the comparison in Pick would fail on trailing nulls.
    whole.resize(wcslen(whole.c_str()));
    return whole;
}

// Push buttons, radio buttons and group boxes share the class Button, so the type bits of the
// style decide.
bool IsCheckBox(HWND button) {
    const LONG_PTR type = GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK;
    return IsClass(button, L"Button") &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE);
}

std::wstring Type(HWND control, const std::wstring& text) {
    const bool combo = IsClass(control, L"ComboBox");
    if (!combo && !IsClass(control, L"Edit") && !IsRichEdit(control))
        return L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" takes no typing (" +
               ClassOf(control) + L")";
    // The bit of ES_READONLY means something else in a combo box's style (CBS_DISABLENOSCROLL),
    // hence the exception for combo boxes.
    if (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY && !combo)
        return L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" is read-only";
    mfctest::SetText(GetParent(control), GetDlgCtrlID(control), text);
    return {};
}

// The item must match letter for letter. The items passed on the way are gathered so that a miss
// can tell what the box offers.
std::wstring Pick(HWND control, const std::wstring& item) {
    const bool extended = IsClass(control, WC_COMBOBOXEXW);
    if (!extended && !IsClass(control, L"ComboBox"))
        return L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" is no combo box";
    const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
    std::wstring items;
    for (int index = 0; index < count; ++index) {
        const std::wstring text = ComboItem(control, index, extended);
        if (text == item) {
            mfctest::SelectCombo(GetParent(control), GetDlgCtrlID(control), index);
            return {};
        }
        items += (items.empty() ? L"" : L", ") + text;
    }
    return L"combo box " + std::to_wstring(GetDlgCtrlID(control)) + L" has no item \"" + item +
           L"\" (it has: " + (items.empty() ? L"none" : items) + L")";
}

std::wstring Tick(HWND control, bool checked) {
    if (!IsCheckBox(control))
        return L"control " + std::to_wstring(GetDlgCtrlID(control)) + L" is no check box";
    mfctest::SetCheck(GetParent(control), GetDlgCtrlID(control), checked);
    return {};
}

struct ClassSearch {
    const wchar_t* name;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectClass(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<ClassSearch*>(search);
    if (IsClass(window, s->name)) s->found.push_back(window);
    return TRUE;
}

// The windows of that class in root, at any depth.
std::vector<HWND> WindowsOfClass(HWND root, const wchar_t* name) {
    ClassSearch search{name, {}};
    EnumChildWindows(root, CollectClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TabText(HWND tabs, int index) {
    wchar_t text[256] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    if (!SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return {};
    return text;
}

std::wstring RowName(HWND list, int row) {
    wchar_t text[MAX_PATH] = L"";
    ListView_GetItemText(list, row, 0, text, static_cast<int>(std::size(text)));
    return text;
}

// The indent is the row's depth in the tree. The structure starts zeroed, so a failed call gives
// 0.
int RowIndent(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_INDENT;
    item.iItem = row;
    ListView_GetItem(list, &item);
    return item.iIndent;
}

// 0: the row has no tick box, 1 unticked, 2 ticked.
UINT TickImage(HWND list, int row) { return (ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12; }

// The row of the file, found top down as a person looks: a closed row is opened before the search
// goes past it (its children come right below it). -1 when no row has that name.
int FindTreeRow(HWND tree, HWND list, const std::wstring& name) {
    // A tree whose references lead round in a circle opens without end: the search stops somewhere.
    constexpr int kMostRows = 10000;
    // The count is read again in each round because opening a row adds rows. With A and B closed
    // and a1 below A wanted: row 0 is A, it is opened, a1 becomes row 1 and the next round finds
    // it.
    for (int row = 0; row < ListView_GetItemCount(list) && row < kMostRows; ++row) {
        if (SameText(RowName(list, row), name)) return row;
        // A row is open when the next one is indented deeper. A file without children looks the
        // same as a closed one, so it gets the double-click as well.
        const bool open = row + 1 < ListView_GetItemCount(list) && RowIndent(list, row + 1) > RowIndent(list, row);
        if (!open) mfctest::DoubleClickListViewItem(tree, standin::kXRefTreeListViewId, row);
    }
    return -1;
}

}  // namespace

// Searches the shown tab controls in turn and takes the first tab with the title. Titles that do
// not match are gathered for the message in case none does.
std::wstring ChooseTab(const std::wstring& title, HWND root, const std::wstring& where) {
    std::vector<std::wstring> titles;
    for (HWND tabs : WindowsOfClass(root, WC_TABCONTROLW)) {
        if (!ShownOnPage(tabs, root)) continue;
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        for (int index = 0; index < count; ++index) {
            const std::wstring text = TabText(tabs, index);
            if (!SameText(text, title)) {
                titles.push_back(text);
                continue;
            }
            if (!IsWindowEnabled(tabs)) return L"the tabs are disabled on " + where;
            const HWND parent = GetParent(tabs);
            const int id = GetDlgCtrlID(tabs);
            // TCM_SETCURSEL sends neither notification by itself, so both are sent around it in
            // the order of a click. A nonzero answer to TCN_SELCHANGING is the parent's refusal,
            // and the selection then stays as it was.
            if (mfctest::Notify(parent, id, TCN_SELCHANGING)) return L"the tab \"" + title + L"\" refuses to show";
            SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
            mfctest::Notify(parent, id, TCN_SELCHANGE);
            return {};
        }
    }
    std::wstring known;
    for (const std::wstring& text : titles) known += (known.empty() ? L"" : L", ") + text;
    return where + L" has no tab \"" + title + L"\" (it has: " + (known.empty() ? L"none" : known) + L")";
}

// Looks only at the first tree in root. The search may open rows, and they stay open even when the
// step then fails.
std::wstring DoTreeStep(const ScenarioSetupStep& step, HWND root, const std::wstring& where) {
    const std::vector<HWND> trees = WindowsOfClass(root, standin::kXRefTreeListClass);
    if (trees.empty()) return where + L" has no tree of files";
    const HWND tree = trees.front();
    if (!ShownOnPage(tree, root)) return L"the tree of files is hidden on " + where;
    const HWND list = GetDlgItem(tree, standin::kXRefTreeListViewId);
    const int row = FindTreeRow(tree, list, step.text);
    if (row < 0) return L"the tree of files on " + where + L" has no row " + step.text;
    if (TickImage(list, row) == 0) return L"the row of " + step.text + L" has no tick box";
    const bool ticked = step.kind == StepKind::TickFile;
    ListView_SetCheckState(list, row, ticked);
    // The tick is read back because the list's parent can veto a change of state, and setting the
    // check state does not report that.
    if ((TickImage(list, row) == 2) != ticked)
        return L"the row of " + step.text + L" refuses to be " + (ticked ? L"ticked" : L"unticked");
    return {};
}

// The checks run from missing or hidden to disabled to the wrong kind of control, so the message
// names the first thing that would stop a person.
std::wstring DoControlStep(const ScenarioSetupStep& step, HWND root, const std::wstring& where) {
    bool hidden = false;
    HWND control = FindControl(root, step.control, &hidden);
    const std::wstring name = L"control " + std::to_wstring(step.control);
    if (!control) return name + (hidden ? L" is hidden" : L" is not") + L" on " + where;
    if (!IsWindowEnabled(control)) return name + L" is disabled on " + where;
    switch (step.kind) {
        case StepKind::Type:
            return Type(control, step.text);
        case StepKind::Pick:
            return Pick(control, step.text);
        case StepKind::Tick:
        case StepKind::Untick:
            return Tick(control, step.kind == StepKind::Tick);
        case StepKind::Click:
            // Check boxes and radio buttons have this class too, so a click step works on them as
            // well.
            if (!IsClass(control, L"Button")) return name + L" is no button";
            mfctest::Click(GetParent(control), GetDlgCtrlID(control));
            return {};
        // The kinds that DoTreeStep and others handle end here, as does any kind without a case
        // above.
        default:
            return L"\"" + step.line + L"\" is no step on a control";
    }
}

}  // namespace vaultsim
