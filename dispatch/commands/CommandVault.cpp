/*
 * Looks up vault folders and files for commands and shows their errors. The lookups clear their
 * outputs first and answer S_FALSE without a vault; a success that brings no object becomes
 * kNoObject, so callers can tell "not found" from a broken answer.
 */
#include "CommandVault.h"

#include <comutil.h>

#include <memory>

#include "Action.h"
#include "Texts.h"

namespace {

constexpr long kFolderKind = 2;

// FormatMessageW allocates its buffer with LocalAlloc, so delete would be the wrong way to free
// it.
struct LocalFreer {
    void operator()(wchar_t* memory) const { LocalFree(memory); }
};

}  // namespace

long HostWindow(const ActionData& context) { return HandleToLong(context.parentWindow); }

HRESULT FolderById(const ActionData& context, long folderId, ComPtr<IVdxFolder>& folder) {
    folder = nullptr;
    if (!context.vault) return S_FALSE;
    ComPtr<IUnknown> object;
    HRESULT hr = context.vault->GetObjectById(kFolderKind, folderId, &object);
    // S_FALSE passes SUCCEEDED, so it is tested by name; otherwise the null check below would turn
    // it into kNoObject.
    if (hr == S_FALSE || FAILED(hr)) return hr;
    if (!object) return kNoObject;
    HRESULT query = object->QueryInterface(IidOf<IVdxFolder>(), reinterpret_cast<void**>(&folder));
    if (FAILED(query)) return query;
    return folder ? hr : kNoObject;
}

// On failure *path keeps its old value.
bool FolderLocalPath(IVdxFolder* folder, CString* path) {
    _bstr_t text;
    if (!folder || FAILED(folder->GetLocalPath(text.GetAddress()))) return false;
    *path = static_cast<const wchar_t*>(text);
    return true;
}

HRESULT FolderByPath(const ActionData& context, const CString& path, ComPtr<IVdxFolder>& folder) {
    folder = nullptr;
    if (!context.vault) return S_FALSE;
    HRESULT hr = context.vault->GetFolderFromPath(_bstr_t(path.GetString()), &folder);
    if (hr == S_FALSE || FAILED(hr)) return hr;
    return folder ? hr : kNoObject;
}

HRESULT FileByPath(const ActionData& context, const CString& path, ComPtr<IVdxFile>& file,
                   ComPtr<IVdxFolder>& parent) {
    file = nullptr;
    parent = nullptr;
    if (!context.vault) return S_FALSE;
    HRESULT hr = context.vault->GetFileFromPath(_bstr_t(path.GetString()), &file, &parent);
    if (hr == S_FALSE || FAILED(hr)) return hr;
    // Both objects are required: a file without its parent folder also answers kNoObject.
    return file && parent ? hr : kNoObject;
}

CString VaultErrorText(const ActionData& context, HRESULT code) {
    _bstr_t name;
    _bstr_t description;
    if (context.vault && SUCCEEDED(context.vault->GetErrorNameAndDescription(code, name.GetAddress(),
                                                                             description.GetAddress())))
        return static_cast<const wchar_t*>(description);
    CString text;
    // Without a text from the vault the user sees the bare code, for E_FAIL 0x80004005.
    text.Format(L"0x%08X", static_cast<unsigned>(code));
    return text;
}

void ShowVaultError(const ActionData& context, const CString& heading, HRESULT code, const CString& cause) {
    ShowWarning(context, heading + L"\n" + cause + VaultErrorText(context, code));
}

void ShowWarning(const ActionData& context, const CString& text) {
    ShowMessage(context.parentWindow, text, kDispatchCaption, MB_OK | MB_ICONWARNING);
}

CString SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Takes the buffer before the length test, so both returns free it; the CString is built
    // before that happens.
    std::unique_ptr<wchar_t, LocalFreer> owned(text);
    if (length == 0) return CString();
    return CString(text, static_cast<int>(length));
}

// Only sets a flag on the action; nothing is refreshed here.
void RequestRefresh(ActionData& context) {
    if (context.action) context.action->refresh = true;
}
