// The CString and CStringList behaviour that callers rely on and that is easy to get wrong:
// clamped arguments, buffer hand-over, Windows printf and list walks.
#include <gtest/gtest.h>

#include "CString.h"
#include "CStringList.h"

namespace {

// Checks two classes against literal expectations. The string tests build small values and compare
// the text, length or index that comes back; the list tests add entries, walk them in both
// directions and remove them. The tests share no state, and where many inputs need the same check
// a table of cases runs through one loop. EXPECT_STREQ compares wide pointers up to the first
// zero, so a CString passed to it goes through its conversion to const wchar_t*, and text with a
// zero inside has to be checked by length and single characters instead.
TEST(CString, NullReadsAsEmpty) {
    const CString fromNull(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_STREQ(L"", fromNull);
    EXPECT_TRUE(fromNull == static_cast<const wchar_t*>(nullptr));
    // A null needle is never found, while an empty one matches at the start position, as the Find
    // test shows.
    EXPECT_EQ(-1, CString(L"x").Find(static_cast<const wchar_t*>(nullptr)));
}

TEST(CString, SubstringsClampTheirArguments) {
    const CString text(L"abcdef");
    // The results are computed while the table is built. A negative count acts as 0 and a count
    // past the end stops at the end: Left(99) of six characters gives all six. Mid(-3) starts at
    // 0, and Mid(9) starts behind the text and gives nothing.
    struct Case {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {text.Left(-1), L""},      {text.Left(2), L"ab"},    {text.Left(99), L"abcdef"},
        {text.Right(-1), L""},     {text.Right(2), L"ef"},   {text.Right(99), L"abcdef"},
        {text.Mid(-3), L"abcdef"}, {text.Mid(4), L"ef"},     {text.Mid(9), L""},
        {text.Mid(2, 2), L"cd"},   {text.Mid(4, 99), L"ef"}, {text.Mid(1, -2), L""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.expected, c.got);
}

TEST(CString, FindsFromAStartInsideTheText) {
    const CString text(L"a\\b\\c");
    EXPECT_EQ(3, text.Find(L'\\', 2));
    // Start 5 equals the length of the five characters, so no character is left to match, but the
    // empty text on the next line still matches there.
    EXPECT_EQ(-1, text.Find(L'\\', 5));
    EXPECT_EQ(5, text.Find(L"", 5));
    EXPECT_EQ(-1, text.Find(L"b", 6));
    // A negative start finds nothing; unlike in Mid, it is not moved up to 0.
    EXPECT_EQ(-1, text.Find(L"b", -1));
    EXPECT_EQ(3, text.ReverseFind(L'\\'));
    EXPECT_EQ(-1, text.ReverseFind(L'x'));
}

TEST(CString, ReplaceCountsNonOverlappingOccurrences) {
    // The search goes on behind each replaced piece and does not look at inserted text again. In
    // "aaa" the match at 0 becomes "aab", the last "a" is kept, and the result is "aaba" with a
    // count of 1, although it contains "aa" once more. An empty search text changes nothing.
    struct Case {
        const wchar_t* text;
        const wchar_t* from;
        // Null deletes each occurrence, as an empty replacement would.
        const wchar_t* to;
        int count;
        const wchar_t* expected;
    } cases[] = {
        {L"aaaa", L"aa", L"b", 2, L"bb"}, {L"aaa", L"aa", L"aab", 1, L"aaba"},
        {L"abc", L"", L"x", 0, L"abc"},   {L"a-b-c", L"-", nullptr, 2, L"abc"},
        {L"abc", L"x", L"y", 0, L"abc"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        EXPECT_EQ(c.count, text.Replace(c.from, c.to)) << c.text;
        EXPECT_STREQ(c.expected, text) << c.text;
    }
}

// A counted piece: NULs in it included, from the string itself even when it must grow, nothing
// for a null text or a length below 1.
TEST(CString, AppendTakesTheCountedPiece) {
    CString text(L"ab");
    // Length 3 takes c, the zero and d and leaves the dashes, so the text grows from 2 to 5, with
    // the zero at index 3.
    text.Append(L"c\0d--", 3);
    EXPECT_EQ(5, text.GetLength());
    EXPECT_EQ(L'\0', text[3]);
    EXPECT_EQ(L'd', text[4]);
    text.Append(nullptr, 5);
    text.Append(L"x", 0);
    text.Append(L"x", -1);
    EXPECT_EQ(5, text.GetLength());
    CString self(L"0123456789");
    // The source points into the string's own buffer, which may move when it grows. Each pass
    // turns length n into 2n - 1: 10, 19, 37, 73, 145, 289, 577, which is 10 + 9 * 63.
    for (int i = 0; i < 6; ++i) self.Append(self.GetString() + 1, self.GetLength() - 1);
    EXPECT_EQ(10 + 9 * 63, self.GetLength());
    EXPECT_STREQ(L"0123456789123456789", self.Left(19));
    EXPECT_STREQ(L"89", self.Right(2));
}

TEST(CString, FormatUsesTheWindowsMeaningOfPercentS) {
    CString text(L"old");
    // In standard C a wide format reads %s as narrow text; here it has to take the wide argument.
    text.Format(L"%s=%d %c", L"wide", -5, L'x');
    EXPECT_STREQ(L"wide=-5 x", text);
    text.Format(L"");
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CString, ReleaseBufferTakesTheTextUpToTheFirstZero) {
    CString text(L"abc");
    // The old text stays readable in the buffer, and 10 characters are guaranteed besides the
    // terminator, which the copy below fills completely.
    wchar_t* buffer = text.GetBuffer(10);
    EXPECT_STREQ(L"abc", buffer);
    wcscpy(buffer, L"0123456789");
    text.ReleaseBuffer();
    EXPECT_STREQ(L"0123456789", text);

    // The length is 4 until the release measures again and stops at the zero written at index 1.
    buffer = text.GetBufferSetLength(4);
    buffer[1] = L'\0';
    text.ReleaseBuffer();
    EXPECT_EQ(1, text.GetLength());

    text.GetBuffer(8);
    // An explicit length is taken instead of searching for a zero, so the old content does not
    // matter.
    text.ReleaseBuffer(0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CString, ComparesAndCases) {
    EXPECT_EQ(0, CString(L"Gb").CompareNoCase(L"gB"));
    EXPECT_LT(CString(L"A").Compare(L"a"), 0);
    EXPECT_TRUE(L"ab" == CString(L"ab"));
    EXPECT_TRUE(CString(L"ab") != L"aB");
    EXPECT_STREQ(L"ABC1", CString(L"aBc1").MakeUpper());
    EXPECT_STREQ(L"abc1", CString(L"aBc1").MakeLower());
    // Index 2 is the length of the text; it and the negative index below read as zero instead of
    // reaching outside the buffer.
    EXPECT_EQ(L'\0', CString(L"ab").GetAt(2));
    EXPECT_EQ(L'\0', CString(L"ab")[-1]);
    EXPECT_STREQ(L"x\\y", L"x" + CString(L"\\") + L'y');
}

TEST(CStringList, WalksBothWaysAndRemovesTheHead) {
    CStringList list;
    list.AddTail(L"b");
    list.AddHead(L"a");
    const POSITION last = list.AddTail(L"c");
    EXPECT_EQ(3, list.GetCount());
    EXPECT_STREQ(L"c", list.GetAt(last));

    CString forward;
    // GetNext returns the current entry and moves the position on through its reference argument;
    // behind the tail it becomes null and ends the loop. GetPrev does the same towards the head.
    for (POSITION position = list.GetHeadPosition(); position;) forward += list.GetNext(position);
    CString backward;
    for (POSITION position = list.GetTailPosition(); position;) backward += list.GetPrev(position);
    EXPECT_STREQ(L"abc", forward);
    EXPECT_STREQ(L"cba", backward);

    EXPECT_STREQ(L"a", list.RemoveHead());
    EXPECT_STREQ(L"b", list.GetHead());
    EXPECT_STREQ(L"c", list.GetTail());
    list.RemoveHead();
    list.RemoveHead();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    EXPECT_EQ(nullptr, list.GetTailPosition());

    // Adding to an emptied list has to set both ends again, so the new tail is also the head.
    list.AddTail(L"again");
    EXPECT_STREQ(L"again", list.GetHead());
    list.RemoveAll();
    EXPECT_EQ(0, list.GetCount());
}

// Removing the first equal entry keeps the links of both walks at the head, inside and the tail.
TEST(CStringList, FindsTheFirstEqualEntryAndRemovesItAnywhere) {
    // The list is a, b, c, b. Removing "b" takes the one at index 1, which leaves a, c, b forward
    // and b, c, a backward; a wrong link in either direction shows in one of the two walks.
    struct Case {
        const wchar_t* removed;
        const wchar_t* forward;
        const wchar_t* backward;
    } cases[] = {
        {L"a", L"bcb", L"bcb"},
        {L"b", L"acb", L"bca"},
        {L"c", L"abb", L"bba"},
    };
    for (const Case& c : cases) {
        CStringList list;
        for (const wchar_t* text : {L"a", L"b", L"c", L"b"}) list.AddTail(text);
        const POSITION found = list.Find(c.removed);
        ASSERT_NE(nullptr, found);
        list.RemoveAt(found);
        CString forward, backward;
        for (POSITION position = list.GetHeadPosition(); position;) forward += list.GetNext(position);
        for (POSITION position = list.GetTailPosition(); position;) backward += list.GetPrev(position);
        EXPECT_STREQ(c.forward, forward);
        EXPECT_STREQ(c.backward, backward);
        EXPECT_EQ(3, list.GetCount());
    }
    CStringList list;
    list.AddTail(L"b");
    const POSITION last = list.AddTail(L"b");
    // The search starts behind the given position: from the head it finds the second "b", and from
    // the last entry it finds nothing.
    EXPECT_EQ(last, list.Find(L"b", list.GetHeadPosition()));
    EXPECT_EQ(nullptr, list.Find(L"b", last));
    EXPECT_EQ(nullptr, list.Find(L"x"));
    list.RemoveAt(last);
    EXPECT_STREQ(L"b", list.GetTail());
    EXPECT_EQ(1, list.GetCount());
}

}  // namespace
