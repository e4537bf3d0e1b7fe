/*
 * Takes an add-in through its life in a simulated client: register its DLL, find its class, create
 * it, have it describe itself, then call hooks on it. The steps up to the description answer an
 * exit code, so a caller can stop at the first that is not kSucceeded. Client must have gone
 * through Create before Describe uses its vault and command manager. CallHook passes ownership of
 * the text, task object and item array in both directions, so the order of its lines matters.
 */
#include "AddIn.h"

#include "Output.h"
#include "ServerRegistration.h"
#include "VaultSim.h"
#include "VdxRecords.h"

namespace vaultsim {

namespace {

// The task hooks and the task object the client hands each of them.
constexpr long kFirstSetupHook = 40;  // 40 and 41: task properties
constexpr long kLastSetupHook = 41;
constexpr long kFirstInstanceHook = 42;  // 42 to 45: task instance
constexpr long kLastInstanceHook = 45;

// Keeps a record without text, printed as (none), apart from an empty text, printed as two quotes.
std::wstring Quoted(BSTR text) { return text ? L"\"" + Text(text) + L"\"" : L"(none)"; }

void PrintDescription(const VdxAddInInfo& info) {
    Say(L"Name: %ls\n", Text(info.name).c_str());
    Say(L"Company: %ls\n", Text(info.company).c_str());
    // A description of several lines keeps its later lines under the first.
    std::wstring description = Text(info.description);
    // The 13 spaces are the width of "Description: ". Each pass takes out one carriage return, so
    // the loop ends.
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
                L"toolbar flags %ld\n",
                entry.id, entry.menuText.c_str(), entry.flags, entry.statusText.c_str(),
                entry.tooltip.c_str(), entry.toolbarButton, entry.toolbarFlags);
        }
    }
}

// After the call the record's text and task object may be the add-in's: a text it put there
// (a newly allocated BSTR that the client frees; the one handed in stays ours) and its own
// IDispatch (a new reference that the client releases).
void ReleaseOutputs(VdxCmd& cmd, BSTR textIn, IUnknown* taskObjectIn) {
    // Pointers are compared, not contents: an unchanged pointer is still the caller's, and freeing
    // it here would free it twice. Attach takes over without a copy or an added reference, and
    // both locals let go when the function returns.
    _bstr_t addInsText;
    if (cmd.text != textIn) addInsText.Attach(cmd.text);
    ComPtr<IUnknown> addInsObject;
    if (cmd.taskObject != taskObjectIn) addInsObject.Attach(cmd.taskObject);
    cmd.text = nullptr;
    cmd.taskObject = nullptr;
}

}  // namespace

// Stops at the first failure and answers it. The command manager and task objects are built over
// state that Client also holds, so what an add-in does through them can be read afterwards.
HRESULT Client::Create() {
    HRESULT hr = standIn.CreateVault(&vault);
    if (SUCCEEDED(hr)) hr = standIn.CreateCmdMgr(registrations, &cmdMgr);
    if (SUCCEEDED(hr)) hr = standIn.CreateTaskProperties(properties, &taskProperties);
    if (SUCCEEDED(hr)) hr = standIn.CreateTaskInstance(instance, &taskInstance);
    return hr;
}

// The pointer carries no added reference, so it is good only while this Client lives.
IUnknown* Client::TaskObjectFor(long hook) const {
    if (hook >= kFirstSetupHook && hook <= kLastSetupHook) return taskProperties.GetInterfacePtr();
    if (hook >= kFirstInstanceHook && hook <= kLastInstanceHook) return taskInstance.GetInterfacePtr();
    return nullptr;
}

int RegisterDll(const std::wstring& dll) {
    DWORD exitCode = 0;
    // Two failures are told apart: regsvr32 did not start, which is the HRESULT, or it ran and
    // answered a nonzero exit code. The /s switch suppresses its message boxes.
    HRESULT hr = standin::RunRegsvr32(L"/s", dll, &exitCode);
    if (FAILED(hr))
        return Fail(kRegistrationFailed, L"registration failed: regsvr32 did not run: %ls",
                    HresultText(hr).c_str());
    if (exitCode != 0)
        return Fail(kRegistrationFailed, L"registration failed: regsvr32 /s %ls exited with code %lu",
                    dll.c_str(), exitCode);
    return kSucceeded;
}

int FindClass(const Options& options, CLSID* clsid) {
    // A class id wins over a ProgID when both are given. A malformed id counts as a bad argument,
    // a ProgID that cannot be resolved as a class not registered.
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
    // Asks for IUnknown first, so an object that cannot be created and one that lacks IVdxAddIn5
    // get different exit codes.
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
    // A registered class whose DLL cannot be found counts as not registered too.
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND)
        return Fail(kClassNotRegistered, L"class not registered: %ls: %ls", name, HresultText(hr).c_str());
    if (FAILED(hr)) return Fail(kCreateFailed, L"cannot create %ls: %ls", name, HresultText(hr).c_str());
    hr = object->QueryInterface(IidOf<IVdxAddIn5>(), reinterpret_cast<void**>(addIn));
    if (FAILED(hr))
        return Fail(kNoAddInInterface, L"%ls offers no IVdxAddIn5: %ls", name, HresultText(hr).c_str());
    return kSucceeded;
}

int Describe(IVdxAddIn5* addIn, Client& client) {
    // Zeroed so that a text the add-in leaves out is null, which the owners below can free without
    // harm.
    VdxAddInInfo info{};
    HRESULT hr = addIn->DescribeAndRegister(&info, client.vault, client.cmdMgr);
    // The client frees the texts the add-in filled in, whatever it answered.
    _bstr_t name(info.name, false), company(info.company, false), description(info.description, false);
    if (FAILED(hr))
        return Fail(kDescribeFailed, L"DescribeAndRegister failed: %ls", CallFailureText(hr).c_str());
    PrintDescription(info);
    PrintRegistrations(client.registrations->Registrations());
    return kSucceeded;
}

HookOutcome CallHook(IVdxAddIn5* addIn, const HookCall& call, standin::SafeArrayOwner& items) {
    _bstr_t textIn;
    if (call.text) textIn = call.text->c_str();
    ComPtr<IUnknown> heldVault(call.vault);
    VdxCmd cmd{};
    cmd.type = call.hook;
    cmd.window = call.window;
    cmd.vault = heldVault;
    cmd.text = textIn;
    cmd.taskObject = call.taskObject;
    // Gives up the array for the call, since the add-in may destroy it and put another in its
    // place. Whatever pointer comes back, null included, is then handed to items again.
    SAFEARRAY* array = items.Detach();
    HookOutcome outcome;
    outcome.result = addIn->HandleCommand(&cmd, &array);
    if (FAILED(outcome.result)) outcome.failure = CallFailureText(outcome.result);
    *items.put() = array;
    // The text and task object must be read before ReleaseOutputs frees what the add-in put there
    // and clears both fields.
    outcome.text = Quoted(cmd.text);
    outcome.ownTaskObject = cmd.taskObject && cmd.taskObject != call.taskObject;
    outcome.cancel = cmd.cancel;
    outcome.refresh = cmd.refresh;
    outcome.window = cmd.window;
    ReleaseOutputs(cmd, textIn, call.taskObject);
    if (items.get()) standin::RecordVectorLength(items.get(), sizeof(CmdDataItem), &outcome.items);
    return outcome;
}

void PrintHookOutcome(long hook, const HookOutcome& outcome) {
    Say(L"Hook %ld: %ls\n", hook,
        (FAILED(outcome.result) ? outcome.failure : HresultText(outcome.result)).c_str());
    Say(L"  cancel %d, refresh %ld, window 0x%lX, text %ls, items %lu%ls\n", outcome.cancel, outcome.refresh,
        static_cast<unsigned long>(outcome.window), outcome.text.c_str(), outcome.items,
        outcome.ownTaskObject ? L", task object: the add-in's" : L"");
}

}  // namespace vaultsim
