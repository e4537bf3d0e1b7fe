#include "Knobs.h"

#include <comutil.h>

#include <cwchar>
#include <stdexcept>
#include <string>

namespace standin {

namespace {

// Cuts each wchar_t to a char, which keeps ASCII names intact.
std::string NarrowName(const std::wstring& name) { return std::string(name.begin(), name.end()); }

}  // namespace

void CallLog::Fail(const std::wstring& name, HRESULT result, int nth) {
    std::lock_guard lock(mutex_);
    faults_.push_back({name, result, nth});
}

void CallLog::Throw(const std::wstring& name, int nth) {
    std::lock_guard lock(mutex_);
    faults_.push_back({name, S_OK, nth, true});
}

void CallLog::Hollow(const std::wstring& name, int nth) { Fail(name, S_OK, nth); }

void CallLog::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void CallLog::Observe(std::function<void(const Call&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<Call> CallLog::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<Call> CallLog::CallsTo(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> matching;
    for (const Call& call : calls_)
        if (call.name == name) matching.push_back(call);
    return matching;
}

void CallLog::Clear() {
    std::lock_guard lock(mutex_);
    firstIndex_ += calls_.size();
    calls_.clear();
}

std::size_t CallLog::Begin(const std::wstring& name, const std::wstring& args, HRESULT* fault, bool* faulted) {
    std::function<void(const Call&)> observer;
    Call call{name, args, E_PENDING};
    std::size_t index = 0;
    bool throws = false;
    {
        std::lock_guard lock(mutex_);
        *fault = S_OK;
        *faulted = false;
        // The first armed fault that fits wins. With E_FAIL armed for call 2 and then
        // E_ACCESSDENIED for every call, call 1 is denied, call 2 gets E_FAIL and call 3 is denied
        // again.
        for (Fault& armed : faults_) {
            if (armed.name != name) continue;
            ++armed.seen;
            if (armed.nth == 0 || armed.seen == armed.nth) {
                *fault = armed.result;
                *faulted = true;
                throws = armed.throws;
                break;
            }
        }
        calls_.push_back(call);
        // Indexes keep rising across Clear: after three calls and a Clear, firstIndex_ is 3 and
        // the next call gets 3 while lying at calls_[0].
        index = firstIndex_ + calls_.size() - 1;
        observer = observer_;
    }
    // Outside the lock: the observer may read the log.
    if (observer) observer(call);
    // Leaves the LoggedCall constructor, so no Return follows and the entry stays E_PENDING.
    if (throws) throw std::runtime_error("the vault stand-in was told to throw in " + NarrowName(name));
    return index;
}

void CallLog::End(std::size_t index, HRESULT result) {
    std::lock_guard lock(mutex_);
    // A call that began before a Clear is no longer in the log.
    if (index >= firstIndex_ && index - firstIndex_ < calls_.size())
        calls_[index - firstIndex_].result = result;
}

LoggedCall::LoggedCall(CallLog& log, const wchar_t* name, const std::wstring& args)
    : log_(log), index_(log.Begin(name, args, &fault_, &armed_)) {
    // A fault's result is already known, so the caller can answer Fault() without going through
    // Return.
    if (Faulted()) log_.End(index_, fault_);
}

HRESULT LoggedCall::Return(HRESULT result) {
    log_.End(index_, result);
    return result;
}

std::wstring ArgText(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(L"(null)"); }

std::wstring ArgNumber(long number) { return std::to_wstring(number); }

std::wstring ArgHresult(HRESULT code) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(code));
    return text;
}

std::wstring ArgVariant(const VARIANT& value) {
    // Tested before the conversion, which would turn an empty VARIANT into an empty text.
    if (V_VT(&value) == VT_EMPTY) return L"(empty)";
    _variant_t text;
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR)))
        return L"(vt " + std::to_wstring(V_VT(&value)) + L")";
    return std::wstring(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
}

std::wstring JoinArgs(std::initializer_list<std::wstring> args) {
    std::wstring joined;
    for (const std::wstring& arg : args) {
        // Compares addresses, not texts, so an empty first argument still gets its separator: ""
        // and "a" give ", a".
        if (&arg != args.begin()) joined += L", ";
        joined += arg;
    }
    return joined;
}

}  // namespace standin
