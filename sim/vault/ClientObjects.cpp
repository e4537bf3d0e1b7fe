#include "ClientObjects.h"

#include "MakeObject.h"
#include "StringFile.h"

namespace standin {

namespace {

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

HRESULT CreateLocalizedStringsObject(const std::wstring& folder, const std::wstring& language,
                                     std::shared_ptr<CallLog> log, IVdxLocalizedStrings** out) {
    return MakeObject<LocalizedStringsObject>(out, folder, language, std::move(log));
}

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
    state_->Add({Registration::Kind::Hook, hookType, flags, {}, {}, {}, 0, 0});
    return call.Return(S_OK);
}

void LocalizedStringsObject::Init(std::wstring folder, std::wstring language, std::shared_ptr<CallLog> log) {
    folder_ = std::move(folder);
    language_ = std::move(language);
    log_ = std::move(log);
}

STDMETHODIMP LocalizedStringsObject::GetString(BSTR stringFile, long id, BSTR section, BSTR* text) {
    LoggedCall call(*log_, L"IVdxLocalizedStrings::GetString",
                    JoinArgs({ArgText(stringFile), ArgNumber(id), ArgText(section)}));
    if (!text) return call.Return(E_POINTER);
    *text = nullptr;
    if (call.Faulted()) return call.Fault();
    if (!stringFile || !*stringFile || !section) return call.Return(E_INVALIDARG);
    auto found = stringfile::ReadStringFileText(folder_, language_, Text(stringFile), id, Text(section));
    if (!found) return call.Return(S_FALSE);
    return call.Return(CopyText(*found, text));
}

}  // namespace standin
