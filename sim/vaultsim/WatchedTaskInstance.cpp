/*
 * Wraps a task instance so that a run can be followed and steered. Calls go on to the inner
 * instance, and progress and status changes are also printed. Chosen reads of the status get a
 * prepared answer, which is how a scenario can present, say, a cancel request in the middle of a
 * task. The count of reads and the progress total are kept here between calls.
 */
#include "WatchedTaskInstance.h"

#include "MakeObject.h"
#include "Output.h"

namespace vaultsim {

// Empty for a status not listed, which StatusText relies on to leave out the brackets: 3 gives "3
// (running)", 4 just "4".
std::wstring StatusName(long status) {
    switch (status) {
        case 3:
            return L"running";
        case 5:
            return L"suspended";
        case 6:
            return L"cancel requested";
        case 7:
            return L"finished successfully";
        case 8:
            return L"finished";
        case 9:
            return L"finished with an error";
        case 10:
            return L"suspend requested";
        case 11:
            return L"resume requested";
        default:
            return {};
    }
}

namespace {

std::wstring StatusText(long status) {
    std::wstring name = StatusName(status);
    return std::to_wstring(status) + (name.empty() ? L"" : L" (" + name + L")");
}

}  // namespace

HRESULT CreateWatchedTaskInstance(IVdxTaskInstance* inner, std::shared_ptr<standin::TaskInstanceState> state,
                                  std::map<long, long> statusAnswers, LinePrinter print,
                                  IVdxTaskInstance** out) {
    return standin::MakeObject<WatchedTaskInstance>(out, inner, std::move(state), std::move(statusAnswers),
                                                    std::move(print));
}

// Must run before any other method, since they use `inner_`, `state_` and `print_` without
// checking them.
void WatchedTaskInstance::Init(IVdxTaskInstance* inner, std::shared_ptr<standin::TaskInstanceState> state,
                               std::map<long, long> statusAnswers, LinePrinter print) {
    inner_ = inner;
    state_ = std::move(state);
    statusAnswers_ = std::move(statusAnswers);
    print_ = std::move(print);
}

STDMETHODIMP WatchedTaskInstance::GetValue(BSTR name, VARIANT* value) {
    return inner_->GetValue(name, value);
}

STDMETHODIMP WatchedTaskInstance::SetValue(BSTR name, VARIANT value) { return inner_->SetValue(name, value); }

STDMETHODIMP WatchedTaskInstance::GetVariable(BSTR name, long number, VARIANT* value) {
    return inner_->GetVariable(name, number, value);
}

STDMETHODIMP WatchedTaskInstance::GetName(BSTR* name) { return inner_->GetName(name); }

STDMETHODIMP WatchedTaskInstance::GetGuid(BSTR* guid) { return inner_->GetGuid(guid); }

void WatchedTaskInstance::PrintProgress(long position, BSTR text) const {
    std::wstring line = L"[" + std::to_wstring(position) + L"/" + std::to_wstring(count_) + L"]";
    // A null or empty text leaves only the position, as in "[3/12]", with no space after it.
    if (text && *text) line += L" " + Text(text);
    print_(line);
}

STDMETHODIMP WatchedTaskInstance::SetProgressRange(long count, long reserved, BSTR text) {
    // Stored before printing, so the first line already shows the new total: a count of 12 prints
    // "[0/12]", and a later position 3 prints "[3/12]".
    count_ = count;
    PrintProgress(0, text);
    return inner_->SetProgressRange(count, reserved, text);
}

STDMETHODIMP WatchedTaskInstance::SetProgressPos(long position, BSTR text) {
    PrintProgress(position, text);
    return inner_->SetProgressPos(position, text);
}

STDMETHODIMP WatchedTaskInstance::GetStatus(long* status) {
    // Reads count from 1, and a read without an entry still counts. With the single entry 2 -> 6,
    // the first read passes straight through and the second finds "cancel requested".
    auto answer = statusAnswers_.find(++reads_);
    if (answer != statusAnswers_.end()) {
        // Written to the state before the inner instance is asked below, so that its answer can
        // reflect the new status.
        state_->SetStatus(answer->second);
        print_(L"status read " + std::to_wstring(reads_) + L" finds " + StatusText(answer->second));
    }
    return inner_->GetStatus(status);
}

STDMETHODIMP WatchedTaskInstance::SetStatus(long status, HRESULT result, BSTR message, VARIANT results,
                                            long reserved) {
    // Printed before the call goes on, so the line appears even when the inner instance returns a
    // failure. `result` and `message` are passed on but not shown.
    print_(L"status set to " + StatusText(status));
    return inner_->SetStatus(status, result, message, results, reserved);
}

}  // namespace vaultsim
