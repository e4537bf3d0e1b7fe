// String files and the localised-string component: a text by file, id and section; absent and
// empty texts stay apart.
#include <gtest/gtest.h>

#include <fstream>

#include "ComPtr.h"
#include "LocalizedStrings.h"
#include "StringFile.h"
#include "TempFolder.h"

namespace standin {
namespace {

using stringfile::ReadStringFileText;
using stringfile::StringFilePath;

// Writes the byte order mark FF FE and then the raw bytes of the wide text, which gives
// little-endian UTF-16 because wchar_t is two bytes on Windows. Line ends are written as the
// caller gives them, so the texts below spell out \r\n.
void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
    // Binary mode matters: text mode would put a 0D byte before each 0A byte, turning the unit 0A
    // 00 into 0D 0A 00 and shifting all later bytes by one.
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

// The file holds escapes as typed characters: the literal \\n is a backslash and an n in the file,
// and the reader turns the pair into a line feed. Likewise C:\\Vault\tTab in the file reads as
// C:\Vault, a tab and Tab. The quotes of 209 go, but the blanks inside them stay.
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
        // No value means the text is absent, an empty string means its line is there with nothing
        // after the equals sign: 208 gives the empty string, 212 gives no value.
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

// The text must come back whole: a reader that stopped at the end of a fixed buffer would return
// fewer than 3000 characters and fail the comparison.
TEST(StringFiles, ReadsTextsLongerThanTheFirstBuffer) {
    TempFolder folder;
    std::wstring longText(3000, L'x');
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"Long"), L"[S]\r\n1=" + longText + L"\r\n");
    // The plain string is compared with the optional itself, so an absent text fails here as well
    // as a shortened one.
    EXPECT_EQ(longText, ReadStringFileText(folder.path(), L"GB", L"Long", 1, L"S"));
}

// The second folder ends in a backslash, which must not be doubled. The language comes before the
// file in the arguments but after it in the file name.
TEST(StringFiles, PathIsFolderFileLanguageIni) {
    EXPECT_EQ(L"C:\\L\\VdxInterface.GB.ini", StringFilePath(L"C:\\L", L"GB", L"VdxInterface"));
    EXPECT_EQ(L"C:\\L\\RefDlg.DE.ini", StringFilePath(L"C:\\L\\", L"DE", L"RefDlg"));
}

TEST(LocalizedStrings, AnswerPresentEmptyAndAbsentTextsApart) {
    TempFolder folder;
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"VdxInterface"), L"[ErrorCodes]\r\n1=One\r\n2=\r\n");
    ComPtr<IVdxLocalizedStrings> strings;
    ASSERT_EQ(S_OK, CreateLocalizedStringsObject(folder.path(), L"GB", &strings));
    // A pointer that is not null shows that the failing call itself sets the result to null.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(E_UNEXPECTED, strings->GetText(1, _bstr_t(L"ErrorCodes"), &text)) << "before Initialize";
    EXPECT_EQ(nullptr, text);
    ASSERT_EQ(S_OK, strings->Initialize(_bstr_t(kClientApplicationName), _bstr_t(L"VdxInterface")));
    struct Case {
        long id;
        const wchar_t* section;
        HRESULT expected;
        const wchar_t* text;  // null: a null BSTR
    } cases[] = {
        {1, L"ErrorCodes", S_OK, L"One"},     {2, L"ErrorCodes", S_OK, L""},
        {3, L"ErrorCodes", S_FALSE, nullptr}, {1, L"TS", S_FALSE, nullptr},
        {1, nullptr, E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        text = reinterpret_cast<BSTR>(1);
        // A default _bstr_t passes a null BSTR, which is refused with E_INVALIDARG; a section that
        // is merely not in the file, such as TS, gives S_FALSE.
        _bstr_t section = c.section ? _bstr_t(c.section) : _bstr_t();
        HRESULT hr = strings->GetText(c.id, section, &text);
        // Attaches without a copy, so the returned text is freed once at the end of each pass,
        // also when the assertion below leaves the test.
        _bstr_t owner(text, false);
        EXPECT_EQ(c.expected, hr) << c.id << ": 0x" << std::hex << hr;
        if (c.text) {
            // An empty text must be a real BSTR of length 0, since null is the answer for an
            // absent one.
            ASSERT_NE(nullptr, text) << c.id;
            EXPECT_EQ(std::wstring(c.text), std::wstring(text, SysStringLen(text)));
        } else {
            EXPECT_EQ(nullptr, text) << c.id;
        }
    }
}

TEST(LocalizedStrings, InitializeTellsAMissingFileFromAWrongCall) {
    TempFolder folder;
    WriteUtf16File(StringFilePath(folder.path(), L"GB", L"VdxInterface"), L"[ErrorCodes]\r\n1=One\r\n");
    struct Case {
        const wchar_t* language;
        const wchar_t* application;  // null: a null BSTR
        const wchar_t* file;
        HRESULT expected;
    } cases[] = {
        {L"GB", kClientApplicationName, L"VdxInterface", S_OK},
        {L"GB", kClientApplicationName, L"Database", S_FALSE},
        {L"DE", kClientApplicationName, L"VdxInterface", S_FALSE},
        {L"", kClientApplicationName, L"VdxInterface", S_FALSE},
        {L"GB", L"Other", L"VdxInterface", E_INVALIDARG},
        {L"GB", nullptr, L"VdxInterface", E_INVALIDARG},
        {L"GB", kClientApplicationName, nullptr, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that an earlier successful Initialize cannot make a later
        // lookup work.
        ComPtr<IVdxLocalizedStrings> strings;
        ASSERT_EQ(S_OK, CreateLocalizedStringsObject(folder.path(), c.language, &strings));
        _bstr_t application = c.application ? _bstr_t(c.application) : _bstr_t();
        _bstr_t file = c.file ? _bstr_t(c.file) : _bstr_t();
        HRESULT hr = strings->Initialize(application, file);
        EXPECT_EQ(c.expected, hr) << (c.application ? c.application : L"(null)") << ", "
                                  << (c.file ? c.file : L"(null)") << " in " << c.language << ": 0x"
                                  << std::hex << hr;
        BSTR text = nullptr;
        HRESULT got = strings->GetText(1, _bstr_t(L"ErrorCodes"), &text);
        _bstr_t owner(text, false);
        // Only S_OK makes the object ready. After S_FALSE for a missing file, GetText fails with
        // E_UNEXPECTED just as it does after a wrong call.
        EXPECT_EQ(hr == S_OK ? S_OK : E_UNEXPECTED, got) << "a lookup after that Initialize";
    }
}

}  // namespace
}  // namespace standin
