// The shell command: the shell call it prepares (verbs, masks, "explore" of any length), and real
// runs of a small recorder program of the test build, directly and through Cmd.exe in
// command-line mode, reading back the arguments the program got.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ShellCommand.h"
#include "commands_fixture.h"

namespace {

using commandtest::CommandTest;
using commandtest::Exists;

// The folder keeps its closing backslash, so a bare file name can be appended: for
// "C:\b\tests.exe" the last backslash is at index 4 and the first 5 characters, "C:\b\", are
// returned.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// What the recorder wrote: its command line, then each argument after the record file's name.
std::vector<std::wstring> ReadRecord(const std::wstring& path) {
    const std::string bytes = commandtest::ReadFile(path);
    // The file's bytes are taken as wide characters as they stand, without conversion. The
    // division rounds down, so an odd byte at the end is left out of the text and of the copy
    // below.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
              reinterpret_cast<char*>(text.data()));
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find(L'\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// An empty record is passed back as it is, because begin() + 1 must not be formed on an empty
// vector. A run that recorded nothing then shows up as a failed comparison.
std::vector<std::wstring> Arguments(const std::vector<std::wstring>& record) {
    return record.empty() ? record : std::vector<std::wstring>(record.begin() + 1, record.end());
}

std::wstring SystemCmd() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, 0, folder);
    return std::wstring(folder) + L"\\Cmd.exe";
}

// Runs the command against the recorder program. Two files in the temporary folder tell the
// outcome: the record holds what the recorder was given, and the marker comes into being only if
// Cmd.exe took part of a value as a command.
class ShellCommand : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        recorder = ProgramFolder() + L"dispatch_args_recorder.exe";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the recorder.
        ASSERT_TRUE(Exists(recorder)) << "built beside the tests";
        record = temp.path() + L"\\record.txt";
        marker = temp.path() + L"\\injected.txt";
    }

    bool RunShell(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                  bool wait, unsigned mode) {
        // The record of an earlier run is removed first, so whatever is read afterwards was
        // written by this run, and a missing record means that the recorder did not write one.
        DeleteFileW(record.c_str());
        auto& command = Make<CmdShell>();
        command.Set(verb.c_str(), file.c_str(), parameters.c_str(), wait, mode);
        return command.Run(&context);
    }
    // As the editor stores a command line: "Open", the system folder's Cmd.exe, "/c " + the line.
    bool RunCommandLine(const std::wstring& line) {
        // It waits for the program to end, so callers can read the record and look for the marker
        // as soon as this returns.
        return RunShell(L"Open", SystemCmd(), L"/c " + line, true, CmdShell::ModeCommandLine);
    }

    std::wstring recorder;
    std::wstring record;
    std::wstring marker;
};

TEST(ShellRequest, VerbsPickTheirMaskAndExploreOpensTheFolderOfAFileOfAnyLength) {
    // The loop adds 22 characters at a time to the first 7 and stops at 315, well past MAX_PATH
    // (260), so a folder cut to a fixed buffer would fail the last case.
    std::wstring deep = L"C:\\Data";
    while (deep.size() < 300) deep += L"\\folder-of-a-deep-tree";
    // A blank verb becomes "open"; any other loses its outer blanks but keeps its case. Waiting
    // adds SEE_MASK_NOCLOSEPROCESS (0x40), so "runas" with wait expects 0x4D, which is 0xD plus
    // 0x40. "explore" is the exception: its mask stays SEE_MASK_CLASSNAME even when a wait is
    // asked for.
    struct Case {
        const wchar_t* verb;
        std::wstring file;
        bool wait;
        const wchar_t* usedVerb;
        std::wstring usedFile;
        // Null means that the request must carry neither a class nor a directory; with a class,
        // the directory must be the opened folder too.
        const wchar_t* className;
        ULONG mask;
    } cases[] = {
        {L"  ", L"C:\\Data\\part.txt", false, L"open", L"C:\\Data\\part.txt", nullptr, 0},
        {L"PRINT", L"C:\\Data\\part.txt", false, L"PRINT", L"C:\\Data\\part.txt", nullptr, 0},
        {L"print", L"C:\\Data\\part.txt", true, L"print", L"C:\\Data\\part.txt", nullptr,
         SEE_MASK_NOCLOSEPROCESS},
        {L"properties", L"C:\\Data\\part.txt", false, L"properties", L"C:\\Data\\part.txt", nullptr, 0xD},
        {L" runas ", L"C:\\Data\\part.txt", true, L"runas", L"C:\\Data\\part.txt", nullptr, 0x4D},
        {L"explore", L"C:\\Data\\part.txt", true, L"explore", L"C:\\Data", L"Folder", SEE_MASK_CLASSNAME},
        {L"EXPLORE", deep + L"\\part.txt", false, L"EXPLORE", deep, L"Folder", SEE_MASK_CLASSNAME},
    };
    for (const Case& c : cases) {
        const ShellRequest request = CmdShell::PrepareRequest(c.verb, c.file.c_str(), L"-x", c.wait);
        const SHELLEXECUTEINFOW record = request.Record();
        // Only the start of the path goes into the failure text, which keeps the 300-character
        // case readable.
        const std::wstring shown = std::wstring(c.verb) + L" " + c.file.substr(0, 40);
        EXPECT_EQ(sizeof record, record.cbSize);
        EXPECT_EQ(nullptr, record.hwnd);
        EXPECT_EQ(SW_SHOWNORMAL, record.nShow);
        EXPECT_EQ(std::wstring(c.usedVerb), record.lpVerb) << shown;
        EXPECT_EQ(c.usedFile, record.lpFile) << shown;
        EXPECT_EQ(std::wstring(L"-x"), record.lpParameters) << shown;
        EXPECT_EQ(c.mask, record.fMask) << shown;
        if (c.className) {
            EXPECT_EQ(std::wstring(c.className), record.lpClass) << shown;
            EXPECT_EQ(c.usedFile, record.lpDirectory) << shown;
        } else {
            EXPECT_EQ(nullptr, record.lpClass) << shown;
            EXPECT_EQ(nullptr, record.lpDirectory) << shown;
        }
    }
}

TEST_F(ShellCommand, AShellCommandStartsTheProgramWithItsParametersAndWaitsForIt) {
    EXPECT_TRUE(
        RunShell(L"open", recorder, record + L" %NameOfSelectedFile% two", true, CmdShell::ModeShellCommand));
    // The record file's name is the recorder's own first argument and is not listed among the
    // results. The variable in the parameters has been replaced by the selected file's name.
    EXPECT_EQ((std::vector<std::wstring>{L"Bracket.prt", L"two"}), Arguments(ReadRecord(record)))
        << "written before the run ended";

    // A program that cannot be started makes the run return false. Boxes with other captions are
    // allowed here; only one captioned "Dispatch" would be the command's own.
    EXPECT_FALSE(RunShell(L"open", temp.path() + L"\\missing.exe", L"", true, CmdShell::ModeShellCommand));
    for (const dispatchtest::MessageBoxRecord& box : boxes.Boxes())
        EXPECT_NE(L"Dispatch", box.caption) << "a failing shell call tells nothing of its own: " << box.text;
}

// Prompt answers, card values and file names through a command line: each stays one argument
// with its "&", "|", "%", "^" and blanks; what the administrator typed works as typed.
TEST_F(ShellCommand, EveryValueOfACommandLineStaysOneArgument) {
    // A copy of the recorder under a folder with a blank in its name, for the lines where the
    // program's path itself needs quotes.
    const std::wstring spaced = temp.path() + L"\\rec dir\\recorder.exe";
    ASSERT_TRUE(CreateDirectoryW((temp.path() + L"\\rec dir").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(recorder.c_str(), spaced.c_str(), TRUE));
    const std::wstring start = recorder + L" " + record + L" ";
    const std::wstring admin = temp.path() + L"\\admin.txt";
    // Besides the separators, the rows cover where a value stands: alone, inside typed quotes, in
    // the middle of a word, after a quoted part, or as the program itself. With the answer "%",
    // the line's "%Answer%USERNAME%%" must arrive as the literal "%USERNAME%", not as the user's
    // name. A value ending in a backslash must not swallow a closing quote. One row wraps the
    // whole line in an extra pair of quotes.
    struct Case {
        std::wstring answer;
        std::wstring line;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"a & echo injected> " + marker, start + L"%Answer%", {L"a & echo injected> " + marker}},
        {L"x | echo injected> " + marker, start + L"%Answer%", {L"x | echo injected> " + marker}},
        {L"(x) <y >" + marker, start + L"%Answer%", {L"(x) <y >" + marker}},
        {L"%PATH%", start + L"%Answer%", {L"%PATH%"}},
        {L"%", start + L"%Answer%USERNAME%%", {L"%USERNAME%"}},
        {L"50% off", start + L"%Answer% two", {L"50% off", L"two"}},
        {L"a^b", start + L"%Answer%", {L"a^b"}},
        {L"..\\dir with blank\\", start + L"%Answer%", {L"..\\dir with blank\\"}},
        {L"a & b", start + L"\"%Answer%\"", {L"a & b"}},
        {L"x y", start + L"pre%Answer%post", {L"prex ypost"}},
        {L"x y", start + L"C:\\base\\%Answer%\\file.txt", {L"C:\\base\\x y\\file.txt"}},
        {L"x y", start + L"\"a b\"%Answer%", {L"a bx y"}},
        {L"v & w", L"\"" + spaced + L"\" " + record + L" %Answer%", {L"v & w"}},
        {L"v & w", L"\"\"" + spaced + L"\" " + record + L" %Answer%\"", {L"v & w"}},
        {spaced, L"%Answer% " + record + L" x", {L"x"}},
        {L"ok", start + L"%Answer% & echo admin> " + admin, {L"ok"}},
    };
    for (const Case& c : cases) {
        // Every row uses the same variable name, so the answer of the row before has to go first.
        action.Variables().clear();
        Answer(L"Answer", c.answer);
        EXPECT_TRUE(RunCommandLine(c.line)) << c.line;
        const std::vector<std::wstring> got = ReadRecord(record);
        EXPECT_EQ(c.arguments, Arguments(got)) << testing::PrintToString(c.answer) << " in " << c.line
                                               << "\ncommand line: " << (got.empty() ? L"(none)" : got[0]);
        // Several answers try to write this file through "echo"; it would exist if their "&", "|"
        // or ">" had reached Cmd.exe as an operator.
        EXPECT_FALSE(Exists(marker)) << c.line;
    }
    EXPECT_TRUE(Exists(admin)) << "the administrator's own \"&\" chains the command";
    EXPECT_TRUE(TakeBoxes().empty());

    // A card value and a selected file's name take the same path as a prompt answer, here both in
    // one line, and must arrive as two arguments.
    client->Model().SetCardValue(bracketId, 1, L"Code", L"", _variant_t(L"c|d & e"));
    files.names[0] = L"a&b.prt";
    EXPECT_TRUE(RunCommandLine(start + L"%Code% %NameOfSelectedFile%"));
    EXPECT_EQ((std::vector<std::wstring>{L"c|d & e", L"a&b.prt"}), Arguments(ReadRecord(record)));
}

TEST_F(ShellCommand, AValueThatCannotStayOneArgumentStopsTheCommandLine) {
    const std::wstring start = recorder + L" " + record + L" ";
    // The quote would end the quoting around the value, and each form of line break is tried by
    // itself: CR with LF, LF, and CR. In the last row the value is harmless, as the test before
    // shows for "a & b"; it is the typed "^" in front of it that makes the command refuse.
    struct Case {
        std::wstring answer;
        std::wstring line;
    } cases[] = {
        {L"a\" & echo injected> " + marker + L" & \"", start + L"%Answer%"},
        {L"a\r\necho injected> " + marker, start + L"%Answer%"},
        {L"a\necho injected> " + marker, start + L"%Answer%"},
        {L"a\recho injected> " + marker, start + L"%Answer%"},
        {L"a & b", start + L"^%Answer%"},
    };
    const std::wstring told =
        L"The command line was not run: a value put into it holds a quote or a line break, or follows a "
        L"\"^\", so it "
        L"cannot be passed on as one argument.";
    for (const Case& c : cases) {
        action.Variables().clear();
        Answer(L"Answer", c.answer);
        EXPECT_FALSE(RunCommandLine(c.line)) << testing::PrintToString(c.answer);
        // Exactly one box is expected, with this text and nothing else.
        EXPECT_EQ(std::vector<std::wstring>{told}, TakeBoxes()) << testing::PrintToString(c.answer);
        // RunShell deleted the record before the run, so its absence shows that the recorder never
        // ran, not even with a part of the line.
        EXPECT_FALSE(Exists(record)) << "nothing was started";
        EXPECT_FALSE(Exists(marker));
    }
}

}  // namespace
