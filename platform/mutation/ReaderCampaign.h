// A campaign against one reader of outside data: its real inputs, each cut at every length and
// with every count or length field set to each extreme, then as many random mutants as asked.
// Each input is checked on its own:
//   - the reader reads it or refuses it with its error (the check says which, or fails it);
//   - nothing escapes the check (any exception is a failure);
//   - no single allocation of the reader's thread exceeds the input's budget: the campaign
//     replaces operator new, and an allocation past the budget is a failure (and is refused with
//     std::bad_alloc, so that a reader that would go on with it is seen as well);
//   - it ends: a per-input guard on a thread of its own prints the input and ends the process
//     when one input takes longer than FUZZ_GUARD_MS (default 60000), so a hang is a failed test
//     and never a hung one;
//   - a crash prints the input and ends the process (exit code 5).
// The number of random mutants is FUZZ_COUNT from the environment, or the program's own quick
// default. Each campaign prints one line that scripts/fuzz.sh collects:
//   fuzz <reader>: tried <n>, read <n>, refused <n>, failed <n>
#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Mutator.h"

namespace mutation {

struct Seed {
    std::string name;
    Bytes bytes;
    std::vector<Field> fields;  // the count and length fields of bytes
};

enum class Outcome { Read, Refused };

// Thrown by a check (Fail) for an input the reader mishandled.
struct CheckFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] inline void Fail(const std::string& what) { throw CheckFailure(what); }

// How much one allocation may take for an input of `size` bytes: floor + factor * size.
struct AllocationBudget {
    std::size_t floor = 64 * 1024;
    std::size_t factor = 8;
    std::size_t For(std::size_t size) const { return floor + factor * size; }
};

struct Tally {
    std::size_t tried = 0;
    std::size_t read = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    std::vector<std::string> failures;  // the first few, with their inputs in hex
    std::string Summary() const;        // every failure kept, for the test's message
};

// The random mutants to make: FUZZ_COUNT, else quickDefault.
std::size_t MutantCount(std::size_t quickDefault = 2000);

// The allocation budget of the calling thread while `check` runs; callers outside a campaign
// (a test of a mend) use it to see whether a call allocated past a budget.
class AllocationWatch {
  public:
    explicit AllocationWatch(std::size_t budget);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    // The largest allocation asked for past the budget; 0 when none was.
    std::size_t Exceeded() const;
};

class ReaderCampaign {
  public:
    using Check = std::function<Outcome(const Bytes& input)>;

    ReaderCampaign(std::string reader, std::vector<Seed> seeds, std::vector<std::string> tokens = {},
                   AllocationBudget budget = {});

    // Runs every input through `check`, prints the summary line and returns the tally. The
    // unchanged seeds must read: a seed that does not is a failure of the test's own.
    Tally Run(const Check& check, std::size_t mutants = MutantCount());

  private:
    bool RunOne(const Check& check, const Bytes& input, const std::string& origin, Tally& tally);

    std::string reader_;
    std::vector<Seed> seeds_;
    std::vector<std::string> tokens_;
    AllocationBudget budget_;
};

// The hex of the first `most` bytes of an input, for failure messages.
std::string HexOf(const Bytes& bytes, std::size_t most = 256);

// Texts to and from the bytes a campaign mutates.
Bytes BytesOf(const std::string& text);
std::string TextOf(const Bytes& bytes);
// UTF-8 bytes as UTF-16 (invalid sequences become U+FFFD).
std::wstring WideOf(const Bytes& bytes);
Bytes Utf8Of(const std::wstring& text);

}  // namespace mutation
