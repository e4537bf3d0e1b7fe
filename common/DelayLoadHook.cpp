#include "DelayLoadHook.h"

#include <comdef.h>

#include <new>

#include "SettingsLight.h"

namespace {

// The file name in the install folder of a library that the hook looks after, else null.
const wchar_t* InstalledFileName(LPCSTR requested) {
    if (!requested) return nullptr;
    if (_stricmp(requested, "lexicore.dll") == 0) return L"Lexicore.dll";
    if (_stricmp(requested, "glimpane.dll") == 0) return L"Glimpane.dll";
    if (_stricmp(requested, "alertine.dll") == 0) return L"Alertine.dll";
    return nullptr;
}

// Reports that one of our libraries cannot be loaded, with the exception the delay-load support
// raises for a failed load. Returning null instead would make the support load the bare file
// name through the search order, which can find a copy planted anywhere on it.
[[noreturn]] void RefuseLoad(PDelayLoadInfo info) {
    info->dwLastError = ERROR_MOD_NOT_FOUND;
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), EXCEPTION_NONCONTINUABLE, 1,
                   &argument);
    ExitProcess(ERROR_MOD_NOT_FOUND);  // not reached: the exception cannot be continued
}

}  // namespace

HMODULE LoadMakerLibrary(LPCSTR requested) {
    const wchar_t* fileName = InstalledFileName(requested);
    if (!fileName) return nullptr;
    try {
        CString path = SettingsLight().GetPath(SettingsLight::InstallFolderForLibraries);
        // No install folder, or a path that would be cut short: nothing is loaded.
        if (path.IsEmpty() || path.GetLength() + lstrlenW(fileName) >= MAX_PATH) return nullptr;
        path += fileName;
        return LoadLibraryW(path);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !InstalledFileName(info->szDll)) return nullptr;
    if (HMODULE module = LoadMakerLibrary(info->szDll)) return reinterpret_cast<FARPROC>(module);
    RefuseLoad(info);
}
