// The add-in's macro templates, raw with their fill-in tokens made harmless and as the macro
// generator fills them (its golden outputs), compile in the macro engine.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TextFiles.h"
#include "vba/Parser.h"

namespace {

std::wstring ReadSource(const std::wstring& path) {
    std::wstring text;
    HRESULT hr = ferncad::ReadTextFile(path, CP_ACP, text);
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
    return text;
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

std::wstring CompileResult(const std::wstring& text) {
    try {
        auto module = ferncad::vba::Compile(text);
        return module->Find(L"main") ? L"compiles" : L"no main";
    } catch (const ferncad::vba::CompileError& e) {
        return L"compile error at line " + std::to_wstring(e.line) + L": " + e.reason;
    }
}

TEST(VbaTemplates, EachTemplateCompilesWithItsTokensFilled) {
    for (const wchar_t* name : {L"Convert.bas", L"Print.bas", L"Empty.bas"}) {
        std::wstring text = ReadSource(std::wstring(FERNCAD_TEMPLATES_DIR) + L"/" + name);
        ReplaceAll(text, L"<Supported_2017FH>", L"True");
        ReplaceAll(text, L"<Supported_2018FH>", L"False");
        ReplaceAll(text, L"<VarReplacerScript>",
                   L"varDictionary.Add \"@\", CreateObject(\"Scripting.Dictionary\") \n\r"
                   L"varDictionary(\"@\").Add \"Part\", \"P\" & ChrW(8364) \n\r");
        EXPECT_EQ(L"compiles", CompileResult(text)) << name;
    }
}

TEST(VbaTemplates, GeneratedMacrosCompile) {
    for (const wchar_t* name : {L"dxf_drawing_map_file.bas", L"pdf_drawing_sheet_files.bas",
                                L"print_part_margins_headers.bas", L"step242_part_configurations_unc.bas"}) {
        std::wstring text = ReadSource(std::wstring(FERNCAD_GOLDEN_DIR) + L"/" + name);
        EXPECT_EQ(L"compiles", CompileResult(text)) << name;
    }
}

TEST(VbaTemplates, ATemplateLeavingTheSubsetFailsToCompile) {
    std::wstring text = ReadSource(std::wstring(FERNCAD_TEMPLATES_DIR) + L"/Empty.bas");
    ReplaceAll(text, L"Set fhApp = Application.FernCad", L"With Application.FernCad\n    End With");
    EXPECT_EQ(L"compile error at line 8: Unknown statement 'With'", CompileResult(text));
}

}  // namespace
