// The client's launch of a task: how a task the user starts gets its files, its choices and its
// place in the queue. The launch dialog is a real top-level modal dialog, captioned "Task
// Launch", with the page the add-in offers and the buttons "OK" and "Cancel" below it; it exists
// only when the add-in offers a page.
//
// How it uses the add-in, in order:
//  1. Hook 44 (HandleCommand, VdxCmd type 44): window = the client's window, the owner (the
//     add-in's own dialogs are modal over it, an offered page its child), vault = a vault object
//     of the client, taskObject = the task instance, text null, cancel 0, items = the selection,
//     which the add-in may replace (a launch without files lets the user choose them).
//  2. A failed hook 44, or a cancel field of -1, ends the launch there: no task is queued, the
//     dialog never shows.
//  3. When the add-in put a page into the record (its window in the window field, its title in
//     the text field, the add-in's object in the task object field), the dialog opens over the
//     owner and takes the page in as its child (SetParent).
//     "OK" (also Enter) calls hook 45 with text "OK", taskObject = the task instance and cancel
//     0; a failed hook 45, or a nonzero cancel, keeps the dialog open, else it closes and the
//     task is queued. "Cancel" (also Escape and the close box) calls hook 45 with text
//     "Cancel" and ends the launch whatever the add-in answered: no task is queued.
//  4. Without a page the task is queued at once.
// A queued task runs on the items as hook 44 left them. The add-in's texts and objects in the
// record are the client's to free; the page window goes with the dialog, as children do.
//
// A test drives it with mfctest::ModalScript: the add-in's own dialogs by their templates, the
// launch dialog by its caption:
//     standin::TaskLaunchDialog launch(client, addIn, instanceState);
//     script.ExpectDialog(IDD_FILE_SELECTION, [&](HWND selection) { ... }, IDOK);
//     script.ExpectDialog(standin::kTaskLaunchCaption, [&](HWND dialog) { ... }, IDOK);
//     const standin::TaskLaunchRecord& record = launch.Run(owner, items);
// A program without the test driver (vaultsim) acts through OnCreated and OnShown.
//
// The item arrays carry the record info of the registered vdx type library: the client must be
// installed (ClientInstallation.h).
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "RecordArrays.h"
#include "TaskState.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace standin {

inline constexpr wchar_t kTaskLaunchCaption[] = L"Task Launch";
inline constexpr long kHookTaskLaunch = 44;
inline constexpr long kHookTaskLaunchButton = 45;

// One press of "OK" or "Cancel" in the launch dialog and the add-in's answer to it.
struct LaunchButtonPress {
    std::wstring button;         // the text hook 45 got
    HRESULT result = E_PENDING;  // hook 45's result
    short cancel = 0;            // the cancel field as the add-in left it
    bool closed = false;         // the dialog closed on it
};

struct TaskLaunchRecord {
    HRESULT opened = E_PENDING;        // S_OK once the launch began (and its dialog, when it had one, showed)
    HRESULT launchResult = E_PENDING;  // hook 44's result; E_PENDING when it was not called
    short cancel = 0;                  // the cancel field as hook 44 left it
    std::optional<SetupPage> page;     // the page hook 44 offered
    std::vector<LaunchButtonPress> presses;
    bool queued = false;  // the task goes into the queue and runs
};

class TaskLaunchDialog {
  public:
    // The StandIn and the add-in must outlive the dialog.
    TaskLaunchDialog(const StandIn& client, IVdxAddIn5* addIn, std::shared_ptr<TaskInstanceState> task);
    TaskLaunchDialog(const TaskLaunchDialog&) = delete;
    TaskLaunchDialog& operator=(const TaskLaunchDialog&) = delete;

    // Runs once, with the owner, before hook 44 is called.
    void OnCreated(std::function<void(HWND dialog)> action) { onCreated_ = std::move(action); }
    // Runs once, from the dialog's own message loop, when it shows with the offered page.
    void OnShown(std::function<void(HWND dialog)> action) { onShown_ = std::move(action); }

    // Launches over `owner` (a window, for the page to be made under) with the selection `items` (an array of CmdDataItem,
    // or null); afterwards `items` holds the array as hook 44 left it.
    const TaskLaunchRecord& Run(HWND owner, SafeArrayOwner& items);
    const TaskLaunchRecord& Record() const { return record_; }

    // While it is open: the dialog and the offered page (null when none).
    HWND Window() const { return dialog_; }
    HWND PageWindow() const;

  private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void CallLaunchHook();
    void ShowPage();
    void LayOut();
    void Press(int buttonId);

    const StandIn& client_;
    ComPtr<IVdxAddIn5> addIn_;
    std::shared_ptr<TaskInstanceState> task_;
    ComPtr<IVdxTaskInstance> instance_;
    ComPtr<IVdxVault5> vault_;
    std::function<void(HWND)> onCreated_;
    std::function<void(HWND)> onShown_;
    TaskLaunchRecord record_;
    SafeArrayOwner* items_ = nullptr;
    HWND owner_ = nullptr;
    HWND dialog_ = nullptr;
    bool pressing_ = false;
};

}  // namespace standin
