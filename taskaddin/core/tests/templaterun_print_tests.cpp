// The print template (210) generated for one file and run in the CAD stand-in, which writes what
// it printed into "<document file name>.print.txt" beside the document.
#include <gtest/gtest.h>

#include "TaskValues.h"
#include "templaterun_support.h"
#include "resource.h"

namespace macrotest {
namespace {

using fhtest::Hex;
using fhtest::Narrow;

class PrintTemplate : public TemplateTest {
  protected:
    // Printer values have to be in the task before this call, as the macro is generated from them
    // here.
    void Print(const std::wstring& document) {
        StartTask(TaskTypePrint);
        const HRESULT hr = RunTemplate(IDR_SCRIPT_PRINT, document);
        ASSERT_EQ(S_OK, hr) << Hex(hr) << " " << Narrow(manager->GetLastErrorText().GetString());
    }
    // Gives empty text when there is no record, because FileText reads a missing file as empty; a
    // test can thus check that nothing was printed.
    static std::wstring PrintRecord(const std::wstring& document) { return FileText(document + L".print.txt"); }
};

// No printer name is set in the task. The log is compared as a whole, with its CR LF, so a second
// message would fail the test as well.
TEST_F(PrintTemplate, APartWithoutAPrinterIsNotPrintedAndTheLogSaysSo) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\n");
    Print(part);
    EXPECT_EQ(L"Could not print document '" + part + L"'. No printer was selected.\r\n", ErrorLog());
    EXPECT_EQ(L"", PrintRecord(part)) << "nothing printed";
}

TEST_F(PrintTemplate, MarginsInMillimetresAreSetInMetres) {
    const std::wstring part = AddDocument(L"Parts", L"Bracket.fhdprt", "type: part\n");
    SetTaskValue(taskvalue::kPrinterName, _variant_t(L"PDF"));
    SetTaskValue(taskvalue::kMarginType, _variant_t(long(MarginsCustom), VT_I4));
    // The margin constants carry their task value name in `name`, and the loop sets the same 10 mm
    // under all four.
    for (const wchar_t* margin : {taskvalue::kMarginTop.name, taskvalue::kMarginBottom.name, taskvalue::kMarginLeft.name,
                                  taskvalue::kMarginRight.name})
        SetTaskValue(margin, _variant_t(10.0f));
    Print(part);
    const std::wstring record = PrintRecord(part);
    EXPECT_NE(std::wstring::npos, record.find(L"printer: PDF")) << Narrow(record);
    EXPECT_NE(std::wstring::npos, record.find(L"use-printer-margins: no")) << Narrow(record);
    // 10 mm divided by 1000 is 0.01 m, the unit in which the record shows the margins.
    EXPECT_NE(std::wstring::npos, record.find(L"margins: 0.01, 0.01, 0.01, 0.01")) << Narrow(record);
    EXPECT_EQ(L"", ErrorLog());
}

}  // namespace
}  // namespace macrotest
