// The stand-in's task properties (setup time) and task instance (launch and run time) COM
// objects over a test's TaskPropertiesState or TaskInstanceState. Every call is logged and can be
// faulted (Knobs.h).
//
// As in the client, the page list and the menu-command list are given away to their setters:
// SetSetupPages and SetMenuCmds take the caller's array whatever they answer, read it, destroy it
// (which releases the pages' add-in references) and set the caller's pointer to null.
// GetMenuCmds hands out a new array that the caller destroys; its record info comes from the
// registered type library, so it needs the client installed (ClientInstallation.h).
#pragma once
#include <windows.h>

#include <memory>

#include "Knobs.h"
#include "TaskState.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace standin {

class TaskPropertiesObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxTaskProperties {
  public:
    BEGIN_COM_MAP(TaskPropertiesObject)
    COM_INTERFACE_ENTRY(IVdxTaskProperties)
    END_COM_MAP()

    void Init(std::shared_ptr<TaskPropertiesState> state, std::shared_ptr<CallLog> log);

    STDMETHODIMP GetValue(BSTR name, VARIANT* value) override;
    STDMETHODIMP SetValue(BSTR name, VARIANT value) override;
    STDMETHODIMP SetFlag(long flags) override;
    STDMETHODIMP SetSetupPages(SAFEARRAY** pages) override;
    STDMETHODIMP GetMenuCmds(SAFEARRAY** cmds) override;
    STDMETHODIMP SetMenuCmds(SAFEARRAY** cmds) override;
    STDMETHODIMP GetTaskText(BSTR* text) override;
    STDMETHODIMP GetVariableEntry(long variableId, VARIANT* value) override;
    STDMETHODIMP SetVariableEntry(long variableId, VARIANT value) override;

  private:
    std::shared_ptr<TaskPropertiesState> state_;
    std::shared_ptr<CallLog> log_;
};

class TaskInstanceObject : public CComObjectRootEx<CComMultiThreadModel>, public IVdxTaskInstance {
  public:
    BEGIN_COM_MAP(TaskInstanceObject)
    COM_INTERFACE_ENTRY(IVdxTaskInstance)
    END_COM_MAP()

    void Init(std::shared_ptr<TaskInstanceState> state, std::shared_ptr<CallLog> log);

    STDMETHODIMP GetValue(BSTR name, VARIANT* value) override;
    STDMETHODIMP SetValue(BSTR name, VARIANT value) override;
    STDMETHODIMP GetVariable(BSTR name, long number, VARIANT* value) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetGuid(BSTR* guid) override;
    STDMETHODIMP SetProgressRange(long count, long reserved, BSTR text) override;
    STDMETHODIMP SetProgressPos(long position, BSTR text) override;
    STDMETHODIMP GetStatus(long* status) override;
    STDMETHODIMP SetStatus(long status, HRESULT result, BSTR message, VARIANT results,
                           long reserved) override;

  private:
    std::shared_ptr<TaskInstanceState> state_;
    std::shared_ptr<CallLog> log_;
};

HRESULT CreateTaskPropertiesObject(std::shared_ptr<TaskPropertiesState> state, std::shared_ptr<CallLog> log,
                                   IVdxTaskProperties** out);
HRESULT CreateTaskInstanceObject(std::shared_ptr<TaskInstanceState> state, std::shared_ptr<CallLog> log,
                                 IVdxTaskInstance** out);

}  // namespace standin
