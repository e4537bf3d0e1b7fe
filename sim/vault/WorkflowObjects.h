// The stand-in's workflow and state COM objects over a VaultModel, and (in WorkflowObjects.cpp)
// the vault object's IVdxWorkflowMgr. Every call is logged with the object's id first and can be
// faulted (Knobs.h).
//
// Answers: workflows and states walked by 1-based positions, 0 being the end, an out-of-range
// position E_INVALIDARG; GetTransitions a VT_I4 vector (lower bound 0, empty when none leads on)
// and kNotFound for a state that is not this workflow's; the manager's GetState kNotFound and
// null for an unknown state id.
#pragma once
#include <windows.h>

#include <memory>

#include "Knobs.h"
#include "VaultModel.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class StateObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxState {
  public:
    BEGIN_COM_MAP(StateObject)
    COM_INTERFACE_ENTRY(IVdxState)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

class WorkflowObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxWorkflow {
  public:
    BEGIN_COM_MAP(WorkflowObject)
    COM_INTERFACE_ENTRY(IVdxWorkflow)
    COM_INTERFACE_ENTRY(IVdxObject)
    END_COM_MAP()

    void Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id);

    STDMETHODIMP GetId(long* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetFirstStatePosition(long* position) override;
    STDMETHODIMP GetNextState(long* position, IVdxState** state) override;
    STDMETHODIMP GetTransitions(long fromStateId, SAFEARRAY** toStateIds) override;

  private:
    std::shared_ptr<VaultModel> model_;
    std::shared_ptr<CallLog> log_;
    long id_ = 0;
};

// New COM objects over the model; *out is null on failure.
HRESULT CreateStateObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                          IVdxState** out);
HRESULT CreateWorkflowObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                             IVdxWorkflow** out);

}  // namespace standin
