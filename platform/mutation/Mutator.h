// The mutation engine of the reader tests: it turns real inputs of a reader into damaged ones,
// the same ones on every run (a fixed seed), so that a failure found once is found again.
//
// Mutations are byte-level: flip a bit, set a byte, insert bytes (random ones or a token of the
// format), delete a run, repeat a run, cut the input short, and set a count or length field to an
// extreme. Fields are found by the format's own finder (ArchiveFields for the class library's
// archives, DecimalFields for texts); a mutant stacks one to four mutations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mutation {

using Bytes = std::vector<std::uint8_t>;

// A count or length in an input: little-endian binary of 1, 2, 4 or 8 bytes, or a run of decimal
// digits (with its sign) in a text.
struct Field {
    enum class Kind { Binary, Decimal };
    Kind kind = Kind::Binary;
    std::size_t offset = 0;
    std::size_t width = 4;  // bytes of a binary field, characters of a decimal one
};

// The values a field is set to: 0, 1, -1 and the largest of its width, both halves of the 32-bit
// range, and the input's own length and one past it.
std::vector<std::uint64_t> ExtremeValues(std::size_t inputSize);

// The input with the field set to `value` (a decimal field as the text of `value` read as
// signed; a binary one cut to its width).
Bytes WithField(const Bytes& input, const Field& field, std::uint64_t value);

// The fields of a stream of the class library's archive as the stores write it: 32-bit values
// and counted texts. A text's length is a field of its own (1 byte, or 2 after 0xFF); its units
// are skipped. Where the walk meets no text marker it takes 4 bytes as a value.
std::vector<Field> ArchiveFields(const Bytes& input);

// Every run of decimal digits of a text (a '-' before it included).
std::vector<Field> DecimalFields(const Bytes& input);

class Mutator {
  public:
    explicit Mutator(std::uint32_t seed = 20240601u) : random_(seed) {}

    // One mutant of `input`: one to four mutations stacked. Field mutations come first, while
    // the offsets still hold; tokens (may be empty) are inserted whole.
    Bytes Mutate(const Bytes& input, const std::vector<Field>& fields,
                 const std::vector<std::string>& tokens);

  private:
    std::size_t Below(std::size_t bound);  // 0 when bound is 0
    void FlipBit(Bytes& bytes);
    void SetByte(Bytes& bytes);
    void Insert(Bytes& bytes, const std::vector<std::string>& tokens);
    void Delete(Bytes& bytes);
    void Repeat(Bytes& bytes);
    void Cut(Bytes& bytes);

    std::mt19937 random_;
};

}  // namespace mutation
