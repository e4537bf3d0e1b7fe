/*
 * Copies macro text out of a DLL's resources into the scenario's task values. FillScriptResources
 * walks the tasks and calls LoadScriptResource for each value with a resource id, which converts
 * the bytes through FromThreadAnsi. A Windows error travels back as an HRESULT and ends up in a
 * message that names the task.
 */
#include "ScriptResource.h"

#include <memory>
#include <type_traits>

#include "Output.h"

namespace vaultsim {

namespace {

struct ModuleFreer {
    void operator()(HMODULE module) const {
        if (module) FreeLibrary(module);
    }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// The thread's last error as an HRESULT; `fallback` when a call failed without setting one.
HRESULT LastError(DWORD fallback = ERROR_INVALID_DATA) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : fallback);
}

std::wstring FromThreadAnsi(const char* bytes, DWORD size) {
    // The byte count is passed explicitly, so the length covers just the text and no terminator: 5
    // ASCII bytes give 5. A failed conversion gives 0 and so an empty string.
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), text.data(), length);
    return text;
}

// `index` counts from 0 but the label from 1, so index 0 without a name gives "task 1".
std::wstring TaskLabel(const Scenario& scenario, std::size_t index) {
    std::wstring label = L"task " + std::to_wstring(index + 1);
    const std::wstring& name = scenario.tasks[index].name;
    return name.empty() ? label : label + L" \"" + name + L"\"";
}

}  // namespace

HRESULT LoadScriptResource(const std::wstring& dll, WORD id, std::wstring* text) {
    // Clears any older error, so that LastError reports one set by the calls below or else the
    // fallback.
    SetLastError(ERROR_SUCCESS);
    // Only the resources are wanted: the DLL's code is neither mapped to run nor initialised.
    UniqueModule module(
        LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return LastError(ERROR_MOD_NOT_FOUND);
    HRSRC resource = FindResourceW(module.get(), MAKEINTRESOURCEW(id), L"SCRIPT");
    if (!resource) return LastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    const DWORD size = SizeofResource(module.get(), resource);
    // An empty resource counts as a failure too; with no error set it is reported as
    // ERROR_INVALID_DATA.
    if (size == 0) return LastError();
    // Resource memory belongs to the module, which stays loaded until the text is copied.
    HGLOBAL loaded = LoadResource(module.get(), resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return LastError();
    *text = FromThreadAnsi(static_cast<const char*>(bytes), size) + L"\n";
    return S_OK;
}

bool FillScriptResources(const std::wstring& dll, Scenario* scenario, std::wstring* error) {
    for (std::size_t task = 0; task < scenario->tasks.size(); ++task) {
        for (ScenarioTaskValue& value : scenario->tasks[task].values) {
            // Id 0 means the value names no resource and keeps what the scenario gave it.
            if (value.scriptResource == 0) continue;
            std::wstring text;
            const HRESULT hr = LoadScriptResource(dll, value.scriptResource, &text);
            if (FAILED(hr)) {
                *error = TaskLabel(*scenario, task) + L": cannot read the SCRIPT resource " +
                         std::to_wstring(value.scriptResource) + L" of " + dll + L": " + HresultText(hr);
                // The first failure ends the walk; values filled before it keep their new text.
                return false;
            }
            value.value = text.c_str();
        }
    }
    return true;
}

}  // namespace vaultsim
