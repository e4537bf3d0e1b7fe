// What a file object tells about its versions: the history with who checked each version in and
// when, the card enumerator, the configuration list, the current revision and workflow state.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

// SysStringLen takes the length stored with the BSTR, so text after an embedded null is kept. A
// null BSTR becomes "(null)", so a test that expects L"" fails on null.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// VT_EMPTY is handled first because VariantChangeType would turn it into an empty string and
// succeed, and the card test has to tell "no value" from "empty text". A VT_I4 of 5 comes back as
// "5".
std::wstring TextOf(const VARIANT& value) {
    if (V_VT(&value) == VT_EMPTY) return L"(empty)";
    _variant_t text;
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR))) return L"(not text)";
    return V_BSTR(&text);
}

DATE Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return date;
}

// GetConfigurationList takes its version as a variant. The cases further down show that 0 stands
// for the latest version and that a number above it is refused.
_variant_t Version(long number) { return _variant_t(number, VT_I4); }

// The order of the fields matters. root is built from temp.path(), so temp has to come first, and
// destruction runs backwards: vault lets go of its object, then the client ends, and the temporary
// folder goes last.
struct FileDetails : ::testing::Test {
    TempFolder temp;
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    long parts = 0, bracket = 0;

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket = Model().AddFile(parts, L"Bracket.prt", 1, "one");
        ASSERT_TRUE(parts && bracket);
        HRESULT hr = client->CreateVault(&vault);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
    VaultModel& Model() const { return client->Model(); }
    // Fetches the object as IUnknown and converts it to IVdxFile. The check is an EXPECT because
    // ASSERT returns without a value and would not compile in a function that returns one.
    ComPtr<IVdxFile> File(long id) {
        ComPtr<IUnknown> object;
        HRESULT hr = vault->GetObjectById(1, id, &object);
        EXPECT_EQ(S_OK, hr) << "file " << id << ": 0x" << std::hex << hr;
        return ComPtr<IVdxFile>(object);
    }
    // "<number> <user> <comment>" of a version object.
    static std::wstring Describe(IVdxVersion* version) {
        long number = 0;
        ComPtr<IVdxUser> user;
        _bstr_t name, comment;
        // Each call runs only if the one before succeeded, so user is not used after a failed
        // GetUser. The first failure becomes the text, and a comparison of walked versions then
        // shows its HRESULT.
        HRESULT hr = version->GetNumber(&number);
        if (SUCCEEDED(hr)) hr = version->GetUser(&user);
        if (SUCCEEDED(hr)) hr = user->GetName(name.GetAddress());
        if (SUCCEEDED(hr)) hr = version->GetComment(comment.GetAddress());
        if (FAILED(hr)) return L"failed " + ArgHresult(hr);
        return std::to_wstring(number) + L" " + Text(name) + L" " + Text(comment);
    }
};

// The three versions come about in three ways: by AddFile in SetUp, by AddVersion with a given
// user and date, and by a check-out with a check-in. The history has to list them alike, oldest
// first. A version without a comment ends in a blank, as in "2 Mia ".
TEST_F(FileDetails, HistoryWalksEveryVersionWithItsUserDateAndComment) {
    const long mia = Model().AddUser(L"Mia");
    const DATE seededFrom = Now();
    const DATE miasDate = 45000.5;  // 15 March 2023, noon
    ASSERT_EQ(2, Model().AddVersion(bracket, "two", mia, miasDate));
    ASSERT_TRUE(Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName()));
    ASSERT_EQ(S_OK, Model().CheckIn(bracket, L"thicker"));
    const DATE seededTo = Now();

    ComPtr<IVdxVersionHistory> history;
    HRESULT hr = File(bracket)->GetVersionHistory(&history);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    long position = 0;
    ASSERT_EQ(S_OK, history->GetFirstVersionPosition(&position));
    std::vector<std::wstring> walked;
    std::vector<DATE> dates;
    // Position 0 is the end. GetNextVersion hands out a version and moves the position on, so the
    // loop needs no count, and a failing call leaves the test through the ASSERT.
    while (position != 0) {
        ComPtr<IVdxVersion> version;
        hr = history->GetNextVersion(&position, &version);
        ASSERT_EQ(S_OK, hr) << "at " << position << ": 0x" << std::hex << hr;
        walked.push_back(Describe(version));
        _variant_t date;
        ASSERT_EQ(S_OK, version->GetDate(&date));
        ASSERT_EQ(VT_DATE, V_VT(&date));
        dates.push_back(V_DATE(&date));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"1 Admin ", L"2 Mia ", L"3 Admin thicker"}), walked);
    ASSERT_EQ(3u, dates.size());
    EXPECT_EQ(miasDate, dates[1]);
    for (DATE made : {dates[0], dates[2]}) {
        EXPECT_LE(seededFrom, made);
        EXPECT_GE(seededTo, made);
    }
}

// S_FALSE is a success code, so SUCCEEDED cannot tell a missing version from a found one; a caller
// has to compare with S_OK or look at the pointer. The file has versions 1 and 2, so 0 and 3 are
// the nearest misses.
TEST_F(FileDetails, HistoryAnswersSFalseForAVersionTheFileDoesNotHave) {
    Model().AddVersion(bracket, "two");
    ComPtr<IVdxVersionHistory> history;
    ASSERT_EQ(S_OK, File(bracket)->GetVersionHistory(&history));
    struct Case {
        long number;
        HRESULT result;
    } cases[] = {{1, S_OK}, {2, S_OK}, {0, S_FALSE}, {3, S_FALSE}, {-1, S_FALSE}};
    for (const Case& c : cases) {
        ComPtr<IVdxVersion> version;
        HRESULT hr = history->GetVersion(c.number, &version);
        EXPECT_EQ(c.result, hr) << "version " << c.number << ": 0x" << std::hex << hr;
        EXPECT_EQ(hr == S_OK, static_cast<bool>(version)) << "version " << c.number;
    }
    // Stepping is stricter than asking by number: with two versions, position 3 is an invalid
    // argument here, while GetVersion(3) above answers S_FALSE.
    long position = 3;
    ComPtr<IVdxVersion> beyond;
    EXPECT_EQ(E_INVALIDARG, history->GetNextVersion(&position, &beyond));
}

TEST_F(FileDetails, AddVersionRefusesAnUnknownUser) {
    EXPECT_EQ(0, Model().AddVersion(bracket, "two", 99));
    EXPECT_EQ(1, Model().LatestVersion(bracket));
}

// The enumerator stays with the version that was latest when it was handed out. Each version gets
// its own title, so the answer tells which one was read: "Old title" would mean version 1, "Newer"
// version 3, and "Bracket" is version 2.
TEST_F(FileDetails, CardEnumeratorReadsTheVersionThatWasLatest) {
    Model().AddVariable(L"Number", 2);
    Model().SetCardValue(bracket, 1, L"Title", L"", _variant_t(L"Old title"));
    Model().AddVersion(bracket, "two");
    Model().SetCardValue(bracket, 2, L"Title", L"", _variant_t(L"Bracket"));
    Model().SetCardValue(bracket, 2, L"Title", L"Large", _variant_t(L"Large bracket"));
    ComPtr<IVdxCardEnumerator> enumerator;
    HRESULT hr = File(bracket)->GetCardEnumerator(_bstr_t(L""), &enumerator);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // A later version is not what the enumerator reads.
    Model().AddVersion(bracket, "three");
    Model().SetCardValue(bracket, 3, L"Title", L"", _variant_t(L"Newer"));

    // "@", an empty string and a null BSTR all reach the value set with an empty configuration.
    // Small has no title of its own and gives an empty variant, without falling back to that
    // value. Number is defined but has no value, which is S_OK, while Weight is unknown. Names are
    // case-sensitive, so "title" is unknown too.
    struct Case {
        const wchar_t* name;
        const wchar_t* configuration;  // null: a null BSTR
        HRESULT result;
        const wchar_t* value;
    } cases[] = {
        {L"Title", L"@", S_OK, L"Bracket"},
        {L"Title", L"", S_OK, L"Bracket"},
        {L"Title", nullptr, S_OK, L"Bracket"},
        {L"Title", L"Large", S_OK, L"Large bracket"},
        {L"Title", L"Small", S_OK, L"(empty)"},
        {L"Number", L"@", S_OK, L"(empty)"},
        {L"Weight", L"@", kVdxUnknownVariable, L"(empty)"},
        {L"title", L"@", kVdxUnknownVariable, L"(empty)"},
    };
    for (const Case& c : cases) {
        _variant_t value;
        short reserved = 7;
        // A default-made _bstr_t holds a null BSTR while _bstr_t(L"") holds an empty one, so those
        // two rows really pass different arguments.
        hr = enumerator->GetVar(_bstr_t(c.name), c.configuration ? _bstr_t(c.configuration) : _bstr_t(),
                                &value, &reserved);
        EXPECT_EQ(c.result, hr) << c.name << " in " << (c.configuration ? c.configuration : L"(null)")
                                << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.value, TextOf(value))
            << c.name << " in " << (c.configuration ? c.configuration : L"(null)");
    }
    _variant_t value;
    EXPECT_EQ(E_INVALIDARG, enumerator->GetVar(nullptr, _bstr_t(L"@"), &value, nullptr));
}

// The names of a configuration list, walked as its contract says, or the failure.
std::vector<std::wstring> Walk(IVdxStringList* list) {
    std::vector<std::wstring> names;
    long position = -1;
    HRESULT hr = list->GetFirstPosition(&position);
    // IsEnd answers S_FALSE while names are left and S_OK at the end. Both are success codes, so
    // the comparison names S_FALSE; a failure also ends the loop and stays in hr to be reported.
    while (SUCCEEDED(hr) && (hr = list->IsEnd(position)) == S_FALSE) {
        _bstr_t name;
        hr = list->GetNext(&position, name.GetAddress());
        if (SUCCEEDED(hr)) names.push_back(Text(name));
    }
    if (FAILED(hr)) names.push_back(L"failed " + ArgHresult(hr));
    return names;
}

// Version 2 takes over Default and Large from version 1 and gains Small through a card value,
// while "@" adds no name. Version 1 keeps its two names. A file without configurations gives S_OK
// and a list that ends at once.
TEST_F(FileDetails, ConfigurationListNamesTheConfigurationsOfAVersion) {
    const long plate = Model().AddFile(parts, L"Plate.prt");
    Model().SetConfigurations(bracket, {L"Default", L"Large"});
    Model().AddVersion(bracket, "two");
    Model().SetCardValue(bracket, 2, L"Title", L"Small", _variant_t(L"s"));
    Model().SetCardValue(bracket, 2, L"Title", L"@", _variant_t(L"own"));
    struct Case {
        long fileId;
        long version;
        std::vector<std::wstring> names;
    } cases[] = {
        {bracket, 0, {L"Default", L"Large", L"Small"}},
        {bracket, 2, {L"Default", L"Large", L"Small"}},
        {bracket, 1, {L"Default", L"Large"}},
        {plate, 0, {}},
    };
    for (const Case& c : cases) {
        ComPtr<IVdxStringList> list;
        HRESULT hr = File(c.fileId)->GetConfigurationList(Version(c.version), &list);
        ASSERT_EQ(S_OK, hr) << "file " << c.fileId << " version " << c.version << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.names, Walk(list)) << "file " << c.fileId << " version " << c.version;
    }
    ComPtr<IVdxStringList> list;
    EXPECT_EQ(E_INVALIDARG, File(bracket)->GetConfigurationList(Version(3), &list));
    EXPECT_FALSE(list);
}

// With a single name, one GetNext has to bring the position to 0. IsEnd then turns from S_FALSE to
// S_OK, and a further GetNext is an invalid argument.
TEST_F(FileDetails, StringListEndsAtPositionZeroAndRefusesToStepPastIt) {
    Model().SetConfigurations(bracket, {L"Default"});
    ComPtr<IVdxStringList> list;
    ASSERT_EQ(S_OK, File(bracket)->GetConfigurationList(Version(0), &list));
    long position = 0;
    ASSERT_EQ(S_OK, list->GetFirstPosition(&position));
    EXPECT_EQ(S_FALSE, list->IsEnd(position));
    _bstr_t name;
    ASSERT_EQ(S_OK, list->GetNext(&position, name.GetAddress()));
    EXPECT_EQ(L"Default", Text(name));
    EXPECT_EQ(0, position);
    EXPECT_EQ(S_OK, list->IsEnd(position));
    HRESULT hr = list->GetNext(&position, name.GetAddress());
    EXPECT_EQ(E_INVALIDARG, hr) << std::hex << hr;
}

// The two revision calls part ways once a version without a revision follows: version 1 has "A"
// and version 2 none, so the current revision is empty while the latest one is still "A".
TEST_F(FileDetails, CurrentRevisionIsTheLatestVersionsOwn) {
    Model().SetRevision(bracket, 1, L"A");
    ComPtr<IVdxFile> file = File(bracket);
    _bstr_t revision;
    ASSERT_EQ(S_OK, file->GetCurrentRevision(revision.GetAddress()));
    EXPECT_EQ(L"A", Text(revision));
    Model().AddVersion(bracket, "two");
    // The file object was fetched before version 2 existed and still answers for it, so it reads
    // the vault at the time of the call.
    ASSERT_EQ(S_OK, file->GetCurrentRevision(revision.GetAddress()));
    EXPECT_EQ(L"", Text(revision));
    ASSERT_EQ(S_OK, file->GetLatestRevision(revision.GetAddress()));
    EXPECT_EQ(L"A", Text(revision));
}

TEST_F(FileDetails, CurrentStateIsSFalseAndNullWithoutOne) {
    ComPtr<IVdxFile> file = File(bracket);
    ComPtr<IVdxState> state;
    EXPECT_EQ(S_FALSE, file->GetCurrentState(&state));
    EXPECT_FALSE(state);

    const long workflow = Model().AddWorkflow(L"Release");
    const long released = Model().AddState(workflow, L"Released");
    ASSERT_TRUE(Model().SetState(bracket, 0, released));
    HRESULT hr = file->GetCurrentState(&state);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    long id = 0;
    _bstr_t name;
    ASSERT_EQ(S_OK, state->GetId(&id));
    ASSERT_EQ(S_OK, state->GetName(name.GetAddress()));
    EXPECT_EQ(released, id);
    EXPECT_EQ(L"Released", Text(name));
}

TEST_F(FileDetails, FaultedCallsAnswerTheFaultAndNullObjects) {
    ComPtr<IVdxFile> file = File(bracket);
    const HRESULT fault = E_ACCESSDENIED;
    struct Case {
        const wchar_t* name;
        std::function<HRESULT(bool*)> call;  // sets whether it handed out something
    } cases[] = {
        {L"IVdxFile::GetCurrentRevision",
         [&](bool* out) {
             _bstr_t revision;
             HRESULT hr = file->GetCurrentRevision(revision.GetAddress());
             *out = static_cast<BSTR>(revision) != nullptr;
             return hr;
         }},
        {L"IVdxFile::GetCurrentState",
         [&](bool* out) {
             ComPtr<IVdxState> state;
             HRESULT hr = file->GetCurrentState(&state);
             *out = static_cast<bool>(state);
             return hr;
         }},
        {L"IVdxFile::GetVersionHistory",
         [&](bool* out) {
             ComPtr<IVdxVersionHistory> history;
             HRESULT hr = file->GetVersionHistory(&history);
             *out = static_cast<bool>(history);
             return hr;
         }},
        {L"IVdxFile::GetCardEnumerator",
         [&](bool* out) {
             ComPtr<IVdxCardEnumerator> enumerator;
             HRESULT hr = file->GetCardEnumerator(_bstr_t(L""), &enumerator);
             *out = static_cast<bool>(enumerator);
             return hr;
         }},
        {L"IVdxFile::GetConfigurationList",
         [&](bool* out) {
             ComPtr<IVdxStringList> list;
             HRESULT hr = file->GetConfigurationList(Version(0), &list);
             *out = static_cast<bool>(list);
             return hr;
         }},
    };
    for (const Case& c : cases) {
        client->Log().Clear();
        client->Log().Fail(c.name, fault, 1);
        // Starts as true, so the check below passes only if the lambda looked at its out pointer
        // and found it null.
        bool handedOut = true;
        HRESULT hr = c.call(&handedOut);
        EXPECT_EQ(fault, hr) << c.name << ": 0x" << std::hex << hr;
        EXPECT_FALSE(handedOut) << c.name;
        std::vector<Call> calls = client->Log().CallsTo(c.name);
        ASSERT_EQ(1u, calls.size()) << c.name;
        EXPECT_EQ(fault, calls[0].result) << c.name;
        // Only the first four characters are compared, so arguments logged after the file id do
        // not matter. This relies on ids of four digits.
        EXPECT_EQ(std::to_wstring(bracket), calls[0].args.substr(0, 4)) << c.name;
    }
}

// The file's own check-in: a new version of the local copy, or (flags 0x40) the latest version
// replaced, keeping its revision; a file nobody has out, another's file and a fault change nothing.
TEST_F(FileDetails, CheckInMakesANewVersionOrOverwritesTheLatestOne) {
    Model().SetRevision(bracket, 1, L"A");
    const long mia = Model().AddUser(L"Mia");
    // 0x268 is 0x228 plus 0x40, so the first two rows differ in the overwrite flag alone: one
    // makes version 2 without a revision, the other keeps version 1 and its "A". The other rows
    // must leave version 1 as it was.
    struct Case {
        const char* what;
        const wchar_t* holder;  // who has it checked out, null for nobody
        long flags;
        const wchar_t* fault;
        HRESULT result;
        long latest;
        const char* content;  // of the latest version
        const wchar_t* revision;
    } cases[] = {
        {"new version", L"", 0x228, nullptr, S_OK, 2, "changed", L""},
        {"overwrite", L"", 0x268, nullptr, S_OK, 1, "changed", L"A"},
        {"nobody has it", nullptr, 0x228, nullptr, S_FALSE, 1, "one", L"A"},
        {"another has it", L"Mia", 0x228, nullptr, kVdxCheckedOutByOther, 1, "one", L"A"},
        {"faulted", L"", 0x228, L"IVdxFile::CheckIn", E_ACCESSDENIED, 1, "one", L"A"},
    };
    ASSERT_NE(0, mia);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long file =
            Model().AddFile(parts, std::wstring(L"Case") + std::to_wstring(&c - cases) + L".prt", 1, "one");
        Model().SetRevision(file, 1, L"A");
        if (c.holder) {
            ASSERT_TRUE(Model().CheckOutFile(file, *c.holder ? c.holder : Model().UserName(),
                                             Model().ComputerName()));
        }
        // Stands for an edit of the local copy. The stream is a temporary that closes at the end
        // of the statement, so "changed" is on disk before CheckIn runs.
        ASSERT_TRUE(std::ofstream(Model().File(file)->localPath.c_str(), std::ios::binary | std::ios::trunc)
                    << "changed");
        client->Log().ClearFaults();
        if (c.fault) client->Log().Fail(c.fault, E_ACCESSDENIED);

        EXPECT_EQ(c.result, File(file)->CheckIn(0, _bstr_t(L"done"), c.flags, nullptr));

        EXPECT_EQ(c.latest, Model().LatestVersion(file));
        EXPECT_EQ(std::optional<std::string>(c.content), Model().VersionContent(file, c.latest));
        EXPECT_EQ(c.revision, Model().Revision(file, c.latest));
        // Only a successful check-in ends the check-out. The file stays out in the rows with
        // another user and with the fault; without a holder it was never out, so the null pointer
        // makes the expected value false.
        EXPECT_EQ(c.result != S_OK && c.holder, Model().IsCheckedOut(file));
        if (c.result == S_OK) {
            EXPECT_EQ(L"done", Model().FileVersion(file, c.latest)->comment);
        }
        // The flags are logged in decimal, 0x228 as 552 and 0x268 as 616. back() takes the newest
        // entry, which is this row's call.
        EXPECT_EQ(std::to_wstring(file) + L", done, " + std::to_wstring(c.flags),
                  client->Log().CallsTo(L"IVdxFile::CheckIn").back().args);
    }
    client->Log().ClearFaults();
}

}  // namespace
}  // namespace standin
