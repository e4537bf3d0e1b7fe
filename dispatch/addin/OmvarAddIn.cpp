// The helpers of COmvarAddIn: who is logged in and who administers, folder lookups and walks,
// and the order of the menu commands.
#include "OmvarAddIn.h"

#include <algorithm>
#include <iterator>

#include "Registry.h"

namespace {

constexpr long kObjectKindFolder = 2;

CString TextBeforeLastBackslash(const CString& path) {
    int last = path.ReverseFind(L'\\');
    return last < 0 ? CString() : path.Left(last);
}

ComPtr<IVdxUser> LoggedInUser(IVdxVault5* vault) {
    ComPtr<IVdxUserMgr> userMgr;
    ComPtr<IVdxUser> user;
    if (vault &&
        SUCCEEDED(vault->QueryInterface(__uuidof(IVdxUserMgr), reinterpret_cast<void**>(&userMgr))) &&
        userMgr)
        userMgr->GetLoggedInUser(&user);
    return user;
}

// Appends the files of one folder; stops at the end of its files or at the first failure.
void AppendFolderFiles(IVdxFolder* folder, long folderId, FileSelection& files) {
    long position = 0;
    if (FAILED(folder->GetFirstFilePosition(&position))) return;
    while (position != 0) {
        ComPtr<IVdxFile> file;
        BSTR name = nullptr;
        long fileId = 0;
        if (FAILED(folder->GetNextFile(&position, &file)) || !file) return;
        HRESULT hr = file->GetName(&name);
        _bstr_t ownedName(name, false);
        if (FAILED(hr) || FAILED(file->GetId(&fileId))) return;
        files.Append(static_cast<const wchar_t*>(ownedName), fileId, false, folderId);
    }
}

// The text up to and with the first backslash: menu texts with the same one share a submenu.
CString SubmenuKey(const CString& text) { return text.Left(text.Find(L'\\') + 1); }

}  // namespace

CString COmvarAddIn::GetLoggedInUserName(IVdxVault5* vault) {
    ComPtr<IVdxUser> user = LoggedInUser(vault);
    BSTR name = nullptr;
    if (!user || FAILED(user->GetName(&name))) return L"N/A";
    _bstr_t owned(name, false);
    return static_cast<const wchar_t*>(owned);
}

CString COmvarAddIn::GetAdministratorUserName() {
    Registry settings;
    CString name;
    if (settings.Open(HKEY_LOCAL_MACHINE, kDispatchSettingsKey, KEY_READ, false) &&
        settings.GetString(kAdministratorValue, name))
        return name;
    return kDefaultAdministrator;
}

bool COmvarAddIn::MayAdminister(IVdxVault5* vault) {
    if (GetLoggedInUserName(vault) == GetAdministratorUserName()) return true;
    ComPtr<IVdxUser> user = LoggedInUser(vault);
    VARIANT_BOOL administrator = VARIANT_FALSE;
    return user && SUCCEEDED(user->IsAdministrator(&administrator)) && administrator != VARIANT_FALSE;
}

long COmvarAddIn::GetFolderIdOfPath(IVdxVault5* vault, const CString& path) {
    if (!vault) return 0;
    ComPtr<IVdxFolder> folder;
    _bstr_t folderPath(TextBeforeLastBackslash(path).GetString());
    if (vault->GetFolderFromPath(folderPath, &folder) != S_OK || !folder) return 0;
    long id = 0;
    return SUCCEEDED(folder->GetId(&id)) ? id : 0;
}

void COmvarAddIn::CollectFolderFiles(IVdxVault5* vault, long folderId, FileSelection& files) {
    if (!vault) return;
    ComPtr<IUnknown> object;
    ComPtr<IVdxFolder> folder;
    if (FAILED(vault->GetObjectById(kObjectKindFolder, folderId, &object)) || !object ||
        FAILED(object->QueryInterface(__uuidof(IVdxFolder), reinterpret_cast<void**>(&folder))) || !folder)
        return;
    AppendFolderFiles(folder, folderId, files);

    long position = 0;
    if (FAILED(folder->GetFirstSubFolderPosition(&position))) return;
    while (position != 0) {
        ComPtr<IVdxFolder> subFolder;
        long subFolderId = 0;
        if (FAILED(folder->GetNextSubFolder(&position, &subFolder)) || !subFolder ||
            FAILED(subFolder->GetId(&subFolderId)))
            return;
        CollectFolderFiles(vault, subFolderId, files);
    }
}

void COmvarAddIn::SortMenu(ActionList& actions) {
    std::vector<std::unique_ptr<Action>> sorted(std::make_move_iterator(actions.begin()),
                                                std::make_move_iterator(actions.end()));
    actions.clear();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::unique_ptr<Action>& a, const std::unique_ptr<Action>& b) {
                         return CompareMenuText(a.get(), b.get());
                     });
    for (std::unique_ptr<Action>& action : sorted) actions.push_back(std::move(action));
}

// Texts with a submenu come first. Submenus follow each other in descending order of their
// first part, and their entries in ascending order; texts without a submenu descend. Comparing
// the first parts with their backslash orders two submenus exactly as comparing the whole texts
// would, and keeps the comparison a strict weak ordering.
bool COmvarAddIn::CompareMenuText(const Action* a, const Action* b) {
    const CString textA = a->GetMenuText();
    const CString textB = b->GetMenuText();
    const CString keyA = SubmenuKey(textA);
    const CString keyB = SubmenuKey(textB);
    if (keyA.IsEmpty() != keyB.IsEmpty()) return keyB.IsEmpty();
    if (keyA.IsEmpty()) return textA.CompareNoCase(textB) > 0;
    int submenuOrder = keyA.CompareNoCase(keyB);
    if (submenuOrder != 0) return submenuOrder > 0;
    return textA.CompareNoCase(textB) < 0;
}
