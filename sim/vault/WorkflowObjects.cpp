/*
 * Answers workflow and state queries from the vault model: the vault object hands out workflow
 * objects by position and state objects by id, and a workflow object hands out its own states and
 * their transitions. Workflow and state objects hold just an id beside the shared model and log,
 * so names, state lists and transitions are read afresh at each call. Each interface method logs
 * first, refuses null out pointers with E_POINTER, clears its result and only then lets a fault
 * take over, so a faulted call leaves no stale result behind. Walks start with a GetFirst call and
 * pass the position on until it becomes 0.
 */
#include "WorkflowObjects.h"

#include <algorithm>

#include "MakeObject.h"
#include "RecordArrays.h"
#include "VaultErrors.h"
#include "VaultObjects.h"

namespace standin {

namespace {

// Takes the id at a 1-based position and moves the position on, to 0 after the last one. With ids
// {7, 9}, position 1 gives 7 and becomes 2, position 2 gives 9 and becomes 0, and a further call
// with 0 is E_INVALIDARG. On failure neither argument is changed.
HRESULT StepPosition(const std::vector<long>& ids, long* position, long* id) {
    if (*position < 1 || *position > static_cast<long>(ids.size())) return E_INVALIDARG;
    *id = ids[*position - 1];
    *position = *position < static_cast<long>(ids.size()) ? *position + 1 : 0;
    return S_OK;
}

// An empty list gives a vector of no elements, not a null array. The caller owns the array; `out`
// is set only on success.
HRESULT IdVector(const std::vector<long>& ids, SAFEARRAY** out) {
    SafeArrayOwner array(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size())));
    if (!array.get()) return E_OUTOFMEMORY;
    // There is nothing to copy for an empty list. The block also ends `data` before the array is
    // detached.
    if (!ids.empty()) {
        SafeArrayData data(array.get());
        if (FAILED(data.Result())) return data.Result();
        std::copy(ids.begin(), ids.end(), data.As<LONG>());
    }
    *out = array.Detach();
    return S_OK;
}

// Keeps the model's order, which is what gives workflow positions their meaning. The list is
// rebuilt for each step, so a position refers to the workflows present at that call.
std::vector<long> WorkflowIds(const VaultModel& model) {
    std::vector<long> ids;
    for (const VaultWorkflow& workflow : model.Workflows()) ids.push_back(workflow.id);
    return ids;
}

}  // namespace

// The id is not looked up here: GetState checks it beforehand, while GetNextState takes it from
// the workflow's list.
HRESULT CreateStateObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                          IVdxState** out) {
    return MakeObject<StateObject>(out, std::move(model), std::move(log), id);
}

HRESULT CreateWorkflowObject(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id,
                             IVdxWorkflow** out) {
    return MakeObject<WorkflowObject>(out, std::move(model), std::move(log), id);
}

// ---- state

void StateObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP StateObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxState::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    // Comes after the reset, so a faulted call answers 0.
    if (call.Faulted()) return call.Fault();
    *id = id_;
    // Needs no model lookup, so the id is answered even where GetName would say kNotFound.
    return call.Return(S_OK);
}

STDMETHODIMP StateObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxState::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultState> state = model_->State(id_);
    if (!state) return call.Return(kNotFound);
    return call.Return(CopyText(state->name, name));
}

// ---- workflow

void WorkflowObject::Init(std::shared_ptr<VaultModel> model, std::shared_ptr<CallLog> log, long id) {
    model_ = std::move(model);
    log_ = std::move(log);
    id_ = id;
}

STDMETHODIMP WorkflowObject::GetId(long* id) {
    LoggedCall call(*log_, L"IVdxWorkflow::GetId", ArgNumber(id_));
    if (!id) return call.Return(E_POINTER);
    *id = 0;
    if (call.Faulted()) return call.Fault();
    *id = id_;
    return call.Return(S_OK);
}

STDMETHODIMP WorkflowObject::GetName(BSTR* name) {
    LoggedCall call(*log_, L"IVdxWorkflow::GetName", ArgNumber(id_));
    if (!name) return call.Return(E_POINTER);
    *name = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultWorkflow> workflow = model_->Workflow(id_);
    if (!workflow) return call.Return(kNotFound);
    return call.Return(CopyText(workflow->name, name));
}

STDMETHODIMP WorkflowObject::GetFirstStatePosition(long* position) {
    LoggedCall call(*log_, L"IVdxWorkflow::GetFirstStatePosition", ArgNumber(id_));
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultWorkflow> workflow = model_->Workflow(id_);
    // The workflow is looked up by id at each call, so an id the model does not know gives
    // kNotFound, not an empty walk.
    if (!workflow) return call.Return(kNotFound);
    *position = workflow->stateIds.empty() ? 0 : 1;
    return call.Return(S_OK);
}

STDMETHODIMP WorkflowObject::GetNextState(long* position, IVdxState** state) {
    // A null position is logged as 0, since the log entry is made before the pointer check.
    LoggedCall call(*log_, L"IVdxWorkflow::GetNextState",
                    JoinArgs({ArgNumber(id_), ArgNumber(position ? *position : 0)}));
    if (!position || !state) return call.Return(E_POINTER);
    *state = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultWorkflow> workflow = model_->Workflow(id_);
    if (!workflow) return call.Return(kNotFound);
    long stateId = 0;
    // The position moves on before the state object is created.
    HRESULT hr = StepPosition(workflow->stateIds, position, &stateId);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateStateObject(model_, log_, stateId, state));
}

STDMETHODIMP WorkflowObject::GetTransitions(long fromStateId, SAFEARRAY** toStateIds) {
    LoggedCall call(*log_, L"IVdxWorkflow::GetTransitions",
                    JoinArgs({ArgNumber(id_), ArgNumber(fromStateId)}));
    if (!toStateIds) return call.Return(E_POINTER);
    *toStateIds = nullptr;
    if (call.Faulted()) return call.Fault();
    std::optional<VaultState> from = model_->State(fromStateId);
    // A state of another workflow is treated like an unknown one: asking workflow 1 about a state
    // whose workflowId is 2 gives kNotFound.
    if (!from || from->workflowId != id_) return call.Return(kNotFound);
    return call.Return(IdVector(model_->Transitions(fromStateId), toStateIds));
}

// ---- the vault object's workflow manager

STDMETHODIMP VaultObject::GetFirstWorkflowPosition(long* position) {
    LoggedCall call(*log_, L"IVdxWorkflowMgr::GetFirstWorkflowPosition", L"");
    if (!position) return call.Return(E_POINTER);
    *position = 0;
    if (call.Faulted()) return call.Fault();
    *position = model_->Workflows().empty() ? 0 : 1;
    return call.Return(S_OK);
}

STDMETHODIMP VaultObject::GetNextWorkflow(long* position, IVdxWorkflow** workflow) {
    LoggedCall call(*log_, L"IVdxWorkflowMgr::GetNextWorkflow", ArgNumber(position ? *position : 0));
    if (!position || !workflow) return call.Return(E_POINTER);
    *workflow = nullptr;
    if (call.Faulted()) return call.Fault();
    long workflowId = 0;
    // Position 0, as a vault without workflows gives it, is refused with E_INVALIDARG, so callers
    // must test for 0 before each step.
    HRESULT hr = StepPosition(WorkflowIds(*model_), position, &workflowId);
    if (FAILED(hr)) return call.Return(hr);
    return call.Return(CreateWorkflowObject(model_, log_, workflowId, workflow));
}

STDMETHODIMP VaultObject::GetState(long stateId, IVdxState** state) {
    LoggedCall call(*log_, L"IVdxWorkflowMgr::GetState", ArgNumber(stateId));
    if (!state) return call.Return(E_POINTER);
    *state = nullptr;
    if (call.Faulted()) return call.Fault();
    // Finds a state of any workflow; the lookup only proves that it exists, as the new object
    // keeps just the id.
    if (!model_->State(stateId)) return call.Return(kNotFound);
    return call.Return(CreateStateObject(model_, log_, stateId, state));
}

}  // namespace standin
