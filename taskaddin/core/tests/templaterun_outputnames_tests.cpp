// The names that the conversion template fills into the output path itself (the document's file
// name, its configuration and sheet names) cannot lead an output out of its folder: a name that
// Windows reads as "." or ".." is not saved, and the log says why.
#include <gtest/gtest.h>

#include "TaskValues.h"
#include "templaterun_support.h"
#include "resource.h"

namespace macrotest {
namespace {

using fhtest::Hex;
using fhtest::Narrow;

// Runs one conversion with a pattern chosen by the test, so that a filled-in name can stand as a
// folder of its own in the output path.
class OutputNames : public TemplateTest {
  protected:
    // Sets the choices for configurations as well as for sheets, so that one helper serves parts
    // and drawings.
    void Convert(const std::wstring& document, const wchar_t* pattern) {
        SetTaskValue(taskvalue::kOutputPath, _variant_t(pattern));
        SetTaskValue(taskvalue::kFileFormat, _variant_t(long(OutputFormatPdf), VT_I4));
        SetTaskValue(taskvalue::kOutputConfs, _variant_t(long(OutputAll), VT_I4));
        SetTaskValue(taskvalue::kFileConfs, _variant_t(long(FileConfsOneFileEach), VT_I4));
        SetTaskValue(taskvalue::kOutputSheets, _variant_t(long(OutputAll), VT_I4));
        SetTaskValue(taskvalue::kFileSheets, _variant_t(4L, VT_I4));
        StartTask(TaskTypeConversion);
        const HRESULT hr = RunTemplate(IDR_SCRIPT_CONVERT, document);
        ASSERT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString());
    }
};

// Each document has one usable name and one that stands for a parent folder. Filled into the
// pattern, ".." would give "<root>\Out\..\Bracket.pdf", which is "<root>\Bracket.pdf" and so
// outside Out. The usable name must still be saved.
TEST_F(OutputNames, AConfigurationOrSheetNamedLikeAParentFolderIsNotSaved) {
    struct Case {
        const char* name;
        const wchar_t* folder;
        const wchar_t* file;
        const char* text;
        const wchar_t* refused;
        const wchar_t* saved;
    } cases[] = {
        {"a configuration", L"Parts", L"Bracket.fhdprt", "type: part\nconfigurations: Default, ..\n", L"..",
         L"\\Out\\Default\\Bracket.pdf"},
        {"a sheet", L"Drawings", L"Frame.fhddrw", "type: drawing\nsheets: Sheet1, . .\n", L". .",
         L"\\Out\\Sheet1\\Frame.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls are cleared for each row, but the task and with it the log stay the
        // same. The log is therefore searched for the refused name in its quotes: '..' from the
        // first row does not match the '. .' of the second.
        context.calls.clear();
        const std::wstring document = AddDocument(c.folder, c.file, c.text);
        Convert(document, L"<VaultPath>\\Out\\<Configuration>\\<Filename>");
        // The list must hold exactly this one path, so an output saved under the refused name
        // would fail the comparison too.
        EXPECT_EQ(std::vector<std::wstring>{Root() + c.saved}, RecordedPaths()) << Narrow(ErrorLog());
        EXPECT_NE(std::wstring::npos, ErrorLog().find(std::wstring(L"The configuration or sheet name '") + c.refused +
                                                       L"' can't be used in the output path"))
            << Narrow(ErrorLog());
        manager->StopApplication(S_OK);
    }
}

// The name "...fhdprt" is ".." followed by the extension ".fhdprt". As a folder in the pattern it
// would give "<root>\Out\..\Part", which lies beside Out, so nothing may be saved.
TEST_F(OutputNames, AFileNameOfDotsIsNotSaved) {
    const std::wstring part = AddDocument(L"Parts", L"...fhdprt", "type: part\nconfigurations: Default\n");
    Convert(part, L"<VaultPath>\\Out\\<Filename>\\Part");
    EXPECT_TRUE(RecordedPaths().empty()) << Narrow(RecordedPaths().empty() ? L"" : RecordedPaths()[0]);
    EXPECT_NE(std::wstring::npos,
              ErrorLog().find(L"The file name '..' of document '" + part + L"' can't be used in the output path"))
        << Narrow(ErrorLog());
}

}  // namespace
}  // namespace macrotest
