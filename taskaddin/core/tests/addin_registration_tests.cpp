// Registration of Velmora.dll as the vault client's installer does it (regsvr32), read back
// from HKEY_CLASSES_ROOT, and creation through COM afterwards.
#include <gtest/gtest.h>

#include "ServerRegistration.h"
#include "test_support.h"
#include "Velmora.h"

namespace velmoratest {
namespace {

const std::wstring kClsid = L"{95FBE25D-9938-4595-93DF-CF58ED799C86}";
// Built from kClsid, which has to be defined above it: namespace-scope strings of one file are
// initialised in the order they are written.
const std::wstring kClassKey = L"CLSID\\" + kClsid;
// The class key names this id and kLibId as plain values only; neither may have a key of its own
// under AppID or TypeLib.
const std::wstring kAppId = L"{A2E5D756-9B65-4668-9BAF-C5DFE36E20FA}";
const std::wstring kLibId = L"{50B12A5B-7097-4657-904F-0E6329A89657}";

// regsvr32's exit code, or a large number when it could not be run.
DWORD RunRegsvr32(const std::wstring& switches) {
    DWORD code = 0;
    const HRESULT hr = standin::RunRegsvr32(switches, VelmoraPath(), &code);
    // The sum is at least 0x10000, so a failed launch can't pass for exit code 0. E_ACCESSDENIED
    // (0x80070005), for example, keeps its low 16 bits and comes back as 0x10005.
    return FAILED(hr) ? 0x10000 + HRESULT_CODE(hr) : code;
}

bool SamePath(const std::wstring& left, const std::wstring& right) {
    // Length -1 means null-terminated and TRUE ignores case. A failed comparison returns 0, not
    // CSTR_EQUAL, and so counts as different. The text alone is compared: a short 8.3 form of the
    // same path does not match.
    return CompareStringOrdinal(left.c_str(), -1, right.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Each test starts and ends unregistered, also when an ASSERT leaves it early. The exit codes are
// ignored here because there may be nothing to remove. Running these tests therefore leaves the
// machine without a registration of the DLL.
class Registration : public testing::Test {
  protected:
    void SetUp() override { RunRegsvr32(L"/u /s"); }
    void TearDown() override { RunRegsvr32(L"/u /s"); }
};

TEST_F(Registration, RegsvrWritesExactlyTheClassKeys) {
    DWORD code = RunRegsvr32(L"/s");
    ASSERT_EQ(0u, code) << "regsvr32 /s exit code " << std::hex << code;

    struct Value {
        std::wstring key;
        // Null stands for the key's default value.
        const wchar_t* name;
        std::wstring text;
    };
    const Value values[] = {
        {L"Velmora.Velmora.1", nullptr, L"Velmora Class"},
        {L"Velmora.Velmora.1\\CLSID", nullptr, kClsid},
        {L"Velmora.Velmora", nullptr, L"Velmora Class"},
        {L"Velmora.Velmora\\CLSID", nullptr, kClsid},
        {L"Velmora.Velmora\\CurVer", nullptr, L"Velmora.Velmora.1"},
        {kClassKey, nullptr, L"Velmora Class"},
        {kClassKey, L"AppID", kAppId},
        {kClassKey, L"TypeLib", kLibId},
        {kClassKey + L"\\ProgID", nullptr, L"Velmora.Velmora.1"},
        {kClassKey + L"\\VersionIndependentProgID", nullptr, L"Velmora.Velmora"},
        {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Both"},
    };
    for (const Value& v : values)
        EXPECT_EQ(v.text, ReadText(HKEY_CLASSES_ROOT, v.key, v.name))
            << Narrow(v.key) << " value " << (v.name ? Narrow(v.name) : "(default)");

    std::wstring server = ReadText(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", nullptr);
    EXPECT_TRUE(SamePath(VelmoraPath(), server)) << "InprocServer32 is " << Narrow(server);

    // Nothing beyond the table: subkeys and values (the default included) of every key.
    struct Shape {
        std::wstring key;
        DWORD subkeys;
        DWORD values;
    };
    // A key or value added to the registration needs its own row and a higher count at its parent.
    // The class key has 4 subkeys (ProgID, VersionIndependentProgID, Programmable, InprocServer32)
    // and 3 values (default, AppID, TypeLib).
    const Shape shapes[] = {
        {L"Velmora.Velmora.1", 1, 1},
        {L"Velmora.Velmora.1\\CLSID", 0, 1},
        {L"Velmora.Velmora", 2, 1},
        {L"Velmora.Velmora\\CLSID", 0, 1},
        {L"Velmora.Velmora\\CurVer", 0, 1},
        {kClassKey, 4, 3},
        {kClassKey + L"\\ProgID", 0, 1},
        {kClassKey + L"\\VersionIndependentProgID", 0, 1},
        {kClassKey + L"\\Programmable", 0, 0},
        {kClassKey + L"\\InprocServer32", 0, 2},
    };
    for (const Shape& s : shapes) {
        // Existence is checked separately because Programmable is expected with 0 subkeys and 0
        // values, which counts alone need not tell from an absent key.
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, s.key)) << Narrow(s.key) << " is missing";
        auto [subkeys, valueCount] = KeyShape(HKEY_CLASSES_ROOT, s.key);
        EXPECT_EQ(s.subkeys, subkeys) << Narrow(s.key) << " subkeys";
        EXPECT_EQ(s.values, valueCount) << Narrow(s.key) << " values";
    }

    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"AppID\\" + kAppId)) << "an AppID key was written";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"AppID\\Velmora.dll")) << "an AppID key was written";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"TypeLib\\" + kLibId)) << "the type library was registered";
}

TEST_F(Registration, UnregistrationRemovesTheKeysAndKeepsClsid) {
    ASSERT_EQ(0u, RunRegsvr32(L"/s"));
    DWORD code = RunRegsvr32(L"/u /s");
    ASSERT_EQ(0u, code) << "regsvr32 /u /s exit code " << std::hex << code;
    for (const std::wstring& key :
         {std::wstring(L"Velmora.Velmora.1"), std::wstring(L"Velmora.Velmora"), kClassKey})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << Narrow(key) << " is still there";
    // CLSID is the parent shared by every COM class on the machine, so removal has to stop at the
    // class's own key.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
}

TEST_F(Registration, CreatesByClassIdAndByProgId) {
    ASSERT_EQ(0u, RunRegsvr32(L"/s"));
    for (const wchar_t* progId : {L"Velmora.Velmora", L"Velmora.Velmora.1"}) {
        CLSID clsid = CLSID_NULL;
        HRESULT hr = CLSIDFromProgID(progId, &clsid);
        EXPECT_EQ(S_OK, hr) << Narrow(progId) << ": " << std::hex << hr;
        EXPECT_TRUE(IsEqualCLSID(CLSID_Velmora, clsid)) << Narrow(progId);
    }
    ComPtr<IVdxAddIn5> addIn;
    // COM loads the DLL into this process from the registered InprocServer32 path, so this also
    // proves that the path works.
    HRESULT hr = CoCreateInstance(CLSID_Velmora, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IVdxAddIn5),
                                  reinterpret_cast<void**>(&addIn));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    auto [cmdMgr, cmdMgrRef] = MakeFake<FakeCmdMgr, IVdxCmdMgr>();
    // Zeroed so that the strings can be freed below even if the call fails; SysFreeString accepts
    // null.
    VdxAddInInfo info{};
    EXPECT_EQ(S_OK, addIn->DescribeAndRegister(&info, nullptr, cmdMgrRef));
    EXPECT_EQ(6u, cmdMgr->hooks.size());
    SysFreeString(info.name);
    SysFreeString(info.company);
    SysFreeString(info.description);
}

TEST_F(Registration, RegistrationRestoresTheCallersThreadLocale) {
    // The entry points are called in this process because a thread's locale could not be observed
    // through regsvr32, which runs as another process.
    HMODULE module = LoadLibraryW(VelmoraPath().c_str());
    ASSERT_NE(nullptr, module) << "error " << GetLastError();
    using ServerEntry = HRESULT STDAPICALLTYPE();
    const char* entries[] = {"DllRegisterServer", "DllUnregisterServer"};
    const LCID callerLocale = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    for (const char* entry : entries) {
        auto* function =
            reinterpret_cast<ServerEntry*>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
        ASSERT_NE(nullptr, function) << entry;
        // Set anew for each entry point, so the second result does not depend on what the first
        // call left.
        SetThreadLocale(callerLocale);
        HRESULT hr = function();
        EXPECT_EQ(S_OK, hr) << entry << ": " << std::hex << hr;
        EXPECT_EQ(callerLocale, GetThreadLocale()) << entry;
    }
    // The test thread goes on to other tests and must not keep the German locale.
    SetThreadLocale(LOCALE_USER_DEFAULT);
    FreeLibrary(module);
}

}  // namespace
}  // namespace velmoratest
