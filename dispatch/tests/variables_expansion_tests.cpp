#include <comutil.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>
#include <memory>
#include <string>

#include "Action.h"
#include "ActionData.h"
#include "MessageBoxes.h"
#include "TempFolder.h"
#include "VarHandler.h"
#include "VaultErrorText.h"
#include "VaultStandIn.h"

namespace {

using standin::VaultModel;

// Goes through a plain pointer, so the result ends at the first NUL. Tests of texts with a NUL
// inside compare by length instead.
std::wstring Str(const CString& text) { return static_cast<const wchar_t*>(text); }

// The whole literal, NULs in it included.
template <std::size_t N>
std::wstring WithNul(const wchar_t (&text)[N]) {
    // N counts the terminator as well: L"a\0b" has N = 4 and gives the three characters a, NUL, b.
    return std::wstring(text, N - 1);
}

// The 0 after the month is the day of the week, which the conversion does not need. The last 0 is
// the milliseconds.
DATE MakeDate(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{year, month, 0, day, hour, minute, second, 0};
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

// The expected text is an owned string because several cases compute it at run time from the
// model, such as a folder path joined with a file name.
struct ExpansionCase {
    const wchar_t* text;
    std::wstring expected;
};

// A vault with one selected file "Bracket.prt" (three versions, revision, state, card values)
// in the folder "Parts", and the current folder "Out"; an action whose variables the tests add.
class Expansion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp.created());
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        client = std::make_unique<standin::StandIn>(temp.path());
        VaultModel& model = client->Model();
        partsId = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        outId = model.AddFolder(VaultModel::kRootFolderId, L"Out");
        // Adding the file already creates version 1, so the two AddVersion calls below make
        // versions 2 and 3. Version 1 gets its date from the model, which is why the tests read it
        // back with TimeText(1).
        fileId = model.AddFile(partsId, L"Bracket.prt");
        const long bob = model.AddUser(L"Bob");
        ASSERT_NE(model.AddVersion(fileId, "v2", bob, MakeDate(2023, 1, 2, 3, 4, 5)), 0);
        ASSERT_NE(model.AddVersion(fileId, "v3", bob, MakeDate(2024, 3, 15, 9, 5, 7)), 0);
        // Revision, state and card values all go on version 3, the latest, which is the one the
        // expansions read.
        model.SetRevision(fileId, 3, L"B");
        model.SetWorkflowState(fileId, 3, L"Approved");
        // The same variable is stored for the configuration "" and for "Default" with different
        // texts, so a result shows which configuration was read.
        model.SetCardValue(fileId, 3, L"Title", L"", _variant_t(L"Bracket"));
        model.SetCardValue(fileId, 3, L"Title", L"Default", _variant_t(L"Bracket, default"));
        model.SetCardValue(fileId, 3, L"Count", L"", _variant_t(42L));
        model.SetCardValue(fileId, 3, L"Weight", L"", _variant_t(1200000.0));
        // A boolean is a type the conversion to text has no form for, while the empty variant on
        // the next line reads as an empty text and not as N/A.
        model.SetCardValue(fileId, 3, L"Flag", L"", _variant_t(true));
        model.SetCardValue(fileId, 3, L"Blank", L"", _variant_t());
        // The blanks belong to the name: it is what stands between the two percent signs of "50%
        // of %Name%".
        model.SetCardValue(fileId, 3, L" of ", L"", _variant_t(L"half"));
        // Holds both an ampersand and something that looks like a token, to show that a card value
        // is not expanded again.
        model.SetCardValue(fileId, 3, L"Note", L"", _variant_t(L"R&D %NameOfSelectedFile%"));
        _variant_t checked;
        // DATE is a double, so constructing the variant from it would give a VT_R8 number. The
        // type is therefore set by hand.
        checked.vt = VT_DATE;
        checked.date = MakeDate(2024, 3, 15, 9, 5, 7);
        model.SetCardValue(fileId, 3, L"Checked", L"", checked);
        ASSERT_EQ(client->CreateVault(&vault), S_OK);

        files.Append(L"Bracket.prt", fileId, true, partsId);
        // The context points at the fixture's own selection and action, so a test can change
        // either after SetUp and the next expansion sees it.
        context.files = &files;
        context.ResetPositions();
        context.vault = vault;
        context.currentFolderId = outId;
        context.action = &action;
    }
    void TearDown() override {
        context.vault = nullptr;
        vault = nullptr;
        client.reset();
        CoUninitialize();
    }

    // Appends without looking for the name, so duplicates are possible and their order matters.
    // The returned reference is to the heap object, not to the vector's slot, so it stays valid
    // while more variables are added, until the list is cleared.
    Variable& AddVariable(const wchar_t* name, unsigned type, const wchar_t* value = L"",
                          const wchar_t* extra = L"") {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name);
        variable->SetType(type);
        variable->SetValue(value);
        variable->SetExtra(extra);
        action.Variables().push_back(std::move(variable));
        return *action.Variables().back();
    }

    std::wstring Expand(const wchar_t* text, bool doubleAmpersands = false) {
        // A new handler for each call: nothing it remembers about a file can reach the next
        // expansion, only what it writes to the context.
        VarHandler handler(&context);
        return Str(handler.ExpandString(text, doubleAmpersands));
    }

    void ExpectAll(const std::initializer_list<ExpansionCase>& cases) {
        for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << "text " << c.text;
    }

    // The expansion with each run of characters that came in with a value in brackets.
    std::wstring Origins(const wchar_t* text, bool doubleAmpersands) {
        VarHandler handler(&context);
        const ExpandedText expanded = handler.ExpandWithOrigins(text, doubleAmpersands);
        std::wstring shown;
        bool inserted = false;
        for (int i = 0; i < expanded.GetLength(); ++i) {
            // The flag flips exactly where the origin changes, and its new value picks the
            // bracket. For "a%Title%b" it flips at B and again at b, giving "a[Bracket]b". Two
            // values side by side cause no change between them and share one pair of brackets.
            if (expanded.IsInserted(i) != inserted) shown += (inserted = !inserted) ? L'[' : L']';
            shown += expanded[i];
        }
        // A value that reaches the end of the text meets no further change, so its bracket is
        // closed here.
        return inserted ? shown + L']' : shown;
    }

    std::wstring FolderPath(long id) const { return client->Model().Folder(id)->localPath; }

    // Builds the form expected of the file time variables from the date stored in the model, with
    // no time zone conversion: 15 March 2024, 9:05:07 becomes "20240315 09:05:07".
    std::wstring TimeText(long version) const {
        SYSTEMTIME time{};
        VariantTimeToSystemTime(client->Model().FileVersion(fileId, version)->date, &time);
        wchar_t text[32];
        swprintf(text, 32, L"%d%02d%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond);
        return text;
    }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandIn> client;
    ComPtr<IVdxVault5> vault;
    long partsId = 0;
    long outId = 0;
    long fileId = 0;
    Action action;
    FileSelection files;
    ActionData context;
};

TEST_F(Expansion, PredefinedNamesReadTheSelectedFileFolderAndVault) {
    ExpectAll({
        {L"%NameOfSelectedFile%", L"Bracket.prt"},
        {L"%PathToSelectedFile%", FolderPath(partsId) + L"\\Bracket.prt"},
        {L"%DirOfSelectedFile%", FolderPath(partsId)},
        {L"%CurrentFolderPath%", FolderPath(outId)},
        {L"%NameOfCurrentFolder%", L"Out"},
        {L"%RootFolderPath%", client->Model().RootPath()},
        {L"%NameOfCurrentVault%", client->Model().Name()},
        {L"%NameOfLoggedInUser%", client->Model().UserName()},
        {L"%CurrentVersionOfFile%", L"3"},
        {L"%CurrentRevisionOfFile%", L"B"},
        {L"%SelectedFileCurrentWorkflowState%", L"Approved"},
        {L"%NameOfUserCreatedFile%", client->Model().UserName()},
        {L"%TimeFileModified%", L"20240315 09:05:07"},
        {L"%TimeFileCreated%", TimeText(1)},
        {L"%CurrentConfig%", L""},
        {L"v%CurrentVersionOfFile%-%CurrentRevisionOfFile%.pdf", L"v3-B.pdf"},
    });
    // Until here the configuration was empty and %Title% would read "Bracket", the value stored
    // under "". Setting it moves the card read to the value stored under "Default".
    context.currentConfiguration = L"Default";
    ExpectAll({{L"%CurrentConfig%", L"Default"}, {L"%Title%", L"Bracket, default"}});
}

// A predefined name is the token exactly, up to a NUL in it; a name that only comes close, or
// one with a NUL before its end, is a card name.
TEST_F(Expansion, PredefinedNamesAreComparedExactly) {
    // With a configuration set, a near miss wrongly taken for %CurrentConfig% would show "Default"
    // and could not pass for N/A.
    context.currentConfiguration = L"Default";
    ExpectAll({
        {L"%currentconfig%", L"N/A"},
        {L"%CurrentConfi%", L"N/A"},
        {L"%CurrentConfigs%", L"N/A"},
        {L"% CurrentConfig%", L"N/A"},
        {L"%A%", L"N/A"},
        {L"%ZZZ%", L"N/A"},
        {L"%TimeFileModified %", L"N/A"},
    });
    // The part before the NUL decides: "CurrentConfig\0more" is the predefined name,
    // "Current\0Config" is only "Current", which neither the predefined names nor the card knows,
    // and "Title\0more" finds the card's Title.
    const struct {
        std::wstring text;
        const wchar_t* expected;
    } withNul[] = {
        {WithNul(L"<%CurrentConfig\0more%>"), L"<Default>"},
        {WithNul(L"<%Current\0Config%>"), L"<N/A>"},
        {WithNul(L"<%Title\0more%>"), L"<Bracket, default>"},
    };
    for (const auto& c : withNul) {
        VarHandler handler(&context);
        // The length is passed in, and read back from the result below, because a conversion by
        // pointer would cut the text at the NUL and lose the closing percent sign.
        const CString expanded =
            handler.ExpandString(CString(c.text.c_str(), static_cast<int>(c.text.size())), false);
        EXPECT_EQ(std::wstring(expanded.GetString(), expanded.GetLength()), c.expected);
    }
}

TEST_F(Expansion, CardValuesAreTurnedIntoTextByTheirType) {
    wchar_t dateText[64] = {};
    {
        // The text of a date depends on the locale of the machine, so the expected one is computed
        // here and not written out.
        _bstr_t text;
        ASSERT_EQ(
            VarBstrFromDate(MakeDate(2024, 3, 15, 9, 5, 7), 0, LOCALE_NOUSEROVERRIDE, text.GetAddress()),
            S_OK);
        // Copies at most 63 characters into a zeroed array of 64, so the text stays terminated.
        // The copy is needed because the _bstr_t ends with this block.
        wcsncpy(dateText, text, 63);
    }
    ExpectAll({
        {L"%Title%", L"Bracket"},
        {L"%Count%", L"42"},
        {L"%Weight%", L"1.2e+06"},
        {L"%Flag%", L"Unknown format"},
        {L"%Blank%", L""},
        {L"%Checked%", dateText},
        {L"%Unknown variable%", L"N/A"},
        {L"%serialnumber(Drawings)%", L"N/A"},  // not a serial-number reference: a card name
    });
    // N/A alone would not rule out a draw whose result was dropped, so the log must show that no
    // number was taken.
    EXPECT_TRUE(client->Log().CallsTo(L"IVdxSerialNumbers::GetNextValue").empty());
}

// Each percent sign pairs with the next one, and an empty pair gives one sign.
// "%%NameOfSelectedFile%%" is therefore two empty pairs around plain text. In "50% of %Name%" the
// first two signs enclose " of ", which reads "half", and the last sign has no partner and stays.
TEST_F(Expansion, PercentPairsPairFromLeftToRight) {
    ExpectAll({
        {L"100%%", L"100%"},
        {L"%%NameOfSelectedFile%%", L"%NameOfSelectedFile%"},
        {L"%%%%", L"%%"},
        {L"50% of %Name%", L"50halfName%"},  // the token "% of %" names a card variable
        {L"a%b", L"a%b"},
        {L"%NameOfSelectedFile%-%NameOfSelectedFile%", L"Bracket.prt-Bracket.prt"},
        {L"Left(%Title%, 3)", L"Bra"},
    });
    const std::time_t now = std::time(nullptr);
    // The expansion turns "%%Y" into "%Y" before CurrentTime formats it. With a single sign the
    // token scan would see an unpaired "%" instead of the written escape.
    EXPECT_EQ(Expand(L"CurrentTime(%%Y)"), std::to_wstring(1900 + std::localtime(&now)->tm_year));
}

TEST_F(Expansion, ValuesFromOutsideGoInLiterally) {
    // The environment belongs to the whole process, so the variable is removed again at the end of
    // the test.
    SetEnvironmentVariableW(L"DVARS_LITERAL", L"%NameOfSelectedFile% 100%%");
    AddVariable(L"Answer", Variable::VarTypeRuntimeVariable, L"%NameOfSelectedFile%");
    AddVariable(L"Env", Variable::VarTypeEnvironmentVariable, L"DVARS_LITERAL");
    // The file name brings its own token and double sign. Both must survive, while the "5%%"
    // written in the text around it still shrinks to "5%".
    files.names[0] = L"a%Title%b%%.prt";
    ExpectAll({
        {L"%Answer%", L"%NameOfSelectedFile%"},
        {L"%Env%", L"%NameOfSelectedFile% 100%%"},
        {L"%Note%", L"R&D %NameOfSelectedFile%"},
        {L"%NameOfSelectedFile% %Title% 5%%", L"a%Title%b%%.prt Bracket 5%"},
    });
    SetEnvironmentVariableW(L"DVARS_LITERAL", nullptr);
}

// Only the administrator's text holds calls: a value that looks like one stays as it is, and a
// call written around a value takes it whole, whatever commas and parentheses it holds.
TEST_F(Expansion, FunctionCallsAreTheAdministratorsOnly) {
    SetEnvironmentVariableW(L"DVARS_CALL", L"Add(3, 2)");
    AddVariable(L"Cut", Variable::VarTypeRuntimeVariable, L"Left(abcdef, 2)");
    AddVariable(L"Pair", Variable::VarTypeRuntimeVariable, L"1, 5");
    AddVariable(L"Odd", Variable::VarTypeRuntimeVariable, L"a)b(c,d");
    // Written directly in a text, "Address Sub(5, 2)" is no call, because ADD is found first
    // inside "Address". As a value the word cannot name a function, so Sub is found and gives 3.
    AddVariable(L"Words", Variable::VarTypeRuntimeVariable, L"Address ");
    AddVariable(L"Env", Variable::VarTypeEnvironmentVariable, L"DVARS_CALL");
    // The value has 15 characters, so a count of 20 returns it whole. The result again looks like
    // a call and must not be evaluated a second time.
    AddVariable(L"Wrapped", Variable::VarTypeStaticString, L"Left(%Cut%, 20)");
    AddVariable(L"Named", Variable::VarTypeStaticString, L"No. %Cut%");
    AddVariable(L"Stamp", Variable::VarTypeStaticString, L"CurrentTime(%Cut%)");
    AddVariable(L"Four", Variable::VarTypeStaticString, L"Left(abcdef, 4)");
    // Left open on purpose: the texts that use it supply ", 2)" themselves. Used twice before ",
    // 4)", the first "Left(" opens the call and its argument is "abcLeft(abc", of which four
    // characters are "abcL".
    AddVariable(L"Open", Variable::VarTypeStaticString, L"Left(abc");
    client->Model().SetCardValue(fileId, 3, L"Formula", L"", _variant_t(L"Right(abcdef, 2)"));
    files.names[0] = L"Length(abc)";
    // In "Add(%Pair%, 2)" the value "1, 5" is one argument and reads as the number 1, so the sum
    // is 3. Were its comma to split the call, the sum would be 1 + 5 = 6. In the same way
    // "Left(%Odd%, 3)" takes "a)b" from a value whose parenthesis does not end the call.
    ExpectAll({
        // an answer, a card value, a file name and an environment value that look like calls
        {L"%Cut%", L"Left(abcdef, 2)"},
        {L"Part %Formula%", L"Part Right(abcdef, 2)"},
        {L"%NameOfSelectedFile%", L"Length(abc)"},
        {L"%Env%", L"Add(3, 2)"},
        // the administrator's call over them
        {L"Left(%Cut%, 4)", L"Left"},
        {L"Length(%Formula%)", L"16"},
        {L"Reverse(%NameOfSelectedFile%)", L")cba(htgneL"},
        {L"Add(%Count%, 1)", L"43"},
        // a value's commas and parentheses neither split, open nor close the call, nor name one
        {L"Add(%Pair%, 2)", L"3"},
        {L"Left(abcdef, %Pair%)", L"a"},
        {L"Left(%Odd%, 3)", L"a)b"},
        {L"Length(ab) %Odd%", L"2"},
        {L"%Odd% Left(abc, 2)", L"a)b(c,d ab"},
        {L"%Words%Sub(5, 2)", L"Address 3"},
        // static texts are the administrator's: their calls count, the values in them stay values
        {L"%Four%", L"abcd"},
        {L"Right(%Four%, 2)", L"cd"},
        {L"%Wrapped%", L"Left(abcdef, 2)"},
        {L"%Named%", L"No. Left(abcdef, 2)"},
        {L"%Stamp%", L"Left(abcdef, 2)"},
        // a call that a static text opens and the text around it closes; one after a lone "%"
        {L"%Open%, 2)", L"ab"},
        {L"%Open%%Open%, 4)", L"abcL"},
        {L"50% Left(abc, 2)", L"50% ab"},
        {L"%Title%% Left(abc, 2)", L"Bracket% ab"},
    });
    SetEnvironmentVariableW(L"DVARS_CALL", nullptr);
}

TEST_F(Expansion, ActionVariablesGiveTheValueOfTheirType) {
    SetEnvironmentVariableW(L"DVARS_HOME", L"C:\\home");
    // Only a static text has its own tokens and calls worked out: version 3 and the first two
    // letters of "Bracket" give "P-3-Br".
    AddVariable(L"Project", Variable::VarTypeStaticString, L"P-%CurrentVersionOfFile%-Left(%Title%, 2)");
    AddVariable(L"Heading", Variable::VarTypeDatacardVariable, L"Title");
    AddVariable(L"DefaultHeading", Variable::VarTypeDatacardVariable, L"Title", L"Default");
    AddVariable(L"EnvName", Variable::VarTypeStaticString, L"DVARS_HOME");
    // The value is the name of an environment variable and is expanded before the lookup:
    // %EnvName% gives DVARS_HOME, which gives C:\home.
    AddVariable(L"Home", Variable::VarTypeEnvironmentVariable, L"%EnvName%");
    AddVariable(L"NoSuchEnv", Variable::VarTypeEnvironmentVariable, L"DVARS_NOT_SET");
    AddVariable(L"Version", Variable::VarTypeCurrentVersion);
    AddVariable(L"Folder", Variable::VarTypeNameOfCurrentFolder);
    AddVariable(L"Untyped", 0);                                              // not in the table
    // The action's variables are looked at before the predefined names, so this one hides the
    // selected file's name, and the card has no value under that name.
    AddVariable(L"NameOfSelectedFile", 7);                                   // likewise: a card name
    // The first variable of a name is the one that counts. Its type passes the name on to the
    // predefined ones, not to the next variable of the same name, so the result is the empty
    // configuration and not "never".
    AddVariable(L"CurrentConfig", Variable::VarTypeNone);                    // falls through
    AddVariable(L"CurrentConfig", Variable::VarTypeStaticString, L"never");  // hidden by the 119
    // The same type with a name that is not predefined ends at the card value.
    AddVariable(L"Title", Variable::VarTypeNone);
    ExpectAll({
        {L"%Project%", L"P-3-Br"},
        {L"%Heading%", L"Bracket"},
        {L"%DefaultHeading%", L"Bracket, default"},
        {L"%Home%", L"C:\\home"},
        {L"%NoSuchEnv%", L"N/A"},
        {L"%Version%", L"3"},
        {L"%Folder%", L"Out"},
        {L"%Untyped%", L"N/A"},
        {L"%NameOfSelectedFile%", L"N/A"},
        {L"%CurrentConfig%", L""},
        {L"%Title%", L"Bracket"},
    });
    VarHandler handler(&context);
    // EvaluateVariable returns the static text as stored. Its tokens and calls are worked out only
    // by the expansion.
    EXPECT_EQ(Str(handler.EvaluateVariable(L"%Project%")), L"P-%CurrentVersionOfFile%-Left(%Title%, 2)");
    SetEnvironmentVariableW(L"DVARS_HOME", nullptr);
}

TEST_F(Expansion, AmpersandsOfValuesAreDoubledOnceWhenAsked) {
    AddVariable(L"Dept", Variable::VarTypeRuntimeVariable, L"R&D");
    AddVariable(L"Full", Variable::VarTypeStaticString, L"%Dept% x&y");
    // The ampersand written in the text being expanded stays single. Only the one that came in
    // through a variable is doubled.
    EXPECT_EQ(Expand(L"A&B %Dept%", true), L"A&B R&&D");
    // The value passes through two levels here, Dept inside Full, and still gets "&&" and not
    // "&&&&". The ampersand of the static text itself is doubled as well.
    EXPECT_EQ(Expand(L"%Full%", true), L"R&&D x&&y");
    EXPECT_EQ(Expand(L"A&B %Dept% %Full%", false), L"A&B R&D R&D x&y");
}

// What a path or a command line built from the expansion is told about each character: the
// administrator's texts (static texts and what a call of theirs computes included) or a value's.
TEST_F(Expansion, EachCharacterKeepsItsOrigin) {
    AddVariable(L"Dept", Variable::VarTypeRuntimeVariable, L"R&D");
    AddVariable(L"Full", Variable::VarTypeStaticString, L"%Dept% x&y");
    AddVariable(L"Cut", Variable::VarTypeRuntimeVariable, L"Left(abcdef, 2)");
    AddVariable(L"Wrapped", Variable::VarTypeStaticString, L"Left(%Cut%, 20)");
    AddVariable(L"Four", Variable::VarTypeStaticString, L"Left(ab%Dept%, 4)");
    AddVariable(L"Self", Variable::VarTypeStaticString, L"x%Self%");
    // An empty value between two others must not break their run: "%Title%%Empty%%Title%" shows
    // one pair of brackets.
    AddVariable(L"Empty", Variable::VarTypeRuntimeVariable, L"");
    // Calls carry the origin of each character they copy: "Right(ab%Title%, 8)" takes eight of the
    // nine characters of "abBracket", so "b" stays outside the brackets. A computed number such as
    // Length's 7 counts as the administrator's. The texts N/A and #RECURSION# count as values.
    const struct {
        const wchar_t* text;
        bool doubleAmpersands;
        const wchar_t* expected;
    } cases[] = {
        {L"a%Title%b", false, L"a[Bracket]b"},
        {L"%Title%%NameOfSelectedFile%", false, L"[BracketBracket.prt]"},
        {L"%Title%%Empty%%Title%", false, L"[BracketBracket]"},
        {L"100%% %Title% %%", false, L"100% [Bracket] %"},
        {L"%Full%", false, L"[R&D] x&y"},
        {L"%Title%-%Full%-%Title%-%Full%", false, L"[Bracket]-[R&D] x&y-[Bracket]-[R&D] x&y"},
        {L"%Title%%Title%", false, L"[BracketBracket]"},
        {L"%Dept%%Dept%", true, L"[R&&DR&&D]"},
        {L"A&B %Dept% %Full%", true, L"A&B [R&&D] [R&&D] x&&y"},
        {L"%Full%%Full%", true, L"[R&&D] x&&y[R&&D] x&&y"},
        {L"Left(%Cut%, 4)", false, L"[Left]"},
        {L"Reverse(x%Title%y)", false, L"y[tekcarB]x"},
        {L"Mid(%Title%, 2, 3)", false, L"[ack]"},
        {L"Right(ab%Title%, 8)", false, L"b[Bracket]"},
        {L"Length(%Title%)", false, L"7"},
        {L"%Wrapped%", false, L"[Left(abcdef, 2)]"},
        {L"%Four%-%Four%", false, L"ab[R&]-ab[R&]"},
        {L"CurrentTime(%%%%-%Title%)", false, L"%-[Bracket]"},
        {L"%Self%", false, L"x[#RECURSION#]"},
        {L"%Unknown% %a", false, L"[N/A] %a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Origins(c.text, c.doubleAmpersands), c.expected) << c.text;
        VarHandler handler(&context);
        // Both entry points must give the same text, so a change to one has to hold for the other.
        // Each case gets a new handler here.
        EXPECT_EQ(Str(handler.ExpandWithOrigins(c.text, c.doubleAmpersands).Text()),
                  Str(handler.ExpandString(c.text, c.doubleAmpersands)))
            << c.text;
    }
}

TEST_F(Expansion, StaticTextsExpandUpToTheDepthLimitAndLoopsEnd) {
    AddVariable(L"Self", Variable::VarTypeStaticString, L"x%Self%");
    AddVariable(L"A", Variable::VarTypeStaticString, L"a%B%");
    AddVariable(L"B", Variable::VarTypeStaticString, L"b%A%");
    // Six references in one text would grow sixfold at each level if loops were followed down to
    // the depth limit. Each one ends at once, so six markers are the whole result.
    AddVariable(L"Wide", Variable::VarTypeStaticString, L"%Wide%%Wide%%Wide%%Wide%%Wide%%Wide%");
    AddVariable(L"EnvLoop", Variable::VarTypeEnvironmentVariable, L"%EnvLoop%");
    const std::wstring tooDeep = VarHandler::kTooDeep;
    // A loop ends when a variable comes up again inside its own expansion, not at the depth limit:
    // %Self% shows a single "x" before the marker, and %A% passes through A and B once each.
    ExpectAll({
        {L"%Self%", L"x" + tooDeep},
        {L"%A%", L"ab" + tooDeep},
        {L"%Wide%", tooDeep + tooDeep + tooDeep + tooDeep + tooDeep + tooDeep},
        {L"%EnvLoop%", tooDeep},
    });
}

TEST_F(Expansion, AChainOfStaticTextsEndsAtTheDepthLimit) {
    for (int length : {VarHandler::kMaxDepth, VarHandler::kMaxDepth + 1}) {
        // The names V0, V1 and so on are used again for the longer chain, and the first variable
        // of a name wins, so the old chain has to go first.
        action.Variables().clear();
        for (int i = 0; i < length; ++i) {
            const std::wstring name = L"V" + std::to_wstring(i);
            // Each text refers to the next and the last one holds "end". A length of 3 gives V0 =
            // "%V1%", V1 = "%V2%", V2 = "end".
            const std::wstring value = i + 1 < length ? L"%V" + std::to_wstring(i + 1) + L"%" : L"end";
            AddVariable(name.c_str(), Variable::VarTypeStaticString, value.c_str());
        }
        // A chain of exactly kMaxDepth texts still reaches its end. One text more and the marker
        // takes the place of "end".
        EXPECT_EQ(Expand(L"%V0%"), length <= VarHandler::kMaxDepth ? L"end" : VarHandler::kTooDeep)
            << "chain of " << length;
    }
}

TEST_F(Expansion, WithoutASelectedFileFileValuesAreNotAvailable) {
    files = FileSelection();
    // The positions belong to the selection just replaced, so they are set anew, as in SetUp. The
    // configuration and the current folder come from the context itself and stay available.
    context.ResetPositions();
    ExpectAll({
        {L"%CurrentVersionOfFile%", L"N/A"},
        {L"%Title%", L"N/A"},
        {L"%NameOfSelectedFile%", L"N/A"},
        {L"%TimeFileModified%", L"N/A"},
        {L"%DirOfSelectedFile%", L"N/A"},
        {L"%CurrentConfig%", L""},
        {L"%NameOfCurrentFolder%", L"Out"},
    });
}

TEST_F(Expansion, FailingVaultCallsGiveTheirFixedTexts) {
    standin::CallLog& log = client->Log();
    // The two failures have different fallbacks: an unreadable vault name gives an empty text, an
    // unreadable state gives N/A.
    log.Fail(L"IVdxVault5::GetName", E_FAIL);
    log.Fail(L"IVdxFile::GetCurrentState", E_FAIL);
    ExpectAll({
        {L"%NameOfCurrentVault%", L""},
        {L"%SelectedFileCurrentWorkflowState%", L"N/A"},
    });
    // A fault stays in force until cleared. Without this the next results could also stem from the
    // earlier ones.
    log.ClearFaults();
    // Folders and files are both fetched through this call, so one fault reaches the folder path,
    // the card value and the revision alike.
    log.Fail(L"IVdxVault5::GetObjectById", E_FAIL);
    ExpectAll({{L"%CurrentFolderPath%", L"N/A"}, {L"%Title%", L"N/A"}, {L"%CurrentRevisionOfFile%", L"N/A"}});
}

TEST_F(Expansion, CardReadsOfOneFileAskTheVaultForItOnce) {
    // Drops the calls logged so far, so that the counts below cover this one expansion.
    client->Log().Clear();
    EXPECT_EQ(Expand(L"%Title% %Count% %Weight%"), L"Bracket 42 1.2e+06");
    // The three tokens share one handler, which fetches the file once and keeps it. The card is
    // still opened separately for each variable.
    EXPECT_EQ(client->Log().CallsTo(L"IVdxVault5::GetObjectById").size(), 1u);
    EXPECT_EQ(client->Log().CallsTo(L"IVdxFile::GetCardEnumerator").size(), 3u);
}

TEST_F(Expansion, SetVariableGivesTheValueToTheFirstOfThatExactName) {
    Variable& first = AddVariable(L"Answer", Variable::VarTypeRuntimeVariable, L"old");
    Variable& second = AddVariable(L"Answer", Variable::VarTypeRuntimeVariable, L"old");
    Variable& path = AddVariable(L"Path", Variable::VarTypeRegistryVariable, L"old");
    VarHandler handler(&context);
    // Differs only in case, so it matches no variable and changes nothing.
    handler.SetVariable(L"answer", L"lower");
    EXPECT_EQ(Str(first.GetValue()), L"old");
    handler.SetVariable(L"Answer", L"new");
    handler.SetVariable(L"Path", L"HKLM\\x");
    EXPECT_EQ(Str(first.GetValue()), L"new");
    EXPECT_EQ(Str(second.GetValue()), L"old");
    EXPECT_EQ(Str(path.GetValue()), L"HKLM\\x");
    // The registry variable accepted the new value above, but a variable of that type still
    // expands to N/A.
    EXPECT_EQ(Expand(L"%Answer% %Path%"), L"new N/A");
}

// ---- serial numbers

class SerialNumbers : public Expansion {
  protected:
    void SetUp() override {
        Expansion::SetUp();
        ASSERT_TRUE(client->Model().AddSerialGenerator(L"Drawings", L"DWG-%04d", 1));
        // The name differs from the other generator's by one letter, and the numbers have another
        // form and start at 7, so a result tells which generator was used.
        ASSERT_TRUE(client->Model().AddSerialGenerator(L"Drawing", L"D-%d", 7));
    }
    // Counts the requests made to the vault, which can be more than the numbers that show up in a
    // text.
    std::size_t Draws() const { return client->Log().CallsTo(L"IVdxSerialNumbers::GetNextValue").size(); }
};

TEST_F(SerialNumbers, ReuseGivesTheValueDrawnEarlierInTheRun) {
    EXPECT_EQ(Expand(L"%SerialNumber(Drawings)%"), L"DWG-0001");
    EXPECT_EQ(Expand(L"%ReuseSerialNumber(Drawings)%"), L"DWG-0001");  // a later command
    EXPECT_EQ(Expand(L"%SerialNumber(Drawings)%"), L"DWG-0002");
    EXPECT_EQ(Expand(L"%ReuseSerialNumber(Drawings)%"), L"DWG-0002");
    EXPECT_EQ(Str(context.serialNumbers[L"Drawings"]), L"DWG-0002");
    EXPECT_EQ(Draws(), 2u);

    // Once the stored numbers are gone there is nothing to reuse, so the reuse token draws a new
    // number itself.
    context.serialNumbers.clear();  // a new action run
    EXPECT_EQ(Expand(L"%ReuseSerialNumber(Drawings)%"), L"DWG-0003");
}

TEST_F(SerialNumbers, ATokenTwiceInOneTextKeepsTheFirstValueAndDrawsTwice) {
    // Both tokens cause a draw, but the text shows the first number in both places. The context
    // keeps the last one, DWG-0002, although it appears nowhere in the text.
    EXPECT_EQ(Expand(L"%SerialNumber(Drawings)% %SerialNumber(Drawings)%"), L"DWG-0001 DWG-0001");
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(Str(context.serialNumbers[L"Drawings"]), L"DWG-0002");
}

TEST_F(SerialNumbers, AVariableOfTheSerialTypesNamesItsGenerator) {
    AddVariable(L"Drawings", Variable::VarTypeSerialNumber);
    AddVariable(L"Part(Drawings)", Variable::VarTypeSerialNumber);
    AddVariable(L"Again(Drawings)", Variable::VarTypeReuseSerialNumber);
    // Without parentheses the name "Drawings" ends up at the generator "Drawing", whose first
    // number is D-7. With them, the generator is the name between them.
    EXPECT_EQ(Expand(L"%Drawings%"), L"D-7");
    EXPECT_EQ(Expand(L"%Part(Drawings)%"), L"DWG-0001");
    // Depends on the line before: the number drawn there is stored under the generator's name, so
    // a variable with a different name finds it.
    EXPECT_EQ(Expand(L"%Again(Drawings)%"), L"DWG-0001");
}

TEST_F(SerialNumbers, AFailedDrawShowsTheCauseAndReadsNotAvailable) {
    // Must exist before the expansion, because the message box is modal and the test would wait in
    // it until someone closed it.
    dispatchtest::MessageBoxes boxes;
    ASSERT_TRUE(boxes.Installed());
    EXPECT_EQ(Expand(L"[%SerialNumber(Unknown)%]"), L"[N/A]");
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Summary();
    const std::wstring text = boxes.Boxes()[0].text;
    const std::wstring start = L"Error re-naming file with serial number Unknown\nCause: ";
    // Only the fixed start is compared, as the cause after it comes from elsewhere. The next check
    // makes sure that some cause is given.
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_GT(text.size(), start.size()) << text;
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Dispatch");
}

TEST_F(SerialNumbers, AFailedDrawKeepsTheValuesDrawnBefore) {
    dispatchtest::MessageBoxes boxes;
    client->Log().Fail(L"IVdxSerialNumbers::GetNextValue", E_FAIL);
    context.serialNumbers[L"Drawing"] = L"kept";
    // A stored number is returned without asking the vault, so the fault does not matter here and
    // the single box counted below comes from the draw that follows.
    EXPECT_EQ(Expand(L"%ReuseSerialNumber(Drawing)%"), L"kept");
    EXPECT_EQ(Expand(L"%SerialNumber(Drawings)%"), L"N/A");
    EXPECT_EQ(boxes.Boxes().size(), 1u) << boxes.Summary();
    EXPECT_EQ(Str(context.serialNumbers[L"Drawing"]), L"kept");
    // A failed draw leaves no entry. If N/A were stored, a later reuse token would take it for a
    // drawn number.
    EXPECT_EQ(context.serialNumbers.count(L"Drawings"), 0u);
}

// ---- error texts

TEST_F(Expansion, VaultErrorTextIsTheCommonMessageWhateverTheVaultSays) {
    // No client is installed here, so the texts are the English defaults.
    EXPECT_EQ(Str(GetVaultErrorText(E_FAIL, vault)), L"An unspecified error occurred.");
    // A code without a text of its own is shown as a hexadecimal number.
    EXPECT_EQ(Str(GetVaultErrorText(static_cast<HRESULT>(0x80040203), vault)), L"Vault error 0x80040203.");
    // The vault may be null, since the text is found from the code alone.
    EXPECT_EQ(Str(GetVaultErrorText(static_cast<HRESULT>(0x80072EE7), nullptr)),
              L"The server name could not be resolved.");
}

}  // namespace
