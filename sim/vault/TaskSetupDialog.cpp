/*
 * Runs a task's setup pages in a modal dialog built in memory and records how the add-in answered.
 * Run creates the objects handed to the add-in and enters the modal loop, where DialogProc sends
 * initialisation to OnInitDialog and button presses to Press. Both reach the add-in through
 * CallHook, which settles who owns the array, text and object afterwards. The pages kept in
 * record_ drive the layout and the list, so a list index, a page index and shown_ mean the same
 * position. dialog_ and shown_ are reset once the modal loop ends, while record_ stays readable
 * until the next Run.
 */
#include "TaskSetupDialog.h"

#include <comdef.h>

#include <algorithm>
#include <utility>

#include "DialogTemplate.h"
#include "HostWindows.h"
#include "RecordArrays.h"
#include "VdxRecords.h"

namespace standin {

namespace {

// Posted by OnInitDialog to its own window, so that the OnShown action runs from the message loop
// after initialisation has returned.
constexpr UINT kShownMessage = WM_APP + 1;

// In dialog units: the list, the buttons, the margins and the smallest page area.
constexpr int kMargin = 7;
constexpr int kListWidth = 100;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMinAreaWidth = 200;
constexpr int kMinAreaHeight = 150;

// Window handles have 32 significant bits, so widening through the signed LONG_PTR restores the
// handle in a 64-bit build too. CallHook narrows the dialog's handle the opposite way.
HWND PageHandle(const SetupPage& page) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(page.window)); }

}  // namespace

TaskSetupDialog::TaskSetupDialog(const StandIn& client, IVdxAddIn5* addIn,
                                 std::shared_ptr<TaskPropertiesState> task)
    : client_(client), addIn_(addIn), task_(std::move(task)) {}

// The returned reference is to record_, which the next Run clears.
const TaskSetupRecord& TaskSetupDialog::Run(HWND owner) {
    record_ = TaskSetupRecord{};
    HRESULT hr = client_.CreateTaskProperties(task_, &properties_);
    if (SUCCEEDED(hr)) hr = client_.CreateVault(&vault_);
    // Without both objects no window is created, and setupResult keeps E_PENDING because no hook
    // was called.
    if (FAILED(hr)) {
        record_.opened = hr;
        return record_;
    }
    // A provisional size of 3*7+100+200 = 321 by 3*7+150+14 = 185 dialog units. LayOut resizes the
    // window once the pages are known, and places the buttons, which start at 0,0.
    DialogTemplate dialog(kTaskSetupCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                          WS_EX_CONTROLPARENT, kMargin * 3 + kListWidth + kMinAreaWidth,
                          kMargin * 3 + kMinAreaHeight + kButtonHeight);
    dialog.Add(DialogTemplate::Class::ListBox, L"", kSetupPageListId, kMargin, kMargin, kListWidth,
               kMinAreaHeight, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
    dialog.Add(DialogTemplate::Class::Button, L"OK", IDOK, 0, 0, kButtonWidth, kButtonHeight,
               WS_TABSTOP | BS_DEFPUSHBUTTON);
    dialog.Add(DialogTemplate::Class::Button, L"Cancel", IDCANCEL, 0, 0, kButtonWidth, kButtonHeight,
               WS_TABSTOP | BS_PUSHBUTTON);
    // Cleared so that an error left by an earlier call isn't taken for the reason the dialog
    // failed.
    SetLastError(ERROR_SUCCESS);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, DialogProc,
                                             reinterpret_cast<LPARAM>(this));
    // A result of 0 is ambiguous: it means an invalid owner, but also the EndDialog(dialog_, 0)
    // after a failed setup hook. Only in the second case did WM_INITDIALOG set dialog_, so opened
    // then stays S_OK.
    if (result == -1 || (result == 0 && !dialog_)) {
        DWORD error = GetLastError();
        record_.opened = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_WINDOW_HANDLE);
    }
    dialog_ = nullptr;
    shown_ = -1;
    properties_ = nullptr;
    vault_ = nullptr;
    return record_;
}

INT_PTR CALLBACK TaskSetupDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<TaskSetupDialog*>(lParam);
        self->dialog_ = dialog;
        // The member is emptied before the action runs, so the action can't start again if it
        // causes further messages. dialog_ is already set, so Window() works inside it.
        if (self->onCreated_) std::exchange(self->onCreated_, nullptr)(dialog);
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<TaskSetupDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG has stored the pointer; they get default handling.
    if (!self) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kSetupPageListId && HIWORD(wParam) == LBN_SELCHANGE) {
                self->ShowIndex(
                    static_cast<int>(SendDlgItemMessageW(dialog, kSetupPageListId, LB_GETCURSEL, 0, 0)));
                return TRUE;
            }
            // The dialog manager turns Enter, Escape and the close box into WM_COMMAND with these
            // ids, so they need no cases of their own.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                self->Press(LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case kShownMessage:
            if (self->onShown_) std::exchange(self->onShown_, nullptr)(dialog);
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL TaskSetupDialog::OnInitDialog() {
    record_.opened = S_OK;
    // The state may already hold lists from earlier calls. With two before and still two after the
    // hook, the add-in registered none and pages stays empty; with three, the last one is used.
    const std::size_t listsBefore = task_->PageLists().size();
    record_.setupResult = CallHook(kHookTaskSetup, std::nullopt).result;
    if (FAILED(record_.setupResult)) {
        // Ended before it shows: no focus, which would activate it.
        EndDialog(dialog_, 0);
        return FALSE;
    }
    const std::vector<std::vector<SetupPage>> lists = task_->PageLists();
    if (lists.size() > listsBefore) record_.pages = lists.back();
    // The list box has no LBS_SORT style, so the titles keep the order of record_.pages and the
    // selected index can be used as a page index.
    for (const SetupPage& page : record_.pages)
        SendDlgItemMessageW(dialog_, kSetupPageListId, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(page.title.c_str()));
    LayOut();
    if (!record_.pages.empty()) {
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the page has to be shown explicitly.
        SendDlgItemMessageW(dialog_, kSetupPageListId, LB_SETCURSEL, 0, 0);
        ShowIndex(0);
    }
    // Shown here, laid out and with its pages, rather than by the dialog manager when idle.
    ShowWindow(dialog_, SW_SHOWNORMAL);
    PostMessageW(dialog_, kShownMessage, 0, 0);
    return TRUE;
}

// The page area takes the largest page; the list runs beside it, the buttons below its right edge.
void TaskSetupDialog::LayOut() {
    const SIZE margin = Pixels(dialog_, kMargin, kMargin);
    const SIZE list = Pixels(dialog_, kListWidth, 0);
    const SIZE button = Pixels(dialog_, kButtonWidth, kButtonHeight);
    const SIZE gap = Pixels(dialog_, kButtonGap, 0);
    SIZE area = Pixels(dialog_, kMinAreaWidth, kMinAreaHeight);
    for (const SetupPage& page : record_.pages) {
        RECT rect{};
        // A page whose window no longer exists doesn't count towards the area.
        if (!IsWindow(PageHandle(page)) || !GetWindowRect(PageHandle(page), &rect)) continue;
        area.cx = std::max(area.cx, rect.right - rect.left);
        area.cy = std::max(area.cy, rect.bottom - rect.top);
    }
    // In pixels, with margins of 10, a list 150 wide, an area of 400 by 300 and buttons 75 by 23
    // with a gap of 6: areaLeft is 170, the client area is 580 by 353 and buttonTop is 320. Cancel
    // starts at 495 and OK at 414, ending 6 before Cancel.
    const int areaLeft = margin.cx + list.cx + margin.cx;
    const int clientWidth = areaLeft + area.cx + margin.cx;
    const int buttonTop = margin.cy + area.cy + margin.cy;
    const int clientHeight = buttonTop + button.cy + margin.cy;
    Place(GetDlgItem(dialog_, kSetupPageListId), margin.cx, margin.cy, list.cx, area.cy);
    Place(GetDlgItem(dialog_, IDCANCEL), clientWidth - margin.cx - button.cx, buttonTop, button.cx,
          button.cy);
    Place(GetDlgItem(dialog_, IDOK), clientWidth - margin.cx - 2 * button.cx - gap.cx, buttonTop, button.cx,
          button.cy);
    // The pages keep their own size. As children of the dialog they are positioned in its client
    // coordinates.
    for (const SetupPage& page : record_.pages)
        SetWindowPos(PageHandle(page), nullptr, areaLeft, margin.cy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Adds the caption and borders to the client size. The left and top edges become negative, so
    // the window's size is the difference of the edges, not right and bottom alone.
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    RECT window{};
    GetWindowRect(dialog_, &window);
    // Keep the dialog's centre where DS_CENTER put it.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // A window from 200 to 600 that becomes 500 wide moves to (200+600-500)/2 = 150, still centred
    // on 400. A negative result is raised to 0 below.
    const int left = (window.left + window.right - width) / 2,
              top = (window.top + window.bottom - height) / 2;
    SetWindowPos(dialog_, nullptr, std::max(0, left), std::max(0, top), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// An index out of range, such as the -1 that LB_GETCURSEL gives without a selection, leaves the
// current page as it is. The other pages are hidden first because they all share one corner.
void TaskSetupDialog::ShowIndex(int index) {
    if (index < 0 || index >= static_cast<int>(record_.pages.size())) return;
    for (int i = 0; i < static_cast<int>(record_.pages.size()); ++i)
        if (i != index && IsWindow(PageHandle(record_.pages[i])))
            ShowWindow(PageHandle(record_.pages[i]), SW_HIDE);
    if (IsWindow(PageHandle(record_.pages[index]))) ShowWindow(PageHandle(record_.pages[index]), SW_SHOW);
    shown_ = index;
}

void TaskSetupDialog::Press(int buttonId) {
    // The add-in's hook may pump messages (its message boxes): a second press waits its turn.
    if (pressing_) return;
    // While this is set, a nested press returns without a hook call or an entry in presses.
    pressing_ = true;
    SetupButtonPress press;
    press.button = WindowText(GetDlgItem(dialog_, buttonId));
    const HookAnswer answer = CallHook(kHookTaskSetupButton, press.button);
    press.result = answer.result;
    press.cancel = answer.cancel;
    press.text = answer.text;
    // Only OK can be refused. Any success code with cancel 0, S_FALSE included, lets it close.
    const bool refused = buttonId == IDOK && (answer.cancel != 0 || FAILED(answer.result));
    // If the add-in left the text alone, it still holds the button's caption, and the page changes
    // only if one has that title.
    if (refused && answer.cancel != 0 && answer.text) ShowPage(*answer.text);
    press.closed = !refused;
    // Read after ShowPage, so that it names the page the refusal led to.
    if (refused) press.shownPage = ShownPage();
    record_.presses.push_back(press);
    pressing_ = false;
    if (refused) return;
    record_.closedWith = buttonId;
    EndDialog(dialog_, buttonId);
}

// Fills one command record, calls the add-in and copies its answer out. The fields are read even
// when the call failed, so Press must check result as well as cancel.
TaskSetupDialog::HookAnswer TaskSetupDialog::CallHook(long type, const std::optional<std::wstring>& text) {
    HookAnswer answer;
    SafeArrayOwner items;
    answer.result = CreateRecordVector(vdx::kRecordCmdDataItem, 0, &items);
    if (FAILED(answer.result)) return answer;
    _bstr_t textIn;
    if (text) textIn = text->c_str();
    VdxCmd cmd{};
    cmd.type = type;
    cmd.window = static_cast<long>(reinterpret_cast<LONG_PTR>(dialog_));
    cmd.vault = vault_.GetInterfacePtr();
    cmd.text = textIn;
    cmd.taskObject = properties_.GetInterfacePtr();
    // The add-in gets the address of the array pointer and may replace the array, so items lets go
    // of it first and then takes back whatever pointer is left.
    SAFEARRAY* passed = items.Detach();
    answer.result = addIn_->HandleCommand(&cmd, &passed);
    *items.put() = passed;
    answer.cancel = cmd.cancel;
    // Copied by its stored length, so embedded null characters survive, and before the owners
    // below release the text.
    if (cmd.text) answer.text = std::wstring(cmd.text, SysStringLen(cmd.text));
    // A text or object the add-in put into the record is a new one that the client frees; the
    // ones handed in stay the client's.
    _bstr_t addInsText;
    if (cmd.text != textIn.GetBSTR()) addInsText.Attach(cmd.text);
    ComPtr<IUnknown> addInsObject;
    if (cmd.taskObject != properties_.GetInterfacePtr()) addInsObject.Attach(cmd.taskObject);
    return answer;
}

// The comparison is exact and case-sensitive; among equal titles the first page wins.
int TaskSetupDialog::IndexOf(const std::wstring& title) const {
    for (std::size_t i = 0; i < record_.pages.size(); ++i)
        if (record_.pages[i].title == title) return static_cast<int>(i);
    return -1;
}

HWND TaskSetupDialog::PageWindow(const std::wstring& title) const {
    const int index = IndexOf(title);
    return index < 0 ? nullptr : PageHandle(record_.pages[index]);
}

// shown_ is only set by ShowIndex after its range check, so it is a valid index whenever it isn't
// negative.
std::wstring TaskSetupDialog::ShownPage() const {
    return shown_ < 0 ? std::wstring() : record_.pages[shown_].title;
}

// Outside the modal loop dialog_ is null and this returns false, even if the record still has the
// title.
bool TaskSetupDialog::ShowPage(const std::wstring& title) {
    const int index = IndexOf(title);
    if (index < 0 || !dialog_) return false;
    SendDlgItemMessageW(dialog_, kSetupPageListId, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowIndex(index);
    return true;
}

}  // namespace standin
