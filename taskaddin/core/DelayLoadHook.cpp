#include "DelayLoadHook.h"

#include <comdef.h>

#include <new>

#include "SettingsLight.h"

// The delay-load support asks this hook first (declared extern "C" by delayimp.h).
PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotifyHook;

namespace {

// The file name in the install folder of a library that the hook looks after, else null.
const wchar_t* InstalledFileName(LPCSTR requested) {
    if (!requested) return nullptr;
    if (_stricmp(requested, "lexicore.dll") == 0) return L"Lexicore.dll";
    if (_stricmp(requested, "glimpane.dll") == 0) return L"Glimpane.dll";
    return nullptr;
}

}  // namespace

FARPROC WINAPI DelayLoadNotifyHook(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info) return nullptr;
    const wchar_t* fileName = InstalledFileName(info->szDll);
    if (!fileName) return nullptr;
    try {
        CString path = SettingsLight().GetPath(SettingsLight::InstallFolderForLibraries);
        // Without an install folder the name alone would go through the library search order, which
        // can find a copy planted anywhere on it; an over-long path would be cut short. Neither loads.
        if (path.IsEmpty()) return nullptr;
        path += fileName;
        if (path.GetLength() >= MAX_PATH) return nullptr;
        return reinterpret_cast<FARPROC>(LoadLibraryW(path));
    } catch (const std::bad_alloc&) {
        _com_issue_error(E_OUTOFMEMORY);
    }
    return nullptr;
}
