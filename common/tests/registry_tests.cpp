// Registry's typed value helpers against values stored with every shape the registry allows:
// wrong sizes, wrong types, missing terminators, expandable texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ClientKeys.h"
#include "Registry.h"

namespace {

// Put into output variables before a call, so a test can tell that a failed read left them alone.
const DWORD kUntouched = 0xDEADBEEF;

// The count covers any zero characters the test wants stored, so the caller decides about
// termination: Bytes(L"hello", 6) gives 12 bytes with the zero, Bytes(L"hello", 5) gives 10
// without it. It must not exceed the literal's length plus its own terminator.
std::vector<BYTE> Bytes(const wchar_t* text, size_t characters) {
    const BYTE* begin = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(begin, begin + characters * sizeof(wchar_t));
}

// The brackets keep an empty list apart from a list holding one empty text: the first gives "",
// the second "[]".
std::wstring Joined(const CStringList& list) {
    std::wstring joined;
    // GetNext returns the current text and moves position on; position becomes null after the last
    // one.
    for (POSITION position = list.GetHeadPosition(); position;) {
        joined += L"[" + std::wstring(list.GetNext(position).GetString()) + L"]";
    }
    return joined;
}

struct RegistryTest : ::testing::Test {
    Registry key;

    void SetUp() override {
        // Clears whatever an interrupted earlier run may have left, so each test starts from an
        // empty key.
        client_keys::DeleteAll();
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, client_keys::KeyPath(L"RegistryTests").c_str(),
                             KEY_READ | KEY_WRITE, true))
            << "last error " << key.LastError();
    }
    // The fixture's handle is still open here; Windows allows a key to be deleted while handles to
    // it exist.
    void TearDown() override { client_keys::DeleteAll(); }

    // Calls the Windows API directly instead of Registry's setters, because those could not
    // produce the malformed sizes and types the tests need. A failed assertion here returns from
    // this helper, not from the calling test.
    void Store(const wchar_t* name, DWORD type, const std::vector<BYTE>& data) {
        const LONG result =
            RegSetValueExW(key.Key(), name, 0, type, data.data(), static_cast<DWORD>(data.size()));
        ASSERT_EQ(ERROR_SUCCESS, result) << "storing " << name;
    }

    // The value's type and size as the registry reports them.
    std::pair<DWORD, DWORD> TypeAndSize(const wchar_t* name) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        // With a null data pointer the call reports just the type and the size in bytes.
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key.Key(), name, nullptr, &type, nullptr, &size));
        return {type, size};
    }
};

TEST_F(RegistryTest, OpenFailsOnAMissingKeyUnlessAskedToCreateIt) {
    Registry other;
    const std::wstring path = client_keys::KeyPath(L"RegistryTests\\New");
    // The parent key exists from SetUp, so the failure comes from the missing last part of the
    // path and must leave no handle behind.
    EXPECT_FALSE(other.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ, false));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, other.LastError());
    EXPECT_EQ(nullptr, other.Key());

    EXPECT_TRUE(other.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ | KEY_WRITE, true))
        << "last error " << other.LastError();
    EXPECT_TRUE(other.SetString(L"v", L"x")) << "last error " << other.LastError();
    // Reopening the same key read-only closes the writable handle first.
    EXPECT_TRUE(other.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ, false));
    // Had the earlier writable handle survived the second Open, this write would succeed.
    EXPECT_FALSE(other.SetString(L"v", L"y"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, other.LastError());
}

TEST_F(RegistryTest, KeyOpenedByTheCallerIsUsedAndClosed) {
    Registry opened;
    // Put supplies the place for the handle, so a key opened with the plain Windows call ends up
    // in the Registry object.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, client_keys::KeyPath(L"RegistryTests").c_str(),
                                           0, KEY_READ | KEY_WRITE, opened.Put()));
    EXPECT_TRUE(opened.SetString(L"v", L"x")) << "last error " << opened.LastError();
    CString text;
    // Reads through the fixture's own handle, which shows that the value reached the key itself.
    EXPECT_TRUE(key.GetString(L"v", text));
    EXPECT_STREQ(L"x", text);
}

TEST_F(RegistryTest, WithoutAKeyEveryOperationFailsWithInvalidHandle) {
    // Never opened, so it has no key handle; getters and setters alike must report that instead of
    // reaching the registry.
    Registry closed;
    CString text;
    DWORD number = 0;
    CStringList list;
    EXPECT_FALSE(closed.GetString(L"v", text));
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.LastError());
    EXPECT_FALSE(closed.GetDWORD(L"v", number));
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.LastError());
    EXPECT_FALSE(closed.SetStringList(L"v", list));
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.LastError());
    EXPECT_FALSE(closed.SetString(L"v", L"x"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, closed.LastError());
}

TEST_F(RegistryTest, GetDwordAcceptsOnlyFourByteNumbers) {
    // Type and size must both fit: eight bytes of REG_DWORD fail on size, four bytes of REG_BINARY
    // fail on type. The bytes 4, 3, 2, 1 read little-endian give 4 + 3*256 + 2*65536 + 1*16777216
    // = 0x01020304, while 0, 0, 1, 2 read big-endian give 1*256 + 2 = 258.
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool ok;
        DWORD value;
    } cases[] = {
        {"little-endian dword", REG_DWORD, {4, 3, 2, 1}, true, 0x01020304},
        {"big-endian 00 00 01 02", REG_DWORD_BIG_ENDIAN, {0, 0, 1, 2}, true, 258},
        {"big-endian 01 02 03 04", REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}, true, 0x01020304},
        {"dword of 8 bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false, kUntouched},
        {"dword of 2 bytes", REG_DWORD, {1, 0}, false, kUntouched},
        {"text of 4 bytes", REG_SZ, {'a', 0, 0, 0}, false, kUntouched},
        {"text of 6 bytes", REG_SZ, {'a', 0, 'b', 0, 0, 0}, false, kUntouched},
        {"binary of 4 bytes", REG_BINARY, {1, 2, 3, 4}, false, kUntouched},
    };
    for (const Case& c : cases) {
        Store(L"n", c.type, c.data);
        // Set again in each round, so a number from the previous row cannot pass for this row's
        // result.
        DWORD value = kUntouched;
        EXPECT_EQ(c.ok, key.GetDWORD(L"n", value)) << c.what << ", last error " << key.LastError();
        EXPECT_EQ(c.value, value) << c.what;
        // A value of the wrong shape is no registry failure.
        EXPECT_EQ(ERROR_SUCCESS, key.LastError()) << c.what;
    }

    // A missing value does set an error, unlike a wrong shape, so callers can tell the two
    // failures apart through LastError.
    DWORD value = kUntouched;
    EXPECT_FALSE(key.GetDWORD(L"missing", value));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.LastError());
    EXPECT_EQ(kUntouched, value);
}

TEST_F(RegistryTest, GetStringReadsPlainAndExpandableTexts) {
    // Changes the environment of this process alone. Expansion is pure text replacement, so the
    // folder need not exist.
    ASSERT_TRUE(SetEnvironmentVariableW(L"REGISTRY_TEST_DIR", L"C:\\here"));
    // Character counts include the terminator where one is stored: %REGISTRY_TEST_DIR% has 19
    // characters, so 20 stores it terminated and 19 without its zero. Expansion depends on the
    // type, as the same text stays literal under REG_SZ.
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool ok;
        const wchar_t* text;
    } cases[] = {
        {"terminated text", REG_SZ, Bytes(L"hello", 6), true, L"hello"},
        {"text without its zero", REG_SZ, Bytes(L"hello", 5), true, L"hello"},
        {"empty value", REG_SZ, {}, true, L""},
        {"plain text keeps percent signs", REG_SZ, Bytes(L"%REGISTRY_TEST_DIR%", 20), true,
         L"%REGISTRY_TEST_DIR%"},
        {"expandable text", REG_EXPAND_SZ, Bytes(L"%REGISTRY_TEST_DIR%\\sub", 24), true, L"C:\\here\\sub"},
        {"expandable text without its zero", REG_EXPAND_SZ, Bytes(L"%REGISTRY_TEST_DIR%", 19), true,
         L"C:\\here"},
        {"unknown variable stays", REG_EXPAND_SZ, Bytes(L"%REGISTRY_TEST_NONE%", 21), true,
         L"%REGISTRY_TEST_NONE%"},
        {"number", REG_DWORD, {1, 0, 0, 0}, false, L"untouched"},
        {"string list", REG_MULTI_SZ, Bytes(L"a\0\0", 3), false, L"untouched"},
    };
    for (const Case& c : cases) {
        Store(L"s", c.type, c.data);
        // Refused types must leave this text in place, while an empty value must replace it with
        // "".
        CString text(L"untouched");
        EXPECT_EQ(c.ok, key.GetString(L"s", text)) << c.what << ", last error " << key.LastError();
        EXPECT_STREQ(c.text, text) << c.what;
        EXPECT_EQ(ERROR_SUCCESS, key.LastError()) << c.what;
    }
    // A null value removes the variable, so later tests do not see it.
    SetEnvironmentVariableW(L"REGISTRY_TEST_DIR", nullptr);

    CString text;
    EXPECT_FALSE(key.GetString(L"missing", text));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.LastError());
}

TEST_F(RegistryTest, GetStringListSplitsTheStoredTexts) {
    // A missing terminator closes the last text at the end of the data: a, 0, b, c gives [a][bc].
    // An odd last byte counts as the low half of a character, so the bytes 'a', 0, 'b' give [ab].
    // After a text, an empty one ends the list and what follows is dropped, yet two zero
    // characters alone give one empty text.
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool ok;
        const wchar_t* joined;
    } cases[] = {
        {"2 bytes", REG_MULTI_SZ, Bytes(L"", 1), true, L""},
        {"4 zero bytes", REG_MULTI_SZ, Bytes(L"\0", 2), true, L"[]"},
        {"two texts", REG_MULTI_SZ, Bytes(L"a\0b\0", 5), true, L"[a][b]"},
        {"without the final zeros", REG_MULTI_SZ, Bytes(L"a\0bc", 4), true, L"[a][bc]"},
        {"an empty text ends the list", REG_MULTI_SZ, Bytes(L"a\0\0b\0", 6), true, L"[a]"},
        {"odd size", REG_MULTI_SZ, {'a', 0, 'b'}, true, L"[ab]"},
        {"plain text", REG_SZ, Bytes(L"a", 2), false, L""},
    };
    for (const Case& c : cases) {
        Store(L"m", c.type, c.data);
        CStringList list;
        // Shows that the list is emptied before filling, and also when the read fails.
        list.AddTail(L"stale");
        EXPECT_EQ(c.ok, key.GetStringList(L"m", list)) << c.what << ", last error " << key.LastError();
        EXPECT_EQ(c.joined, Joined(list)) << c.what;
    }

    CStringList list;
    list.AddTail(L"stale");
    EXPECT_FALSE(key.GetStringList(L"missing", list));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.LastError());
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(RegistryTest, SetStringListWritesEachTextAndAClosingZero) {
    // Sizes are in bytes: a, 0, b, 0 and the closing 0 make 5 characters or 10 bytes. An empty
    // list is the closing zero alone, 2 bytes, and the 9 characters of "long text" plus two zeros
    // make 22.
    struct Case {
        std::vector<const wchar_t*> texts;
        DWORD size;
        const wchar_t* joined;
    } cases[] = {
        {{L"a", L"b"}, 10, L"[a][b]"},
        {{}, 2, L""},
        {{L"long text"}, 22, L"[long text]"},
    };
    for (const Case& c : cases) {
        CStringList texts;
        for (const wchar_t* text : c.texts) texts.AddTail(text);
        ASSERT_TRUE(key.SetStringList(L"m", texts)) << "last error " << key.LastError();
        // Checks the stored size separately, because GetStringList also accepts data without the
        // final zeros and would hide their absence.
        EXPECT_EQ(std::make_pair(DWORD(REG_MULTI_SZ), c.size), TypeAndSize(L"m")) << c.joined;
        CStringList read;
        EXPECT_TRUE(key.GetStringList(L"m", read));
        EXPECT_EQ(c.joined, Joined(read));
    }
}

TEST_F(RegistryTest, SetStringWritesTheTextWithItsZero) {
    ASSERT_TRUE(key.SetString(L"s", L"text")) << "last error " << key.LastError();
    // Four characters and the zero make 5 * 2 = 10 bytes; the empty text below still stores its
    // zero, 2 bytes.
    EXPECT_EQ(std::make_pair(DWORD(REG_SZ), DWORD(10)), TypeAndSize(L"s"));
    ASSERT_TRUE(key.SetString(L"empty", L""));
    EXPECT_EQ(std::make_pair(DWORD(REG_SZ), DWORD(2)), TypeAndSize(L"empty"));
    CString text;
    EXPECT_TRUE(key.GetString(L"s", text));
    EXPECT_STREQ(L"text", text);
}

}  // namespace
