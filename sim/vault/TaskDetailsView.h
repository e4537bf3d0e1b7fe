// The client's details view of a task instance: where a user sees what a task worked on, through
// the page of the task's add-in. A real top-level modal dialog, captioned "Task Details", with
// the page's title above the page and the button "Close" below.
//
// How it uses the add-in, in order:
//  1. While the dialog initialises, hook 42 (HandleCommand, VdxCmd type 42): window = the
//     dialog's window (the add-in creates its page as a child of it), vault = a vault object of
//     the client, taskObject = the task instance, text null, items an empty SAFEARRAY of
//     CmdDataItem. The add-in answers in the record: text = the page's title, window = the
//     page's window, taskObject = an object of its own (the client releases it). A failed hook
//     42, or an answer without a page window, ends the dialog before it shows (closedWith 0).
//  2. The dialog grows to hold the page, shows the title above it and the page, and reads what
//     the page's list shows (the first list view among the page's children) into the record.
//  3. "Close" (also Escape and the close box) closes the dialog; the page's window goes with it,
//     as children do.
//
// A test drives it with mfctest::ModalScript by its caption, or through OnShown:
//     standin::TaskDetailsView details(client, addIn, instance);
//     script.ExpectDialog(standin::kTaskDetailsCaption, [&](HWND dialog) {
//         mfctest::Click(dialog, IDCANCEL);
//     }, 0);
//     const standin::TaskDetailsRecord& record = details.Run(owner);
//     EXPECT_EQ(L"Converted Files", *record.title);
//     EXPECT_EQ(L"Source File", record.listed.columns[0].heading);
// ReadListedFiles reads a list again at any time (after the user sorted it, for instance).
//
// The item array carries the record info of the registered vdx type library: the client must be
// installed (ClientInstallation.h).
#pragma once
#include <windows.h>
// The headers below need the Windows types first.
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "VaultStandIn.h"
#include "vdx.h"

namespace standin {

inline constexpr wchar_t kTaskDetailsCaption[] = L"Task Details";
inline constexpr int kDetailsTitleId = 1002;
inline constexpr long kHookTaskDetails = 42;

// What a report-style list view shows: its columns, then each row's cells in list order.
struct ListedColumn {
    std::wstring heading;
    int width = 0;  // pixels
};
struct ListedCell {
    std::wstring text;
    int image = -1;  // the index in the list's small images, -1 for none
};
struct ListedFiles {
    std::vector<ListedColumn> columns;
    std::vector<std::vector<ListedCell>> rows;
    HIMAGELIST smallImages = nullptr;
};

// The list view among the children of `page` (the first one), read as the user sees it;
// nothing when the page has no list view.
std::optional<ListedFiles> ReadListedFiles(HWND page);

struct TaskDetailsRecord {
    HRESULT opened = E_PENDING;          // S_OK once the dialog window existed, else why it did not
    HRESULT result = E_PENDING;          // hook 42's result; E_PENDING when it was not called
    std::optional<std::wstring> title;   // the record's text as the add-in left it; nullopt for null
    long pageWindow = 0;                 // the record's window as the add-in left it
    bool answeredWithObject = false;     // the add-in put an object of its own into taskObject
    std::optional<ListedFiles> listed;   // what the page's list showed when the dialog opened
    int closedWith = 0;                  // IDCANCEL; 0 when it did not show
};

class TaskDetailsView {
  public:
    // The StandIn, the add-in and the task instance must outlive the view.
    TaskDetailsView(const StandIn& client, IVdxAddIn5* addIn, IVdxTaskInstance* task);
    TaskDetailsView(const TaskDetailsView&) = delete;
    TaskDetailsView& operator=(const TaskDetailsView&) = delete;

    // Runs once, from the dialog's own message loop, when it shows (after hook 42).
    void OnShown(std::function<void(HWND dialog)> action) { onShown_ = std::move(action); }

    // Shows the view modally over `owner` (may be null) and answers what happened once it closed.
    const TaskDetailsRecord& Run(HWND owner);
    const TaskDetailsRecord& Record() const { return record_; }

    // While it is open:
    HWND Window() const { return dialog_; }
    HWND PageWindow() const { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(record_.pageWindow)); }

  private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    HRESULT CallHook();
    void LayOut();

    const StandIn& client_;
    ComPtr<IVdxAddIn5> addIn_;
    ComPtr<IVdxTaskInstance> task_;
    ComPtr<IVdxVault5> vault_;
    std::function<void(HWND)> onShown_;
    TaskDetailsRecord record_;
    HWND dialog_ = nullptr;
};

}  // namespace standin
