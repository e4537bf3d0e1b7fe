// String files: a text by file, id and section; absent and empty texts stay apart.
#include <gtest/gtest.h>

#include <fstream>

#include "ClientObjects.h"
#include "ComPtr.h"
#include "StringFile.h"
#include "TempFolder.h"

namespace standin {
namespace {

using stringfile::ReadStringFileText;
using stringfile::StringFilePath;

void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

TEST(StringFiles, ReadTextsByFileIdAndSection) {
    TempFolder folder;
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"VdxInterface"),
                   L"[ErrorCodes]\r\n"
                   L"207=Server not found.\\nStart the service.\r\n"
                   L"208=\r\n"
                   L"209=\"  spaced  \"\r\n"
                   L"210=C:\\\\Vault\\tTab\r\n"
                   L"211=Gr\x00FC\x00DF\x0065\r\n"
                   L"[TS]\r\n"
                   L"207=Other section\r\n");
    struct Case {
        const wchar_t* language;
        const wchar_t* file;
        long id;
        const wchar_t* section;
        std::optional<std::wstring> expected;
    } cases[] = {
        {L"GB", L"VdxInterface", 207, L"ErrorCodes", L"Server not found.\nStart the service."},
        {L"GB", L"VdxInterface", 207, L"TS", L"Other section"},
        {L"GB", L"VdxInterface", 208, L"ErrorCodes", L""},
        {L"GB", L"VdxInterface", 209, L"ErrorCodes", L"  spaced  "},
        {L"GB", L"VdxInterface", 210, L"ErrorCodes", L"C:\\Vault\tTab"},
        {L"GB", L"VdxInterface", 211, L"ErrorCodes", L"Gr\x00FC\x00DF\x0065"},
        {L"GB", L"VdxInterface", 212, L"ErrorCodes", std::nullopt},
        {L"GB", L"VdxInterface", 207, L"Missing", std::nullopt},
        {L"GB", L"Database", 207, L"ErrorCodes", std::nullopt},
        {L"DE", L"VdxInterface", 207, L"ErrorCodes", std::nullopt},
    };
    for (const Case& c : cases) {
        auto text = ReadStringFileText(folder.path(), c.language, c.file, c.id, c.section);
        EXPECT_EQ(c.expected, text) << c.file << "." << c.language << " [" << c.section << "] " << c.id
                                    << ": " << (text ? *text : L"(absent)");
    }
}

TEST(StringFiles, ReadsTextsLongerThanTheFirstBuffer) {
    TempFolder folder;
    std::wstring longText(3000, L'x');
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"Long"), L"[S]\r\n1=" + longText + L"\r\n");
    EXPECT_EQ(longText, ReadStringFileText(folder.path(), L"GB", L"Long", 1, L"S"));
}

TEST(StringFiles, PathIsFolderFileLanguageIni) {
    EXPECT_EQ(L"C:\\L\\VdxInterface.GB.ini", StringFilePath(L"C:\\L", L"GB", L"VdxInterface"));
    EXPECT_EQ(L"C:\\L\\RefDlg.DE.ini", StringFilePath(L"C:\\L\\", L"DE", L"RefDlg"));
}

TEST(LocalizedStrings, AnswerPresentEmptyAndAbsentTextsApart) {
    TempFolder folder;
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"VdxInterface"), L"[ErrorCodes]\r\n1=One\r\n2=\r\n");
    auto log = std::make_shared<CallLog>();
    ComPtr<IVdxLocalizedStrings> strings;
    ASSERT_EQ(S_OK, CreateLocalizedStringsObject(folder.path(), L"GB", log, &strings));
    struct Case {
        const wchar_t* file;
        long id;
        const wchar_t* section;
        HRESULT expected;
        const wchar_t* text;  // null: a null BSTR
    } cases[] = {
        {L"VdxInterface", 1, L"ErrorCodes", S_OK, L"One"},
        {L"VdxInterface", 2, L"ErrorCodes", S_OK, L""},
        {L"VdxInterface", 3, L"ErrorCodes", S_FALSE, nullptr},
        {L"Database", 1, L"ErrorCodes", S_FALSE, nullptr},
        {nullptr, 1, L"ErrorCodes", E_INVALIDARG, nullptr},
        {L"VdxInterface", 1, nullptr, E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        BSTR text = reinterpret_cast<BSTR>(1);
        _bstr_t file = c.file ? _bstr_t(c.file) : _bstr_t();
        _bstr_t section = c.section ? _bstr_t(c.section) : _bstr_t();
        HRESULT hr = strings->GetString(file, c.id, section, &text);
        _bstr_t owner(text, false);
        EXPECT_EQ(c.expected, hr) << (c.file ? c.file : L"(null)") << " " << c.id << ": 0x" << std::hex << hr;
        if (c.text) {
            ASSERT_NE(nullptr, text) << c.id;
            EXPECT_EQ(std::wstring(c.text), std::wstring(text, SysStringLen(text)));
        } else {
            EXPECT_EQ(nullptr, text) << c.id;
        }
    }
    auto calls = log->CallsTo(L"IVdxLocalizedStrings::GetString");
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ(L"VdxInterface, 1, ErrorCodes", calls[0].args);

    log->Fail(L"IVdxLocalizedStrings::GetString", E_OUTOFMEMORY);
    BSTR text = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, strings->GetString(_bstr_t(L"VdxInterface"), 1, _bstr_t(L"ErrorCodes"), &text));
    EXPECT_EQ(nullptr, text);
}

}  // namespace
}  // namespace standin
