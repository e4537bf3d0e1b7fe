// Directive macros against a host that records what it is asked to do.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Win32.h"
#include "directives/DirectiveMacro.h"
#include "directives/MacroEngine.h"

namespace {

using ferncad::macro::Outcome;

// Every action passes through Note, which makes one line of text per call. A test can make an
// action fail by entering its short name, such as "save", in failures; a name without an entry
// answers 0, which is success.
class RecordingHost : public ferncad::macro::Host {
  public:
    std::vector<std::wstring> calls;
    std::map<std::wstring, long> failures;  // call name -> error code it answers

    long Open(const std::wstring& path) override { return Note(L"open " + path, L"open"); }
    long Save(const std::wstring& path) override { return Note(L"save " + path, L"save"); }
    long ExportFlatPattern(const std::wstring& path, bool each) override {
        return Note(L"export " + path + (each ? L" each" : L""), L"export");
    }
    long Print(const std::wstring& path, const std::wstring& printer) override {
        // The text before the printer is written even when the printer is empty, so a print
        // without one is recorded as "print d on " with a trailing space.
        return Note(L"print " + path + L" on " + printer, L"print");
    }
    long Close() override { return Note(L"close", L"close"); }
    // The interface returns nothing here, so the code from Note is dropped and an entry for
    // "dialog" in failures has no effect. The same holds for grow, crash and hang.
    void ShowDialog(const std::wstring& title, const std::wstring& owner) override {
        Note(L"dialog " + title + L" owned by " + owner, L"dialog");
    }
    void GrowWorkingSet(unsigned long mib) override { Note(L"grow " + std::to_wstring(mib), L"grow"); }
    // Only recorded, so the macro goes on to its next directive: "crash" followed by "hang" gives
    // "crash | hang".
    void Crash() override { Note(L"crash", L"crash"); }
    void Hang() override { Note(L"hang", L"hang"); }

  private:
    long Note(const std::wstring& call, const wchar_t* name) {
        // The call is recorded before its failure is looked up, so a failing call is still the
        // last one in the list.
        calls.push_back(call);
        auto failure = failures.find(name);
        return failure == failures.end() ? 0 : failure->second;
    }
};

std::wstring Joined(const std::vector<std::wstring>& calls) {
    std::wstring text;
    // The separator goes in front of each call but the first, so an empty list gives an empty
    // text, which is what cases that run nothing expect.
    for (const auto& call : calls) text += (text.empty() ? L"" : L" | ") + call;
    return text;
}

// The two results are separate: "return false" gives ran false with error 0, while "fail 2" gives
// ran false with error 2.
struct Case {
    const char* what;
    const wchar_t* macro;
    bool ran;
    long error;
    const wchar_t* calls;  // joined by " | "
};

// The whole text is checked before anything runs: "open a" followed by the unknown "explode"
// records no call and answers 1. A failure while running differs, as "open a" then "fail 2" leaves
// the open recorded.
TEST(DirectiveMacro, RunsDirectivesInOrderUntilOneEndsTheMacro) {
    // The marker line is found after blank lines and in any letter case. A condition strips quotes
    // and compares without regard to case; when it does not hold, only its own directive is
    // skipped, so "save b" still runs after the unmet "fail 3". A text without the marker answers
    // 28.
    const Case cases[] = {
        {"marker only", L"#ferncad directives\n", true, 0, L""},
        {"every action, comments and blank lines skipped",
         L"\n  #FERNCAD Directives\r\n# a comment\r\n' another\r\n\r\nopen C:\\w\\Bracket.fcpart\r\n"
         L"save \"C:\\out dir\\Bracket.pdf\"\r\nexport-flat-pattern C:\\o\\B.dxf each\r\n"
         L"export-flat-pattern C:\\o\\C.dxf\r\nprint C:\\o\\p.txt \"Fernhold PDF\"\r\nclose\r\ngrow 64\r\n",
         true, 0,
         L"open C:\\w\\Bracket.fcpart | save C:\\out dir\\Bracket.pdf | export C:\\o\\B.dxf each | "
         L"export C:\\o\\C.dxf | print C:\\o\\p.txt on Fernhold PDF | close | grow 64"},
        {"dialogs",
         L"#ferncad directives\ndialog \"Fernhold Warning\"\ndialog Drevane owner \"Fernhold Session\"\n",
         true, 0, L"dialog Fernhold Warning owned by  | dialog Drevane owned by Fernhold Session"},
        {"fail ends with its code", L"#ferncad directives\nopen a\nfail 2\nsave b\n", false, 2, L"open a"},
        {"return false", L"#ferncad directives\nreturn false\nsave b\n", false, 0, L""},
        {"return true ends early", L"#ferncad directives\nreturn true\nsave b\n", true, 0, L""},
        {"crash and hang reach the host", L"#ferncad directives\ncrash\nhang\n", true, 0, L"crash | hang"},
        {"a condition that holds", L"#ferncad directives\nopen C:\\v\\A.fhdprt\ncrash if \"C:\\v\\A.fhdprt\" = c:\\V\\a.FHDPRT\n",
         true, 0, L"open C:\\v\\A.fhdprt | crash"},
        {"a condition that does not hold", L"#ferncad directives\nfail 3 if \"C:\\v\\A.fhdprt\" = C:\\v\\B.fhdprt\nsave b\n",
         true, 0, L"save b"},
        {"a condition on a bad directive runs nothing", L"#ferncad directives\nopen a\nexplode if a = b\n", false, 1, L""},
        {"an unknown directive runs nothing", L"#ferncad directives\nopen a\nexplode\n", false, 1, L""},
        {"a bad number runs nothing", L"#ferncad directives\nopen a\ngrow lots\n", false, 1, L""},
        {"a missing argument runs nothing", L"#ferncad directives\nsave\n", false, 1, L""},
        {"close takes no argument", L"#ferncad directives\nclose a\n", false, 1, L""},
        {"a bad return runs nothing", L"#ferncad directives\nreturn maybe\n", false, 1, L""},
        {"not a directive macro", L"Sub main()\nEnd Sub\n", false, 28, L""},
        {"empty", L"", false, 28, L""},
    };
    for (const auto& c : cases) {
        // A new host for each case keeps the calls of one macro out of the next one's list.
        RecordingHost host;
        Outcome outcome = ferncad::macro::RunDirectives(c.macro, host);
        EXPECT_EQ(c.ran, outcome.ran) << c.what;
        EXPECT_EQ(c.error, outcome.error) << c.what;
        EXPECT_EQ(std::wstring(c.calls), Joined(host.calls)) << c.what;
    }
}

// The macro is the same in each case and only the failing action moves. With "export" failing,
// open and save have run, the export is recorded, and print and close never start. "grow 1" comes
// after all of them, so no list contains it.
TEST(DirectiveMacro, AHostFailureEndsTheMacroWithItsCode) {
    const struct {
        const wchar_t* failing;
        long code;
        const wchar_t* calls;
    } cases[] = {
        {L"open", 28, L"open a"},
        {L"save", 27, L"open a | save b"},
        {L"export", 27, L"open a | save b | export c"},
        {L"print", 27, L"open a | save b | export c | print d on "},
        {L"close", 27, L"open a | save b | export c | print d on  | close"},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        host.failures[c.failing] = c.code;
        Outcome outcome = ferncad::macro::RunDirectives(
            L"#ferncad directives\nopen a\nsave b\nexport-flat-pattern c\nprint d\nclose\ngrow 1\n", host);
        EXPECT_FALSE(outcome.ran) << c.failing;
        EXPECT_EQ(c.code, outcome.error) << c.failing;
        EXPECT_EQ(std::wstring(c.calls), Joined(host.calls)) << c.failing;
    }
}

// Gives each test its own file in the temp folder, made before the test body and deleted after it.
struct MacroFile : ::testing::Test {
    std::wstring path;
    void SetUp() override {
        wchar_t folder[MAX_PATH], file[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // A unique number of 0 makes the system pick an unused name and create the file, so tests
        // running side by side do not share one.
        ASSERT_NE(0u, GetTempFileNameW(folder, L"TFR", 0, file));
        path = file;
    }
    void TearDown() override { DeleteFileW(path.c_str()); }
    void Write(const char* bytes) {
        // Share mode 0 bars other opens while this handle lives, so it has to be closed before
        // RunMacroFile reads the file. It is local to Write for that reason.
        ferncad::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        // The length comes from strlen, so the terminating zero is not written, and no byte order
        // mark goes in front of the text.
        ASSERT_TRUE(WriteFile(file.Get(), bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr));
    }
};

// The open is recorded and then "fail 6" ends the macro, so the code passes from the file's text
// to the outcome just as it does for a text given directly.
TEST_F(MacroFile, RunsADirectiveFileWrittenInTheAnsiCodePage) {
    Write("#ferncad directives\nopen C:\\w\\Bracket.fcpart\nfail 6\n");
    RecordingHost host;
    Outcome outcome = ferncad::macro::RunMacroFile(path, host);
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(6, outcome.error);
    EXPECT_EQ(L"open C:\\w\\Bracket.fcpart", Joined(host.calls));
}

// RunMacroFile accepts a file without the directive marker, while RunDirectives answers 28 for
// such a text. Neither the module nor the missing file may reach the host, so one list checked at
// the end serves for both.
TEST_F(MacroFile, RunsAVbaModuleThroughTheEngineAndFailsToOpenAMissingFile) {
    Write("Dim app As Object\nSub main()\nEnd Sub\n");
    RecordingHost host;
    Outcome other = ferncad::macro::RunMacroFile(path, host);
    EXPECT_TRUE(other.ran) << "error " << other.error;
    EXPECT_EQ(0, other.error);
    Outcome missing = ferncad::macro::RunMacroFile(path + L".missing", host);
    EXPECT_FALSE(missing.ran);
    EXPECT_EQ(28, missing.error);
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
