// The registry command against the registry of the prefix: what it writes reads back with the
// type and bytes the command chose, and what a variable's value brings in stays in its part of
// the key path. Everything lands under HKEY_CURRENT_USER\Software\DispatchCommandTests (and one
// value directly under HKEY_CURRENT_USER), which the tests remove.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Action.h"
#include "ActionData.h"
#include "MessageBoxes.h"
#include "RegistryCommand.h"
#include "Variable.h"

namespace {

constexpr wchar_t kTestKey[] = L"Software\\DispatchCommandTests";
constexpr wchar_t kRootValue[] = L"DispatchCommandTestsLevel";  // a value directly under the root key

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

UniqueKey OpenKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return UniqueKey(key);
}

// A value as the registry holds it.
struct Stored {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const Stored&) const = default;
};

std::optional<Stored> ReadValue(HKEY root, const std::wstring& path, const wchar_t* name) {
    UniqueKey key = OpenKey(root, path);
    if (!key) return std::nullopt;
    Stored stored;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name, nullptr, &stored.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    stored.data.resize(size);
    if (RegQueryValueExW(key.get(), name, nullptr, nullptr, stored.data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    stored.data.resize(size);
    return stored;
}

Stored Text(const std::wstring& text) {
    Stored stored{REG_SZ, std::vector<BYTE>((text.size() + 1) * sizeof(wchar_t))};
    std::memcpy(stored.data.data(), text.c_str(), stored.data.size());
    return stored;
}

Stored Number(DWORD number) {
    Stored stored{REG_DWORD, std::vector<BYTE>(sizeof number)};
    std::memcpy(stored.data.data(), &number, sizeof number);
    return stored;
}

std::wstring Describe(const std::optional<Stored>& stored) {
    if (!stored) return L"(no value)";
    std::wstring text = L"type " + std::to_wstring(stored->type) + L":";
    for (BYTE b : stored->data) text += L" " + std::to_wstring(b);
    return text;
}

// Every value under the key, deepest keys included, as "subkey>value name" with the subkey
// relative to the key ("" for the key itself), sorted.
void CollectValues(HKEY key, const std::wstring& path, std::vector<std::wstring>* entries) {
    wchar_t name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        entries->push_back(path + L">" + std::wstring(name, length));
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::wstring child(name, length);
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) {
            entries->push_back(path + L"\\" + child + L" (cannot open)");
            continue;
        }
        UniqueKey owner(sub);
        CollectValues(sub, path.empty() ? child : path + L"\\" + child, entries);
    }
}

std::vector<std::wstring> TestKeyValues() {
    std::vector<std::wstring> entries;
    if (UniqueKey key = OpenKey(HKEY_CURRENT_USER, kTestKey)) CollectValues(key.get(), L"", &entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::wstring Printable(const std::wstring& text) {
    std::wstring printable;
    for (wchar_t c : text)
        printable += c == L'\r'   ? std::wstring(L"\\r")
                     : c == L'\n' ? std::wstring(L"\\n")
                                  : std::wstring(1, c);
    return printable;
}

class RegistryCommandRun : public ::testing::Test {
  protected:
    void SetUp() override {
        RemoveWhatTheTestsWrite();
        ASSERT_TRUE(boxes_.Installed());
        files_.Append(L"Bracket.prt", 0, true, 0);  // a current name, but no vault file
        context_.files = &files_;
        context_.ResetPositions();
        context_.action = &action_;
    }
    void TearDown() override {
        RemoveWhatTheTestsWrite();
        EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Summary().c_str();
    }
    static void RemoveWhatTheTestsWrite() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, nullptr, kRootValue);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\DispatchCommandEscape");
    }

    // A run-time variable of the action: its value goes into texts as it is.
    void AddVariable(const wchar_t* name, const std::wstring& value) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(Variable::VarTypeRuntimeVariable);
        variable->SetValue(value.c_str());
        action_.Variables().push_back(std::move(variable));
    }

    bool Run(const std::wstring& keyPath, const std::wstring& value, unsigned type) {
        CmdRegistry command(&action_);
        command.Set(keyPath.c_str(), value.c_str(), type);
        return command.Run(&context_);
    }

    dispatchtest::MessageBoxes boxes_;
    Action action_;
    FileSelection files_;
    ActionData context_;
};

TEST_F(RegistryCommandRun, WritesEachTypeAndReadsBackAsWritten) {
    AddVariable(L"Answer", L"42");
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\DispatchCommandTests";
    struct Case {
        std::wstring keyPath;
        const wchar_t* value;
        unsigned type;
        HKEY root;
        std::wstring subKey;
        const wchar_t* valueName;
        Stored expected;
    };
    const Case cases[] = {
        // Missing keys on the way are created.
        {key + L"\\Deep\\Er\\Level", L"5", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER,
         std::wstring(kTestKey) + L"\\Deep\\Er", L"Level", Number(5)},
        {L"hkey_current_user\\Software\\DispatchCommandTests\\Text", L"abc", CmdRegistry::ValueTypeString,
         HKEY_CURRENT_USER, kTestKey, L"Text", Text(L"abc")},
        {key + L"\\Empty", L"", CmdRegistry::ValueTypeString, HKEY_CURRENT_USER, kTestKey, L"Empty",
         Text(L"")},
        {key + L"\\", L"default", CmdRegistry::ValueTypeString, HKEY_CURRENT_USER, kTestKey, L"",
         Text(L"default")},
        {L"HKEY_CURRENT_USER\\" + std::wstring(kRootValue), L"7", CmdRegistry::ValueTypeDword,
         HKEY_CURRENT_USER, L"", kRootValue, Number(7)},
        {key + L"\\Variable", L"%Answer%", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER, kTestKey,
         L"Variable", Number(42)},
        {key + L"\\Trailing", L"12abc", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER, kTestKey, L"Trailing",
         Number(12)},
        {key + L"\\NoDigits", L"abc", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER, kTestKey, L"NoDigits",
         Number(0)},
        {key + L"\\Negative", L"  -7", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER, kTestKey, L"Negative",
         Number(0xFFFFFFF9)},
        {key + L"\\TooLarge", L"99999999999", CmdRegistry::ValueTypeDword, HKEY_CURRENT_USER, kTestKey,
         L"TooLarge", Number(0x7FFFFFFF)},
        {key + L"\\Unknown", L"%NoSuchVariable%", CmdRegistry::ValueTypeString, HKEY_CURRENT_USER, kTestKey,
         L"Unknown", Text(L"N/A")},
        {key + L"\\%Answer%", L"value of %Answer%", CmdRegistry::ValueTypeString, HKEY_CURRENT_USER, kTestKey,
         L"42", Text(L"value of 42")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Run(c.keyPath, c.value, c.type)) << c.keyPath;
        const std::optional<Stored> stored = ReadValue(c.root, c.subKey, c.valueName);
        EXPECT_TRUE(stored == c.expected) << c.keyPath << " holds " << Describe(stored);
    }
}

TEST_F(RegistryCommandRun, BinaryAndNoTypeWriteNothing) {
    for (unsigned type : {unsigned{CmdRegistry::ValueTypeBinary}, unsigned{CmdRegistry::ValueTypeNone}, 7u}) {
        EXPECT_TRUE(Run(L"HKEY_CURRENT_USER\\Software\\DispatchCommandTests\\Level", L"5", type)) << type;
        EXPECT_FALSE(OpenKey(HKEY_CURRENT_USER, kTestKey)) << "type " << type << " made the key";
    }
}

// A root that is not one of the five in full: false, nothing written, no message.
TEST_F(RegistryCommandRun, AnUnknownRootWritesNothing) {
    AddVariable(L"Hive", L"HKEY_CURRENT_USER");
    const wchar_t* const paths[] = {
        L"HKCU\\Software\\DispatchCommandTests\\Level",
        L"HKEY_CURRENT_USERS\\Software\\DispatchCommandTests\\Level",
        L"DispatchCommandTestsLevel",
        L"",
        // The root is the administrator's: a value cannot name it.
        L"%Hive%\\Software\\DispatchCommandTests\\Level",
    };
    for (const wchar_t* path : paths) {
        EXPECT_FALSE(Run(path, L"5", CmdRegistry::ValueTypeDword)) << path;
        EXPECT_FALSE(OpenKey(HKEY_CURRENT_USER, kTestKey)) << path;
        EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, L"", kRootValue)) << path;
    }
}

// The registry refuses a key name of more than 255 characters: the command still ends with true,
// without a message (TearDown sees no box).
TEST_F(RegistryCommandRun, ARefusedWriteEndsQuietly) {
    const std::wstring path =
        L"HKEY_CURRENT_USER\\Software\\DispatchCommandTests\\" + std::wstring(300, L'k') + L"\\Level";
    EXPECT_TRUE(Run(path, L"5", CmdRegistry::ValueTypeDword));
    EXPECT_TRUE(TestKeyValues().empty());
}

// What a value brings in stays in the part of the key path it was put into: a backslash in the
// value name neither moves the split nor makes a key, in the subkey it only makes keys below the
// administrator's, and "..", "%" and line breaks are taken as they are.
TEST_F(RegistryCommandRun, AValueStaysInsideItsPartOfTheKeyPath) {
    const std::wstring key = L"HKEY_CURRENT_USER\\Software\\DispatchCommandTests";
    struct Case {
        std::wstring value;  // of the variable V
        std::wstring keyPath;
        std::vector<std::wstring> written;  // TestKeyValues() afterwards
    };
    const Case cases[] = {
        {L"Sub\\Level", key + L"\\%V%", {L">Sub\\Level"}},
        {L"..\\DispatchCommandEscape\\Level", key + L"\\%V%", {L">..\\DispatchCommandEscape\\Level"}},
        {L"\\", key + L"\\%V%", {L">\\"}},
        {L"%Other%", key + L"\\%V%", {L">%Other%"}},
        {L"100%", key + L"\\%V%", {L">100%"}},
        {L"Line\r\nBreak", key + L"\\%V%", {L">Line\r\nBreak"}},
        {L"Sub\\Deeper", key + L"\\%V%\\Level", {L"Sub\\Deeper>Level"}},
        {L"..\\DispatchCommandEscape", key + L"\\%V%\\Level", {L"..\\DispatchCommandEscape>Level"}},
        {L"%Other%", key + L"\\%V%\\Level", {L"%Other%>Level"}},
        {L"Line\r\nBreak", key + L"\\%V%\\Level", {L"Line\r\nBreak>Level"}},
    };
    for (const Case& c : cases) {
        action_.Variables().clear();
        AddVariable(L"Other", L"other");
        AddVariable(L"V", c.value);
        EXPECT_TRUE(Run(c.keyPath, L"data", CmdRegistry::ValueTypeString)) << Printable(c.value);
        std::vector<std::wstring> written = TestKeyValues();
        EXPECT_EQ(written, c.written) << "value " << Printable(c.value) << " in " << c.keyPath;
        EXPECT_FALSE(OpenKey(HKEY_CURRENT_USER, L"Software\\DispatchCommandEscape"))
            << "value " << Printable(c.value) << " left the test key";
        RemoveWhatTheTestsWrite();
    }
}

TEST_F(RegistryCommandRun, AValueGoesIntoTheDataAsItIs) {
    const std::wstring hostile = L"..\\a\\b\r\n%Other%";
    AddVariable(L"V", hostile);
    AddVariable(L"Other", L"other");
    EXPECT_TRUE(Run(L"HKEY_CURRENT_USER\\Software\\DispatchCommandTests\\Level", L"%V%",
                    CmdRegistry::ValueTypeString));
    const std::optional<Stored> stored = ReadValue(HKEY_CURRENT_USER, kTestKey, L"Level");
    EXPECT_TRUE(stored == Text(hostile)) << Describe(stored);
}

}  // namespace
