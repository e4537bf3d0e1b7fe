// The hex texts of the vault dictionary and the clipboard, damaged: a text of two hex digits per
// byte becomes those bytes; any other text leaves the memory file as it was.
#include <gtest/gtest.h>

#include <cwctype>

#include "ActionSeeds.h"
#include "ActionStore.h"
#include "FuzzSeeds.h"
#include "HexStringFile.h"
#include "TestActions.h"

namespace {

using namespace dispatchtest;
using mutation::Bytes;
using mutation::Outcome;

// The position is part of the state: a refused text must not even move it. The defaulted operator
// compares all three members.
struct FileState {
    ULONGLONG length, position;
    CString hex;
    bool operator==(const FileState&) const = default;
};
// Braced initializers are evaluated from left to right, so length and position are taken before
// the hex text is made.
FileState StateOf(const HexStringFile& file) {
    return {file.GetLength(), file.GetPosition(), file.ToHexString()};
}

// The text up to its first NUL, each byte a character, as a hex text comes from a dictionary.
std::wstring TextOf(const Bytes& input) {
    // BYTE is unsigned, so 0xFF becomes character 255 and not a negative value. Such characters
    // stay in the text and must make the reader refuse it.
    std::wstring text;
    for (BYTE byte : input) {
        if (byte == 0) break;
        text += static_cast<wchar_t>(byte);
    }
    return text;
}

// An empty text counts as hex text for zero bytes, so the reader has to accept it and leave an
// empty file. "ABC" is refused for its odd length although each character is a digit.
bool IsHexText(const std::wstring& text) {
    if (text.size() % 2 != 0) return false;
    for (wchar_t c : text)
        if (!std::iswxdigit(c)) return false;
    return true;
}

TEST(FuzzHexText, DigitPairsReadAndAnythingElseLeavesTheFile) {
    ActionList actions;
    actions.push_back(ActionOfEveryCommand(102));
    ActionStore store(actions);
    HexStringFile written;
    {
        CArchive archive(&written, CArchive::store);
        store.SerializeActions(archive);
        // The archive buffers what it writes; only after Close does the memory file hold the whole
        // list.
        archive.Close();
    }
    const CString upper = written.ToHexString();
    const std::string narrow(upper.GetString(), upper.GetString() + upper.GetLength());
    std::string lower = narrow;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The lower case seed is cut to 64 digits, at most 32 bytes. The even cut keeps the digits in
    // pairs, so the seed itself is valid.
    const std::vector<mutation::Seed> seeds = {{"stored list", mutation::BytesOf(narrow), {}},
                                               {"lower case", mutation::BytesOf(lower.substr(0, 64)), {}}};

    mutation::ReaderCampaign campaign("hex texts", seeds, {"0", "g", "FF", " "});
    ExpectNoFailures(campaign.Run([](const Bytes& input) {
        HexStringFile file;
        // Three known bytes and a position of 1 make any change visible: with an empty file at
        // position 0, a reader that cleared the file before refusing would go unnoticed.
        const BYTE prior[] = {1, 2, 3};
        file.Write(prior, 3);
        file.Seek(1, CFile::begin);
        const FileState before = StateOf(file);
        const std::wstring text = TextOf(input);

        const bool read = file.FromHexString(text.c_str());
        // Checked in both directions: refusing a good text is as much a failure as reading a bad
        // one.
        if (read != IsHexText(text))
            mutation::Fail(read ? "a text that is no hex text was read" : "a hex text was refused");
        if (!read) {
            if (!(StateOf(file) == before)) mutation::Fail("a refused text changed the file");
            return Outcome::Refused;
        }
        // ToHexString writes upper case digits, so the text is raised before comparing. "0aff"
        // must give length 2, position 0 and "0AFF".
        std::wstring expected = text;
        for (wchar_t& c : expected) c = static_cast<wchar_t>(std::towupper(c));
        if (file.GetLength() != text.size() / 2 || file.GetPosition() != 0 ||
            file.ToHexString().GetString() != expected)
            mutation::Fail("the bytes read are not those of the text");
        return Outcome::Read;
    }));
}

}  // namespace
