#include "LaunchRun.h"

#include <map>
#include <optional>
#include <vector>

#include "DialogSteps.h"
#include "FileBrowser.h"
#include "FolderBrowser.h"
#include "Output.h"
#include "PromptAnswers.h"
#include "ScenarioText.h"
#include "TaskLaunchDialog.h"
#include "VaultSim.h"

namespace vaultsim {

namespace {

using StepKind = ScenarioSetupStep::Kind;

// The task add-in's dialogs of a launch, by the template ids their windows carry, and the buttons
// of its file selection dialog.
constexpr wchar_t kDialogTemplateProperty[] = L"MfcDialogTemplateId";
constexpr UINT kFileSelectionTemplate = 104;
constexpr UINT kPrintLaunchTemplate = 207;
constexpr int kAddFilesButton = 213;
constexpr int kAddFolderButton = 214;
// Both timers are set on the dialog's window, so their ids must differ for OnTimer to tell them
// apart.
constexpr UINT_PTR kStepsTimer = 0x5354;
constexpr UINT_PTR kCheckTimer = 0x5355;

// The buffer has one place more than the text for the terminator, and is then cut to what was
// really copied: for "Print" it starts with 6 characters and ends with 5.
std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// "#32770" is the system's window class for dialogs. A longer class name is cut to 15 characters
// and still cannot match, and a failed call leaves the name empty.
bool IsDialogOfThisThread(HWND window) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && std::wstring(name) == L"#32770";
}

// A window without the property gives 0, which is neither template, so the caption then decides.
bool IsLaunchDialog(HWND window) {
    const auto id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropW(window, kDialogTemplateProperty)));
    return id == kFileSelectionTemplate || id == kPrintLaunchTemplate || WindowText(window) == standin::kTaskLaunchCaption;
}

// Sent, not posted: it returns only after the dialog has handled the click, including any modal
// dialog the button opened. Add depends on this.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::wstring Where(HWND dialog) { return L"the dialog \"" + WindowText(dialog) + L"\""; }

// The steps of a [launch], each group run on the launch dialog it answers as that dialog shows.
class LaunchSteps {
  public:
    LaunchSteps(const standin::VaultModel& model, const std::vector<ScenarioSetupStep>& steps, bool scripted,
                const PrintLine& print)
        : model_(model), print_(print), scripted_(scripted) {
        // A group ends with its OK or Cancel, as that closes the dialog. Page, TickFile, OK,
        // AddFiles, Cancel gives two groups, of three and two steps; steps after the last OK or
        // Cancel form an open group that leaves its dialog to the person.
        std::vector<ScenarioSetupStep> group;
        for (const ScenarioSetupStep& step : steps) {
            group.push_back(step);
            if (step.kind == StepKind::Ok || step.kind == StepKind::Cancel) groups_.push_back(std::exchange(group, {}));
        }
        if (!group.empty()) groups_.push_back(group);
        if (scripted) answers_ = std::make_unique<PromptAnswers>([this](const SeenPrompt& prompt) { Seen(prompt); });
        // After the answers' hook, so that this one sees each dialog first.
        hook_ = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
        // The hook and timer callbacks carry no object pointer, so they find it here. There can be
        // just one LaunchSteps per thread at a time.
        current_ = this;
    }
    // The hook goes before the members it uses are destroyed, and a timer message that still
    // arrives finds no current object.
    ~LaunchSteps() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    LaunchSteps(const LaunchSteps&) = delete;
    LaunchSteps& operator=(const LaunchSteps&) = delete;

    const ScenarioSetupStep* FailedStep() const { return failed_ ? &*failed_ : nullptr; }
    const std::wstring& Problem() const { return problem_; }

  private:
    struct Browse {
        bool folder;
        std::vector<long> ids;  // the folder, or the files
    };

    // The hook only watches: it passes the call on, so the activation is not prevented and the
    // hook of the prompt answers gets its turn afterwards.
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        if (current_ && code == HCBT_ACTIVATE && IsDialogOfThisThread(window)) current_->Activated(window);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // A window timer repeats, so it is stopped before anything else. The steps can open nested
    // message loops, in which it would fire again and start the same group twice.
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        if (!current_) return;
        if (id == kStepsTimer) current_->RunGroup(window);
        if (id == kCheckTimer) current_->CheckClosed(window);
    }

    void Activated(HWND window) {
        // A dialog is activated again whenever a box above it closes; only the first time counts,
        // so its group runs once.
        if (!seen_.insert({window, true}).second) return;
        // browse_ is set only while Add waits for its browser. Taking it out here also tells Add
        // that the browser came.
        if (browse_ && (WindowText(window) == standin::kFolderBrowserCaption || WindowText(window) == L"Select Files")) {
            Leave(window);
            browsers_[window] = *std::exchange(browse_, std::nullopt);
            // The hook runs before the activation is complete, so the work is put off to a timer
            // message in the dialog's own loop.
            SetTimer(window, kStepsTimer, 0, OnTimer);
            return;
        }
        if (!IsLaunchDialog(window) || stopped_) return;
        Leave(window);
        print_(L"Launch: dialog \"" + WindowText(window) + L"\"");
        if (next_ >= groups_.size()) {
            // A person takes it; in a run it gets OK, as from a person who presses Enter.
            stopped_ = !scripted_;
            if (scripted_) {
                // An index past the last group marks a dialog without steps; RunGroup answers it
                // with OK.
                groupOf_[window] = groups_.size();
                SetTimer(window, kStepsTimer, 0, OnTimer);
            }
            return;
        }
        groupOf_[window] = next_++;
        SetTimer(window, kStepsTimer, 0, OnTimer);
    }

    // Tells the prompt answers to keep off a dialog that the steps work on. It has to be called
    // within the hook, before the answers' own hook sees the same activation.
    void Leave(HWND window) {
        if (answers_) answers_->Leave(window);
    }

    void RunGroup(HWND window) {
        // Browsers must be sorted out first: they have no entry in groupOf_, and looking one up
        // there would create a 0 and run the first group on the browser.
        if (const auto browser = browsers_.find(window); browser != browsers_.end()) return AnswerBrowser(window, browser->second);
        if (groupOf_[window] >= groups_.size()) {
            print_(L"Launch: no steps are left for it: OK");
            Click(window, IDOK);
            SetTimer(window, kCheckTimer, 0, OnTimer);
            return;
        }
        const std::vector<ScenarioSetupStep>& group = groups_[groupOf_[window]];
        for (const ScenarioSetupStep& step : group) {
            print_(L"Launch line " + std::to_wstring(step.lineNumber) + L": " + step.line);
            const std::wstring problem = Do(step, window);
            if (problem.empty()) continue;
            print_(L"Launch: line " + std::to_wstring(step.lineNumber) + L" cannot be done: " + problem);
            // Only the first failure is kept for the result, though later dialogs of a scripted
            // run still get their groups and print their own problems.
            if (!failed_) {
                failed_ = step;
                problem_ = problem;
            }
            // A scripted run cancels the dialog so that the modal launch can end. With a person,
            // the dialog stays open as it is and no later dialog gets steps.
            if (scripted_) Click(window, IDCANCEL);
            stopped_ = !scripted_;
            return;
        }
        const bool closes = !group.empty() && (group.back().kind == StepKind::Ok || group.back().kind == StepKind::Cancel);
        if (!closes) {
            stopped_ = true;  // the person's from here
            return;
        }
        // An OK the dialog refused leaves it open once its loop has run: a run gives up with Cancel.
        if (scripted_) SetTimer(window, kCheckTimer, 0, OnTimer);
    }

    // An ended dialog may be hidden but not yet destroyed, so both are tested. One that is still
    // visible has refused its OK and would keep the run waiting forever.
    void CheckClosed(HWND window) {
        if (!IsWindow(window) || !IsWindowVisible(window)) return;
        print_(L"Launch: the dialog stays open: Cancel");
        Click(window, IDCANCEL);
    }

    // An empty text means success. OK and Cancel report success even if the dialog stays open;
    // that is left to CheckClosed.
    std::wstring Do(const ScenarioSetupStep& step, HWND window) {
        switch (step.kind) {
            case StepKind::Ok:
            case StepKind::Cancel:
                Click(window, step.kind == StepKind::Ok ? IDOK : IDCANCEL);
                return {};
            case StepKind::AddFolder:
            case StepKind::AddFiles:
                return Add(step, window);
            case StepKind::Page:
                return ChooseTab(step.text, window, Where(window));
            case StepKind::TickFile:
            case StepKind::UntickFile:
                return DoTreeStep(step, window, Where(window));
            default:
                return DoControlStep(step, window, Where(window));
        }
    }

    // The browser the button opens is answered with the step's folder or files.
    std::wstring Add(const ScenarioSetupStep& step, HWND window) {
        const bool folder = step.kind == StepKind::AddFolder;
        const int button = folder ? kAddFolderButton : kAddFilesButton;
        if (!GetDlgItem(window, button) || !IsWindowEnabled(GetDlgItem(window, button)))
            return L"the dialog has no " + std::wstring(folder ? L"Add Folder" : L"Add Files") + L" button";
        Browse browse{folder, {}};
        // All paths are resolved before the button is pressed, so an unknown one fails the step
        // without opening a browser.
        for (const std::wstring& path : step.paths) {
            const std::wstring full = model_.RootPath() + L"\\" + path;
            const long id = folder ? model_.FolderIdAt(full) : model_.FileIdAt(full);
            if (id == 0) return path + L" is not in the vault";
            browse.ids.push_back(id);
        }
        // Set before the click, because the browser opens, is answered by AnswerBrowser and closes
        // again while Click is still running. If browse_ is still set afterwards, no browser took
        // it, and it is cleared so that a later dialog is not mistaken for one.
        browse_ = browse;
        browseProblem_.clear();
        Click(window, button);
        if (browse_) {
            browse_.reset();
            return L"no browser came";
        }
        return browseProblem_;
    }

    // A folder browser takes a single folder, the step's first. For files the type is switched
    // first, so that the list is not limited to another type. If the choice fails, Cancel closes
    // the browser, which lets the waiting click in Add return.
    void AnswerBrowser(HWND browser, const Browse& browse) {
        bool chosen = browse.folder ? standin::SelectBrowsedFolder(browser, browse.ids.front())
                                    : standin::ChooseBrowsedFileType(browser, L"All files") &&
                                          standin::ChooseBrowsedFiles(browser, browse.ids);
        if (!chosen) browseProblem_ = L"the browser does not list it";
        Click(browser, chosen ? IDOK : IDCANCEL);
    }

    void Seen(const SeenPrompt& prompt) {
        std::wstring line = L"Launch: ";
        line += prompt.kind == SeenPrompt::Kind::MessageBox ? L"message box \"" + prompt.caption + L"\": " + prompt.text
                                                            : L"dialog \"" + prompt.text + L"\"";
        print_(line + L" -> " + prompt.answer);
    }

    static inline thread_local LaunchSteps* current_ = nullptr;
    const standin::VaultModel& model_;
    // A reference, like the model: the caller's function must live as long as this object.
    const PrintLine& print_;
    const bool scripted_;
    std::vector<std::vector<ScenarioSetupStep>> groups_;
    std::size_t next_ = 0;
    std::map<HWND, std::size_t> groupOf_;
    std::map<HWND, Browse> browsers_;
    std::map<HWND, bool> seen_;
    std::optional<Browse> browse_;
    std::wstring browseProblem_;
    std::optional<ScenarioSetupStep> failed_;
    std::wstring problem_;
    bool stopped_ = false;
    std::unique_ptr<PromptAnswers> answers_;
    HHOOK hook_ = nullptr;
};

// Only a one-dimensional array is read, since the count is taken from its first bound; a null
// array or one that cannot be accessed gives an empty list.
std::vector<CmdDataItem> ItemsOf(SAFEARRAY* array) {
    std::vector<CmdDataItem> items;
    if (!array || array->cDims != 1) return items;
    standin::SafeArrayData data(array);
    if (FAILED(data.Result())) return items;
    items.assign(data.As<CmdDataItem>(), data.As<CmdDataItem>() + array->rgsabound[0].cElements);
    return items;
}

void PrintRecord(const standin::TaskLaunchRecord& record, SAFEARRAY* items, const PrintLine& print) {
    print(L"Launch: hook 44 " + HresultText(record.launchResult) + L", cancel " + std::to_wstring(record.cancel) +
          (record.page ? L", page \"" + record.page->title + L"\"" : std::wstring(L", no page")));
    for (const standin::LaunchButtonPress& press : record.presses)
        print(L"Launch: " + press.button + L": hook 45 " + HresultText(press.result) + L", cancel " +
              std::to_wstring(press.cancel) + (press.closed ? L" -> closed" : L" -> stays open"));
    // Without a queued task the items are not looked at, whatever the array holds.
    if (!record.queued) {
        print(L"Launch: cancelled, no task is queued");
        return;
    }
    const std::vector<CmdDataItem> listed = ItemsOf(items);
    print(L"Launch: the task is queued with " + std::to_wstring(listed.size()) + L" item" +
          (listed.size() == 1 ? L"" : L"s") + L":");
    // A null BSTR is a valid empty string, but must not be passed on as a pointer to wstring,
    // hence the test.
    for (const CmdDataItem& item : listed)
        print(std::wstring(item.kind == 2 ? L"  folder " : L"  file ") +
              (item.firstText ? std::wstring(item.firstText, SysStringLen(item.firstText)) : std::wstring()));
}

}  // namespace

// *queued is cleared at the start and set only after the last check, so it stays false on every
// failure, even if the dialog queued the task before a failed step was reported.
int LaunchTask(const ScenarioTask& task, const Client& client, IVdxAddIn5* addIn, HWND owner, bool scripted,
               const std::shared_ptr<standin::TaskInstanceState>& instance, standin::SafeArrayOwner& items,
               const PrintLine& print, bool* queued) {
    *queued = false;
    standin::TaskLaunchDialog launch(client.standIn, addIn, instance);
    // Must exist before Run, which shows the first dialog, and lives until the function returns,
    // so its failed step can still be read below.
    LaunchSteps steps(client.standIn.Model(), task.launch, scripted, print);
    fflush(stdout);
    const standin::TaskLaunchRecord& record = launch.Run(owner, items);
    if (FAILED(record.opened))
        return Fail(kSetupFailed, L"cannot launch the task: %ls", HresultText(record.opened).c_str());
    PrintRecord(record, items.get(), print);
    // A failed hook is reported ahead of a failed step, since the step may have failed only
    // because of it.
    if (FAILED(record.launchResult))
        return Fail(kHookFailed, L"hook 44 failed: %ls", CallFailureText(record.launchResult).c_str());
    if (const ScenarioSetupStep* failed = steps.FailedStep())
        return Fail(kSetupStepFailed, L"launch step (line %d) %ls: %ls", failed->lineNumber, failed->line.c_str(),
                    steps.Problem().c_str());
    *queued = record.queued;
    return kSucceeded;
}

}  // namespace vaultsim
