// The data cards of a conversion's outputs, filled from their sources by FileCardData, and the
// references from each output to its source.
#include "vault_fixture.h"

namespace vdxtest {
namespace {

// A line is destination;kind;text, and only the first two semicolons separate, so in "Title;8;a;b"
// the text is "a;b". Blank lines are skipped, the last line needs no line break, and a kind that
// is missing or no number becomes 0.
TEST(FileCardData, LinesAsTheFileCardPageWritesThem) {
    struct Case {
        const wchar_t* text;
        std::vector<FileCardLine> lines;
    } cases[] = {
        {L"Title;8;a;b\n", {{L"Title", 8, L"a;b"}}},
        {L"Rev;4;\n\n\nDesc;100;Description", {{L"Rev", 4, L""}, {L"Desc", 100, L"Description"}}},
        {L"Odd;x;\nBare\n", {{L"Odd", 0, L""}, {L"Bare", 0, L""}}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const std::vector<FileCardLine> lines = ParseFileCardData(c.text);
        // Has to stop the case on a mismatch, as the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(c.lines.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(c.lines[i].destination, lines[i].destination);
            EXPECT_EQ(c.lines[i].kind, lines[i].kind);
            EXPECT_EQ(c.lines[i].text, lines[i].text);
        }
    }
    // Writing is the reverse of parsing: the semicolon in the text is not escaped, and an empty
    // text still keeps the second separator.
    EXPECT_EQ(L"Title;8;a;b\n", FormatFileCardLine({L"Title", 8, L"a;b"}));
    EXPECT_EQ(L"Rev;4;\n", FormatFileCardLine({L"Rev", 4, L""}));
}

class Cards : public VdxManagerTest {
  protected:
    void SetUp() override {
        VdxManagerTest::SetUp();
        parts = Model().AddFolder(standin::VaultModel::kRootFolderId, L"Parts");
        plate = Model().AddFile(parts, L"Plate.fhdprt", 3);
        bracket = Model().AddFile(parts, L"Bracket.dxf", 4);
        ASSERT_TRUE(parts && plate && bracket);
        // Versions 2 and 3 differ in revision and state, so a card filled from the wrong version
        // of the plate shows at once.
        Model().SetRevision(plate, 2, L"B");
        Model().SetRevision(plate, 3, L"C");
        Model().SetWorkflowState(plate, 2, L"Approved");
        Model().SetWorkflowState(plate, 3, L"Released");
        for (const wchar_t* name : {L"Source", L"Folder", L"Conf", L"Rev", L"Ver", L"State", L"Note",
                                    L"LatestRev", L"Description", L"Material", L"Title"})
            Model().AddVariable(name);
        Model().AddVariable(L"Date", 5);
        Model().SetCardValue(plate, 2, L"Description", L"Default", _variant_t(L"Plate 2 mm"));
        // The plate has an empty Material in configuration Default and Steel in "@", which makes
        // the fallback from one to the other visible.
        Model().SetCardValue(plate, 2, L"Material", L"Default", _variant_t(L""));
        Model().SetCardValue(plate, 2, L"Material", L"@", _variant_t(L"Steel"));
        // The bracket has different values in both places, so the result tells which one was read:
        // Brass from "@" or Copper from Default.
        Model().SetCardValue(bracket, 4, L"Material", L"@", _variant_t(L"Brass"));
        Model().SetCardValue(bracket, 4, L"Material", L"Default", _variant_t(L"Copper"));

        // The plate is fixed at version 2 although version 3 exists. The bracket has version 0,
        // which stands for the latest, here 4.
        plateSource = SourceOf(plate, L"Parts\\Plate.fhdprt", 2);
        bracketSource = SourceOf(bracket, L"Parts\\Bracket.dxf", 0);
    }

    VdxManager::File SourceOf(long file, const std::wstring& relative, long version) {
        VdxManager::File record;
        record.path = PathIn(relative);
        record.docId = file;
        record.projId = parts;
        record.version = version;
        // Comes last because the check is given the record itself, with its path and ids already
        // filled in.
        record.isNative = VdxManager::IsNativeCadFile(record);
        return record;
    }

    std::wstring Card(long file, const wchar_t* variable) const {
        const auto value = Model().CardValue(file, 0, variable, L"@");
        // A variable without a value gives "(none)", so it cannot be confused with one that was
        // set to an empty text.
        return value ? Text(*value) : L"(none)";
    }

    long parts = 0, plate = 0, bracket = 0;
    VdxManager::File plateSource, bracketSource;
};

TEST_F(Cards, OutputCardsComeFromTheSourceByTheMapping) {
    // Source is listed twice, and the path written by kind 1 must survive the later line of kind
    // 42. The destination "title" differs from the variable Title only in case and must not reach
    // it. Title itself is mapped from Missing, which the vault does not have, so its card stays
    // without a value.
    SetValue(L"FileCardData",
             _variant_t(L"Source;1;\nFolder;2;\nConf;3;\nRev;4;\nVer;5;\nState;6;\nDate;7;\nNote;8;a;b\n"
                        L"LatestRev;9;\nDescription;100;Description\nMaterial;100;Material\n"
                        L"title;8;wrong case\nTitle;100;Missing\nUnknown;8;x\nSource;42;\n"));
    Bind(1);
    StartLog();
    const std::wstring platePdf = PathIn(L"Out\\Plate.pdf");
    const std::wstring bracketPdf = PathIn(L"Out\\Bracket.pdf");
    Output(platePdf, L"Default", &plateSource);
    Output(bracketPdf, L"Default", &bracketSource);
    const HRESULT hr = AddOutputs();
    ASSERT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
    const long plateOut = Model().FileIdAt(platePdf);
    const long bracketOut = Model().FileIdAt(bracketPdf);
    // Without both files the card lookups below would say nothing about the mapping.
    ASSERT_TRUE(plateOut && bracketOut);

    // Rev and LatestRev show the two versions side by side: B belongs to version 2, which the
    // source names, and C to version 3, the newest one.
    struct Case {
        long output;
        const wchar_t* variable;
        std::wstring value;
    } cases[] = {
        {plateOut, L"Source", plateSource.path},
        {plateOut, L"Folder", PathIn(L"Parts")},
        {plateOut, L"Conf", L"Default"},
        {plateOut, L"Rev", L"B"},
        {plateOut, L"Ver", L"2"},
        {plateOut, L"State", L"Approved"},
        {plateOut, L"Note", L"a;b"},
        {plateOut, L"LatestRev", L"C"},
        {plateOut, L"Description", L"Plate 2 mm"},
        // Empty in the output's configuration of a native document: the file's own value.
        {plateOut, L"Material", L"Steel"},
        // Lines naming no vault variable are skipped.
        {plateOut, L"Title", L"(none)"},
        // Version 0 of the source: the version the reader read, the latest.
        {bracketOut, L"Ver", L"4"},
        // Not a native document: only the file's own value counts.
        {bracketOut, L"Material", L"Brass"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Card(c.output, c.variable)) << Narrow(c.variable);
    // Checked for its type only, on the raw value, because Card() would turn the date into text.
    const auto date = Model().CardValue(plateOut, 0, L"Date", L"@");
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(VT_DATE, date->vt);

    // What the cards step read of a source stays in the record its outputs keep of it.
    ASSERT_EQ(2u, manager.Outputs().size());
    // Both pointers are dereferenced below, so a missing source has to end the test here.
    ASSERT_TRUE(manager.Outputs()[0].source && manager.Outputs()[1].source);
    const VdxManager::File& plateRecord = *manager.Outputs()[0].source;
    EXPECT_EQ(L"B", plateRecord.revision);
    EXPECT_EQ(L"C", plateRecord.latestRevision);
    EXPECT_EQ(L"Approved", plateRecord.workflowState);
    // The field holds the version that was read: 2 for the plate, although version 3 exists, and 4
    // for the bracket, whose source asked for version 0.
    EXPECT_EQ(2, plateRecord.latestVersion);
    EXPECT_EQ(4, manager.Outputs()[1].source->latestVersion);
}

TEST_F(Cards, FailedCardsAreReportedAndNothingIsCheckedIn) {
    SetValue(L"FileCardData", _variant_t(L"Note;8;x\n"));
    Bind(1);
    StartLog();
    const std::wstring pdf = PathIn(L"Out\\Plate.pdf");
    Output(pdf, L"", &plateSource);
    // Only the writing of card values fails, so the output has already been added to the vault
    // when the error comes up.
    Log().Fail(L"IVdxBatchUpdate::SetFileValue", E_ACCESSDENIED);
    const HRESULT hr = AddOutputs();
    // The code of the failed call is returned unchanged, and the log names it after the message.
    // The message is compared literally, so a new wording has to be changed here too.
    EXPECT_EQ(E_ACCESSDENIED, hr) << Hex(hr);
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("An error occured: Error creating references from source to "
                                          "destination file.\r\n\tE_ACCESSDENIED"))
        << log;
    // After the failure the output stays in the vault, checked out, because the check-in was not
    // reached.
    EXPECT_TRUE(Model().IsCheckedOut(Model().FileIdAt(pdf)));
    EXPECT_TRUE(Log().CallsTo(L"IVdxBatchCheckIn::CheckIn").empty());
}

TEST_F(Cards, OutputsReferToTheirSourcesWhenRefToSourceIsSet) {
    struct Case {
        const char* what;
        _variant_t refToSource;  // VT_EMPTY: not set
        std::vector<std::wstring> utilities;
        bool references;
    } cases[] = {
        {"set", _variant_t(true), {L"16", L"8", L"6"}, true},
        {"false", _variant_t(false), {L"16", L"6"}, false},
        {"not set", _variant_t(), {L"16", L"6"}, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round gets a new task over an empty state, or the "not set" case would still find
        // RefToSource from the rounds before it.
        state = std::make_shared<standin::TaskInstanceState>();
        task = nullptr;
        ASSERT_EQ(S_OK, standIn->CreateTaskInstance(state, &task));
        if (c.refToSource.vt != VT_EMPTY) SetValue(L"RefToSource", c.refToSource);
        Bind(1);
        StartLog();
        // The utilities requested in earlier rounds, and any calls made by Bind(), must not count
        // in the comparison below.
        Log().Clear();
        // A new name for each round, Plate1.pdf to Plate3.pdf, so references made in the first
        // round cannot appear on a later output.
        const std::wstring pdf = PathIn(L"Out\\Plate" + std::to_wstring(++round) + L".pdf");
        Output(pdf, L"", &plateSource);
        const HRESULT hr = AddOutputs();
        ASSERT_EQ(S_OK, hr) << Hex(hr) << " log: " << LogText();
        // The order counts as well: utility 8 is requested between 16 and 6, and only when
        // references are wanted.
        EXPECT_EQ(c.utilities, ArgsOf(L"IVdxVault::CreateUtility"));
        const std::vector<long> references = Model().References(Model().FileIdAt(pdf));
        // The whole list is compared, so a doubled reference fails as surely as a missing one.
        EXPECT_EQ(c.references ? std::vector<long>{plate} : std::vector<long>{}, references);
    }
}

}  // namespace
}  // namespace vdxtest
