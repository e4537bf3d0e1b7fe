/*
 * Opens a modal dialog around a page that an add-in makes, and records what the add-in answered
 * and what the page's list shows. Run creates the vault object and the dialog; WM_INITDIALOG leads
 * through DialogProc to OnInitDialog, which calls the hook, sizes the dialog to the page, reads
 * the list and shows the window. The steps share record_ and dialog_: PageWindow takes its handle
 * from record_, so CallHook must come before LayOut and ReadListedFiles. Run answers a reference
 * to record_, which the next Run overwrites.
 */
#include "TaskDetailsView.h"

#include <commctrl.h>
#include <comdef.h>

#include <algorithm>
#include <utility>

#include "DialogTemplate.h"
#include "HostWindows.h"
#include "RecordArrays.h"
#include "VdxRecords.h"

namespace standin {

namespace {

constexpr UINT kShownMessage = WM_APP + 1;

// In dialog units: the margins, the title line, the button and the smallest page area.
constexpr int kMargin = 7;
constexpr int kTitleHeight = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMinAreaWidth = 200;
constexpr int kMinAreaHeight = 120;
constexpr int kCellText = 260;

// A cell the list does not answer for reads as empty text and image -1; text longer than 259
// characters is cut to fit the buffer with its null.
ListedCell ReadCell(HWND list, int item, int column) {
    wchar_t text[kCellText] = {};
    LVITEMW cell{};
    cell.mask = LVIF_TEXT | LVIF_IMAGE;
    cell.iItem = item;
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = kCellText;
    cell.iImage = -1;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
    return {text, cell.iImage};
}

}  // namespace

std::optional<ListedFiles> ReadListedFiles(HWND page) {
    // Only direct children of the page are searched; a list view nested deeper is not found.
    const HWND list = FindWindowExW(page, nullptr, WC_LISTVIEWW, nullptr);
    if (!list) return std::nullopt;
    ListedFiles listed;
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int column = 0; column < columns; ++column) {
        wchar_t heading[kCellText] = {};
        LVCOLUMNW info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.pszText = heading;
        info.cchTextMax = kCellText;
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
        listed.columns.push_back({heading, info.cx});
    }
    const int items = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < items; ++item) {
        std::vector<ListedCell> row;
        for (int column = 0; column < columns; ++column) row.push_back(ReadCell(list, item, column));
        listed.rows.push_back(std::move(row));
    }
    // The handle is the one the list view uses, not a copy: the caller must not destroy it, and it
    // may end with the list.
    listed.smallImages = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    return listed;
}

TaskDetailsView::TaskDetailsView(const StandIn& client, IVdxAddIn5* addIn, IVdxTaskInstance* task)
    : client_(client), addIn_(addIn), task_(task) {}

const TaskDetailsRecord& TaskDetailsView::Run(HWND owner) {
    record_ = TaskDetailsRecord{};
    const HRESULT hr = client_.CreateVault(&vault_);
    if (FAILED(hr)) {
        record_.opened = hr;
        return record_;
    }
    DialogTemplate dialog(kTaskDetailsCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                          WS_EX_CONTROLPARENT, kMargin * 2 + kMinAreaWidth,
                          kMargin * 4 + kTitleHeight + kMinAreaHeight + kButtonHeight);
    dialog.Add(DialogTemplate::Class::Static, L"", kDetailsTitleId, kMargin, kMargin, kMinAreaWidth, kTitleHeight,
               SS_LEFT | SS_NOPREFIX);
    dialog.Add(DialogTemplate::Class::Button, L"Close", IDCANCEL, 0, 0, kButtonWidth, kButtonHeight,
               WS_TABSTOP | BS_DEFPUSHBUTTON);
    SetLastError(ERROR_SUCCESS);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, DialogProc,
                                                   reinterpret_cast<LPARAM>(this));
    // DialogBoxIndirectParamW gives -1 on failure and 0 for an invalid owner, but 0 is also what
    // OnInitDialog ends the dialog with. dialog_ tells the two apart: WM_INITDIALOG sets it, so
    // null means that the dialog never came up.
    if (result == -1 || (result == 0 && !dialog_)) {
        const DWORD error = GetLastError();
        record_.opened = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_WINDOW_HANDLE);
    }
    dialog_ = nullptr;
    vault_ = nullptr;
    return record_;
}

INT_PTR CALLBACK TaskDetailsView::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<TaskDetailsView*>(lParam);
        self->dialog_ = dialog;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<TaskDetailsView*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // WM_SETFONT and others arrive before WM_INITDIALOG has stored the object.
    if (!self) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                self->record_.closedWith = IDCANCEL;
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case kShownMessage:
            // The action is taken out before it runs, so a second message handled while it pumps
            // messages does not start it again.
            if (self->onShown_) std::exchange(self->onShown_, nullptr)(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL TaskDetailsView::OnInitDialog() {
    record_.opened = S_OK;
    record_.result = CallHook();
    if (FAILED(record_.result) || !IsWindow(PageWindow())) {
        // Ended before it shows: no focus, which would activate it.
        EndDialog(dialog_, 0);
        return FALSE;
    }
    SetDlgItemTextW(dialog_, kDetailsTitleId, record_.title.value_or(L"").c_str());
    LayOut();
    ShowWindow(PageWindow(), SW_SHOW);
    record_.listed = ReadListedFiles(PageWindow());
    // Shown here, laid out and with its page, rather than by the dialog manager when idle.
    ShowWindow(dialog_, SW_SHOWNORMAL);
    // Posted, not sent: it is handled by the dialog's own loop, after this method has returned and
    // the dialog manager has finished its setup.
    PostMessageW(dialog_, kShownMessage, 0, 0);
    return TRUE;
}

HRESULT TaskDetailsView::CallHook() {
    SafeArrayOwner items;
    HRESULT hr = CreateRecordVector(vdx::kRecordCmdDataItem, 0, &items);
    if (FAILED(hr)) return hr;
    VdxCmd cmd{};
    cmd.type = kHookTaskDetails;
    // A window handle has 32 significant bits even in a 64-bit process, so it survives the long;
    // PageWindow widens it back with its sign.
    cmd.window = static_cast<long>(reinterpret_cast<LONG_PTR>(dialog_));
    cmd.vault = vault_.GetInterfacePtr();
    cmd.taskObject = task_.GetInterfacePtr();
    // The call passes the array in and out: the owner lets go of it first and afterwards takes
    // over whatever `passed` holds, so an array the add-in put there is freed too.
    SAFEARRAY* passed = items.Detach();
    hr = addIn_->HandleCommand(&cmd, &passed);
    *items.put() = passed;
    // What the add-in put into the record is the client's to free; what it handed in stays its own.
    _bstr_t title;
    if (cmd.text) {
        title.Attach(cmd.text);
        record_.title = std::wstring(cmd.text, SysStringLen(cmd.text));
    }
    ComPtr<IUnknown> answered;
    // An unchanged pointer is borrowed from task_ and must not be released here; a different one
    // carries a reference that `answered` releases. Null counts as changed, but not as an object.
    if (cmd.taskObject != task_.GetInterfacePtr()) {
        answered.Attach(cmd.taskObject);
        record_.answeredWithObject = cmd.taskObject != nullptr;
    }
    record_.pageWindow = cmd.window;
    return hr;
}

// The title runs along the top, the page below it, "Close" under the page's right edge.
void TaskDetailsView::LayOut() {
    const SIZE margin = Pixels(dialog_, kMargin, kMargin);
    const SIZE title = Pixels(dialog_, 0, kTitleHeight);
    const SIZE button = Pixels(dialog_, kButtonWidth, kButtonHeight);
    SIZE area = Pixels(dialog_, kMinAreaWidth, kMinAreaHeight);
    RECT page{};
    if (GetWindowRect(PageWindow(), &page)) {
        area.cx = std::max(area.cx, page.right - page.left);
        area.cy = std::max(area.cy, page.bottom - page.top);
    }
    // With a margin of 10 by 11 pixels, a title 16 high, an area of 300 by 195 and a button of 75
    // by 23, the page starts at 11 + 16 + 5 = 32, the button at 32 + 195 + 11 = 238, and the
    // client area is 320 by 272.
    const int pageTop = margin.cy + title.cy + margin.cy / 2;
    const int buttonTop = pageTop + area.cy + margin.cy;
    const int clientWidth = margin.cx + area.cx + margin.cx;
    const int clientHeight = buttonTop + button.cy + margin.cy;
    Place(GetDlgItem(dialog_, kDetailsTitleId), margin.cx, margin.cy, area.cx, title.cy);
    Place(PageWindow(), margin.cx, pageTop, area.cx, area.cy);
    Place(GetDlgItem(dialog_, IDCANCEL), clientWidth - margin.cx - button.cx, buttonTop, button.cx, button.cy);

    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    RECT window{};
    GetWindowRect(dialog_, &window);
    // Keep the dialog's centre where DS_CENTER put it.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // A window from 400 to 700 that becomes 400 wide moves to (400 + 700 - 400) / 2 = 350 and
    // keeps its centre at 550. The floor of 0 keeps the caption of a very tall dialog from going
    // above the primary screen.
    const int left = (window.left + window.right - width) / 2, top = (window.top + window.bottom - height) / 2;
    SetWindowPos(dialog_, nullptr, std::max(0, left), std::max(0, top), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace standin
