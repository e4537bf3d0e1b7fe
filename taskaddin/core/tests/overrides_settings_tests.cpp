// The CAD settings a task run overrides (start-up add-ins, STL export settings) and puts back,
// and the controller's trace log, against the real registry and files.
#include <gtest/gtest.h>
#include <share.h>
#include <stdio.h>
#include <windows.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "StartupAddIns.h"
#include "StlExportOverride.h"
#include "TaskObjects.h"
#include "test_support.h"
#include "Trace.h"

namespace {

using velmoratest::KeyExists;
using velmoratest::KeyOwner;
using velmoratest::Narrow;

// Fixed width, so failure messages line up: E_ACCESSDENIED prints as 0x80070005. Ten characters
// and the terminator fit into the 16.
std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// ---- registry values as text: "dword 1", "sz \"text\"", "expand_sz \"%X%\"", "missing", ...

struct StoredValue {
    // Kept next to the bytes because the tests also check that a value comes back in its old
    // registry type, which the bytes alone cannot show.
    DWORD type;
    std::vector<BYTE> data;
};

StoredValue Dword(DWORD number) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&number);
    return {REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof(number))};
}

// The stored size includes the terminating null, as the registry expects for texts: L"1" becomes 4
// bytes and an empty text 2 bytes, not 0.
StoredValue Text(const std::wstring& text, DWORD type = REG_SZ) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// Puts type and content into one string, so that a single EXPECT_EQ notices a changed type as well
// as a changed value: dword 1 and the text "1" come out as `dword 1` and `sz "1"`.
std::string Describe(DWORD type, const std::vector<BYTE>& data) {
    switch (type) {
        case REG_DWORD: {
            // Checked before the copy below, which takes exactly four bytes.
            if (data.size() != 4) return "dword of " + std::to_string(data.size()) + " bytes";
            DWORD number = 0;
            memcpy(&number, data.data(), 4);
            return "dword " + std::to_string(number);
        }
        case REG_SZ:
        case REG_EXPAND_SZ: {
            // The division drops an odd last byte, so the copy never reads past the data.
            std::wstring text(data.size() / sizeof(wchar_t), L'\0');
            memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
            // Removes one terminator at most. Further nulls stay in the text and make a comparison
            // fail, and a value stored without a terminator is still read whole.
            if (!text.empty() && text.back() == L'\0') text.pop_back();
            return std::string(type == REG_SZ ? "sz" : "expand_sz") + " \"" + Narrow(text) + "\"";
        }
        default:
            return "type " + std::to_string(type) + " of " + std::to_string(data.size()) + " bytes";
    }
}

// The value as stored (no expansion), or "missing".
std::string ReadValue(const std::wstring& path, const wchar_t* name) {
    KeyOwner key;
    // A missing key and a missing value give different answers, so a test that expects "missing"
    // also proves that the key itself is still there.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key.handle) != ERROR_SUCCESS)
        return "missing key";
    DWORD type = 0, size = 0;
    // The first query asks only for type and size, the second fetches the bytes. A null name means
    // the key's default value, which is where the add-in tests keep their state.
    if (RegQueryValueExW(key.handle, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "missing";
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key.handle, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return "unreadable";
    data.resize(size);
    return Describe(type, data);
}

// Creates the key with its parents if needed and opens it if it exists, so callers need no
// CreateKey first. A failed ASSERT leaves only this helper; the calling test goes on with its
// failure recorded.
void WriteValue(HKEY root, const std::wstring& path, const wchar_t* name, const StoredValue& value) {
    KeyOwner key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key.handle, nullptr))
        << Narrow(path);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.handle, name, 0, value.type, value.data.data(),
                                            static_cast<DWORD>(value.data.size())))
        << Narrow(path);
}

// Makes a key without any value in it, for the cases where the key exists but the setting does
// not.
void CreateKey(const std::wstring& path) {
    KeyOwner key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key.handle, nullptr))
        << Narrow(path);
}

// The result is ignored on purpose: a tree that is not there is already in the state the caller
// wants.
void DeleteTree(const std::wstring& path) { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }

// ---- start-up add-ins

const std::wstring kAddIns = kAddInsStartupKey;
const std::wstring kApplications = kStartupApplicationsKey;

// Works on the current user's real registry, so both trees are deleted before each test as well as
// after it. A run that was broken off then leaves nothing behind that the next one would find
// switched on.
struct StartupAddInsTest : testing::Test {
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        DeleteTree(kAddIns);
        DeleteTree(L"Software\\Fernhold\\Startup");
    }

    StartupAddIns addIns;
};

// All keys exist at the same time, so one Disable has to tell them apart. Under the add-ins key
// only dword 1 counts as on and goes to 0; dword 2 stays. Under the applications key any text that
// is not empty counts as on and is blanked.
TEST_F(StartupAddInsTest, SwitchesOffWhatIsOnAndPutsItBack) {
    struct Case {
        std::wstring path;
        std::optional<StoredValue> before;  // nullopt: the key has no default value
        std::string during;
        std::string after;
        // The text Saved() must hold for this path; nullopt means the path must not appear there,
        // because nothing was switched off. The map holds texts only, so dword 1 is kept as L"1",
        // and the text "1" of `One` therefore comes back as dword 1.
        std::optional<std::wstring> kept;
    } cases[] = {
        {kAddIns + L"\\Alpha", Dword(1), "dword 0", "dword 1", L"1"},
        {kAddIns + L"\\Beta", Dword(2), "dword 2", "dword 2", std::nullopt},
        {kAddIns + L"\\Gamma", Dword(0), "dword 0", "dword 0", std::nullopt},
        {kAddIns + L"\\NoValue", std::nullopt, "missing", "missing", std::nullopt},
        {kApplications + L"\\Delta", Text(L"C:\\AddIns\\delta.dll"), "sz \"\"",
         "sz \"C:\\AddIns\\delta.dll\"", L"C:\\AddIns\\delta.dll"},
        {kApplications + L"\\One", Text(L"1"), "sz \"\"", "dword 1", L"1"},
        {kApplications + L"\\Blank", Text(L""), "sz \"\"", "sz \"\"", std::nullopt},
        // Kept as it was written, not expanded; it comes back as a plain text.
        {kApplications + L"\\Expand", Text(L"%APPDATA%\\e.dll", REG_EXPAND_SZ), "sz \"\"",
         "sz \"%APPDATA%\\e.dll\"", L"%APPDATA%\\e.dll"},
    };
    // Compared as a whole map, so an entry too many fails the test just like one that is missing.
    std::map<std::wstring, std::wstring> expectedKept;
    for (const Case& c : cases) {
        CreateKey(c.path);
        if (c.before) WriteValue(HKEY_CURRENT_USER, c.path, nullptr, *c.before);
        if (c.kept) expectedKept.emplace(c.path, *c.kept);
    }

    addIns.Disable();
    for (const Case& c : cases)
        EXPECT_EQ(c.during, ReadValue(c.path, nullptr)) << "during: " << Narrow(c.path);
    EXPECT_EQ(expectedKept, addIns.Saved());

    // Restore writes the kept values back but does not empty the map, which the last check relies
    // on.
    addIns.Restore();
    for (const Case& c : cases) EXPECT_EQ(c.after, ReadValue(c.path, nullptr)) << "after: " << Narrow(c.path);
    EXPECT_EQ(expectedKept, addIns.Saved()) << "kept after the restore";
}

TEST_F(StartupAddInsTest, RestoresWhatItCanAfterAFailedRun) {
    const std::wstring alpha = kAddIns + L"\\Alpha", delta = kApplications + L"\\Delta";
    WriteValue(HKEY_CURRENT_USER, alpha, nullptr, Dword(1));
    WriteValue(HKEY_CURRENT_USER, delta, nullptr, Text(L"delta.dll"));
    addIns.Disable();

    // The run failed half-way and took one add-in's key with it.
    DeleteTree(alpha);
    // Alpha is still in the saved map but its key is gone. Restore has to pass over it without
    // creating the key and still reach Delta, which sorts after it or before it depending on the
    // paths.
    addIns.Restore();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, alpha)) << "a vanished key is not made again";
    EXPECT_EQ("sz \"delta.dll\"", ReadValue(delta, nullptr));
    EXPECT_EQ(2u, addIns.Saved().size());
}

// Disable starts with an empty map. At the second call Alpha already stands at 0 and so is not on
// any more; only Beta is collected, and Restore leaves Alpha switched off.
TEST_F(StartupAddInsTest, ASecondSwitchOffForgetsTheFirst) {
    const std::wstring alpha = kAddIns + L"\\Alpha", beta = kAddIns + L"\\Beta";
    WriteValue(HKEY_CURRENT_USER, alpha, nullptr, Dword(1));
    addIns.Disable();
    WriteValue(HKEY_CURRENT_USER, beta, nullptr, Dword(1));
    addIns.Disable();
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{beta, L"1"}}), addIns.Saved());

    addIns.Restore();
    EXPECT_EQ("dword 0", ReadValue(alpha, nullptr));
    EXPECT_EQ("dword 1", ReadValue(beta, nullptr));
}

TEST_F(StartupAddInsTest, AKeptPathIsNotReplacedWithinOneSwitchOff) {
    const std::wstring delta = kApplications + L"\\Delta";
    WriteValue(HKEY_CURRENT_USER, delta, nullptr, Text(L"first.dll"));
    addIns.DisableUnder(kStartupApplicationsKey);
    WriteValue(HKEY_CURRENT_USER, delta, nullptr, Text(L"second.dll"));
    addIns.DisableUnder(kStartupApplicationsKey);
    EXPECT_EQ((std::map<std::wstring, std::wstring>{{delta, L"first.dll"}}), addIns.Saved());
}

// SetUp has removed both trees, so this is the case of a user who never had start-up add-ins:
// opening the keys must not create them.
TEST_F(StartupAddInsTest, WithoutTheKeysNothingIsKeptOrCreated) {
    addIns.Disable();
    addIns.Restore();
    EXPECT_TRUE(addIns.Saved().empty());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kAddIns));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kApplications));
}

// ---- STL export settings

const std::wstring kSettings2026 = L"SOFTWARE\\Fernhold\\Fernhold 2026\\Export Settings";
const std::wstring kSettings2024 = L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings";
constexpr const wchar_t* kNumber = L"STL Tessellation Number";
constexpr const wchar_t* kAngle = L"STL Tessellation Angle Tolerance";

// The order matters: COM is initialised before the task object is created, and TearDown releases
// the task before CoUninitialize, since no interface may be released after COM is gone. The
// ComPtr's own destructor would run too late for that.
struct StlOverrideTest : testing::Test {
    void SetUp() override {
        // Insists on S_OK rather than success, because S_FALSE would mean that an earlier test
        // left COM initialised on this thread.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        Clean();
        ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(state, log, &task));
    }
    void TearDown() override {
        Clean();
        task = nullptr;
        CoUninitialize();
    }
    static void Clean() {
        // Cutting the path at its last backslash gives the version key, for example
        // SOFTWARE\Fernhold\Fernhold 2026.
        for (const std::wstring& settings : {kSettings2026, kSettings2024}) {
            DeleteTree(settings);
            // The version key too, when nothing else is left in it.
            RegDeleteKeyW(HKEY_CURRENT_USER, settings.substr(0, settings.rfind(L'\\')).c_str());
        }
    }

    // The user's own settings in both versions' keys.
    void SeedUserSettings() {
        // 77 and 0.5 differ from everything the task settings produce in these tests, so a value
        // left over from an override cannot pass for the user's.
        for (const std::wstring& settings : {kSettings2026, kSettings2024}) {
            WriteValue(HKEY_CURRENT_USER, settings, kNumber, Dword(77));
            WriteValue(HKEY_CURRENT_USER, settings, kAngle, Text(L"0.5"));
        }
    }

    // Writes straight into the shared state, so it adds no GetValue calls to the log. With version
    // 0 the tests expect the override in the 2026 key, with 2024 in the 2024 key.
    void SeedTask(const _variant_t& quality, const _variant_t& deviation, const _variant_t& angle,
                  long version) {
        state->SetValue(L"StlQuality", quality);
        state->SetValue(L"StlCustomDeviation", deviation);
        state->SetValue(L"StlCustomAngle", angle);
        state->SetValue(L"__fh_version", _variant_t(version));
    }

    std::shared_ptr<standin::CallLog> log = std::make_shared<standin::CallLog>();
    // Shared with the task object made in SetUp, so values seeded later are seen through the same
    // interface pointer.
    std::shared_ptr<standin::TaskInstanceState> state = std::make_shared<standin::TaskInstanceState>();
    ComPtr<IVdxTaskInstance> task;
};

// The angle is given in degrees and stored in radians as a text with eight decimals: 10 * pi / 180
// gives 0.17453293, and 90 gives 1.57079633. The third case shows that quality and deviation may
// be texts and the angle a whole number.
TEST_F(StlOverrideTest, CustomQualityWritesTheTaskSettingsUntilTheOverrideEnds) {
    struct Case {
        const char* what;
        _variant_t quality, deviation, angle;
        long version;
        std::wstring key;  // the other version's key stays as the user had it
        std::wstring untouched;
        std::string number, angleText;
    } cases[] = {
        {"deviation 1, angle 10", _variant_t(3L), _variant_t(1.0), _variant_t(10.0), 0, kSettings2026,
         kSettings2024, "dword 51", "sz \"0.17453293\""},
        {"deviation 0.5, version 2024", _variant_t(3L), _variant_t(0.5), _variant_t(10.0), 2024,
         kSettings2024, kSettings2026, "dword 46", "sz \"0.17453293\""},
        {"values stored as other types", _variant_t(L"3"), _variant_t(L"1"), _variant_t(90L), 0,
         kSettings2026, kSettings2024, "dword 51", "sz \"1.57079633\""},
    };
    for (const Case& c : cases) {
        SeedUserSettings();
        SeedTask(c.quality, c.deviation, c.angle, c.version);
        {
            // The constructor writes the task's settings and the destructor puts the user's back,
            // so the inner block is the time of the override; the checks after it see the restored
            // state.
            StlExportOverride override(task);
            EXPECT_EQ(c.number, ReadValue(c.key, kNumber)) << c.what;
            EXPECT_EQ(c.angleText, ReadValue(c.key, kAngle)) << c.what;
            EXPECT_EQ("dword 77", ReadValue(c.untouched, kNumber)) << c.what;
            EXPECT_EQ("sz \"0.5\"", ReadValue(c.untouched, kAngle)) << c.what;
        }
        EXPECT_EQ("dword 77", ReadValue(c.key, kNumber)) << c.what << ", after";
        EXPECT_EQ("sz \"0.5\"", ReadValue(c.key, kAngle)) << c.what << ", after";
    }
}

// Only quality 3 asks for an override. A 2, the text "2" and an empty variant must leave the
// registry alone during the block as well as after it.
TEST_F(StlOverrideTest, OtherQualitiesChangeNothing) {
    const _variant_t qualities[] = {_variant_t(2L), _variant_t(L"2"), _variant_t()};
    for (const _variant_t& quality : qualities) {
        SeedUserSettings();
        SeedTask(quality, _variant_t(1.0), _variant_t(10.0), 0);
        // Drops the calls of the previous quality, so the count below belongs to this override
        // alone.
        log->Clear();
        {
            StlExportOverride override(task);
            EXPECT_EQ("dword 77", ReadValue(kSettings2026, kNumber));
            EXPECT_EQ("sz \"0.5\"", ReadValue(kSettings2026, kAngle));
        }
        EXPECT_EQ("dword 77", ReadValue(kSettings2026, kNumber));
        EXPECT_EQ("sz \"0.5\"", ReadValue(kSettings2026, kAngle));
        EXPECT_EQ(1u, log->CallsTo(L"IVdxTaskInstance::GetValue").size()) << "only the quality is read";
    }
}

// The task asks for custom quality here, so the absent key is the only reason for writing nothing.
TEST_F(StlOverrideTest, WithoutTheSettingsKeyNothingIsCreated) {
    SeedTask(_variant_t(3L), _variant_t(1.0), _variant_t(10.0), 0);
    {
        StlExportOverride override(task);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettings2026));
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettings2026));
}

// The user's old settings come back exactly; a setting the user did not have is removed again
// instead of being left at the task's value or written as 0 or an empty text.
TEST_F(StlOverrideTest, PutsBackOnlyWhatTheUserHad) {
    struct Case {
        const char* what;
        std::optional<StoredValue> number, angle;  // nullopt: not there
        std::string numberAfter, angleAfter;
    } cases[] = {
        {"neither setting", std::nullopt, std::nullopt, "missing", "missing"},
        {"only the number", Dword(60), std::nullopt, "dword 60", "missing"},
        {"settings of other types", Text(L"fine"), Text(L"%ANGLE%", REG_EXPAND_SZ), "sz \"fine\"",
         "expand_sz \"%ANGLE%\""},
        {"a number of 8 bytes", StoredValue{REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}}, Text(L""),
         "type 3 of 8 bytes", "sz \"\""},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty key: values of the case before would otherwise count as
        // the user's. The key itself must exist, because without it the override writes nothing.
        DeleteTree(kSettings2026);
        CreateKey(kSettings2026);
        if (c.number) WriteValue(HKEY_CURRENT_USER, kSettings2026, kNumber, *c.number);
        if (c.angle) WriteValue(HKEY_CURRENT_USER, kSettings2026, kAngle, *c.angle);
        SeedTask(_variant_t(3L), _variant_t(1.0), _variant_t(10.0), 0);
        {
            StlExportOverride override(task);
            EXPECT_EQ("dword 51", ReadValue(kSettings2026, kNumber)) << c.what;
            EXPECT_EQ("sz \"0.17453293\"", ReadValue(kSettings2026, kAngle)) << c.what;
        }
        EXPECT_EQ(c.numberAfter, ReadValue(kSettings2026, kNumber)) << c.what;
        EXPECT_EQ(c.angleAfter, ReadValue(kSettings2026, kAngle)) << c.what;
    }
}

TEST_F(StlOverrideTest, ATaskValueThatCannotBeReadThrowsAfterPuttingBackWhatWasWritten) {
    // Read in this order: StlQuality, StlCustomDeviation, __fh_version, StlCustomAngle.
    struct Case {
        const char* what;
        // Counts the GetValue calls of one constructor, starting at 1. Read 3 fails before
        // anything is written, read 4 after the number was written, so only the latter has
        // something to put back.
        int failingRead;  // 0: none fails
        _variant_t angle;
        HRESULT expected;
    } cases[] = {
        {"quality", 1, _variant_t(10.0), E_ACCESSDENIED},
        {"version", 3, _variant_t(10.0), E_ACCESSDENIED},
        {"angle, after the number was written", 4, _variant_t(10.0), E_ACCESSDENIED},
        {"angle that is no number", 0, _variant_t(L"steep"), DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SeedUserSettings();
        SeedTask(_variant_t(3L), _variant_t(1.0), c.angle, 0);
        // In the last case all four reads succeed and the error comes from converting the text
        // "steep" to a number.
        if (c.failingRead) log->Fail(L"IVdxTaskInstance::GetValue", E_ACCESSDENIED, c.failingRead);
        // Stays S_OK if the constructor does not throw, which then fails the comparison below.
        HRESULT thrown = S_OK;
        try {
            // When a constructor throws, the destructor of that object does not run. The number
            // already written must therefore be put back during the failing construction itself,
            // which is what the checks after the catch prove.
            StlExportOverride override(task);
        } catch (const _com_error& error) {
            thrown = error.Error();
        }
        EXPECT_EQ(c.expected, thrown) << c.what << ": " << Hex(thrown);
        EXPECT_EQ("dword 77", ReadValue(kSettings2026, kNumber)) << c.what;
        EXPECT_EQ("sz \"0.5\"", ReadValue(kSettings2026, kAngle)) << c.what;
        // A fault left armed would hit the reads of the next case.
        log->ClearFaults();
    }
}

// ---- trace log

constexpr const wchar_t* kVelmoraMachineKey =
    L"Software\\Fernhold\\Applications\\Quillvault Enterprise\\Velmora";

// GetTempPathW ends the folder with a backslash, so callers append the file name directly.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return folder;
}

std::string ReadBytes(const std::wstring& path) {
    velmoratest::HandleOwner file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Any failure to open gives this text, including a writer that still holds the file, because
    // only reading is shared. No trace line looks like it.
    if (file.handle == INVALID_HANDLE_VALUE) {
        file.handle = nullptr;
        return "<missing>";
    }
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the loop needs both conditions.
    while (ReadFile(file.handle, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

// UTF-16 little-endian, code unit by code unit.
std::string LittleEndian(const std::wstring& text) {
    std::string bytes;
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

// The casts to unsigned char keep bytes from 0x80 up from being sign-extended: FC 00 must become
// U+00FC. An odd last byte is ignored.
std::wstring FromLittleEndian(const std::string& bytes) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// Every field is padded with zeros, so all stamps have 22 characters and comparing them as texts
// orders them by time.
std::wstring LocalTimeStamp() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t stamp[32];
    swprintf(stamp, 32, L"[%04d-%02d-%02d %02d:%02d:%02d] ", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return stamp;
}

// The trace path is remembered for the whole process once it has been read. Without the reset each
// test would go on with the path, or the absence of one, that an earlier test found.
struct TraceTest : testing::Test {
    void SetUp() override {
        Clean();
        trace_testing::ResetTraceSettings();
    }
    void TearDown() override {
        Clean();
        trace_testing::ResetTraceSettings();
    }
    void Clean() {
        KeyOwner key;
        // Opens the machine key without creating it, so cleaning up leaves no trace on a machine
        // that never had it.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, 0, KEY_WRITE, &key.handle) == ERROR_SUCCESS)
            RegDeleteValueW(key.handle, L"FHManagerTrace");
        DeleteFileW(path.c_str());
        DeleteFileW(otherPath.c_str());
    }
    // Writes below HKEY_LOCAL_MACHINE, so the trace tests need the rights for that.
    void SetTracePath(const StoredValue& value) {
        WriteValue(HKEY_LOCAL_MACHINE, kVelmoraMachineKey, L"FHManagerTrace", value);
    }

    const std::wstring path = TempFolder() + L"velmora_trace.log";
    const std::wstring otherPath = TempFolder() + L"velmora_trace_other.log";
};

TEST_F(TraceTest, ALineIsTimeStampProgramMessageInUtf16WithoutByteOrderMark) {
    SetTracePath(Text(path));
    // The clock may move on to the next second during the call, so the line's stamp is checked
    // against a range and not against one value.
    const std::wstring before = LocalTimeStamp();
    TraceLine(L"Creating FH Instance");
    const std::wstring after = LocalTimeStamp();

    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 2u) << "bytes: " << bytes.size();
    // The length is given because the literal contains a null; without it the string would end
    // after the bracket.
    EXPECT_EQ(std::string("[\0", 2), bytes.substr(0, 2)) << "no byte-order mark";
    ASSERT_EQ(0u, bytes.size() % 2);
    const std::wstring line = FromLittleEndian(bytes);
    const std::wstring stamp = line.substr(0, before.size());
    const std::wregex shape(L"\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] ");
    EXPECT_TRUE(std::regex_match(stamp, shape)) << Narrow(line);
    EXPECT_TRUE(before <= stamp && stamp <= after)
        << Narrow(stamp) << " is not between " << Narrow(before) << " and " << Narrow(after);

    // The program name is that of this test executable, so renaming the test target changes the
    // expected line. The message ends with a tab and a bare line feed.
    const std::string expected = LittleEndian(stamp + L"velmora_overrides_tests.exe\tCreating FH Instance\t\n");
    EXPECT_EQ(expected, bytes) << "line: " << Narrow(line);
}

TEST_F(TraceTest, LinesAreAppendedWithTheArgumentsFormattedIn) {
    SetTracePath(Text(path));
    // REGDB_E_CLASSNOTREG is 0x80040154, which prints as -2147221164 through the signed %ld.
    TraceLine(L"mlFHVersion : %ld && hRes : %ld", 2024L, static_cast<long>(REGDB_E_CLASSNOTREG));
    TraceLine(L"Using moniker %s", L"Fernhold_PID_42");
    // A text with format characters and units beyond ASCII goes in through %s unchanged.
    TraceLine(L"Execute macro from location %s", L"C:\\Temp\\100%d \u00fcber \U0001F600.fhb");

    const std::wstring text = FromLittleEndian(ReadBytes(path));
    std::vector<std::wstring> messages;
    std::size_t start = 0;
    // Each pass handles one line and moves start past its line feed. Text after the last line feed
    // is not collected but leaves start short of the size, which the check below notices.
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        const std::wstring line = text.substr(start, end - start);
        // The first tab ends time stamp and program name, which vary. The tab after the message
        // stays in the collected text.
        const std::size_t first = line.find(L'\t');
        messages.push_back(first == std::wstring::npos ? line : line.substr(first + 1));
    }
    EXPECT_EQ(text.size(), start) << "the file ends with a line feed";
    const std::vector<std::wstring> expected = {
        L"mlFHVersion : 2024 && hRes : -2147221164\t",
        L"Using moniker Fernhold_PID_42\t",
        L"Execute macro from location C:\\Temp\\100%d \u00fcber \U0001F600.fhb\t",
    };
    // Has to stop the test, since the loop below indexes both vectors with the same number.
    ASSERT_EQ(expected.size(), messages.size()) << Narrow(text);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Narrow(expected[i]), Narrow(messages[i]));
}

TEST_F(TraceTest, NoTraceWithoutAPath) {
    const std::optional<StoredValue> settings[] = {std::nullopt, Text(L"")};
    for (const std::optional<StoredValue>& setting : settings) {
        // Needed again for the second setting, because the first pass already made the process
        // remember that there is no path.
        trace_testing::ResetTraceSettings();
        if (setting) SetTracePath(*setting);
        TraceLine(L"Creating FH Instance");
        EXPECT_TRUE(GetTracePath().IsEmpty()) << Narrow(GetTracePath().GetString());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()))
            << (setting ? "empty setting" : "no setting");
    }
}

TEST_F(TraceTest, ThePathIsExpandedAndKeptForTheProcess) {
    // The folder already ends with a backslash, which is why the setting below has none between
    // the variable and the file name.
    SetEnvironmentVariableW(L"VELMORA_TRACE_FOLDER", TempFolder().c_str());
    SetTracePath(Text(L"%VELMORA_TRACE_FOLDER%velmora_trace.log", REG_EXPAND_SZ));
    TraceLine(L"first");
    EXPECT_EQ(Narrow(path), Narrow(GetTracePath().GetString()));

    // Changing the setting takes effect with the next process only.
    SetTracePath(Text(otherPath));
    // The path was fixed by the first line, so this one goes to the old file although the setting
    // now names the other.
    TraceLine(L"second");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(otherPath.c_str()));
    const std::wstring lines = FromLittleEndian(ReadBytes(path));
    EXPECT_NE(std::wstring::npos, lines.find(L"\tfirst\t\n")) << Narrow(lines);
    EXPECT_NE(std::wstring::npos, lines.find(L"\tsecond\t\n")) << Narrow(lines);

    // Stands for the start of a new process: the next line reads the setting afresh and goes to
    // the other file.
    trace_testing::ResetTraceSettings();
    TraceLine(L"third");
    EXPECT_NE(std::wstring::npos, FromLittleEndian(ReadBytes(otherPath)).find(L"\tthird\t\n"));
}

TEST_F(TraceTest, ALineIsLostWhileAnotherWriterHoldsTheFile) {
    SetTracePath(Text(path));
    {
        // _SH_DENYWR refuses write access to everyone else while the file is open. The unique_ptr
        // closes it at the end of the block, so the next line can be written again.
        std::unique_ptr<FILE, int (*)(FILE*)> other(_wfsopen(path.c_str(), L"ab", _SH_DENYWR), fclose);
        ASSERT_TRUE(other) << "errno " << errno;
        // The line is dropped, neither waited for nor written later, so a blocked trace file does
        // not hold up the run.
        TraceLine(L"lost");
    }
    TraceLine(L"written");
    const std::wstring lines = FromLittleEndian(ReadBytes(path));
    EXPECT_EQ(std::wstring::npos, lines.find(L"lost")) << Narrow(lines);
    EXPECT_NE(std::wstring::npos, lines.find(L"\twritten\t\n")) << Narrow(lines);
}

// A line is lost when the file is held by another writer, so two threads that each opened it on
// their own could cost each other lines. The test demands that they take turns within the process.
TEST_F(TraceTest, TwoThreadsOfTheProcessLoseNoLine) {
    SetTracePath(Text(path));
    constexpr int kLines = 50;
    auto writer = [](const wchar_t* name) {
        for (int i = 0; i < kLines; ++i) TraceLine(L"%s %d", name, i);
    };
    std::thread run(writer, L"run"), watchdog(writer, L"watchdog");
    // Both threads must have finished before the file is read, or lines still to come would be
    // missing from the count.
    run.join();
    watchdog.join();

    const std::wstring lines = FromLittleEndian(ReadBytes(path));
    std::size_t count = 0;
    // The comparison adds 1 for each line feed. Only the number is checked, 2 * 50 = 100, since
    // the order in which the threads interleave is open.
    for (wchar_t unit : lines) count += unit == L'\n';
    EXPECT_EQ(2u * kLines, count);
}

}  // namespace
