/*
 * Starts a task through an add-in: Run makes the task and vault objects, CallLaunchHook asks the
 * add-in, and the answer decides whether the launch ends, the task is queued at once or ShowPage
 * puts the offered page in a modal dialog. There each button goes through Press to a second hook,
 * and only an accepted "OK" sets queued. The item array stays the caller's: items_ points to its
 * owner for the length of Run, and both hooks detach the array, pass it in and out and put the
 * result back. record_ gathers the answers and supplies the page that OnInitDialog and LayOut
 * need.
 */
#include "TaskLaunchDialog.h"

#include <comdef.h>

#include <algorithm>
#include <utility>

#include "DialogTemplate.h"
#include "HostWindows.h"
#include "VdxRecords.h"

namespace standin {

namespace {

constexpr UINT kShownMessage = WM_APP + 1;

// In dialog units: the buttons, the margins and the smallest page area.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMinAreaWidth = 200;
constexpr int kMinAreaHeight = 100;

HWND PageHandle(const SetupPage& page) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(page.window)); }

}  // namespace

TaskLaunchDialog::TaskLaunchDialog(const StandIn& client, IVdxAddIn5* addIn, std::shared_ptr<TaskInstanceState> task)
    : client_(client), addIn_(addIn), task_(std::move(task)) {}

const TaskLaunchRecord& TaskLaunchDialog::Run(HWND owner, SafeArrayOwner& items) {
    record_ = TaskLaunchRecord{};
    items_ = &items;
    owner_ = owner;
    HRESULT hr = client_.CreateTaskInstance(task_, &instance_);
    if (SUCCEEDED(hr)) hr = client_.CreateVault(&vault_);
    // A selection of null becomes an empty array, so the add-in gets an array in either case.
    if (SUCCEEDED(hr) && !items.get()) hr = CreateRecordVector(vdx::kRecordCmdDataItem, 0, &items);
    if (FAILED(hr)) {
        record_.opened = hr;
        return record_;
    }
    record_.opened = S_OK;
    if (onCreated_) std::exchange(onCreated_, nullptr)(owner);
    CallLaunchHook();
    // Only -1, the COM value for true, cancels here, while Press takes any nonzero cancel of "OK"
    // as a refusal: a cancel of 1 lets the launch go on but would keep the dialog open.
    const bool ends = FAILED(record_.launchResult) || record_.cancel == -1;
    // With a page this stays false until Press accepts "OK", so a dialog that fails to open queues
    // nothing.
    record_.queued = !ends && !record_.page;
    if (!ends && record_.page) ShowPage();
    items_ = nullptr;
    instance_ = nullptr;
    vault_ = nullptr;
    return record_;
}

void TaskLaunchDialog::ShowPage() {
    DialogTemplate dialog(kTaskLaunchCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                          WS_EX_CONTROLPARENT, kMargin * 2 + kMinAreaWidth,
                          kMargin * 3 + kMinAreaHeight + kButtonHeight);
    dialog.Add(DialogTemplate::Class::Button, L"OK", IDOK, 0, 0, kButtonWidth, kButtonHeight,
               WS_TABSTOP | BS_DEFPUSHBUTTON);
    dialog.Add(DialogTemplate::Class::Button, L"Cancel", IDCANCEL, 0, 0, kButtonWidth, kButtonHeight,
               WS_TABSTOP | BS_PUSHBUTTON);
    SetLastError(ERROR_SUCCESS);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner_, DialogProc,
                                                   reinterpret_cast<LPARAM>(this));
    // 0 with dialog_ still null means that WM_INITDIALOG never ran, as with an invalid owner;
    // opened then turns from S_OK into the error.
    if (result == -1 || (result == 0 && !dialog_)) {
        const DWORD error = GetLastError();
        record_.opened = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_WINDOW_HANDLE);
    }
    dialog_ = nullptr;
}

INT_PTR CALLBACK TaskLaunchDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<TaskLaunchDialog*>(lParam);
        self->dialog_ = dialog;
        if (self->onCreated_) std::exchange(self->onCreated_, nullptr)(dialog);
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<TaskLaunchDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self) return FALSE;
    switch (message) {
        case WM_COMMAND:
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

BOOL TaskLaunchDialog::OnInitDialog() {
    // The page was made under the client's window; the dialog takes it in.
    SetParent(PageHandle(*record_.page), dialog_);
    // Follows SetParent, because LayOut places the page in coordinates relative to its parent.
    LayOut();
    ShowWindow(PageHandle(*record_.page), SW_SHOW);
    ShowWindow(dialog_, SW_SHOWNORMAL);
    PostMessageW(dialog_, kShownMessage, 0, 0);
    return TRUE;
}

void TaskLaunchDialog::CallLaunchHook() {
    VdxCmd cmd{};
    cmd.type = kHookTaskLaunch;
    cmd.window = WindowValue(owner_);
    cmd.vault = vault_.GetInterfacePtr();
    cmd.taskObject = instance_.GetInterfacePtr();
    SAFEARRAY* passed = items_->Detach();
    record_.launchResult = addIn_->HandleCommand(&cmd, &passed);
    *items_->put() = passed;
    record_.cancel = cmd.cancel;
    // What the add-in put into the record is the client's to free; it handed in no text.
    _bstr_t title;
    if (cmd.text) title.Attach(cmd.text);
    ComPtr<IUnknown> addInsObject;
    // An unchanged pointer still belongs to instance_; a different one is the add-in's and is
    // released when this method ends, only its presence being recorded.
    if (cmd.taskObject != instance_.GetInterfacePtr()) addInsObject.Attach(cmd.taskObject);
    const HWND page = reinterpret_cast<HWND>(static_cast<LONG_PTR>(cmd.window));
    // The field went in as the owner's window, so finding that there means that no page was
    // offered.
    if (SUCCEEDED(record_.launchResult) && page != owner_ && IsWindow(page))
        record_.page = SetupPage{title.length() ? std::wstring(title, title.length()) : std::wstring(), cmd.window,
                                 addInsObject != nullptr};
}

// The page at the corner, the buttons below its right edge.
void TaskLaunchDialog::LayOut() {
    const SIZE margin = Pixels(dialog_, kMargin, kMargin);
    const SIZE button = Pixels(dialog_, kButtonWidth, kButtonHeight);
    const SIZE gap = Pixels(dialog_, kButtonGap, 0);
    SIZE area = Pixels(dialog_, kMinAreaWidth, kMinAreaHeight);
    RECT rect{};
    if (GetWindowRect(PageHandle(*record_.page), &rect)) {
        area.cx = std::max(area.cx, rect.right - rect.left);
        area.cy = std::max(area.cy, rect.bottom - rect.top);
    }
    const int clientWidth = margin.cx + area.cx + margin.cx;
    const int buttonTop = margin.cy + area.cy + margin.cy;
    const int clientHeight = buttonTop + button.cy + margin.cy;
    Place(GetDlgItem(dialog_, IDCANCEL), clientWidth - margin.cx - button.cx, buttonTop, button.cx, button.cy);
    // With a margin of 10, buttons 75 wide, a gap of 6 and a client width of 320, "Cancel" starts
    // at 320 - 10 - 75 = 235 and "OK" at 320 - 10 - 150 - 6 = 154, ending at 229, 6 before
    // "Cancel".
    Place(GetDlgItem(dialog_, IDOK), clientWidth - margin.cx - 2 * button.cx - gap.cx, buttonTop, button.cx,
          button.cy);
    // The page keeps its own size, even when the area around it was widened to the minimum.
    SetWindowPos(PageHandle(*record_.page), nullptr, margin.cx, margin.cy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    RECT window{};
    GetWindowRect(dialog_, &window);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int left = (window.left + window.right - width) / 2, top = (window.top + window.bottom - height) / 2;
    SetWindowPos(dialog_, nullptr, std::max(0, left), std::max(0, top), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TaskLaunchDialog::Press(int buttonId) {
    // The add-in's hook may pump messages (its message boxes): a second press waits its turn.
    if (pressing_) return;
    // Set for the whole hook call: a press handled meanwhile would find the array already detached
    // from items_. It is cleared on a refusal too, so the user can press again.
    pressing_ = true;
    LaunchButtonPress press;
    // The add-in gets the caption itself, so changing a button's caption changes what the hook
    // receives.
    press.button = WindowText(GetDlgItem(dialog_, buttonId));
    _bstr_t text(press.button.c_str());
    VdxCmd cmd{};
    cmd.type = kHookTaskLaunchButton;
    cmd.window = WindowValue(dialog_);
    cmd.vault = vault_.GetInterfacePtr();
    cmd.text = text;
    cmd.taskObject = instance_.GetInterfacePtr();
    SAFEARRAY* passed = items_->Detach();
    press.result = addIn_->HandleCommand(&cmd, &passed);
    *items_->put() = passed;
    press.cancel = cmd.cancel;
    _bstr_t addInsText;
    // Attached only when replaced: `text` already frees the string that was passed in, and a
    // second owner would free it twice.
    if (cmd.text != text.GetBSTR()) addInsText.Attach(cmd.text);
    ComPtr<IUnknown> addInsObject;
    if (cmd.taskObject != instance_.GetInterfacePtr()) addInsObject.Attach(cmd.taskObject);
    // "Cancel" cannot be refused: its answer is recorded, but the dialog closes even when the hook
    // failed.
    const bool refused = buttonId == IDOK && (press.cancel != 0 || FAILED(press.result));
    press.closed = !refused;
    record_.presses.push_back(press);
    pressing_ = false;
    if (refused) return;
    record_.queued = buttonId == IDOK;
    EndDialog(dialog_, buttonId);
}

HWND TaskLaunchDialog::PageWindow() const { return record_.page ? PageHandle(*record_.page) : nullptr; }

}  // namespace standin
