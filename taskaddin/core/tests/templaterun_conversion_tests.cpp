// The conversion template (209) generated for one file and run in the CAD stand-in: which files
// it saves under which names, as the document sinks record them, and what it logs.
#include <gtest/gtest.h>

#include "TaskValues.h"
#include "templaterun_support.h"
#include "resource.h"

namespace macrotest {
namespace {

using fhtest::Hex;
using fhtest::Narrow;

// Puts each path on its own line, narrowed, so that a failed comparison prints the recorded list
// readably.
std::string Joined(const std::vector<std::wstring>& paths) {
    std::string text;
    for (const std::wstring& path : paths) text += Narrow(path) + "\n";
    return text;
}

// Gives the conversion tests a default output path; a test that needs another pattern sets the
// same task value again before it runs the macro.
class ConversionTemplate : public TemplateTest {
  protected:
    // The base SetUp goes first: it checks the vault root and Velmora.dll and gives the task its
    // error log folder, which ErrorLog() relies on.
    void SetUp() override {
        TemplateTest::SetUp();
        SetTaskValue(taskvalue::kOutputPath, _variant_t(L"<VaultPath>\\Out\\<Filename>"));
    }
    // Task values must be set before this call, since RunTemplate generates the macro text from
    // the task as it stands then. A failed ASSERT leaves this helper alone, so the expectations
    // after the call still run and print the log.
    void Convert(const std::wstring& document) {
        StartTask(TaskTypeConversion);
        const HRESULT hr = RunTemplate(IDR_SCRIPT_CONVERT, document);
        ASSERT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString());
    }
    // The path expected for an output under the default pattern: Out(L"Frame_0.pdf") is
    // "<root>\Out\Frame_0.pdf".
    std::wstring Out(const std::wstring& name) const { return Root() + L"\\Out\\" + name; }
};

// The default pattern holds nothing but <Filename>, so the three sheets would share the name
// Frame.pdf. The outputs are told apart by a number that counts from 0: S1 goes to Frame_0.pdf, S2
// to Frame_1.pdf and S3 to Frame_2.pdf.
TEST_F(ConversionTemplate, APdfOfEachSheetIsNumberedWhenTheNameHasNoConfiguration) {
    const std::wstring drawing = AddDocument(L"Drawings", L"Frame.fhddrw", "type: drawing\nsheets: S1, S2, S3\n");
    SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
    SetTaskValue(taskvalue::kOutputSheets, _variant_t(long(OutputAll), VT_I4));
    SetTaskValue(taskvalue::kFileSheets, _variant_t(4L, VT_I4));
    Convert(drawing);

    const std::vector<std::wstring> expected = {Out(L"Frame_0.pdf"), Out(L"Frame_1.pdf"), Out(L"Frame_2.pdf")};
    EXPECT_EQ(expected, RecordedPaths()) << Joined(RecordedPaths()) << Narrow(ErrorLog());
    // The recorded paths tell what the sinks heard; this checks that the files are on the disk as
    // well.
    for (const std::wstring& file : expected) EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str()));
    EXPECT_EQ(L"", ErrorLog());
}

// Configurations chosen by the task, and how their names go into the file names.
TEST_F(ConversionTemplate, ConfigurationsByChoiceAndTheirNamesInFileNames) {
    // One row of the table. The files are compared as a list, so their order counts too; a null
    // `logged` means that the error log has to stay empty.
    struct Case {
        const char* name;
        const char* configurations;
        long outputConfs;
        const wchar_t* pattern;
        std::vector<std::wstring> files;
        const wchar_t* logged;
    } cases[] = {
        {"a pattern, case ignored", "Default, DEFAULT-2, Other", OutputNamed, L"Def*",
         {L"Bracket-Default.step", L"Bracket-DEFAULT-2.step"}, nullptr},
        {"no match", "Default, Other", OutputNamed, L"Zed*", {}, L"didn't contain any configurations named 'Zed*'."},
        {"a slash in the name", "A/B", OutputAll, L"", {L"Bracket-AB.step"}, nullptr},
    };
    // The rows share one fixture, so whatever a former row left behind is reset at the top of the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RecordedPaths() reads the whole call list, so the outputs of the former row would
        // otherwise count for this one.
        context.calls.clear();
        // A new state drops the values set for the former row, such as its name pattern. The
        // values from SetUp go with it, which is why the error log folder and the output path are
        // set again below. ErrorLog() takes the log's name from this state's Guid().
        taskState = std::make_shared<standin::TaskInstanceState>();
        ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(taskState, taskLog, &task));
        SetTaskValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
        SetTaskValue(taskvalue::kOutputPath, _variant_t(L"<VaultPath>\\Out\\<Filename>-<Configuration>"));
        SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatStep), VT_I4));
        SetTaskValue(taskvalue::kStepVersion, _variant_t(214L, VT_I4));
        SetTaskValue(taskvalue::kOutputConfs, _variant_t(c.outputConfs, VT_I4));
        SetTaskValue(taskvalue::kNamedConf, _variant_t(c.pattern));
        SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
        // The row's index makes the folder name (Parts0, Parts1, Parts2), so that the same file
        // name can be added for each row with configurations of its own.
        const std::wstring part = AddDocument(L"Parts" + std::to_wstring(&c - cases), L"Bracket.fhdprt",
                                              std::string("type: part\nconfigurations: ") + c.configurations + "\n");
        Convert(part);

        // An empty `files` gives an empty list here, so the row without a match also proves that
        // nothing was saved.
        std::vector<std::wstring> expected;
        for (const std::wstring& file : c.files) expected.push_back(Out(file));
        EXPECT_EQ(expected, RecordedPaths()) << Joined(RecordedPaths()) << Narrow(ErrorLog());
        // The logged text starts with the document's full path, so for the second row the log must
        // hold "Document '<root>\Parts1\Bracket.fhdprt' didn't contain any configurations named
        // 'Zed*'."
        if (c.logged)
            EXPECT_NE(std::wstring::npos, ErrorLog().find(L"Document '" + part + L"' " + c.logged)) << Narrow(ErrorLog());
        else
            EXPECT_EQ(L"", ErrorLog());
        // Ends this row's application, because Convert starts the task again for the next row.
        manager->StopApplication(S_OK);
    }
}

// With an empty Project the pattern becomes "\\server\share\\Bracket". The doubled backslash in
// the middle has to shrink to one, while the pair at the front, which makes the path a network
// path, has to stay.
TEST_F(ConversionTemplate, AnOutputOnANetworkShareKeepsItsDoubleBackslashWhenAVariableIsEmpty) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\n");
    client.Model().AddVariable(L"Project");
    // The vault knows the part's one configuration; its Project value is empty.
    client.Model().SetConfigurations(client.Model().FileIdAt(part), {L"Default"});
    // Variables used in the output path are named in this value, separated by commas when there
    // are several.
    SetTaskValue(taskvalue::kUsedVariables, _variant_t(L"Project"));
    SetTaskValue(taskvalue::kOutputPath, _variant_t(L"\\\\server\\share\\%Project%\\<Filename>"));
    SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatStep), VT_I4));
    SetTaskValue(taskvalue::kOutputConfs, _variant_t(long(OutputLastActive), VT_I4));
    SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
    Convert(part);
    EXPECT_EQ(std::vector<std::wstring>{L"\\\\server\\share\\Bracket.step"}, RecordedPaths()) << Joined(RecordedPaths());
}

// A card value goes into the name as the card has it: a "%Description%" inside the part number
// is no placeholder, wherever the variables stand in the list.
TEST_F(ConversionTemplate, ACardValueInsertedIntoTheOutputNameIsNotExpandedAgain) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\n");
    const long file = client.Model().FileIdAt(part);
    client.Model().AddVariable(L"Part number");
    client.Model().AddVariable(L"Description");
    client.Model().SetConfigurations(file, {L"Default"});
    // Each value holds the other variable's placeholder, so a second expansion shows whichever
    // variable is replaced first. If the text were expanded again, "PN-%Description%" would turn
    // into "PN-Bent ..." instead of staying as it is.
    client.Model().SetCardValue(file, 0, L"Part number", L"Default", _variant_t(L"PN-%Description%"));
    client.Model().SetCardValue(file, 0, L"Description", L"Default", _variant_t(L"Bent %Part number%"));
    SetTaskValue(taskvalue::kUsedVariables, _variant_t(L"Part number,Description"));
    // %Other% is not among the used variables, so it stays in the file name as plain text.
    SetTaskValue(taskvalue::kOutputPath, _variant_t(L"<VaultPath>\\Out\\%Part number%_%Description%_%Other%"));
    SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatStep), VT_I4));
    SetTaskValue(taskvalue::kOutputConfs, _variant_t(long(OutputLastActive), VT_I4));
    SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
    Convert(part);
    EXPECT_EQ(std::vector<std::wstring>{Out(L"PN-%Description%_Bent %Part number%_%Other%.step")}, RecordedPaths())
        << Joined(RecordedPaths());
}

// The protocol decides the extension: 214 gives ".step" in the configuration test above, while 242
// gives ".stp" here.
TEST_F(ConversionTemplate, StepWithAp242IsPublishedAsStp) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\n");
    SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatStep), VT_I4));
    SetTaskValue(taskvalue::kStepVersion, _variant_t(242L, VT_I4));
    SetTaskValue(taskvalue::kOutputConfs, _variant_t(long(OutputLastActive), VT_I4));
    SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
    Convert(part);
    EXPECT_EQ(std::vector<std::wstring>{Out(L"Bracket.stp")}, RecordedPaths()) << Joined(RecordedPaths());
    const std::wstring exported = FileText(Out(L"Bracket.stp"));
    EXPECT_NE(std::wstring::npos, exported.find(L"step-protocol: 242")) << "not the AP242 publish:\n" << Narrow(exported);
}

// A part's DXF goes out as its flat pattern with the task's map file; the user's DXF preferences
// are back as they were once the macro is done.
TEST_F(ConversionTemplate, DxfWithTheMapFileRestoresTheDxfPreferences) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\nflat-patterns: Flat-Pattern1\n");
    SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatDxf), VT_I4));
    SetTaskValue(taskvalue::kOutputConfs, _variant_t(long(OutputLastActive), VT_I4));
    SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
    SetTaskValue(taskvalue::kEnableMapFile, _variant_t(1L, VT_I4));
    SetTaskValue(taskvalue::kMapFilePath, _variant_t(L"C:\\Maps\\layers.map"));
    SetTaskValue(L"Dxf_Version", _variant_t(3L, VT_I4));
    // The steps of Convert are written out here because the preferences have to be set between
    // them: the application is there once the task has started, and the macro must find the user's
    // values when it runs.
    StartTask(TaskTypeConversion);
    IFernCad* application = manager->Application();
    // These stand for the user's own preferences. Each differs from what the task asks for
    // (old.map against layers.map, off against on, 7 against 3), so a value that the macro failed
    // to put back would be noticed.
    ASSERT_EQ(S_OK, application->SetPreferenceText(1912, _bstr_t(L"C:\\old.map")));
    ASSERT_EQ(S_OK, application->SetPreferenceSwitch(1911, VARIANT_FALSE));
    VARIANT_BOOL done = VARIANT_FALSE;
    ASSERT_EQ(S_OK, application->SetPreferenceNumber(1901, 7, &done));

    const HRESULT hr = RunTemplate(IDR_SCRIPT_CONVERT, part);
    ASSERT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString());
    // An ASSERT, because the checks of the exported text below mean nothing when the file was not
    // saved.
    ASSERT_EQ(std::vector<std::wstring>{Out(L"Bracket.dxf")}, RecordedPaths()) << Joined(RecordedPaths()) << Narrow(ErrorLog());
    const std::wstring exported = FileText(Out(L"Bracket.dxf"));
    // The exported file lists the preferences that held during the save, which shows that the
    // task's values were in force at that moment and not merely set at some time.
    for (const wchar_t* line : {L"preference-1911: on", L"preference-1912: C:\\Maps\\layers.map", L"preference-1901: 3"})
        EXPECT_NE(std::wstring::npos, exported.find(line)) << Narrow(line) << " in\n" << Narrow(exported);

    // The variables start with values other than the expected ones, so a getter that wrote nothing
    // would not pass by chance.
    _bstr_t mapFiles;
    VARIANT_BOOL mapping = VARIANT_TRUE;
    long version = 0;
    ASSERT_EQ(S_OK, application->GetPreferenceText(1912, mapFiles.GetAddress()));
    ASSERT_EQ(S_OK, application->GetPreferenceSwitch(1911, &mapping));
    ASSERT_EQ(S_OK, application->GetPreferenceNumber(1901, &version));
    // An empty _bstr_t can give a null pointer, from which a std::wstring must not be built, hence
    // the length check.
    EXPECT_EQ(L"C:\\old.map", std::wstring(mapFiles.length() ? static_cast<const wchar_t*>(mapFiles) : L""));
    EXPECT_EQ(VARIANT_FALSE, mapping);
    EXPECT_EQ(7, version);
}

}  // namespace
}  // namespace macrotest
