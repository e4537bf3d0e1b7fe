// The delay-load hook, called as the delay-load support calls it, with the vault client's
// install folder set, missing, empty or too long in the registry.
#include <gtest/gtest.h>

#include <optional>

#include "DelayLoadHook.h"
#include "test_support.h"

namespace velmoratest {
namespace {

// Runs the delay-load notification hook through a table of cases and checks which library, if any,
// ends up loaded. A case first points the registry's Location value at a folder prepared under the
// temp directory, or empties or removes that value. The hook then runs on the test thread, or on
// its own thread where an exception is expected, and is judged by its return value, the module
// path or the exception code. The fixture changes machine-wide registry state, so it records that
// state before any write and puts it back in TearDown.
const wchar_t kClientKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";

// Keeps "no value" apart from "empty value", because WriteLocation has to delete the value for the
// first and write an empty string for the second when TearDown restores it.
std::optional<std::wstring> ReadLocation() {
    std::wstring text = ReadText(HKEY_LOCAL_MACHINE, kClientKey, L"Location");
    if (text == L"<missing>") return std::nullopt;
    return text;
}

void WriteLocation(const std::optional<std::wstring>& location) {
    if (!location) {
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kClientKey, L"Location");
        return;
    }
    KeyOwner key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClientKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key.handle, nullptr);
    // The size is in bytes and includes the terminating null, so an empty location is still stored
    // as a value of one wide character (2 bytes) and not as an absent one.
    RegSetValueExW(key.handle, L"Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(location->c_str()),
                   static_cast<DWORD>((location->size() + 1) * sizeof(wchar_t)));
}

// The outermost key of the client key's path that does not exist yet, so that a test that
// creates the path can remove all of it again; empty when the client key exists.
std::wstring FirstMissingKey() {
    // The path grows one part at a time and the first gap wins: if only Software\Fernhold exists,
    // the result is Software\Fernhold\Applications, and removing that key takes the client key
    // below it away too.
    std::wstring path;
    for (const wchar_t* part : {L"Software\\Fernhold", L"\\Applications", L"\\Quillvault Enterprise"}) {
        path += part;
        if (!KeyExists(HKEY_LOCAL_MACHINE, path)) return path;
    }
    return std::wstring();
}

std::wstring LongPrefixed(const std::wstring& path) { return L"\\\\?\\" + path; }

// Each installed name is a copy of the same fake library, so only the path of a loaded module
// tells the copies apart. An existing folder makes CreateDirectoryW fail without harm, and the
// FALSE lets a leftover copy be overwritten. A failed ASSERT leaves only this helper, so the
// caller has to check for it.
void Install(const std::wstring& folder, const wchar_t* fileName) {
    std::wstring source = ProgramFolder() + FAKE_LIBRARY_PATH;
    CreateDirectoryW(LongPrefixed(folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(source.c_str(), LongPrefixed(folder + fileName).c_str(), FALSE))
        << "copy to " << Narrow(folder + fileName) << " failed: " << GetLastError();
}

void Uninstall(const std::wstring& folder) {
    for (const wchar_t* name : {L"Lexicore.dll", L"Glimpane.dll", L"Alertine.dll"})
        DeleteFileW(LongPrefixed(folder + name).c_str());
    // Succeeds only on an empty folder, so the three copies have to go first. Deletes of names
    // that were not installed simply fail.
    RemoveDirectoryW(LongPrefixed(folder).c_str());
}

enum class Location { Installed, Missing, Empty, WithoutLibraries, LongestLoadable, OneTooLong };
enum class Expect { Nothing, Lexicore, Glimpane, Alertine, Refused };

// Calls the hook on a thread of its own and returns the code of the exception it raised, or 0.
// A vectored handler sees the exception first and ends that thread, as no frame could go on.
DWORD g_hookThread = 0;
DWORD g_raisedCode = 0;

LONG CALLBACK EndHookThread(EXCEPTION_POINTERS* exception) {
    // The handler is process-wide, so exceptions of other threads are passed on untouched.
    if (GetCurrentThreadId() != g_hookThread) return EXCEPTION_CONTINUE_SEARCH;
    g_raisedCode = exception->ExceptionRecord->ExceptionCode;
    ExitThread(0);
}

DWORD CallRaisingHook(unsigned notification, PDelayLoadInfo info) {
    struct Call { unsigned notification; PDelayLoadInfo info; } call{notification, info};
    g_raisedCode = 0;
    PVOID handler = AddVectoredExceptionHandler(1, EndHookThread);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            auto* c = static_cast<Call*>(argument);
            DelayLoadNotifyHook(c->notification, c->info);
            return 0;
        },
        &call, CREATE_SUSPENDED, &g_hookThread);
    ResumeThread(thread);
    // The call record lives on this stack frame and g_raisedCode is written by the other thread,
    // so both depend on waiting for that thread to end.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    RemoveVectoredExceptionHandler(handler);
    return g_raisedCode;
}

struct HookCase {
    const char* name;
    unsigned notification;
    const char* requested;
    Location location;
    Expect expect;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the record, so it has to stay in the namespace of HookCase.
void PrintTo(const HookCase& c, std::ostream* out) { *out << c.name; }

// The cases that expect Nothing use a complete installation, so a null result comes from the
// notification or the name and not from a missing file. The names must stay distinct once reduced
// to letters and digits, as they become the test names.
const HookCase kCases[] = {
    {"lexicore before its load", dliNotePreLoadLibrary, "lexicore.dll", Location::Installed,
     Expect::Lexicore},
    {"glimpane before its load", dliNotePreLoadLibrary, "glimpane.dll", Location::Installed,
     Expect::Glimpane},
    {"alertine before its load", dliNotePreLoadLibrary, "alertine.dll", Location::Installed,
     Expect::Alertine},
    {"a name in other case", dliNotePreLoadLibrary, "LEXICORE.Dll", Location::Installed, Expect::Lexicore},
    {"another library", dliNotePreLoadLibrary, "user32.dll", Location::Installed, Expect::Nothing},
    {"a name that only starts alike", dliNotePreLoadLibrary, "lexicore.dll.bak", Location::Installed,
     Expect::Nothing},
    {"no library name", dliNotePreLoadLibrary, nullptr, Location::Installed, Expect::Nothing},
    {"start of processing", dliStartProcessing, "lexicore.dll", Location::Installed, Expect::Nothing},
    {"before GetProcAddress", dliNotePreGetProcAddress, "lexicore.dll", Location::Installed, Expect::Nothing},
    {"failed load", dliFailLoadLib, "lexicore.dll", Location::Installed, Expect::Nothing},
    {"failed GetProcAddress", dliFailGetProc, "lexicore.dll", Location::Installed, Expect::Nothing},
    {"end of processing", dliNoteEndProcessing, "lexicore.dll", Location::Installed, Expect::Nothing},
    {"no install location", dliNotePreLoadLibrary, "lexicore.dll", Location::Missing, Expect::Refused},
    {"empty install location", dliNotePreLoadLibrary, "lexicore.dll", Location::Empty, Expect::Refused},
    {"library missing from the install folder", dliNotePreLoadLibrary, "glimpane.dll",
     Location::WithoutLibraries, Expect::Refused},
    {"path of MAX_PATH - 1 characters", dliNotePreLoadLibrary, "lexicore.dll", Location::LongestLoadable,
     Expect::Lexicore},
    {"path of MAX_PATH characters", dliNotePreLoadLibrary, "lexicore.dll", Location::OneTooLong,
     Expect::Refused},
};

class DelayLoadHook : public testing::TestWithParam<HookCase> {
  protected:
    void SetUp() override {
        // Both reads have to come before Prepare, whose WriteLocation may create the client key
        // and would hide what was there before.
        missingKey = FirstMissingKey();
        savedLocation = ReadLocation();
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        base = std::wstring(temp) + L"velmora-hook-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(base.c_str(), nullptr);
        // A copy where a bare file name would be found first: beside the program.
        Install(ProgramFolder(), L"Lexicore.dll");
        Install(ProgramFolder(), L"Glimpane.dll");
        Install(ProgramFolder(), L"Alertine.dll");
    }

    void TearDown() override {
        // The module is released before the files are deleted, because Windows does not delete a
        // library file while it is mapped.
        if (loaded) FreeLibrary(loaded);
        if (missingKey.empty()) {
            WriteLocation(savedLocation);
        } else {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, missingKey.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, missingKey.c_str());
        }
        if (!installFolder.empty()) Uninstall(installFolder);
        for (const wchar_t* name : {L"Lexicore.dll", L"Glimpane.dll", L"Alertine.dll"})
            DeleteFileW((ProgramFolder() + name).c_str());
        RemoveDirectoryW(base.c_str());
    }

    // A folder (ending in a backslash) of exactly `length` characters under the base folder.
    std::wstring FolderOfLength(size_t length) {
        // The final 1 is the closing backslash. With a base of 50 characters and a length of 247,
        // 196 letters are added: 50 + 196 + 1 = 247.
        return base + std::wstring(length - base.size() - 1, L'a') + L"\\";
    }

    // Cases that break out of the switch get all three libraries and a Location naming their
    // folder; those that return early have set up the registry themselves.
    void Prepare(Location location) {
        switch (location) {
            case Location::Installed:
                installFolder = base + L"install\\";
                break;
            case Location::WithoutLibraries:
                installFolder = base + L"empty\\";
                CreateDirectoryW(installFolder.c_str(), nullptr);
                WriteLocation(installFolder);
                return;
            case Location::LongestLoadable:
                // Each library name has 12 characters, so the folder gets 260 - 1 - 12 = 247 and
                // the full path 259, which with its null just fills a MAX_PATH buffer. The
                // OneTooLong folder has 248, making the path 260.
                installFolder = FolderOfLength(MAX_PATH - 1 - 12);
                break;
            case Location::OneTooLong:
                installFolder = FolderOfLength(MAX_PATH - 12);
                break;
            case Location::Missing:
                WriteLocation(std::nullopt);
                return;
            case Location::Empty:
                WriteLocation(std::wstring());
                return;
        }
        Install(installFolder, L"Lexicore.dll");
        Install(installFolder, L"Glimpane.dll");
        Install(installFolder, L"Alertine.dll");
        WriteLocation(installFolder);
    }

    std::wstring missingKey;  // created by the test, removed with all below it
    std::optional<std::wstring> savedLocation;
    std::wstring base;
    std::wstring installFolder;
    HMODULE loaded = nullptr;
};

TEST_P(DelayLoadHook, LoadsOnlyItsLibrariesFromTheInstallFolder) {
    const HookCase& c = GetParam();
    Prepare(c.location);
    // An ASSERT that failed inside Prepare or Install does not end this test by itself.
    if (HasFatalFailure()) return;
    DelayLoadInfo info{};
    info.cb = sizeof(info);
    info.szDll = c.requested;

    if (c.expect == Expect::Refused) {
        // The expected code combines error severity, the Visual C++ facility 0x6D and error 126,
        // giving 0xC06D007E, the code the delay-load support itself uses for a module that is not
        // found.
        EXPECT_EQ(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), CallRaisingHook(c.notification, &info))
            << "the hook did not report the failed load";
        // Looking up the bare names also catches the copies beside the program, so a fallback to
        // the normal search order shows up here.
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Lexicore.dll")) << "Lexicore.dll is loaded";
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Glimpane.dll")) << "Glimpane.dll is loaded";
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Alertine.dll")) << "Alertine.dll is loaded";
        return;
    }
    // Stored in the fixture at once so that TearDown frees the module even when a later check
    // fails.
    loaded = reinterpret_cast<HMODULE>(DelayLoadNotifyHook(c.notification, &info));

    if (c.expect == Expect::Nothing) {
        EXPECT_EQ(nullptr, loaded) << "a library was loaded";
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Lexicore.dll")) << "Lexicore.dll is loaded";
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Glimpane.dll")) << "Glimpane.dll is loaded";
        EXPECT_EQ(nullptr, GetModuleHandleW(L"Alertine.dll")) << "Alertine.dll is loaded";
        return;
    }
    ASSERT_NE(nullptr, loaded) << "nothing loaded from " << Narrow(installFolder) << ": " << GetLastError();
    const wchar_t* expectedName = c.expect == Expect::Lexicore   ? L"Lexicore.dll"
                                  : c.expect == Expect::Glimpane ? L"Glimpane.dll"
                                                                 : L"Alertine.dll";
    std::wstring expectedPath = installFolder + expectedName;
    wchar_t path[2 * MAX_PATH] = {};
    GetModuleFileNameW(loaded, path, ARRAYSIZE(path));
    // Windows paths ignore case, so the comparison does too.
    EXPECT_EQ(0, _wcsicmp(expectedPath.c_str(), path)) << "loaded " << Narrow(path);
    EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(loaded, "FakeLibraryMarker")));
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayLoadHook, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HookCase>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a name in other case" becomes "anameinothercase". The
                             // cast keeps isalnum defined for negative char values.
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(DelayLoadHookSetting, IsTheDelayLoadSupportsNotificationHook) {
    // The delay-load support calls whatever this pointer holds, so the cases above matter to real
    // loads only while it points at the tested function.
    EXPECT_EQ(&DelayLoadNotifyHook, __pfnDliNotifyHook2);
}

}  // namespace
}  // namespace velmoratest
