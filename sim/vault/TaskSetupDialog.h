// The client's task setup dialog: where an administrator edits a task through the pages of the
// task's add-in. A real top-level modal dialog, captioned "Task Setup", with the list of the
// pages' titles on the left, the page area beside it and the buttons "OK" and "Cancel" below.
//
// How it uses the add-in, in order:
//  1. While the dialog initialises, hook 40 (HandleCommand, VdxCmd type 40): window = the
//     dialog's window (the add-in creates its pages as children of it), vault = a vault object of
//     the client, taskObject = the IVdxTaskProperties over the task's state, text null, items an
//     empty SAFEARRAY of CmdDataItem. The pages are those of the add-in's SetSetupPages during
//     that call (TaskPropertiesState::PageLists().back()). The dialog grows to hold the largest
//     page, places every page at the page area's corner and shows the first. A failed hook 40
//     ends the dialog before it shows (closedWith 0); nothing more is called.
//  2. Selecting a title in the list (LBN_SELCHANGE) shows that page and hides the others.
//  3. "OK" (also Enter) and "Cancel" (also Escape and the close box) call hook 41 with
//     text = the button's text and cancel 0. "Cancel" then closes the dialog whatever the add-in
//     answered. "OK" closes it unless the add-in refused: a nonzero cancel field keeps the
//     dialog open on the page whose title the add-in put into the text field (the current page
//     when no page has it), and so does a failed hook 41, whose values may be half written.
//     The task properties keep whatever the add-in wrote.
// The add-in's texts in the record are the client's to free; the page windows go with the
// dialog, as children do.
//
// A test drives it with mfctest::ModalScript by its caption, the list by kSetupPageListId:
//     standin::TaskSetupDialog setup(client, addIn, taskState);
//     script.ExpectDialog(standin::kTaskSetupCaption, [&](HWND dialog) {
//         mfctest::SelectList(dialog, standin::kSetupPageListId, 1);
//         mfctest::SetText(setup.PageWindow(L"Output"), 234, L"<Path>");
//         mfctest::Click(dialog, IDOK);
//     }, 0);
//     const standin::TaskSetupRecord& record = setup.Run(owner);
// The record tells what happened: hook 40's result and the pages, each button press with the
// add-in's answer. A program without the test driver (vaultsim) acts through OnCreated and OnShown.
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
#include "TaskState.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace standin {

inline constexpr wchar_t kTaskSetupCaption[] = L"Task Setup";
inline constexpr int kSetupPageListId = 1001;
inline constexpr long kHookTaskSetup = 40;
inline constexpr long kHookTaskSetupButton = 41;

// One press of "OK" or "Cancel" and the add-in's answer to it.
struct SetupButtonPress {
    std::wstring button;               // the text hook 41 got
    HRESULT result = E_PENDING;        // hook 41's result
    short cancel = 0;                  // the cancel field as the add-in left it
    std::optional<std::wstring> text;  // the text field as the add-in left it; nullopt for null
    bool closed = false;               // the dialog closed on it
    std::wstring shownPage;            // when it stayed open: the title of the page then shown
};

struct TaskSetupRecord {
    HRESULT opened = E_PENDING;       // S_OK once the dialog window existed, else why it did not
    HRESULT setupResult = E_PENDING;  // hook 40's result; E_PENDING when it was not called
    std::vector<SetupPage> pages;     // registered during hook 40, in order
    std::vector<SetupButtonPress> presses;
    int closedWith = 0;  // IDOK or IDCANCEL; 0 when it did not show
};

class TaskSetupDialog {
  public:
    // The StandIn and the add-in must outlive the dialog.
    TaskSetupDialog(const StandIn& client, IVdxAddIn5* addIn, std::shared_ptr<TaskPropertiesState> task);
    TaskSetupDialog(const TaskSetupDialog&) = delete;
    TaskSetupDialog& operator=(const TaskSetupDialog&) = delete;

    // Runs once, with the dialog's window, before hook 40 is called.
    void OnCreated(std::function<void(HWND dialog)> action) { onCreated_ = std::move(action); }
    // Runs once, from the dialog's own message loop, when it shows (after hook 40).
    void OnShown(std::function<void(HWND dialog)> action) { onShown_ = std::move(action); }

    // Shows the dialog modally over `owner` (may be null) and answers what happened once it closed.
    const TaskSetupRecord& Run(HWND owner);
    const TaskSetupRecord& Record() const { return record_; }

    // While it is open:
    HWND Window() const { return dialog_; }
    // The page of that title, null when none has it.
    HWND PageWindow(const std::wstring& title) const;
    // The title of the page shown, empty when none is.
    std::wstring ShownPage() const;
    // Selects the title in the list and shows its page, as a click on it does; false when no
    // page has that title.
    bool ShowPage(const std::wstring& title);

  private:
    struct HookAnswer {
        HRESULT result = E_PENDING;
        short cancel = 0;
        std::optional<std::wstring> text;
    };

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void LayOut();
    void ShowIndex(int index);
    void Press(int buttonId);
    HookAnswer CallHook(long type, const std::optional<std::wstring>& text);
    int IndexOf(const std::wstring& title) const;

    const StandIn& client_;
    ComPtr<IVdxAddIn5> addIn_;
    std::shared_ptr<TaskPropertiesState> task_;
    ComPtr<IVdxTaskProperties> properties_;
    ComPtr<IVdxVault5> vault_;
    std::function<void(HWND)> onCreated_;
    std::function<void(HWND)> onShown_;
    TaskSetupRecord record_;
    HWND dialog_ = nullptr;
    int shown_ = -1;
    bool pressing_ = false;  // a press waits for its hook call
};

}  // namespace standin
