// Registration of Dispatch.dll as the vault client's installer does it (regsvr32), read back
// from HKEY_CLASSES_ROOT, and creation through COM afterwards.
#include <gtest/gtest.h>

#include <utility>

#include "addin_fixture.h"

namespace addintest {
namespace {

// Checks what regsvr32 writes for Dispatch.dll by comparing registry text and key counts with
// fixed tables, and then creates the class through COM. The Registration fixture unregisters the
// DLL before a test and registers it again afterwards, so a test that needs the keys calls
// RunRegsvr32 itself first. The helpers turn a missing key into a plain value, so that a failed
// read shows up as a mismatch. Unloading asks the DLL in this process whether it may go.
const std::wstring kClsid = L"{F8C55955-6762-4156-8DEB-EC812CFE66AA}";
const std::wstring kClassKey = L"CLSID\\" + kClsid;
const std::wstring kLibId = L"{598D74F3-9DCC-4041-8766-CD6B6F8B8943}";

// Closes the key on each way out of a helper. Copying is deleted because two owners would close
// one handle twice.
struct KeyOwner {
    HKEY handle = nullptr;
    KeyOwner() = default;
    KeyOwner(const KeyOwner&) = delete;
    KeyOwner& operator=(const KeyOwner&) = delete;
    ~KeyOwner() {
        if (handle) RegCloseKey(handle);
    }
};

// Any failure to open counts as absent, a refused access too.
bool KeyExists(const std::wstring& path) {
    KeyOwner key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key.handle) == ERROR_SUCCESS;
}

// A REG_SZ value, or "<missing>" / "<type n>".
std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
    wchar_t buffer[2048] = {};
    // One character is held back from the size, so the zeroed buffer stays terminated whatever the
    // value holds.
    DWORD type = 0, size = sizeof(buffer) - sizeof(wchar_t);
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ value as it is, so it is reported as "<type 2>" instead
    // of passing for plain text. A null name reads the default value. Data too long for the buffer
    // also comes back as "<missing>".
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, buffer,
                     &size) != ERROR_SUCCESS)
        return L"<missing>";
    if (type != REG_SZ) return L"<type " + std::to_wstring(type) + L">";
    return buffer;
}

// Subkeys and values (the default value included) of a key.
std::pair<DWORD, DWORD> KeyShape(const std::wstring& path) {
    KeyOwner key;
    // A key that cannot be opened gives {0, 0}, which matches none of the expected shapes, as each
    // has at least one value.
    DWORD subkeys = 0, values = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key.handle) == ERROR_SUCCESS)
        RegQueryInfoKeyW(key.handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr);
    return {subkeys, values};
}

// Every test leaves the DLL registered, as the program's environment expects.
class Registration : public testing::Test {
  protected:
    void SetUp() override { RunRegsvr32(L"/u /s"); }
    // Google Test runs this after a failed ASSERT too, so a test that stops early still restores
    // the registration.
    void TearDown() override { RunRegsvr32(L"/s"); }
};

TEST_F(Registration, RegsvrWritesExactlyTheClassKeys) {
    DWORD code = RunRegsvr32(L"/s");
    ASSERT_EQ(0u, code) << "regsvr32 /s exit code " << std::hex << code;

    struct Value {
        std::wstring key;
        const wchar_t* name;
        std::wstring text;
    };
    const Value values[] = {
        {L"Omvar.OmvarAddIn.1", nullptr, L"OmvarAddIn Class"},
        {L"Omvar.OmvarAddIn.1\\CLSID", nullptr, kClsid},
        {L"Omvar.OmvarAddIn", nullptr, L"OmvarAddIn Class"},
        {L"Omvar.OmvarAddIn\\CLSID", nullptr, kClsid},
        {L"Omvar.OmvarAddIn\\CurVer", nullptr, L"Omvar.OmvarAddIn.1"},
        {kClassKey, nullptr, L"OmvarAddIn Class"},
        {kClassKey + L"\\ProgID", nullptr, L"Omvar.OmvarAddIn.1"},
        {kClassKey + L"\\VersionIndependentProgID", nullptr, L"Omvar.OmvarAddIn"},
        {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Both"},
        {kClassKey + L"\\TypeLib", nullptr, kLibId},
    };
    for (const Value& v : values)
        EXPECT_EQ(v.text, ReadText(v.key, v.name))
            << Narrow(v.key) << " value " << (v.name ? Narrow(v.name) : "(default)");

    std::wstring server = ReadText(kClassKey + L"\\InprocServer32", nullptr);
    EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinal(DispatchPath().c_str(), -1, server.c_str(), -1, TRUE))
        << "InprocServer32 is " << Narrow(server);

    // Nothing beyond the table: no AppID, no further values or subkeys.
    const std::tuple<std::wstring, DWORD, DWORD> shapes[] = {
        {L"Omvar.OmvarAddIn.1", 1, 1},           {L"Omvar.OmvarAddIn", 2, 1},      {kClassKey, 4, 1},
        {kClassKey + L"\\InprocServer32", 0, 2}, {kClassKey + L"\\TypeLib", 0, 1},
    };
    // The four subkeys of the class key are the ones read above: ProgID, VersionIndependentProgID,
    // InprocServer32 and TypeLib. InprocServer32 has two values, the default path and
    // ThreadingModel.
    for (const auto& [key, subkeys, values] : shapes) {
        auto [foundSubkeys, foundValues] = KeyShape(key);
        EXPECT_EQ(subkeys, foundSubkeys) << Narrow(key) << " subkeys";
        EXPECT_EQ(values, foundValues) << Narrow(key) << " values";
    }
    EXPECT_FALSE(KeyExists(L"TypeLib\\" + kLibId)) << "the type library was registered";
}

TEST_F(Registration, UnregistrationRemovesTheKeysAndKeepsClsid) {
    ASSERT_EQ(0u, RunRegsvr32(L"/s"));
    DWORD code = RunRegsvr32(L"/u /s");
    ASSERT_EQ(0u, code) << "regsvr32 /u /s exit code " << std::hex << code;
    for (const std::wstring& key :
         {std::wstring(L"Omvar.OmvarAddIn.1"), std::wstring(L"Omvar.OmvarAddIn"), kClassKey})
        EXPECT_FALSE(KeyExists(key)) << Narrow(key) << " is still there";
    // CLSID is the parent of all registered COM classes, so the removal has to stop at this
    // class's own key.
    EXPECT_TRUE(KeyExists(L"CLSID"));
}

TEST_F(Registration, CreatesByClassIdAndByProgIdAsTheHostInterface) {
    ASSERT_EQ(0u, RunRegsvr32(L"/s"));
    for (const wchar_t* progId : {L"Omvar.OmvarAddIn", L"Omvar.OmvarAddIn.1"}) {
        CLSID clsid = CLSID_NULL;
        HRESULT hr = CLSIDFromProgID(progId, &clsid);
        EXPECT_EQ(S_OK, hr) << Narrow(progId) << ": " << std::hex << hr;
        EXPECT_TRUE(IsEqualCLSID(CLSID_OmvarAddIn, clsid)) << Narrow(progId);
    }
    ComPtr<IVdxAddIn5> addIn;
    HRESULT hr = CoCreateInstance(CLSID_OmvarAddIn, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IVdxAddIn5),
                                  reinterpret_cast<void**>(&addIn));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ComPtr<IOmvarAddIn> own;
    hr = addIn->QueryInterface(__uuidof(IOmvarAddIn), reinterpret_cast<void**>(&own));
    EXPECT_EQ(S_OK, hr) << "IOmvarAddIn: " << std::hex << hr;
}

TEST_F(Registration, TheTypeLibraryNamesItsOwnLibraryId) {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads without registering, which would write the TypeLib key that the first
    // test forbids.
    HRESULT hr = LoadTypeLibEx(DispatchPath().c_str(), REGKIND_NONE, &library);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(LIBID_OMVARLib, attributes->guid)) << "the type library's id is written wrong";
    // The attributes belong to the library and go back through it. The check above is an EXPECT,
    // so this line is reached after a mismatch too.
    library->ReleaseTLibAttr(attributes);
}

class Unloading : public AddInTest {};

TEST_F(Unloading, TheDllMayUnloadOnlyWhileNoObjectLives) {
    // GetModuleHandleW adds no reference, so the lookup does not itself keep the DLL loaded and
    // there is nothing to free.
    HMODULE module = GetModuleHandleW(DispatchPath().c_str());
    ASSERT_NE(nullptr, module) << "Dispatch.dll is not loaded";
    using CanUnloadNow = HRESULT STDAPICALLTYPE();
    auto* canUnloadNow =
        reinterpret_cast<CanUnloadNow*>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnloadNow);
    EXPECT_EQ(S_FALSE, canUnloadNow()) << "while an add-in object lives";
    // Drops the fixture's reference. The answer turns to S_OK only if nothing else still holds an
    // object of the DLL.
    addIn_ = nullptr;
    EXPECT_EQ(S_OK, canUnloadNow());
}

}  // namespace
}  // namespace addintest
