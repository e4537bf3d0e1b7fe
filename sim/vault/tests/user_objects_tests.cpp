// Dictionaries shared by every vault object of one client, their atomic test-and-set, and the
// user manager: users, groups and the messages sent to them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "RecordArrays.h"
#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

// Drives the vault's dictionary and user interfaces through COM and checks each answer against the
// model that the client holds. The fixture builds one client on a temporary folder, seeds Ann, Bob
// and the group Designers, then creates a vault object and asks it for the user manager. Tests
// write through one route, such as an interface, and read back through another, such as
// client->Model(), a second vault object or the call log. Rows in several case tables run against
// the same client, so the order of the rows matters.
constexpr wchar_t kDict[] = L"OmvarAddInDict";

// The length comes from the BSTR itself, so embedded nulls survive. A null BSTR gives "(null)",
// which keeps it apart from an empty string in the comparisons.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Turns a result into text, since a failed expectation would otherwise print the HRESULT as a
// plain decimal number.
std::wstring Hex(HRESULT hr) { return ArgHresult(hr); }

// A new VT_I4 vector of the ids, for an owner to take.
SAFEARRAY* NewIds(const std::vector<LONG>& ids) {
    // An empty list still gives a real array with no elements, not null. The message test needs
    // that difference between "no recipient" and "null array". If the creation fails, the loop is
    // skipped and null is returned.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()));
    // SafeArrayPutElement copies the value, so the vector may go away afterwards. Its parameter is
    // a plain void*, hence the const_cast.
    for (LONG i = 0; array && i < static_cast<LONG>(ids.size()); ++i)
        SafeArrayPutElement(array, &i, const_cast<LONG*>(&ids[i]));
    return array;
}

// Reads a one-dimensional BSTR array into strings. The caller keeps the array; null and
// zero-length arrays both give an empty list.
std::vector<std::wstring> Names(SAFEARRAY* array) {
    std::vector<std::wstring> names;
    if (!array) return names;
    // With 0 and -1 the loop runs zero times if the bounds cannot be read. A zero-length vector
    // reports the same pair.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        // SafeArrayGetElement hands out a copy of the string that the caller must free. Declaring
        // the wrapper inside the loop frees it on each pass.
        _bstr_t name;
        SafeArrayGetElement(array, &i, name.GetAddress());
        names.push_back(Text(name));
    }
    return names;
}

// The same walk for ids. The elements must be four bytes wide: SafeArrayGetElement copies one
// whole element into id without knowing the size of its target.
std::vector<long> Longs(SAFEARRAY* array) {
    std::vector<long> ids;
    if (!array) return ids;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        LONG id = 0;
        SafeArrayGetElement(array, &i, &id);
        ids.push_back(id);
    }
    return ids;
}

// Members are destroyed in reverse order, so the interface pointers are released before the client
// goes, and the client goes before its folder is removed. Keep that order when adding members.
struct UserObjects : ::testing::Test {
    TempFolder temp;
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxUserMgr> users;
    // Zero is also what AddUser and AddGroup return on refusal, so SetUp can check all three ids
    // at once.
    long ann = 0, bob = 0, designers = 0;

    // Expects S_OK, so opening an absent dictionary with create false counts as a failure here.
    // ASSERT macros cannot be used in a function that returns a value, which is why callers test
    // the returned pointer themselves.
    ComPtr<IVdxDictionary> OpenDictionary(IVdxVault5* from, bool create = true) {
        ComPtr<IVdxDictionary> dictionary;
        HRESULT hr = from->GetDictionary(_bstr_t(kDict), create ? VARIANT_TRUE : VARIANT_FALSE, &dictionary);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        return dictionary;
    }

    void SetUp() override {
        client = std::make_unique<StandIn>(temp.path());
        ann = client->Model().AddUser(L"Ann");
        bob = client->Model().AddUser(L"Bob");
        // Bob is put before Ann although Ann was added first, so the member test can tell that the
        // seeded order is kept and not sorted by id.
        designers = client->Model().AddGroup(L"Designers", {bob, ann});
        ASSERT_TRUE(ann && bob && designers);
        HRESULT hr = client->CreateVault(&vault);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        // Converting to another interface type leaves the pointer empty if the object does not
        // answer that interface, which the next line checks.
        users = ComPtr<IVdxUserMgr>(vault);
        ASSERT_TRUE(users) << "the vault object answers no IVdxUserMgr";
    }
};

// Each row starts from what the row before left behind: the first needs the dictionary absent, the
// second creates it, and the later ones find it there. S_FALSE is a success code, so SUCCEEDED
// alone would not tell a caller that no dictionary came back.
TEST_F(UserObjects, GetDictionaryCreatesOnlyWhenAsked) {
    struct Case {
        const wchar_t* what;
        BSTR name;
        VARIANT_BOOL create;
        HRESULT expected;
        bool exists;  // the dictionary, afterwards
    };
    // The rows hold bare BSTRs, so these wrappers must outlive the table. The empty one is a real
    // zero-length string, a different input from the null name.
    _bstr_t name(kDict), empty(L"");
    const Case cases[] = {
        {L"absent, not created", name, VARIANT_FALSE, S_FALSE, false},
        {L"absent, created", name, VARIANT_TRUE, S_OK, true},
        {L"present, opened", name, VARIANT_FALSE, S_OK, true},
        {L"present, create again", name, VARIANT_TRUE, S_OK, true},
        {L"null name", nullptr, VARIANT_TRUE, E_INVALIDARG, true},
        {L"empty name", empty, VARIANT_TRUE, E_INVALIDARG, true},
    };
    for (const Case& c : cases) {
        ComPtr<IVdxDictionary> dictionary;
        HRESULT hr = vault->GetDictionary(c.name, c.create, &dictionary);
        EXPECT_EQ(c.expected, hr) << c.what << ": " << Hex(hr);
        // A pointer comes back with S_OK alone; with S_FALSE or an error it has to be null.
        EXPECT_EQ(hr == S_OK, dictionary != nullptr) << c.what;
        EXPECT_EQ(c.exists, client->Model().HasDictionary(kDict)) << c.what;
    }
    EXPECT_FALSE(client->Model().HasDictionary(L"omvaraddindict")) << "names are case-sensitive";
}

// Two vault objects of one client open the same dictionary. A text seeded in the model or set
// through the first must show up through the second.
TEST_F(UserObjects, TextsAreSharedByEveryObjectOfTheClient) {
    // Seeding a text also brings the dictionary into being, so both opens below succeed with
    // create false.
    client->Model().SetDictionaryText(kDict, L"0", L"B6F2FFFF00000000");
    ComPtr<IVdxVault5> otherVault;
    ASSERT_EQ(S_OK, client->CreateVault(&otherVault));
    ComPtr<IVdxDictionary> first = OpenDictionary(vault, false);
    ComPtr<IVdxDictionary> second = OpenDictionary(otherVault, false);
    ASSERT_TRUE(first && second);

    _bstr_t text;
    HRESULT hr = second->GetText(_bstr_t(L"0"), text.GetAddress());
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(L"B6F2FFFF00000000", Text(text));

    hr = first->SetText(_bstr_t(L"2"), _bstr_t(L"7"));
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    // GetAddress frees the string held from the previous read before the wrapper is filled again.
    hr = second->GetText(_bstr_t(L"2"), text.GetAddress());
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(L"7", Text(text));
    // The fallback "(absent)" tells a missing key from a stored empty text. The last check of this
    // test depends on it, because there the stored text is empty.
    EXPECT_EQ(L"7", client->Model().DictionaryText(kDict, L"2").value_or(L"(absent)"));
    EXPECT_EQ((std::vector<std::wstring>{L"0", L"2"}), client->Model().DictionaryKeys(kDict));

    // SetText replaces the "7" already stored under the key, unlike TestAndSetText, which leaves
    // an existing text alone.
    hr = first->SetText(_bstr_t(L"2"), nullptr);
    EXPECT_EQ(S_OK, hr) << "a null text stores an empty one: " << Hex(hr);
    EXPECT_EQ(L"", client->Model().DictionaryText(kDict, L"2").value_or(L"(absent)"));
}

// Each row reads a key and then removes it, so the second row meets key "1" just after the first
// row took it away. Absent keys give S_FALSE, while empty and null keys are invalid arguments.
TEST_F(UserObjects, AbsentKeysAndRemoval) {
    client->Model().SetDictionaryText(kDict, L"1", L"Busy");
    ComPtr<IVdxDictionary> dictionary = OpenDictionary(vault, false);
    ASSERT_TRUE(dictionary);
    _bstr_t key(L"1"), other(L"9"), empty(L"");
    struct Case {
        const wchar_t* what;
        BSTR key;
        HRESULT get;     // GetText before the removal
        HRESULT remove;  // RemoveText
    };
    const Case cases[] = {
        {L"present key", key, S_OK, S_OK},
        {L"the same key again", key, S_FALSE, S_FALSE},
        {L"absent key", other, S_FALSE, S_FALSE},
        {L"empty key", empty, E_INVALIDARG, E_INVALIDARG},
        {L"null key", nullptr, E_INVALIDARG, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // The out argument starts as non-null, so a null afterwards proves that GetText cleared it
        // and did not merely leave it untouched.
        BSTR text = SysAllocString(L"stale");
        HRESULT hr = dictionary->GetText(c.key, &text);
        EXPECT_EQ(c.get, hr) << c.what << ": " << Hex(hr);
        EXPECT_EQ(hr == S_OK, text != nullptr) << c.what << ": " << Text(text);
        // SysFreeString accepts null, so the rows that return no text need no branch.
        SysFreeString(text);
        hr = dictionary->RemoveText(c.key);
        EXPECT_EQ(c.remove, hr) << c.what << ": " << Hex(hr);
    }
    EXPECT_TRUE(client->Model().DictionaryKeys(kDict).empty());
}

// The steps build on each other: the first stores "Busy" into the absent key, and the second must
// leave that text in place.
TEST_F(UserObjects, TestAndSetStoresOnlyIntoAnAbsentKey) {
    ComPtr<IVdxDictionary> dictionary = OpenDictionary(vault);
    ASSERT_TRUE(dictionary);
    _bstr_t lock(L"1");
    const struct {
        const wchar_t* what;
        const wchar_t* text;
        VARIANT_BOOL stored;
        const wchar_t* after;
    } steps[] = {
        {L"free lock", L"Busy", VARIANT_TRUE, L"Busy"},
        {L"held lock", L"Other", VARIANT_FALSE, L"Busy"},
    };
    for (const auto& step : steps) {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that forgets to write
        // the flag fails the comparison.
        VARIANT_BOOL stored = 7;
        HRESULT hr = dictionary->TestAndSetText(lock, _bstr_t(step.text), &stored);
        // Losing is not an error: both steps return S_OK, and only the flag tells whether the text
        // was stored.
        EXPECT_EQ(S_OK, hr) << step.what << ": " << Hex(hr);
        EXPECT_EQ(step.stored, stored) << step.what;
        EXPECT_EQ(step.after, client->Model().DictionaryText(kDict, L"1").value_or(L"(absent)")) << step.what;
    }
}

// Two threads, each with a dictionary from its own vault object, try to fill the same key. The
// race is repeated 200 times because a single round could miss a bad interleaving.
TEST_F(UserObjects, TestAndSetFromTwoThreadsHasExactlyOneWinner) {
    ComPtr<IVdxVault5> otherVault;
    ASSERT_EQ(S_OK, client->CreateVault(&otherVault));
    ComPtr<IVdxDictionary> dictionaries[2] = {OpenDictionary(vault), OpenDictionary(otherVault)};
    ASSERT_TRUE(dictionaries[0] && dictionaries[1]);
    const wchar_t* texts[2] = {L"first", L"second"};
    for (int round = 0; round < 200; ++round) {
        // A starting gate: each thread raises the count and spins until it reaches 2, so both
        // calls begin close together. The strings are built before the gate to keep allocation out
        // of the race.
        std::atomic<int> ready{0};
        VARIANT_BOOL stored[2] = {VARIANT_FALSE, VARIANT_FALSE};
        // E_PENDING marks a result that was not written, so it cannot pass for S_OK.
        HRESULT results[2] = {E_PENDING, E_PENDING};
        auto contend = [&](int who) {
            _bstr_t key(L"1"), text(texts[who]);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            // Each thread writes its own slots only, and they are read after both joins, so the
            // arrays need no lock.
            results[who] = dictionaries[who]->TestAndSetText(key, text, &stored[who]);
        };
        std::thread a(contend, 0), b(contend, 1);
        a.join();
        b.join();
        // The assertions come after both joins because a failing ASSERT returns at once, and
        // destroying a thread that is still joinable ends the process.
        ASSERT_EQ(S_OK, results[0]) << "round " << round << ": " << Hex(results[0]);
        ASSERT_EQ(S_OK, results[1]) << "round " << round << ": " << Hex(results[1]);
        // Comparing the two flags as booleans fails both when neither thread stored and when both
        // did.
        ASSERT_NE(stored[0] != VARIANT_FALSE, stored[1] != VARIANT_FALSE) << "round " << round;
        int winner = stored[0] ? 0 : 1;
        // The stored text must belong to the thread that was told it won. With only stored[1] set,
        // winner is 1 and the text must be "second".
        ASSERT_EQ(texts[winner], client->Model().DictionaryText(kDict, L"1").value_or(L"(absent)"))
            << "round " << round;
        // Frees the key for the next round; otherwise both threads would lose from the second
        // round on.
        ASSERT_TRUE(client->Model().RemoveDictionaryText(kDict, L"1"));
    }
}

// User and group lookups ignore case but stay apart: Designers is no user and Ann is no group. An
// empty user name is simply not found, unlike an empty dictionary name, which is an invalid
// argument.
TEST_F(UserObjects, UsersAndGroupsByNameAndByEnumeration) {
    ComPtr<IVdxUser> me;
    HRESULT hr = users->GetLoggedInUser(&me);
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    long id = 0;
    _bstr_t name;
    EXPECT_EQ(S_OK, me->GetId(&id));
    EXPECT_EQ(S_OK, me->GetName(name.GetAddress()));
    EXPECT_EQ(VaultModel::kLoggedInUserId, id);
    EXPECT_EQ(client->Model().UserName(), Text(name));

    struct Case {
        const wchar_t* name;
        HRESULT expected;
        long id;
    };
    const Case userCases[] = {{L"Bob", S_OK, bob}, {L"ann", S_OK, ann}, {L"Designers", kNotFound, 0},
                              {L"Zed", kNotFound, 0}, {L"", kNotFound, 0}};
    for (const Case& c : userCases) {
        ComPtr<IVdxUser> user;
        hr = users->GetUserByName(_bstr_t(c.name), &user);
        EXPECT_EQ(c.expected, hr) << c.name << ": " << Hex(hr);
        // Stays 0 when no user came back, which matches the id given in the not-found rows.
        long found = 0;
        if (user) user->GetId(&found);
        EXPECT_EQ(c.id, found) << c.name;
    }
    const Case groupCases[] = {{L"DESIGNERS", S_OK, designers}, {L"Ann", kNotFound, 0}};
    for (const Case& c : groupCases) {
        ComPtr<IVdxGroup> group;
        hr = users->GetGroupByName(_bstr_t(c.name), &group);
        EXPECT_EQ(c.expected, hr) << c.name << ": " << Hex(hr);
        long found = 0;
        if (group) group->GetId(&found);
        EXPECT_EQ(c.id, found) << c.name;
    }

    ComPtr<IVdxGroup> group;
    ASSERT_EQ(S_OK, users->GetGroupByName(_bstr_t(L"Designers"), &group));
    SafeArrayOwner members;
    hr = group->GetMemberIds(members.put());
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ((std::vector<long>{bob, ann}), Longs(members.get()));

    SafeArrayOwner userNames, groupNames;
    EXPECT_EQ(S_OK, users->GetUserNames(userNames.put()));
    EXPECT_EQ(S_OK, users->GetGroupNames(groupNames.put()));
    // The logged-in user is listed ahead of the seeded ones although the fixture never adds it.
    EXPECT_EQ((std::vector<std::wstring>{client->Model().UserName(), L"Ann", L"Bob"}), Names(userNames.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Designers"}), Names(groupNames.get()));

    ComPtr<IVdxVault5> back(users);
    // COM identity is decided by comparing IUnknown pointers, since other interface pointers to
    // one object may differ. Both sides are therefore converted first.
    EXPECT_EQ(static_cast<IUnknown*>(ComPtr<IUnknown>(vault)), static_cast<IUnknown*>(ComPtr<IUnknown>(back)))
        << "the user manager is the vault object";
}

// Works on a bare model without a client. AddUser and AddGroup report a refusal as id 0.
TEST(VaultModelUsers, AddingRefusesBadNamesAndUnknownMembers) {
    TempFolder temp;
    VaultModel model(temp.path());
    long ann = model.AddUser(L"Ann");
    ASSERT_NE(0, ann);
    EXPECT_EQ(0, model.AddUser(L"ANN")) << "taken, case ignored";
    EXPECT_EQ(0, model.AddUser(L"admin")) << "the logged-in user exists from the start";
    EXPECT_EQ(0, model.AddUser(L""));
    // One unknown member refuses the whole group, even though ann is valid.
    EXPECT_EQ(0, model.AddGroup(L"Ghosts", {ann, 99}));
    EXPECT_EQ(0, model.AddGroup(L"Lost", {VaultModel::kFirstGroupId}));
    long team = model.AddGroup(L"Team", {ann});
    // The two refused groups used up no id, so the first accepted one still gets kFirstGroupId.
    EXPECT_EQ(VaultModel::kFirstGroupId, team);
    EXPECT_EQ(0, model.AddGroup(L"team"));
    EXPECT_FALSE(model.User(team)) << "a group id finds no user";
}

// One message is accepted first, then six bad recipient arguments are tried. The model must end up
// with the first message alone.
TEST_F(UserObjects, MessagesAreRecordedAsSent) {
    // The owner keeps the array. The bare pointer exists because the call takes the address of a
    // SAFEARRAY*.
    SafeArrayOwner toBoth(NewIds({ann, bob}));
    SAFEARRAY* both = toBoth.get();
    HRESULT hr = users->SendUserMessage(&both, _bstr_t(L"%Subject%"), _bstr_t(L"Line 1\r\nLine 2"), 1001, 3);
    ASSERT_EQ(S_OK, hr) << Hex(hr);

    // The first list mixes a valid id with an unknown one, so its refusal shows that a message is
    // not sent to just the recipients that exist.
    SafeArrayOwner toGhost(NewIds({ann, 99})), toGroup(NewIds({designers})), toNobody(NewIds({}));
    SafeArrayOwner texts(SafeArrayCreateVector(VT_BSTR, 0, 1));
    SAFEARRAY* ghost = toGhost.get();
    SAFEARRAY* group = toGroup.get();
    SAFEARRAY* nobody = toNobody.get();
    SAFEARRAY* wrongType = texts.get();
    SAFEARRAY* none = nullptr;
    struct Case {
        const wchar_t* what;
        SAFEARRAY** ids;
        HRESULT expected;
    } refused[] = {
        {L"unknown user", &ghost, kNotFound},     {L"a group id", &group, kNotFound},
        {L"no recipient", &nobody, E_INVALIDARG}, {L"not VT_I4", &wrongType, E_INVALIDARG},
        {L"null array", &none, E_INVALIDARG},     {L"null pointer", nullptr, E_INVALIDARG},
    };
    for (const Case& c : refused) {
        hr = users->SendUserMessage(c.ids, _bstr_t(L"s"), _bstr_t(L"t"), 0, 0);
        EXPECT_EQ(c.expected, hr) << c.what << ": " << Hex(hr);
    }

    std::vector<VaultMessage> messages = client->Model().Messages();
    // An ASSERT, because the lines below index element 0.
    ASSERT_EQ(1u, messages.size()) << "refused messages are not recorded";
    EXPECT_EQ((std::vector<long>{ann, bob}), messages[0].recipientIds);
    EXPECT_EQ(L"%Subject%", messages[0].subject);
    EXPECT_EQ(L"Line 1\r\nLine 2", messages[0].text);
    EXPECT_EQ(1001, messages[0].fileId);
    EXPECT_EQ(3, messages[0].folderId);
    auto logged = client->Log().CallsTo(L"IVdxUserMgr::SendUserMessage");
    ASSERT_FALSE(logged.empty());
    // The log writes the ids separated by a space. "2 3" means ann is 2 and bob is 3, so changing
    // the order of seeding in SetUp changes this text.
    EXPECT_EQ(L"2 3, %Subject%, Line 1\r\nLine 2, 1001, 3", logged[0].args);
}

// Makes one method at a time fail and checks the returned code, the out argument and the log
// entry. What the calls would have changed is checked once, after the loop.
TEST_F(UserObjects, FaultedCallsChangeNothingAndAreLogged) {
    client->Model().SetDictionaryText(kDict, L"1", L"Busy");
    ComPtr<IVdxDictionary> dictionary = OpenDictionary(vault, false);
    ComPtr<IVdxGroup> group;
    ASSERT_EQ(S_OK, users->GetGroupByName(_bstr_t(L"Designers"), &group));
    ASSERT_TRUE(dictionary && group);
    SafeArrayOwner toAnn(NewIds({ann}));
    SAFEARRAY* annOnly = toAnn.get();
    _bstr_t key(L"1"), newKey(L"5"), text(L"x");

    struct Case {
        const wchar_t* name;
        // Calls without an out argument set the flag to true themselves, so the shared check holds
        // for them too.
        std::function<HRESULT(bool* nulled)> call;  // sets *nulled when the out argument is null
    };
    const Case cases[] = {
        {L"IVdxVault5::GetDictionary",
         [&](bool* nulled) {
             // Starts as a non-null borrowed pointer, so a null afterwards shows that the failing
             // call cleared it. The ComPtr still holds the reference.
             IVdxDictionary* out = dictionary;
             HRESULT hr = vault->GetDictionary(_bstr_t(L"New"), VARIANT_TRUE, &out);
             *nulled = !out;
             return hr;
         }},
        {L"IVdxDictionary::GetText",
         [&](bool* nulled) {
             BSTR out = nullptr;
             HRESULT hr = dictionary->GetText(key, &out);
             *nulled = !out;
             SysFreeString(out);
             return hr;
         }},
        {L"IVdxDictionary::SetText", [&](bool* nulled) { *nulled = true; return dictionary->SetText(newKey, text); }},
        {L"IVdxDictionary::RemoveText", [&](bool* nulled) { *nulled = true; return dictionary->RemoveText(key); }},
        {L"IVdxDictionary::TestAndSetText",
         [&](bool* nulled) {
             // Starts as VARIANT_TRUE so that the reset by the failing call can be seen.
             VARIANT_BOOL stored = VARIANT_TRUE;
             HRESULT hr = dictionary->TestAndSetText(newKey, text, &stored);
             *nulled = stored == VARIANT_FALSE;
             return hr;
         }},
        {L"IVdxUserMgr::GetLoggedInUser",
         [&](bool* nulled) {
             ComPtr<IVdxUser> out;
             HRESULT hr = users->GetLoggedInUser(&out);
             *nulled = !out;
             return hr;
         }},
        {L"IVdxUserMgr::GetUserByName",
         [&](bool* nulled) {
             ComPtr<IVdxUser> out;
             HRESULT hr = users->GetUserByName(_bstr_t(L"Ann"), &out);
             *nulled = !out;
             return hr;
         }},
        {L"IVdxUserMgr::GetUserNames",
         [&](bool* nulled) {
             SafeArrayOwner out;
             HRESULT hr = users->GetUserNames(out.put());
             *nulled = !out.get();
             return hr;
         }},
        {L"IVdxUserMgr::SendUserMessage",
         [&](bool* nulled) {
             *nulled = true;
             // The recipient is valid, so the injected fault is what must keep this message out of
             // the model.
             return users->SendUserMessage(&annOnly, _bstr_t(L"s"), _bstr_t(L"t"), 0, 0);
         }},
        {L"IVdxGroup::GetMemberIds",
         [&](bool* nulled) {
             SafeArrayOwner out;
             HRESULT hr = group->GetMemberIds(out.put());
             *nulled = !out.get();
             return hr;
         }},
    };
    for (const Case& c : cases) {
        // Dropping the previous fault leaves one method failing at a time, and emptying the log
        // lets the count below be exactly 1.
        client->Log().ClearFaults();
        client->Log().Clear();
        client->Log().Fail(c.name, E_ACCESSDENIED);
        bool nulled = false;
        HRESULT hr = c.call(&nulled);
        EXPECT_EQ(E_ACCESSDENIED, hr) << c.name << ": " << Hex(hr);
        EXPECT_TRUE(nulled) << c.name << ": out argument not cleared";
        auto logged = client->Log().CallsTo(c.name);
        ASSERT_EQ(1u, logged.size()) << c.name;
        EXPECT_EQ(E_ACCESSDENIED, logged[0].result) << c.name << ": " << Hex(logged[0].result);
    }
    EXPECT_FALSE(client->Model().HasDictionary(L"New"));
    // Key "1" outlived the faulted RemoveText, and key "5" was added by neither SetText nor
    // TestAndSetText.
    EXPECT_EQ((std::vector<std::wstring>{L"1"}), client->Model().DictionaryKeys(kDict));
    EXPECT_TRUE(client->Model().Messages().empty());
}

}  // namespace
}  // namespace standin
