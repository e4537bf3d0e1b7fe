// What the document and view sinks record while a macro runs in FERNCAD.EXE: saved and exported
// files with their labels, a part's DXF and DWG exports, prints, and the view texts of old CAD
// versions.
#include "CFHDocument.h"
#include "sinks_support.h"
#include "TaskValues.h"

namespace sinktest {
namespace {

using fhtest::Hex;
using fhtest::Narrow;

std::vector<std::wstring> Joined(std::vector<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

using RecordingTest = SinkTest;

// The label of an output is the document's current sheet or active configuration, through the
// task's choice of labels in a conversion task only.
TEST_F(RecordingTest, RecordsASavedFileWithTheLabelOfItsSheetOrConfiguration) {
    struct Case {
        const char* what;
        long taskType;
        long fileChoice;       // FileSheets and FileConfs
        long outputChoice;     // OutputSheets and OutputConfs
        const wchar_t* named;  // NamedSheet and NamedConf
        const wchar_t* document;
        const char* text;
        const wchar_t* output;
        const wchar_t* label;
    };
    const char* drawing = "type: drawing\nsheets: Cover, Detail\n";
    const char* part = "type: part\nconfigurations: Default, Large\n";
    const Case cases[] = {
        {"drawing, all sheets", TaskTypeConversion, 0, 2, L"", L"Bracket.fcdrawing", drawing, L"Bracket.pdf",
         L"All sheets"},
        {"drawing, named sheet", TaskTypeConversion, 0, 8, L"Detail", L"Bracket.fcdrawing", drawing,
         L"Bracket.pdf", L"Detail"},
        {"drawing, no choice", TaskTypeConversion, 0, 0, L"", L"Bracket.fcdrawing", drawing, L"Bracket.pdf",
         L"Cover"},
        {"drawing, print task", TaskTypePrint, 0, 2, L"", L"Bracket.fcdrawing", drawing, L"Bracket.pdf",
         L"Cover"},
        {"part, named configuration", TaskTypeConversion, 0, 8, L"Large", L"Bracket.fcpart", part,
         L"Bracket.step", L"Large"},
        {"part, one file each", TaskTypeConversion, 4, 2, L"", L"Bracket.fcpart", part, L"Bracket.step",
         L"Default"},
        {"assembly, all configurations", TaskTypeConversion, 0, 2, L"", L"Frame.fcasm", "type: assembly\n",
         L"Frame.step", L"All configurations"},
        {"part, script task", TaskTypeScript, 0, 2, L"", L"Bracket.fcpart", part, L"Bracket.step",
         L"Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTaskValue(L"FileSheets", _variant_t(c.fileChoice));
        SetTaskValue(L"FileConfs", _variant_t(c.fileChoice));
        SetTaskValue(L"OutputSheets", _variant_t(c.outputChoice));
        SetTaskValue(L"OutputConfs", _variant_t(c.outputChoice));
        SetTaskValue(L"NamedSheet", _variant_t(c.named));
        SetTaskValue(L"NamedConf", _variant_t(c.named));
        ASSERT_NO_FATAL_FAILURE(StartTask(c.taskType));
        folder.Write(c.document, c.text);
        context.calls.clear();
        const std::wstring output = folder.File(c.output);

        RunDirectives("open " + Quoted(folder.File(c.document)) + "\nsave " + Quoted(output) + "\n");
        EXPECT_EQ(Recorded(output, c.label), context.calls);
        EXPECT_EQ(1, manager->InstanceAge()) << "the file counts towards the restart";
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(output.c_str()));
    }
}

// A part's DXF or DWG file is announced twice, saved and exported; only the export records it,
// once, or once per flat pattern when the task exports each pattern to its own file. The other
// documents' exports of these types are recorded as saved files.
TEST_F(RecordingTest, RecordsAPartsDxfOnlyThroughItsExportEvent) {
    const std::wstring out = folder.File(L"out");
    // A folder whose name contains the file's name: only the last element of the path is the file.
    const std::wstring named = folder.File(L"out\\Bracket.dxf files");
    CreateDirectoryW(out.c_str(), nullptr);
    CreateDirectoryW(named.c_str(), nullptr);
    folder.Write(L"Bracket.fcpart", "type: part\nflat-patterns: Flat-Pattern1, Flat-Pattern2\n");
    folder.Write(L"Frame.fcasm", "type: assembly\n");
    folder.Write(L"Bracket.fcdrawing", "type: drawing\n");
    struct Case {
        const char* what;
        long sheetMetalExportAs;
        const wchar_t* document;
        std::string directive;
        std::vector<std::wstring> calls;
    };
    const Case cases[] = {
        {"part saved as DXF", 0, L"Bracket.fcpart", "save " + Quoted(out + L"\\Bracket.dxf"),
         Recorded(out + L"\\Bracket.dxf", L"Default")},
        {"part saved as DWG in capitals", 0, L"Bracket.fcpart", "save " + Quoted(out + L"\\Bracket.DWG"),
         Recorded(out + L"\\Bracket.DWG", L"Default")},
        {"flat patterns to one file", 0, L"Bracket.fcpart",
         "export-flat-pattern " + Quoted(out + L"\\Bracket.dxf"),
         Recorded(out + L"\\Bracket.dxf", L"Default")},
        {"flat patterns to one file each", 1, L"Bracket.fcpart",
         "export-flat-pattern " + Quoted(named + L"\\Bracket.dxf") + " each",
         Joined({Recorded(named + L"\\Flat-Pattern1 - Bracket.dxf", L"Default"),
                 Recorded(named + L"\\Flat-Pattern2 - Bracket.dxf", L"Default")})},
        {"assembly saved as DWG", 1, L"Frame.fcasm", "save " + Quoted(out + L"\\Frame.dwg"),
         Recorded(out + L"\\Frame.dwg", L"Default")},
        {"drawing saved as DXF", 1, L"Bracket.fcdrawing", "save " + Quoted(out + L"\\Sheet.dxf"),
         Recorded(out + L"\\Sheet.dxf", L"Sheet1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTaskValue(L"SheetMetalExportAs", _variant_t(c.sheetMetalExportAs));
        ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
        context.calls.clear();
        RunDirectives("open " + Quoted(folder.File(c.document)) + "\n" + c.directive + "\n");
        EXPECT_EQ(c.calls, context.calls);
        EXPECT_EQ(static_cast<long>(c.calls.size() / 2), manager->InstanceAge());
    }
}

// In a print task the view sinks hear every print: each counts towards the restart, and nothing
// goes to the task context. Other tasks have no view sinks.
TEST_F(RecordingTest, APrintCountsTowardsTheRestartAndRecordsNothing) {
    folder.Write(L"Bracket.fcdrawing", "type: drawing\nviews: Front, Top\n");
    struct Case {
        long taskType;
        long age;
    };
    for (const Case& c : {Case{TaskTypePrint, 2}, Case{TaskTypeConversion, 0}}) {
        SCOPED_TRACE(c.taskType);
        ASSERT_NO_FATAL_FAILURE(StartTask(c.taskType));
        context.calls.clear();
        RunDirectives("open " + Quoted(folder.File(L"Bracket.fcdrawing")) + "\nprint " +
                      Quoted(folder.File(L"first.txt")) + "\nprint " + Quoted(folder.File(L"second.txt")) +
                      " \"Fernhold Plotter\"\n");
        EXPECT_EQ(c.age, manager->InstanceAge());
        EXPECT_EQ(std::vector<std::wstring>{}, context.calls);
    }
}

// A file that the task context refuses is skipped; the application hears S_OK and the macro goes on.
TEST_F(RecordingTest, AFileTheContextRefusesIsSkippedAndTheMacroGoesOn) {
    folder.Write(L"Bracket.fcpart", "type: part\n");
    ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
    context.failure = E_ACCESSDENIED;
    const std::wstring refused = folder.File(L"Refused.step");
    RunDirectives("open " + Quoted(folder.File(L"Bracket.fcpart")) + "\nsave " + Quoted(refused) + "\n");
    EXPECT_EQ(std::vector<std::wstring>{}, context.calls);
    EXPECT_EQ(0, manager->InstanceAge());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(refused.c_str())) << "the application saved it";

    context.failure = S_OK;
    const std::wstring accepted = folder.File(L"Accepted.step");
    RunDirectives("save " + Quoted(accepted) + "\n");
    EXPECT_EQ(Recorded(accepted, L"Default"), context.calls);
}

// The objects of a VT_ARRAY | VT_DISPATCH variant; none for another variant.
std::vector<ComPtr<IDispatch>> Objects(const VARIANT& array) {
    std::vector<ComPtr<IDispatch>> objects;
    if (V_VT(&array) != (VT_ARRAY | VT_DISPATCH)) return objects;
    for (LONG i = 0; i < static_cast<LONG>(V_ARRAY(&array)->rgsabound[0].cElements); ++i) {
        IDispatch* object = nullptr;
        EXPECT_EQ(S_OK, SafeArrayGetElement(V_ARRAY(&array), &i, &object));
        objects.emplace_back(object, false);
    }
    return objects;
}

// The displayed texts of a drawing's view items, sheet by sheet and view by view.
std::vector<std::wstring> DisplayedTexts(IFernDocument* drawing) {
    std::vector<std::wstring> texts;
    _variant_t sheets;
    EXPECT_EQ(S_OK, drawing->DrawingViews(&sheets));
    if (sheets.vt != (VT_ARRAY | VT_VARIANT)) return texts;
    for (LONG sheet = 0; sheet < static_cast<LONG>(sheets.parray->rgsabound[0].cElements); ++sheet) {
        _variant_t views;
        EXPECT_EQ(S_OK, SafeArrayGetElement(sheets.parray, &sheet, &views));
        for (const ComPtr<IDispatch>& object : Objects(views)) {
            IFernDrawingViewPtr view(object.GetInterfacePtr());
            _variant_t items;
            EXPECT_EQ(S_OK, view->TextItems(&items));
            for (const ComPtr<IDispatch>& itemObject : Objects(items)) {
                IFernTextItemPtr item(itemObject.GetInterfacePtr());
                BSTR text = nullptr;
                EXPECT_EQ(S_OK, item->get_DisplayedText(&text));
                const _bstr_t owner(text, false);
                texts.push_back(text ? text : L"");
            }
        }
    }
    return texts;
}

// CAD versions before 21.3 in regression mode do not refresh the displayed copy of a drawing's
// view texts; recording a conversion output of such a drawing writes the texts into it.
TEST_F(RecordingTest, CopiesTheViewTextsOfADrawingForOldVersionsInRegressionMode) {
    folder.Write(L"Bracket.fcdrawing",
                 "type: drawing\nsheets: Sheet1, Sheet2\ndrawing-view: Sheet1, Front\n"
                 "drawing-view: Sheet2, Detail\nview-text: Front, Rev B, Rev A\n"
                 "view-text: Detail, Scale 2:1, Scale 1:1\nview-text: Detail, Bracket\n");
    const std::vector<std::wstring> stale{L"Rev A", L"Scale 1:1", L"Bracket"};
    const std::vector<std::wstring> fresh{L"Rev B", L"Scale 2:1", L"Bracket"};
    struct Case {
        const char* what;
        DWORD regression;
        WORD major;
        WORD minor;
        bool refreshPreference;  // switch 347
        HRESULT copyResult;
        bool copied;
    };
    const Case cases[] = {
        {"21.2 in regression mode", 1, 21, 2, false, S_OK, true},
        {"20.9 in regression mode", 1, 20, 9, false, S_OK, true},
        {"21.3 refreshes them itself", 1, 21, 3, false, S_OK, false},
        {"the preference refreshes them", 1, 21, 2, true, S_FALSE, false},
        {"not in regression mode", 0, 21, 2, false, S_FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fhtest::ScopedValue force(HKEY_CURRENT_USER, fhtest::kVelmoraUserKey, L"ForceRegressionMode");
        force.Set(c.regression);
        ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
        ASSERT_EQ(c.regression != 0, manager->IsRegressionMode());
        ASSERT_EQ(S_OK, manager->Application()->SetPreferenceSwitch(
                            347, c.refreshPreference ? VARIANT_TRUE : VARIANT_FALSE));
        IFernDocumentPtr drawing = Open(folder.File(L"Bracket.fcdrawing"));
        ASSERT_TRUE(drawing);
        context.calls.clear();
        CFHDocument sink(&context, manager.get(), drawing, ferncad::kDrawing, TaskTypeConversion, c.major,
                         c.minor);

        sink.RecordOutput(folder.File(L"Bracket.pdf"), false);
        EXPECT_EQ((std::vector<std::wstring>{L"record " + folder.File(L"Bracket.pdf") + L" [Sheet1]"}),
                  context.calls);
        EXPECT_EQ(c.copied ? fresh : stale, DisplayedTexts(drawing));
        const HRESULT hr = sink.CopyViewItemTexts();
        EXPECT_EQ(c.copyResult, hr) << Hex(hr);
    }
}

}  // namespace
}  // namespace sinktest
