/*
 * Holds an action until a file exists, a file is gone or a registry value is filled, with a window
 * that offers Cancel. Run expands the target once and then alternates between testing the
 * condition and serving the window's messages for one pause, all on the calling thread. The
 * condition number links the stored field, the test, the window's message and the list text, so a
 * new kind has to be added to each of them.
 */
#include "WaitCommand.h"

#include "CommandFields.h"
#include "WaitDlg.h"
#include "MakerLibraries.h"
#include "PathSearch.h"
#include "RunDialogs.h"
#include "Texts.h"
#include "VarHandler.h"

CmdWait::CmdWait(Action* owner)
    : Cmd(TypeWait, owner, DispatchText(67, L"Wait"), DispatchText(68, L"Wait until condition is true")),
      conditionTexts_{{ConditionFileCreated, DispatchText(69, L"File is created")},
                      {ConditionFileDeleted, DispatchText(70, L"File is deleted")},
                      {ConditionRegistryValueSet, DispatchText(71, L"Registry value is set")}} {}

bool CmdWait::Edit(HWND parent) {
    if (!StringLibraryReady()) return false;
    CWaitDlg dialog(target_, condition_, conditionTexts_, GetOwner(), GetVault(), CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return false;
    Set(dialog.target, dialog.condition);
    return true;
}

void CmdWait::Serialize(CArchive& archive) {
    Cmd::Serialize(archive);
    SerializeFields(archive, target_, condition_);
}

bool CmdWait::Run(ActionData* context) {
    CRunWaitDlg window;
    VarHandler variables(context);
    const CString target = variables.ExpandString(target_, false);
    // A window that cannot be made does not end the command; the condition is still tested and
    // waited for.
    if (window.Create()) window.ShowWindow(SW_SHOWNORMAL);
    window.SetMessage(BuildMessage(target));
    // The number comes from the archive and can be anything. Values above 2 would count as met in
    // ConditionMet, and skipping the loop also spares them the pause.
    if (condition_ <= ConditionRegistryValueSet) {
        bool met = false;
        while (!met) {
            // The pause follows each test, so even a condition that is met at once takes about
            // timing.pollMs.
            met = ConditionMet(target);
            // Also after the test that met the condition: a Cancel pressed meanwhile counts.
            if (!PumpAndCheckCancel(window)) return false;
        }
    }
    window.DestroyWindow();
    return true;
}

bool CmdWait::ConditionMet(const CString& target) const {
    switch (condition_) {
        case ConditionFileCreated:
            return ExistsAsFile(target);
        case ConditionFileDeleted:
            return !ExistsAsFile(target);
        case ConditionRegistryValueSet: {
            // An unreadable value shows as an empty text or as the marker for "not available". A
            // value that exists but is empty therefore keeps the wait going.
            const CString value = VarHandler::GetRegistryValue(target);
            return !value.IsEmpty() && value != VarHandler::kNotAvailable;
        }
        default:
            return true;
    }
}

namespace {

// Handles what is queued for the wait window (for every window of the thread when it could not
// be made), the dialog keys included, so that Escape cancels as the button does.
void PumpWaitMessages(HWND window) {
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        // IsDialogMessageW has already processed a message for which it returns true; dispatching
        // it again would handle it twice.
        if (window && IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

bool CmdWait::PumpAndCheckCancel(CRunWaitDlg& window) const {
    const DWORD start = GetTickCount();
    while (true) {
        PumpWaitMessages(window.m_hWnd);
        if (window.stopped) return false;
        // The unsigned difference stays right when the tick count wraps round: from 0xFFFFFFF0 to
        // 0x10 it gives 0x20, or 32 ms. The test below also keeps the remaining time above zero:
        // after 20 of 50 ms the wait is for at most 30.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timing.pollMs) return true;
        // Wakes for the next message, so that the window answers at once, not after the pause.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timing.pollMs - elapsed, QS_ALLINPUT);
    }
}

CString CmdWait::BuildMessage(const CString& target) const {
    CString message = DispatchText(73, L"Waiting for ") + target;
    switch (condition_) {
        case ConditionFileCreated:
            return message + DispatchText(74, L" to be created");
        case ConditionFileDeleted:
            return message + DispatchText(75, L" to be deleted");
        case ConditionRegistryValueSet:
            return message + DispatchText(76, L" to be set");
        default:
            return message;
    }
}

void CmdWait::Set(const wchar_t* target, unsigned condition) {
    target_ = target;
    condition_ = condition;
    SetText(BuildText());
}

CString CmdWait::BuildText() const {
    CString text = DispatchText(72, L"WAIT until ");
    // Looked up with find, since operator[] would add an empty entry for an unknown condition and
    // is not available in a const method.
    const auto found = conditionTexts_.find(condition_);
    if (found != conditionTexts_.end()) text += found->second;
    return text;
}
