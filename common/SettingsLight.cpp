/*
 * Finds the vault client's folders, help file and language from registry values, with fixed
 * subfolders as the fallback. GetPath is the hub: it maps a kind to a helper, and several helpers
 * call back into it for the base folder they build on. Keys are opened on first use and stay in
 * members, next to the cached folders, while the language is worked out anew at each request.
 * Failures come back as an empty path or as the default language.
 */
#include "SettingsLight.h"

#include <shlobj.h>

namespace {

const wchar_t kClientKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";
const wchar_t kUserSettingsKey[] = L"Vaults\\_-Global\\Settings";
const wchar_t kDefaultLanguage[] = L"GB";
// "S" in a language value means no choice was made.
const wchar_t kNoLanguageChoice[] = L"S";
const wchar_t kOnlineHelpPattern[] = L"https://help.fernhold.com/%s/%s/EnterpriseQDV/%s/%s";

// An empty folder stays empty: a lone backslash would name the root of the current drive and no
// longer mean "not found".
CString AddBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'\\') return folder;
    return folder + L'\\';
}

bool PathExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The first call returns the size with the terminator, the second the length without it. If the
// variable grew in between, the second result is not below needed, and the text is dropped rather
// than returned half filled.
CString EnvironmentVariable(const wchar_t* name) {
    CString value;
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return value;
    const DWORD length = GetEnvironmentVariableW(name, value.GetBufferSetLength(static_cast<int>(needed)), needed);
    value.ReleaseBuffer(length < needed ? static_cast<int>(length) : 0);
    return value;
}

}  // namespace

Registry* SettingsLight::GetUserKey() {
    // While no key is held, each call tries to open it again, so an early failure is not final.
    if (!userKey_.Key()) userKey_.Open(HKEY_CURRENT_USER, kClientKey, KEY_READ | KEY_WRITE, true);
    return userKey_.Key() ? &userKey_ : nullptr;
}

Registry* SettingsLight::GetMachineKey() {
    if (!machineKey_.Key()) machineKey_.Open(HKEY_LOCAL_MACHINE, kClientKey, KEY_READ, false);
    return machineKey_.Key() ? &machineKey_ : nullptr;
}

// The user's own choice wins, then the machine's value, then the default. Without a user key the
// machine is not asked at all.
CString SettingsLight::GetLanguage() {
    Registry* user = GetUserKey();
    if (!user) return kDefaultLanguage;

    Registry userSettings;
    const bool haveUserSettings =
        userSettings.Open(user->Key(), kUserSettingsKey, KEY_READ | KEY_WRITE, true);
    CString language;
    if (haveUserSettings && userSettings.GetString(L"0", language) &&
        language.CompareNoCase(kNoLanguageChoice) != 0) {
        return language;
    }

    // Read access only: a user without administrator rights still gets the machine's language.
    Registry* machine = GetMachineKey();
    // Returns without copying anything, so the default does not settle in the user settings and a
    // machine value set later is still found.
    if (!machine || !machine->GetString(L"DefaultLanguage", language)) return kDefaultLanguage;
    // Here the machine value exists but makes no choice; the default takes its place and is copied
    // to the user settings as if it had been chosen.
    if (language.CompareNoCase(kNoLanguageChoice) == 0) language = kDefaultLanguage;
    if (haveUserSettings) CopyLanguageIntoSettings(userSettings, language);
    return language;
}

// Best effort: the machine keys are writable by administrators only, so failed writes are ignored.
void SettingsLight::CopyLanguageIntoSettings(Registry& userSettings, const CString& language) {
    // This is the value GetLanguage reads first, so the next call ends there and does not copy
    // again.
    userSettings.SetString(L"0", language);
    // userKey_ is open here because GetLanguage returns early without it.
    userKey_.SetString(L"Language", language);

    // A separate key, since machineKey_ is opened for reading only.
    Registry machine;
    if (machine.Open(HKEY_LOCAL_MACHINE, kClientKey, KEY_SET_VALUE, false)) {
        machine.SetString(L"DefaultLanguage", language);
    }
#ifdef _WIN64
    // The 32-bit build of the dispatch add-in reads its language from the 32-bit view; keep it in
    // step where it holds one.
    Registry view32;
    // Only the presence of the value counts; its text is not used.
    CString mirrored;
    if (view32.Open(HKEY_LOCAL_MACHINE, kClientKey, KEY_READ | KEY_WOW64_32KEY, false) &&
        view32.GetString(L"DefaultLanguage", mirrored)) {
        // Writing takes a second key with its own access, so reading the 32-bit view works for
        // users who may not write to it.
        Registry view32Writer;
        if (view32Writer.Open(HKEY_LOCAL_MACHINE, kClientKey, KEY_SET_VALUE | KEY_WOW64_32KEY, false)) {
            view32Writer.SetString(L"DefaultLanguage", language);
        }
    }
#endif
}

CString SettingsLight::GetPath(int kind) {
    switch (kind) {
        case InstallFolder:
        case InstallFolderAlias:
        case InstallFolderForLibraries:
            return CachedMachineFolder(installFolder_, L"Location");
        case SharedFolder:
            return CachedMachineFolder(sharedFolder_, L"SharedLocation");
        case AppDataFolder:
            return AppDataFolderPath();
        case LanguageFileFolder:
            return MachineFolderOr(L"LanFileDir", SharedFolder, L"LanFiles\\");
        case FileFormatViewerFolder:
            return MachineFolderOr(L"InsoBinDir", SharedFolder, L"FileFormats\\InsoBin\\");
        case InstallFolder64:
            return CachedViewFolder(installFolder64_, view64Key_, KEY_WOW64_64KEY);
        case UserLanguageFolder: {
            const CString folder = MachineFolderOr(L"LangDir", InstallFolder64, L"Lang\\");
            return folder.IsEmpty() ? folder : folder + GetLanguage() + L"\\";
        }
        case HelpFile:
            return HelpFilePath();
        case DefaultDataFolder:
            return MachineFolderOr(L"DefaultDataDir", InstallFolder64, L"Default Data\\");
        case DefaultCardFolder:
            return MachineFolderOr(L"DefaultCardDir", InstallFolder64, L"Default Cards\\");
        case LanguageFileParentFolder:
            return LanguageFileParentFolderPath();
        case DefaultConfigurationFolder:
            return MachineFolderOr(L"DefConfigDir", InstallFolder64, L"Default Configurations\\");
        case VaultConfigurationFile: {
            // Only the folder is looked up; whether the file exists is left to the caller.
            const CString folder = GetPath(DefaultConfigurationFolder);
            return folder.IsEmpty() ? folder : folder + L"VaultConfigurations.ini";
        }
        case OnlineHelpAddressPattern:
            // Returned with its four %s places unfilled.
            return kOnlineHelpPattern;
        case InstallFolder32:
            return CachedViewFolder(installFolder32_, view32Key_, KEY_WOW64_32KEY);
        default:
            return CString();
    }
}

// An empty cache is read again on the next call, so a value created later is found.
CString SettingsLight::CachedMachineFolder(CString& cache, const wchar_t* valueName) {
    CString value;
    Registry* machine = GetMachineKey();
    // An empty registry value leaves the cache empty too, because AddBackslash adds nothing to it.
    if (cache.IsEmpty() && machine && machine->GetString(valueName, value)) cache = AddBackslash(value);
    return cache;
}

// Reads the same Location value as the plain install folder, but through the registry view asked
// for. Each view has its own key member and its own cache, so the 32-bit and 64-bit folders do not
// mix.
CString SettingsLight::CachedViewFolder(CString& cache, Registry& viewKey, REGSAM view) {
    if (!cache.IsEmpty()) return cache;
    if (!viewKey.Key()) {
        const REGSAM access = settings_detail::ViewKeyAccess(view, settings_detail::RunningUnderWow64());
        viewKey.Open(HKEY_LOCAL_MACHINE, kClientKey, access, false);
    }
    CString value;
    if (viewKey.Key() && viewKey.GetString(L"Location", value)) cache = AddBackslash(value);
    return cache;
}

// A folder built on a missing base stays empty: a bare subfolder would resolve against the
// current directory.
CString SettingsLight::MachineFolderOr(const wchar_t* valueName, int baseKind, const wchar_t* subfolder) {
    CString value;
    Registry* machine = GetMachineKey();
    if (machine && machine->GetString(valueName, value) && !value.IsEmpty()) return AddBackslash(value);
    // The recursion ends here: the base kinds in use are SharedFolder and InstallFolder64, and
    // neither comes back to this method.
    const CString base = GetPath(baseKind);
    return base.IsEmpty() ? base : base + subfolder;
}

CString SettingsLight::AppDataFolderPath() {
    if (!appDataFolder_.IsEmpty()) return appDataFolder_;
    CString base;
    // Local application data is preferred, the roaming folder is second and the environment
    // variable last. A failed lookup leaves base untouched, so it is still empty for the next
    // attempt.
    if (!GetSpecialFolderPath(nullptr, base, CSIDL_LOCAL_APPDATA, TRUE) &&
        !GetSpecialFolderPath(nullptr, base, CSIDL_APPDATA, TRUE)) {
        base = EnvironmentVariable(L"APPDATA");
    }
    // Nothing is cached in this case, so a later call starts over.
    if (base.IsEmpty()) return base;

    const CString folder = base + L"\\FERNHOLD\\FERNHOLD QDV\\";
    if (!PathExists(folder + L".")) {
        // Creation failures show up later, when the folder is used.
        CString step = base + L"\\FERNHOLD";
        // CreateDirectoryW makes one level at a time, hence the two steps. It fails harmlessly
        // where the parent already exists.
        CreateDirectoryW(step, nullptr);
        step += L"\\FERNHOLD QDV";
        CreateDirectoryW(step, nullptr);
    }
    appDataFolder_ = folder;
    return appDataFolder_;
}

// The help file of the user's language, or the English one when only that exists.
CString SettingsLight::HelpFilePath() {
    const CString folder = GetPath(UserLanguageFolder);
    if (folder.IsEmpty()) return folder;
    const CString path = folder + L"Halvern.chm";
    if (PathExists(path)) return path;

    const CString language = GetLanguage();
    if (language.CompareNoCase(kDefaultLanguage) != 0) {
        CString english = path;
        english.Replace(L"\\" + language + L"\\", CString(L"\\") + kDefaultLanguage + L"\\");
        if (PathExists(english)) return english;
    }
    // Neither file exists, yet the path in the user's language is returned, so a non-empty result
    // does not prove that the file is there.
    return path;
}

CString SettingsLight::LanguageFileParentFolderPath() {
    const CString folder = GetPath(LanguageFileFolder);
    const CString withoutBackslash = folder.Left(folder.GetLength() - 1);
    return AddBackslash(withoutBackslash.Left(withoutBackslash.ReverseFind(L'\\')));
}

bool GetSpecialFolderPath(HWND owner, CString& path, int folder, BOOL create) {
    // Linked from the system's shell32, never loaded by name, so no folder on the search path can
    // slip its own copy in.
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(owner, buffer, folder, create)) return false;
    // Written on success only; AppDataFolderPath relies on that when it tries one folder after the
    // other.
    path = buffer;
    return true;
}

namespace settings_detail {

REGSAM ViewKeyAccess(REGSAM view, [[maybe_unused]] bool underWow64) {
#ifdef _WIN64
    return KEY_READ | view;
#else
    return underWow64 ? KEY_READ | view : KEY_READ;
#endif
}

bool RunningUnderWow64() {
    // Asked once per process, since the answer cannot change while it runs. A failed query counts
    // as not running under WOW64.
    static const bool underWow64 = [] {
        BOOL wow64 = FALSE;
        return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    }();
    return underWow64;
}

}  // namespace settings_detail
