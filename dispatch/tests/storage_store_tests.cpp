#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <ios>
#include <iterator>
#include <optional>
#include <string>

#include "ActionStore.h"
#include "ComPtr.h"
#include "MessageBoxes.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "storage_fixtures.h"

namespace {

using namespace storage_test;
using standin::StandIn;
using standin::TempFolder;

// One client of the vault: its own list and store, with the lock's waits shortened to three tries
// of 1 ms per attempt.
struct Client {
    Client() { store.lockTiming = LockTiming{1, 3}; }
    ActionList actions;
    // The store works on the list beside it, so the list is declared first, and tests see the
    // result of a load or merge directly in `actions`.
    ActionStore store{actions};

    void Add(int id, const wchar_t* name) { actions.push_back(MakeAction(id, name)); }
    // A new action as the administration dialog makes one.
    void Create(const wchar_t* name) {
        // nextId is the last id given, so it is raised before use: after 103 the new action gets
        // 104. Add alone leaves nextId as it is, so tests that number actions themselves set it
        // where it matters.
        Add(++store.nextId, name);
        actions.back()->modified = true;
    }
};

// Runs two ready-made clients, `here` and `other`, against one vault that is new for each test.
// The message box recorder takes part in the check at the end, so a box that a test did not
// announce fails that test.
class ActionStoreTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    void SetUp() override {
        ASSERT_TRUE(root.created());
        ASSERT_TRUE(boxes.Installed());
        ASSERT_EQ(S_OK, vaultClient.CreateVault(&vault));
    }
    // Tests in which the store is meant to show boxes set expectedBoxes; for the others it stays
    // 0.
    void TearDown() override { EXPECT_EQ(boxes.Boxes().size(), expectedBoxes) << boxes.Summary(); }

    std::optional<std::wstring> Stored(const wchar_t* key) const {
        return vaultClient.Model().DictionaryText(kActionDictionaryName, key);
    }
    // The text is passed as a pointer and so ends at its first zero. Tests that need a zero inside
    // the text hand a wstring to the model themselves.
    void Seed(const wchar_t* key, const wchar_t* text) {
        vaultClient.Model().SetDictionaryText(kActionDictionaryName, key, text);
    }
    // Unlike Stored and Seed this goes through the vault's interface, so calls on the result are
    // logged and can be made to fail.
    ComPtr<IVdxDictionary> Dictionary() {
        ComPtr<IVdxDictionary> dictionary;
        EXPECT_EQ(S_OK, vault->GetDictionary(_bstr_t(kActionDictionaryName), VARIANT_TRUE, &dictionary));
        return dictionary;
    }
    size_t CallCount(const wchar_t* name) const { return vaultClient.Log().CallsTo(name).size(); }

    // Stores the actions as a client that saved them once; every other client loads from here.
    void StoreActions(std::initializer_list<std::pair<int, const wchar_t*>> actions) {
        Client setup;
        for (const auto& [id, name] : actions) setup.Add(id, name);
        // A failed assertion leaves this helper but not the calling test, which then runs on
        // without the stored list.
        ASSERT_TRUE(setup.store.SaveActions(vault, nullptr));
    }

    TempFolder root;
    StandIn vaultClient{root.path()};
    ComPtr<IVdxVault5> vault;
    Client here;
    Client other;
    dispatchtest::MessageBoxes boxes;
    size_t expectedBoxes = 0;
};

TEST_F(ActionStoreTest, SavedListStartsWithTheVersionMarkerAndLoadsBack) {
    here.Add(102, L"Publish");
    here.Add(103, L"Archive");
    here.store.nextId = 103;
    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));

    const auto text = Stored(kDictKeyActions);
    ASSERT_TRUE(text.has_value());
    // -3402 is B6 F2 FF FF, then the count 2.
    EXPECT_EQ(text->substr(0, 16), L"B6F2FFFF02000000") << *text;
    EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), L"1");
    EXPECT_FALSE(Stored(kDictKeyLock).has_value()) << "the lock was left behind";

    ASSERT_TRUE(other.store.LoadActions(vault));
    EXPECT_EQ(Describe(other.actions), L"102:Publish 103:Archive");
    // Both numbers come from the ids in the loaded list: 103 is the highest of the two.
    EXPECT_EQ(other.store.nextId, 103);
    EXPECT_EQ(other.store.idHighWater, 103);
    EXPECT_EQ(other.store.revisionSeen, 1);
    EXPECT_TRUE(other.store.loaded);
}

TEST_F(ActionStoreTest, FirstValueOfZeroOrMoreIsTheCountOfAVersionOneList) {
    // This list begins with its count 2 in place of the negative marker, and its records use the
    // version 1 layout. The higher id comes first, so the 104 expected below shows that the
    // maximum is taken and not the last id read.
    Seed(kDictKeyActions, HexOf([](CArchive& archive) {
             archive << int{2};
             WriteOldRecord(archive, 1, 104, L"First");
             WriteOldRecord(archive, 1, 102, L"Second");
         }));
    here.Add(110, L"Replaced");

    ASSERT_TRUE(here.store.LoadActions(vault));
    EXPECT_EQ(Describe(here.actions), L"104:First 102:Second");
    EXPECT_EQ(here.store.nextId, 104);
    EXPECT_EQ(here.store.idHighWater, 104);
    for (const auto& action : here.actions) {
        // A version 1 record holds neither after flags nor an add path. The flags then count as
        // set and the path as empty, while the lock path, which the record does hold, must still
        // be read from its place.
        EXPECT_TRUE(action->stateAfter && action->lockAfter && action->addAfter) << action->GetId();
        EXPECT_TRUE(action->addPathCondition.IsEmpty()) << action->GetId();
        EXPECT_EQ(action->lockPathCondition, L"C:\\Lock") << action->GetId();
    }
}

TEST_F(ActionStoreTest, LoadWithoutStoredListKeepsTheList) {
    here.Add(150, L"Kept");
    here.store.nextId = 150;
    // Without a dictionary the load fails and `loaded` stays false. A dictionary with no list in
    // it, or with an empty one, counts as loaded and leaves the client's own list in place.
    EXPECT_FALSE(here.store.LoadActions(vault)) << "no dictionary yet";
    EXPECT_FALSE(here.store.loaded);

    for (const wchar_t* stored : {static_cast<const wchar_t*>(nullptr), L""}) {
        if (stored)
            Seed(kDictKeyActions, stored);
        else
            ASSERT_TRUE(vaultClient.Model().OpenDictionary(kActionDictionaryName, true));
        EXPECT_TRUE(here.store.LoadActions(vault)) << (stored ? "empty text" : "no entry");
        EXPECT_TRUE(here.store.loaded);
        EXPECT_EQ(Describe(here.actions), L"150:Kept");
        EXPECT_EQ(here.store.nextId, 150);
        // The mark is 101 and not 150: an action in the kept list that the vault does not hold
        // does not raise it.
        EXPECT_EQ(here.store.idHighWater, 101);
    }
}

// An absent entry, empty text and text without a leading number all read as 0, and a number too
// large for an int as INT_MAX. A failed call gives -1, so a caller can tell it from a dictionary
// that has no revision yet.
TEST_F(ActionStoreTest, ReadRevision) {
    struct Case {
        const wchar_t* stored;  // null: no entry
        HRESULT fault;
        int expected;
    };
    const Case cases[] = {
        {nullptr, S_OK, 0},        {L"", S_OK, 0},     {L"17", S_OK, 17},
        {L"42 of them", S_OK, 42}, {L"none", S_OK, 0}, {L"99999999999", S_OK, INT_MAX},
        {L"5", E_FAIL, -1},
    };
    for (const Case& c : cases) {
        if (c.stored)
            Seed(kDictKeyRevision, c.stored);
        else
            vaultClient.Model().RemoveDictionaryText(kActionDictionaryName, kDictKeyRevision);
        // The fault is set before the dictionary is fetched but strikes GetText alone. It is
        // cleared at the end of the round so that it cannot reach a later case.
        if (FAILED(c.fault)) vaultClient.Log().Fail(L"IVdxDictionary::GetText", c.fault);
        const ComPtr<IVdxDictionary> dictionary = Dictionary();
        EXPECT_EQ(here.store.ReadRevision(dictionary), c.expected)
            << "stored " << (c.stored ? c.stored : L"(none)") << ", fault 0x" << std::hex << c.fault;
        vaultClient.Log().ClearFaults();
    }
}

TEST_F(ActionStoreTest, SaveRaisesTheRevisionAndStartsAgainPastTheLast) {
    struct Case {
        const wchar_t* stored;  // null: no entry
        const wchar_t* expected;
    };
    // A stored value below 0x10000001 goes up by one, so 268435456 becomes 268435457. From that
    // value on the count starts again at 1, which keeps it far from the int limit.
    const Case cases[] = {
        {nullptr, L"1"},       {L"41", L"42"}, {L"268435456", L"268435457"},  // one below 0x10000001
        {L"268435457", L"1"},                                                 // 0x10000001
        {L"2000000000", L"1"},
    };
    for (const Case& c : cases) {
        if (c.stored)
            Seed(kDictKeyRevision, c.stored);
        else
            ASSERT_TRUE(vaultClient.Model().OpenDictionary(kActionDictionaryName, true));
        Client client;
        // The load makes the client see the stored revision, so the save finds it unchanged and
        // does not merge. A load needs an existing dictionary, which is why the case without an
        // entry opens one first.
        ASSERT_TRUE(client.store.LoadActions(vault)) << (c.stored ? c.stored : L"(none)");
        ASSERT_TRUE(client.store.SaveActions(vault, nullptr)) << (c.stored ? c.stored : L"(none)");
        EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), c.expected)
            << "stored " << (c.stored ? c.stored : L"(none)");
        EXPECT_EQ(client.store.revisionSeen, _wtoi(c.expected));
    }
}

TEST_F(ActionStoreTest, SaveWithUnchangedRevisionWritesTheListAsItIs) {
    StoreActions({{102, L"Publish"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    here.Create(L"Archive");
    // Drops the calls of the setup and the load, so that the count below covers the save alone.
    vaultClient.Log().Clear();

    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:Publish 103:Archive");
    // Serialises the list as it stands after the save; the stored text must equal it digit for
    // digit.
    const CString expected = HexOf([&](CArchive& archive) { here.store.SerializeActions(archive); });
    EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), expected.GetString());
    EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), L"2");
    EXPECT_EQ(CallCount(L"IVdxDictionary::GetText"), 1u) << "only the revision is read: no merge";
}

TEST_F(ActionStoreTest, SaveAfterAnotherClientSavedAdoptsItsNewActionAndRenumbers) {
    StoreActions({{102, L"One"}, {103, L"Two"}, {104, L"Three"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    ASSERT_TRUE(other.store.LoadActions(vault));
    ASSERT_EQ(here.store.idHighWater, 104);
    other.Create(L"Theirs");
    here.Create(L"Mine");
    // Both clients loaded up to 104 and both number their new action 105. The other client saves
    // first, so at the save here the stored 105 lies above the mark 104 and counts as new,
    // although the same id is taken here. Both get fresh ids past 105: Mine becomes 106 and Theirs
    // 107.
    ASSERT_EQ(here.actions.back()->GetId(), 105);
    ASSERT_TRUE(other.store.SaveActions(vault, nullptr));

    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:One 103:Two 104:Three 106:Mine 107:Theirs");
    EXPECT_EQ(here.store.nextId, 107);
    EXPECT_EQ(here.store.idHighWater, 107) << "after a save the list is what the vault holds";
    EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), L"3");

    Client reader;
    ASSERT_TRUE(reader.store.LoadActions(vault));
    EXPECT_EQ(Describe(reader.actions), L"102:One 103:Two 104:Three 106:Mine 107:Theirs");
}

TEST_F(ActionStoreTest, SecondSaveAfterAnotherClientSavedAddsNothingTwice) {
    StoreActions({{102, L"One"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    here.Create(L"Mine");
    // This edit is saved before the other client loads, so it is no longer an unsaved change when
    // the last save merges. If the first save had left the action marked as modified, the merge
    // would keep "One here" over the newer name.
    here.actions.front()->SetName(L"One here");
    here.actions.front()->modified = true;
    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));

    ASSERT_TRUE(other.store.LoadActions(vault));
    other.actions.front()->SetName(L"One by other");
    other.actions.front()->modified = true;
    // Theirs is stored as 104. The first save here must have raised the mark to 103, or Mine would
    // be taken for a new action and added a second time. Theirs, above the mark, is adopted as
    // 105.
    other.Create(L"Theirs");
    ASSERT_TRUE(other.store.SaveActions(vault, nullptr));

    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:One by other 103:Mine 105:Theirs")
        << "the actions saved here are not taken for new ones, nor is the saved edit kept over a newer one";
}

TEST_F(ActionStoreTest, MergeKeepsWhatWasEditedHereAndTakesTheRestFromTheStore) {
    StoreActions({{102, L"One"}, {103, L"Two"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    ASSERT_TRUE(other.store.LoadActions(vault));
    // These actions are not marked as modified, yet their new names are stored: the revision is
    // unchanged for this client, so its list is written as it is and the marks play no part.
    for (const auto& action : other.actions) action->SetName(action->GetName() + L" by other");
    ASSERT_TRUE(other.store.SaveActions(vault, nullptr));
    here.actions.front()->SetName(L"One here");
    here.actions.front()->modified = true;

    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:One here 103:Two by other");
    Client reader;
    ASSERT_TRUE(reader.store.LoadActions(vault));
    EXPECT_EQ(Describe(reader.actions), L"102:One here 103:Two by other");
}

// The mark separates the two cases. Action 103 is not above the mark 103, so the vault once held
// it, and its absence means that it was deleted. Action 104 lies above the mark, so it was created
// here and stays, under its own id.
TEST_F(ActionStoreTest, MergeDropsWhatAnotherClientDeletedButKeepsWhatWasCreatedHere) {
    StoreActions({{102, L"Keep"}, {103, L"Gone"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    ASSERT_TRUE(other.store.LoadActions(vault));
    other.actions.pop_back();
    ASSERT_TRUE(other.store.SaveActions(vault, nullptr));
    here.actions.back()->modified = true;  // edited here, deleted there: the deletion wins
    here.Create(L"New here");

    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:Keep 104:New here");
}

TEST_F(ActionStoreTest, MergeOfADamagedStoredListChangesNothing) {
    StoreActions({{102, L"One"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    here.Create(L"Mine");
    const std::wstring good = Stored(kDictKeyActions).value();
    // Eight digits are four whole bytes, so the text still converts and the damage shows up only
    // while the records are read.
    Seed(kDictKeyActions, good.substr(0, good.size() - 8).c_str());

    const ComPtr<IVdxDictionary> dictionary = Dictionary();
    // A merge that fails returns -1 and leaves the list whole, in contrast to a failed load, which
    // may leave the records it had read. storedListUnread makes later saves refuse to write over
    // the damaged list.
    EXPECT_EQ(here.store.MergeStoredActions(dictionary), -1);
    EXPECT_EQ(Describe(here.actions), L"102:One 103:Mine");
    EXPECT_TRUE(here.store.storedListUnread);
}

TEST_F(ActionStoreTest, LockAttempts) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool acquired;
        size_t testAndSets;
        size_t removals;
    };
    // With three tries per attempt a held lock costs three calls, then one removal, then a fourth
    // call that succeeds. If the removal fails there is no second attempt, and a call that itself
    // fails is not repeated.
    const Case cases[] = {
        {"free", [] {}, true, 1, 0},
        {"held by another client past the attempt: taken over once",
         [&] { ASSERT_TRUE(other.store.LockDictionary(Dictionary())); }, true, 4, 1},
        {"held, and the removal fails",
         [&] {
             ASSERT_TRUE(other.store.LockDictionary(Dictionary()));
             vaultClient.Log().Fail(L"IVdxDictionary::RemoveText", E_ACCESSDENIED);
         },
         false, 3, 1},
        {"the test-and-set call fails",
         [&] { vaultClient.Log().Fail(L"IVdxDictionary::TestAndSetText", E_FAIL); }, false, 1, 0},
    };
    for (const Case& c : cases) {
        Client client;
        const ComPtr<IVdxDictionary> dictionary = Dictionary();
        vaultClient.Model().RemoveDictionaryText(kActionDictionaryName, kDictKeyLock);
        // A store that believes it holds the lock answers at once without asking the dictionary.
        // Without this reset the other client would not take the lock again in the later cases.
        other.store.lockHeld = false;
        c.arrange();
        // Clears the calls made while arranging the case; the faults set there must stay in force
        // for the attempt below.
        vaultClient.Log().Clear();

        EXPECT_EQ(client.store.LockDictionary(dictionary), c.acquired) << c.name;
        EXPECT_EQ(client.store.lockHeld, c.acquired) << c.name;
        EXPECT_EQ(CallCount(L"IVdxDictionary::TestAndSetText"), c.testAndSets) << c.name;
        EXPECT_EQ(CallCount(L"IVdxDictionary::RemoveText"), c.removals) << c.name;
        vaultClient.Log().ClearFaults();
    }
}

TEST_F(ActionStoreTest, HeldLockIsNotTakenAgainAndUnlockRemovesTheEntry) {
    const ComPtr<IVdxDictionary> dictionary = Dictionary();
    ASSERT_TRUE(here.store.LockDictionary(dictionary));
    EXPECT_EQ(Stored(kDictKeyLock).value_or(L"(none)"), L"Busy");
    vaultClient.Log().Clear();
    // The second request succeeds without a single call, because the store knows that it holds the
    // lock. A test-and-set here would find the client's own entry and fail.
    EXPECT_TRUE(here.store.LockDictionary(dictionary));
    EXPECT_EQ(CallCount(L"IVdxDictionary::TestAndSetText"), 0u);

    here.store.UnlockDictionary(dictionary);
    EXPECT_FALSE(here.store.lockHeld);
    EXPECT_FALSE(Stored(kDictKeyLock).has_value());
}

// The vault's dictionary, where another client takes the lock again as soon as it is removed.
class RetakenLockDictionary : public IVdxDictionary {
  public:
    RetakenLockDictionary(IVdxDictionary* inner, standin::VaultModel& model) : inner_(inner), model_(model) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != __uuidof(IVdxDictionary)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IVdxDictionary*>(this);
        // No reference is counted here, and AddRef and Release return fixed numbers: the object
        // belongs to the test's scope and must not delete itself.
        return S_OK;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetText(BSTR key, BSTR* text) override { return inner_->GetText(key, text); }
    HRESULT STDMETHODCALLTYPE SetText(BSTR key, BSTR text) override { return inner_->SetText(key, text); }
    HRESULT STDMETHODCALLTYPE RemoveText(BSTR key) override {
        const HRESULT hr = inner_->RemoveText(key);
        // Goes to the model and not to the inner dictionary, so this retaking is missing from the
        // call log and the test counts the store's own tries alone. The result of the real removal
        // is returned, so the store sees its removal succeed.
        model_.TestAndSetDictionaryText(kActionDictionaryName, key, L"Busy");
        return hr;
    }
    HRESULT STDMETHODCALLTYPE TestAndSetText(BSTR key, BSTR text, VARIANT_BOOL* stored) override {
        return inner_->TestAndSetText(key, text, stored);
    }

  private:
    ComPtr<IVdxDictionary> inner_;
    standin::VaultModel& model_;
};

TEST_F(ActionStoreTest, LockTakenAgainAtOnceAfterTheRemovalFails) {
    // The lock has to be held beforehand, otherwise the first try would succeed and no removal
    // would take place.
    ASSERT_TRUE(other.store.LockDictionary(Dictionary()));
    RetakenLockDictionary dictionary(Dictionary(), vaultClient.Model());
    vaultClient.Log().Clear();

    // Three tries fail, the entry is removed and taken again at once, and three more tries fail.
    // The store then gives up; it does not remove the lock a second time.
    EXPECT_FALSE(here.store.LockDictionary(&dictionary));
    EXPECT_FALSE(here.store.lockHeld);
    EXPECT_EQ(CallCount(L"IVdxDictionary::TestAndSetText"), 6u) << "two attempts of three tries";
    EXPECT_EQ(CallCount(L"IVdxDictionary::RemoveText"), 1u) << "the lock is taken over once only";
}

// The thread's cursor as each dictionary call arrives, and once the load or save is over.
TEST_F(ActionStoreTest, LoadAndSaveShowTheWaitCursorWhileTheyUseTheDictionary) {
    StoreActions({{102, L"Stored"}});
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"load", [&] { return here.store.LoadActions(vault); }},
        {"save", [&] { return here.store.SaveActions(vault, nullptr); }},
    };
    for (const auto& c : cases) {
        size_t calls = 0, callsUnderTheWaitCursor = 0;
        vaultClient.Log().Observe([&](const standin::Call& call) {
            // A position of 0 from rfind with start 0 means that the name begins with the prefix.
            // Calls on the vault itself, such as GetDictionary, are left out of both counts.
            if (call.name.rfind(L"IVdxDictionary::", 0) != 0) return;
            ++calls;
            if (GetCursor() == wait) ++callsUnderTheWaitCursor;
        });
        // Sets a known cursor first, so that its return afterwards can be checked.
        SetCursor(arrow);
        EXPECT_TRUE(c.run()) << c.what;
        // The observer refers to the two counters of this round, so it must be gone before they go
        // out of scope.
        vaultClient.Log().Observe(nullptr);
        // With no calls at all the two counts would also be equal, so this makes sure that there
        // was something to compare.
        EXPECT_LT(0u, calls) << c.what;
        EXPECT_EQ(calls, callsUnderTheWaitCursor) << c.what;
        EXPECT_EQ(arrow, GetCursor()) << c.what << ": the cursor from before comes back";
    }
}

TEST_F(ActionStoreTest, FailedLoadChangesNothingAndReleasesTheLock) {
    StoreActions({{102, L"Stored"}});
    // The three calls fail at successive stages: getting the dictionary, taking the lock, and
    // reading once the lock is held. In the last case the lock entry exists and must be removed on
    // the way out.
    for (const wchar_t* call :
         {L"IVdxVault5::GetDictionary", L"IVdxDictionary::TestAndSetText", L"IVdxDictionary::GetText"}) {
        Client client;
        client.Add(150, L"Kept");
        client.store.nextId = 150;
        vaultClient.Log().Fail(call, E_FAIL);
        EXPECT_FALSE(client.store.LoadActions(vault)) << call;
        vaultClient.Log().ClearFaults();
        EXPECT_EQ(Describe(client.actions), L"150:Kept") << call;
        EXPECT_EQ(client.store.nextId, 150) << call;
        EXPECT_FALSE(client.store.loaded) << call;
        EXPECT_FALSE(client.store.lockHeld) << call;
        EXPECT_FALSE(Stored(kDictKeyLock).has_value()) << call;
    }
}

TEST_F(ActionStoreTest, FailedSaveReportsFalseAndReleasesTheLock) {
    struct Case {
        const wchar_t* call;
        // For SetText, 1 and 2 pick the first or the second call of a save, which writes the list
        // before the revision.
        int nth;
        const wchar_t* storedList;  // what key 0 holds afterwards
        const wchar_t* revision;
    };
    StoreActions({{102, L"Stored"}});
    const std::wstring before = Stored(kDictKeyActions).value();
    ASSERT_TRUE(here.store.LoadActions(vault));
    here.Create(L"New");
    // Built before any save is tried, as the text that a completed write of the list leaves
    // behind.
    const std::wstring after =
        HexOf([&](CArchive& archive) { here.store.SerializeActions(archive); }).GetString();
    const Case cases[] = {
        {L"IVdxVault5::GetDictionary", 0, before.c_str(), L"1"},
        {L"IVdxDictionary::GetText", 0, before.c_str(), L"1"},  // the revision
        {L"IVdxDictionary::SetText", 1, before.c_str(), L"1"},  // the list
        {L"IVdxDictionary::SetText", 2, after.c_str(), L"1"},   // the revision
    };
    for (const Case& c : cases) {
        // Puts the old list back, so that each case starts from the same content whatever the one
        // before it wrote.
        Seed(kDictKeyActions, before.c_str());
        vaultClient.Log().Fail(c.call, E_FAIL, c.nth);
        EXPECT_FALSE(here.store.SaveActions(vault, nullptr)) << c.call << " #" << c.nth;
        vaultClient.Log().ClearFaults();
        EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), c.storedList) << c.call << " #" << c.nth;
        EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), c.revision) << c.call << " #" << c.nth;
        EXPECT_EQ(here.store.revisionSeen, 1) << c.call << " #" << c.nth;
        EXPECT_FALSE(Stored(kDictKeyLock).has_value()) << c.call << " #" << c.nth;
    }
}

TEST_F(ActionStoreTest, DamagedStoredListIsNotLoadedAndNeverSavedOver) {
    StoreActions({{102, L"One"}, {103, L"Two"}});
    const std::wstring good = Stored(kDictKeyActions).value();
    // A current list with the count 2, a sound first record and a second one whose command type no
    // reader knows. It converts from hex without trouble and fails in the second record.
    const std::wstring badType = HexOf([](CArchive& archive) {
                                     archive << -kActionStreamVersion << 2;
                                     WriteOldRecord(archive, 3402, 102, L"One");
                                     WriteOldRecord(archive, 3402, 103, L"Bad", 1, 26);
                                 }).GetString();
    struct Case {
        const char* name;
        std::wstring stored;
        const wchar_t* listAfterLoad;  // what the failed load leaves
    };
    // What is left depends on where the reading stops. Text that is not valid hex is refused
    // before the list is touched, so 150 stays. Text that converts but breaks off in the second
    // record has already replaced the list with the first one.
    const Case cases[] = {
        {"truncated in the second record", good.substr(0, good.size() - 8), L"102:One"},
        {"odd length", good.substr(0, good.size() - 1), L"150:Kept"},
        {"not hex", L"B6F2FFFG", L"150:Kept"},
        {"unknown command type", badType, L"102:One"},
    };
    for (const Case& c : cases) {
        Seed(kDictKeyActions, c.stored.c_str());
        Seed(kDictKeyRevision, L"5");
        Client client;
        client.Add(150, L"Kept");
        EXPECT_FALSE(client.store.LoadActions(vault)) << c.name;
        EXPECT_FALSE(client.store.loaded) << c.name;
        EXPECT_EQ(Describe(client.actions), c.listAfterLoad) << c.name;
        EXPECT_FALSE(Stored(kDictKeyLock).has_value()) << c.name;

        const size_t boxesBefore = boxes.Boxes().size();
        // The refusal protects the stored text: saving the partly loaded list would lose the
        // records that could not be read. Neither the list nor the revision may change, and the
        // user is told in one box.
        EXPECT_FALSE(client.store.SaveActions(vault, nullptr)) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1) << c.name << "\n" << boxes.Summary();
        EXPECT_EQ(boxes.Boxes().back().caption, L"Dispatch") << c.name;
        EXPECT_NE(boxes.Boxes().back().text.find(L"could not be read completely"), std::wstring::npos)
            << c.name << ": " << boxes.Boxes().back().text;
        EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), c.stored) << c.name;
        EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), L"5") << c.name;

        // Once the stored list reads again, saving works again.
        Seed(kDictKeyActions, good.c_str());
        // A load that succeeds lifts the refusal. The client then sees revision 5, so its save
        // writes 6.
        EXPECT_TRUE(client.store.LoadActions(vault)) << c.name;
        EXPECT_EQ(Describe(client.actions), L"102:One 103:Two") << c.name;
        EXPECT_TRUE(client.store.SaveActions(vault, nullptr)) << c.name;
        EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), L"6") << c.name;
    }
    // One box for each refused save; TearDown compares this with the number recorded.
    expectedBoxes = std::size(cases);
}

// The dictionary gives the stored text with its length; the store reads it up to its first zero.
TEST_F(ActionStoreTest, StoredTextEndsAtItsFirstZero) {
    StoreActions({{102, L"One"}, {103, L"Two"}});
    const std::wstring good = Stored(kDictKeyActions).value();
    struct Case {
        const char* name;
        std::wstring stored;
        bool loads;
        const wchar_t* listAfterLoad;
    };
    // In the first case the characters after the zero are not hex and must not matter. In the
    // second an odd number of digits stands before the zero, and the 0 behind it must not complete
    // the pair. In the third the text counts as empty, which is a successful load that keeps the
    // list.
    const Case cases[] = {
        {"the list, a zero and more", good + L'\0' + L"G0", true, L"102:One 103:Two"},
        {"half a pair before the zero", good.substr(0, good.size() - 1) + L'\0' + L"0", false, L"150:Kept"},
        {"a zero first", L'\0' + good, true, L"150:Kept"},
    };
    for (const Case& c : cases) {
        // The wstring keeps the zero and what follows it, which Seed would cut off.
        vaultClient.Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, c.stored);
        Client client;
        client.Add(150, L"Kept");
        EXPECT_EQ(client.store.LoadActions(vault), c.loads) << c.name;
        EXPECT_EQ(client.store.storedListUnread, !c.loads) << c.name;
        EXPECT_EQ(Describe(client.actions), c.listAfterLoad) << c.name;
    }

    // A merge reads the stored text the same way.
    Seed(kDictKeyActions, good.c_str());
    ASSERT_TRUE(here.store.LoadActions(vault));
    ASSERT_TRUE(other.store.LoadActions(vault));
    other.Create(L"Theirs");
    here.Create(L"Mine");
    ASSERT_TRUE(other.store.SaveActions(vault, nullptr));
    // Planted after the other client's save, so the revision is already 2 while this client has
    // seen 1, and the save has to merge from this text. Both new actions were numbered 104; they
    // come out as 105 and 106.
    const std::wstring stored = Stored(kDictKeyActions).value() + L'\0' + L"G0";
    vaultClient.Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions, stored);
    ASSERT_TRUE(here.store.SaveActions(vault, nullptr));
    EXPECT_EQ(Describe(here.actions), L"102:One 103:Two 105:Mine 106:Theirs");
}

TEST_F(ActionStoreTest, SaveWhoseMergeCannotReadTheStoredListFailsAndLaterSavesAreRefused) {
    StoreActions({{102, L"One"}});
    ASSERT_TRUE(here.store.LoadActions(vault));
    here.Create(L"Mine");
    const std::wstring good = Stored(kDictKeyActions).value();
    const std::wstring damaged = good.substr(0, good.size() - 8);
    Seed(kDictKeyActions, damaged.c_str());
    // The client has seen revision 1, so a stored 2 forces the merge that then meets the damaged
    // text.
    Seed(kDictKeyRevision, L"2");

    EXPECT_FALSE(here.store.SaveActions(vault, nullptr));
    EXPECT_TRUE(boxes.Boxes().empty()) << "the caller reports the failed save: " << boxes.Summary();
    EXPECT_EQ(Describe(here.actions), L"102:One 103:Mine");
    EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), damaged);
    EXPECT_FALSE(Stored(kDictKeyLock).has_value());

    // The failed merge left its mark in the store, so this save is refused with a box of its own,
    // where the first one showed none. The damaged text stays as it was both times.
    EXPECT_FALSE(here.store.SaveActions(vault, nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Summary();
    EXPECT_NE(boxes.Boxes()[0].text.find(L"would overwrite"), std::wstring::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), damaged);
    expectedBoxes = 1;
}

// A command whose record cannot be written from its nth serialisation on.
class UnwritableCmd : public Cmd {
  public:
    UnwritableCmd(Action* owner, int failingCall)
        : Cmd(TypeLabel, owner, L"Unwritable", L""), failingCall_(failingCall) {}
    bool Edit(HWND) override { return false; }
    bool Run(ActionData*) override { return true; }
    void Serialize(CArchive& archive) override {
        // Counts the calls over the life of the object: with 1 the first call already throws, with
        // 2 one call succeeds and the next throws. Throwing before the base class runs means that
        // nothing of this command's record is written.
        if (++calls_ >= failingCall_) throw CArchiveException(CArchiveException::genericException);
        Cmd::Serialize(archive);
    }

  private:
    int failingCall_;
    int calls_ = 0;
};

TEST_F(ActionStoreTest, FailedSerialisationIsReportedAndWritesNothing) {
    struct Case {
        const char* name;
        int failingCall;
        bool otherClientSaved;  // the second serialisation follows a merge
    };
    // A save serialises the list once, and again when a merge has changed it, so failing from the
    // second call on strikes after the merge.
    const Case cases[] = {
        {"first serialisation", 1, false},
        {"after the merge", 2, true},
    };
    for (const Case& c : cases) {
        StoreActions({{102, L"One"}});
        const std::wstring before = Stored(kDictKeyActions).value();
        Client client;
        ASSERT_TRUE(client.store.LoadActions(vault)) << c.name;
        // The client saw an earlier revision when it loaded, so a stored 9 makes its save merge.
        if (c.otherClientSaved) Seed(kDictKeyRevision, L"9");
        const std::wstring revision = Stored(kDictKeyRevision).value();
        client.actions.front()->Commands().push_back(
            std::make_unique<UnwritableCmd>(client.actions.front().get(), c.failingCall));
        client.actions.front()->modified = true;  // so that the merge keeps it
        const size_t boxesBefore = boxes.Boxes().size();

        EXPECT_FALSE(client.store.SaveActions(vault, nullptr)) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1) << c.name << "\n" << boxes.Summary();
        EXPECT_EQ(boxes.Boxes().back().text, L"Error creating archive") << c.name;
        EXPECT_EQ(boxes.Boxes().back().caption, L"Dispatch") << c.name;
        // Neither entry may change, since a list that could not be serialised whole must not
        // replace the stored one, and the lock has to be released even though an exception ended
        // the work.
        EXPECT_EQ(Stored(kDictKeyActions).value_or(L"(none)"), before) << c.name;
        EXPECT_EQ(Stored(kDictKeyRevision).value_or(L"(none)"), revision) << c.name;
        EXPECT_FALSE(Stored(kDictKeyLock).has_value()) << c.name;
    }
    expectedBoxes = std::size(cases);
}

}  // namespace
