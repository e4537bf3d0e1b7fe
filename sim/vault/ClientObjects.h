// The stand-in's command manager: records every AddCmd and AddHook in order. Every call is
// logged and can be faulted (Knobs.h).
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

HRESULT CreateCmdMgrObject(std::shared_ptr<CmdMgrState> state, std::shared_ptr<CallLog> log,
                           IVdxCmdMgr** out);

}  // namespace standin
