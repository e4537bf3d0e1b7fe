// The steps that both kinds of run share: the COM apartment, the stand-in client of the run,
// registering and creating the add-in, describing it and calling one hook. Each step that fails
// prints its message and answers its exit code (VaultSim.h), kSucceeded otherwise.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ComPtr.h"
#include "CommandLine.h"
#include "RecordArrays.h"
#include "VaultStandIn.h"

namespace vaultsim {

class ComApartment {
  public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    HRESULT Result() const { return hr_; }

  private:
    HRESULT hr_;
};

// The stand-in client of one run: its vault, command manager and task objects.
struct Client {
    explicit Client(const std::wstring& vaultRoot) : standIn(vaultRoot) {}

    HRESULT Create();
    // The task object the client hands a hook: task properties for 40 and 41, the task instance
    // for 42 to 45, none for others.
    IUnknown* TaskObjectFor(long hook) const;

    standin::StandIn standIn;
    std::shared_ptr<standin::CmdMgrState> registrations = std::make_shared<standin::CmdMgrState>();
    std::shared_ptr<standin::TaskPropertiesState> properties =
        std::make_shared<standin::TaskPropertiesState>();
    std::shared_ptr<standin::TaskInstanceState> instance = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxCmdMgr> cmdMgr;
    ComPtr<IVdxTaskProperties> taskProperties;
    ComPtr<IVdxTaskInstance> taskInstance;
};

int RegisterDll(const std::wstring& dll);
int FindClass(const Options& options, CLSID* clsid);
int CreateAddIn(const Options& options, const CLSID& clsid, IVdxAddIn5** addIn);
// DescribeAndRegister, then the description and the registrations printed.
int Describe(IVdxAddIn5* addIn, Client& client);

// What one HandleCommand call for a hook answered.
struct HookOutcome {
    HRESULT result = S_OK;
    std::wstring failure;  // CallFailureText of a failed call
    short cancel = 0;
    long refresh = 0;
    long window = 0;
    std::wstring text;  // the record's text after the call, quoted, or "(none)"
    ULONG items = 0;
    bool ownTaskObject = false;  // the add-in put its own object into the record
};

// What a hook call hands the add-in besides the item array.
struct HookCall {
    long hook = 0;
    IUnknown* vault = nullptr;
    IUnknown* taskObject = nullptr;
    std::optional<std::wstring> text;
    long window = 0;  // the client's window, 32 bits as the record holds it
};

// Calls the hook with the record of `call` and the item array (which the add-in may replace;
// `items` holds what it left).
HookOutcome CallHook(IVdxAddIn5* addIn, const HookCall& call, standin::SafeArrayOwner& items);
// "Hook 43: 0x00000000 (...)" and the record's out fields.
void PrintHookOutcome(long hook, const HookOutcome& outcome);

}  // namespace vaultsim
