// The stand-in's command manager (records every AddCmd and AddHook in order) and its
// localised-string component (texts from the client's string files, platform/libs/stringfile/StringFile.h). Every call
// is logged and can be faulted (Knobs.h).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "CmdMgrState.h"
#include "Knobs.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class CmdMgrObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxCmdMgr {
  public:
    BEGIN_COM_MAP(CmdMgrObject)
    COM_INTERFACE_ENTRY(IVdxCmdMgr)
    END_COM_MAP()

    void Init(std::shared_ptr<CmdMgrState> state, std::shared_ptr<CallLog> log);

    STDMETHODIMP AddCmd(long cmdId, BSTR menuText, long flags, BSTR statusText, BSTR tooltip,
                        long toolbarButton, long toolbarFlags) override;
    STDMETHODIMP AddHook(long hookType, long flags) override;

  private:
    std::shared_ptr<CmdMgrState> state_;
    std::shared_ptr<CallLog> log_;
};

// Texts of "<folder>\<file>.<language>.ini". An absent text answers S_FALSE with a null text, a
// present one S_OK (an empty text stays empty), so that a caller can fall back to its default.
class LocalizedStringsObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxLocalizedStrings {
  public:
    BEGIN_COM_MAP(LocalizedStringsObject)
    COM_INTERFACE_ENTRY(IVdxLocalizedStrings)
    END_COM_MAP()

    void Init(std::wstring folder, std::wstring language, std::shared_ptr<CallLog> log);

    STDMETHODIMP GetString(BSTR stringFile, long id, BSTR section, BSTR* text) override;

  private:
    std::wstring folder_;
    std::wstring language_;
    std::shared_ptr<CallLog> log_;
};

HRESULT CreateCmdMgrObject(std::shared_ptr<CmdMgrState> state, std::shared_ptr<CallLog> log,
                           IVdxCmdMgr** out);
HRESULT CreateLocalizedStringsObject(const std::wstring& folder, const std::wstring& language,
                                     std::shared_ptr<CallLog> log, IVdxLocalizedStrings** out);

}  // namespace standin
