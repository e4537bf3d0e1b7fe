/*
 * Shows and saves the launch-time margins, header and footer of a print task, working straight on
 * the task instance set before the window is made. Initialisation registers the controls in
 * groups, lets the loading exchange hide, move and fill them, and anchors them last, where they
 * ended up. The types read while loading stay in the fields, and the saving exchange uses them to
 * leave hidden sections untouched. The click handlers only enable and disable controls; no value
 * reaches the task before the saving exchange.
 */
#include "PrintUIMarginsDlg.h"

#include <comdef.h>
#include <uxtheme.h>

#include <memory>
#include <type_traits>

#include "DataExchange.h"
#include "ErrorMessages.h"
#include "MarginsFilesIds.h"
#include "SetupResources.h"
#include "TaskInstanceValues.h"
#include "TaskValues.h"
#include "VelmoraApp.h"

namespace {

using namespace taskvalue;

// The StrWnd groups of the page's controls.
enum Group : int {
    // LoadMargins moves the header and footer with a loop from HeaderBox to FooterTexts, so these
    // six must stay consecutive and the margin groups outside their range.
    HeaderBox = 1,
    HeaderLabels = 2,
    HeaderTexts = 3,
    FooterBox = 4,
    FooterLabels = 5,
    FooterTexts = 6,
    MarginLabels = 7,
    MarginEdits = 8,
};

// Also the default for a missing type, so a task without the value shows the section.
constexpr int kChosenAtLaunch = 1;
// The user's answer for a header or footer is stored as one of these two, replacing the 1 that
// left the choice open.
constexpr long kSectionOff = 0;
constexpr long kSectionOn = 2;
// Anchors of the page's controls (StrWnd::Anchor bits).
constexpr int kTopLeftRight = StrWnd::AnchorLeft | StrWnd::AnchorTop | StrWnd::AnchorRight;
constexpr int kAllSides = kTopLeftRight | StrWnd::AnchorBottom;

// Ties a task value to its edit. Loading and saving walk the same tables, so an entry added here
// is both read and written.
struct Section {
    const wchar_t* name;
    int editId;
};
constexpr Section kMargins[] = {{kMarginTop, IDC_LAUNCHMARGINS_TOP},
                                {kMarginBottom, IDC_LAUNCHMARGINS_BOTTOM},
                                {kMarginLeft, IDC_LAUNCHMARGINS_LEFT},
                                {kMarginRight, IDC_LAUNCHMARGINS_RIGHT}};
constexpr Section kHeaderTexts[] = {{kHeaderLeft, IDC_LAUNCHMARGINS_HEADER_LEFT},
                                    {kHeaderCenter, IDC_LAUNCHMARGINS_HEADER_CENTER},
                                    {kHeaderRight, IDC_LAUNCHMARGINS_HEADER_RIGHT}};
constexpr Section kFooterTexts[] = {{kFooterLeft, IDC_LAUNCHMARGINS_FOOTER_LEFT},
                                    {kFooterCenter, IDC_LAUNCHMARGINS_FOOTER_CENTER},
                                    {kFooterRight, IDC_LAUNCHMARGINS_FOOTER_RIGHT}};

// Puts one control into one group, so that a whole section can be hidden, moved or enabled in one
// call.
struct GroupMember {
    int group;
    int controlId;
};
// The unit texts sit with the edits, so both grey out together. The check boxes sit with their
// frames and not with the labels or texts: otherwise clearing one would disable the box needed to
// set it again. The margins' frame and radio buttons are in no group and are handled by id.
constexpr GroupMember kGroups[] = {
    {MarginLabels, IDC_LAUNCHMARGINS_TOP_LABEL},          {MarginEdits, IDC_LAUNCHMARGINS_TOP},
    {MarginEdits, IDC_LAUNCHMARGINS_TOP_UNIT},            {MarginLabels, IDC_LAUNCHMARGINS_BOTTOM_LABEL},
    {MarginEdits, IDC_LAUNCHMARGINS_BOTTOM},              {MarginEdits, IDC_LAUNCHMARGINS_BOTTOM_UNIT},
    {MarginLabels, IDC_LAUNCHMARGINS_LEFT_LABEL},         {MarginEdits, IDC_LAUNCHMARGINS_LEFT},
    {MarginEdits, IDC_LAUNCHMARGINS_LEFT_UNIT},           {MarginLabels, IDC_LAUNCHMARGINS_RIGHT_LABEL},
    {MarginEdits, IDC_LAUNCHMARGINS_RIGHT},               {MarginEdits, IDC_LAUNCHMARGINS_RIGHT_UNIT},
    {HeaderBox, IDC_LAUNCHMARGINS_HEADER_GROUP},          {HeaderBox, IDC_LAUNCHMARGINS_HEADER},
    {HeaderLabels, IDC_LAUNCHMARGINS_HEADER_LEFT_LABEL},  {HeaderLabels, IDC_LAUNCHMARGINS_HEADER_CENTER_LABEL},
    {HeaderLabels, IDC_LAUNCHMARGINS_HEADER_RIGHT_LABEL}, {HeaderTexts, IDC_LAUNCHMARGINS_HEADER_LEFT},
    {HeaderTexts, IDC_LAUNCHMARGINS_HEADER_CENTER},       {HeaderTexts, IDC_LAUNCHMARGINS_HEADER_RIGHT},
    {FooterBox, IDC_LAUNCHMARGINS_FOOTER_GROUP},          {FooterBox, IDC_LAUNCHMARGINS_FOOTER},
    {FooterLabels, IDC_LAUNCHMARGINS_FOOTER_LEFT_LABEL},  {FooterLabels, IDC_LAUNCHMARGINS_FOOTER_CENTER_LABEL},
    {FooterLabels, IDC_LAUNCHMARGINS_FOOTER_RIGHT_LABEL}, {FooterTexts, IDC_LAUNCHMARGINS_FOOTER_LEFT},
    {FooterTexts, IDC_LAUNCHMARGINS_FOOTER_CENTER},       {FooterTexts, IDC_LAUNCHMARGINS_FOOTER_RIGHT},
};

// Gives back the reference that LoadLibraryW took, on every return from the function.
struct ModuleFreer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// The tab page's background; uxtheme is optional.
void UseTabBackground(HWND window) {
    UniqueModule theme(LoadLibraryW(L"uxtheme.dll"));
    // Without the library or the function the page simply keeps its ordinary background.
    if (!theme) return;
    using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
    // The step through void* avoids compiler warnings about a cast between unrelated function
    // types.
    auto enable = reinterpret_cast<EnableTexture>(
        reinterpret_cast<void*>(GetProcAddress(theme.get(), "EnableThemeDialogTexture")));
    if (enable) enable(window, ETDT_USETABTEXTURE);
}

}  // namespace

// Both margin radio buttons share a handler, since it reads the resulting state and need not know
// which one was clicked.
PrintUIMarginsDlg::PrintUIMarginsDlg() : CDllDlg(GetAddInInstance(), IDD_PRINT_LAUNCH_MARGINS, nullptr) {
    MapCommand(IDC_LAUNCHMARGINS_HEADER, BN_CLICKED, &PrintUIMarginsDlg::OnHeaderCheck);
    MapCommand(IDC_LAUNCHMARGINS_FOOTER, BN_CLICKED, &PrintUIMarginsDlg::OnFooterCheck);
    MapCommand(IDC_LAUNCHMARGINS_PRINTER, BN_CLICKED, &PrintUIMarginsDlg::OnMarginChoice);
    MapCommand(IDC_LAUNCHMARGINS_CUSTOM, BN_CLICKED, &PrintUIMarginsDlg::OnMarginChoice);
    MapMessage(WM_SIZE, &PrintUIMarginsDlg::OnSize);
}

BOOL PrintUIMarginsDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"PrintUIMarginsDlg", FALSE, L"", L"", L"");
    // The loading exchange hides and moves whole groups, so every control must be in its group
    // before the base class initialises the dialog.
    AddGroups();
    const BOOL result = CDllDlg::OnInitDialog();
    UseTabBackground(m_hWnd);
    // Without a task instance DoDataExchange has loaded nothing, so the page ends before its
    // controls are anchored.
    if (!task_) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // Anchoring comes after the loading, once hidden sections have made the others move up; the
    // anchors then refer to the final places.
    Anchor();
    return result;
}

void PrintUIMarginsDlg::AddGroups() {
    for (const GroupMember& member : kGroups) mvAddControl(member.group, member.controlId);
}

void PrintUIMarginsDlg::Anchor() {
    // These stretch with the page's width but keep their height.
    for (int id : {IDC_LAUNCHMARGINS_GROUP, IDC_LAUNCHMARGINS_PRINTER, IDC_LAUNCHMARGINS_CUSTOM,
                   IDC_LAUNCHMARGINS_HEADER_GROUP, IDC_LAUNCHMARGINS_HEADER, IDC_LAUNCHMARGINS_FOOTER})
        mvFixCtrl(id, kTopLeftRight);
    // The footer's frame also takes up the page's extra height.
    mvFixCtrl(IDC_LAUNCHMARGINS_FOOTER_GROUP, kAllSides);
    // The sections' labels and edits keep their place; the footer's texts grow with the page.
    for (const GroupMember& member : kGroups) {
        // The frames and check boxes got their anchors by id above; a second call here would give
        // them different ones.
        if (member.group == HeaderBox || member.group == FooterBox) continue;
        mvFixCtrl(member.controlId,
                  member.group == FooterTexts ? StrWnd::AnchorTop | StrWnd::AnchorBottom : StrWnd::AnchorTop);
    }
}

void PrintUIMarginsDlg::DoDataExchange(CDataExchange* dx) {
    // The exchange can run before OnInitDialog has turned away a page without a task instance.
    if (!task_) return;
    if (dx->m_bSaveAndValidate)
        SaveToTaskInstance(dx);
    else
        LoadFromTaskInstance();
}

// Each part hides itself and moves up what lies below, and the shifts add up. With tops at 10, 100
// and 160, hidden margins move the header to 10 and the footer to 70; a hidden header then moves
// the footer by 60 to 10.
void PrintUIMarginsDlg::LoadFromTaskInstance() {
    LoadMargins();
    LoadHeader();
    LoadFooter();
}

void PrintUIMarginsDlg::LoadMargins() {
    marginType_ = ReadTaskInt(kMarginType, task_, kChosenAtLaunch);
    if (marginType_ != kChosenAtLaunch) {
        // These three belong to no group, so they are hidden one by one.
        for (int id : {IDC_LAUNCHMARGINS_GROUP, IDC_LAUNCHMARGINS_PRINTER, IDC_LAUNCHMARGINS_CUSTOM})
            mbShowCtrl(id, false);
        mvShowGroup(MarginLabels, false);
        mvShowGroup(MarginEdits, false);
        // The header and footer take the margins' place.
        const int up = moGetCtrlPos(IDC_LAUNCHMARGINS_HEADER_GROUP).top - moGetCtrlPos(IDC_LAUNCHMARGINS_GROUP).top;
        // All six groups move by the same distance, which keeps the spacing between header and
        // footer that LoadHeader measures next.
        for (int group = HeaderBox; group <= FooterTexts; ++group) mvMoveGroup(group, 0, -up);
        return;
    }
    // The page starts with the printer's margins, whatever numbers the task holds.
    CheckRadioButton(IDC_LAUNCHMARGINS_PRINTER, IDC_LAUNCHMARGINS_CUSTOM, IDC_LAUNCHMARGINS_PRINTER);
    // Checking a button from code sends no click, so the handler is called by hand to grey out the
    // edits.
    OnMarginChoice();
    for (const Section& margin : kMargins) {
        // The setup's millimetres (VT_R4) come as whole ones; a missing margin leaves the edit empty.
        const long value = ReadTaskInt(margin.name, task_, -1);
        // The edits are filled although still disabled, so switching to custom margins shows the
        // setup's numbers. 0 is a real margin and is shown; -1 stands for a missing one.
        if (value >= 0) SetDlgItemInt(margin.editId, static_cast<UINT>(value), FALSE);
    }
}

void PrintUIMarginsDlg::LoadHeader() {
    headerType_ = ReadTaskInt(kHeaderType, task_, kChosenAtLaunch);
    if (headerType_ != kChosenAtLaunch) {
        for (int group : {HeaderBox, HeaderLabels, HeaderTexts}) mvShowGroup(group, false);
        // The distance between the two frames' tops is exactly what the footer must rise to take
        // the header's place.
        const int up =
            moGetCtrlPos(IDC_LAUNCHMARGINS_FOOTER_GROUP).top - moGetCtrlPos(IDC_LAUNCHMARGINS_HEADER_GROUP).top;
        for (int group : {FooterBox, FooterLabels, FooterTexts}) mvMoveGroup(group, 0, -up);
        return;
    }
    CheckDlgButton(IDC_LAUNCHMARGINS_HEADER, BST_UNCHECKED);
    // As with the margins, the check set from code sends no click. The texts are filled in
    // afterwards and wait, disabled, until the box is ticked.
    OnHeaderCheck();
    for (const Section& text : kHeaderTexts) SetDlgItemText(text.editId, ReadTaskText(text.name, task_).c_str());
}

void PrintUIMarginsDlg::LoadFooter() {
    footerType_ = ReadTaskInt(kFooterType, task_, kChosenAtLaunch);
    if (footerType_ != kChosenAtLaunch) {
        // Hiding the footer moves nothing, as it is the lowest section.
        for (int group : {FooterBox, FooterLabels, FooterTexts}) mvShowGroup(group, false);
        return;
    }
    CheckDlgButton(IDC_LAUNCHMARGINS_FOOTER, BST_UNCHECKED);
    OnFooterCheck();
    for (const Section& text : kFooterTexts) SetDlgItemText(text.editId, ReadTaskText(text.name, task_).c_str());
}

// Writes only the sections that were shown; for a hidden one the task keeps the type and values of
// its setup.
void PrintUIMarginsDlg::SaveToTaskInstance(CDataExchange* dx) {
    if (marginType_ == kChosenAtLaunch) {
        if (IsDlgButtonChecked(IDC_LAUNCHMARGINS_CUSTOM) == BST_CHECKED) {
            // The margin type stays 1: the print treats every type but 0 as custom margins.
            for (const Section& margin : kMargins) WriteMargin(margin.name, margin.editId, dx);
        } else {
            // The task's margin numbers stay as they are; only the type tells that the printer's
            // margins apply.
            WriteType(kMarginType, MarginsOfPrinter, IDC_LAUNCHMARGINS_PRINTER, dx);
        }
    }
    // Header and footer differ only in these four things, so one loop saves both. The reference to
    // an array of three keeps the table's size, which the range loop needs.
    struct Choice {
        long type;
        const wchar_t* typeName;
        int checkId;
        const Section (&texts)[3];
    };
    const Choice choices[] = {{headerType_, kHeaderType, IDC_LAUNCHMARGINS_HEADER, kHeaderTexts},
                              {footerType_, kFooterType, IDC_LAUNCHMARGINS_FOOTER, kFooterTexts}};
    for (const Choice& choice : choices) {
        if (choice.type != kChosenAtLaunch) continue;
        const bool on = IsDlgButtonChecked(choice.checkId) == BST_CHECKED;
        WriteType(choice.typeName, on ? kSectionOn : kSectionOff, choice.checkId, dx);
        // For a switched-off section only the type is written; its texts in the task remain as
        // they were.
        if (on)
            for (const Section& text : choice.texts) WriteSectionText(text.name, text.editId, dx);
    }
}

void PrintUIMarginsDlg::WriteMargin(const wchar_t* name, int editId, CDataExchange* dx) {
    // Read as unsigned, so a minus sign is not accepted and the result is 0.
    const UINT millimetres = GetDlgItemInt(editId, nullptr, FALSE);
    // The control must be prepared before the write, since a failure there is reported at the
    // control prepared last.
    dx->PrepareEditCtrl(editId);
    Write(name, _variant_t(static_cast<long>(millimetres), VT_I4), dx);
}

void PrintUIMarginsDlg::WriteSectionText(const wchar_t* name, int editId, CDataExchange* dx) {
    CString text;
    GetDlgItem(editId)->GetWindowText(text);
    dx->PrepareEditCtrl(editId);
    Write(name, _variant_t(static_cast<const wchar_t*>(text)), dx);
}

void PrintUIMarginsDlg::WriteType(const wchar_t* name, long type, int controlId, CDataExchange* dx) {
    // Check boxes and radio buttons are prepared as plain controls, not as edits.
    dx->PrepareCtrl(controlId);
    Write(name, _variant_t(type, VT_I4), dx);
}

void PrintUIMarginsDlg::Write(const wchar_t* name, const VARIANT& value, CDataExchange* dx) {
    // Any success code counts as written, not just S_OK.
    const HRESULT hr = task_->SetValue(_bstr_t(name), value);
    if (SUCCEEDED(hr)) return;
    // The message comes before Fail, so the user learns the reason before the exchange is given
    // up.
    AfxMessageBox(GetVaultErrorText(hr), MB_OK | MB_ICONERROR);
    dx->Fail();
}

// Runs on a click and also from LoadHeader, so it takes the state from the box itself. The box is
// in another group and stays usable.
void PrintUIMarginsDlg::OnHeaderCheck() {
    const bool on = IsDlgButtonChecked(IDC_LAUNCHMARGINS_HEADER) == BST_CHECKED;
    mvEnableGroup(HeaderTexts, on);
    mvEnableGroup(HeaderLabels, on);
}

void PrintUIMarginsDlg::OnFooterCheck() {
    const bool on = IsDlgButtonChecked(IDC_LAUNCHMARGINS_FOOTER) == BST_CHECKED;
    mvEnableGroup(FooterTexts, on);
    mvEnableGroup(FooterLabels, on);
}

// MarginEdits includes the unit texts, so number and unit change together.
void PrintUIMarginsDlg::OnMarginChoice() {
    const bool custom = IsDlgButtonChecked(IDC_LAUNCHMARGINS_CUSTOM) == BST_CHECKED;
    mvEnableGroup(MarginEdits, custom);
    mvEnableGroup(MarginLabels, custom);
}

LRESULT PrintUIMarginsDlg::OnSize(WPARAM, LPARAM) {
    const LRESULT result = Default();
    // WM_SIZE can arrive while the window is still being created, before mbInitStrWnd has run;
    // there are no anchors to apply then.
    if (mbIsStrWndInitialized()) mvUpdateFixedCtrls();
    return result;
}
