// The run hook end to end: the add-in object in this program, the vault stand-in as the client,
// and the CAD stand-in as a real process running directive macros that save outputs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "run_support.h"

namespace runtest {
namespace {

constexpr HRESULT kPermissionDenied = static_cast<HRESULT>(0x80040203);

TEST_F(TaskRunTest, ConversionAddsCardsReferencesAndChecksInTheOutputs) {
    VaultModel& model = client.Model();
    model.AddVariable(L"Description");
    model.AddVariable(L"Note");
    model.AddVariable(L"Source version", 2);
    SetValue(taskvalue::kFileCardData, _variant_t(L"Description;1;\nNote;8;made; by the task\nSource version;5;\n"));
    SetValue(taskvalue::kRefToSource, _variant_t(true));

    const HRESULT hr = Run({bracket, frame});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ExpectFinalStatus(7, L"");

    for (long source : {bracket, frame}) {
        const long output = model.FileIdAt(PathOf(source) + L".pdf");
        ASSERT_NE(0, output) << "no output of " << Narrow(PathOf(source));
        EXPECT_FALSE(model.IsCheckedOut(output));
        EXPECT_EQ(L"FERNHOLD Task Add-in", model.CheckInComments(output).back());
        EXPECT_EQ(PathOf(source), TextOf(model.CardValue(output, 0, L"Description", L"@")));
        EXPECT_EQ(L"made; by the task", TextOf(model.CardValue(output, 0, L"Note", L"@")));
        const auto version = model.CardValue(output, 0, L"Source version", L"@");
        ASSERT_TRUE(version);
        EXPECT_EQ(model.File(source)->version, static_cast<long>(*version));
        EXPECT_EQ(std::vector<long>{source}, model.References(output));
    }

    const std::wstring outputs = TextOf(task->Value(L"__output_list"));
    EXPECT_NE(std::wstring::npos, outputs.find(L"<extra>" + PathOf(bracket) + L".pdf</extra>")) << Narrow(outputs);
    const std::wstring selection = TextOf(task->Value(L"__selection_list"));
    EXPECT_NE(std::wstring::npos, selection.find(L"<path>" + PathOf(frame) + L"</path>")) << Narrow(selection);

    const auto progress = task->Progress();
    ASSERT_EQ(4u, progress.size());
    EXPECT_EQ(standin::ProgressCall::Kind::Range, progress[0].kind);
    EXPECT_EQ(3, progress[0].value);
    EXPECT_EQ(PathOf(bracket), progress[0].text.value_or(L""));
    EXPECT_EQ(1, progress[1].value);
    EXPECT_EQ(PathOf(frame), progress[1].text.value_or(L""));
    EXPECT_EQ(2, progress[2].value);
    EXPECT_EQ(L"Adding files to vault...", progress[2].text.value_or(L""));
    EXPECT_EQ(3, progress[3].value);
    EXPECT_EQ(L"", progress[3].text.value_or(L""));
}

TEST_F(TaskRunTest, AnEmptySelectionCancelsWithoutStartingTheApplication) {
    const HRESULT hr = Run({});
    EXPECT_EQ(S_FALSE, hr) << Hex(hr);
    EXPECT_EQ(-1, cmd.cancel);
    ExpectFinalStatus(9, L"No file selected.");
    EXPECT_FALSE(CadStarted());
}

// Status reads: 1 before the files are listed, then one before each file.
TEST_F(TaskRunTest, ACancelBeforeTheSecondFileKeepsTheFirstOutputAndSetsNoStatus) {
    UseCustomStl();
    WriteErrorLog();
    const std::wstring settings = CadSettings();
    const HRESULT hr = Run({bracket, frame}, Scripted({std::nullopt, std::nullopt, 6L, 6L}));
    EXPECT_EQ(S_FALSE, hr) << Hex(hr);
    EXPECT_EQ(-1, cmd.cancel);
    EXPECT_TRUE(task->StatusCalls().empty());
    EXPECT_NE(0, client.Model().FileIdAt(PathOf(bracket) + L".pdf"));
    EXPECT_EQ(0, client.Model().FileIdAt(PathOf(frame) + L".pdf"));
    EXPECT_FALSE(TextOf(task->Value(L"__output_list")).empty());
    EXPECT_TRUE(CadStarted());
    ExpectEndStepsRan(settings);
}

// A start that fails even after its restart, and a macro that crashes the application on every
// try, end the file loop early; the application is still stopped, the settings come back and
// the error log is checked in, and the task fails with the controller's message.
TEST_F(TaskRunTest, AFailedStartOrACrashEndsTheLoopAndTheEndStepsStillRun) {
    struct Case {
        const char* name;
        const wchar_t* knob;  // set to 1 on the CAD stand-in, or none
        unsigned probes;      // of the running-object table, per start
        const wchar_t* macro;
        size_t starts;
        const wchar_t* message;
    } cases[] = {
        {"start fails", L"NeverRegister", 2, kSavePdfMacro, 2, L"Failed to start FERNHOLD 2024."},
        {"crash", nullptr, 120, L"#ferncad directives\ncrash\n", 3, L"Failed to run FERNHOLD macro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(long(TaskTypeConversion), VT_I4));
        SetValue(taskvalue::kScript, _variant_t(c.macro));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetValue(taskvalue::kErrorLogPath, _variant_t(L"Logs"));
        UseCustomStl();
        WriteErrorLog();
        TaskRunTiming timing = ShortRunTiming();
        timing.controller.findProbes = c.probes;
        taskrun_testing::SetTiming(timing);
        if (c.knob) standIn.Set(c.knob, 1);
        // The controller's own record of its starts: a process killed before it got to write the
        // stand-in's record (a loaded machine) is a start all the same.
        const fhtest::TempFolder traceFolder;
        fhtest::TraceFile trace(traceFolder);
        const std::wstring settings = CadSettings();

        const HRESULT hr = Run({bracket, frame});
        EXPECT_TRUE(FAILED(hr)) << Hex(hr);
        ExpectFinalStatus(9, c.message);
        EXPECT_EQ(c.starts, trace.CountOf(L"CreateProcess ID: "));
        EXPECT_EQ(0, client.Model().FileIdAt(PathOf(frame) + L".pdf")) << "the second file ran";
        ExpectEndStepsRan(settings);
        if (c.knob) standIn.Set(c.knob, 0);
    }
}

TEST_F(TaskRunTest, ASuspendedTaskWaitsForTheResumeAndGoesOn) {
    const HRESULT hr = Run({bracket}, Scripted({std::nullopt, 10L, 10L, 11L}));
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    const auto calls = task->StatusCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(5, calls[0].status);
    EXPECT_EQ(3, calls[1].status);
    EXPECT_EQ(7, calls[2].status);
    EXPECT_NE(0, client.Model().FileIdAt(PathOf(bracket) + L".pdf"));
}

// Each final status that a run can end with, by what its macro or its vault did.
TEST_F(TaskRunTest, FinalStatusTexts) {
    struct Case {
        const char* name;
        const wchar_t* macro;
        bool logWritten;
        const wchar_t* failingCall;
        HRESULT result;
        const wchar_t* message;
    } cases[] = {
        {"nothing saved", L"#ferncad directives\nopen \"<Filepath>\"\n", false, nullptr, S_OK, L"No file converted."},
        {"error log written", kSavePdfMacro, true, nullptr, S_OK,
         L"Task finished with errors. Please see the log-file for more details."},
        {"check-in failed", kSavePdfMacro, false, L"IVdxBatchCheckIn::CheckIn", E_ACCESSDENIED,
         L"The outputs could not be added to the vault or checked in."},
        {"batch add failed", kSavePdfMacro, false, L"IVdxBatchAdd::Commit", E_ACCESSDENIED,
         L"The outputs could not be added to the vault or checked in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewTask();
        SetValue(taskvalue::kScript, _variant_t(c.macro));
        if (c.logWritten) WriteErrorLog();
        client.Log().ClearFaults();
        if (c.failingCall) client.Log().Fail(c.failingCall, c.result);
        const HRESULT hr = Run({frame});
        EXPECT_EQ(c.result, hr) << Hex(hr);
        ExpectFinalStatus(9, c.message);
        // What the vault did not take is not left in its folders, and the log says so.
        const std::wstring output = PathOf(frame) + L".pdf";
        const long outputId = client.Model().FileIdAt(output);
        EXPECT_TRUE(outputId != 0 || !Exists(output)) << "left in the vault's folder, unknown to the vault";
        if (outputId == 0 && c.failingCall) {
            EXPECT_NE(std::wstring::npos, ReadAll(LogPath()).find(L"The file '" + output + L"' could not be added"))
                << Narrow(ReadAll(LogPath()));
        }
        client.Model().RemoveFileFromVault(outputId);
    }
}

TEST_F(TaskRunTest, AMacroThatKeepsFailingFailsTheTaskWithTheControllersMessage) {
    SetValue(taskvalue::kScript, _variant_t(L"#ferncad directives\nfail 3\n"));
    const HRESULT hr = Run({bracket, frame});
    EXPECT_EQ(E_FAIL, hr) << Hex(hr);
    // Error code 3 has no reason of its own.
    ExpectFinalStatus(9, L"Failed to run FERNHOLD macro.");
    // The first file's range, then the end of the run: the second file never ran.
    EXPECT_EQ(3u, task->Progress().size());
}

// An administrator's edit that does not compile: the engine names the line, the task fails.
TEST_F(TaskRunTest, ASyntaxErrorInAnEditedScriptFailsTheTaskAndNamesItsLine) {
    SetValue(taskvalue::kType, _variant_t(long(TaskTypeScript), VT_I4));
    SetValue(taskvalue::kScript, _variant_t(L"Option Explicit\n"
                                            L"Sub main()\n"
                                            L"    Dim count As Long\n"
                                            L"    count = (1 +\n"
                                            L"End Sub\n"));
    const HRESULT hr = Run({bracket});
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    const auto final = FinalStatus();
    ASSERT_TRUE(final);
    EXPECT_EQ(9, final->status);
    EXPECT_EQ(L"Failed to run FERNHOLD macro.", final->message.value_or(L""));
    // The generator's two marker lines come first: the statement is line 6 of the macro file.
    EXPECT_TRUE(standIn.RecordHas(L"compile error at line 6")) << Narrow(standIn.Record());
}

TEST_F(TaskRunTest, AnUnreachableThemeFailsTheRunWithItsMessage) {
    const long themes = client.Model().AddFolder(VaultModel::kRootFolderId, L"Themes");
    const long theme = client.Model().AddFile(themes, L"Part.theme", 1, "theme");
    client.Model().DenyPermission(PathOf(theme));
    SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormat3DPdf), VT_I4));
    SetValue(taskvalue::kPart3DPDFThemePath, _variant_t(L"<VaultPath>\\Themes\\Part.theme"));

    const HRESULT hr = Run({bracket});
    EXPECT_EQ(kPermissionDenied, hr) << Hex(hr);
    const auto calls = task->StatusCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(9, calls.front().status);
    EXPECT_EQ(kPermissionDenied, calls.front().result);
    EXPECT_EQ(L"No Permission to access 3dPDF Theme Path", calls.front().message.value_or(L""));
    EXPECT_NE(std::wstring::npos, ReadAll(LogPath()).find(L"No Permission to access 3dPDF Theme Path '"));
    ExpectFinalStatus(9, L"No Permission to access 3dPDF Theme Path");
}

// The CAD application announces a part's DXF (its save and its export) before it writes it, so
// the file that the macro saves beside its source in the vault is the run's output: it is still
// there after the run, added to the vault and checked in.
TEST_F(TaskRunTest, APartsDxfSavedInsideTheVaultIsAddedAsItsOutput) {
    SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatDxf), VT_I4));
    SetValue(taskvalue::kScript, _variant_t(kSaveDxfMacro));

    const HRESULT hr = Run({bracket});
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    ExpectFinalStatus(7, L"");
    const std::wstring dxf = PathOf(bracket) + L".dxf";
    EXPECT_NE(std::wstring::npos, ReadAll(dxf).find(L"format: DXF\n")) << Narrow(ReadAll(dxf));
    const long output = client.Model().FileIdAt(dxf);
    ASSERT_NE(0, output) << "the DXF was not added";
    EXPECT_FALSE(client.Model().IsCheckedOut(output));
}

TEST_F(TaskRunTest, AMissingMapFileIsFetchedFromTheVault) {
    const long maps = client.Model().AddFolder(VaultModel::kRootFolderId, L"Maps");
    const long map = client.Model().AddFile(maps, L"layers.map", 1, "map");
    client.Model().RemoveLocalCopy(map);
    SetValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatDxf), VT_I4));
    SetValue(taskvalue::kMapFilePath, _variant_t(L"<VaultPath>\\Maps\\layers.map"));
    SetValue(taskvalue::kScript, _variant_t(kSaveDxfMacro));

    const HRESULT hr = Run({bracket});
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    ExpectFinalStatus(7, L"");
    EXPECT_EQ(1, client.Model().LocalVersion(map));
    EXPECT_EQ(1u, client.Log().CallsTo(L"IVdxFile::GetFile").size());
}

TEST_F(TaskRunTest, PrintAndScriptTasks) {
    struct Case {
        const char* name;
        long type;
        size_t progressCalls;
        bool selectionListWritten;
    } cases[] = {
        {"print", TaskTypePrint, 2, true},
        {"script", TaskTypeScript, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task = std::make_shared<standin::TaskInstanceState>();
        SetValue(taskvalue::kType, _variant_t(c.type, VT_I4));
        SetValue(taskvalue::kFhVersion, _variant_t(2024L, VT_I4));
        SetValue(taskvalue::kScript, _variant_t(L"#ferncad directives\nopen \"<Filepath>\"\nprint \"<Filepath>.prn\"\n"));
        const HRESULT hr = Run({bracket});
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        ExpectFinalStatus(7, L"");
        EXPECT_EQ(c.progressCalls, task->Progress().size());
        EXPECT_EQ(c.selectionListWritten, task->Value(L"__selection_list").has_value());
        EXPECT_FALSE(task->Value(L"__output_list").has_value());
        EXPECT_EQ(0, client.Model().FileIdAt(PathOf(bracket) + L".prn")) << "a print is no output";
    }
}

}  // namespace
}  // namespace runtest
