// The archive's stored bytes (a format that files, the dictionary and the clipboard keep), its
// refusal of short or corrupt data, and the two files it runs over.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Archive.h"
#include "File.h"

namespace {

using Bytes = std::vector<BYTE>;

// Reads the file from its start wherever it was positioned, and leaves the position at the end. A
// caller that goes on reading has to seek first.
Bytes Contents(CFile& file) {
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    EXPECT_EQ(bytes.size(), file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// Runs write against a storing archive over a memory file and returns the bytes that arrived
// there. Close comes before the read because small values stay in the archive's buffer until it is
// flushed. A small bufferSize forces values across buffer boundaries.
Bytes Stored(const std::function<void(CArchive&)>& write, int bufferSize = 4096) {
    CMemFile file;
    CArchive archive(&file, CArchive::store, bufferSize);
    write(archive);
    archive.Close();
    return Contents(file);
}

// A memory file holding bytes, positioned at its start.
void Fill(CMemFile& file, const Bytes& bytes) {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position behind the last byte, where a loading archive would find
    // nothing.
    file.SeekToBegin();
}

Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Cycles through 26 consecutive characters, so that a lost or shifted stretch shows in a
// comparison where a uniform text would hide it. Repeated(L'a', 28) ends in "yzab".
CString Repeated(wchar_t first, int length) {
    CString text;
    for (int i = 0; i < length; ++i) text += static_cast<wchar_t>(first + i % 26);
    return text;
}

// Runs body and returns the cause of the archive exception it threw, or -1 when it threw none.
int ArchiveCause(const std::function<void()>& body) {
    // Only archive exceptions are turned into a cause. Another exception type passes through and
    // fails the calling test.
    try {
        body();
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

// The expected bytes fix the stored format, lowest byte first. For example, 3402 is 0x0D4A and is
// stored as 4A 0D 00 00, while -3402 is 0xFFFFF2B6 and is stored as B6 F2 FF FF. The last case
// takes five bytes, which shows that no padding is put between a BYTE and a DWORD.
TEST(CArchive, StoresIntegersLittleEndianAndUnaligned) {
    struct Case {
        const char* name;
        std::function<void(CArchive&)> write;
        Bytes expected;
    } cases[] = {
        {"BYTE", [](CArchive& a) { a << BYTE{0xAB}; }, {0xAB}},
        {"WORD", [](CArchive& a) { a << WORD{0x1234}; }, {0x34, 0x12}},
        {"short", [](CArchive& a) { a << short{-2}; }, {0xFE, 0xFF}},
        {"int", [](CArchive& a) { a << -3402; }, {0xB6, 0xF2, 0xFF, 0xFF}},
        {"unsigned", [](CArchive& a) { a << 3402u; }, {0x4A, 0x0D, 0x00, 0x00}},
        {"LONG", [](CArchive& a) { a << LONG{-1}; }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"DWORD", [](CArchive& a) { a << DWORD{0x01020304}; }, {0x04, 0x03, 0x02, 0x01}},
        {"LONGLONG",
         [](CArchive& a) { a << LONGLONG{-2}; },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ULONGLONG",
         [](CArchive& a) { a << ULONGLONG{0x0102030405060708}; },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"double", [](CArchive& a) { a << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"BYTE then DWORD", [](CArchive& a) { a << BYTE{1} << DWORD{2}; }, {0x01, 0x02, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Stored(c.write)) << c.name;
}

TEST(CArchive, RoundTripsEveryValueKind) {
    // Mostly values at the limits of their types or with the top bit set, so that a wrong width or
    // a lost sign changes the result.
    const BYTE b = 0xFE;
    const WORD w = 0xFFFE;
    const short s = SHRT_MIN;
    const int i = INT_MIN;
    const unsigned u = UINT_MAX;
    const LONG l = -3402;
    const DWORD d = 0x80000001;
    const LONGLONG ll = LLONG_MIN;
    const ULONGLONG ull = ULLONG_MAX;
    const double f = -1.5e300;
    const CString text(L"Tavorin Omvar Action");
    // A buffer of 3 bytes makes values straddle refills on both sides.
    CMemFile file;
    Fill(file,
         Stored([&](CArchive& a) { a << b << w << s << i << u << l << d << ll << ull << f << text; }, 3));

    BYTE b2 = 0;
    WORD w2 = 0;
    short s2 = 0;
    int i2 = 0;
    unsigned u2 = 0;
    LONG l2 = 0;
    DWORD d2 = 0;
    LONGLONG ll2 = 0;
    ULONGLONG ull2 = 0;
    double f2 = 0;
    CString text2;
    CArchive archive(&file, CArchive::load, 3);
    // The stored numbers carry no type information, so the loading order and types must match the
    // storing chain exactly.
    archive >> b2 >> w2 >> s2 >> i2 >> u2 >> l2 >> d2 >> ll2 >> ull2 >> f2 >> text2;
    EXPECT_EQ(b, b2);
    EXPECT_EQ(w, w2);
    EXPECT_EQ(s, s2);
    EXPECT_EQ(i, i2);
    EXPECT_EQ(u, u2);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(d, d2);
    EXPECT_EQ(ll, ll2);
    EXPECT_EQ(ull, ull2);
    EXPECT_EQ(f, f2);
    EXPECT_STREQ(text, text2);
    BYTE after = 0;
    // A count of 0 shows that loading used up exactly the bytes that storing produced.
    EXPECT_EQ(0u, archive.Read(&after, 1));
}

// The form is the marker FF FE FF, a length in characters, and two bytes for each UTF-16 unit.
// "A\x00e4" therefore has length 2 and four bytes of text.
TEST(CArchive, StoresAShortTextAsUtf16WithMarkerAndLength) {
    EXPECT_EQ((Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xE4, 0x00}),
              Stored([](CArchive& a) { a << CString(L"A\x00e4"); }));
    // An empty text still writes the marker and a zero length, so the reader finds a complete text
    // there.
    EXPECT_EQ((Bytes{0xFF, 0xFE, 0xFF, 0x00}), Stored([](CArchive& a) { a.WriteString(CString()); }));
}

// Lengths up to 254 fit in one byte. From 255 on, FF announces a 16-bit length, and from 0xFFFE
// on, a further FF FF announces a 32-bit one. 0xFFFE cannot be a 16-bit length, because FF
// followed by FE FF is the marker itself.
TEST(CArchive, TextLengthEscalatesAtEachBoundary) {
    struct Case {
        int length;
        Bytes prefix;
    } cases[] = {
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10005, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // With 16 bytes even the shortest text spans many buffers, while 4096 holds that one
        // whole.
        for (int bufferSize : {16, 4096}) {
            const CString text = Repeated(L'a', c.length);
            // The byte behind the text shows on loading whether the reader stopped exactly at the
            // text's end.
            const Bytes stored = Stored([&](CArchive& a) { a << text << BYTE{0x5A}; }, bufferSize);
            // Prefix, two bytes per character and the trailer: a length of 254 gives 4 + 508 + 1 =
            // 513 bytes.
            ASSERT_EQ(c.prefix.size() + 2 * c.length + 1, stored.size()) << c.length;
            EXPECT_EQ(c.prefix, Bytes(stored.begin(), stored.begin() + c.prefix.size())) << c.length;

            CMemFile file;
            Fill(file, stored);
            CArchive archive(&file, CArchive::load, bufferSize);
            CString read;
            BYTE trailer = 0;
            archive >> read >> trailer;
            EXPECT_EQ(c.length, read.GetLength());
            // Comparing inside EXPECT_TRUE keeps a failure message short; the longest text here
            // has 65541 characters.
            EXPECT_TRUE(read == text) << "length " << c.length << ", buffer " << bufferSize;
            EXPECT_EQ(0x5A, trailer) << c.length;
        }
    }
}

// Without the marker, the length counts single bytes. It escalates in the same way: FF 00 01
// announces 256 characters. The last case gives the length 2 in 32 bits, so a reader must also
// accept a wider form than the length needs.
TEST(CArchive, ReadsTheSingleByteAnsiForm) {
    const Bytes longAnsi = Concat({0xFF, 0x00, 0x01}, Bytes(256, 'x'));
    struct Case {
        Bytes stored;
        CString expected;
    } cases[] = {
        {{0x00}, L""},
        {{0x03, 'a', 'b', 'c'}, L"abc"},
        {longAnsi, CString(std::wstring(256, L'x').c_str())},
        {Concat({0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}, {'o', 'k'}), L"ok"},
    };
    for (const Case& c : cases) {
        CMemFile file;
        Fill(file, c.stored);
        CArchive archive(&file, CArchive::load);
        // Starting from a filled string shows that loading an empty text replaces the old content.
        CString read(L"old");
        archive >> read;
        EXPECT_STREQ(c.expected, read);
    }
    // A byte above 0x7F goes through the ANSI code page.
    if (GetACP() == 1252) {
        CMemFile file;
        // Two characters in code page 1252: E4 becomes U+00E4 and 80 becomes U+20AC. Other code
        // pages map these bytes differently, hence the condition around this block.
        Fill(file, {0x02, 0xE4, 0x80});
        CArchive archive(&file, CArchive::load);
        CString read;
        archive >> read;
        EXPECT_STREQ(L"\x00e4\x20ac", read);
    }
}

// A load that fails must leave its target as it was. The cases cut the data off at different
// points or announce more characters than follow.
TEST(CArchive, ShortOrCorruptDataThrowsEndOfFileAndLeavesTheTarget) {
    const Bytes unicodeMarker{0xFF, 0xFE, 0xFF};
    // These runs of FF walk through the escalation: one byte and two bytes lead to a 32-bit
    // length, and four more lead to a 64-bit one.
    const Bytes dwordFollows{0xFF, 0xFF, 0xFF};
    const Bytes qwordFollows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The 64-bit cases matter for arithmetic: the byte count is twice the length, and twice the
    // largest length no longer fits in 64 bits. A second marker is the one case reported as a
    // generic error, since it is malformed rather than short.
    struct Case {
        const char* name;
        Bytes stored;
        int cause;
    } cases[] = {
        {"inside a text's characters",
         {0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0x42},
         CArchiveException::endOfFile},
        {"inside a text's length", {0xFF, 0xFE, 0xFF, 0xFF, 0x01}, CArchiveException::endOfFile},
        {"after the marker", {0xFF, 0xFE, 0xFF}, CArchiveException::endOfFile},
        {"32-bit length beyond the data",
         Concat(Concat(unicodeMarker, dwordFollows), {0xF0, 0xFF, 0xFF, 0x7F, 0x41, 0x00}),
         CArchiveException::endOfFile},
        {"64-bit length beyond the data",
         Concat(Concat(unicodeMarker, qwordFollows),
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x00}),
         CArchiveException::endOfFile},
        {"largest 64-bit length", Concat(Concat(unicodeMarker, qwordFollows), Bytes(8, 0xFF)),
         CArchiveException::endOfFile},
        {"ANSI length beyond the data", Concat(dwordFollows, {0xFF, 0xFF, 0xFF, 0x0F, 'a'}),
         CArchiveException::endOfFile},
        {"second marker", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}, CArchiveException::genericException},
    };
    for (const Case& c : cases) {
        CMemFile file;
        Fill(file, c.stored);
        CArchive archive(&file, CArchive::load);
        CString text(L"keep");
        EXPECT_EQ(c.cause, ArchiveCause([&] { archive >> text; })) << c.name;
        // The old text survives only if the string is assigned after all its characters were read.
        EXPECT_STREQ(L"keep", text) << c.name;
    }

    CMemFile file;
    // Plain values follow the same rule: three bytes cannot fill a DWORD, so value keeps its 7.
    Fill(file, {0x01, 0x02, 0x03});
    CArchive archive(&file, CArchive::load);
    DWORD value = 7;
    EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { archive >> value; }));
    EXPECT_EQ(7u, value);
}

TEST(CArchive, CountsAreCheckedAgainstTheBytesLeft) {
    CMemFile file;
    Fill(file, Bytes(12, 0));
    // With a buffer of 5, loading the first DWORD leaves one byte in the buffer and seven in the
    // file. The check has to add the two to arrive at 8.
    CArchive archive(&file, CArchive::load, 5);
    DWORD first = 0;
    archive >> first;  // 8 left, 1 of them in the buffer
    // Two items of 4 bytes just fit and three do not. ULLONG_MAX items of 4 bytes exceed 64 bits
    // and must still be refused. Items of size 0 need no bytes, so their count does not matter.
    struct Case {
        ULONGLONG count;
        ULONGLONG itemSize;
        int cause;
    } cases[] = {
        {2, 4, -1},
        {8, 1, -1},
        {3, 4, CArchiveException::endOfFile},
        {ULLONG_MAX, 4, CArchiveException::endOfFile},
        {ULLONG_MAX, 0, -1},
    };
    // The cases share one archive, so they also rely on the check consuming nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(c.cause, ArchiveCause([&] { archive.EnsureAvailable(c.count, c.itemSize); }))
            << c.count << " x " << c.itemSize;
    }
}

// A loading archive refuses to store with readOnly, and a storing one refuses to load with
// writeOnly.
TEST(CArchive, RefusesTheWrongDirectionAndUseAfterClose) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    CMemFile data;
    Fill(data, {1, 2, 3, 4, 5, 6, 7, 8});
    CArchive loading(&data, CArchive::load);
    BYTE byte = 0;
    CString text;
    struct Case {
        const char* name;
        std::function<void()> body;
        int cause;
    } cases[] = {
        {"value into a loading archive", [&] { loading << 1; }, CArchiveException::readOnly},
        {"text into a loading archive", [&] { loading << CString(L"x"); }, CArchiveException::readOnly},
        {"bytes into a loading archive", [&] { loading.Write("x", 1); }, CArchiveException::readOnly},
        {"value from a storing archive", [&] { storing >> byte; }, CArchiveException::writeOnly},
        {"text from a storing archive", [&] { storing >> text; }, CArchiveException::writeOnly},
        {"bytes from a storing archive", [&] { storing.Read(&byte, 1); }, CArchiveException::writeOnly},
        {"closed archive",
         [&] {
             // This case ends the loading archive for good, so it has to stay last in the table.
             loading.Close();
             loading >> byte;
         },
         CArchiveException::genericException},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cause, ArchiveCause(c.body)) << c.name;
    // The refused operations must not have put anything into the storing archive's file.
    EXPECT_EQ(0u, file.GetLength());
}

TEST(CArchive, RawBytesAndFlush) {
    CMemFile file;
    {
        // The inner block ends the archive's life while the file lives on, so the destructor's
        // flush can be checked.
        CArchive archive(&file, CArchive::store, 8);
        archive.Write("abc", 3);
        EXPECT_EQ(0u, file.GetLength()) << "buffered until flushed";
        archive.Flush();
        EXPECT_EQ(3u, file.GetLength());
        archive.Write("0123456789", 10);  // larger than the buffer: straight to the file
        archive.Write("z", 1);
        // 3 flushed bytes and 10 direct ones; the "z" is still in the buffer.
        EXPECT_EQ(13u, file.GetLength());
    }
    EXPECT_EQ((Bytes{'a', 'b', 'c', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'z'}), Contents(file))
        << "the destructor writes what was left";

    // Contents left the position at the end of the file.
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load, 4);
    // The zero fill ends the string behind the 14 characters read.
    char read[32] = {};
    EXPECT_EQ(2u, archive.Read(read, 2));
    // Asks for 30 bytes, of which 12 are left, and so has to go on past the 4-byte buffer.
    EXPECT_EQ(12u, archive.Read(read + 2, 30)) << "a short count at the end, no exception";
    EXPECT_EQ("abc0123456789z", std::string(read));
}

TEST(CMemFile, GrowsSeeksAndDuplicates) {
    CMemFile file;
    std::vector<BYTE> piece(1000);
    // Each block of 1000 bytes holds its own number, so the byte at offset n is n / 1000. The read
    // at 56789 below expects 56 for that reason.
    for (int i = 0; i < 100; ++i) {
        std::fill(piece.begin(), piece.end(), static_cast<BYTE>(i));
        file.Write(piece.data(), static_cast<UINT>(piece.size()));
    }
    EXPECT_EQ(100000u, file.GetLength());
    EXPECT_EQ(100000u, file.GetPosition());
    EXPECT_EQ(0u, file.Read(piece.data(), 1)) << "at the end";

    EXPECT_EQ(56789u, file.Seek(56789, CFile::begin));
    BYTE byte = 0;
    EXPECT_EQ(1u, file.Read(&byte, 1));
    EXPECT_EQ(56, byte);
    EXPECT_EQ(99999u, file.Seek(-1, CFile::end));
    EXPECT_EQ(99990u, file.Seek(-9, CFile::current));

    file.SetLength(4);
    EXPECT_EQ(4u, file.GetPosition()) << "a position past the new end comes back to it";
    // Two past the end of a 4-byte file is offset 6. The write there makes the file 7 bytes long,
    // with bytes 4 and 5 as the gap.
    file.Seek(2, CFile::end);
    file.Write("x", 1);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 'x'}), Contents(file)) << "the gap reads as zeros";

    // The file is 7 bytes long, so -8 from the end lies before its start. The last pair uses 3,
    // which is not a known origin.
    for (const auto& [offset, from] :
         {std::pair<LONGLONG, UINT>{-1, CFile::begin}, {-8, CFile::end}, {0, 3u}}) {
        try {
            file.Seek(offset, from);
            ADD_FAILURE() << "no exception for " << offset << " from " << from;
        } catch (const CFileException& e) {
            EXPECT_EQ(CFileException::badSeek, e.m_cause) << offset << " from " << from;
        }
    }

    file.Seek(6, CFile::begin);
    // The caller owns the duplicate. It starts at the original's position, 6, so the write below
    // replaces the "x" in the copy alone.
    std::unique_ptr<CFile> copy(file.Duplicate());
    EXPECT_EQ(6u, copy->GetPosition());
    copy->Write("y", 1);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 'y'}), Contents(*copy));
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 'x'}), Contents(file)) << "the copy has its own bytes";
}

// A file in the temporary folder, deleted at the end of the test.
class TempFile {
  public:
    TempFile() {
        wchar_t folder[MAX_PATH] = {};
        wchar_t name[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        // With 0 as its number, the function picks a free name and also creates the file, so the
        // path exists from here on.
        GetTempFileNameW(folder, L"arc", 0, name);
        path_ = name;
    }
    ~TempFile() { DeleteFileW(path_); }
    const wchar_t* Path() const { return path_; }

  private:
    CString path_;
};

TEST(CFile, ArchiveRoundTripsThroughADiskFile) {
    TempFile temp;
    const CString big = Repeated(L'A', 5000);
    {
        // Archive and file are gone at the end of this block. The open below denies other writers
        // and would fail while this handle is still open.
        CFile file(temp.Path(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        archive << CString(L"Tavorin Omvar Action") << 3402u << big;
        archive.Close();
        // The header takes 4 bytes of marker and length and 40 for its 20 characters, the number
        // takes 4, and the long text takes 6 + 10000. That makes 10054, the same total as these
        // terms.
        EXPECT_EQ(3u + 40 + 4 + 7 + 10000, file.GetLength());
    }
    CFile file;
    ASSERT_TRUE(file.Open(temp.Path(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_STREQ(temp.Path(), file.GetFilePath());
    CArchive archive(&file, CArchive::load);
    CString header;
    unsigned version = 0;
    CString text;
    archive >> header >> version >> text;
    EXPECT_STREQ(L"Tavorin Omvar Action", header);
    EXPECT_EQ(3402u, version);
    EXPECT_TRUE(text == big);
    // The three values used up the file, so one more load has to meet its end.
    EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { archive >> version; }));
}

TEST(CFile, CorruptLengthInADiskFileFailsBeforeAllocating) {
    TempFile temp;
    {
        CFile file(temp.Path(), CFile::modeCreate | CFile::modeWrite);
        // The marker, then a 64-bit length of 0x0FFFFFFFFFFFFFFF characters, then one.
        const Bytes stored{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x41, 0x00};
        file.Write(stored.data(), static_cast<UINT>(stored.size()));
    }
    CFile file(temp.Path(), CFile::modeRead);
    CArchive archive(&file, CArchive::load, 8);
    CString text;
    // Only two bytes follow the length. If the string were sized first and the allocation failed,
    // that would be another exception type, which ArchiveCause does not catch.
    EXPECT_EQ(CArchiveException::endOfFile, ArchiveCause([&] { archive >> text; }));
}

TEST(CFile, ReportsTheWindowsErrorOfAFailedOpen) {
    TempFile temp;
    // TempFile has created the file, so it must go before an open can fail with "not found".
    DeleteFileW(temp.Path());
    CFile file;
    CFileException error;
    // Open reports through its return value and the error object, while the constructor below
    // throws. Both must give the same cause.
    EXPECT_FALSE(file.Open(temp.Path(), CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.m_lOsError);
    try {
        CFile thrown(temp.Path(), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause) << "Windows error " << e.m_lOsError;
    }
}

}  // namespace
