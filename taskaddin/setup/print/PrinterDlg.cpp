/*
 * Lets the administrator choose how a print task finds its printer: one named printer, a list for
 * the user, or a printer for each paper size. The last is a list of PaperSizeRow objects, each of
 * which serves as the FocusEditValue of the page's cell editor. A click on a printer cell starts
 * an edit, and the arrow and Tab keys end it and post a click on the neighbouring row.
 * LoadSettings fills fields and rows, so the rows must have been added by OnInitDialog before;
 * SaveSettings writes both back unless the load failed.
 */
#include "PrinterDlg.h"

#include <comdef.h>
#include <windows.h>
// After windows.h, which it needs.
#include <winspool.h>

#include <functional>
#include <utility>
#include <vector>

#include "DataExchange.h"
#include "Glimpane.h"
#include "IconLibrary.h"
#include "MakerLibraries.h"
#include "PathPageValues.h"
#include "PrinterPaperIds.h"
#include "SetupResources.h"
#include "TaskText.h"
#include "TaskValues.h"

namespace {

constexpr int kImageUse = 3;

// The sizes with a printer row of their own; "Default" comes last.
bool HasOwnRow(PaperSizeId id) { return id != -1 && id != 1 && id != 11 && id != 12; }

_bstr_t ToBstr(const CString& text) { return _bstr_t(static_cast<const wchar_t*>(text)); }

// The local and connected printers the spooler knows; none when it cannot say.
std::vector<CString> Printers() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only asks for the size needed.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    // If the printers grew in number since the size was asked for, this call can fail, and the
    // result is an empty list.
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return {};
    std::vector<CString> printers;
    // The names point into the buffer, so the strings are built while it still exists.
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (info[i].pPrinterName) printers.emplace_back(info[i].pPrinterName);
    return printers;
}

void CopyCut(const CString& text, wchar_t* buffer, int size) {
    if (size <= 0) return;
    // At most size - 1 characters are copied, plus the terminator: "Printer" in a buffer of 5
    // becomes "Prin".
    lstrcpynW(buffer, text, size);
}

}  // namespace

// --- PaperSizeRow ------------------------------------------------------------------------------

void PaperSizeRow::GetText(int column, wchar_t* text, int size) {
    CopyCut(column == 0 ? paperName_ : column == 1 ? printerName_ : CString(), text, size);
}

CString PaperSizeRow::GetValue(FocusEdit&) {
    // BeginEdit calls this once at the start. The name is kept for Escape, because the editor's
    // timer may hand over typed text before that key comes.
    earlierPrinterName_ = printerName_;
    return printerName_;
}

bool PaperSizeRow::OnMouse(UINT kind, CPoint, UINT, int listIndex, int column, VListCtrl* list) {
    if (kind != kLeftDown || column != 1 || !list) return false;
    FocusEdit& editor = page_->Editor();
    // The running edit goes to its own row first.
    if (editor.m_hWnd) editor.EndEdit();
    // The rectangle is in the list's client coordinates, as BeginEdit expects with the list as
    // parent.
    CRect cell;
    if (!list->GetSubItemRect(listIndex, 1, LVIR_BOUNDS, cell)) return false;
    if (!editor.BeginEdit(this, cell, list, IDC_PRINTER_CELL_EDITOR)) return false;
    // The arrow and Tab keys count from this index. It is set in time, since the editor gets the
    // focus only through a posted message.
    rowIndex_ = listIndex;
    return true;
}

bool PaperSizeRow::OnKeyDown(UINT virtualKey) {
    switch (virtualKey) {
        case VK_ESCAPE:
            // Closed before the focus moves: the focus loss would commit the typed text.
            printerName_ = earlierPrinterName_;
            page_->Editor().CancelEdit();
            page_->SetFocus();
            return true;
        case VK_UP:
            // MoveToRow returns true in every case, so the key goes no further; by then the focus
            // change has closed the editor.
            return page_->MoveToRow(rowIndex_ - 1, 1);
        case VK_DOWN:
            return page_->MoveToRow(rowIndex_ + 1, 1);
        case VK_TAB:
            // The high bit of GetKeyState tells that Shift is down, which makes Tab go up instead
            // of down.
            return page_->MoveToRow((GetKeyState(VK_SHIFT) & 0x8000) ? rowIndex_ - 1 : rowIndex_ + 1, 1);
        default:
            return false;
    }
}

// --- CPrinterDlg -------------------------------------------------------------------------------

CPrinterDlg::CPrinterDlg(CWnd* parent) : CSetupPage(IDD_PRINTER_PAGE, parent) {
    MapCommandRange(IDC_PRINTER_ALWAYS, IDC_PRINTER_BY_PAPER, BN_CLICKED, &CPrinterDlg::OnModeClicked);
}

// The list lets go of the image list before it goes.
CPrinterDlg::~CPrinterDlg() {
    if (papers_.m_hWnd) {
        papers_.SetImageList(nullptr, LVSIL_NORMAL);
        papers_.SetImageList(nullptr, LVSIL_SMALL);
    }
}

void CPrinterDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, IDC_PRINTER_ALWAYS, mode_);
    DDX_Control(dx, IDC_PRINTER_PAPERS, papers_);
    DDX_Text(dx, IDC_PRINTER_NAME, printerName_);
    DDX_Text(dx, IDC_PRINTER_LIST, printerList_);
    DDX_Control(dx, IDC_PRINTER_NAME, printerCombo_);
}

BOOL CPrinterDlg::OnInitDialog() {
    VelmoraStringFileScope strings;
    const BOOL result = CSetupPage::OnInitDialog();
    InitStrings(L"PrinterDlg");
    CreateImages();
    papers_.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES);
    // Rows ask for the left button press only, the one event their OnMouse acts on.
    papers_.SetEventMask(VListCtrlItem::kLeftDown);
    InsertColumns();
    AddRows();
    AddPrinters();
    UpdateControls();
    return result;
}

void CPrinterDlg::CreateImages() {
    // The system's small icon size serves when the library that gives a scaled size is not ready.
    SIZE size{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
    if (PatternLibraryReady()) size = CDPIHelper::get()->getDesiredBitmapImageSize(kImageUse, SIZE{0, 0});
    images_.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 1, 0);
    icon_.reset(LoadPngImageIconAsPerDPI(L"PNG_FILE", kImageUse));
    if (icon_) images_.Add(icon_.get());
    papers_.SetImageList(&images_, LVSIL_NORMAL);
    papers_.SetImageList(&images_, LVSIL_SMALL);
}

void CPrinterDlg::InsertColumns() {
    CRect window;
    papers_.GetWindowRect(&window);
    // The second column takes what the division leaves, so both add up to the full width: 503
    // pixels give 100 and 403.
    const int paperWidth = window.Width() / 5;
    papers_.InsertColumn(0, TaskText(17, L"Paper Size"), LVCFMT_LEFT, paperWidth);
    papers_.InsertColumn(1, TaskText(18, L"Printer Name"), LVCFMT_LEFT, window.Width() - paperWidth);
}

void CPrinterDlg::AddRows() {
    for (const PaperSize& paper : PaperSizeTable)
        if (HasOwnRow(paper.id)) papers_.AddRow(new PaperSizeRow(this, paper.id, paper.name));
    // Row positions are neither paper ids nor table positions: A4 (id 10) is at position 9 and
    // "Default" (id -1) at position 10. Code that needs the size must ask the row for Paper().
    papers_.AddRow(new PaperSizeRow(this, -1, L"Default"));
    papers_.UpdateItemCount();
    papers_.Invalidate();
}

void CPrinterDlg::AddPrinters() {
    for (const CString& printer : Printers()) printerCombo_.AddString(printer);
}

PaperSizeRow* CPrinterDlg::Row(int position) const {
    // The cast is unchecked, so papers_ may hold rows of this class only.
    return static_cast<PaperSizeRow*>(papers_.GetRow(position));
}

void CPrinterDlg::OnModeClicked(UINT id) {
    // The mode is the distance from the first button's id, so the three ids must be consecutive
    // and in the order of the mode constants.
    mode_ = static_cast<int>(id - IDC_PRINTER_ALWAYS);
    UpdateControls();
}

void CPrinterDlg::UpdateControls() {
    // At most one of the three controls is enabled, the one that belongs to the current mode.
    mbEnableCtrl(IDC_PRINTER_NAME, mode_ == kNamedPrinter);
    mbEnableCtrl(IDC_PRINTER_LIST, mode_ == kUserPicks);
    mbEnableCtrl(IDC_PRINTER_PAPERS, mode_ == kByPaperSize);
}

bool CPrinterDlg::MoveToRow(int row, int column) {
    // Taking the focus from the editor ends its edit, which commits it.
    papers_.SetFocus();
    // Beyond the first or last row nothing new is opened, but the edit has already ended.
    if (row < 0 || row >= papers_.GetRowCount()) return true;
    // A row scrolled out of the list would take no click.
    papers_.EnsureVisible(row, FALSE);
    CRect cell;
    if (papers_.GetSubItemRect(row, column, LVIR_BOUNDS, cell)) {
        const CPoint centre(cell.left + (cell.right - cell.left) / 2,
                            cell.top + (cell.bottom - cell.top) / 2);
        // The click is posted, not sent, so the key handling of the closed editor finishes first.
        // The list then passes it to the row's OnMouse, which opens the editor there.
        papers_.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    }
    return true;
}

HRESULT CPrinterDlg::LoadSettings(IVdxTaskProperties* task) {
    // Until the values are read the controls hold no stored state: a save must not write them.
    loadResult_ = E_UNEXPECTED;
    try {
        if (!task) _com_issue_error(E_POINTER);
        loadResult_ = ReadValues(task);
    } catch (const _com_error& error) {
        // Recorded before the error goes on, so that SaveSettings refuses to write after a failed
        // conversion too.
        loadResult_ = error.Error();
        throw;
    }
    return loadResult_;
}

HRESULT CPrinterDlg::ReadValues(IVdxTaskProperties* task) {
    const std::pair<const wchar_t*, std::function<void(const VARIANT&)>> steps[] = {
        {taskvalue::kPrinterSelectionType, [&](const VARIANT& v) { mode_ = LongOfValue(v); }},
        {taskvalue::kPrinterName, [&](const VARIANT& v) { printerName_ = TextOfValue(v); }},
        {taskvalue::kPrinterNameList, [&](const VARIANT& v) { printerList_ = TextOfValue(v); }},
    };
    HRESULT hr = S_OK;
    for (const auto& [name, apply] : steps) {
        _variant_t value;
        hr = task->GetValue(_bstr_t(name), value.GetAddress());
        // A failure among these three values returns before any control is refreshed.
        if (FAILED(hr)) return hr;
        if (hr == S_OK) apply(value);
    }
    UpdateData(FALSE);
    for (int position = 0; position < papers_.GetRowCount(); ++position) {
        PaperSizeRow* row = Row(position);
        _variant_t value;
        // Every row has a key: the sizes that HasOwnRow leaves out are those with an empty one,
        // and -1 gives the "DEF" key.
        hr = task->GetValue(_bstr_t(GetPaperSizeKey(row->Paper()).c_str()), value.GetAddress());
        // Leaves the loop only, so the names read so far are still displayed; the failure is
        // returned and blocks a later save.
        if (FAILED(hr)) break;
        // There is no test for S_OK as above: an absent value passes through as an empty variant,
        // so the row is set after each successful read.
        row->SetPrinterName(TextOfValue(value));
    }
    papers_.UpdateItemCount();
    papers_.Invalidate();
    UpdateControls();
    return hr;
}

HRESULT CPrinterDlg::SaveSettings(IVdxTaskProperties* task) {
    if (FAILED(loadResult_)) return loadResult_;
    if (!task) _com_issue_error(E_POINTER);
    // The names are held as strings of their own, because GetPaperSizeKey returns a temporary for
    // each row added below.
    std::vector<std::pair<std::wstring, _variant_t>> writes = {
        {taskvalue::kPrinterSelectionType.name, _variant_t(static_cast<long>(mode_), VT_I4)},
        {taskvalue::kPrinterName.name, _variant_t(ToBstr(printerName_))},
        {taskvalue::kPrinterNameList.name, _variant_t(ToBstr(printerList_))},
    };
    for (int position = 0; position < papers_.GetRowCount(); ++position) {
        const PaperSizeRow* row = Row(position);
        // Rows without a printer are written as well, so clearing a name also reaches the task.
        writes.emplace_back(GetPaperSizeKey(row->Paper()), _variant_t(ToBstr(row->PrinterName())));
    }
    HRESULT hr = S_OK;
    for (const auto& [name, value] : writes) {
        hr = task->SetValue(_bstr_t(name.c_str()), value);
        // The save ends at the first failure; values written before it stay in the task.
        if (FAILED(hr)) break;
    }
    return hr;
}
