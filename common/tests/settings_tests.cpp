// SettingsLight against the vault client's keys as an installation leaves them: both registry
// views with their own install folders, user and machine language choices, a machine key the
// user may not write, and the folders derived from them.
#include <windows.h>
// sddl.h and shlobj.h build on windows.h.
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ClientKeys.h"
#include "SettingsLight.h"

namespace {

using client_keys::ReadText;
using client_keys::WriteText;

// Relative to the client's own key, which the helpers address when they get a null subkey.
const wchar_t kUserSettings[] = L"Vaults\\_-Global\\Settings";
// The view this process sees without flags, and the other one.
const REGSAM kOwnView = 0;
#ifdef _WIN64
const REGSAM kOtherView = KEY_WOW64_32KEY;
#else
const REGSAM kOtherView = KEY_WOW64_64KEY;
#endif

// Makes a std::wstring, so that EXPECT_EQ compares the characters and prints them on failure.
std::wstring Path(SettingsLight& settings, int kind) { return settings.GetPath(kind).GetString(); }

struct SettingsTest : ::testing::Test {
    void SetUp() override { client_keys::DeleteAll(); }
    void TearDown() override { client_keys::DeleteAll(); }

    // Writes to the client's key under HKEY_LOCAL_MACHINE, so the tests need an account that may
    // write there. A failed assertion leaves this helper only, and the test carries on.
    static void Machine(const wchar_t* name, const wchar_t* text, REGSAM view = kOwnView) {
        ASSERT_EQ(ERROR_SUCCESS, WriteText(HKEY_LOCAL_MACHINE, view, nullptr, name, text))
            << "writing " << name;
    }
    // The user's language is the value named "0" under the Settings subkey.
    static void UserChoice(const wchar_t* language) {
        ASSERT_EQ(ERROR_SUCCESS, WriteText(HKEY_CURRENT_USER, kOwnView, kUserSettings, L"0", language));
    }
    // An installation with distinct install folders in the two views and a shared folder.
    static void Install() {
        // Both views are named by flag, so either build stores the same two folders.
        // SharedLocation below goes into the view of the running build.
        Machine(L"Location", L"C:\\Client64", KEY_WOW64_64KEY);
        Machine(L"Location", L"C:\\Client32", KEY_WOW64_32KEY);
        Machine(L"SharedLocation", L"D:\\Shared");
    }
};

TEST_F(SettingsTest, InstallFolderGainsABackslashAndIsFoundOnceItExists) {
    // Creates the machine key without a Location value, so the empty answers below come from the
    // missing value and not from a missing key.
    Machine(L"SharedLocation", L"D:\\Shared");
    SettingsLight settings;
    for (int kind : {0, 2, 5}) EXPECT_EQ(L"", Path(settings, kind)) << "kind " << kind;

    // The same object must find the folder now, so an unsuccessful lookup must not be remembered.
    Machine(L"Location", L"C:\\Client");
    for (int kind : {0, 2, 5}) EXPECT_EQ(L"C:\\Client\\", Path(settings, kind)) << "kind " << kind;

    // Once found, the folder stays for the life of the object.
    Machine(L"Location", L"C:\\Moved\\");
    EXPECT_EQ(L"C:\\Client\\", Path(settings, SettingsLight::InstallFolderForLibraries));
    // A new object reads the registry afresh. The stored text already ends in a backslash, and no
    // second one may be added.
    SettingsLight fresh;
    EXPECT_EQ(L"C:\\Moved\\", Path(fresh, SettingsLight::InstallFolderForLibraries));
}

TEST_F(SettingsTest, MachineKeyIsOpenedOnceItExists) {
    SettingsLight settings;
    // Here the key itself is absent, not just a value in it. The null answer must not stick, since
    // the same object has to open the key once it exists.
    EXPECT_EQ(nullptr, settings.GetMachineKey());
    EXPECT_EQ(L"", Path(settings, SettingsLight::InstallFolderForLibraries));
    Machine(L"Location", L"C:\\Client");
    ASSERT_NE(nullptr, settings.GetMachineKey());
    EXPECT_EQ(L"C:\\Client\\", Path(settings, SettingsLight::InstallFolderForLibraries));
}

TEST_F(SettingsTest, UserKeyIsCreatedOnFirstUse) {
    SettingsLight settings;
    Registry* user = settings.GetUserKey();
    ASSERT_NE(nullptr, user);
    // Later calls hand out the same object, so pointers from earlier calls stay usable while
    // settings lives.
    EXPECT_EQ(user, settings.GetUserKey());
    // Succeeds only if the key was opened with write access; the next line confirms the value
    // through a separate read.
    EXPECT_TRUE(user->SetString(L"Probe", L"x")) << "last error " << user->LastError();
    EXPECT_EQ(L"x", ReadText(HKEY_CURRENT_USER, kOwnView, nullptr, L"Probe"));
}

// Kinds 7 and 16 name a view; kind 5 is whatever view this build sees, which for the 32-bit build
// under WOW64 is the 32-bit one.
TEST_F(SettingsTest, ViewKindsReadTheirOwnView) {
    Install();
    SettingsLight settings;
    // The install folders differ between the views, so reading the wrong one shows up as the other
    // number in the path.
    EXPECT_EQ(L"C:\\Client64\\", Path(settings, SettingsLight::InstallFolder64));
    EXPECT_EQ(L"C:\\Client32\\", Path(settings, SettingsLight::InstallFolder32));
#ifdef _WIN64
    EXPECT_EQ(L"C:\\Client64\\", Path(settings, SettingsLight::InstallFolderForLibraries));
#else
    EXPECT_EQ(L"C:\\Client32\\", Path(settings, SettingsLight::InstallFolderForLibraries));
#endif
}

TEST_F(SettingsTest, ViewKeysNameTheirViewWhereThereIsMoreThanOne) {
    using settings_detail::ViewKeyAccess;
#ifdef _WIN64
    // A 64-bit process never runs under WOW64, yet the view flags must still be set, as the two
    // checks below require.
    EXPECT_FALSE(settings_detail::RunningUnderWow64());
    EXPECT_EQ(REGSAM(KEY_READ | KEY_WOW64_64KEY), ViewKeyAccess(KEY_WOW64_64KEY, false));
    EXPECT_EQ(REGSAM(KEY_READ | KEY_WOW64_32KEY), ViewKeyAccess(KEY_WOW64_32KEY, false));
#else
    // These tests run in a 64-bit prefix; without WOW64 the view tests above prove nothing.
    EXPECT_TRUE(settings_detail::RunningUnderWow64());
    EXPECT_EQ(REGSAM(KEY_READ | KEY_WOW64_64KEY), ViewKeyAccess(KEY_WOW64_64KEY, true));
    EXPECT_EQ(REGSAM(KEY_READ | KEY_WOW64_32KEY), ViewKeyAccess(KEY_WOW64_32KEY, true));
    // Without WOW64 a 32-bit process has a single registry view, so the view flag is left out and
    // plain KEY_READ remains.
    EXPECT_EQ(REGSAM(KEY_READ), ViewKeyAccess(KEY_WOW64_64KEY, false));
    EXPECT_EQ(REGSAM(KEY_READ), ViewKeyAccess(KEY_WOW64_32KEY, false));
#endif
}

TEST_F(SettingsTest, DerivedFoldersTakeTheirValueOrFallBack) {
    struct Case {
        int kind;
        const wchar_t* valueName;
        const wchar_t* value;  // null: not stored
        const wchar_t* expected;
    } cases[] = {
        {4, L"LanFileDir", L"E:\\Lan", L"E:\\Lan\\"},
        {4, L"LanFileDir", nullptr, L"D:\\Shared\\LanFiles\\"},
        {4, L"LanFileDir", L"", L"D:\\Shared\\LanFiles\\"},
        {12, L"LanFileDir", L"E:\\Lan\\Files", L"E:\\Lan\\"},
        {12, L"LanFileDir", nullptr, L"D:\\Shared\\"},
        {6, L"InsoBinDir", L"E:\\Inso\\", L"E:\\Inso\\"},
        {6, L"InsoBinDir", nullptr, L"D:\\Shared\\FileFormats\\InsoBin\\"},
        {8, L"LangDir", L"E:\\Lang", L"E:\\Lang\\de\\"},
        {8, L"LangDir", nullptr, L"C:\\Client64\\Lang\\de\\"},
        {10, L"DefaultDataDir", L"E:\\Data", L"E:\\Data\\"},
        {10, L"DefaultDataDir", nullptr, L"C:\\Client64\\Default Data\\"},
        {11, L"DefaultCardDir", L"E:\\Cards", L"E:\\Cards\\"},
        {11, L"DefaultCardDir", nullptr, L"C:\\Client64\\Default Cards\\"},
        {13, L"DefConfigDir", L"E:\\Config", L"E:\\Config\\"},
        {13, L"DefConfigDir", nullptr, L"C:\\Client64\\Default Configurations\\"},
        {14, L"DefConfigDir", L"E:\\Config", L"E:\\Config\\VaultConfigurations.ini"},
        {14, L"DefConfigDir", nullptr, L"C:\\Client64\\Default Configurations\\VaultConfigurations.ini"},
    };
    for (const Case& c : cases) {
        // Rows reuse value names, so a value left from one row would hide the fallback tested in
        // the next.
        client_keys::DeleteAll();
        Install();
        UserChoice(L"de");
        if (c.value) Machine(c.valueName, c.value);
        // Built after the registry is filled, and anew for each row, because an object keeps an
        // install folder it has found.
        SettingsLight settings;
        EXPECT_EQ(c.expected, Path(settings, c.kind))
            << "kind " << c.kind << " with " << c.valueName << (c.value ? " set" : " missing");
    }
}

// A fallback on a missing folder would be a bare relative path, resolved against whatever the
// current directory happens to be.
TEST_F(SettingsTest, FoldersBuiltOnAMissingFolderStayEmpty) {
    // The machine key exists but holds neither install nor shared folder, so the fallbacks have
    // nothing to build on.
    Machine(L"Unrelated", L"x");
    // With a language chosen, an empty path for the kinds that append it can only come from the
    // missing folder.
    UserChoice(L"de");
    SettingsLight settings;
    for (int kind : {4, 6, 8, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(L"", Path(settings, kind)) << "kind " << kind;
}

TEST_F(SettingsTest, OnlineHelpPatternNeedsNoRegistryAndUnknownKindsAreEmpty) {
    SettingsLight settings;
    const std::wstring pattern = Path(settings, SettingsLight::OnlineHelpAddressPattern);
    const std::wstring path = L"/%s/%s/EnterpriseQDV/%s/%s";
    // Guards the subtraction below: the sizes are unsigned, and a pattern shorter than the path
    // would wrap around to a huge offset.
    ASSERT_GT(pattern.size(), path.size());
    EXPECT_EQ(path, pattern.substr(pattern.size() - path.size())) << pattern;
    EXPECT_EQ(0u, pattern.find(L"https://")) << pattern;
    // Not even the user key was created for it.
    Registry user;
    // Open without the create flag fails only while the key is absent, and SetUp deleted it. The
    // check stands before the unknown kinds are tried.
    EXPECT_FALSE(user.Open(HKEY_CURRENT_USER, client_keys::kPath, KEY_READ, false));
    for (int kind : {17, -1, 1000}) EXPECT_EQ(L"", Path(settings, kind)) << "kind " << kind;
}

TEST_F(SettingsTest, LanguageComesFromTheUserThenTheMachine) {
    // A real user choice wins and nothing is written: with user fr and machine de, the machine
    // value stays de. "S" in either case, or no user value, defers to the machine, and the result
    // is stored in both user values: S and de give de everywhere. If the machine also says "S", GB
    // is chosen and written to all three. With no machine value GB is answered but nothing is
    // stored. "<missing>" is the text ReadText gives for an absent value.
    struct Case {
        const wchar_t* user;     // the user's "0" value; null: not stored
        const wchar_t* machine;  // "DefaultLanguage"; null: not stored
        const wchar_t* language;
        const wchar_t* userAfter;
        const wchar_t* userLanguageAfter;
        const wchar_t* machineAfter;
    } cases[] = {
        {L"fr", L"de", L"fr", L"fr", L"<missing>", L"de"},
        {L"S", L"de", L"de", L"de", L"de", L"de"},
        {nullptr, L"it", L"it", L"it", L"it", L"it"},
        {L"s", L"S", L"GB", L"GB", L"GB", L"GB"},
        {L"S", nullptr, L"GB", L"S", L"<missing>", L"<missing>"},
        {nullptr, nullptr, L"GB", L"<missing>", L"<missing>", L"<missing>"},
    };
    for (const Case& c : cases) {
        client_keys::DeleteAll();
        // Makes sure the machine key exists, so rows without a machine language test a missing
        // value rather than a missing key.
        Machine(L"Location", L"C:\\Client");
        if (c.user) UserChoice(c.user);
        if (c.machine) Machine(L"DefaultLanguage", c.machine);
        const std::wstring what = std::wstring(L"user ") + (c.user ? c.user : L"-") + L", machine " +
                                  (c.machine ? c.machine : L"-");

        SettingsLight settings;
        EXPECT_STREQ(c.language, settings.GetLanguage()) << what;
        EXPECT_EQ(c.userAfter, ReadText(HKEY_CURRENT_USER, kOwnView, kUserSettings, L"0")) << what;
        EXPECT_EQ(c.userLanguageAfter, ReadText(HKEY_CURRENT_USER, kOwnView, nullptr, L"Language")) << what;
        EXPECT_EQ(c.machineAfter, ReadText(HKEY_LOCAL_MACHINE, kOwnView, nullptr, L"DefaultLanguage"))
            << what;
    }
}

// The 64-bit build keeps the 32-bit view's language in step where it has one; the 32-bit build
// writes its own view only.
TEST_F(SettingsTest, LanguageIsMirroredOnlyBy64BitBuildIntoAnExisting32BitValue) {
    Install();
    UserChoice(L"S");
    Machine(L"DefaultLanguage", L"de");
    // Differs from both the machine language and the default, so any write to the other view
    // becomes visible.
    Machine(L"DefaultLanguage", L"xx", kOtherView);
    // The temporary object lives until the comparison is finished, so the returned text is still
    // valid while it is read.
    EXPECT_STREQ(L"de", SettingsLight().GetLanguage());
#ifdef _WIN64
    EXPECT_EQ(L"de", ReadText(HKEY_LOCAL_MACHINE, kOtherView, nullptr, L"DefaultLanguage"));

    Registry view32;
    // The right to set values is enough to delete one; the flag leads the 64-bit build to the
    // 32-bit view.
    ASSERT_TRUE(view32.Open(HKEY_LOCAL_MACHINE, client_keys::kPath, KEY_SET_VALUE | KEY_WOW64_32KEY, false));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(view32.Key(), L"DefaultLanguage"));
    // The first call replaced the user's "S" with "de". Without this reset the user's choice would
    // win at once, and the step that writes the machine language would not be reached.
    UserChoice(L"S");
    EXPECT_STREQ(L"de", SettingsLight().GetLanguage());
    // A value that is absent from the 32-bit view must not be created there.
    EXPECT_EQ(L"<missing>", ReadText(HKEY_LOCAL_MACHINE, kOtherView, nullptr, L"DefaultLanguage"));
#else
    EXPECT_EQ(L"xx", ReadText(HKEY_LOCAL_MACHINE, kOtherView, nullptr, L"DefaultLanguage"));
#endif
}

// Makes the client's machine key read-only for everyone, as it is for a user without
// administrator rights, and gives full access back before the fixture deletes it.
class ReadOnlyMachineKey {
  public:
    // The protected access list (P) shuts out inherited rights, which leaves read access (KR) for
    // Everyone (WD) as its sole entry. KA in the destructor's text stands for full key access.
    ReadOnlyMachineKey() { Apply(L"D:P(A;;KR;;;WD)"); }
    ~ReadOnlyMachineKey() { Apply(L"D:P(A;;KA;;;WD)"); }

  private:
    // A separate void function because gtest's ASSERT macros return from the function around them
    // and cannot be used in a constructor or destructor.
    static void Apply(const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            << "error " << GetLastError();
        Registry key;
        // Asks for nothing but the right to change the access list. Windows grants that right to a
        // key's owner even when the list does not, which is how the destructor can undo the
        // read-only state.
        if (key.Open(HKEY_LOCAL_MACHINE, client_keys::kPath, WRITE_DAC, false)) {
            EXPECT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.Key(), DACL_SECURITY_INFORMATION, descriptor));
        } else {
            ADD_FAILURE() << "opening for WRITE_DAC: error " << key.LastError();
        }
        // The conversion function allocates the descriptor, and the caller must release it with
        // LocalFree.
        LocalFree(descriptor);
    }
};

TEST_F(SettingsTest, UserWhoCannotWriteTheMachineKeyStillGetsItsLanguage) {
    Machine(L"Location", L"C:\\Client");
    Machine(L"DefaultLanguage", L"de");
    UserChoice(L"S");
    // Declared after the machine values are written, since writes fail from here on. It is
    // destroyed when the test body ends, before TearDown deletes the keys.
    const ReadOnlyMachineKey readOnly;
    Registry writable;
    // Proves that the lock works; if this open succeeded, the checks below would say nothing about
    // a restricted user.
    ASSERT_FALSE(writable.Open(HKEY_LOCAL_MACHINE, client_keys::kPath, KEY_READ | KEY_WRITE, false));
    ASSERT_EQ(ERROR_ACCESS_DENIED, writable.LastError());

    EXPECT_STREQ(L"de", SettingsLight().GetLanguage());
    // The language reaches both user values although the machine key refuses writing.
    EXPECT_EQ(L"de", ReadText(HKEY_CURRENT_USER, kOwnView, kUserSettings, L"0"));
    EXPECT_EQ(L"de", ReadText(HKEY_CURRENT_USER, kOwnView, nullptr, L"Language"));
}

// A folder tree with a help file in some language folders.
struct HelpFiles {
    std::filesystem::path root;
    // The process id keeps test programs running side by side apart. A folder left by an earlier
    // process with the same id is removed first, or its files would count as present.
    HelpFiles() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        root = std::filesystem::path(temp) / (L"settings_tests_" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ~HelpFiles() {
        // The overload taking an error code reports failures there instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Add(const wchar_t* language) {
        // Creates the root as well when it is not there yet, so a row without help files leaves no
        // folder at all.
        std::filesystem::create_directories(root / language);
        std::ofstream(root / language / L"Halvern.chm") << "help";
    }
    std::wstring Folder() const { return root.wstring(); }
    std::wstring File(const wchar_t* language) const { return (root / language / L"Halvern.chm").wstring(); }
};

TEST_F(SettingsTest, HelpFileFallsBackToEnglishOnlyWhenThatExists) {
    // GB stands in only if its file exists: de with just a GB file gives the GB path. With no file
    // at all the answer is still the path for the chosen language, so a returned path does not
    // prove that the file is there.
    struct Case {
        const wchar_t* language;
        std::vector<const wchar_t*> present;
        const wchar_t* expected;
    } cases[] = {
        {L"de", {L"de", L"GB"}, L"de"},
        {L"de", {L"GB"}, L"GB"},
        {L"de", {}, L"de"},
        {L"GB", {}, L"GB"},
    };
    for (const Case& c : cases) {
        client_keys::DeleteAll();
        // Built and destroyed in each round, so the files of one row are gone before the next.
        HelpFiles help;
        for (const wchar_t* language : c.present) help.Add(language);
        // LangDir points at the temporary tree, so the lookup of language folders happens there
        // and not in an installation.
        Machine(L"LangDir", help.Folder().c_str());
        UserChoice(c.language);
        SettingsLight settings;
        EXPECT_EQ(help.File(c.expected), Path(settings, SettingsLight::HelpFile))
            << "language " << c.language << ", " << c.present.size() << " help files";
    }
}

TEST_F(SettingsTest, AppDataFolderIsCreatedUnderTheLocalApplicationData) {
    wchar_t local[MAX_PATH + 1] = {};
    // TRUE has the shell create the base folder if it is missing.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, local, CSIDL_LOCAL_APPDATA, TRUE));
    SettingsLight settings;
    const std::wstring folder = Path(settings, SettingsLight::AppDataFolder);
    EXPECT_EQ(std::wstring(local) + L"\\FERNHOLD\\FERNHOLD QDV\\", folder);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    // Needed before the directory check: INVALID_FILE_ATTRIBUTES has every bit set, so a missing
    // folder would pass the test for the directory bit.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "error " << GetLastError();
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SpecialFolder, AnswersFromTheSystemShell) {
    CString path(L"untouched");
    // FALSE asks for the path without creating the folder, so the next check relies on the folder
    // existing already.
    ASSERT_TRUE(GetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path)) << path.GetString();

    // A folder number that must be refused; the caller's text has to stay as it was.
    CString unknown(L"untouched");
    EXPECT_FALSE(GetSpecialFolderPath(nullptr, unknown, 0x7F, FALSE));
    EXPECT_STREQ(L"untouched", unknown);

    // The shell code answering lives in the system folder, whatever the current directory holds.
    HMODULE shell = nullptr;
    // The flags make the second argument an address inside a module instead of a name, and leave
    // the reference count alone, so the handle must not be freed.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<const wchar_t*>(&SHGetSpecialFolderPathW), &shell));
    wchar_t module[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    GetModuleFileNameW(shell, module, MAX_PATH + 1);
    GetSystemDirectoryW(system, MAX_PATH + 1);
    // Compared without regard to case, because the two system calls may spell the same path
    // differently.
    EXPECT_EQ(0, _wcsicmp((std::wstring(system) + L"\\shell32.dll").c_str(), module)) << module;
}

}  // namespace
