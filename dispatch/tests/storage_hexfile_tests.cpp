/*
 * Exercises HexStringFile, an in-memory CFile whose content converts to and from hex text, both on
 * its own and beneath a CArchive. The tests fill a file through WriteBytes or FromHexString and
 * look at it through ToHexString or Bytes. Content and position are checked together, because a
 * refused conversion or seek must leave both as they were, while an accepted conversion replaces
 * the content and rewinds to 0. Several tests therefore first put the position somewhere that is
 * neither the start nor the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Archive.h"
#include "HexStringFile.h"

namespace {

// Reads the whole content through Read and then puts the position back, so that a caller can still
// check the position afterwards. An empty file is not read, as the vector may then have no buffer
// to point to.
std::vector<BYTE> Bytes(HexStringFile& file) {
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    const ULONGLONG position = file.GetPosition();
    file.SeekToBegin();
    if (!bytes.empty()) {
        EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    }
    file.Seek(static_cast<LONGLONG>(position), CFile::begin);
    return bytes;
}

void WriteBytes(HexStringFile& file, std::vector<BYTE> bytes) {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

TEST(HexStringFile, ArchiveRoundTripsThroughHexText) {
    // One of the two special characters fits in a byte (U+00E4) and the other does not (U+20AC),
    // so narrowing the text on the way would show.
    const CString name = L"Publish \u00e4\u20ac drawing";
    CString hex;
    {
        HexStringFile file;
        CArchive out(&file, CArchive::store);
        out << int{-3402} << unsigned{2} << name << 2.5 << BYTE{0xFF};
        // The archive buffers its output; without this Close the hex text could lack bytes.
        out.Close();
        hex = file.ToHexString();
    }

    HexStringFile file;
    ASSERT_TRUE(file.FromHexString(hex)) << "text " << static_cast<const wchar_t*>(hex);
    EXPECT_EQ(file.GetPosition(), 0u);
    CArchive in(&file, CArchive::load);
    int version = 0;
    unsigned count = 0;
    CString text;
    double value = 0;
    BYTE last = 0;
    in >> version >> count >> text >> value >> last;
    EXPECT_EQ(version, -3402);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(text, name) << "got " << static_cast<const wchar_t*>(text);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(last, 0xFF);
    BYTE beyond = 0;
    EXPECT_EQ(in.Read(&beyond, 1), 0u) << "the text carried bytes beyond the stream";
}

TEST(HexStringFile, HexTextIsTwoUppercaseDigitsPerByte) {
    HexStringFile file;
    EXPECT_EQ(file.ToHexString(), L"");
    // The bytes 00 and 0F show that leading zeros are kept, and 9b that letters come out in upper
    // case.
    WriteBytes(file, {0x00, 0x0F, 0xA5, 0xFF, 0x10, 0x9b});
    EXPECT_EQ(file.ToHexString(), L"000FA5FF109B") << static_cast<const wchar_t*>(file.ToHexString());
}

TEST(HexStringFile, ReadsDigitsOfEitherCase) {
    HexStringFile file;
    // The byte 7 must vanish: new text replaces the content and is not appended to it. It also
    // moves the position to 1, so the 0 expected below proves a rewind.
    WriteBytes(file, {7});
    ASSERT_TRUE(file.FromHexString(L"0fA5fF"));
    EXPECT_EQ(Bytes(file), (std::vector<BYTE>{0x0F, 0xA5, 0xFF}));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.ToHexString(), L"0FA5FF");

    // Empty text is valid and makes the file empty; it is not refused as bad text.
    ASSERT_TRUE(file.FromHexString(L""));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(HexStringFile, RefusesBadTextAndKeepsItsBytes) {
    // Bad digits stand in either half of a pair. The blank, the signs and the 0x prefix are forms
    // that the C number parsers accept, and the last wide texts hold digits and letters from
    // outside ASCII.
    const wchar_t* const badTexts[] = {
        nullptr, L"0", L"ABC", L"0G", L"G0", L"12 4", L"+1", L"0x12", L"1\u0661", L"AB\uFF21\uFF22", L"-1",
    };
    for (const wchar_t* text : badTexts) {
        HexStringFile file;
        WriteBytes(file, {1, 2, 3});
        file.Seek(1, CFile::begin);
        EXPECT_FALSE(file.FromHexString(text)) << "text " << (text ? text : L"(null)");
        EXPECT_EQ(file.ToHexString(), L"010203") << "text " << (text ? text : L"(null)");
        EXPECT_EQ(file.GetPosition(), 1u) << "text " << (text ? text : L"(null)");
    }
}

// A text with its length, as a BSTR comes: the text is what lies before the first zero, so a
// zero ends it and what follows counts for nothing.
TEST(HexStringFile, TextWithALengthEndsAtItsFirstZero) {
    struct Case {
        const char* name;
        std::wstring text;
        size_t limit;
        bool read;
        std::vector<BYTE> bytes;
    };
    using namespace std::string_literals;
    // The s suffix keeps the zeros inside a literal, which would otherwise end the string. A limit
    // of 3 on 0fA5 leaves 0fA, half a pair, and is refused, while a limit of 2 leaves 0f and gives
    // one byte. U+0130 has the low byte 0x30, the code of the digit 0, so a reader that narrowed
    // characters to bytes would take it.
    const Case cases[] = {
        {"whole pairs", L"0fA5"s, 4, true, {0x0F, 0xA5}},
        {"limit cuts the text", L"0fA5"s, 2, true, {0x0F}},
        {"limit cuts a pair", L"0fA5"s, 3, false, {}},
        {"zero after whole pairs", L"0fA5\0"s, 5, true, {0x0F, 0xA5}},
        {"anything after the zero", L"0fA5\0G1\0ZZ"s, 10, true, {0x0F, 0xA5}},
        {"zero in the middle of a pair", L"0fA\05"s, 5, false, {}},
        {"zero first", L"\0AB"s, 3, true, {}},
        {"nothing", L""s, 0, true, {}},
        {"odd without a zero", L"0fA"s, 3, false, {}},
        {"no digit before the zero", L"0G\0"s, 3, false, {}},
        {"a wide character", L"0\u0130\0"s, 3, false, {}},
    };
    for (const Case& c : cases) {
        HexStringFile file;
        WriteBytes(file, {1, 2, 3});
        file.Seek(1, CFile::begin);
        EXPECT_EQ(file.FromHexString(c.text.data(), c.limit), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(Bytes(file), c.bytes) << c.name;
            EXPECT_EQ(file.GetPosition(), 0u) << c.name;
        } else {
            EXPECT_EQ(file.ToHexString(), L"010203") << c.name;
            EXPECT_EQ(file.GetPosition(), 1u) << c.name;
        }
        // The same as the text before the zero (or the limit) without a length.
        const std::wstring before = c.text.substr(0, std::min(c.limit, c.text.find(L'\0')));
        HexStringFile plain;
        EXPECT_EQ(plain.FromHexString(before.c_str()), c.read) << c.name;
    }
    HexStringFile file;
    EXPECT_FALSE(file.FromHexString(nullptr, 4));
}

TEST(HexStringFile, SeeksWithinTheBytes) {
    struct Case {
        LONGLONG offset;
        UINT from;
        LONGLONG expected;  // -1: refused with badSeek
    };
    // A file of 4 bytes positioned at 2.
    const Case cases[] = {
        {0, CFile::begin, 0},      {4, CFile::begin, 4},       {5, CFile::begin, -1},
        {-1, CFile::begin, -1},    {-2, CFile::current, 0},    {2, CFile::current, 4},
        {3, CFile::current, -1},   {-3, CFile::current, -1},   {-4, CFile::end, 0},
        {0, CFile::end, 4},        {1, CFile::end, -1},        {0, 3, -1},
        {LLONG_MAX, CFile::current, -1}, {LLONG_MIN, CFile::end, -1},
    };
    for (const Case& c : cases) {
        HexStringFile file;
        WriteBytes(file, {1, 2, 3, 4});
        file.Seek(2, CFile::begin);
        if (c.expected >= 0) {
            EXPECT_EQ(file.Seek(c.offset, c.from), static_cast<ULONGLONG>(c.expected))
                << "offset " << c.offset << " from " << c.from;
            EXPECT_EQ(file.GetPosition(), static_cast<ULONGLONG>(c.expected));
            continue;
        }
        try {
            const ULONGLONG got = file.Seek(c.offset, c.from);
            // Reached when Seek returned where it should have thrown; the position check after the
            // handler runs either way.
            ADD_FAILURE() << "offset " << c.offset << " from " << c.from << " gave " << got;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::badSeek) << "offset " << c.offset << " from " << c.from;
        }
        EXPECT_EQ(file.GetPosition(), 2u) << "offset " << c.offset << " from " << c.from;
    }
}

TEST(HexStringFile, ReadStopsAtTheEnd) {
    HexStringFile file;
    WriteBytes(file, {1, 2, 3, 4});
    file.Seek(2, CFile::begin);
    BYTE buffer[10] = {};
    // Ten bytes are asked for and two are left after position 2. A short read returns the count it
    // got, and a read at the end returns 0 without throwing.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[1], 4);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST(HexStringFile, WriteOverwritesAndGrows) {
    HexStringFile file;
    WriteBytes(file, {1, 2, 3, 4});
    file.Seek(1, CFile::begin);
    WriteBytes(file, {9, 9});
    // Two bytes written at 1 replace 02 and 03 and leave 04 alone, with the position at 3. The
    // 5000 bytes below start there, so they cover that 04 and the length becomes 3 + 5000 = 5003.
    EXPECT_EQ(file.ToHexString(), L"01090904");
    EXPECT_EQ(file.GetPosition(), 3u);

    // Far beyond the first allocation, in one write.
    std::vector<BYTE> big(5000);
    // Neighbouring bytes differ by 7 modulo 256, so a block that landed one byte off would not
    // compare equal.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
    file.Write(big.data(), static_cast<UINT>(big.size()));
    EXPECT_EQ(file.GetLength(), 5003u);
    const std::vector<BYTE> all = Bytes(file);
    EXPECT_EQ(std::vector<BYTE>(all.begin() + 3, all.end()), big);
}

TEST(HexStringFile, SetLengthGrowsWithZerosAndShrinkLeavesNoStaleBytes) {
    HexStringFile file;
    WriteBytes(file, {1, 2, 3, 4});
    file.SetLength(3000);
    EXPECT_EQ(file.GetLength(), 3000u);
    EXPECT_EQ(Bytes(file)[2999], 0);

    file.SetLength(1);
    // The position stays at 4, behind the end: nothing to read, and writing there leaves zeros.
    BYTE byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    WriteBytes(file, {0xAA});
    // Byte 0 survives the shrink, AA lands at position 4, and the gap from 1 to 3 must read as
    // zeros, not as the 02 03 04 that stood there before.
    EXPECT_EQ(file.ToHexString(), L"01000000AA");

    try {
        // 2^40 does not fit in 32 bits; a length cut down to them would be 0 and would empty the
        // file without a word.
        file.SetLength(ULONGLONG{1} << 40);
        ADD_FAILURE() << "a length of 2^40 was taken; length now " << file.GetLength();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    EXPECT_EQ(file.GetLength(), 5u);
}

TEST(HexStringFile, DuplicateIsAnIndependentCopy) {
    HexStringFile file;
    ASSERT_TRUE(file.Open(L"actions", CFile::modeReadWrite));
    WriteBytes(file, {1, 2, 3});
    file.Seek(1, CFile::begin);

    // The caller owns what Duplicate returns. The copy takes over name, position and bytes, so
    // writing three bytes at its position 1 makes it four bytes long while the source keeps its
    // three.
    std::unique_ptr<CFile> copy(file.Duplicate());
    auto* hexCopy = dynamic_cast<HexStringFile*>(copy.get());
    ASSERT_NE(hexCopy, nullptr);
    EXPECT_EQ(copy->GetFilePath(), L"actions");
    EXPECT_EQ(copy->GetPosition(), 1u);
    EXPECT_EQ(hexCopy->ToHexString(), L"010203");

    WriteBytes(*hexCopy, {7, 7, 7});
    EXPECT_EQ(hexCopy->ToHexString(), L"01070707");
    EXPECT_EQ(file.ToHexString(), L"010203");
}

TEST(HexStringFile, NamesAndOpening) {
    HexStringFile file;
    EXPECT_TRUE(file.Open(nullptr, CFile::modeRead));
    EXPECT_EQ(file.GetFilePath(), L"");
    file.SetFilePath(L"list");
    EXPECT_EQ(file.GetFilePath(), L"list");
    // A null name is accepted by Open, where it gives an empty path, but SetFilePath throws on it
    // and keeps the name it had.
    EXPECT_THROW(file.SetFilePath(nullptr), CInvalidArgException);
    EXPECT_EQ(file.GetFilePath(), L"list");
}

}  // namespace
