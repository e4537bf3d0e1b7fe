#include "SetupRun.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <memory>
#include <vector>

#include "DialogSteps.h"
#include "Output.h"
#include "PromptAnswers.h"
#include "ScenarioText.h"
#include "TaskSetupDialog.h"
#include "UserActions.h"
#include "VaultSim.h"

namespace vaultsim {

namespace {

using StepKind = ScenarioSetupStep::Kind;

// The steps of a [setup], run from the dialog's own message loop once it shows.
class SetupSteps {
  public:
    // `answered`: the boxes and dialogs the steps open get their default button, and the dialog is
    // cancelled when the steps leave it open (a refused OK); else they wait for a person, who gets
    // the dialog after the last step.
    SetupSteps(standin::TaskSetupDialog& dialog, const std::vector<ScenarioSetupStep>& steps, bool answered,
               const PrintLine& print)
        : dialog_(dialog), steps_(steps), answered_(answered), print_(print) {}

    // Before the add-in makes its pages: what they show while they start is answered too, and
    // the dialog itself never.
    void Start(HWND window);
    void Run(HWND window);
    const std::wstring& Problem() const { return problem_; }
    const ScenarioSetupStep* FailedStep() const { return failed_; }

  private:
    // Empty when done, else why not.
    std::wstring Do(const ScenarioSetupStep& step, HWND window);
    std::wstring ShowPage(const std::wstring& title, HWND window);
    void Seen(const SeenPrompt& prompt);

    standin::TaskSetupDialog& dialog_;
    const std::vector<ScenarioSetupStep>& steps_;
    const bool answered_;
    const PrintLine& print_;
    std::wstring problem_;
    const ScenarioSetupStep* failed_ = nullptr;
    std::unique_ptr<PromptAnswers> answers_;
};

void SetupSteps::Start(HWND window) {
    answers_ = std::make_unique<PromptAnswers>([this](const SeenPrompt& prompt) { Seen(prompt); });
    answers_->Leave(window);
}

void SetupSteps::Run(HWND window) {
    for (const ScenarioSetupStep& step : steps_) {
        print_(L"Setup line " + std::to_wstring(step.lineNumber) + L": " + step.line);
        problem_ = Do(step, window);
        if (!problem_.empty()) {
            print_(L"Setup: line " + std::to_wstring(step.lineNumber) + L" cannot be done: " + problem_);
            failed_ = &step;
            break;
        }
    }
    // A step that could not be done, or an OK the add-in refused, leaves the dialog open: a
    // person gives up with Cancel.
    const bool open = dialog_.Record().closedWith == 0;
    if (open && (failed_ || answered_)) SendMessageW(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    answers_.reset();
}

void SetupSteps::Seen(const SeenPrompt& prompt) {
    std::wstring line = L"Setup: ";
    line += prompt.kind == SeenPrompt::Kind::MessageBox
                ? L"message box \"" + prompt.caption + L"\": " + prompt.text
                : L"dialog \"" + prompt.text + L"\"";
    print_(line + L" -> " + prompt.answer);
}

std::wstring SetupSteps::Do(const ScenarioSetupStep& step, HWND window) {
    if (step.kind == StepKind::Page) return ShowPage(step.text, window);
    if (step.kind == StepKind::Ok || step.kind == StepKind::Cancel) {
        SendMessageW(GetDlgItem(window, step.kind == StepKind::Ok ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        return {};
    }
    const std::wstring page = dialog_.ShownPage();
    if (page.empty()) return L"no page is shown";
    return DoControlStep(step, dialog_.PageWindow(page), L"page \"" + page + L"\"");
}

// A click on the title in the list: the exact title, as the add-in registered it.
std::wstring SetupSteps::ShowPage(const std::wstring& title, HWND window) {
    const std::vector<standin::SetupPage>& pages = dialog_.Record().pages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].title != title) continue;
        mfctest::SelectList(window, standin::kSetupPageListId, static_cast<int>(i));
        return {};
    }
    std::wstring titles;
    for (const standin::SetupPage& page : pages) titles += (titles.empty() ? L"" : L", ") + page.title;
    return L"no page \"" + title + L"\" (the pages: " + (titles.empty() ? L"none" : titles) + L")";
}

std::wstring Joined(const std::vector<standin::SetupPage>& pages) {
    std::wstring titles;
    for (const standin::SetupPage& page : pages) titles += (titles.empty() ? L"" : L", ") + page.title;
    return titles.empty() ? L"none" : titles;
}

void PrintRecord(const standin::TaskSetupRecord& record, const PrintLine& print) {
    for (const standin::SetupButtonPress& press : record.presses) {
        std::wstring line = L"Setup: " + press.button + L": hook 41 " + HresultText(press.result) +
                            L", cancel " + std::to_wstring(press.cancel) + L", text " +
                            (press.text ? L"\"" + *press.text + L"\"" : std::wstring(L"(none)"));
        line += press.closed ? L" -> closed" : L" -> stays open on \"" + press.shownPage + L"\"";
        print(line);
    }
}

// The [task] type word of a value, empty for a type the syntax has none for.
std::wstring TypeWord(VARTYPE type) {
    switch (type) {
        case VT_BSTR:
            return L"text";
        case VT_I4:
        case VT_I2:
        case VT_INT:
            return L"integer";
        case VT_R8:
            return L"number";
        case VT_R4:
            return L"single";
        case VT_BOOL:
            return L"yes/no";
        default:
            return {};
    }
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}  // namespace

void PrintTaskValues(const std::map<std::wstring, _variant_t>& values, const PrintLine& print) {
    for (const auto& [name, value] : values) {
        const std::wstring type = TypeWord(value.vt);
        if (type.empty()) {
            print(L"  " + name + L" = (vt " + std::to_wstring(value.vt) + L")");
            continue;
        }
        if (value.vt == VT_BOOL) {
            print(L"  yes/no " + name + L" = " + (value.boolVal ? L"yes" : L"no"));
            continue;
        }
        _variant_t text;
        if (FAILED(
                VariantChangeTypeEx(&text, const_cast<_variant_t*>(&value), LOCALE_INVARIANT, 0, VT_BSTR))) {
            print(L"  " + name + L" = (vt " + std::to_wstring(value.vt) + L")");
            continue;
        }
        const std::vector<std::wstring> lines = Lines(Text(text.bstrVal));
        if (name == L"FileCardData" && value.vt == VT_BSTR) {
            for (const std::wstring& line : lines) print(L"  FileCardData = " + line);
        } else if (lines.size() > 1) {
            print(L"  " + type + L" " + name + L" = (" + std::to_wstring(lines.size()) + L" lines)");
        } else {
            print(L"  " + type + L" " + name + L" = " + (lines.empty() ? L"" : lines[0]));
        }
    }
}

int SetUpTask(const ScenarioTask& task, const Client& client, IVdxAddIn5* addIn, HWND owner, bool scripted,
              const std::shared_ptr<standin::TaskPropertiesState>& properties, const PrintLine& print,
              bool* closedWithOk) {
    *closedWithOk = false;
    if (!task.name.empty()) properties->SetTaskText(task.name);
    for (const ScenarioTaskValue& value : task.values) properties->SetValue(value.name, value.value);

    standin::TaskSetupDialog dialog(client.standIn, addIn, properties);
    SetupSteps steps(dialog, task.setup, scripted, print);
    if (scripted) dialog.OnCreated([&](HWND window) { steps.Start(window); });
    // A person starts where steps that leave the dialog open end; a run's steps are not theirs.
    if (scripted || !ClosesTheDialog(task.setup)) dialog.OnShown([&](HWND window) { steps.Run(window); });
    const standin::TaskSetupRecord& record = dialog.Run(owner);
    if (FAILED(record.opened))
        return Fail(kSetupFailed, L"cannot open the task setup dialog: %ls",
                    HresultText(record.opened).c_str());
    print(L"Setup: hook 40 " + HresultText(record.setupResult) + L", pages: " + Joined(record.pages));
    if (FAILED(record.setupResult))
        return Fail(kHookFailed, L"hook 40 failed: %ls", CallFailureText(record.setupResult).c_str());
    PrintRecord(record, print);
    print(record.closedWith == IDOK ? L"Setup: closed with OK" : L"Setup: closed with Cancel");
    print(L"Stored task values:");
    PrintTaskValues(properties->Values(), print);
    if (const ScenarioSetupStep* failed = steps.FailedStep())
        return Fail(kSetupStepFailed, L"setup step (line %d) %ls: %ls", failed->lineNumber,
                    failed->line.c_str(), steps.Problem().c_str());
    // A person whose OK was refused may go on and close it as they like.
    for (const standin::SetupButtonPress& press : record.presses)
        if (scripted && !press.closed)
            return Fail(kSetupRefused,
                        L"the add-in refused OK (hook 41 %ls, page \"%ls\"), so the task does not run",
                        HresultText(press.result).c_str(), press.shownPage.c_str());
    *closedWithOk = record.closedWith == IDOK;
    return kSucceeded;
}

}  // namespace vaultsim
