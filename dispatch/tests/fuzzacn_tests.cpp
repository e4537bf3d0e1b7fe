// Action files (.acn) that were damaged: each reads whole or is refused with its status and
// message, and a refused file adds nothing to the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ActionFile.h"
#include "ActionSeeds.h"
#include "FuzzSeeds.h"
#include "TempFolder.h"
#include "TestActions.h"

namespace {

using namespace dispatchtest;
using mutation::Bytes;
using mutation::Outcome;

// The stream buffer iterators copy the bytes as they are; formatted reading would drop those that
// look like white space.
Bytes FileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The campaign writes every input to the same path, so truncating is needed: a short input must
// not keep the tail of a longer one. The stream closes on return, before the file is read.
void WriteBytes(const std::wstring& path, const Bytes& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An action file of an older version, written as its writer wrote it.
Bytes OldActionFile(unsigned version) {
    // The head is the header text, the version and a count of 1; the one record follows directly
    // behind it.
    Bytes file = StoredBytes(
        [version](CArchive& archive) { archive << CString(kActionFileHeader) << version << unsigned{1}; });
    const Bytes record = RecordOfVersion(version);
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

TEST(FuzzActionFile, ReadsWholeOrRefusedAndAddsNothing) {
    standin::TempFolder folder;
    ASSERT_TRUE(folder.created());
    const std::wstring path = folder.path() + L"\\Actions.acn";

    // The current format is seeded with two actions, so damage can hit the second record after the
    // first has already been read. That is the case in which a reader could leave half a file in
    // the list.
    auto every = ActionOfEveryCommand(102);
    auto plain = MakeAction(103, L"Plain");
    ASSERT_TRUE(WriteActionFile(path.c_str(), {every.get(), plain.get()}).Ok());
    const std::vector<mutation::Seed> seeds = {ArchiveSeed("acn v3402", FileBytes(path)),
                                               ArchiveSeed("acn v1", OldActionFile(1)),
                                               ArchiveSeed("acn v1700", OldActionFile(1700))};

    mutation::ReaderCampaign campaign("acn files", seeds);
    ExpectNoFailures(campaign.Run([&](const Bytes& input) {
        WriteBytes(path, input);
        ActionList actions;
        actions.push_back(MakeAction(101, L"Prior"));
        // Points at the action itself, not at its place in the list, so it stays comparable when
        // the list grows and moves its elements.
        const Action* prior = actions.front().get();
        const ActionFileResult result = ReadActionFile(path.c_str(), actions);
        if (actions.front().get() != prior) mutation::Fail("the actions already in the list were replaced");
        if (result.Ok()) {
            // Actions read from a file are new to the list and must all be marked modified; the
            // prior one is exempt.
            for (const auto& action : actions)
                if (action.get() != prior && !action->modified)
                    mutation::Fail("an action read is not marked modified");
            return Outcome::Read;
        }
        // Damage may only lead to these two statuses. Any other one counts as a failure, even if
        // nothing was added.
        if (result.status != ActionFileStatus::NotActionFile && result.status != ActionFileStatus::FileError)
            mutation::Fail("refused with status " + std::to_string(static_cast<int>(result.status)));
        if (result.message.IsEmpty()) mutation::Fail("refused without a message");
        // One action was there before, so a size of 1 means that nothing of the refused file
        // stayed behind.
        if (actions.size() != 1) mutation::Fail("a refused file added actions");
        return Outcome::Refused;
    }));
}

}  // namespace
