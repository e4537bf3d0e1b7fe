/*
 * Finds, sizes, loads and locks a script resource in turn, then widens its bytes; the first step
 * that fails shows its own message and ends the load.
 */
#include "MacroTemplates.h"

#include "atlbase.h"

namespace {

void ShowResourceError(const wchar_t* text) { MessageBoxW(nullptr, text, L"Velmora", MB_OK | MB_ICONERROR); }

// The first call only measures and the second fills a string of that length. With an explicit size
// no terminator is counted: 5 ASCII bytes give 5 characters.
std::wstring WidenThreadAnsi(const char* text, int size) {
    if (size == 0) return {};
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text, size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text, size, wide.data(), length);
    return wide;
}

}  // namespace

std::wstring LoadScriptResource(HMODULE module, WORD id) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"SCRIPT");
    if (!resource) {
        ShowResourceError(L"Could not find Script resource!");
        return {};
    }
    const DWORD size = SizeofResource(module, resource);
    // SizeofResource reports failure as 0, so an empty resource ends here too.
    if (size == 0) {
        ShowResourceError(L"Error getting size of Script resource.");
        return {};
    }
    // Resource memory belongs to the module: nothing to free.
    HGLOBAL loaded = LoadResource(module, resource);
    if (!loaded) {
        ShowResourceError(L"Error loading Script resource.");
        return {};
    }
    const void* bytes = LockResource(loaded);
    if (!bytes) {
        ShowResourceError(L"Error locking Script resource.");
        return {};
    }
    return WidenThreadAnsi(static_cast<const char*>(bytes), int(size)) + L"\n";
}

std::wstring LoadScriptResource(WORD id) {
    // A null module would make FindResourceW search the host's executable instead.
    return LoadScriptResource(_AtlBaseModule.GetResourceInstance(), id);
}
