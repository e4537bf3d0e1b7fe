// Workflows and state changes, the serial-number service and administrative rights: seeding,
// what the model allows, and what the vault object's interfaces answer.
#include <gtest/gtest.h>
#include <windows.h>

#include "RecordArrays.h"
#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

// Takes the length from the BSTR itself, so embedded nulls survive, and keeps a null BSTR apart
// from an empty one.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Answers text in each case, so one EXPECT_EQ can compare names: a failed GetName shows its
// HRESULT instead of passing as an empty name.
template <class Object>
std::wstring NameOf(Object* object) {
    if (!object) return L"(none)";
    _bstr_t name;
    HRESULT hr = object->GetName(name.GetAddress());
    return SUCCEEDED(hr) ? Text(name) : L"(GetName failed " + ArgHresult(hr) + L")";
}

// Copies a one-dimensional array of LONGs. Both bounds are inclusive, hence the + 1: bounds 0 and
// 1 give two ids, 0 and -1 give none.
std::vector<long> Ids(SAFEARRAY* array) {
    std::vector<long> ids;
    SafeArrayData data(array);
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    if (SUCCEEDED(data.Result())) ids.assign(data.As<LONG>(), data.As<LONG>() + (upper - lower + 1));
    return ids;
}

// Reads element by element, because SafeArrayGetElement hands out a copy of each BSTR, which the
// _bstr_t then frees. An element that cannot be read is left out.
std::vector<std::wstring> Names(SAFEARRAY* array) {
    std::vector<std::wstring> names;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        _bstr_t name;
        if (SUCCEEDED(SafeArrayGetElement(array, &i, name.GetAddress()))) names.push_back(Text(name));
    }
    return names;
}

// Seeds one file and a workflow that leads from work to review, from review to released and from
// review back to work; released has no way out. The ids start at 0, the value the model answers
// for a refusal.
struct Workflows : ::testing::Test {
    TempFolder temp;
    std::wstring root = temp.path() + L"\\Vault";
    std::unique_ptr<StandIn> client;
    ComPtr<IVdxVault5> vault;
    long parts = 0, bracket = 0;
    long release = 0, work = 0, review = 0, released = 0;

    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so tests can rely
    // on nonzero ids and a created vault.
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        bracket = Model().AddFile(parts, L"Bracket.prt", 2);
        release = Model().AddWorkflow(L"Release");
        work = Model().AddState(release, L"Work in progress");
        review = Model().AddState(release, L"Review");
        released = Model().AddState(release, L"Released");
        ASSERT_TRUE(parts && bracket && release && work && review && released);
        ASSERT_TRUE(Model().AddTransition(work, review));
        ASSERT_TRUE(Model().AddTransition(review, released));
        ASSERT_TRUE(Model().AddTransition(review, work));
        HRESULT hr = client->CreateVault(&vault);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
    VaultModel& Model() const { return client->Model(); }
};

TEST_F(Workflows, SeedingRefusesEmptyTakenAndUnknown) {
    const long other = Model().AddWorkflow(L"Other");
    ASSERT_NE(0, other);
    // The calls run while the table is being built, from top to bottom, so a row sees what earlier
    // rows added. A refusal reads as 0 for ids and for AddTransition alike.
    struct Case {
        const wchar_t* what;
        long got;
        bool refused;
    } cases[] = {
        {L"empty workflow name", Model().AddWorkflow(L""), true},
        {L"taken workflow name, other case", Model().AddWorkflow(L"RELEASE"), true},
        {L"state of an unknown workflow", Model().AddState(99, L"Draft"), true},
        {L"empty state name", Model().AddState(release, L""), true},
        {L"state name taken in its workflow", Model().AddState(release, L"review"), true},
        {L"state name of another workflow", Model().AddState(other, L"Review"), false},
        {L"transition between workflows", Model().AddTransition(work, Model().AddState(other, L"Done")),
         true},
        {L"transition from an unknown state", Model().AddTransition(9999, work), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.refused, c.got == 0) << c.what << ": got " << c.got;
    EXPECT_EQ((std::vector<long>{review}), Model().Transitions(work));
    EXPECT_EQ((std::vector<long>{released, work}), Model().Transitions(review));
}

TEST_F(Workflows, ChangeStateFollowsTransitionsOnly) {
    const long plate = Model().AddFile(parts, L"Plate.prt");
    // The rows are one sequence: each starts from the state the rows before it left. Bracket goes
    // from none (0) to work, to review and back to work, and the refused rows must leave it where
    // it was. A file without a state may enter only at the workflow's first state.
    struct Case {
        const wchar_t* what;
        long fileId;
        long to;
        HRESULT result;
        long stateAfter;
    } cases[] = {
        {L"no state: not the workflow's first", bracket, review, kVdxTransitionNotAllowed, 0},
        {L"no state: enters at the first", bracket, work, S_OK, work},
        {L"skips a state", bracket, released, kVdxTransitionNotAllowed, work},
        {L"along a transition", bracket, review, S_OK, review},
        {L"back along its own transition", bracket, work, S_OK, work},
        {L"to the state it is in", bracket, work, kVdxTransitionNotAllowed, work},
        {L"unknown state", bracket, 9999, kNotFound, work},
        {L"unknown file", 99, work, kNotFound, 0},
        {L"another file stays as it is", plate, review, kVdxTransitionNotAllowed, 0},
    };
    for (const Case& c : cases) {
        HRESULT hr = Model().ChangeState(c.fileId, c.to);
        EXPECT_EQ(c.result, hr) << c.what << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.stateAfter, Model().StateId(c.fileId, 0)) << c.what;
    }
    // Bracket was seeded with two versions. The loop read the changed one by asking for version 0,
    // while version 1 still has no state.
    EXPECT_EQ(0, Model().StateId(bracket, 1)) << "only the latest version changes";
}

// Setting a state by name ignores transitions: version 1 goes straight to Released, which
// ChangeState refuses for a file without a state. The name matches in any case.
TEST_F(Workflows, SetWorkflowStateByNameFindsTheStateOrSeedsOne) {
    Model().SetWorkflowState(bracket, 1, L"released");
    EXPECT_EQ(released, Model().StateId(bracket, 1));
    EXPECT_EQ(L"Released", Model().WorkflowState(bracket, 1));

    // No state has this name yet, so one is created, in the workflow named kSeededWorkflowName.
    Model().SetWorkflowState(bracket, 2, L"Obsolete");
    const long obsolete = Model().StateId(bracket, 2);
    ASSERT_NE(0, obsolete);
    EXPECT_EQ(L"Obsolete", Model().WorkflowState(bracket, 2));
    std::optional<VaultWorkflow> seeded = Model().Workflow(Model().State(obsolete)->workflowId);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(VaultModel::kSeededWorkflowName, seeded->name);

    Model().SetWorkflowState(bracket, 2, L"");
    EXPECT_EQ(0, Model().StateId(bracket, 2));
    EXPECT_EQ(L"", Model().WorkflowState(bracket, 2));
}

TEST_F(Workflows, ManagerWalksWorkflowsStatesAndTransitions) {
    ComPtr<IVdxWorkflowMgr> manager(vault);
    ASSERT_TRUE(manager) << "the vault answers IVdxWorkflowMgr";
    // A position of 0 means the end of a walk. Each GetNext call moves it on, so it reads 0 right
    // after the only workflow was fetched, and the same variable can then serve the states.
    long position = 0;
    ASSERT_EQ(S_OK, manager->GetFirstWorkflowPosition(&position));
    ComPtr<IVdxWorkflow> workflow;
    ASSERT_EQ(S_OK, manager->GetNextWorkflow(&position, &workflow));
    EXPECT_EQ(0, position) << "one workflow";
    EXPECT_EQ(L"Release", NameOf(workflow.GetInterfacePtr()));

    std::vector<std::wstring> states;
    ASSERT_EQ(S_OK, workflow->GetFirstStatePosition(&position));
    while (position != 0) {
        ComPtr<IVdxState> state;
        HRESULT hr = workflow->GetNextState(&position, &state);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        long id = 0;
        ASSERT_EQ(S_OK, state->GetId(&id));
        states.push_back(std::to_wstring(id) + L" " + NameOf(state.GetInterfacePtr()));
    }
    EXPECT_EQ((std::vector<std::wstring>{std::to_wstring(work) + L" Work in progress",
                                         std::to_wstring(review) + L" Review",
                                         std::to_wstring(released) + L" Released"}),
              states);

    SafeArrayOwner targets;
    ASSERT_EQ(S_OK, workflow->GetTransitions(review, targets.put()));
    EXPECT_EQ((std::vector<long>{released, work}), Ids(targets.get()));
    // A known state without transitions gives S_OK and an empty array, while an unknown id gives
    // kNotFound.
    ASSERT_EQ(S_OK, workflow->GetTransitions(released, targets.put()));
    EXPECT_EQ(std::vector<long>{}, Ids(targets.get()));
    EXPECT_EQ(kNotFound, workflow->GetTransitions(9999, targets.put()));

    ComPtr<IVdxState> state;
    ASSERT_EQ(S_OK, manager->GetState(review, &state));
    EXPECT_EQ(L"Review", NameOf(state.GetInterfacePtr()));
    EXPECT_EQ(kNotFound, manager->GetState(9999, &state));
    EXPECT_FALSE(state);
}

struct SerialNumbers : Workflows {
    // Uses EXPECT because a fatal ASSERT cannot appear in a function that returns a value.
    ComPtr<IVdxSerialNumbers> FromUtility() {
        ComPtr<IUnknown> utility;
        HRESULT hr = vault->CreateUtility(11, &utility);
        EXPECT_EQ(S_OK, hr) << std::hex << hr;
        return ComPtr<IVdxSerialNumbers>(utility);
    }
    // Draws one value and answers its text, or a failure text with the HRESULT. Each successful
    // call uses up a number, so the order of calls in a test matters.
    static std::wstring Next(IVdxSerialNumbers* service, const wchar_t* generator) {
        ComPtr<IVdxSerialValue> value;
        HRESULT hr = service->GetNextValue(_bstr_t(generator), 0, _bstr_t(L""), 2, 1, 1, 1, &value);
        if (FAILED(hr)) return L"failed " + ArgHresult(hr);
        _bstr_t text;
        hr = value->GetText(text.GetAddress());
        return SUCCEEDED(hr) ? Text(text) : L"GetText failed " + ArgHresult(hr);
    }
};

// Both interfaces share one counter per generator: Drawings starts at 7 and gives 7, 8 and 9
// across the two, and drawing P1 in between does not move it. Names match in any case, so
// "drawings" draws DWG-0008.
TEST_F(SerialNumbers, BothWaysDrawFromTheSameGeneratorsInOrder) {
    ASSERT_TRUE(Model().AddSerialGenerator(L"Drawings", L"DWG-%04d", 7));
    ASSERT_TRUE(Model().AddSerialGenerator(L"Parts", L"P%d", 1));
    ComPtr<IVdxSerialNumbers> utility = FromUtility();
    ComPtr<IVdxSerialNumbers> onVault(vault);
    ASSERT_TRUE(utility && onVault);
    EXPECT_EQ(L"DWG-0007", Next(utility, L"Drawings"));
    EXPECT_EQ(L"DWG-0008", Next(onVault, L"drawings"));
    EXPECT_EQ(L"P1", Next(onVault, L"Parts"));
    EXPECT_EQ(L"DWG-0009", Next(utility, L"Drawings"));

    SafeArrayOwner names;
    ASSERT_EQ(S_OK, utility->GetGeneratorNames(names.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"Drawings", L"Parts"}), Names(names.get()));
    EXPECT_FALSE(Model().AddSerialGenerator(L"PARTS", L"X%d", 1)) << "a taken name";
    EXPECT_FALSE(Model().AddSerialGenerator(L"", L"X%d", 1));
}

// The first %d, with its optional zero flag and width, takes the number; a later %d, a %s or a %x
// stays as written, and %% becomes one percent sign. The width counts the minus sign, so -12 in
// %05d gives -0012. An enormous width is cut to 64 characters: 63 spaces and the digit.
TEST_F(SerialNumbers, FormatsFillTheFirstNumberDirectiveOnly) {
    struct Case {
        const wchar_t* format;
        long next;
        std::wstring value;
    } cases[] = {
        {L"%d", 42, L"42"},
        {L"N%5d", 42, L"N   42"},
        {L"%03d-%d", 5, L"005-%d"},
        {L"100%% %02d", 3, L"100% 03"},
        {L"%s-%d", 9, L"%s-9"},
        {L"%x%", 9, L"%x%"},
        {L"No number", 9, L"No number"},
        {L"%05d", -12, L"-0012"},
        {L"%999999999999d", 1, std::wstring(63, L' ') + L"1"},
    };
    int generator = 0;
    for (const Case& c : cases) {
        // Each row has a generator of its own, G1, G2 and so on, so its first draw gives the row's
        // starting number.
        std::wstring name = L"G" + std::to_wstring(++generator);
        ASSERT_TRUE(Model().AddSerialGenerator(name, c.format, c.next));
        EXPECT_EQ(c.value, Model().DrawSerialValue(name).value_or(L"(none)")) << c.format;
    }
}

TEST_F(SerialNumbers, AnUnknownGeneratorFailsWithErrorInfoAndDrawsNothing) {
    ASSERT_TRUE(Model().AddSerialGenerator(L"Drawings", L"DWG-%04d", 1));
    ComPtr<IVdxSerialNumbers> utility = FromUtility();
    ComPtr<IVdxSerialNumbers> onVault(vault);
    for (IVdxSerialNumbers* service : {utility.GetInterfacePtr(), onVault.GetInterfacePtr()}) {
        ComPtr<IVdxSerialValue> value;
        // Clears the thread's error object first, so the one read below can only come from this
        // call.
        SetErrorInfo(0, nullptr);
        HRESULT hr = service->GetNextValue(_bstr_t(L"Bolts"), 0, _bstr_t(L""), 2, 1, 1, 1, &value);
        EXPECT_EQ(kVdxUnknownSerialGenerator, hr) << std::hex << hr;
        EXPECT_FALSE(value);
        ComPtr<ISupportErrorInfo> support(service);
        ASSERT_TRUE(support);
        EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_IVdxSerialNumbers));
        ComPtr<IErrorInfo> info;
        ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
        _bstr_t description;
        ASSERT_EQ(S_OK, info->GetDescription(description.GetAddress()));
        EXPECT_NE(std::wstring::npos, Text(description).find(L"\"Bolts\"")) << Text(description);
        hr = service->GetNextValue(nullptr, 0, _bstr_t(L""), 2, 1, 1, 1, &value);
        EXPECT_EQ(kVdxUnknownSerialGenerator, hr) << "null name: 0x" << std::hex << hr;
    }
    // The scripted failure serves one call. The next draw gives 0001, so neither the unknown names
    // nor this failure moved the Drawings counter.
    client->Log().Fail(L"IVdxSerialNumbers::GetNextValue", E_FAIL, 1);
    EXPECT_EQ(L"failed 0x80004005", Next(utility, L"Drawings"));
    EXPECT_EQ(L"DWG-0001", Next(utility, L"Drawings")) << "neither failure drew a value";
    std::vector<Call> calls = client->Log().CallsTo(L"IVdxSerialNumbers::GetNextValue");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(L"Drawings", calls.back().args);
}

TEST_F(Workflows, AdministratorsAreTheUsersTheVaultSaysSo) {
    const long mia = Model().AddUser(L"Mia");
    ASSERT_TRUE(Model().SetAdministrator(mia, true));
    EXPECT_FALSE(Model().SetAdministrator(99, true));
    ComPtr<IVdxUserMgr> users(vault);
    ASSERT_TRUE(users);
    // Admin is the name the logged-in user starts with, so the first and last rows ask about the
    // same user in two ways.
    struct Case {
        const wchar_t* user;  // null: the logged-in user
        VARIANT_BOOL administrator;
    } cases[] = {{nullptr, VARIANT_FALSE}, {L"Mia", VARIANT_TRUE}, {L"Admin", VARIANT_FALSE}};
    for (const Case& c : cases) {
        ComPtr<IVdxUser> user;
        HRESULT hr = c.user ? users->GetUserByName(_bstr_t(c.user), &user) : users->GetLoggedInUser(&user);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
        // Starts at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that
        // leaves the answer unwritten fails in each row.
        VARIANT_BOOL administrator = 1;
        hr = user->IsAdministrator(&administrator);
        EXPECT_EQ(S_OK, hr) << (c.user ? c.user : L"logged-in") << ": 0x" << std::hex << hr;
        EXPECT_EQ(c.administrator, administrator) << (c.user ? c.user : L"logged-in");
    }
    ASSERT_TRUE(Model().SetAdministrator(VaultModel::kLoggedInUserId, true));
    ComPtr<IVdxUser> me;
    ASSERT_EQ(S_OK, users->GetLoggedInUser(&me));
    VARIANT_BOOL administrator = VARIANT_FALSE;
    ASSERT_EQ(S_OK, me->IsAdministrator(&administrator));
    EXPECT_EQ(VARIANT_TRUE, administrator);
}

// A rename keeps the user's id and gives up the old name: Chief answers kLoggedInUserId, and Admin
// finds no one. An empty name, or one that differs from another user's only in case, is refused.
TEST_F(Workflows, TheLoggedInUserCanBeRenamedToANameNoOtherUserHas) {
    Model().AddUser(L"Mia");
    EXPECT_FALSE(Model().SetUserName(L"mia"));
    EXPECT_FALSE(Model().SetUserName(L""));
    ASSERT_TRUE(Model().SetUserName(L"Chief"));
    ComPtr<IVdxUserMgr> users(vault);
    ComPtr<IVdxUser> me;
    ASSERT_EQ(S_OK, users->GetLoggedInUser(&me));
    EXPECT_EQ(L"Chief", NameOf(me.GetInterfacePtr()));
    EXPECT_EQ(VaultModel::kLoggedInUserId, Model().UserIdByName(L"Chief"));
    EXPECT_EQ(0, Model().UserIdByName(L"Admin"));
    ASSERT_TRUE(Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName()));
    EXPECT_EQ(S_OK, Model().CheckIn(bracket, L"")) << "the check-in is the renamed user's";
}

}  // namespace
}  // namespace standin
