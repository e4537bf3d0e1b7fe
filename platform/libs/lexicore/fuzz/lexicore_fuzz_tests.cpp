// Lexicore's string files, damaged: a lookup finds its text or nothing, never a text longer than
// the file, and Lexicore answers what the shared string-file reader answers.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "../tests/LexicoreFixture.h"
#include "Lexicore.h"
#include "ReaderCampaign.h"
#include "StringFile.h"

namespace {

using mutation::Bytes;
using mutation::Outcome;

void WriteFile(const std::wstring& path, const Bytes& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) mutation::Fail("the string file cannot be written");
    DWORD written = 0;
    const BOOL ok =
        bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok) mutation::Fail("the string file cannot be written");
}

std::string Units(const std::wstring& text) {
    std::string units;
    for (wchar_t unit : text) units += std::to_string(static_cast<unsigned>(unit)) + " ";
    return units;
}

// The first lines of the shipped English texts of the dispatch add-in.
std::string ShippedHead() {
    std::ifstream in(CLIENT_STRING_FILES_FOLDER_NARROW "/Omvar.GB.ini", std::ios::binary);
    std::string text, line;
    for (int lines = 0; lines < 24 && std::getline(in, line); ++lines) text += line + "\n";
    return text;
}

// A small file in UTF-16 with its byte-order mark, as another editor saves it.
std::string Utf16File() {
    const std::wstring text =
        L"[TS]\r\n1=Eins \\t zwei\r\n7=\"  Kopie von \"\r\n[Other]\r\n3=\u00e4\u00f6\u00fc\r\n";
    std::string bytes = "\xFF\xFE";
    for (wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(FuzzStringFiles, LookupsFindTheirTextOrNothing) {
    lexicore_tests::StringFolder folder;
    const std::wstring path = stringfile::StringFilePath(folder.Path(), lexicore_tests::kLanguage, L"Omvar");
    folder.Write(L"Omvar", "");  // so that the folder removes it
    std::vector<mutation::Seed> seeds;
    for (const auto& [name, text] :
         {std::pair{"shipped texts", ShippedHead()}, {"UTF-16 file", Utf16File()}}) {
        const Bytes bytes = mutation::BytesOf(text);
        seeds.push_back({name, bytes, mutation::DecimalFields(bytes)});
    }
    mutation::ReaderCampaign campaign("string files", seeds,
                                      {"[TS]", "\r\n", "=", "\\", "\"", "\\n", "[", ";"});
    const mutation::Tally tally = campaign.Run([&](const Bytes& input) {
        // The folder's own Write remembers every file it wrote, which grows with the inputs.
        WriteFile(path, input);
        // Wine's profile reader makes the last unit of a UTF-16 file of odd size from the odd byte
        // and memory it did not fill: that unit differs from read to read.
        const bool halfUnitAtTheEnd =
            input.size() % 2 != 0 && input.size() >= 2 && input[0] == 0xFF && input[1] == 0xFE;
        bool found = false;
        for (const auto& [id, section] : {std::pair{1, L"TS"}, {7, L"TS"}, {3, L"Other"}, {999, L"TS"}}) {
            const std::optional<std::wstring> text = stringfile::ReadStringFileText(path, id, section);
            const wchar_t* lexicore = TSS_internal(id, section, L"Omvar", L"\x01 none");
            // Lexicore hands out a C string: a NUL that a damaged file put into a text ends it.
            if (!halfUnitAtTheEnd &&
                (text ? text->c_str() != std::wstring(lexicore) : std::wstring(lexicore) != L"\x01 none"))
                mutation::Fail("Lexicore and the string-file reader differ on id " + std::to_string(id) +
                               ": " + Units(lexicore) + " and " + (text ? Units(text->c_str()) : "nothing"));
            if (text && text->size() > input.size()) mutation::Fail("a text longer than its file");
            found = found || text.has_value();
        }
        return found ? Outcome::Read : Outcome::Refused;
    });
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace
