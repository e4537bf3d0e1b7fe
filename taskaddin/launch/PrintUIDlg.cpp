/*
 * Runs the launch dialog of a print task: it loads the task instance's values into the controls,
 * writes the user's choices back and turns the ticked files into the command's items. OnInitDialog
 * loads the values through DoDataExchange before it builds the tabs, the tree control and the
 * margins page; OnOK saves the margins page first and then the main values, and a refusal keeps
 * the dialog open. With show false, OnInitDialog tries the main save at once and ends with IDOK if
 * it succeeds. The tree control calls back for columns and rows, and its ticks on the shared
 * FileInfo rows feed both the total and the written items.
 */
#include "PrintUIDlg.h"

#include <comdef.h>

#include <algorithm>
#include <vector>

#include "DataExchange.h"
#include "ErrorMessages.h"
#include "FileRefItemImp.h"
#include "Glimpane.h"
#include "IconLibrary.h"
#include "PaperSizeTable.h"
#include "PrintLaunchIds.h"
#include "SetupResources.h"
#include "Str.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "VelmoraApp.h"

namespace {

// The paper sizes offered at launch, in this order.
constexpr PaperSizeId kLaunchPapers[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The columns the tree shows, in order, and its options: the rows carry ticks.
constexpr long kTreeColumns[] = {0, 1, 2, 27, 29, 19, 4};
constexpr long kTreeTicks = 1024;
constexpr long kTickHeaderText = 6;
// Any server kind will do for the client's control.
constexpr DWORD kTreeServerContexts = 0x17;
constexpr int kGripSize = 14;
constexpr int kGripId = 0xFFFF;
constexpr int kMinTrackWidth = 500;
constexpr int kMinTrackHeight = 540;

// Turns a failed call into the exception that OnInitDialog catches around CreateTreeControl;
// success codes other than S_OK pass.
void Raise(HRESULT hr) {
    if (FAILED(hr)) throw _com_error(hr);
}

const wchar_t* PaperName(PaperSizeId id) {
    for (const PaperSize& paper : PaperSizeTable)
        if (paper.id == id) return paper.name;
    return L"";
}

// The printer names of a stored list: one a line, empty lines dropped.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        // For "A\r\n\r\nB" the first pass takes "A" and moves start to 5, past all four break
        // characters; the second takes "B" and ends the loop. The stop > start test matters when
        // the text begins with a line break.
        const std::size_t end = text.find_first_of(L"\r\n", start);
        const std::size_t stop = end == std::wstring::npos ? text.size() : end;
        if (stop > start) parts.push_back(text.substr(start, stop - start));
        start = text.find_first_not_of(L"\r\n", stop);
        if (start == std::wstring::npos) break;
    }
    return parts;
}

// Ignores case by the user's locale, with the same function that sorts the printer names.
bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Returns a zero-based VT_I4 array that the caller must destroy, or null with nothing left
// allocated.
SAFEARRAY* LongVector(const long* values, ULONG count) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, count);
    if (!array) return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        long value = values[i];
        if (FAILED(SafeArrayPutElement(array, &i, &value))) {
            SafeArrayDestroy(array);
            return nullptr;
        }
    }
    return array;
}

// True from Vista (6.0) to Windows 8.1 (6.3). Later systems report 6.2 to a process whose manifest
// does not declare support for them, so the answer there depends on the host executable. A failed
// query counts as false.
bool IsWindowsVersion6() {
    OSVERSIONINFOW version{sizeof(version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 6;
}

bool IsBeforeWindowsXP() {
    OSVERSIONINFOW version{sizeof(version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
    // Windows 2000 (5.0) and NT 4 give true, XP (5.1) gives false.
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           (version.dwMajorVersion < 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion == 0));
}

}  // namespace

// Returns true when the dialog ended with IDOK, shown or not. By then *items holds a new array in
// place of the one passed in; on the other paths the command's items stay as they came.
bool ShowPrintDialog(IVdxVault5* vault, VdxCmd* cmd, SAFEARRAY** items, bool show) {
    if (!cmd) {
        MessageBoxW(nullptr, L"VdxCmd struct is NULL", L"FERNHOLD Print Add-In", MB_TASKMODAL);
        return false;
    }
    const HINSTANCE module = GetAddInInstance();
    // Resource type 5 is RT_DIALOG. Without the template the answer is false before a dialog
    // object is made.
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_PRINT_LAUNCH), MAKEINTRESOURCEW(5));
    if (!found || !LoadResource(module, found)) return false;
    // The command carries the window handle as a long; LongToHandle widens it to pointer size.
    // Zero means no parent.
    HWND parent = static_cast<HWND>(LongToHandle(cmd->window));
    PrintUIDlg dialog(vault, cmd, items, show, parent ? CWnd::FromHandle(parent) : nullptr);
    return dialog.DoModal() == IDOK;
}

PrintUIDlg::PrintUIDlg(IVdxVault5*, VdxCmd* cmd, SAFEARRAY** items, bool show, CWnd* parent)
    : CDllDlg(GetAddInInstance(), IDD_PRINT_LAUNCH, parent), items_(items), cmd_(cmd), show_(show) {
    // A constructor has no result to report a failure with, so task_ simply stays null and
    // OnInitDialog tests it before anything reads a task value.
    if (cmd && cmd->taskObject) cmd->taskObject->QueryInterface(IidOf<IVdxTaskInstance>(), reinterpret_cast<void**>(&task_));
    MapSize(&PrintUIDlg::OnSize);
    MapGetMinMaxInfo(&PrintUIDlg::OnGetMinMaxInfo);
    MapNotify(IDC_PRINTUI_TABS, TCN_SELCHANGE, &PrintUIDlg::OnTabChanged);
    MapCommand(IDC_PRINTUI_REF_ATTACHED, BN_CLICKED, &PrintUIDlg::OnReferenceVersion);
    MapCommand(IDC_PRINTUI_REF_LATEST, BN_CLICKED, &PrintUIDlg::OnReferenceVersion);
    MapCommand(IDC_PRINTUI_COPIES, EN_CHANGE, &PrintUIDlg::UpdateTotal);
    MapCommand(IDC_PRINTUI_PAPER, CBN_SELCHANGE, &PrintUIDlg::SelectPrinterForPaperSize);
    MapMessage(WM_ERASEBKGND, &PrintUIDlg::OnEraseBkgnd);
}

PrintUIDlg::~PrintUIDlg() {
    // The control holds this dialog's callbacks: it goes first.
    tree_ = nullptr;
    EmptyRows(fileRows_);
    // Windows does not take over icons set with WM_SETICON or BM_SETIMAGE, so they are collected
    // in icons_ while in use and destroyed here.
    for (HICON icon : icons_) DestroyIcon(icon);
}

// Adds no reference: the dialog lives on ShowPrintDialog's stack and ends with that call, whatever
// the control still holds. This is why the destructor has to release the tree first.
STDMETHODIMP PrintUIDlg::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IidOf<IFileRefCmd>())) return E_NOINTERFACE;
    *object = static_cast<IFileRefCmd*>(this);
    return S_OK;
}

STDMETHODIMP PrintUIDlg::GetColumnTypes(SAFEARRAY** columns, SAFEARRAY** shown, long* flags) {
    // Each output gets an array of its own, because the caller destroys the two separately.
    if (!columns || !shown || !flags) return E_INVALIDARG;
    *columns = LongVector(kTreeColumns, std::size(kTreeColumns));
    *shown = LongVector(kTreeColumns, std::size(kTreeColumns));
    // The caller gets both arrays or neither: if one allocation fails, the other is destroyed and
    // both pointers are nulled.
    if (!*columns || !*shown) {
        if (*columns) SafeArrayDestroy(*columns);
        if (*shown) SafeArrayDestroy(*shown);
        *columns = *shown = nullptr;
        return E_OUTOFMEMORY;
    }
    *flags = kTreeTicks;
    return S_OK;
}

// The control passes back a position made by MakePosition; top-level rows are walked by the same
// helper as references and drawings.
STDMETHODIMP PrintUIDlg::GetChildItems(long, IUnknown* position, IFileRefItem** item) {
    return NextRowOfPosition(this, position, item);
}

STDMETHODIMP PrintUIDlg::GetCmdString(long id, BSTR* text) {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (id != kTickHeaderText) return E_NOTIMPL;
    VelmoraStringFileScope strings;
    *text = SysAllocString(TaskText(92, L"Print"));
    return *text ? S_OK : E_OUTOFMEMORY;
}

BOOL PrintUIDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    mbInitStrWnd(m_hWnd, L"PrintUIDlg", FALSE, L"", L"", L"");
    SetDlgItemText(IDOK, TaskText(92, L"Print"));
    InitControls();
    // Has to come before CDialog::OnInitDialog, whose data exchange reads the stored values
    // through task_.
    if (!task_) {
        MessageBox(L"Failed to get IVdxTaskInstance ptr from VdxCmd", nullptr, MB_OK);
        EndLocalisedDialog(IDCANCEL);
        return FALSE;
    }
    if (HICON icon = LoadPngImageIconAsPerDPI(L"PNG_PRINT", 3)) {
        icons_.push_back(icon);
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // Calls UpdateData(FALSE) and so DoDataExchange, which attaches tabs_, papers_, printers_ and
    // scale_ and loads the stored values. Code that uses these members must stay below this line.
    const BOOL result = CDialog::OnInitDialog();

    const SIZE imageSize = CDPIHelper::get()->getDesiredBitmapImageSz(3);
    if (images_.Create(imageSize.cx, imageSize.cy, ILC_COLOR32 | ILC_MASK, 2, 1)) {
        // The order fixes the image numbers: printer entries are inserted with image 0, paper
        // entries with image 1.
        for (const wchar_t* name : {L"PNG_PRINT", L"PNG_FILE"}) {
            if (HICON icon = LoadPngImageIconAsPerDPI(name, 3)) {
                images_.Add(icon);
                // The image list keeps its own copy of the picture, so the icon can go at once.
                DestroyIcon(icon);
            }
        }
        printers_.SetImageList(images_.m_hImageList);
        papers_.SetImageList(images_.m_hImageList);
    }
    // Type 2 leaves the version to the user. With 0 or 1 the task has already decided, so the
    // label and both buttons are hidden.
    if (TaskInt(taskvalue::kRefVersionType, 2) != 2) {
        for (int id : {IDC_PRINTUI_VERSION_LABEL, IDC_PRINTUI_REF_ATTACHED, IDC_PRINTUI_REF_LATEST}) mbShowCtrl(id, false);
    }
    // One type equal to 1 is enough to show the margins tab, and a value that is not stored counts
    // as 1.
    marginsTab_ = TaskInt(taskvalue::kMarginType, 1) == 1 || TaskInt(taskvalue::kHeaderType, 1) == 1 ||
                  TaskInt(taskvalue::kFooterType, 1) == 1;
    // Tab 0 is the file tree and tab 1 the margins; ShowTab, OnOK and CreateMarginsPage rely on
    // these numbers.
    tabs_.InsertItem(0, TaskText(16, L"Files"));
    if (marginsTab_) tabs_.InsertItem(1, TaskText(15, L"Margins"));

    // A failure in creating the control is reported here and ends the dialog as cancelled; the
    // exception must not travel out through the window procedure.
    try {
        CreateTreeControl();
    } catch (const _com_error& error) {
        CString text(L"Could not create the IXRefTreeListCtrl control.\n");
        text += static_cast<const wchar_t*>(GetVaultErrorText(error.Error()));
        MessageBox(text, L"Print Task", MB_ICONERROR);
        EndLocalisedDialog(IDCANCEL);
        return FALSE;
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_PRINTUI_SCALE_SPIN, UDM_SETRANGE, 0, MAKELPARAM(999, 0));
    ::SendDlgItemMessageW(m_hWnd, IDC_PRINTUI_SCALE_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(scale_.m_hWnd), 0);

    // A launch without display runs the same save as OnOK, checks included. The margins page does
    // not exist yet, so its stored values stay as they are.
    if (!show_) {
        if (UpdateData(TRUE)) {
            EndLocalisedDialog(IDOK);
            return FALSE;
        }
        // The stored defaults do not make a print: the user decides instead of the launch going on
        // with the command's items as they came.
        show_ = true;
    }
    AnchorControls();
    if (marginsTab_) CreateMarginsPage();
    // Moving a window to the rectangle it already has sends no WM_SIZE. Shrinking it first, for
    // example from 600 x 640 to 598 x 638, and then restoring it makes OnSize run and lay out the
    // tree window and the margins page.
    CRect window;
    GetWindowRect(&window);
    MoveWindow(window.left + 1, window.top + 1, window.Width() - 2, window.Height() - 2);
    MoveWindow(&window);
    // Comes after the moves because the grip is placed from the final client area.
    CreateSizeGrip();
    return result;
}

void PrintUIDlg::InitControls() {
    struct VersionButton {
        int id;
        const wchar_t* icon;
        UINT tip;
        const wchar_t* tipText;
    };
    const VersionButton buttons[] = {
        {IDC_PRINTUI_REF_LATEST, L"PNG_REF_LATEST", 124, L"Latest version"},
        {IDC_PRINTUI_REF_ATTACHED, L"PNG_REF_AS_BUILT", 123, L"Referenced version"},
    };
    for (const VersionButton& button : buttons) {
        // A picture that cannot be loaded leaves its button without an icon; the dialog goes on.
        if (HICON icon = LoadPngImageIconAsPerDPI(button.icon, 3)) {
            icons_.push_back(icon);
            ::SendDlgItemMessageW(m_hWnd, button.id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        }
    }
    for (const VersionButton& button : {buttons[1], buttons[0]})
        mbAddToolTip(button.id, CString(TSS_internal(button.tip, L"TS", L"RefDlg", button.tipText)));
}

// Creates the tree control inside the tab control, in the place that a hidden placeholder marks in
// the dialog template. Each failing step throws _com_error; OnInitDialog then ends the dialog.
void PrintUIDlg::CreateTreeControl() {
    CRect place = moGetCtrlPos(IDC_PRINTUI_TREE_PLACE);
    mbShowCtrl(IDC_PRINTUI_TREE_PLACE, false);
    ComPtr<IUnknown> unknown;
    Raise(CoCreateInstance(CLSID_XRefTreeListCtrl, nullptr, kTreeServerContexts, IID_IUnknown,
                           reinterpret_cast<void**>(&unknown)));
    // Puts the object into the running state before it is asked for its real interface, which
    // matters when the server is a separate process.
    Raise(OleRun(unknown));
    Raise(unknown->QueryInterface(IidOf<IXRefTreeListCtrl>(), reinterpret_cast<void**>(&tree_)));
    unknown = nullptr;
    const CRect tabPlace = moGetCtrlPos(IDC_PRINTUI_TABS);
    // The tree becomes a child of the tab control, so its place is made relative to it: a
    // placeholder at 20, 42 with the tabs at 10, 12 gives 10, 30.
    place.OffsetRect(-tabPlace.left, -tabPlace.top);
    Raise(tree_->Create(HandleToLong(tabs_.m_hWnd), place.left, place.top, place.Width(), place.Height(),
                        static_cast<IFileRefCmd*>(this), _bstr_t(L"PrintUIDlg")));
    long window = 0;
    Raise(tree_->GetWindow(&window));
    treeWindow_ = static_cast<HWND>(LongToHandle(window));
    CRect tabClient;
    tabs_.GetClientRect(&tabClient);
    // Records the gaps between tree and tab client area for PlaceTreeWindow. A tree from 10, 30 to
    // 490, 390 in a client area of 500 x 400 gives 10, 30, 10 and 10; when the area grows to 700 x
    // 500 the tree becomes 680 x 460.
    treeMargins_ = {place.left, place.top, tabClient.right - place.right, tabClient.bottom - place.bottom};
    Raise(tree_->Refresh());
}

void PrintUIDlg::AnchorControls() {
    struct Anchor {
        int id;
        int anchor;
    };
    constexpr Anchor anchors[] = {
        {IDC_PRINTUI_TABS, 15},         {IDC_PRINTUI_VERSION_LABEL, 6},  {IDC_PRINTUI_REF_ATTACHED, 6},
        {IDC_PRINTUI_REF_LATEST, 6},    {IDC_PRINTUI_TREE_PLACE, 15},    {IDC_PRINTUI_ORIENTATION, 9},
        {IDC_PRINTUI_PORTRAIT, 9},      {IDC_PRINTUI_LANDSCAPE, 9},      {IDC_PRINTUI_PRINTER_LABEL, 9},
        {IDC_PRINTUI_PAPER_LABEL, 9},   {IDC_PRINTUI_PRINTER, 13},       {IDC_PRINTUI_PAPER, 13},
        {IDOK, 12},                     {IDCANCEL, 12},                  {IDC_PRINTUI_HELP, 12},
        {IDC_PRINTUI_TOTAL, 13},        {IDC_PRINTUI_COPIES, 9},         {IDC_PRINTUI_COPIES_LABEL, 9},
        {IDC_PRINTUI_SCALE_LABEL, 9},   {IDC_PRINTUI_SCALE, 9},          {IDC_PRINTUI_SCALE_SPIN, 9},
        {-1, 9},
    };
    for (const Anchor& anchor : anchors) mvFixCtrl(anchor.id, anchor.anchor);
}

// The page is optional: if its window cannot be made, the dialog carries on with the files tab
// alone, and OnOK skips the page because marginsTab_ is false.
void PrintUIDlg::CreateMarginsPage() {
    marginsPage_.SetTaskInstance(task_);
    if (!marginsPage_.Create(IDD_PRINT_LAUNCH_MARGINS, this)) {
        // Without its page the tab would show nothing.
        marginsTab_ = false;
        tabs_.DeleteItem(1);
        return;
    }
    // Stays hidden until ShowTab is called for tab 1, since the dialog opens on the files.
    marginsPage_.ShowWindow(SW_HIDE);
    PlaceMarginsPage();
}

void PrintUIDlg::PlaceMarginsPage() {
    if (!marginsPage_.m_hWnd) return;
    CRect area = moGetCtrlPos(IDC_PRINTUI_TABS);
    // Shrinks the tab control's rectangle to the area below its headers. The page is a child of
    // the dialog, so the dialog's coordinates can be used as they are.
    tabs_.AdjustRect(FALSE, &area);
    marginsPage_.MoveWindow(&area);
}

void PrintUIDlg::PlaceTreeWindow() {
    // OnSize can run before the control exists, and the window belongs to the control, which may
    // have destroyed it.
    if (!treeWindow_ || !::IsWindow(treeWindow_)) return;
    // The sizes are held at zero for a tab area smaller than the recorded gaps: a width of 15 with
    // gaps of 10 and 10 would otherwise give -5.
    CRect client;
    tabs_.GetClientRect(&client);
    ::MoveWindow(treeWindow_, treeMargins_.left, treeMargins_.top,
                 std::max(0L, client.right - treeMargins_.right - treeMargins_.left),
                 std::max(0L, client.bottom - treeMargins_.bottom - treeMargins_.top), TRUE);
}

void PrintUIDlg::CreateSizeGrip() {
    CRect client;
    GetClientRect(&client);
    const CRect place(client.right - kGripSize, client.bottom - kGripSize, client.right, client.bottom);
    // On failure the grip has no window, which OnSize tests before moving it.
    if (!sizeGrip_.Create(L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place, this, kGripId)) return;
    // The classic look is for systems before XP, and there only when no theme could be set up.
    sizeGrip_.classic = sizeGrip_.InitTheme(true) ? false : IsBeforeWindowsXP();
}

void PrintUIDlg::DoDataExchange(CDataExchange* dx) {
    // Loading and saving both use these members, so they are attached before either direction
    // runs.
    DDX_Control(dx, IDC_PRINTUI_TABS, tabs_);
    DDX_Control(dx, IDC_PRINTUI_PAPER, papers_);
    DDX_Control(dx, IDC_PRINTUI_PRINTER, printers_);
    DDX_Control(dx, IDC_PRINTUI_SCALE, scale_);
    if (dx->m_bSaveAndValidate)
        SaveToTaskInstance(dx);
    else
        LoadFromTaskInstance();
}

void PrintUIDlg::LoadFromTaskInstance() {
    // Type 0 shows the stored printer but locks the list, type 1 lets the user choose, and type 2
    // ties the printer to the paper size, which the call at the end of this method fills in.
    const long selection = _wtoi(ReadTaskText(taskvalue::kPrinterSelectionType, task_).c_str());
    if (selection == 2) {
        mbEnableCtrl(IDC_PRINTUI_PRINTER, false);
        mbEnableCtrl(IDC_PRINTUI_PRINTER_LABEL, false);
    } else {
        const std::wstring name = ReadTaskText(taskvalue::kPrinterName, task_);
        std::vector<std::wstring> names = SplitLines(ReadTaskText(taskvalue::kPrinterNameList, task_));
        // A stored printer that the list lacks is added, so that it can be selected. With the list
        // "a", "C" and the stored name "B", the sorted entries are "a", "B", "C" and chosen
        // becomes 1.
        if (!name.empty() && std::none_of(names.begin(), names.end(),
                                          [&name](const std::wstring& part) { return SameText(part, name); }))
            names.push_back(name);
        std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            return lstrcmpiW(a.c_str(), b.c_str()) < 0;
        });
        int chosen = 0;
        for (const std::wstring& part : names) {
            const int index = printers_.InsertItem(-1, part.c_str(), 0, 0);
            if (index >= 0 && SameText(part, name)) chosen = index;
        }
        // With no stored name the first entry is selected; with no entries at all, none.
        printers_.SetCurSel(names.empty() ? -1 : chosen);
        if (selection == 0) printers_.EnableWindow(FALSE);
    }
    const long paper = TaskInt(taskvalue::kDefaultPaperSize, 10);
    for (PaperSizeId id : kLaunchPapers) {
        // The id travels as item data, from which SaveToTaskInstance and SelectPrinterForPaperSize
        // read it back. A stored size that is not among the launch papers leaves nothing selected.
        const int index = papers_.InsertItem(-1, PaperName(id), 1, 1, id);
        if (index >= 0 && id == paper) papers_.SetCurSel(index);
    }
    if (TaskInt(taskvalue::kUserSizeChange, 1) == 0) papers_.EnableWindow(FALSE);
    // The scale can be edited when the user may change it and fitting is off, the same condition
    // under which SaveToTaskInstance writes it.
    if (TaskInt(taskvalue::kUserScaleChange, 1) == 0 || TaskInt(taskvalue::kScaleFit, 1) != 0) {
        scale_.EnableWindow(FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRINTUI_SCALE_SPIN), FALSE);
    }
    Str scale;
    scale.Format(L"%d", static_cast<int>(TaskInt(taskvalue::kScaleValue, 0)));
    scale_.SetWindowText(scale.c_str());
    const bool landscape = TaskInt(taskvalue::kDefaultOrientation, 0) != 0;
    CheckDlgButton(IDC_PRINTUI_LANDSCAPE, landscape ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PRINTUI_PORTRAIT, landscape ? BST_UNCHECKED : BST_CHECKED);
    if (TaskInt(taskvalue::kUserOrientationChange, 1) == 0) {
        for (int id : {IDC_PRINTUI_PORTRAIT, IDC_PRINTUI_LANDSCAPE, IDC_PRINTUI_ORIENTATION}) mbShowCtrl(id, false);
    }
    // An undecided type of 2 starts with the latest version ticked, as does 1; 0 ticks the
    // referenced version.
    const bool latest = TaskInt(taskvalue::kRefVersionType, 0) != 0;
    CheckDlgButton(IDC_PRINTUI_REF_LATEST, latest ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PRINTUI_REF_ATTACHED, latest ? BST_UNCHECKED : BST_CHECKED);
    // Each launch starts at one copy, whatever count is stored. Setting the text also raises
    // EN_CHANGE, which brings the total up to date through UpdateTotal.
    SetDlgItemInt(IDC_PRINTUI_COPIES, 1);
    // Has to come last: it looks the printer up by the paper size selected above.
    SelectPrinterForPaperSize();
}

// Runs after loading and on each change of paper, and does nothing unless the printer depends on
// the paper size. A size without a stored printer gives an empty entry; a failed read leaves the
// box as it was.
void PrintUIDlg::SelectPrinterForPaperSize() {
    if (_wtoi(ReadTaskText(taskvalue::kPrinterSelectionType, task_).c_str()) != 2) return;
    const int index = papers_.GetCurSel();
    if (index < 0) return;
    const std::wstring key = GetPaperSizeKey(static_cast<PaperSizeId>(papers_.GetItemData(index)));
    _variant_t value;
    if (FAILED(task_->GetValue(_bstr_t(key.c_str()), &value))) return;
    std::wstring printer;
    if (value.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) && value.bstrVal)
        printer.assign(value.bstrVal, SysStringLen(value.bstrVal));
    // The box is locked in this mode and shows just the one printer that belongs to the size.
    printers_.ResetContent();
    printers_.SetCurSel(printers_.InsertItem(-1, printer.c_str(), 0, 0));
}

// Returns only if the value was stored. Otherwise Fail throws, which abandons the rest of the save
// and makes UpdateData return FALSE, with the named control prepared to take the focus.
void PrintUIDlg::WriteValue(CDataExchange* dx, const wchar_t* name, const _variant_t& value, int control) {
    const HRESULT hr = task_->SetValue(_bstr_t(name), value);
    if (SUCCEEDED(hr)) return;
    AfxMessageBox(static_cast<const wchar_t*>(GetVaultErrorText(hr)), MB_OK);
    dx->PrepareCtrl(control);
    dx->Fail();
}

// Writes back just the values the task leaves to the user, each under the condition that made its
// control available. The failing checks rely on Fail not returning.
void PrintUIDlg::SaveToTaskInstance(CDataExchange* dx) {
    if (TaskInt(taskvalue::kRefVersionType, 2) == 2) {
        // The stored 2 is replaced by the decision itself: 0 for the referenced version, 1 for the
        // latest.
        const long latest = IsDlgButtonChecked(IDC_PRINTUI_REF_ATTACHED) == BST_CHECKED ? 0 : 1;
        WriteValue(dx, taskvalue::kRefVersionType, _variant_t(latest, VT_I4), IDC_PRINTUI_REF_ATTACHED);
    }
    if (TaskInt(taskvalue::kUserOrientationChange, 1) != 0) {
        const long landscape = IsDlgButtonChecked(IDC_PRINTUI_PORTRAIT) == BST_CHECKED ? 0 : 1;
        WriteValue(dx, taskvalue::kDefaultOrientation, _variant_t(landscape, VT_I4), IDC_PRINTUI_PORTRAIT);
    }
    // Types 0 and 2 leave the stored printer name alone, since the user had no choice there.
    if (TaskInt(taskvalue::kPrinterSelectionType, 1) == 1) {
        const int index = printers_.GetCurSel();
        const CString printer = index >= 0 ? printers_.GetItemText(index) : CString();
        if (printer.IsEmpty()) {
            VelmoraStringFileScope strings;
            const CString caption(TSS_internal(0, L"PrintUIDlg", nullptr, L"Print"));
            MessageBox(TaskText(168, L"No printer selected."), caption, MB_ICONINFORMATION);
            dx->PrepareCtrl(IDC_PRINTUI_PRINTER);
            dx->Fail();
        }
        WriteValue(dx, taskvalue::kPrinterName, _variant_t(static_cast<const wchar_t*>(printer)), IDC_PRINTUI_PRINTER);
    }
    // With no paper selected the stored size is kept.
    if (TaskInt(taskvalue::kUserSizeChange, 1) != 0 && papers_.GetCurSel() >= 0) {
        const long paper = static_cast<long>(papers_.GetItemData(papers_.GetCurSel()));
        WriteValue(dx, taskvalue::kDefaultPaperSize, _variant_t(paper, VT_I4), IDC_PRINTUI_PAPER);
    }
    // Text that is not a number, or is too large for an int, reads as 0, so the one test below
    // refuses it together with 0 and negative counts.
    const int copies = static_cast<int>(GetDlgItemInt(IDC_PRINTUI_COPIES, nullptr, TRUE));
    if (copies < 1) {
        AfxMessageBox(TaskText(125, L"Enter number of copies to print."), MB_OK);
        dx->PrepareEditCtrl(IDC_PRINTUI_COPIES);
        dx->Fail();
    }
    WriteValue(dx, taskvalue::kCopyCount, _variant_t(static_cast<long>(copies), VT_I4), IDC_PRINTUI_COPIES);
    if (TaskInt(taskvalue::kUserScaleChange, 1) != 0 && TaskInt(taskvalue::kScaleFit, 1) == 0) {
        const long scale = static_cast<int>(GetDlgItemInt(IDC_PRINTUI_SCALE, nullptr, TRUE));
        WriteValue(dx, taskvalue::kScaleValue, _variant_t(scale, VT_I4), IDC_PRINTUI_SCALE);
    }
    // The items come last, so a value refused above leaves the command's array untouched.
    if (!WriteCommandItems()) dx->Fail();
}

// WriteCommandItems sizes its array by this count, so both must walk the same list with the same
// test; a row counted differently would leave an empty record or run past the end.
long PrintUIDlg::SelectedCount() const {
    long count = 0;
    for (auto* node = fileRows_.Head(); node; node = node->next)
        if (node->element->selected) ++count;
    return count;
}

bool PrintUIDlg::WriteCommandItems() {
    const long count = SelectedCount();
    if (count == 0) {
        AfxMessageBox(TaskText(166, L"Please select at least one file."), MB_OK);
        return false;
    }
    try {
        SafeArray<CmdDataItem> records(static_cast<ULONG>(count));
        LONG next = 0;
        for (auto* node = fileRows_.Head(); node; node = node->next) {
            const FileInfo& row = *node->element;
            if (!row.selected) continue;
            CmdDataItem& record = records[next++];
            record.firstId = row.fileId;
            record.secondId = row.folderId;
            // Detach hands the strings over to the record; otherwise the temporary _bstr_t would
            // free them at the end of the statement. A folder path of "Parts" and the name "a.x"
            // give "Parts\a.x".
            record.firstText = _bstr_t((row.folderPath + L"\\" + row.name).c_str()).Detach();
            record.secondText = _bstr_t(row.configuration.c_str()).Detach();
            record.kind = 1;
            record.fourthId = row.attachedVersion;
        }
        // The old array is destroyed once the new one is complete, so an exception while filling
        // leaves the caller's items intact.
        if (items_) {
            if (*items_) SafeArrayDestroy(*items_);
            *items_ = records.Detach();
        }
        return true;
    } catch (const _com_error& error) {
        AfxMessageBox(static_cast<const wchar_t*>(GetVaultErrorText(error.Error())), MB_OK);
        return false;
    }
}

void PrintUIDlg::OnOK() {
    // A margins page that could not write its values keeps the dialog open on it.
    if (marginsTab_ && marginsPage_.m_hWnd && !marginsPage_.UpdateData(TRUE)) {
        tabs_.SetCurSel(1);
        ShowTab(1);
        return;
    }
    // A refused value has already been reported by the save, so the dialog just stays open.
    if (!UpdateData(TRUE)) return;
    EndLocalisedDialog(IDOK);
}

void PrintUIDlg::OnCancel() { EndLocalisedDialog(IDCANCEL); }

void PrintUIDlg::UpdateTotal() {
    // An empty or unreadable field counts as 0 copies. Three ticked files and 2 copies replace %1
    // with 6.
    const UINT copies = GetDlgItemInt(IDC_PRINTUI_COPIES, nullptr, FALSE);
    Str number;
    number.Format(L"%u", static_cast<unsigned>(SelectedCount() * copies));
    Str total(TaskText(126, L"Total: %1"));
    total.ReplaceExcept(L"%1", number.c_str(), L"%%");
    SetDlgItemText(IDC_PRINTUI_TOTAL, total.c_str());
}

// Tree and margins page share the same area, so one is hidden as the other appears, and the focus
// moves to the visible one.
void PrintUIDlg::ShowTab(int tab) {
    if (treeWindow_) ::ShowWindow(treeWindow_, tab == 0 ? SW_SHOW : SW_HIDE);
    if (marginsPage_.m_hWnd) marginsPage_.ShowWindow(tab == 1 ? SW_SHOW : SW_HIDE);
    if (tab == 1 && marginsPage_.m_hWnd)
        ::SetFocus(marginsPage_.m_hWnd);
    else if (treeWindow_)
        ::SetFocus(treeWindow_);
}

void PrintUIDlg::OnTabChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // TCN_SELCHANGE arrives after the switch, so the current selection is already the new tab.
    ShowTab(tabs_.GetCurSel());
}

void PrintUIDlg::OnReferenceVersion() {
    // tree_ is null until CreateTreeControl has obtained the control.
    if (tree_) tree_->Refresh();
}

void PrintUIDlg::OnSize(UINT, int cx, int cy) {
    Default();
    // The first size messages arrive while the window is being created, before OnInitDialog has
    // called mbInitStrWnd.
    if (!mbIsStrWndInitialized()) return;
    mvUpdateFixedCtrls();
    PlaceTreeWindow();
    PlaceMarginsPage();
    if (sizeGrip_.m_hWnd) sizeGrip_.MoveWindow(cx - kGripSize, cy - kGripSize, kGripSize, kGripSize);
}

void PrintUIDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    Default();
    // Written after the default handling, so that it cannot overwrite the limit.
    info->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
}

LRESULT PrintUIDlg::OnEraseBkgnd(WPARAM wParam, LPARAM) {
    HDC context = reinterpret_cast<HDC>(wParam);
    // Cuts a child window out of the area to be erased, which avoids flicker because the child
    // paints there itself. Its screen rectangle is converted to the client coordinates that the
    // device context uses.
    auto exclude = [this, context](HWND window) {
        CRect place;
        ::GetWindowRect(window, &place);
        ScreenToClient(&place);
        ExcludeClipRect(context, place.left, place.top, place.right, place.bottom);
    };
    if (tabs_.m_hWnd && tabs_.IsWindowVisible()) {
        // On version 6 the whole tab control is cut out. Elsewhere just the visible page is, so
        // the background around the page and behind the tab headers is still erased.
        if (IsWindowsVersion6())
            exclude(tabs_.m_hWnd);
        else if (treeWindow_ && ::IsWindowVisible(treeWindow_))
            exclude(treeWindow_);
        else if (marginsPage_.m_hWnd && marginsPage_.IsWindowVisible())
            exclude(marginsPage_.m_hWnd);
    }
    // Erases what the clip region still allows, so it has to follow the exclusions.
    return Default();
}
