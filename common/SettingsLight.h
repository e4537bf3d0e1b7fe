// SettingsLight: the vault client's installation and user settings, read from its keys under
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. Nothing is read before it is asked for; folders are
// cached once found. Create one on the stack where it is needed; it is not shared between threads.
// Every folder returned ends with a backslash unless it is empty, and empty means "not found".
#pragma once
#include <windows.h>

#include "CString.h"
#include "Registry.h"

class SettingsLight {
public:
    // The kinds of GetPath. Kinds 0, 2 and 5 name the same folder; the add-ins load the maker's
    // libraries from kind 5.
    enum PathKind {
        InstallFolder = 0,
        SharedFolder = 1,
        InstallFolderAlias = 2,
        AppDataFolder = 3,
        LanguageFileFolder = 4,
        InstallFolderForLibraries = 5,
        FileFormatViewerFolder = 6,
        InstallFolder64 = 7,
        UserLanguageFolder = 8,
        HelpFile = 9,
        DefaultDataFolder = 10,
        DefaultCardFolder = 11,
        LanguageFileParentFolder = 12,
        DefaultConfigurationFolder = 13,
        VaultConfigurationFile = 14,
        OnlineHelpAddressPattern = 15,
        InstallFolder32 = 16,
    };

    SettingsLight() = default;
    SettingsLight(const SettingsLight&) = delete;
    SettingsLight& operator=(const SettingsLight&) = delete;
    virtual ~SettingsLight() = default;

    // The client's user key, created on first use with read and write access; null when that fails.
    Registry* GetUserKey();
    // The client's machine key, opened on first use for reading; null when that fails.
    Registry* GetMachineKey();
    // The client's language code ("GB" at every failure). Read afresh on every call; a choice found
    // only in the machine settings is copied into the user settings.
    CString GetLanguage();
    // A folder, file or address pattern by PathKind; empty when it cannot be found or the kind is
    // unknown.
    CString GetPath(int kind);

private:
    CString CachedMachineFolder(CString& cache, const wchar_t* valueName);
    CString CachedViewFolder(CString& cache, Registry& viewKey, REGSAM view);
    // The machine value as a folder; when it is missing or empty, the folder of baseKind followed
    // by subfolder (empty when that folder is).
    CString MachineFolderOr(const wchar_t* valueName, int baseKind, const wchar_t* subfolder);
    CString AppDataFolderPath();
    CString HelpFilePath();
    CString LanguageFileParentFolderPath();
    void CopyLanguageIntoSettings(Registry& userSettings, const CString& language);

    // Members in the order they are set up; destruction closes the view keys first.
    Registry userKey_;
    Registry machineKey_;
    Registry view32Key_;
    Registry view64Key_;
    CString installFolder_;
    CString sharedFolder_;
    CString appDataFolder_;
    CString installFolder32_;
    CString installFolder64_;
};

// The path of a shell special folder (CSIDL numbering), created when missing if create is set.
bool GetSpecialFolderPath(HWND owner, CString& path, int folder, BOOL create);

namespace settings_detail {
// The access of a registry view key (kinds 7 and 16): a 64-bit process always names the view; a
// 32-bit one only under WOW64, since a 32-bit Windows has a single view.
REGSAM ViewKeyAccess(REGSAM view, bool underWow64);
bool RunningUnderWow64();
}  // namespace settings_detail
