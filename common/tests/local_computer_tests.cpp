// IsLocalComputerName against this computer's name in other cases, other names and no name.
#include <windows.h>
// The test framework builds on windows.h.
#include <gtest/gtest.h>

#include <string>

#include "LocalComputer.h"

namespace {

// Going in, length is the buffer's size with the terminator; coming out, it is the name's length
// without it. A failure gives an empty name, which the test refuses.
std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return {};
    return std::wstring(name, length);
}

// The parameter is a copy, so it can be changed in place.
std::wstring Lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

TEST(LocalComputerName, MatchesThisComputerInAnyCaseAndNothingElse) {
    const std::wstring local = ComputerName();
    ASSERT_FALSE(local.empty());
    ASSERT_NE(Lower(local), local) << "the name needs a letter in upper case for the test to tell";
    // The near misses, one character more, one less and a space in front, rule out a prefix match
    // and trimming.
    struct Case {
        std::wstring name;
        bool expected;
    } cases[] = {
        {Lower(local), true}, {Upper(local), true},  {local, true},
        {L"", false},         {local + L"2", false}, {local.substr(0, local.size() - 1), false},
        {L"OTHER-PC", false}, {L" " + local, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsLocalComputerName(c.name.c_str())) << "'" << c.name << "'";
    // Apart from the table, because a std::wstring cannot hold a null pointer.
    EXPECT_FALSE(IsLocalComputerName(nullptr));
}

}  // namespace
