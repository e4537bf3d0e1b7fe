/*
 * Sets up a client installation on this machine and takes it down again. Install runs its steps in
 * order (folders, files, settings, type library, classes) and stops at the first failure; the
 * half-made object is then destroyed, which runs Uninstall. The steps record copied files, created
 * user folders, the type library's identity and two flags, and Uninstall removes what these name.
 * The client's registry keys have no such record: Uninstall deletes them whenever installed_ is
 * set.
 */
#include "ClientInstallation.h"

#include <shlobj.h>

#include "ClientFiles.h"
#include "ComPtr.h"
#include "vdx.h"

namespace standin {

namespace {

// Owns one registry handle and closes it at the end of its scope. Use each object for one open
// only: put hands out the slot itself and does not close a handle already in it.
class RegKey {
  public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }
    HKEY* put() { return &key_; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

// Both views of HKEY_LOCAL_MACHINE\Software, so that 32-bit and 64-bit add-ins find the client.
constexpr REGSAM kMachineViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

constexpr wchar_t kUserSettingsSubkey[] = L"\\Vaults\\_-Global\\Settings";
// Parent and key name are apart because RegDeleteTreeW gets an open parent and a subkey name.
// Joined by a backslash they must equal kClientKeyPath, or Uninstall would miss the key
// WriteSettings made.
constexpr wchar_t kClientParentPath[] = L"Software\\Fernhold\\Applications";
constexpr wchar_t kClientKeyName[] = L"Quillvault Enterprise";
constexpr wchar_t kVendorPath[] = L"Software\\Fernhold";

// REG_SZ data is stored with its terminating null and measured in bytes, so "GB" takes (2 + 1) * 2
// = 6. A null name sets the key's default value.
LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG CreateKey(HKEY root, const std::wstring& path, REGSAM view, RegKey* key) {
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | view, nullptr,
                           key->put(), nullptr);
}

// Removes a key the installation may have created on the way, unless something else lives in it.
LONG DeleteKeyIfEmpty(HKEY root, const wchar_t* path, REGSAM view) {
    DWORD subKeys = 0, values = 0;
    {
        // Closed at the end of this block, because a deleted key does not go until its last handle
        // is closed.
        RegKey key;
        LONG rc = RegOpenKeyExW(root, path, 0, KEY_READ | view, key.put());
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                              nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
    }
    // RegDeleteKeyExW refuses a key with subkeys but would delete one that holds values, so both
    // counts matter. Leaving a key that is in use counts as success.
    if (subKeys != 0 || values != 0) return ERROR_SUCCESS;
    return RegDeleteKeyExW(root, path, view, 0);
}

// Deletes the client's key with all below it, then its two parents if they are empty. A missing
// key counts as success, so an installation that failed before WriteSettings can still be taken
// down.
LONG DeleteClientKey(HKEY root, REGSAM view) {
    LONG rc;
    {
        RegKey parent;
        rc = RegOpenKeyExW(root, kClientParentPath, 0, KEY_READ | KEY_WRITE | DELETE | view, parent.put());
        if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
        if (rc == ERROR_SUCCESS) rc = RegDeleteTreeW(parent.get(), kClientKeyName);
    }
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
    // Deepest first: the vendor key has Applications as a subkey and is not empty until that goes.
    // The results are dropped, since the client's own key is already gone.
    DeleteKeyIfEmpty(root, kClientParentPath, view);
    DeleteKeyIfEmpty(root, kVendorPath, view);
    return ERROR_SUCCESS;
}

std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

SYSKIND ThisProcessSysKind() { return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32; }

// The client's in-process classes and the library in the install folder that serves each.
struct ClientClass {
    const CLSID* id;
    const wchar_t* file;
};
const ClientClass kClientClasses[] = {
    {&CLSID_VdxLocalizedStrings, L"VdxStrings.dll"},
    {&CLSID_XRefTreeListCtrl, L"VdxControls.dll"},
};

// A class key, in this process's own view: only a program of the library's bitness can load it.
std::wstring ClassKey(const CLSID& id) {
    // A GUID in braces takes 38 characters and a null, so 40 is enough.
    wchar_t classId[40] = L"";
    StringFromGUID2(id, classId, 40);
    return std::wstring(L"Software\\Classes\\CLSID\\") + classId;
}

}  // namespace

ClientFolders ClientFoldersUnder(const std::wstring& baseFolder) {
    std::wstring base = WithBackslash(baseFolder);
    return {base + L"Client\\", base + L"Shared\\", base + L"Shared\\LanFiles\\"};
}

std::wstring TypeLibBesideProgram() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    // Without a backslash find_last_of answers npos, and npos + 1 wraps to 0, which leaves the
    // bare file name.
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"vdx.tlb";
}

HRESULT ClientInstallation::Install(const std::wstring& baseFolder, const std::wstring& typeLibPath,
                                    std::unique_ptr<ClientInstallation>* installation,
                                    const ClientOptions& options) {
    if (!installation) return E_POINTER;
    // Cleared first, so that a later failure leaves the caller with null. An installation still
    // held here is uninstalled now, before the new one writes the same keys.
    installation->reset();
    std::unique_ptr<ClientInstallation> made(new ClientInstallation);
    made->installed_ = true;  // from here on the destructor removes whatever was written
    made->folders_ = ClientFoldersUnder(baseFolder);
    HRESULT hr = made->MakeFolders();
    if (SUCCEEDED(hr)) hr = made->CopyClientFiles(options);
    if (SUCCEEDED(hr)) hr = made->WriteSettings();
    if (SUCCEEDED(hr)) hr = made->RegisterTypeLibrary(typeLibPath);
    if (SUCCEEDED(hr)) hr = made->RegisterClasses();
    if (FAILED(hr)) return hr;
    *installation = std::move(made);
    return S_OK;
}

ClientInstallation::~ClientInstallation() { Uninstall(); }

HRESULT ClientInstallation::MakeFolders() {
    // CreateDirectoryW makes only the last level of a path, so shared must come before
    // stringFiles, which lies inside it. These three are not recorded, and Uninstall leaves them
    // in place.
    for (const std::wstring* folder : {&folders_.install, &folders_.shared, &folders_.stringFiles})
        if (!CreateDirectoryW(folder->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return HRESULT_FROM_WIN32(GetLastError());
    wchar_t appData[MAX_PATH];
    HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                  SHGFP_TYPE_CURRENT, appData);
    if (FAILED(hr)) return hr;
    std::wstring folder = appData;
    // The path grows by one level each round. Only folders created here are recorded, parent
    // before child; one that already existed is not Uninstall's to remove.
    for (const wchar_t* part : {L"\\FERNHOLD", L"\\FERNHOLD QDV"}) {
        folder += part;
        if (CreateDirectoryW(folder.c_str(), nullptr))
            createdUserFolders_.push_back(folder);
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return HRESULT_FROM_WIN32(GetLastError());
    }
    return S_OK;
}

HRESULT ClientInstallation::CopyClientFiles(const ClientOptions& options) {
    auto copyInto = [this](const wchar_t* source, const std::wstring& folder) -> HRESULT {
        std::wstring path(source);
        // Keeps what follows the last slash of either kind: a/b/Omvar.GB.ini is copied as
        // Omvar.GB.ini.
        std::wstring target = folder + path.substr(path.find_last_of(L"/\\") + 1);
        if (!CopyFileW(source, target.c_str(), FALSE)) return HRESULT_FROM_WIN32(GetLastError());
        copiedFiles_.push_back(target);
        return S_OK;
    };
    for (const wchar_t* library : kClientLibraryFiles) {
        HRESULT hr = copyInto(library, folders_.install);
        if (FAILED(hr)) return hr;
    }
    if (options.tempotrace) {
        HRESULT hr = copyInto(kClientRecorderFile, folders_.install);
        if (FAILED(hr)) return hr;
    }
    for (const wchar_t* stringFile : kClientStringFiles) {
        HRESULT hr = copyInto(stringFile, folders_.stringFiles);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT ClientInstallation::WriteSettings() {
    for (REGSAM view : kMachineViews) {
        RegKey key;
        LONG rc = CreateKey(HKEY_LOCAL_MACHINE, kClientKeyPath, view, &key);
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), L"Location", folders_.install);
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), L"SharedLocation", folders_.shared);
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), L"LanFileDir", folders_.stringFiles);
        if (rc == ERROR_SUCCESS) rc = SetString(key.get(), L"DefaultLanguage", kClientLanguage);
        if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    }
    RegKey settings;
    LONG rc = CreateKey(HKEY_CURRENT_USER, std::wstring(kClientKeyPath) + kUserSettingsSubkey, 0, &settings);
    if (rc == ERROR_SUCCESS) rc = SetString(settings.get(), L"0", kClientLanguage);
    return HRESULT_FROM_WIN32(rc);
}

HRESULT ClientInstallation::RegisterTypeLibrary(const std::wstring& typeLibPath) {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it; RegisterTypeLib below does that, and
    // its result decides whether Uninstall unregisters.
    HRESULT hr = LoadTypeLibEx(typeLibPath.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    // Copied by value, because ReleaseTLibAttr frees the structure and Uninstall needs the GUID,
    // version and locale later.
    typeLib_ = *attributes;
    library->ReleaseTLibAttr(attributes);
    std::wstring path = typeLibPath;  // RegisterTypeLib takes a writable string
    hr = RegisterTypeLib(library, path.data(), nullptr);
    typeLibRegistered_ = SUCCEEDED(hr);
    return hr;
}

HRESULT ClientInstallation::RegisterClasses() {
    classesRegistered_ = true;  // from here on Uninstall removes the class keys
    for (const ClientClass& clientClass : kClientClasses) {
        RegKey server;
        LONG rc = CreateKey(HKEY_LOCAL_MACHINE, ClassKey(*clientClass.id) + L"\\InprocServer32", 0, &server);
        if (rc == ERROR_SUCCESS) rc = SetString(server.get(), nullptr, folders_.install + clientClass.file);
        if (rc == ERROR_SUCCESS) rc = SetString(server.get(), L"ThreadingModel", L"Both");
        if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    }
    return S_OK;
}

HRESULT ClientInstallation::Uninstall() {
    if (!installed_) return S_OK;
    // Cleared before the work, so the destructor does nothing after an explicit Uninstall, even
    // one that failed.
    installed_ = false;
    HRESULT first = S_OK;
    // Keeps the first failure while the later steps still run, so one stuck item does not leave
    // the rest installed.
    auto note = [&first](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    if (typeLibRegistered_) {
        note(UnRegisterTypeLib(typeLib_.guid, typeLib_.wMajorVerNum, typeLib_.wMinorVerNum, typeLib_.lcid,
                               ThisProcessSysKind()));
        typeLibRegistered_ = false;
    }
    if (classesRegistered_) {
        for (const ClientClass& clientClass : kClientClasses) {
            LONG rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey(*clientClass.id).c_str());
            // RegisterClasses may have stopped before it made this key, so a missing one is no
            // failure.
            if (rc != ERROR_FILE_NOT_FOUND) note(HRESULT_FROM_WIN32(rc));
        }
        classesRegistered_ = false;
    }
    for (REGSAM view : kMachineViews) note(HRESULT_FROM_WIN32(DeleteClientKey(HKEY_LOCAL_MACHINE, view)));
    note(HRESULT_FROM_WIN32(DeleteClientKey(HKEY_CURRENT_USER, 0)));
    for (const std::wstring& file : copiedFiles_) DeleteFileW(file.c_str());  // a loaded library stays
    copiedFiles_.clear();
    // Child before parent: RemoveDirectoryW takes only empty folders, so FERNHOLD cannot go before
    // FERNHOLD QDV.
    for (auto folder = createdUserFolders_.rbegin(); folder != createdUserFolders_.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());  // a folder the add-ins filled stays
    createdUserFolders_.clear();
    return first;
}

}  // namespace standin
