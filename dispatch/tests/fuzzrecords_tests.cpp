// The action record reader of every version against damaged records: each reads, or fails with
// the class library's archive or file exception, and what it read is written and read back
// the same.
#include <gtest/gtest.h>

#include <cstring>

#include "ActionSeeds.h"
#include "Exceptions.h"
#include "FuzzSeeds.h"

namespace {

using namespace dispatchtest;
using mutation::Bytes;
using mutation::Outcome;

// The record of version 1 as it was typed in by hand from an old vault: a name in the
// single-byte form.
const Bytes kHandTypedVersion1 = {
    0x01, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x4D, 0x00, 0x02, 0x41, 0x62, 0xFF, 0xFE, 0xFF,
    0x00, 0x65, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x02, 0x43, 0x00, 0x3A,
    0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x4C, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x76,
    0x00, 0x74, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x78, 0x00, 0xFF, 0xFE, 0xFF, 0x00,
};

Bytes VersionPrefix(unsigned version) {
    Bytes prefix(4);
    std::memcpy(prefix.data(), &version, 4);
    return prefix;
}

// An input is the u32 version the reader is told (outside data too: the stream's head gives
// it), then the record.
mutation::Seed RecordSeed(const std::string& name, unsigned version, const Bytes& record) {
    Bytes input = VersionPrefix(version);
    input.insert(input.end(), record.begin(), record.end());
    mutation::Seed seed = ArchiveSeed(name, input, 4);
    seed.fields.insert(seed.fields.begin(), mutation::Field{mutation::Field::Kind::Binary, 0, 4});
    return seed;
}

Bytes Store(Action& action) {
    return StoredBytes([&](CArchive& archive) { action.Serialize(archive, Action::kRecordVersion); });
}

// Reads a record; throws what the reader throws.
void Load(const Bytes& record, unsigned version, Action& action) {
    CMemFile file;
    FillMemFile(file, record);
    CArchive archive(&file, CArchive::load);
    action.Serialize(archive, version);
}

Outcome ReadRecord(const Bytes& input) {
    if (input.size() < 4) return Outcome::Refused;
    unsigned version = 0;
    std::memcpy(&version, input.data(), 4);
    const Bytes record(input.begin() + 4, input.end());
    Action action;
    try {
        Load(record, version, action);
    } catch (const CArchiveException&) {
        return Outcome::Refused;
    } catch (const CFileException&) {
        return Outcome::Refused;
    }
    const Bytes written = Store(action);
    Action again;
    try {
        Load(written, Action::kRecordVersion, again);
    } catch (const CException&) {
        mutation::Fail("the newest record of what was read does not read back");
    }
    if (Store(again) != written) mutation::Fail("what was read changes when it is written and read again");
    return Outcome::Read;
}

TEST(FuzzActionRecords, EveryVersionReadsOrFailsWithTheArchiveException) {
    std::vector<mutation::Seed> seeds;
    for (unsigned version : kRecordVersions) {
        seeds.push_back(RecordSeed("record v" + std::to_string(version), version, RecordOfVersion(version)));
    }
    seeds.push_back(RecordSeed("hand-typed record v1", 1, kHandTypedVersion1));
    mutation::ReaderCampaign campaign("action records", seeds);
    ExpectNoFailures(campaign.Run(ReadRecord));
}

TEST(FuzzActionRecords, SeedsAreWholeRecordsOfEveryCommand) {
    for (unsigned version : kRecordVersions) {
        const Bytes record = RecordOfVersion(version);
        CMemFile file;
        FillMemFile(file, record);
        CArchive archive(&file, CArchive::load);
        Action action;
        action.Serialize(archive, version);
        BYTE left = 0;
        EXPECT_EQ(archive.Read(&left, 1), 0u) << "version " << version << " leaves bytes";
        EXPECT_EQ(action.Commands().size(), size_t{Cmd::kLastType}) << "version " << version;
        EXPECT_EQ(action.Variables().size(), 2u) << "version " << version;
    }
}

}  // namespace
