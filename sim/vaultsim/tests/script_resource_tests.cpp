// The add-in's SCRIPT resources read as its script page reads them, from the test add-in's, and
// the sample scenario's templates filled in from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ProgramRun.h"
#include "Scenario.h"
#include "ScriptResource.h"

namespace {

using namespace vaultsim;
using vaultsim_test::BesideThisProgram;
using vaultsim_test::Hex;
using vaultsim_test::Narrow;

std::wstring TestAddIn() { return BesideThisProgram(L"VaultSimTestAddIn.dll"); }

// The resource's bytes as the thread's ANSI code page reads them.
std::wstring FromThreadAnsi(const std::string& bytes) {
    // MultiByteToWideChar gets the byte count, so it adds no terminator and the returned length is
    // exactly the text's. A text of more than 256 characters makes the call answer 0, which gives
    // an empty string here.
    wchar_t text[256];
    int length =
        MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text, 256);
    return std::wstring(text, static_cast<std::size_t>(length));
}

// The expected text goes through the same code page as the loader's, so the whole comparison holds
// whatever page the thread has. The added line feed comes after the resource's own last CR LF.
TEST(ScriptResource, IsTheResourcesAnsiTextAndOneLineFeed) {
    std::wstring text;
    const HRESULT hr = LoadScriptResource(TestAddIn(), 209, &text);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    const std::wstring expected =
        FromThreadAnsi("Sub main()\r\n    ' Convert, caf\xE9 style\r\nEnd Sub\r\n") + L"\n";
    EXPECT_EQ(Narrow(expected), Narrow(text));
    // The index is that of the character after "caf". A lone E9 byte is not valid UTF-8, so
    // decoding it that way could not give U+00E9.
    EXPECT_EQ(L'\x00E9', text[text.find(L"caf") + 3]) << "read in the ANSI code page, not as UTF-8";
}

TEST(ScriptResource, AnswersWhyItCannotBeRead) {
    struct Case {
        const char* what;
        std::wstring dll;
        WORD id;
        HRESULT expected;
    } cases[] = {
        {"no such resource", TestAddIn(), 212, HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND)},
        {"no such DLL", BesideThisProgram(L"Missing.dll"), 209, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        // Text put in beforehand shows that a failed load leaves the caller's string alone instead
        // of clearing it.
        std::wstring text = L"untouched";
        const HRESULT hr = LoadScriptResource(c.dll, c.id, &text);
        EXPECT_EQ(c.expected, hr) << c.what << ": got " << Hex(hr);
        EXPECT_EQ(L"untouched", text) << c.what;
    }
}

TEST(ScriptResource, FillsTheSampleTasksTemplates) {
    Scenario scenario;
    std::wstring error;
    ASSERT_TRUE(LoadScenario(BesideThisProgram(L"sample-conversion"), &scenario, &error)) << Narrow(error);
    ASSERT_TRUE(FillScriptResources(TestAddIn(), &scenario, &error)) << Narrow(error);
    // In task order. The first text stops before the accented letter, so the search needs plain
    // ASCII only.
    const char* expected[] = {"' Convert, caf", "' Print"};
    ASSERT_EQ(std::size(expected), scenario.tasks.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Stays empty if the template was not filled in, and then both checks below fail.
        std::string script;
        for (const ScenarioTaskValue& value : scenario.tasks[i].values)
            if (value.name == L"__script" && value.value.vt == VT_BSTR) script = Narrow(value.value.bstrVal);
        EXPECT_EQ(0u, script.rfind("Sub main()\r\n", 0)) << "task " << i + 1 << ": " << script;
        EXPECT_NE(std::string::npos, script.find(expected[i])) << "task " << i + 1 << ": " << script;
    }

    // A second script value on the task at index 1; the message counts tasks from 1, so it says
    // task 2.
    scenario.tasks[1].values.push_back({L"__script", _variant_t(), 212});
    EXPECT_FALSE(FillScriptResources(TestAddIn(), &scenario, &error));
    const std::string message =
        "task 2 \"Print the frame drawing\": cannot read the SCRIPT resource 212 of " + Narrow(TestAddIn()) +
        ": 0x80070716 (";
    EXPECT_EQ(0u, Narrow(error).rfind(message, 0)) << Narrow(error);
}

}  // namespace
