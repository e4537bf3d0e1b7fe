/*
 * Collects what an add-in registers with the command manager. AddCmd and AddHook log the call,
 * return early if it is faulted, and otherwise add one Registration to the shared CmdMgrState. Its
 * mutex guards both adding and reading, and readers get a copy, so they can walk the list while
 * calls still arrive.
 */
#include "ClientObjects.h"

#include "MakeObject.h"

namespace standin {

namespace {

// A null BSTR stands for an empty string. Taking the length from SysStringLen keeps any embedded
// nulls.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

}  // namespace

std::vector<Registration> CmdMgrState::Registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

void CmdMgrState::Add(Registration registration) {
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(registration));
}

HRESULT CreateCmdMgrObject(std::shared_ptr<CmdMgrState> state, std::shared_ptr<CallLog> log,
                           IVdxCmdMgr** out) {
    return MakeObject<CmdMgrObject>(out, std::move(state), std::move(log));
}

// Must run before AddCmd or AddHook with two non-null pointers, since both methods dereference
// them without a test.
void CmdMgrObject::Init(std::shared_ptr<CmdMgrState> state, std::shared_ptr<CallLog> log) {
    state_ = std::move(state);
    log_ = std::move(log);
}

STDMETHODIMP CmdMgrObject::AddCmd(long cmdId, BSTR menuText, long flags, BSTR statusText, BSTR tooltip,
                                  long toolbarButton, long toolbarFlags) {
    LoggedCall call(*log_, L"IVdxCmdMgr::AddCmd",
                    JoinArgs({ArgNumber(cmdId), ArgText(menuText), ArgNumber(flags), ArgText(statusText),
                              ArgText(tooltip), ArgNumber(toolbarButton), ArgNumber(toolbarFlags)}));
    if (call.Faulted()) return call.Fault();
    state_->Add({Registration::Kind::Command, cmdId, flags, Text(menuText), Text(statusText), Text(tooltip),
                 toolbarButton, toolbarFlags});
    return call.Return(S_OK);
}

STDMETHODIMP CmdMgrObject::AddHook(long hookType, long flags) {
    LoggedCall call(*log_, L"IVdxCmdMgr::AddHook", JoinArgs({ArgNumber(hookType), ArgNumber(flags)}));
    if (call.Faulted()) return call.Fault();
    // Values follow the field order of Registration: AddHook(5, 0) gives id 5 and flags 0, with
    // the command fields empty.
    state_->Add({Registration::Kind::Hook, hookType, flags, {}, {}, {}, 0, 0});
    return call.Return(S_OK);
}

}  // namespace standin
