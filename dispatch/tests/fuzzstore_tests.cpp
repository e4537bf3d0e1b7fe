// The stored action list in the vault dictionary, damaged: a load reads it or refuses it (and
// from then on refuses to save over it); a merge of a damaged list changes nothing; neither
// writes the stored text nor leaves the lock behind.
#include <gtest/gtest.h>

#include "ActionSeeds.h"
#include "ActionStore.h"
#include "FuzzSeeds.h"
#include "HexStringFile.h"
#include "TempFolder.h"
#include "TestActions.h"
#include "VaultStandIn.h"

namespace {

using namespace dispatchtest;
using mutation::Bytes;
using mutation::Outcome;

// Gives two upper-case digits for a byte, high half first, so 0xFE becomes "FE" and no bytes
// become an empty text. ExpectUntouched later compares this same text with the dictionary.
std::wstring HexText(const Bytes& bytes) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (BYTE byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Joins id and name in list order, for example "101:Here 104:New here ". Comparing two such texts
// shows an action added, dropped, renamed or moved; other fields do not enter into it.
std::wstring Describe(const ActionList& actions) {
    std::wstring text;
    for (const auto& action : actions)
        text += std::to_wstring(action->GetId()) + L":" + action->GetName().GetString() + L" ";
    return text;
}

// The list streams the store writes today and read from older vaults.
std::vector<mutation::Seed> ListSeeds() {
    ActionList actions;
    actions.push_back(ActionOfEveryCommand(102));
    actions.push_back(MakeAction(103, L"Plain"));
    ActionStore store(actions);
    const Bytes newest = StoredBytes([&](CArchive& archive) { store.SerializeActions(archive); });

    // The version 1 stream opens with the plain count, 2, so the same record has to be appended
    // twice to match it.
    const Bytes record1 = RecordOfVersion(1);
    Bytes version1 = StoredBytes([](CArchive& archive) { archive << int{2}; });
    version1.insert(version1.end(), record1.begin(), record1.end());
    version1.insert(version1.end(), record1.begin(), record1.end());

    const Bytes record3 = RecordOfVersion(3);
    // From here the first number is the negated version, -3, and the count follows it as a
    // separate unsigned number. One record is appended to match the count of 1.
    Bytes version3 = StoredBytes([](CArchive& archive) { archive << int{-3} << unsigned{1}; });
    version3.insert(version3.end(), record3.begin(), record3.end());
    return {ArchiveSeed("list v3402", newest), ArchiveSeed("list v1", version1),
            ArchiveSeed("list v3", version3)};
}

// One fixture serves a whole campaign, so the vault outlives each input. That is why StoreList
// seeds the dictionary again before every load or merge.
class FuzzActionStore : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no campaign runs with a null
        // vault or dictionary.
        ASSERT_TRUE(root.created());
        ASSERT_EQ(S_OK, vaultClient.CreateVault(&vault));
        ASSERT_EQ(S_OK, vault->GetDictionary(_bstr_t(kActionDictionaryName), VARIANT_TRUE, &dictionary));
    }

    // Seeds the stored list; the stored text, which nothing may change.
    std::wstring StoreList(const Bytes& input) {
        // The stand-in's record of calls grows with every input; it is no allocation of the reader's.
        vaultClient.Log().Clear();
        const std::wstring hex = HexText(input);
        vaultClient.Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, hex);
        // Set again for each input, so that a run starts from the same revision whatever the run
        // before it did.
        vaultClient.Model().SetDictionaryText(kActionDictionaryName, kDictKeyRevision, L"5");
        return hex;
    }
    // Runs after reads as well as refusals, because neither outcome may alter the stored text or
    // keep the lock.
    void ExpectUntouched(const std::wstring& hex) {
        if (vaultClient.Model().DictionaryText(kActionDictionaryName, kDictKeyActions) != hex)
            mutation::Fail("the stored list was changed");
        if (vaultClient.Model().DictionaryText(kActionDictionaryName, kDictKeyLock))
            mutation::Fail("the lock was left behind");
    }

    // Checks that the return value agrees with the two state flags: true needs loaded set and
    // storedListUnread clear, false needs exactly the reverse. Either disagreement is reported
    // through mutation::Fail.
    Outcome Load(const Bytes& input) {
        const std::wstring hex = StoreList(input);
        ActionList actions;
        actions.push_back(MakeAction(101, L"Prior"));
        ActionStore store(actions);
        store.lockTiming = LockTiming{1, 3};
        const bool loaded = store.LoadActions(vault);
        ExpectUntouched(hex);
        if (loaded) {
            if (!store.loaded || store.storedListUnread)
                mutation::Fail("a load that read is not marked loaded");
            return Outcome::Read;
        }
        if (!store.storedListUnread) mutation::Fail("a refused list does not keep saves from overwriting it");
        if (store.loaded) mutation::Fail("a refused list is marked loaded");
        return Outcome::Refused;
    }

    // The return value decides the outcome: zero or more counts as read, and the list in memory
    // may then differ; a negative number is a refusal, which must leave that list as it was and
    // set storedListUnread.
    Outcome Merge(const Bytes& input) {
        const std::wstring hex = StoreList(input);
        ActionList actions;
        actions.push_back(MakeAction(101, L"Here"));
        actions.push_back(MakeAction(104, L"New here"));
        actions.back()->modified = true;
        ActionStore store(actions);
        // Lies between the two local ids: 101 is below the mark and 104, the modified action,
        // above it.
        store.idHighWater = 103;
        // Taken before the merge, since actions is the list the store was built on and the one
        // compared after a refusal.
        const std::wstring before = Describe(actions);
        const int nextId = store.MergeStoredActions(dictionary);
        ExpectUntouched(hex);
        if (nextId >= 0) return Outcome::Read;
        if (Describe(actions) != before) mutation::Fail("a refused merge changed the list");
        if (!store.storedListUnread) mutation::Fail("a refused merge does not keep saves from overwriting");
        return Outcome::Refused;
    }

    standin::TempFolder root;
    standin::StandIn vaultClient{root.path()};
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxDictionary> dictionary;
};

TEST_F(FuzzActionStore, LoadReadsOrRefusesAndTheStoredListStays) {
    mutation::ReaderCampaign campaign("store load", ListSeeds());
    ExpectNoFailures(campaign.Run([this](const Bytes& input) { return Load(input); }));
}

// The comparison of the list in memory applies to refused inputs; a damaged list that can still be
// read counts as Read, and for it only the stored text and the lock are checked.
TEST_F(FuzzActionStore, MergeOfADamagedListChangesNothing) {
    mutation::ReaderCampaign campaign("store merge", ListSeeds());
    ExpectNoFailures(campaign.Run([this](const Bytes& input) { return Merge(input); }));
}

}  // namespace
