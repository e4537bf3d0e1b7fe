/*
 * Works through scripted steps in the dialogs that open on the current thread. A CBT hook notices
 * a dialog being activated and posts a message to a hidden driver window; the dialog's own message
 * loop delivers it, and Run then does the steps one after another through Do. The position in the
 * list belongs to the object, not to a dialog, so a nested dialog goes on where the one below it
 * stopped.
 */
#include "AdministrationSteps.h"

#include <commctrl.h>

#include <algorithm>

#include "UserActions.h"

namespace vaultsim {

namespace {

constexpr UINT kRunSteps = WM_APP + 1;
constexpr wchar_t kDriverClass[] = L"VaultSimAdministrationSteps";

// The one instance of the thread, for the hook.
thread_local AdministrationSteps* current = nullptr;

bool IsDialog(HWND window) {
    // #32770 is the class Windows gives its dialogs. A name too long for the buffer is cut to 15
    // characters and still cannot match.
    wchar_t name[16] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return wcscmp(name, L"#32770") == 0;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

int IndexOf(const std::vector<std::wstring>& items, const std::wstring& text) {
    const auto at = std::find(items.begin(), items.end(), text);
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

}  // namespace

AdministrationSteps::AdministrationSteps(const std::vector<ScenarioSetupStep>& steps,
                                         std::function<void(const std::wstring&)> print)
    : steps_(steps), print_(std::move(print)) {
    // While one instance is active on the thread, a second stays without hook and driver, and its
    // destructor leaves the first alone.
    if (current) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DriverProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kDriverClass;
    RegisterClassW(&windowClass);  // fails harmlessly when registered before
    // A message-only window is never seen but gets its posted messages from whichever loop runs on
    // the thread, a modal dialog's included.
    driver_ = CreateWindowExW(0, kDriverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    current = this;
}

AdministrationSteps::~AdministrationSteps() {
    if (current != this) return;
    // The hook goes first, so no activation can post to a driver window that is gone.
    if (hook_) UnhookWindowsHookEx(hook_);
    if (driver_) DestroyWindow(driver_);
    current = nullptr;
}

LRESULT CALLBACK AdministrationSteps::Hook(int code, WPARAM wParam, LPARAM lParam) {
    // A dialog is activated again when one above it closes; seen_ lets it start the steps just
    // once.
    if (code == HCBT_ACTIVATE && current) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        // Run from the dialog's own loop, once it is up: the activation comes before it shows.
        if (IsDialog(window) && current->seen_.insert(window).second && current->next_ < current->steps_.size())
            PostMessageW(current->driver_, kRunSteps, 0, reinterpret_cast<LPARAM>(window));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AdministrationSteps::DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunSteps && current) {
        current->Run(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Until the steps are done or the dialog is gone: a step that closes it hands the rest back to the
// dialog under it, whose step opened it.
void AdministrationSteps::Run(HWND dialog) {
    while (next_ < steps_.size() && IsWindow(dialog)) {
        // The position moves on before the step runs. If the step at index 2 opens a modal dialog,
        // the Run nested in it starts at index 3; once index 4 closes that dialog, this loop goes
        // on at 5.
        const ScenarioSetupStep& step = steps_[next_++];
        print_(L"Administration line " + std::to_wstring(step.lineNumber) + L": " + step.line);
        const std::wstring problem = Do(step, dialog);
        if (!problem.empty()) {
            print_(L"Administration: line " + std::to_wstring(step.lineNumber) + L" cannot be done: " + problem);
            // Ends the outer Runs too, as they share next_.
            next_ = steps_.size();
        }
    }
}

// Answers an empty text when the step was done, otherwise the reason it could not be.
std::wstring AdministrationSteps::Do(const ScenarioSetupStep& step, HWND dialog) {
    using Kind = ScenarioSetupStep::Kind;
    const int id = step.control;
    const HWND control = GetDlgItem(dialog, id);
    const std::wstring name = L"control " + std::to_wstring(id);
    if (!control) return L"the dialog has no " + name;
    if (!IsWindowVisible(control)) return name + L" is hidden";
    if (!IsWindowEnabled(control)) return name + L" is disabled";
    switch (step.kind) {
        case Kind::Type:
            mfctest::SetText(dialog, id, step.text);
            return {};
        case Kind::Pick: {
            const int index = IndexOf(mfctest::ComboItems(dialog, id), step.text);
            if (index < 0) return name + L" has no item \"" + step.text + L"\"";
            mfctest::SelectCombo(dialog, id, index);
            return {};
        }
        case Kind::Row: {
            std::vector<std::wstring> firsts;
            // A row without cells still takes a place, so the index found matches the list's own.
            for (const auto& row : mfctest::ListViewRows(dialog, id)) firsts.push_back(row.empty() ? L"" : row[0]);
            const int index = IndexOf(firsts, step.text);
            if (index < 0) return name + L" has no row \"" + step.text + L"\"";
            mfctest::ClickListViewItem(dialog, id, index);
            return {};
        }
        case Kind::Tick:
        case Kind::Untick:
            mfctest::SetCheck(dialog, id, step.kind == Kind::Tick);
            return {};
        default:
            if (_wcsicmp(ClassOf(control).c_str(), L"Button") != 0) return name + L" is no button";
            mfctest::Click(dialog, id);
            return {};
    }
}

}  // namespace vaultsim
