// The task instance as the launch and run hooks see it in a scenario run: the stand-in's own,
// seen through an object that shows the run as it goes. Each progress call is printed as it
// comes ("[2/5] C:\...\Bracket.fhdprt": the position, or 0 for the range call, of the count the
// range set, and the text), and so is each status set. The status reads play the scenario's
// answers: the n-th read finds the status the scenario names for it (cancel, suspend or resume
// requested), seeded into the task's state just before the read; every other read finds the
// status last set. Everything else goes to the stand-in's object unchanged.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ComPtr.h"
#include "TaskState.h"
#include "atlbase.h"
#include "atlcom.h"
#include "vdx.h"

namespace vaultsim {

using LinePrinter = std::function<void(const std::wstring& line)>;

// "suspended", "finished with an error", ... for the task status values; empty for others.
std::wstring StatusName(long status);

class WatchedTaskInstance : public CComObjectRootEx<CComMultiThreadModel>, public IVdxTaskInstance {
  public:
    BEGIN_COM_MAP(WatchedTaskInstance)
    COM_INTERFACE_ENTRY(IVdxTaskInstance)
    END_COM_MAP()

    void Init(IVdxTaskInstance* inner, std::shared_ptr<standin::TaskInstanceState> state,
              std::map<long, long> statusAnswers, LinePrinter print);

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
    void PrintProgress(long position, BSTR text) const;

    ComPtr<IVdxTaskInstance> inner_;
    std::shared_ptr<standin::TaskInstanceState> state_;
    std::map<long, long> statusAnswers_;
    LinePrinter print_;
    long count_ = 0;  // of the last range call
    long reads_ = 0;  // status reads so far
};

HRESULT CreateWatchedTaskInstance(IVdxTaskInstance* inner, std::shared_ptr<standin::TaskInstanceState> state,
                                  std::map<long, long> statusAnswers, LinePrinter print,
                                  IVdxTaskInstance** out);

}  // namespace vaultsim
