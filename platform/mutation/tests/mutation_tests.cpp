/*
 * Tests the mutation engine and the campaign on small inputs whose results can be worked out by
 * hand. The Mutator tests compare two equally seeded generators and check field offsets and
 * rewritten bytes. The campaign tests run a careless reader that must be caught, the same reader
 * behind a length check that must pass, and a check that refuses its own seed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Mutator.h"
#include "ReaderCampaign.h"

using namespace mutation;

namespace {

TEST(Mutator, SameSeedSameMutantsAndEveryMutantDiffers) {
    const Bytes input = BytesOf("type: part\nname: Bracket\nconfigurations: Default, Large\n");
    // The text has no digits, so this list is empty and Mutate makes byte edits only.
    const std::vector<Field> fields = DecimalFields(input);
    Mutator first(7), second(7);
    size_t changed = 0;
    for (int i = 0; i < 200; ++i) {
        // Both generators must be called in step: each call advances the state that the next
        // mutant depends on.
        const Bytes a = first.Mutate(input, fields, {"[task]"});
        EXPECT_EQ(a, second.Mutate(input, fields, {"[task]"})) << "mutant " << i;
        if (a != input) ++changed;
    }
    // A bit flipped twice or a run cut at its own length can give the input back, rarely.
    EXPECT_GT(changed, 190u);
}

TEST(Mutator, FieldsOfAnArchiveStream) {
    // u32 2, the text "ab" (FF FE FF 02 and its units), u32 7, the long text form of 300 units.
    Bytes stream;
    for (int byte : {2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 2,    int{'a'}, 0,    int{'b'},
                     0, 7, 0, 0, 0,    0xFF, 0xFE, 0xFF, 0xFF,     0x2C, 0x01})
        stream.push_back(static_cast<std::uint8_t>(byte));
    // 300 units of two bytes, as the length 0x012C before them says.
    for (int i = 0; i < 600; ++i) stream.push_back('x');
    for (int byte : {9, 0, 0, 0}) stream.push_back(static_cast<std::uint8_t>(byte));
    const std::vector<Field> fields = ArchiveFields(stream);
    std::vector<std::pair<size_t, size_t>> found;
    for (const Field& field : fields) found.emplace_back(field.offset, field.width);
    // The first text has its length at 7 and units at 8 to 11, so the next value is at 12. The
    // second marker starts at 16, with 0xFF at 19 and the long length at 20; its units fill 22 to
    // 621, which puts the last value at 622.
    const std::vector<std::pair<size_t, size_t>> expected = {{0, 4},  {7, 1},  {12, 4},
                                                             {19, 1}, {20, 2}, {622, 4}};
    EXPECT_EQ(found, expected);

    EXPECT_EQ(WithField(stream, fields[0], 0xFFFFFFFFFFFFFFFF)[3], 0xFF);
    EXPECT_EQ(WithField(stream, fields[1], 0x1234)[7], 0x34) << "a field keeps its width";
    EXPECT_EQ(WithField(stream, fields[1], 0x1234)[8], 'a');
}

TEST(Mutator, DecimalFieldsAreSetAsText) {
    const Bytes text = BytesOf("versions = 12\nread -3 = cancel\n");
    const std::vector<Field> fields = DecimalFields(text);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(TextOf(WithField(text, fields[0], 0xFFFFFFFFFFFFFFFF)), "versions = -1\nread -3 = cancel\n");
    // The field includes the minus sign, so "-3" is replaced whole and no sign is left over.
    EXPECT_EQ(TextOf(WithField(text, fields[1], 2147483648u)), "versions = 12\nread 2147483648 = cancel\n");
}

// A reader of a length-prefixed text, as careless as the campaign must catch: it allocates what
// the length says before it looks at what is there.
Outcome CarelessReader(const Bytes& input) {
    if (input.size() < 4) return Outcome::Refused;
    uint32_t length = 0;
    std::memcpy(&length, input.data(), 4);
    // Allocates before the comparison below, which is what trips the campaign's budget.
    std::vector<char> text(length);
    if (length > input.size() - 4) return Outcome::Refused;
    // None of the extreme values is 3, so with the seed below only a random mutant can get here.
    if (length == 3) throw std::logic_error("three");
    return Outcome::Read;
}

TEST(ReaderCampaign, CountsAndCatchesAllocationsPastTheInputAndEscapes) {
    Bytes seed = {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    // The nine seed bytes give two four-byte fields, at 0 and 4, and one byte left over. The
    // budget for the whole seed is 1024 + 2 * 9 = 1042 bytes.
    ReaderCampaign campaign("careless", {{"hello", seed, ArchiveFields(seed)}}, {},
                            AllocationBudget{1024, 2});
    const Tally tally = campaign.Run(CarelessReader, 50);
    // The seed, its 9 cuts, 13 extremes for each of 2 fields, and 50 mutants: 86 inputs.
    EXPECT_EQ(tally.tried, 1 + seed.size() + 2 * ExtremeValues(seed.size()).size() + 50);
    EXPECT_EQ(tally.tried, tally.read + tally.refused + tally.failed);
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    ASSERT_GT(tally.failed, 0u);
    const std::string failures = tally.Summary();
    // The refused allocation leaves two traces, the escaped std::bad_alloc and the watch's record,
    // joined by "; ". It is the fourth failure of the run, so its text is among those kept.
    EXPECT_NE(failures.find("field at 0 set to 2147483647: an exception escaped: std::bad_alloc; an "
                            "allocation of 2147483647 bytes"),
              std::string::npos)
        << failures;

    // The same reader behind a length check that comes first passes every input.
    const Tally careful = campaign.Run(
        [](const Bytes& input) {
            if (input.size() < 4) return Outcome::Refused;
            uint32_t length = 0;
            std::memcpy(&length, input.data(), 4);
            // A length that passes is no larger than the input, so the allocation stays within
            // budget, and refusing 3 keeps the exception from being reached.
            if (length > input.size() - 4 || length == 3) return Outcome::Refused;
            return CarelessReader(input);
        },
        50);
    EXPECT_EQ(careful.failed, 0u) << careful.Summary();
}

TEST(ReaderCampaign, AnUnchangedSeedThatDoesNotReadIsAFailure) {
    ReaderCampaign campaign("strict", {{"any", BytesOf("x"), {}}});
    // With no fields and no mutants only two inputs run, the seed and its empty cut. Both are
    // refused, and the campaign then moves the seed from refused to failed.
    const Tally tally = campaign.Run([](const Bytes&) { return Outcome::Refused; }, 0);
    EXPECT_EQ(tally.failed, 1u);
    EXPECT_EQ(tally.refused, 1u) << "the cut at 0";
}

}  // namespace
