/*
 * Checks how a registry path is split into root, sub key and value name, and what a registry value
 * gives when it is read or expanded. The fixture creates a key under HKEY_CURRENT_USER before each
 * of its tests and deletes it afterwards, so those tests work on the real registry of the user who
 * runs them. The splitting test needs no key.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ActionData.h"
#include "VarHandler.h"

namespace {

// Gives a std::wstring so that EXPECT_EQ compares characters; two plain pointers would be compared
// by address.
std::wstring Str(const CString& text) { return static_cast<const wchar_t*>(text); }

TEST(SplitRegistryPath, TakesTheRootSubKeyAndValueName) {
    struct Case {
        const wchar_t* path;
        bool recognised;
        HKEY root;
        const wchar_t* subKey;
        const wchar_t* valueName;
    };
    // The last backslash separates the value name, so a path that ends in one has an empty name,
    // and a path without one is a value name as a whole. The short root "HKLM" is not recognised,
    // yet its sub key and value name are still expected.
    const Case cases[] = {
        {L"HKEY_LOCAL_MACHINE\\Value", true, HKEY_LOCAL_MACHINE, L"", L"Value"},
        {L"HKEY_CURRENT_USER\\Software\\X\\Y", true, HKEY_CURRENT_USER, L"Software\\X", L"Y"},
        {L"hkey_classes_root\\.txt\\", true, HKEY_CLASSES_ROOT, L".txt", L""},
        {L"HKEY_USERS\\S-1\\V", true, HKEY_USERS, L"S-1", L"V"},
        {L"Hkey_Current_Config\\System\\V", true, HKEY_CURRENT_CONFIG, L"System", L"V"},
        {L"HKLM\\Software\\X\\Y", false, nullptr, L"Software\\X", L"Y"},
        {L"HKEY_LOCAL_MACHINE", false, nullptr, L"", L"HKEY_LOCAL_MACHINE"},
        {L"", false, nullptr, L"", L""},
    };
    for (const Case& c : cases) {
        HKEY root = nullptr;
        CString subKey, valueName;
        EXPECT_EQ(VarHandler::SplitRegistryPath(c.path, &root, &subKey, &valueName), c.recognised)
            << "path " << c.path;
        // For an unrecognised path only the answer and the two texts are checked; the nullptr in
        // those rows is not compared.
        if (c.recognised) {
            EXPECT_EQ(root, c.root) << "path " << c.path;
        }
        EXPECT_EQ(Str(subKey), c.subKey) << "path " << c.path;
        EXPECT_EQ(Str(valueName), c.valueName) << "path " << c.path;
    }
}

class RegistryValues : public ::testing::Test {
  protected:
    static constexpr wchar_t kKey[] = L"Software\\DispatchVariableTests";
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        Set(key, L"Text", REG_SZ, L"C:\\out %NameOfSelectedFile%");
        // An empty name sets the key's default value, which the test reads through a path that
        // ends in a backslash.
        Set(key, L"", REG_SZ, L"default value");
        // A number is stored so that a value which exists but is not text can be seen to give
        // "N/A".
        const DWORD number = 7;
        RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(key);
    }
    // GoogleTest runs this even when the assertion in SetUp fails. The key goes with all its
    // values.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    // The registry takes the size in bytes, with the terminating null: "default value" has 13
    // characters, so 14 * 2 = 28 bytes are written.
    static void Set(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text) {
        RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(RegistryValues, ReadsTextValuesAndElseNotAvailable) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\DispatchVariableTests\\Text", L"C:\\out %NameOfSelectedFile%"},
        {L"hkey_current_user\\Software\\DispatchVariableTests\\", L"default value"},
        {L"HKEY_CURRENT_USER\\Software\\DispatchVariableTests\\Missing", L"N/A"},
        {L"HKEY_CURRENT_USER\\Software\\NoSuchKeyOfTheTests\\Text", L"N/A"},
        {L"HKEY_CURRENT_USER\\Software\\DispatchVariableTests\\Number", L"N/A"},
        {L"HKCU\\Software\\DispatchVariableTests\\Text", L"N/A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(VarHandler::GetRegistryValue(c.path)), c.expected) << "path " << c.path;
}

// The value itself contains "%NameOfSelectedFile%". That text must stay as it is, while the same
// name written in the pattern becomes "Bracket.prt", which shows that an inserted value is not
// expanded again.
TEST_F(RegistryValues, ARegistryVariableGoesInLiterally) {
    Action action;
    auto variable = std::make_unique<Variable>();
    variable->SetName(L"Out");
    variable->SetType(Variable::VarTypeRegistryVariable);
    variable->SetValue(L"HKEY_CURRENT_USER\\Software\\DispatchVariableTests\\Text");
    action.Variables().push_back(std::move(variable));
    FileSelection files;
    files.Append(L"Bracket.prt", 0, true, 0);
    // The context is given the addresses of `files` and `action`, so both are declared before it
    // and outlive the handler.
    ActionData context;
    context.files = &files;
    context.ResetPositions();
    context.action = &action;
    VarHandler handler(&context);
    EXPECT_EQ(Str(handler.ExpandString(L"%Out%\\%NameOfSelectedFile%", false)),
              L"C:\\out %NameOfSelectedFile%\\Bracket.prt");
}

}  // namespace
