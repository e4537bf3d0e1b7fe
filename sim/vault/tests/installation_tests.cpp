// The client installation: the registry settings and the type library are there while it lives
// and gone after it (runs under the client_registry lock).
#include <comdef.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <optional>

#include "ClientInstallation.h"
#include "ComPtr.h"
#include "RecordArrays.h"
#include "TaskObjects.h"
#include "TempFolder.h"
#include "VdxRecords.h"
#include "vdx.h"

namespace standin {
namespace {

// Installs the client below a temporary folder, checks the registry, the disk and COM for what it
// left there, then removes it and checks again. The small helpers ask Windows directly, so the
// tests do not rely on ClientInstallation's own account of its work. The fixture first clears
// leftovers from the machine-wide state, since a leftover key or type library would make the
// "gone" checks fail or the "present" checks pass wrongly. Each test then holds its installation
// in a unique_ptr, which ends it even when an assertion leaves the test early.
struct Key {
    HKEY key = nullptr;
    // The result of the open is dropped on purpose of the callers: a failed open leaves key null,
    // and that is what they test. A view of 0 means the view of the running process.
    Key(HKEY root, const std::wstring& path, REGSAM view) {
        RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key);
    }
    ~Key() {
        if (key) RegCloseKey(key);
    }
};

// Gives nullopt when the key or the value is missing, when the value is not a string, and when it
// does not fit the buffer.
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const wchar_t* name,
                                       REGSAM view = 0) {
    Key key(root, path, view);
    wchar_t text[MAX_PATH];
    // RegGetValueW counts in bytes: 260 wide characters make 520. It also ends the text with a
    // null, so the buffer can become a wstring without using the returned size.
    DWORD size = sizeof(text);
    if (!key.key ||
        RegGetValueW(key.key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
    // The temporary Key lives until the comparison is done, then closes the handle it opened.
    return Key(root, path, view).key != nullptr;
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit included, so a missing path
    // would pass for a folder without the first test.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The path ends in two nested folders; SetUp cuts off the last one to reach its parent.
std::wstring UserFolder() {
    wchar_t appData[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    return std::wstring(appData) + L"\\FERNHOLD\\FERNHOLD QDV";
}

std::wstring StringComponentClassKey() {
    // A class id in text form takes 38 characters with its braces, plus the null, so 40 is enough.
    wchar_t classId[40] = L"";
    StringFromGUID2(CLSID_VdxLocalizedStrings, classId, 40);
    return std::wstring(L"Software\\Classes\\CLSID\\") + classId;
}

// The look-up goes through the registered type library, so its result tells whether the library is
// registered. The record info itself is released on return.
HRESULT RecordInfoOfCmdDataItem() {
    ComPtr<IRecordInfo> info;
    return GetRecordInfoFromGuids(LIBID_VdxLib, vdx::kTypeLibMajor, vdx::kTypeLibMinor, vdx::kTypeLibLocale,
                                  vdx::kRecordCmdDataItem, &info);
}

// GoogleTest builds a new fixture for each test, so base is new each time. It is a member and
// therefore outlives the client, which is local to the test body.
struct Installation : ::testing::Test {
    void SetUp() override {
        // Other programs on the prefix (the settings tests) may have made the per-user folders;
        // start from a machine where they do not exist, as the installation removes only its own.
        RemoveDirectoryW(UserFolder().c_str());
        // The parent goes second because RemoveDirectoryW only removes empty folders; for the same
        // reason it stays if another program keeps something in it.
        RemoveDirectoryW(UserFolder().substr(0, UserFolder().rfind(L'\\')).c_str());
        // S_FALSE, meaning that COM was already initialised on this thread, fails here too, so
        // TearDown has to balance this call.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // What other programs left of the client's keys (the add-in's own settings, for one) goes
        // first: these tests start from a machine without a client.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            // RegDeleteTreeW takes no view flag. Opening Software in the wanted view and deleting
            // relative to that handle reaches the 64-bit and the 32-bit keys in turn.
            HKEY software = nullptr;
            // Full access to this key needs administrator rights. If the open fails the delete is
            // skipped, and the assertion at the end of SetUp reports a key that is still there in
            // the process's own view.
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) == 0) {
                // Skips the nine characters of "Software\", as the handle already stands there;
                // kClientKeyPath must begin with them.
                RegDeleteTreeW(software, kClientKeyPath + wcslen(L"Software\\"));
                RegCloseKey(software);
            }
        }
        // One delete is enough here, because Software under the current user is shared by both
        // views.
        RegDeleteTreeW(HKEY_CURRENT_USER, kClientKeyPath);
        // A class key left behind would spoil the test that expects the string component to be
        // unregistered before the installation.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, StringComponentClassKey().c_str());
        // Other test programs register the client's type library too, 64-bit and 32-bit, under
        // the library's own locale (neutral) or the one records are looked up in.
        for (SYSKIND kind : {SYS_WIN32, SYS_WIN64})
            for (LCID locale : {LCID(LOCALE_NEUTRAL), LCID(vdx::kTypeLibLocale)})
                UnRegisterTypeLib(LIBID_VdxLib, vdx::kTypeLibMajor, vdx::kTypeLibMinor, locale, kind);
        // A fatal failure in SetUp keeps the test body from running, so no test installs over a
        // client that could not be cleared.
        ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClientKeyPath)) << "a client is installed already";
    }
    // Runs after the test body has ended, so the COM pointers held there are released before COM
    // shuts down.
    void TearDown() override { CoUninitialize(); }
    TempFolder base;
};

TEST_F(Installation, WritesTheClientsSettingsInBothViewsAndRemovesThem) {
    std::unique_ptr<ClientInstallation> client;
    HRESULT hr = ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ASSERT_TRUE(client);
    ClientFolders folders = ClientFoldersUnder(base.path());
    // Pins the computed folder to a literal path, so a mistake in ClientFoldersUnder cannot hide
    // by appearing on both sides of a comparison. The closing backslash matters: other tests
    // append file names directly.
    EXPECT_EQ(base.path() + L"\\Client\\", folders.install);
    struct Value {
        const wchar_t* name;
        std::wstring expected;
    } values[] = {
        {L"Location", folders.install},
        {L"SharedLocation", folders.shared},
        {L"LanFileDir", base.path() + L"\\Shared\\LanFiles\\"},
        {L"DefaultLanguage", L"GB"},
    };
    // A 32-bit and a 64-bit program each see their own copy of the machine's Software key, so the
    // settings must be in both. A missing value is compared as "(missing)", which makes the
    // failure readable.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        for (const Value& v : values)
            EXPECT_EQ(v.expected,
                      ReadString(HKEY_LOCAL_MACHINE, kClientKeyPath, v.name, view).value_or(L"(missing)"))
                << v.name << " in view " << std::hex << view;
    // The last argument is the value's name, the text "0", not a number.
    EXPECT_EQ(L"GB", ReadString(HKEY_CURRENT_USER,
                                std::wstring(kClientKeyPath) + L"\\Vaults\\_-Global\\Settings", L"0")
                         .value_or(L"(missing)"));
    // UserFolder() does not come from folders: it lies in the user's profile, outside the
    // temporary folder, so only the uninstallation can clear it away.
    for (const std::wstring& folder : {folders.install, folders.shared, folders.stringFiles, UserFolder()})
        EXPECT_TRUE(FolderExists(folder)) << folder;
    hr = RecordInfoOfCmdDataItem();
    EXPECT_EQ(S_OK, hr) << "the type library is registered: 0x" << std::hex << hr;

    // Called directly because a destructor could not hand back a result. The client object still
    // exists afterwards, so its destructor later runs over an installation that is already
    // removed.
    hr = client->Uninstall();
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClientKeyPath, view)) << std::hex << view;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKeyPath));
    // Software\Fernhold itself also holds the CAD application's keys, which other programs write.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Fernhold\\Applications"))
        << "the installation's parents go too";
    // Holds only because SetUp removed the folder beforehand; one that existed earlier would be
    // left in place.
    EXPECT_FALSE(FolderExists(UserFolder()));
    EXPECT_NE(S_OK, RecordInfoOfCmdDataItem()) << "the type library is unregistered";
}

TEST_F(Installation, CopiesTheMakersLibrariesAndTheEnglishStringFilesAndRemovesThem) {
    std::unique_ptr<ClientInstallation> client;
    HRESULT hr = ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    const ClientFolders& folders = client->Folders();
    // The order counts: the first five are libraries, which the load loop picks by index, and the
    // last three are string files. A new library must go before the string files and be added to
    // that loop.
    const std::wstring files[] = {
        folders.install + L"Lexicore.dll",       folders.install + L"Alertine.dll",
        folders.install + L"Iconvale.dll",       folders.install + L"Glimpane.dll",
        folders.install + L"VdxStrings.dll",     folders.stringFiles + L"Omvar.GB.ini",
        folders.stringFiles + L"Velmora.GB.ini", folders.stringFiles + L"VdxInterface.GB.ini",
    };
    for (const std::wstring& file : files)
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str())) << "missing: " << file;
    // The libraries are this build's: they load into this process.
    for (const std::wstring& file : {files[0], files[1], files[2], files[3], files[4]}) {
        // This flag maps the file without running its DllMain or loading what it depends on, so
        // the check covers the file format and the processor type, not whether the library would
        // start.
        HMODULE library = LoadLibraryExW(file.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        EXPECT_NE(nullptr, library) << file << ": " << GetLastError();
        // Must happen before Uninstall, since Windows does not delete the file of a library that
        // is still mapped.
        if (library) FreeLibrary(library);
    }

    hr = client->Uninstall();
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    for (const std::wstring& file : files)
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str())) << "left: " << file;
}

TEST_F(Installation, RegistersTheStringComponentOverTheInstalledStringFiles) {
    // Takes the path of a real caller: create the object through the registry, initialise it, ask
    // for a text. The first step that fails decides the result, and text then becomes "(null)".
    auto lookUp = [](long id, std::wstring* text) -> HRESULT {
        ComPtr<IVdxLocalizedStrings> strings;
        HRESULT hr = strings.CreateInstance(CLSID_VdxLocalizedStrings, nullptr, CLSCTX_INPROC_SERVER);
        if (SUCCEEDED(hr)) hr = strings->Initialize(_bstr_t(L"FERNHOLD QDV"), _bstr_t(L"VdxInterface"));
        BSTR found = nullptr;
        // Compares with S_OK instead of using SUCCEEDED, so an Initialize that answers S_FALSE
        // ends the look-up and shows up in the result.
        if (hr == S_OK) hr = strings->GetText(id, _bstr_t(L"ErrorCodes"), &found);
        // Takes over the string without copying it and frees it on return, after text has received
        // its own copy.
        _bstr_t owner(found, false);
        *text = found ? std::wstring(found) : L"(null)";
        return hr;
    };
    std::wstring text;
    // Shows that a success further down is owed to the installation and not to an earlier
    // registration.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, lookUp(66, &text)) << "before the installation";

    std::unique_ptr<ClientInstallation> client;
    ASSERT_EQ(S_OK, ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client));
    HRESULT hr = lookUp(66, &text);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(L"An unspecified error occurred.", text);
    // This text spans three lines, so it also checks that line breaks come through.
    hr = lookUp(12, &text);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(
        L"An attempt was made to access a record in the database that is locked by another user.\n"
        L"This can sometimes happen during high workload on the database.\n"
        L"Usually this is solved if you try the operation again.",
        text);

    ASSERT_EQ(S_OK, client->Uninstall());
    EXPECT_EQ(REGDB_E_CLASSNOTREG, lookUp(66, &text)) << "after the installation";
}

TEST_F(Installation, InstallsTheChangeRecorderOnlyWhenAskedAndRemovesIt) {
    // Both rounds use the same base folder, so the second one also installs where a client has
    // just been removed.
    for (bool tempotrace : {false, true}) {
        std::unique_ptr<ClientInstallation> client;
        HRESULT hr = ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client,
                                                 ClientOptions{.tempotrace = tempotrace});
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        const std::wstring recorder = client->Folders().install + L"Tempotrace.dll";
        EXPECT_EQ(tempotrace, GetFileAttributesW(recorder.c_str()) != INVALID_FILE_ATTRIBUTES)
            << "asked for the recorder: " << tempotrace;
        if (tempotrace) {
            HMODULE library = LoadLibraryExW(recorder.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
            EXPECT_NE(nullptr, library) << GetLastError();
            // Exports can be looked up although DllMain has not run. After a failed load the
            // lookup is skipped and this expectation fails as well.
            EXPECT_NE(nullptr, library ? GetProcAddress(library, "GetTempotrace") : nullptr);
            if (library) FreeLibrary(library);
        }
        EXPECT_EQ(S_OK, client->Uninstall());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(recorder.c_str())) << "left: " << recorder;
    }
}

TEST_F(Installation, DestructionUninstallsAndKeepsWhatOthersAdded) {
    {
        std::unique_ptr<ClientInstallation> client;
        ASSERT_EQ(S_OK, ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client));
        // Creates the key as well as the value. The size is in bytes: an empty string is stored as
        // its null alone, which takes 2. The key sits beside the client's keys, so their shared
        // parent must survive.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Fernhold\\Other", L"x", REG_SZ, L"", 2));
    }
    // The block above ended without a call to Uninstall, so the destructor alone did the removal.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClientKeyPath));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKeyPath));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\Fernhold\\Other"));
    // Deletes the parent too, so that the test leaves no empty key behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Fernhold");
}

TEST_F(Installation, AMissingTypeLibraryInstallsNothing) {
    std::unique_ptr<ClientInstallation> client;
    HRESULT hr = ClientInstallation::Install(base.path(), base.path() + L"\\missing.tlb", &client);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // No object is handed out, so no destructor will clean up later; Install itself must leave
    // nothing behind when it fails.
    EXPECT_FALSE(client);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kClientKeyPath));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKeyPath));
}

TEST_F(Installation, RecordArraysOfTheRegisteredTypeLibraryHaveTheHeadersLayout) {
    std::unique_ptr<ClientInstallation> client;
    // The client is not used again, but holding it keeps the type library registered until the
    // test ends.
    ASSERT_EQ(S_OK, ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client));
    struct Case {
        const wchar_t* name;
        GUID id;
        UINT size;
    } cases[] = {
        {L"CmdDataItem", vdx::kRecordCmdDataItem, sizeof(CmdDataItem)},
        {L"VdxCmd", vdx::kRecordVdxCmd, sizeof(VdxCmd)},
        {L"PageRecord", vdx::kRecordPageRecord, sizeof(PageRecord)},
        {L"MenuCmdRecord", vdx::kRecordMenuCmdRecord, sizeof(MenuCmdRecord)},
        {L"VdxAddInInfo", vdx::kRecordVdxAddInInfo, sizeof(VdxAddInInfo)},
    };
    for (const Case& c : cases) {
        SafeArrayOwner array;
        HRESULT hr = CreateRecordVector(c.id, 2, &array);
        ASSERT_EQ(S_OK, hr) << c.name << ": 0x" << std::hex << hr;
        // Sets the size from the registered type library against sizeof from the header. A field
        // added to only one of them shows up here, provided it changes the size; a mere swap of
        // fields does not.
        EXPECT_EQ(c.size, SafeArrayGetElemsize(array.get())) << c.name;
        // Starts as a type that cannot match, so a call that leaves it untouched fails the check.
        VARTYPE type = VT_EMPTY;
        EXPECT_EQ(S_OK, SafeArrayGetVartype(array.get(), &type));
        EXPECT_EQ(VT_RECORD, type) << c.name;
    }
}

TEST_F(Installation, MenuCommandsComeBackAsTheClientsRecords) {
    std::unique_ptr<ClientInstallation> client;
    ASSERT_EQ(S_OK, ClientInstallation::Install(base.path(), TypeLibBesideProgram(), &client));
    auto state = std::make_shared<TaskPropertiesState>();
    // The ids run 3, 1 so that a sorted result would be noticed: the records must come back in the
    // order given.
    state->SetMenuCmds({{3, L"Execute Script", 0x4001, L"Runs the script"}, {1, L"Convert", 0, L""}});
    ComPtr<IVdxTaskProperties> task;
    ASSERT_EQ(S_OK, CreateTaskPropertiesObject(state, std::make_shared<CallLog>(), &task));
    SafeArrayOwner cmds;
    HRESULT hr = task->GetMenuCmds(cmds.put());
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ULONG count = 0;
    ASSERT_EQ(S_OK, RecordVectorLength(cmds.get(), sizeof(MenuCmdRecord), &count));
    // Fatal, because the checks below index records 0 and 1.
    ASSERT_EQ(2u, count);
    // Declared after cmds, so it is destroyed before the array it looks into.
    SafeArrayData data(cmds.get());
    ASSERT_EQ(S_OK, data.Result());
    const MenuCmdRecord* records = data.As<MenuCmdRecord>();
    EXPECT_EQ(3, records[0].cmdId);
    EXPECT_STREQ(L"Execute Script", records[0].menuText);
    EXPECT_EQ(0x4001, records[0].flags);
    EXPECT_STREQ(L"Runs the script", records[0].statusText);
    EXPECT_EQ(1, records[1].cmdId);
    // An empty text must come back as an empty string; a null pointer would fail this comparison.
    EXPECT_STREQ(L"", records[1].statusText);
}

}  // namespace
}  // namespace standin
