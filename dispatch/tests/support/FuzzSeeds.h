// What the dispatch fuzz tests share: seeds from stored bytes, with their fields.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Mutator.h"
#include "ReaderCampaign.h"

namespace dispatchtest {

// A seed of an archive stream whose fields the archive walk finds, `skip` bytes in.
inline mutation::Seed ArchiveSeed(std::string name, mutation::Bytes bytes, size_t skip = 0) {
    mutation::Bytes stream(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
    std::vector<mutation::Field> fields = mutation::ArchiveFields(stream);
    for (mutation::Field& field : fields) field.offset += skip;
    return {std::move(name), std::move(bytes), std::move(fields)};
}

inline void ExpectNoFailures(const mutation::Tally& tally) {
    EXPECT_GT(tally.read, 0u);
    EXPECT_GT(tally.refused, 0u);
    EXPECT_EQ(tally.failed, 0u) << tally.Summary();
}

}  // namespace dispatchtest
