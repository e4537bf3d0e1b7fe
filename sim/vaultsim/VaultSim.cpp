#include "VaultSim.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "ClientInstallation.h"
#include "ComPtr.h"
#include "RecordArrays.h"
#include "Regsvr32.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VdxRecords.h"

namespace vaultsim {


namespace {

// The task hooks and the task object the client hands each of them.
constexpr long kFirstSetupHook = 40;  // 40 and 41: task properties
constexpr long kLastSetupHook = 41;
constexpr long kFirstInstanceHook = 42;  // 42 to 45: task instance
constexpr long kLastInstanceHook = 45;

void Say(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    vfwprintf(stdout, format, args);
    va_end(args);
}

int Fail(int code, const wchar_t* format, ...) {
    fflush(stdout);  // what was printed before comes before the message
    fwprintf(stderr, L"vaultsim: ");
    va_list args;
    va_start(args, format);
    vfwprintf(stderr, format, args);
    va_end(args);
    fwprintf(stderr, L"\n");
    return code;
}

// "0x80070005 (Access denied.)": the code and the system's message for it.
std::wstring HresultText(HRESULT hr) {
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    wchar_t message[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(hr), 0, message, 512, nullptr);
    while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r')) --length;
    std::wstring text = code;
    text += L" (";
    text += length > 0 ? std::wstring(message, length) : std::wstring(L"no system message");
    return text + L")";
}

std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The HRESULT, and the description of the error info that the failed call left, if any.
std::wstring CallFailureText(HRESULT hr) {
    std::wstring text = HresultText(hr);
    IErrorInfo* raw = nullptr;
    if (GetErrorInfo(0, &raw) == S_OK && raw) {
        ComPtr<IErrorInfo> info(raw, false);
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description && *description)
            text += L": " + Text(description);
        SysFreeString(description);
    }
    return text;
}

std::wstring Quoted(BSTR text) { return text ? L"\"" + Text(text) + L"\"" : L"(none)"; }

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

    HRESULT Create() {
        HRESULT hr = standIn.CreateVault(&vault);
        if (SUCCEEDED(hr)) hr = standIn.CreateCmdMgr(registrations, &cmdMgr);
        if (SUCCEEDED(hr)) hr = standIn.CreateTaskProperties(properties, &taskProperties);
        if (SUCCEEDED(hr)) hr = standIn.CreateTaskInstance(instance, &taskInstance);
        return hr;
    }

    IUnknown* TaskObjectFor(long hook) const {
        if (hook >= kFirstSetupHook && hook <= kLastSetupHook) return taskProperties.GetInterfacePtr();
        if (hook >= kFirstInstanceHook && hook <= kLastInstanceHook) return taskInstance.GetInterfacePtr();
        return nullptr;
    }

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

int RegisterDll(const std::wstring& dll) {
    DWORD exitCode = 0;
    HRESULT hr = RunRegsvr32(dll, &exitCode);
    if (FAILED(hr))
        return Fail(kRegistrationFailed, L"registration failed: regsvr32 did not run: %ls",
                    HresultText(hr).c_str());
    if (exitCode != 0)
        return Fail(kRegistrationFailed, L"registration failed: regsvr32 /s %ls exited with code %lu",
                    dll.c_str(), exitCode);
    return kSucceeded;
}

int FindClass(const Options& options, CLSID* clsid) {
    if (!options.clsid.empty()) {
        HRESULT hr = CLSIDFromString(options.clsid.c_str(), clsid);
        if (FAILED(hr))
            return Fail(kBadArguments, L"not a class id: %ls %ls", options.clsid.c_str(),
                        HresultText(hr).c_str());
        return kSucceeded;
    }
    HRESULT hr = CLSIDFromProgID(options.progId.c_str(), clsid);
    if (FAILED(hr))
        return Fail(kClassNotRegistered, L"class not registered: ProgID %ls: %ls", options.progId.c_str(),
                    HresultText(hr).c_str());
    return kSucceeded;
}

int CreateAddIn(const Options& options, const CLSID& clsid, IVdxAddIn5** addIn) {
    const wchar_t* name = options.progId.empty() ? options.clsid.c_str() : options.progId.c_str();
    ComPtr<IUnknown> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND)
        return Fail(kClassNotRegistered, L"class not registered: %ls: %ls", name, HresultText(hr).c_str());
    if (FAILED(hr)) return Fail(kCreateFailed, L"cannot create %ls: %ls", name, HresultText(hr).c_str());
    hr = object->QueryInterface(IidOf<IVdxAddIn5>(), reinterpret_cast<void**>(addIn));
    if (FAILED(hr))
        return Fail(kNoAddInInterface, L"%ls offers no IVdxAddIn5: %ls", name, HresultText(hr).c_str());
    return kSucceeded;
}

void PrintDescription(const VdxAddInInfo& info) {
    Say(L"Name: %ls\n", Text(info.name).c_str());
    Say(L"Company: %ls\n", Text(info.company).c_str());
    // A description of several lines keeps its later lines under the first.
    std::wstring description = Text(info.description);
    for (std::size_t at; (at = description.find(L"\r\n")) != std::wstring::npos;)
        description.replace(at, 2, L"\n             ");
    Say(L"Description: %ls\n", description.c_str());
    Say(L"Version: %ld\n", info.version);
    Say(L"Required host version: %ld.%ld\n", info.requiredHostMajor, info.requiredHostMinor);
}

void PrintRegistrations(const std::vector<standin::Registration>& registrations) {
    Say(L"Registered: %lu\n", static_cast<unsigned long>(registrations.size()));
    for (const standin::Registration& entry : registrations) {
        if (entry.kind == standin::Registration::Kind::Hook) {
            Say(L"  hook %ld, flags %ld\n", entry.id, entry.flags);
        } else {
            Say(L"  command %ld \"%ls\", flags %ld, status \"%ls\", tooltip \"%ls\", toolbar button %ld, "
                L"toolbar flags "
                L"%ld\n",
                entry.id, entry.menuText.c_str(), entry.flags, entry.statusText.c_str(),
                entry.tooltip.c_str(), entry.toolbarButton, entry.toolbarFlags);
        }
    }
}

int Describe(IVdxAddIn5* addIn, Client& client) {
    VdxAddInInfo info{};
    HRESULT hr = addIn->DescribeAndRegister(&info, client.vault, client.cmdMgr);
    // The client frees the texts the add-in filled in, whatever it answered.
    _bstr_t name(info.name, false), company(info.company, false), description(info.description, false);
    if (FAILED(hr)) return Fail(kDescribeFailed, L"DescribeAndRegister failed: %ls", CallFailureText(hr).c_str());
    PrintDescription(info);
    PrintRegistrations(client.registrations->Registrations());
    return kSucceeded;
}

// The command record of one hook call and what it owns.
struct HookCall {
    VdxCmd cmd{};
    _bstr_t text;                   // the text handed in
    standin::SafeArrayOwner items;  // the item array, as it stands after the call
};

// After the call the record's text and task object may be the add-in's: a text it put there
// (a newly allocated BSTR that the client frees; the one handed in stays ours) and its own
// IDispatch (a new reference that the client releases).
void ReleaseOutputs(HookCall& call, IUnknown* taskObjectIn) {
    _bstr_t addInsText;
    if (call.cmd.text != static_cast<BSTR>(call.text)) addInsText.Attach(call.cmd.text);
    ComPtr<IUnknown> addInsObject;
    if (call.cmd.taskObject != taskObjectIn) addInsObject.Attach(call.cmd.taskObject);
    call.cmd.text = nullptr;
    call.cmd.taskObject = nullptr;
}

int CallHook(IVdxAddIn5* addIn, Client& client, long hook, const Options& options) {
    HookCall call;
    HRESULT hr = standin::CreateRecordVector(vdx::kRecordCmdDataItem, 0, &call.items);
    if (FAILED(hr)) return Fail(kSetupFailed, L"cannot make the item array: %ls", HresultText(hr).c_str());
    ComPtr<IUnknown> vault(client.vault);
    IUnknown* taskObject = client.TaskObjectFor(hook);
    if (options.text) call.text = options.text->c_str();
    call.cmd.type = hook;
    call.cmd.window = 0;
    call.cmd.vault = vault;
    call.cmd.text = call.text;
    call.cmd.taskObject = taskObject;
    SAFEARRAY* items = call.items.Detach();
    hr = addIn->HandleCommand(&call.cmd, &items);
    *call.items.put() = items;
    std::wstring textOut = Quoted(call.cmd.text);
    bool ownTaskObject = call.cmd.taskObject && call.cmd.taskObject != taskObject;
    ReleaseOutputs(call, taskObject);
    if (FAILED(hr)) return Fail(kHookFailed, L"hook %ld failed: %ls", hook, CallFailureText(hr).c_str());
    ULONG count = 0;
    standin::RecordVectorLength(call.items.get(), sizeof(CmdDataItem), &count);
    Say(L"Hook %ld: %ls\n", hook, HresultText(hr).c_str());
    Say(L"  cancel %d, refresh %ld, window 0x%lX, text %ls, items %lu%ls\n", call.cmd.cancel,
        call.cmd.refresh, static_cast<unsigned long>(call.cmd.window), textOut.c_str(), count,
        ownTaskObject ? L", task object: the add-in's" : L"");
    return kSucceeded;
}

int RunAddIn(const Options& options, const std::wstring& vaultRoot) {
    Client client(vaultRoot);
    HRESULT hr = client.Create();
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot create the vault objects: %ls", HresultText(hr).c_str());
    CLSID clsid{};
    int result = FindClass(options, &clsid);
    if (result != kSucceeded) return result;
    ComPtr<IVdxAddIn5> addIn;
    result = CreateAddIn(options, clsid, &addIn);
    if (result == kSucceeded) result = Describe(addIn, client);
    for (std::size_t i = 0; result == kSucceeded && i < options.hooks.size(); ++i)
        result = CallHook(addIn, client, options.hooks[i], options);
    return result;
}

}  // namespace

int Run(const Options& options) {
    std::wstring dll(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(options.dll.c_str(), MAX_PATH, dll.data(), nullptr);
    dll.resize(length < MAX_PATH ? length : 0);
    DWORD attributes = dll.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(dll.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(kDllMissing, L"DLL not found: %ls", options.dll.c_str());

    ComApartment apartment;
    if (FAILED(apartment.Result()))
        return Fail(kSetupFailed, L"CoInitializeEx failed: %ls", HresultText(apartment.Result()).c_str());
    standin::TempFolder base;
    if (!base.created()) return Fail(kSetupFailed, L"cannot create a temporary folder");
    std::wstring vaultRoot = base.path() + L"\\Vault";
    if (!CreateDirectoryW(vaultRoot.c_str(), nullptr))
        return Fail(kSetupFailed, L"cannot create the vault root %ls", vaultRoot.c_str());
    std::unique_ptr<standin::ClientInstallation> installation;
    HRESULT hr =
        standin::ClientInstallation::Install(base.path(), standin::TypeLibBesideProgram(), &installation);
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot install the vault client: %ls", HresultText(hr).c_str());

    int result = RegisterDll(dll);
    if (result == kSucceeded) result = RunAddIn(options, vaultRoot);
    return result;
}

}  // namespace vaultsim
