// The macro generator against the vault stand-in: task-value tokens, the per-file placeholders,
// the VBA escaping (checked by evaluating the generated statements), and the error log's bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "DateStyles.h"
#include "MacroGenerator.h"
#include "TaskValues.h"
#include "TempFolder.h"
#include "test_support.h"
#include "VaultStandIn.h"

namespace {

using velmoratest::Narrow;

// The cast to unsigned keeps a failure code, which is negative, at eight digits: E_ACCESSDENIED
// prints as 0x80070005.
std::string Hex(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

using velmoratest::Thrown;

// A _bstr_t without a string converts to a null pointer, from which no wstring may be built, so
// the length is checked first.
std::wstring Text(const _bstr_t& text) {
    return text.length() ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
}

// Each CR and each LF ends a line on its own, so "a\r\nb" gives "a", "" and "b". The extra empty
// lines pass the checks that use this. The last piece is always added, so the result is never
// empty.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n' || c == L'\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

// A small evaluator of the string expressions the generator writes: literals, Chr(n), ChrW(n),
// vbLf and variables, joined by & or +. Fails the test on anything else.
class VbaEvaluator {
  public:
    // Public so that a test can set a variable before evaluating and read the results after Run.
    std::map<std::wstring, std::wstring> variables;

    // Both operators only join text, so the terms are taken from left to right without precedence.
    // An empty expression, or one that ends in an operator, reaches Term with no word left and is
    // reported as unknown.
    std::wstring Evaluate(const std::wstring& expression) {
        std::wstring value;
        std::size_t i = 0;
        for (;;) {
            Skip(expression, i);
            value += Term(expression, i);
            Skip(expression, i);
            if (i >= expression.size()) return value;
            if (expression[i] != L'&' && expression[i] != L'+') {
                ADD_FAILURE() << "unexpected character at " << i << " in " << Narrow(expression.substr(0, 200));
                return value;
            }
            ++i;
        }
    }

    // Runs the one-line "name = expression" statements; other lines are ignored.
    void Run(const std::wstring& macro) {
        for (const std::wstring& line : Lines(macro)) {
            // A declaration gives no value. A variable read before its first assignment is
            // therefore still reported as unknown.
            if (line.rfind(L"Dim ", 0) == 0) continue;
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0) continue;  // continued
            const std::size_t equals = line.find(L" = ");
            // A quote before the equals sign means that the sign belongs to a literal. Without a
            // quote, find returns npos, which is larger than any position, so the line is taken.
            if (equals == std::wstring::npos || line.find(L'"') < equals) continue;
            // The name keeps its indentation: a line of four spaces and s = "x" sets the variable
            // "    s". The right side is evaluated first, so a statement may extend the variable
            // it assigns.
            variables[line.substr(0, equals)] = Evaluate(line.substr(equals + 3));
        }
    }

  private:
    static void Skip(const std::wstring& text, std::size_t& i) {
        while (i < text.size() && text[i] == L' ') ++i;
    }
    // Starts at the first character of a term and leaves i just past it, so that Evaluate finds
    // the operator there. Inside a literal two quotes stand for one: "a""b" gives a"b.
    std::wstring Term(const std::wstring& text, std::size_t& i) {
        if (i < text.size() && text[i] == L'"') {
            std::wstring literal;
            for (++i; i < text.size(); ++i) {
                if (text[i] != L'"') {
                    literal += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == L'"') {
                    literal += L'"';
                    ++i;
                } else {
                    ++i;
                    return literal;
                }
            }
            ADD_FAILURE() << "unterminated literal in " << Narrow(text.substr(0, 200));
            return literal;
        }
        // Names, vbLf and the two functions all begin as a run of letters, digits and underscores;
        // the word found decides which it is.
        std::size_t end = i;
        while (end < text.size() && (iswalnum(text[end]) || text[end] == L'_')) ++end;
        const std::wstring word = text.substr(i, end - i);
        i = end;
        if (word == L"vbLf") return L"\n";
        if (word == L"Chr" || word == L"ChrW") {
            const std::size_t close = text.find(L')', i);
            // i stands on the opening bracket, so the number starts one further on: Chr(13) gives
            // a carriage return, and i then moves past the closing bracket.
            const long code = wcstol(text.c_str() + i + 1, nullptr, 10);
            i = close + 1;
            return std::wstring(1, wchar_t(code));
        }
        auto found = variables.find(word);
        if (found == variables.end()) {
            ADD_FAILURE() << "unknown word '" << Narrow(word) << "'";
            return {};
        }
        return found->second;
    }
};

// Every line of a macro stays within VBA's limits: at most 1023 characters, no more than 24
// continuations in a row, and an even number of quotes (no literal left open at a line end).
void ExpectCompilableLines(const std::wstring& macro) {
    // Counts the continued lines in an unbroken run; a line that does not end in " _" sets it back
    // to 0. A run of 24 passes and the 25th fails.
    int continuations = 0;
    for (const std::wstring& line : Lines(macro)) {
        EXPECT_LE(line.size(), 1023u) << Narrow(line.substr(0, 80));
        const bool continued = line.size() >= 2 && line.compare(line.size() - 2, 2, L" _") == 0;
        continuations = continued ? continuations + 1 : 0;
        EXPECT_LE(continuations, 24);
        // An escaped quote is written as two, so it leaves the count even. An odd count means that
        // a literal was still open at the end of the line.
        EXPECT_EQ(0u, std::count(line.begin(), line.end(), L'"') % 2) << Narrow(line.substr(0, 120));
    }
}

// Of every eight characters one is a quote, which doubles, and three (the euro sign, the tab and
// the accented e) become separate Chr or ChrW pieces. The escaped text is far longer than the 5000
// characters and cannot fit on one line.
std::wstring LongAwkwardValue() {
    std::wstring value;
    for (int i = 0; i < 5000; ++i) {
        const wchar_t pick[] = {L'a', L'"', L'\u20AC', L'\t', L'<', L'\u00E9', L'Z', L'\\'};
        value += pick[i % 8];
    }
    return value;
}

// Each line feed becomes a piece of its own, so a count of 100 gives far more pieces than the 24
// continuations VBA allows.
std::wstring WithLineFeeds(int count) {
    std::wstring value;
    for (int i = 0; i < count; ++i) value += L"line " + std::to_wstring(i) + L"\n";
    return value;
}

// Characters above this code are written as ChrW pieces. Code 127 itself is a control character
// and becomes Chr(127) although it is not above the limit.
constexpr unsigned kLimit = 127;

// --- Escaping --------------------------------------------------------------------------------

struct EscapeCase {
    const wchar_t* text;
    const wchar_t* expression;  // ToVbaString
    const wchar_t* inLiteral;   // EscapeForVbaLiteral
};

TEST(VbaEscaping, QuotesControlCharactersAndNonAscii) {
    // The two forms differ at the edges. ToVbaString writes a whole expression and leaves out
    // empty literals. EscapeForVbaLiteral goes between quotes that are already there, so it must
    // close and reopen them: a leading euro sign gives " & ChrW(8364) & "AB, which inside its
    // quotes starts with an empty literal.
    const EscapeCase cases[] = {
        {L"", L"\"\"", L""},
        {L"Default", L"\"Default\"", L"Default"},
        {L"AB", L"\"AB\"", L"AB"},
        {L"a\"b", L"\"a\"\"b\"", L"a\"\"b"},
        {L"\u20ACAB", L"ChrW(8364) & \"AB\"", L"\" & ChrW(8364) & \"AB"},
        {L"A\u20ACB", L"\"A\" & ChrW(8364) & \"B\"", L"A\" & ChrW(8364) & \"B"},
        {L"A\u20AC\u00E9", L"\"A\" & ChrW(8364) & ChrW(233)", L"A\" & ChrW(8364) & ChrW(233) & \""},
        {L"a\r\nb", L"\"a\" & Chr(13) & Chr(10) & \"b\"", L"a\" & Chr(13) & Chr(10) & \"b"},
        {L"\tx\x7F", L"Chr(9) & \"x\" & Chr(127)", L"\" & Chr(9) & \"x\" & Chr(127) & \""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(c.expression, ToVbaString(c.text, kLimit)) << Narrow(c.text);
        EXPECT_EQ(c.inLiteral, EscapeForVbaLiteral(c.text, kLimit)) << Narrow(c.text);
    }
}

TEST(VbaEscaping, TheLimitDecidesWhichCharactersArePieces) {
    EXPECT_EQ(L"\" & ChrW(233) & \"", EscapeForVbaLiteral(L"\u00E9", 127));
    EXPECT_EQ(L"\u00E9", EscapeForVbaLiteral(L"\u00E9", 255));
    EXPECT_EQ(L"\"\u00E9\"", ToVbaString(L"\u00E9", 255));
}

TEST(VbaEscaping, CrLfAsVbLfForTaskValues) {
    // The third argument turns a CR LF pair into a single vbLf joined by +, so the carriage return
    // is lost on purpose. A line feed alone still becomes Chr(10).
    EXPECT_EQ(L"a\"+vbLf+\"b", EscapeForVbaLiteral(L"a\r\nb", kLimit, true));
    EXPECT_EQ(L"a\" & Chr(10) & \"b", EscapeForVbaLiteral(L"a\nb", kLimit, true));
}

TEST(VbaEscaping, EveryExpressionEvaluatesToItsText) {
    const std::wstring texts[] = {L"plain", L"a\"b\"\"", L"\u20AC\u00E9\t\r\n x", LongAwkwardValue(),
                                  WithLineFeeds(100)};
    for (const std::wstring& text : texts) {
        VbaEvaluator vba;
        // The round trip is checked for both forms. The second needs the enclosing quotes that a
        // template would supply.
        EXPECT_EQ(text, vba.Evaluate(ToVbaString(text, kLimit))) << Narrow(text.substr(0, 40));
        EXPECT_EQ(text, vba.Evaluate(L"\"" + EscapeForVbaLiteral(text, kLimit) + L"\""))
            << Narrow(text.substr(0, 40));
    }
}

TEST(VbaEscaping, ReleaseYearOfTheVersionText) {
    // The prefix must be in lower case; a text that does not match gives 0 instead of an error.
    EXPECT_EQ(2016, ReleaseYearFromVersionText(L"fh2016"));
    EXPECT_EQ(2017, ReleaseYearFromVersionText(L"fh2017"));
    EXPECT_EQ(0, ReleaseYearFromVersionText(L"FH2017"));
    EXPECT_EQ(0, ReleaseYearFromVersionText(L""));
}

// --- Variable lines ---------------------------------------------------------------------------

TEST(VariableLines, OneDictionaryPerConfiguration) {
    // The callback fills in the value and returns whether the variable was found. One that is not
    // found still gets a line with an empty value, so the key exists in each configuration's
    // dictionary.
    const std::wstring script = BuildVariableLines(
        {L"Default", L"Cfg \"2\""}, {L"Number", L"Missing"},
        [](const std::wstring& configuration, const std::wstring& variable, std::wstring& value) {
            value = variable == L"Number" ? configuration + L"-1" : L"";
            return variable == L"Number";
        });
    // A configuration name may contain quotes, so it is escaped wherever it serves as a key and
    // not only in values.
    const std::wstring cfg2 = ToVbaString(L"Cfg \"2\"");
    EXPECT_EQ(L"varDictionary.Add \"Default\", CreateObject(\"Scripting.Dictionary\") \n\r"
              L"varDictionary(\"Default\").Add \"Number\", \"Default-1\" \n\r"
              L"varDictionary(\"Default\").Add \"Missing\", \"\" \n\r"
              L"varDictionary.Add " + cfg2 + L", CreateObject(\"Scripting.Dictionary\") \n\r"
              L"varDictionary(" + cfg2 + L").Add \"Number\", " + ToVbaString(L"Cfg \"2\"-1") + L" \n\r"
              L"varDictionary(" + cfg2 + L").Add \"Missing\", \"\" \n\r",
              script);
}

TEST(VariableLines, LongCardValuesAreBuiltOverSeveralLines) {
    const std::wstring values[] = {LongAwkwardValue(), WithLineFeeds(100)};
    for (const std::wstring& value : values) {
        const std::wstring script = BuildVariableLines(
            {L"Default"}, {L"Description"},
            [&](const std::wstring&, const std::wstring&, std::wstring& text) {
                text = value;
                return true;
            });
        ExpectCompilableLines(script);
        // Replay the lines on one dictionary entry.
        const std::wstring entry = L"varDictionary(\"Default\")(\"Description\")";
        const std::wstring add = L"varDictionary(\"Default\").Add \"Description\", ";
        VbaEvaluator vba;
        std::wstring stored;
        bool added = false;
        // The first line adds the entry and the later ones assign it again, usually by appending
        // to itself, so the value so far is carried in stored from line to line.
        for (const std::wstring& line : Lines(script)) {
            if (line.rfind(add, 0) == 0) {
                stored = vba.Evaluate(line.substr(add.size()));
                added = true;
            } else if (line.rfind(entry + L" = ", 0) == 0) {
                vba.variables[L"entry"] = stored;
                std::wstring expression = line.substr(entry.size() + 3);
                // The evaluator knows plain words, not dictionary access, so the entry on the
                // right side is replaced by a variable that holds the value so far.
                if (expression.rfind(entry, 0) == 0) expression.replace(0, entry.size(), L"entry");
                stored = vba.Evaluate(expression);
            }
        }
        EXPECT_TRUE(added);
        EXPECT_EQ(value, stored);
    }
}

// --- The generator over the stand-in ---------------------------------------------------------

struct MacroGeneratorTest : testing::Test {
    void SetUp() override {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(root.created());
        standIn = std::make_unique<standin::StandIn>(root.path());
        ASSERT_EQ(S_OK, standIn->CreateVault(&vault));
        state = std::make_shared<standin::TaskInstanceState>();
        state->SetGuid(L"{0A1B2C3D-0000-4000-8000-000000000001}");
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
    }
    void TearDown() override {
        task = nullptr;
        vault = nullptr;
        standIn.reset();
        CoUninitialize();
    }

    void SetValue(const wchar_t* name, const _variant_t& value) { state->SetValue(name, value); }

    // Init with `templateText` and Generate for `file`; "" on a raised error (reported).
    std::wstring Macro(const std::wstring& templateText, const MacroSourceFile& file = {}, long year = 2018,
                       DATE today = 36525.5) {
        std::wstring macro;
        // The order matters: Init takes the template and the task, SetFile the file, and Generate
        // fills in the rest. Init runs on each call, so one test can try several templates on the
        // same generator.
        const HRESULT hr = Thrown([&] {
            generator.Init(vault, task, templateText);
            generator.SetFile(file);
            macro = Text(generator.Generate(year, today));
        });
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        return macro;
    }
    // The text between the start and end markers.
    std::wstring Body(const std::wstring& templateText, const MacroSourceFile& file = {}, long year = 2018) {
        const std::wstring macro = Macro(templateText, file, year);
        const std::wstring start = L"' Start Task Customization\n";
        const std::wstring end = L"\n' End Task Customization";
        // The first start marker and the last end marker are taken, so marker text inside the
        // template would stay part of the body. The line feed before the end marker belongs to the
        // marker.
        const std::size_t from = macro.find(start);
        const std::size_t to = macro.rfind(end);
        if (from == std::wstring::npos || to == std::wstring::npos) {
            ADD_FAILURE() << "no markers in " << Narrow(macro);
            return {};
        }
        return macro.substr(from + start.size(), to - from - start.size());
    }

    std::wstring LogPath() { return generator.GetErrorLogPath(); }
    // Opened in binary mode so that CR LF pairs arrive as written. A file that does not exist
    // reads as empty.
    std::string FileBytes(const std::wstring& path) {
        std::ifstream file(path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> standIn;
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxTaskInstance> task;
    std::shared_ptr<standin::TaskInstanceState> state;
    MacroGenerator generator;
};

TEST_F(MacroGeneratorTest, PlainTemplateGetsTheMarkerLines) {
    // The expected text is compared character for character, the doubled "at" included, since that
    // is what the generator writes.
    EXPECT_EQ(L"' Please look at at ui_MacroFileAuthorized if you modify this macro.\n"
              L"' Start Task Customization\nX\n' End Task Customization",
              Macro(L"X"));
}

TEST_F(MacroGeneratorTest, BracketTokensAreEscapedTaskValues) {
    SetValue(L"FileFormat", _variant_t(5L));
    SetValue(L"Note", _variant_t(L"a\r\nb"));
    SetValue(L"Quoted", _variant_t(L"say \"hi\"\t"));
    SetValue(L"Flag", _variant_t(true));
    SetValue(L"Scale", _variant_t(0.5));
    // FileFormat is special: the macro gets the name of format 5, not the number.
    EXPECT_EQ(std::wstring(L"f = \"") + static_cast<const wchar_t*>(OutputFormatName(5)) + L"\"",
              Body(L"f = \"[FileFormat]\""));
    EXPECT_EQ(L"n = \"a\"+vbLf+\"b\"", Body(L"n = \"[Note]\""));
    // The tab is the last character, so an empty literal follows it to pair with the template's
    // closing quote.
    EXPECT_EQ(L"q = \"say \"\"hi\"\"\" & Chr(9) & \"\"", Body(L"q = \"[Quoted]\""));
    EXPECT_EQ(L"b = True: s = 0.500000", Body(L"b = [Flag]: s = [Scale]"));
    // A value that was never set becomes empty text, and a bracket that is never closed stays as
    // it is.
    EXPECT_EQ(L"u = \"\" ' [", Body(L"u = \"[NotSet]\" ' ["));
}

TEST_F(MacroGeneratorTest, BraceTokensAreVariablesInsertedUnchanged) {
    // The variable can be named by its id 3 or by its name. The value goes in without escaping,
    // quotes and all, so it can serve as a statement of the macro.
    state->SetVariable(3, L"Code", _variant_t(L"MsgBox \"x\""));
    EXPECT_EQ(L"MsgBox \"x\" / MsgBox \"x\" / MsgBox \"x\"", Body(L"{#3} / {Code} / {##3}"));
    EXPECT_EQ(L" - ", Body(L"[] - {Missing}")) << "an empty bracket pair is a token too";
}

TEST_F(MacroGeneratorTest, FailedTokenLookupRaisesTheHostError) {
    standIn->Log().Fail(L"IVdxTaskInstance::GetVariable", E_ACCESSDENIED);
    // The tokens are looked up in Init already, so the error comes from there, with the task's own
    // code, and not from Generate.
    const HRESULT hr = Thrown([&] { generator.Init(vault, task, L"{Code}"); });
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    EXPECT_EQ(E_POINTER, Thrown([&] { generator.Init(nullptr, task, L"x"); }));
}

TEST_F(MacroGeneratorTest, PerFilePlaceholders) {
    MacroSourceFile file;
    file.path = L"C:\\Vault\\Sub\\Br\u00E9cket \"1\".prt";
    file.configuration = L"Default";
    file.folderId = 7;
    file.version = 4;
    file.revision = L"B";
    file.latestRevision = L"C";
    file.workflowState = L"Released";
    // The revisions are used only when an output path mentions them. Without this value, f and g
    // below would be empty.
    SetValue(L"OutputPath", _variant_t(L"<Revision>\\<LatestRevision>"));
    const std::wstring body = Body(
        L"a=\"<Filepath>\"|b=\"<Path>\"|c=\"<VaultPath>\"|d=<TaskInstanceGuid>|e=\"<SelCfgOrSheet>\"|"
        L"f=\"<Revision>\"|g=\"<LatestRevision>\"|h=<Version>|i=\"<WorkflowState>\"|"
        L"j=<Supported_2017FH>|k=<Supported_2018FH>|<Filename><Extension><Configuration>",
        file, 2017);
    // The folder comes without a trailing backslash, and quotes and accented letters of the path
    // are escaped. With the year 2017 only the first flag is True. The last three placeholders are
    // left in the macro untouched.
    EXPECT_EQ(L"a=\"C:\\Vault\\Sub\\Br\" & ChrW(233) & \"cket \"\"1\"\".prt\"|b=\"C:\\Vault\\Sub\"|c=\"" +
                  root.path() + L"\"|d={0A1B2C3D-0000-4000-8000-000000000001}|e=\"Default\"|"
                  L"f=\"B\"|g=\"C\"|h=4|i=\"Released\"|j=True|k=False|<Filename><Extension><Configuration>",
              body);
}

TEST_F(MacroGeneratorTest, VersionFlagsFollowTheReleaseYear) {
    const std::wstring templateText = L"<Supported_2017FH> <Supported_2018FH>";
    // Each flag is True from its year onwards: 2016 gives neither, 2017 the first, and 2024 both.
    EXPECT_EQ(L"False False", Body(templateText, {}, ReleaseYearFromVersionText(L"fh2016")));
    EXPECT_EQ(L"True False", Body(templateText, {}, ReleaseYearFromVersionText(L"fh2017")));
    EXPECT_EQ(L"True True", Body(templateText, {}, 2024));
}

// Style 101 is written with underscores between its parts. Style 8 is left as the placeholder it
// was, so an unsupported number does not raise.
TEST_F(MacroGeneratorTest, DatePlaceholdersOfTheStyleTable) {
    // 36525.5 is noon on 31 December 1999.
    EXPECT_EQ(L"12_31_1999 1999-12-31 <Today(8)> 31 Dec 1999", Body(L"<Today(101)> <Today(120)> <Today(8)> <Today(106)>"));
}

TEST_F(MacroGeneratorTest, TaskValuePlaceholdersAreFilledPerFile) {
    // Two steps follow each other: Init puts the value in place of the bracket token, and the
    // placeholders inside that value are filled when the macro is generated for the file.
    SetValue(L"OutputPath", _variant_t(L"<VaultPath>\\Out\\<Today(112)>"));
    EXPECT_EQ(L"p = \"" + root.path() + L"\\Out\\19991231\"", Body(L"p = \"[OutputPath]\""));
}

TEST_F(MacroGeneratorTest, RevisionsAreNeededOnlyWhenTheOutputPathsUseThem) {
    MacroSourceFile file;
    file.revision = L"A";
    file.latestRevision = L"Z";
    // Each of the two output paths asks for one revision, so both paths must be searched and the
    // two flags set separately.
    SetValue(L"OutputPath", _variant_t(L"x<Revision>"));
    SetValue(L"OutputPath2", _variant_t(L"<LatestRevision>"));
    EXPECT_EQ(L"A Z", Body(L"<Revision> <LatestRevision>", file));
    EXPECT_TRUE(generator.NeedsRevision());
    EXPECT_TRUE(generator.NeedsLatestRevision());

    // A task that does not ask for them neither takes them from its files nor keeps the last
    // task's.
    SetValue(L"OutputPath", _variant_t(L"plain"));
    SetValue(L"OutputPath2", _variant_t(L"plain"));
    file.revision = L"B";
    file.latestRevision = L"Y";
    // The same generator is used again, so flags or revisions kept from the first run would show
    // here. Both placeholders must be empty, which leaves the single space between them.
    EXPECT_EQ(L" ", Body(L"<Revision> <LatestRevision>", file));
    EXPECT_FALSE(generator.NeedsRevision());
    EXPECT_FALSE(generator.NeedsLatestRevision());
}

TEST_F(MacroGeneratorTest, LongValuesStillGiveACompilableMacro) {
    // Neither value holds a carriage return, so the task value comes back exactly as it was; a CR
    // LF pair would return as a line feed alone.
    const std::wstring values[] = {LongAwkwardValue(), WithLineFeeds(100)};
    for (const std::wstring& value : values) {
        MacroSourceFile file;
        file.path = value;
        SetValue(L"Note", _variant_t(value.c_str()));
        const std::wstring macro =
            Macro(L"Sub Main()\n    s = \"<Filepath>\"\n    t = \"[Note]\" & _\n        \"<Filepath>!\"\nEnd Sub", file);
        ExpectCompilableLines(macro);
        VbaEvaluator vba;
        vba.Run(macro);
        EXPECT_EQ(value, vba.variables[L"    s"]) << Narrow(value.substr(0, 30));
        // The continued statement: both of its lines joined.
        const std::size_t t = macro.find(L"    t = ");
        ASSERT_NE(std::wstring::npos, t);
        // The text searched for is 8 characters long, so the expression starts there and runs up
        // to the line break before End Sub.
        std::wstring statement = macro.substr(t + 8, macro.find(L"\nEnd Sub") - t - 8);
        // Joins the template's own continued line by replacing its three characters with a space.
        // The evaluator still holds the variables set by Run, which the statement may refer to.
        statement.replace(statement.find(L" _\n"), 3, L" ");
        EXPECT_EQ(value + value + L"!", vba.Evaluate(statement)) << Narrow(statement.substr(0, 300));
        // Every hoisted piece sits before the statement that uses it, inside the procedure.
        EXPECT_EQ(0u, macro.find(L"' Please look"));
        EXPECT_LT(macro.find(L"Sub Main()"), macro.find(L"Dim fhLongValue"));
    }
}

TEST_F(MacroGeneratorTest, VariableScriptNeedsUsedVariables) {
    // Without used variables the placeholder gives nothing, which leaves the two spaces around it.
    EXPECT_EQ(L"a  b", Body(L"a <VarReplacerScript> b"));
    SetValue(L"UsedVariables", _variant_t(L"Number,Description"));
    MacroSourceFile file;
    file.path = root.path() + L"\\Missing.prt";
    // Called one by one instead of through Macro, which would report the expected error as a
    // failure.
    generator.Init(vault, task, L"<VarReplacerScript>");
    generator.SetFile(file);
    const HRESULT hr = Thrown([&] { generator.Generate(2018, 36525.5); });
    EXPECT_EQ(E_POINTER, hr) << "a file the vault does not know: " << Hex(hr);

    // Now the vault knows the file, so generation gets as far as reading the configurations.
    // SetFile alone is enough for another file; Init is not repeated.
    standIn->Model().AddFile(standin::VaultModel::kRootFolderId, L"Bracket.prt");
    file.path = root.path() + L"\\Bracket.prt";
    generator.SetFile(file);
    standIn->Log().Fail(L"IVdxFile::GetConfigurations", E_ACCESSDENIED);
    const HRESULT failed = Thrown([&] { generator.Generate(2018, 36525.5); });
    EXPECT_EQ(E_ACCESSDENIED, failed) << Hex(failed);
}

// --- Error log -------------------------------------------------------------------------------

TEST_F(MacroGeneratorTest, ErrorLogPathIsBelowTheVaultRootUnlessAbsolute) {
    const std::wstring guid = L"{0A1B2C3D-0000-4000-8000-000000000001}";
    // Before Init there is no task to ask, which raises instead of giving an empty path.
    EXPECT_EQ(E_POINTER, Thrown([&] { LogPath(); }));
    generator.Init(vault, task, L"");
    EXPECT_EQ(L"", LogPath()) << "ErrorLogPath not set";
    // A folder counts as absolute if it starts with a drive or a server share; others go below the
    // vault root, with the backslashes at their ends dropped. A value that is set but empty means
    // the root itself, unlike one that is not set.
    struct Case {
        const wchar_t* folder;
        std::wstring expected;
    } cases[] = {
        {L"Logs", root.path() + L"\\Logs\\" + guid + L".log"},
        {L"\\Logs\\", root.path() + L"\\Logs\\" + guid + L".log"},
        {L"", root.path() + L"\\" + guid + L".log"},
        {L"D:\\TaskLogs", L"D:\\TaskLogs\\" + guid + L".log"},
        {L"\\\\server\\share\\logs", L"\\\\server\\share\\logs\\" + guid + L".log"},
    };
    for (const Case& c : cases) {
        // Set after Init, and a different path is expected each time, so the path has to be worked
        // out afresh on each call.
        SetValue(L"ErrorLogPath", _variant_t(c.folder));
        EXPECT_EQ(c.expected, LogPath()) << Narrow(c.folder);
    }
    standIn->Log().Fail(L"IVdxTaskInstance::GetValue", E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, Thrown([&] { LogPath(); }));
}

TEST_F(MacroGeneratorTest, AppendLogWritesAnsiLinesEndedByCrLf) {
    // Neither folder exists yet and the value mixes both kinds of slash, so the log appears only
    // if the missing folders are created on the way.
    SetValue(L"ErrorLogPath", _variant_t(L"Logs\\Deeper/Deepest"));
    generator.Init(vault, task, L"");
    const std::wstring path = LogPath();
    // The line feed, the pair and the carriage return alone must each become one CR LF. The second
    // call continues directly after the last of them, and no line end is added after its own text.
    generator.AppendLog(L"Zeile \u00E4\nzwei\r\ndrei\r");
    generator.AppendLog(L"vier");
    const std::wstring expected = L"Zeile \u00E4\r\nzwei\r\ndrei\r\nvier";
    char ansi[64] = {};
    // The expected bytes come from the system's own ANSI code page. The length is passed
    // explicitly, so no terminating null is counted.
    const int size = WideCharToMultiByte(CP_ACP, 0, expected.c_str(), int(expected.size()), ansi,
                                         sizeof(ansi), nullptr, nullptr);
    EXPECT_EQ(std::string(ansi, size), FileBytes(path)) << Narrow(path);
    EXPECT_EQ(expected.size(), FileBytes(path).size()) << "one byte a character, no byte-order mark";
}

TEST_F(MacroGeneratorTest, AppendLogWithoutLogFolderWritesNothing) {
    // Neither call may raise: logging is skipped both before Init and while no log folder is set.
    generator.AppendLog(L"before Init");
    generator.Init(vault, task, L"");
    generator.AppendLog(L"no folder");
    // The folder is set only after both calls, to learn where the log would lie; the file must not
    // be there.
    SetValue(L"ErrorLogPath", _variant_t(L"Logs"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LogPath().c_str()));
}

TEST_F(MacroGeneratorTest, ReportErrorAppendsTheVaultsErrorName) {
    // Unlike AppendLog, this raises when called before Init.
    EXPECT_EQ(E_POINTER, Thrown([&] { generator.ReportError(E_FAIL, L"x"); }));
    SetValue(L"ErrorLogPath", _variant_t(L"Logs"));
    generator.Init(vault, task, L"");
    generator.ReportError(E_ACCESSDENIED, L"Check-in failed");
    const std::string log = FileBytes(LogPath());
    // The message comes first, then the error's name on a line that starts with a tab. What
    // follows the last tab is left open, as the comparison covers only the beginning.
    EXPECT_EQ(0u, log.find("An error occured: Check-in failed\r\n\tE_ACCESSDENIED\r\n\t")) << log;

    // Removed so that the check below shows whether the second report wrote anything.
    DeleteFileW(LogPath().c_str());
    // If the vault cannot name the error, nothing is logged, not even the message, and the failure
    // is not raised.
    standIn->Log().Fail(L"IVdxVault5::GetErrorNameAndDescription", E_FAIL);
    generator.ReportError(E_ACCESSDENIED, L"again");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LogPath().c_str()));
}

TEST(MacroGeneratorValues, VariantToText) {
    struct Case {
        _variant_t value;
        const wchar_t* text;
    } cases[] = {
        {_variant_t(short(-3)), L"-3"}, {_variant_t(42L), L"42"},          {_variant_t(BYTE(7)), L"7"},
        {_variant_t(0.5f), L"0.500000"}, {_variant_t(2.25), L"2.250000"},   {_variant_t(L"t"), L"t"},
        {_variant_t(true), L"True"},     {_variant_t(false), L"False"},     {_variant_t(), L""},
    };
    for (Case& c : cases) {
        // VariantToText empties the variant it is given, as the check for VT_EMPTY shows, so it
        // gets a copy and the case keeps its value for the failure message.
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, &c.value);
        EXPECT_EQ(c.text, MacroGenerator::VariantToText(copy)) << "vt " << c.value.vt;
        EXPECT_EQ(VT_EMPTY, copy.vt);
    }
}

// The switch is a client user key: "<client key>Velmora", no backslash between.
TEST(NewUnicodeSupport, ReadFromTheClientsUserKey) {
    const wchar_t key[] = L"Software\\Fernhold\\Applications\\Quillvault EnterpriseVelmora";
    HKEY opened = nullptr;
    // Records whether this test created the key, so that a key which was there before is not
    // removed at the end.
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &opened, &disposition));
    const DWORD off = 0;
    RegSetValueExW(opened, L"NewUnicodeSupport", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
    EXPECT_FALSE(ReadNewUnicodeSupport());
    // The text "0" with its null takes 4 bytes. It looks like the value that switches the setting
    // off, so this shows that the type is checked too.
    RegSetValueExW(opened, L"NewUnicodeSupport", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"0"), 4);
    EXPECT_TRUE(ReadNewUnicodeSupport()) << "a value that is no DWORD leaves it on";
    RegDeleteValueW(opened, L"NewUnicodeSupport");
    // With the value gone the setting is on, which makes on the default.
    EXPECT_TRUE(ReadNewUnicodeSupport());
    RegCloseKey(opened);
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

}  // namespace
