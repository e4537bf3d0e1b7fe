// The path pattern helpers: placeholder registration, the variables' submenus, the example lines,
// the rewriting of a typed vault root and the used-variable list.
#include <richedit.h>

#include <string>
#include <vector>

#include "DateStyles.h"
#include "PathPatterns.h"
#include "UserActions.h"
#include "VarMenuHelper.h"
#include "setup_support.h"

namespace {

using setuptest::SetupPageTest;

// Ties the window to the wrapper: CreateWindowExW gives the control this id and mvDDX_Control
// finds it by the same one.
constexpr int kEditId = 300;

// A pattern edit in the host window, as a page has one.
class PatternEditTest : public SetupPageTest {
  protected:
    void SetUp() override {
        // First, because the base fixture provides the host window that becomes the edit's parent.
        SetupPageTest::SetUp();
        control_ = CreateWindowExW(0, L"RichEdit20W", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 400,
                                   20, HostWindow(), reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        // The RichEdit20W class exists only once the rich edit library is loaded in the process.
        // Without it the creation returns null, and a fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_NE(nullptr, control_);
        // Attaches edit_ to the control created above, so it has to come after the creation.
        edit_.mvDDX_Control(HostWindow(), kEditId);
    }

    void SetPattern(const std::wstring& text) { edit_.mvSetText(text.c_str()); }
    std::wstring Pattern() const { return edit_.moGetText(); }
    std::wstring Root() const { return VaultRoot(); }

    // The colour the edit gives the character at index: how it marks a registered placeholder.
    COLORREF ColourAt(int index) const {
        // Reads through the selection, so it moves the caret: the one character from index to
        // index + 1 is selected and its format queried.
        SendMessageW(control_, EM_SETSEL, index, index + 1);
        CHARFORMAT2W format{};
        // Has to be filled in before the message is sent: the control tells the structure's
        // version by its size.
        format.cbSize = sizeof(format);
        SendMessageW(control_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // With CFE_AUTOCOLOR set, crTextColor has no meaning. Such text, which is text nobody
        // coloured, is reported as CLR_DEFAULT.
        return (format.dwEffects & CFE_AUTOCOLOR) ? CLR_DEFAULT : format.crTextColor;
    }

    Blob edit_{0};
    HWND control_ = nullptr;
};

std::wstring Text(const CString& text) { return std::wstring(text.GetString(), text.GetLength()); }

std::vector<CString> Names(std::initializer_list<const wchar_t*> names) {
    return std::vector<CString>(names.begin(), names.end());
}

// Neighbouring names with one initial share a submenu labelled with the first three letters of the
// run's first and last name: Description and Document Number give "Des - Doc". A name that stands
// alone gets no submenu unless its initial already has a label.
TEST(VarMenuHelperTest, GroupsConsecutiveNamesByInitial) {
    struct Case {
        std::vector<CString> names;
        std::vector<std::wstring> paths;
    };
    // Labels belong to the initial, not to the run. In the third case Alpha alone would have none,
    // but the later run Apple, Avocado sets "App - Avo" for A, and Alpha moves there too. In the
    // last one Apple, alone after Beta, goes under the "Axe - Ant" of the earlier run.
    const Case cases[] = {
        {Names({L"Description", L"Document Number", L"Material", L"Project"}),
         {L"Des - Doc\\Description", L"Des - Doc\\Document Number", L"Material", L"Project"}},
        // The initial is compared upper-cased; the label keeps the names' own letters.
        {Names({L"abc", L"Abd"}), {L"abc - Abd\\abc", L"abc - Abd\\Abd"}},
        // Two runs of one initial: the later run's label serves both.
        {Names({L"Alpha", L"Beta", L"Apple", L"Avocado"}),
         {L"App - Avo\\Alpha", L"Beta", L"App - Avo\\Apple", L"App - Avo\\Avocado"}},
        // A later single name does not take the label away from an earlier run.
        {Names({L"Axe", L"Ant", L"Beta", L"Apple"}),
         {L"Axe - Ant\\Axe", L"Axe - Ant\\Ant", L"Beta", L"Axe - Ant\\Apple"}},
    };
    for (const Case& c : cases) {
        // Built from the whole list before any path is asked for, since a later run can decide the
        // label of an earlier name.
        const VarMenuHelper helper(c.names);
        std::vector<std::wstring> paths;
        // No increment here: GetMenuPath returns the name at position and moves position on by one
        // itself.
        for (std::size_t position = 0; position < c.names.size();) {
            CString name;
            CString path;
            const std::size_t before = position;
            helper.GetMenuPath(name, position, path);
            EXPECT_EQ(before + 1, position);
            EXPECT_EQ(Text(c.names[before]), Text(name));
            paths.push_back(Text(path));
        }
        EXPECT_EQ(c.paths, paths) << setuptest::Narrow(Text(c.names.front()));
    }
}

TEST_F(PatternEditTest, RegisteredPlaceholdersAreMarkedInTheEdit) {
    AddStandardPatterns(edit_);
    AddTodayPatterns(edit_);
    // Only these two are registered; %Colour% in the text below has the same form but stays
    // unmarked.
    AddVariablePatterns(edit_, Names({L"Material", L"Mass"}));
    // The tokens follow each other without separators, so in "%Material%%Mass%" the sign that
    // closes one variable must not be taken for the start of the next. The last three, <Today(8)>,
    // <Bogus> and %Colour%, are not registered.
    const std::wstring text =
        L"<Filename><Extension><Configuration><Path><VaultPath><Revision><LatestRevision><Version><"
        L"WorkflowState>"
        L"<Today(1)><Today(120)>%Material%%Mass%<Today(8)><Bogus>%Colour%";
    SetPattern(text);
    const COLORREF placeholder = RGB(0, 0, 192);
    const COLORREF variable = RGB(0, 128, 0);
    const struct {
        const wchar_t* token;
        COLORREF colour;
    } expected[] = {
        {L"<Filename>", placeholder},
        {L"<Extension>", placeholder},
        {L"<Configuration>", placeholder},
        {L"<Path>", placeholder},
        {L"<VaultPath>", placeholder},
        {L"<Revision>", placeholder},
        {L"<LatestRevision>", placeholder},
        {L"<Version>", placeholder},
        {L"<WorkflowState>", placeholder},
        {L"<Today(1)>", placeholder},
        {L"<Today(120)>", placeholder},
        {L"%Material%", variable},
        {L"%Mass%", variable},
        {L"<Today(8)>", CLR_DEFAULT},
        {L"<Bogus>", CLR_DEFAULT},
        {L"%Colour%", CLR_DEFAULT},
    };
    for (const auto& [token, colour] : expected) {
        // The brackets belong to the token, so "<Path>" is not found inside "<VaultPath>", nor
        // "<Revision>" inside "<LatestRevision>".
        const std::size_t at = text.find(token);
        ASSERT_NE(std::wstring::npos, at);
        // Only the token's first character, its "<" or "%", is looked at.
        EXPECT_EQ(colour, ColourAt(static_cast<int>(at))) << setuptest::Narrow(token);
    }
}

TEST_F(SetupPageTest, VaultVariableNamesComeInTheVaultsOrder) {
    Model().AddVariable(L"Project");
    Model().AddVariable(L"Description");
    Model().AddVariable(L"project");
    // An entry left from before: the call has to replace the list, not append to it, or the count
    // below would be four.
    std::vector<CString> names = Names({L"stale"});
    GetVaultVariableNames(Vault(), names);
    ASSERT_EQ(3u, names.size());
    // The vault's order is kept, neither sorted nor folded by case; the used-variable list depends
    // on both.
    EXPECT_EQ(L"Project", Text(names[0]));
    EXPECT_EQ(L"Description", Text(names[1]));
    EXPECT_EQ(L"project", Text(names[2]));

    // Fails in the middle of the walk, on the second variable: the error is thrown, so a shortened
    // list is not mistaken for the whole one.
    Log().Fail(L"IVdxVariableMgr::GetNextVariable", E_ACCESSDENIED, 2);
    try {
        GetVaultVariableNames(Vault(), names);
        ADD_FAILURE() << "a failing walk must be raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(E_ACCESSDENIED, error.Error());
    }
    // The fault above is still set, but E_POINTER shows that the null vault is refused by itself
    // and not through a failing walk.
    try {
        GetVaultVariableNames(nullptr, names);
        ADD_FAILURE() << "no vault must be raised";
    } catch (const _com_error& error) {
        EXPECT_EQ(E_POINTER, error.Error());
    }
}

TEST_F(PatternEditTest, OutputPathExampleFillsTheSamplesAndTheFormatsExtension) {
    const std::wstring sourceNames = L"<Path>\\<Filename>_<Extension>_<Configuration>";
    // Formats 5, 0 and -1 all give ".pdf"; 10, 16, 18 and 19 each bring their own extension. What
    // cannot be filled stays as written: %Material%, <Bogus> and <Today(999)>, a style that is not
    // known.
    const struct {
        std::wstring pattern;
        long format;
        std::wstring example;
    } cases[] = {
        {sourceNames, 5, L"Example: " + Root() + L"\\Part_fhdprt_Default.pdf"},
        {sourceNames, 0, L"Example: " + Root() + L"\\Part_fhdprt_Default.pdf"},
        {sourceNames, -1, L"Example: " + Root() + L"\\Part_fhdprt_Default.pdf"},
        {L"<Filename>", 10, L"Example: Part.vprt"},
        {L"<Filename>", 18, L"Example: Part.step"},
        {L"<Filename>", 16, L"Example: Part.x_t"},
        {L"<VaultPath>\\<Revision>-<LatestRevision>-<Version>-<WorkflowState>-%Material%-<Bogus>", 19,
         L"Example: " + Root() + L"\\A1-A1-1-Approved-%Material%-<Bogus>.stl"},
        {L"<Filename><Filename>", 5, L"Example: PartPart.pdf"},
        {L"<Today(999)>", 5, L"Example: <Today(999)>.pdf"},
        {L"", 5, L"Example: "},
    };
    // Every occurrence is replaced, not just the first: "<Filename><Filename>" becomes "PartPart"
    // before ".pdf" is added.
    for (const auto& c : cases) {
        SetPattern(c.pattern);
        EXPECT_EQ(c.example, Text(BuildOutputPathExample(edit_, Vault(), c.format)))
            << setuptest::Narrow(c.pattern);
    }
}

TEST_F(PatternEditTest, OutputPathExampleShowsTodayInTheStyle) {
    SetPattern(L"<Today(112)>-<Today(1)>");
    // The clock is read on both sides of the call, and either date is accepted, so a run across
    // midnight does not fail.
    SYSTEMTIME before;
    GetLocalTime(&before);
    const std::wstring example = Text(BuildOutputPathExample(edit_, Vault(), 5));
    SYSTEMTIME after;
    GetLocalTime(&after);
    auto expected = [](const SYSTEMTIME& time) {
        DATE date = 0;
        // The function takes a non-const pointer but only reads the time through it.
        SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&time), &date);
        return L"Example: " + FileNameDate(date, 112) + L"-" + FileNameDate(date, 1) + L".pdf";
    };
    // Eight digits for style 112, the month first and "_" for "/" in style 1.
    EXPECT_TRUE(example == expected(before) || example == expected(after)) << setuptest::Narrow(example);
    // The comparison above formats both sides with FileNameDate and would not notice a wrong
    // format; this fixed date pins the format itself. The third field is the day of the week, 5
    // for Friday, and the fourth the day.
    EXPECT_EQ(L"Example: 19991231-12_31_99.pdf", expected(SYSTEMTIME{1999, 12, 5, 31, 0, 0, 0, 0}));
}

TEST_F(PatternEditTest, PathExampleReplacesOnlyTheVaultPath) {
    SetPattern(L"<VaultPath>\\Themes\\<Filename>");
    // <Filename> stays as written and no extension is added: this example is for a folder, not for
    // an output file.
    EXPECT_EQ(L"Example: " + Root() + L"\\Themes\\<Filename>", Text(BuildPathExample(edit_, Vault())));
    // A root that cannot be read leaves the placeholder's place empty.
    Log().Fail(L"IVdxVault5::GetRootFolderPath", E_FAIL);
    // The error is swallowed here, not thrown as in GetVaultVariableNames; the rest of the pattern
    // is still shown.
    EXPECT_EQ(L"Example: \\Themes\\<Filename>", Text(BuildPathExample(edit_, Vault())));
}

TEST_F(PatternEditTest, TypedVaultRootBecomesThePlaceholder) {
    std::wstring lower = Root();
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    // The root without its last character: a path that shares nearly all of the root but is not
    // inside it.
    const std::wstring sibling = Root().substr(0, Root().size() - 1);
    // The root counts only at the start of the text and in any case: lower-cased it is replaced,
    // behind "D:\Elsewhere" it is left alone.
    const struct {
        std::wstring typed;
        std::wstring result;
    } cases[] = {
        {lower + L"\\Out\\<Filename>", L"<VaultPath>\\Out\\<Filename>"},
        {Root(), L"<VaultPath>"},
        {L"D:\\Elsewhere" + Root(), L"D:\\Elsewhere" + Root()},
        {sibling, sibling},
    };
    for (const auto& c : cases) {
        SetPattern(c.typed);
        // Changes the edit's own text, which is why the result is read back from the edit and not
        // from a return value.
        UpdatePathExample(edit_, Vault());
        EXPECT_EQ(c.result, Pattern()) << setuptest::Narrow(c.typed);
    }
}

// A root that reads empty would match every text: the pattern would grow by a placeholder at
// every change, and a page that rewrites from its change notification would never stop.
TEST_F(PatternEditTest, UnreadableOrEmptyRootLeavesThePatternAlone) {
    // E_FAIL stands for a root that cannot be read; S_OK makes the call report success without a
    // path, the empty root.
    for (const HRESULT fault : {E_FAIL, S_OK}) {
        Log().Fail(L"IVdxVault5::GetRootFolderPath", fault);
        SetPattern(L"Out\\<Filename>");
        UpdatePathExample(edit_, Vault());
        EXPECT_EQ(L"Out\\<Filename>", Pattern()) << setuptest::Hex(fault);
        Log().ClearFaults();
    }
}

TEST(CollectUsedVariablesTest, ListsVaultVariablesWrittenBetweenPercentSigns) {
    const std::vector<CString> vault = Names({L"Project", L"project", L"Material", L"Unused", L"Mass"});
    const struct {
        // Two entries in each case, primary and secondary pattern: the call below reads exactly
        // [0] and [1].
        std::vector<CString> patterns;
        std::wstring joined;
    } cases[] = {
        // Names that differ in case are different variables; each is listed once, in the vault's
        // order; a name without its percent signs is not a use.
        {Names({L"%project%\\%Project%_%Project%", L"Material\\%Mass%\\%Project%"}), L"Project,project,Mass"},
        {Names({L"<Path>\\<Filename>", L""}), L""},
        {Names({L"", L"%Material%"}), L"Material"},
    };
    for (const auto& c : cases) {
        std::vector<CString> used;
        // The walk goes through the vault's names and looks for each one between percent signs. In
        // the first case Project, project and Mass are found; Material appears only as a plain
        // word and Unused not at all.
        const CString joined = CollectUsedVariables(vault, {c.patterns[0], c.patterns[1]}, used);
        EXPECT_EQ(c.joined, Text(joined));
    }
}

}  // namespace
