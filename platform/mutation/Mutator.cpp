/*
 * Makes damaged copies of a valid input and finds the places in it worth damaging. The two finders
 * scan the bytes and return offsets and widths; WithField rewrites one such place, and Mutate
 * stacks that with random byte edits on its own copy. Offsets refer to the undamaged input, so
 * field edits run before the edits that move bytes. Each random choice goes through Below and the
 * Mutator's single generator, so adding, dropping or reordering a draw changes the mutants that
 * follow.
 */
#include "Mutator.h"

#include <algorithm>
#include <limits>

namespace mutation {

namespace {

// Bounds random insertions, deletions and repeated runs; an inserted token is not limited by it.
// With kMostRepeats, one Repeat adds at most 16 * 8 = 128 bytes.
constexpr std::size_t kLongestRun = 16;
constexpr std::size_t kMostRepeats = 8;

bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

// The values are 64 bits wide and WithField narrows them, so some coincide in a small field:
// 0x80000000 becomes 0 in two bytes. Duplicates stay in the list, which keeps its length the same
// for any input size.
std::vector<std::uint64_t> ExtremeValues(std::size_t inputSize) {
    return {0,
            1,
            std::numeric_limits<std::uint64_t>::max(),  // -1 in every width
            0x7F,
            0xFF,
            0x7FFF,
            0xFFFE,
            0x7FFFFFFF,
            0x80000000,
            0xFFFFFFFE,
            0x7FFFFFFFFFFFFFFF,
            inputSize,
            inputSize + 1};
}

// An offset at or past the end gives back an unchanged copy; a field that starts inside but runs
// over the end is clamped to what is there.
Bytes WithField(const Bytes& input, const Field& field, std::uint64_t value) {
    Bytes out = input;
    if (field.offset >= out.size()) return out;
    if (field.kind == Field::Kind::Binary) {
        const std::size_t width = std::min(field.width, out.size() - field.offset);
        // Low byte first: 0x1234 in a two-byte field is written as 34 12. The shift is defined
        // only for widths up to 8.
        for (std::size_t i = 0; i < width; ++i)
            out[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return out;
    }
    // The signed cast turns the largest 64-bit value into "-1". The new text may be longer or
    // shorter than the old, so bytes behind the field can move.
    const std::string text = std::to_string(static_cast<std::int64_t>(value));
    const std::size_t width = std::min(field.width, out.size() - field.offset);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(field.offset),
              out.begin() + static_cast<std::ptrdiff_t>(field.offset + width));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(field.offset), text.begin(), text.end());
    return out;
}

std::vector<Field> ArchiveFields(const Bytes& input) {
    std::vector<Field> fields;
    std::size_t i = 0;
    while (i < input.size()) {
        // The marker is tested before the plain value, so four bytes that begin FF FE FF count as
        // a text header, not as a number.
        if (i + 3 < input.size() && input[i] == 0xFF && input[i + 1] == 0xFE && input[i + 2] == 0xFF) {
            std::size_t length = input[i + 3];
            fields.push_back({Field::Kind::Binary, i + 3, 1});
            i += 4;
            // 0xFF announces a two-byte length. If fewer than two bytes follow, length stays 255
            // and the skip below runs past the end, which ends the walk.
            if (length == 0xFF && i + 1 < input.size()) {
                fields.push_back({Field::Kind::Binary, i, 2});
                length = input[i] | (input[i + 1] << 8);
                i += 2;
            }
            // Units are two bytes each: a length of 300 skips 600 bytes. A length larger than the
            // rest of the input simply ends the loop.
            i += 2 * length;
            continue;
        }
        // A tail of one to three bytes yields no field.
        if (i + 4 > input.size()) break;
        fields.push_back({Field::Kind::Binary, i, 4});
        i += 4;
    }
    return fields;
}

std::vector<Field> DecimalFields(const Bytes& input) {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < input.size();) {
        if (!IsDigit(input[i])) {
            ++i;
            continue;
        }
        // The sign is taken whatever stands before it: "1-2" gives the fields "1" and "-2".
        std::size_t start = i > 0 && input[i - 1] == '-' ? i - 1 : i;
        while (i < input.size() && IsDigit(input[i])) ++i;
        fields.push_back({Field::Kind::Decimal, start, i - start});
    }
    return fields;
}

// Draws from 0 to bound - 1. A bound of 0 returns early because bound - 1 would wrap around, and
// it leaves the generator untouched.
std::size_t Mutator::Below(std::size_t bound) {
    if (bound == 0) return 0;
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

void Mutator::FlipBit(Bytes& bytes) {
    if (bytes.empty()) return;
    bytes[Below(bytes.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
}

void Mutator::SetByte(Bytes& bytes) {
    if (bytes.empty()) return;
    static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF,
                                                    '\n', '\r', ';',  '=',  '<'};
    // Half the draws pick from the table, the others take any byte. The value may equal the one
    // already there, so the input can stay as it was.
    const std::uint8_t value =
        Below(2) == 0 ? kInteresting[Below(std::size(kInteresting))] : static_cast<std::uint8_t>(Below(256));
    bytes[Below(bytes.size())] = value;
}

void Mutator::Insert(Bytes& bytes, const std::vector<std::string>& tokens) {
    Bytes piece;
    if (!tokens.empty() && Below(2) == 0) {
        const std::string& token = tokens[Below(tokens.size())];
        piece.assign(token.begin(), token.end());
    } else {
        piece.resize(1 + Below(kLongestRun));
        for (std::uint8_t& byte : piece) byte = static_cast<std::uint8_t>(Below(256));
    }
    // The + 1 lets the piece land behind the last byte, and makes an empty input valid here.
    const std::size_t at = Below(bytes.size() + 1);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
}

void Mutator::Delete(Bytes& bytes) {
    if (bytes.empty()) return;
    const std::size_t at = Below(bytes.size());
    // At least 1, since at is below the size, and never past the end.
    const std::size_t count = std::min(1 + Below(kLongestRun), bytes.size() - at);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

void Mutator::Repeat(Bytes& bytes) {
    if (bytes.empty()) return;
    const std::size_t at = Below(bytes.size());
    const std::size_t count = std::min(1 + Below(kLongestRun), bytes.size() - at);
    // Copied out first: insert may not take its source range from the vector it is changing.
    const Bytes run(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
    for (std::size_t times = 1 + Below(kMostRepeats); times > 0; --times) {
        // The iterator is computed anew each time because the previous insert may have
        // reallocated.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at + count), run.begin(), run.end());
    }
}

void Mutator::Cut(Bytes& bytes) { bytes.resize(Below(bytes.size() + 1)); }

Bytes Mutator::Mutate(const Bytes& input, const std::vector<Field>& fields,
                      const std::vector<std::string>& tokens) {
    Bytes bytes = input;
    // One total shared by field edits and byte edits, so the loop below makes only what the field
    // edits left over.
    std::size_t mutations = 1 + Below(4);
    // The fields' offsets are those of the input: set them before anything moves.
    if (!fields.empty() && Below(3) == 0) {
        const std::vector<std::uint64_t> values = ExtremeValues(input.size());
        for (std::size_t n = 1 + Below(2); n > 0 && mutations > 0; --n, --mutations) {
            bytes = WithField(bytes, fields[Below(fields.size())], values[Below(values.size())]);
        }
    }
    for (; mutations > 0; --mutations) {
        switch (Below(7)) {
            case 0:
                FlipBit(bytes);
                break;
            case 1:
                SetByte(bytes);
                break;
            case 2:
                Insert(bytes, tokens);
                break;
            case 3:
                Delete(bytes);
                break;
            case 4:
                Repeat(bytes);
                break;
            case 5:
                Cut(bytes);
                break;
            default:
                // Two edits that count as one mutation.
                FlipBit(bytes);
                SetByte(bytes);
                break;
        }
    }
    return bytes;
}

}  // namespace mutation
