// The client's operations as an add-in sees them: which hooks are called with which records, a
// before-hook refusing the operation, after-hooks seeing the change, and the operations the
// client would not offer calling no hook. The client is installed for the whole program: the
// item arrays need its type library.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "ClientInstallation.h"
#include "HostEvents.h"
#include "MakeObject.h"
#include "RecordArrays.h"
#include "TempFolder.h"
#include "VaultErrors.h"
#include "VaultStandIn.h"

namespace standin {
namespace {

#ifdef _WIN64
// The offsets hold for pointers of eight bytes, so the checks are limited to the 64-bit build. A
// changed field order or packing stops the build here, before an add-in could read or write the
// wrong bytes of a record.
static_assert(offsetof(CmdDataItem, fourthId) == 44, "the state id of a state change is at offset 44");
static_assert(offsetof(VdxCmd, cancel) == 46, "the add-in writes cancel at offset 46");
#endif

// Null and empty stay apart: where a test expects L"" for a record's text, the record must hold an
// empty BSTR, since null would read "(null)".
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Replaces what the file held. Binary mode keeps the bytes as given, and the temporary stream
// closes at the end of the statement, so the content is on disk for the next step.
void WriteText(const std::wstring& path, const std::string& content) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

// One HandleCommand call as the fake add-in saw it.
struct SeenCall {
    long type = 0;
    long window = 0;
    long folderId = 0;
    long cmdId = 0;
    bool vault = false;              // the record's vault answered IVdxVault5
    std::vector<CmdDataItem> items;  // texts copied into the two vectors below
    std::vector<std::wstring> firstTexts, secondTexts;
    std::vector<std::wstring> states;  // the test's view of each item's file during the call
};

// An add-in that registers the hooks and commands it is told, records every call, and cancels,
// fails or asks for a refresh where it is told to.
class FakeAddIn : public CComObjectRootEx<CComMultiThreadModel>, public IVdxAddIn5 {
  public:
    BEGIN_COM_MAP(FakeAddIn)
    COM_INTERFACE_ENTRY(IVdxAddIn5)
    END_COM_MAP()
    void Init() {}

    // Both lists have to be filled before DescribeAndRegister runs, since it reads them once and
    // passes them to the command manager.
    std::vector<long> hooks, commands;
    std::set<long> cancelOn, failOn;
    long refresh = 0;
    // Called for each item while the hook is running, so a test can look at the model in the
    // middle of an operation and keep what it found in SeenCall::states.
    std::function<std::wstring(const CmdDataItem&)> observe = [](const CmdDataItem&) { return L""; };
    std::vector<SeenCall> seen;

    STDMETHODIMP DescribeAndRegister(VdxAddInInfo*, IVdxVault5*, IVdxCmdMgr* cmdMgr) override {
        for (long command : commands)
            cmdMgr->AddCmd(command, _bstr_t(L"Command"), 0x4000, _bstr_t(L""), _bstr_t(L""), 0, 0);
        for (long hook : hooks) cmdMgr->AddHook(hook, 0);
        return S_OK;
    }

    // Copies what the tests need out of the records, because the command and its array belong to
    // the caller. Only after that does it set cancel and refresh and choose the result, so a
    // cancelled or failed call is recorded like any other.
    STDMETHODIMP HandleCommand(VdxCmd* cmd, SAFEARRAY** items) override {
        SeenCall call{cmd->type, cmd->window, cmd->folderId, cmd->cmdId};
        call.vault = static_cast<bool>(ComPtr<IVdxVault5>(cmd->vault));
        // The length is read together with a check against the size of CmdDataItem. On failure
        // nothing is added to seen, so a test that counts the calls notices it.
        ULONG count = 0;
        if (FAILED(RecordVectorLength(*items, sizeof(CmdDataItem), &count))) return E_INVALIDARG;
        SafeArrayData data(*items);
        for (ULONG i = 0; i < count; ++i) {
            // This is a shallow copy whose BSTR pointers still belong to the array. The texts are
            // copied into strings and observe sees the full item first; then the pointers are set
            // to null, so the stored record keeps none that would dangle after the call.
            CmdDataItem item = data.As<CmdDataItem>()[i];
            call.firstTexts.push_back(Text(item.firstText));
            call.secondTexts.push_back(Text(item.secondText));
            call.states.push_back(observe(item));
            item.firstText = item.secondText = nullptr;
            call.items.push_back(item);
        }
        seen.push_back(call);
        // Cancelling and failing are separate answers: cancel goes back in the record, failure as
        // the HRESULT. A test can set either one for a hook type.
        if (cancelOn.contains(cmd->type)) cmd->cancel = -1;
        cmd->refresh = refresh;
        return failOn.contains(cmd->type) ? E_FAIL : S_OK;
    }
};

// Keeps the order of the calls, so comparing the whole list checks which hooks ran, how often and
// in what sequence.
std::vector<long> TypesOf(const EventResult& result) {
    std::vector<long> types;
    for (const HookCall& call : result.calls) types.push_back(call.type);
    return types;
}

class HostEventsTest : public ::testing::Test {
  protected:
    // Runs once for the suite, because the installation serves the whole program. COM comes first,
    // then the folder that the client is installed under.
    static void SetUpTestSuite() {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        clientBase = new TempFolder;
        HRESULT hr = ClientInstallation::Install(clientBase->path(), TypeLibBesideProgram(), &installation);
        ASSERT_EQ(S_OK, hr) << std::hex << hr;
    }
    // Undoes the setup backwards: the installation is ended while its folder still exists, then
    // the folder is deleted, and COM is closed last.
    static void TearDownTestSuite() {
        installation.reset();
        delete clientBase;
        CoUninitialize();
    }

    void SetUp() override { MakeVault(L"Vault"); }

    // A fresh vault under a new root folder, with a fresh add-in and no registrations.
    void MakeVault(const std::wstring& name) {
        // The name must be new within a test because CreateDirectoryW fails on an existing folder.
        // SetUp takes "Vault", and the tests that go through a table count on with "Vault1",
        // "Vault2" and so on.
        root = temp.path() + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        client = std::make_unique<StandIn>(root);
        registrations = std::make_shared<CmdMgrState>();
        parts = Model().AddFolder(VaultModel::kRootFolderId, L"Parts");
        archive = Model().AddFolder(VaultModel::kRootFolderId, L"Archive");
        // The two files differ in their latest version, 2 for Bracket and 1 for Plate, so the next
        // check-in of Bracket makes version 3.
        bracket = Model().AddFile(parts, L"Bracket.prt", 2, "bracket");
        plate = Model().AddFile(parts, L"Plate.prt", 1, "plate");
        const long release = Model().AddWorkflow(L"Release");
        work = Model().AddState(release, L"Work in progress");
        released = Model().AddState(release, L"Released");
        ASSERT_TRUE(parts && bracket && plate && work && released);
        // This is the only transition, and Bracket is put at its start. A change to Released is
        // therefore allowed, while a change from Work in progress to itself is not.
        ASSERT_TRUE(Model().AddTransition(work, released));
        ASSERT_TRUE(Model().SetState(bracket, 0, work));
        IVdxAddIn5* made = nullptr;
        ASSERT_EQ(S_OK, MakeObject<FakeAddIn>(&made));
        // Attach takes over the reference that MakeObject returned. addIn is a plain pointer to
        // the same object, valid only as long as addInObject holds it, so both are replaced
        // together for each new vault.
        addInObject.Attach(made);
        addIn = static_cast<FakeAddIn*>(made);
    }

    VaultModel& Model() const { return client->Model(); }
    std::wstring PathOf(long fileId) const { return Model().File(fileId)->localPath; }

    // Registers what the fake add-in was told, as DescribeAndRegister does, and answers the events.
    HostEvents Events(std::vector<long> hooks, std::vector<long> commands = {}) {
        addIn->hooks = std::move(hooks);
        addIn->commands = std::move(commands);
        ComPtr<IVdxVault5> vault;
        ComPtr<IVdxCmdMgr> cmdMgr;
        EXPECT_EQ(S_OK, client->CreateVault(&vault));
        // The command manager and the HostEvents returned below share this registrations object.
        // What the add-in registers through the manager is thereby known to the events, so
        // DescribeAndRegister has to run before an operation is started.
        EXPECT_EQ(S_OK, client->CreateCmdMgr(registrations, &cmdMgr));
        VdxAddInInfo info{};
        EXPECT_EQ(S_OK, addIn->DescribeAndRegister(&info, vault, cmdMgr));
        return HostEvents(*client, addInObject, registrations, kWindow);
    }

    // Stands in for the client's window. The tests check only that the number reaches the add-in's
    // record unchanged.
    static constexpr long kWindow = 0x1234;
    static TempFolder* clientBase;
    static std::unique_ptr<ClientInstallation> installation;

    TempFolder temp;
    std::wstring root;
    std::unique_ptr<StandIn> client;
    std::shared_ptr<CmdMgrState> registrations;
    ComPtr<IVdxAddIn5> addInObject;
    FakeAddIn* addIn = nullptr;
    long parts = 0, archive = 0, bracket = 0, plate = 0, work = 0, released = 0;
};

TempFolder* HostEventsTest::clientBase = nullptr;
std::unique_ptr<ClientInstallation> HostEventsTest::installation;

// Each hook gets one call that carries both files, in the order they were given, so two calls are
// seen and not four. For a check-out, a record's first id is the file, the second its folder and
// the fourth the latest version, 2 for Bracket.
TEST_F(HostEventsTest, CheckOutCallsBeforeThenChangesThenCallsAfterWithOneRecordPerFile) {
    HostEvents events = Events({kHookBeforeCheckOut, kHookAfterCheckOut});
    // Tells who holds the file at the moment of the call, which is nobody in the before-hook and
    // Admin in the after-hook.
    addIn->observe = [this](const CmdDataItem& item) { return Model().CheckedOutUser(item.firstId); };

    EventResult result = events.CheckOut({bracket, plate});

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    EXPECT_TRUE(result.performed);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ((std::vector<long>{kHookBeforeCheckOut, kHookAfterCheckOut}), TypesOf(result));
    EXPECT_EQ((std::vector<long>{bracket, plate}), result.fileIds);
    ASSERT_EQ(2u, addIn->seen.size());
    for (const SeenCall& call : addIn->seen) {
        EXPECT_EQ(kWindow, call.window) << "hook " << call.type;
        EXPECT_TRUE(call.vault) << "hook " << call.type;
        ASSERT_EQ(2u, call.items.size()) << "hook " << call.type;
        EXPECT_EQ(bracket, call.items[0].firstId);
        EXPECT_EQ(parts, call.items[0].secondId);
        EXPECT_EQ(1, call.items[0].kind);
        EXPECT_EQ(2, call.items[0].fourthId) << "the latest version";
        EXPECT_EQ(PathOf(bracket), call.firstTexts[0]);
        EXPECT_EQ(PathOf(plate), call.firstTexts[1]);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"", L""}), addIn->seen[0].states) << "before: still free";
    EXPECT_EQ((std::vector<std::wstring>{L"Admin", L"Admin"}), addIn->seen[1].states) << "after: checked out";
    EXPECT_TRUE(Model().IsCheckedOut(bracket) && Model().IsCheckedOut(plate));
    EXPECT_EQ(L"performed; hook 3 0x00000000 cancel 0 refresh 0; hook 4 0x00000000 cancel 0 refresh 0",
              EventSummary(result));
}

TEST_F(HostEventsTest, ACancellingBeforeHookRefusesTheWholeOperation) {
    const std::wstring outside = temp.path() + L"\\New.prt";
    WriteText(outside, "new");
    // The lambdas reach ids, paths and the model through the fixture, so they use the vault that
    // MakeVault made last and not the one that was there when the table was built. state describes
    // what the operation would change, and is read before and after it.
    struct Case {
        const wchar_t* what;
        long before;
        std::function<void()> prepare;
        std::function<EventResult(HostEvents&)> run;
        std::function<std::wstring()> state;  // what must not change
    } cases[] = {
        {L"check-out", kHookBeforeCheckOut, [] {},
         [&](HostEvents& e) {
             return e.CheckOut({bracket, plate});
         },
         [&] { return Model().CheckedOutUser(bracket) + L"|" + Model().CheckedOutUser(plate); }},
        {L"check-in", kHookBeforeCheckIn,
         [&] { Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName()); },
         [&](HostEvents& e) { return e.CheckIn({bracket}, L"done"); },
         [&] {
             return std::to_wstring(Model().LatestVersion(bracket)) + L"|" + Model().CheckedOutUser(bracket);
         }},
        {L"undo check-out", kHookBeforeUndoCheckOut,
         [&] { Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName()); },
         [&](HostEvents& e) { return e.UndoCheckOut({bracket}); },
         [&] { return Model().CheckedOutUser(bracket); }},
        {L"state change", kHookBeforeStateChange, [] {},
         [&](HostEvents& e) { return e.ChangeState({bracket}, released); },
         [&] { return std::to_wstring(Model().StateId(bracket, 0)); }},
        {L"add", kHookBeforeAdd, [] {}, [&](HostEvents& e) { return e.AddFiles({outside}, parts); },
         [&] {
             return std::to_wstring(Model().FileIds(parts).size()) + L"|" +
                    std::to_wstring(std::filesystem::exists(root + L"\\Parts\\New.prt"));
         }},
        {L"add by path", kHookBeforeAddByPath, [] {},
         [&](HostEvents& e) { return e.AddFilesByPath({outside}, parts); },
         [&] { return std::to_wstring(Model().FileIds(parts).size()); }},
        {L"copy", kHookBeforeAddByPath, [] {}, [&](HostEvents& e) { return e.CopyVaultFile(bracket, archive); },
         [&] {
             return std::to_wstring(Model().FileIds(archive).size()) + L"|" +
                    std::to_wstring(std::filesystem::exists(root + L"\\Archive\\Bracket.prt"));
         }},
    };
    int fresh = 0;
    for (const Case& c : cases) {
        MakeVault(L"Vault" + std::to_wstring(++fresh));
        // Brings the vault into the state the operation needs, such as a check-out before a
        // check-in. It works on the model directly, before the add-in is registered, so it adds no
        // hook calls.
        c.prepare();
        // The after-hook has the number following its before-hook, such as 4 after 3. Both are
        // registered, so a missing after-call is due to the refusal and not to a missing
        // registration.
        HostEvents events = Events({c.before, c.before + 1});
        addIn->cancelOn = {c.before};
        const std::wstring before = c.state();

        EventResult result = c.run(events);

        EXPECT_TRUE(result.refused) << c.what << ": " << EventSummary(result);
        EXPECT_FALSE(result.performed) << c.what;
        EXPECT_EQ(E_ABORT, result.result) << c.what;
        EXPECT_EQ(std::vector<long>{c.before}, TypesOf(result)) << c.what << ": no after-hook";
        EXPECT_EQ(-1, result.calls[0].cancel) << c.what;
        // A position of 0 means that the summary begins with these words, for example "refused by
        // hook 3" for a check-out.
        EXPECT_EQ(0u, EventSummary(result).find(L"refused by hook " + std::to_wstring(c.before)))
            << EventSummary(result);
        EXPECT_EQ(before, c.state()) << c.what << ": nothing changed";
    }
}

// The before-hook of the check-in is not registered and the registered undo hook belongs to
// another operation, so a single call remains. Its E_FAIL is kept in that call's result, while the
// operation as a whole answers S_OK and the check-in stands. The refresh request is reported in
// spite of the failure.
TEST_F(HostEventsTest, OnlyTheRegisteredHooksAreCalledAndAFailingHookRefusesNothing) {
    Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName());
    HostEvents events = Events({kHookAfterCheckIn, kHookBeforeUndoCheckOut});
    addIn->failOn = {kHookAfterCheckIn};
    addIn->refresh = 1;

    EventResult result = events.CheckIn({bracket}, L"thicker");

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    EXPECT_TRUE(result.performed);
    EXPECT_EQ(std::vector<long>{kHookAfterCheckIn}, TypesOf(result));
    EXPECT_EQ(E_FAIL, result.calls[0].result);
    EXPECT_EQ(1, result.calls[0].refresh);
    ASSERT_EQ(1u, addIn->seen.size());
    EXPECT_EQ(3, addIn->seen[0].items[0].fourthId) << "the version the check-in made";
    EXPECT_EQ(L"thicker", Model().CheckInComments(bracket).back());
    EXPECT_FALSE(Model().IsCheckedOut(bracket));
}

// The fourth id is the target state in both calls, so it does not tell whether the change has been
// made. The observed model does: Work in progress before, Released after.
TEST_F(HostEventsTest, StateChangeRecordsCarryTheNewStateAndTheAfterHookSeesIt) {
    HostEvents events = Events({kHookBeforeStateChange, kHookAfterStateChange});
    addIn->observe = [this](const CmdDataItem& item) { return Model().WorkflowState(item.firstId, 0); };

    EventResult result = events.ChangeState({bracket}, released);

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    ASSERT_EQ(2u, addIn->seen.size());
    for (const SeenCall& call : addIn->seen) {
        EXPECT_EQ(bracket, call.items[0].firstId) << "hook " << call.type;
        EXPECT_EQ(parts, call.items[0].secondId) << "hook " << call.type;
        EXPECT_EQ(released, call.items[0].fourthId) << "hook " << call.type;
    }
    EXPECT_EQ(L"Work in progress", addIn->seen[0].states[0]);
    EXPECT_EQ(L"Released", addIn->seen[1].states[0]);
}

// In an add, the first id is the folder and the second the new file, which is 0 in the before-hook
// because the file has no id yet. The first text is already the path in the vault, not the path
// the file comes from.
TEST_F(HostEventsTest, AddsCopyTheFileInAndTellTheFolderFirstAndTheNewFileSecond) {
    const std::wstring outside = temp.path() + L"\\Cover.prt";
    WriteText(outside, "cover");
    struct Case {
        long before;
        std::function<EventResult(HostEvents&)> run;
        bool byPath;  // the second text is the path too, before and after alike
    } cases[] = {
        {kHookBeforeAdd, [&](HostEvents& e) { return e.AddFiles({outside}, parts); }, false},
        {kHookBeforeAddByPath, [&](HostEvents& e) { return e.AddFilesByPath({outside}, parts); }, true},
    };
    int fresh = 0;
    for (const Case& c : cases) {
        MakeVault(L"Vault" + std::to_wstring(++fresh));
        const std::wstring inVault = root + L"\\Parts\\Cover.prt";
        HostEvents events = Events({c.before, c.before + 1});
        // Set anew in each round, since MakeVault has replaced the add-in. The first id is a
        // folder here, so the count of its files shows whether the add has happened: 2 before and
        // 3 after.
        addIn->observe = [this](const CmdDataItem& item) {
            return std::to_wstring(Model().FileIds(item.firstId).size());
        };

        EventResult result = c.run(events);

        EXPECT_EQ(S_OK, result.result) << "hook " << c.before << ": " << EventSummary(result);
        ASSERT_EQ(1u, result.fileIds.size()) << "hook " << c.before;
        const long added = result.fileIds[0];
        EXPECT_EQ(added, Model().FileIdAt(inVault)) << "hook " << c.before;
        ASSERT_EQ(2u, addIn->seen.size()) << "hook " << c.before;
        for (const SeenCall& call : addIn->seen) {
            EXPECT_EQ(parts, call.items[0].firstId) << "hook " << call.type;
            EXPECT_EQ(inVault, call.firstTexts[0]) << "hook " << call.type;
            EXPECT_EQ(c.byPath ? inVault : L"", call.secondTexts[0]) << "hook " << call.type;
        }
        EXPECT_EQ(0, addIn->seen[0].items[0].secondId) << "no file before the add";
        EXPECT_EQ(added, addIn->seen[1].items[0].secondId);
        EXPECT_EQ(L"2", addIn->seen[0].states[0]) << "before: the folder's two files";
        EXPECT_EQ(L"3", addIn->seen[1].states[0]) << "after: and the new one";
    }
}

// The before-hook's first text is the vault file copied, so that the add-in finds it there; the
// copy is the second text, made between the hooks with the latest version's content.
TEST_F(HostEventsTest, CopyOfAVaultFileNamesTheCopiedFileFirstAndTheCopySecond) {
    Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName());
    // The local copy now differs from the stored version 2, whose content is "bracket". If the
    // copy were made from the file on disk, the content checks below would find the edit.
    WriteText(PathOf(bracket), "edited, not checked in");
    const std::wstring copy = root + L"\\Archive\\Bracket.prt";
    HostEvents events = Events({kHookBeforeAddByPath, kHookAfterAddByPath});
    addIn->observe = [this](const CmdDataItem& item) {
        return std::to_wstring(Model().FileIds(item.firstId).size());
    };

    EventResult result = events.CopyVaultFile(bracket, archive);

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    EXPECT_EQ((std::vector<long>{kHookBeforeAddByPath, kHookAfterAddByPath}), TypesOf(result));
    ASSERT_EQ(1u, result.fileIds.size());
    const long copied = result.fileIds[0];
    EXPECT_EQ(copied, Model().FileIdAt(copy));
    EXPECT_EQ(1, Model().LatestVersion(copied));
    EXPECT_EQ(std::optional<std::string>("bracket"), Model().VersionContent(copied, 1))
        << "the latest version, not the local edit";
    // The content is checked twice, in the model's version above and here in the file on disk,
    // because a copy has to produce both.
    std::ifstream in(std::filesystem::path(copy), std::ios::binary);
    EXPECT_EQ("bracket", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    EXPECT_EQ(bracket, Model().FileIdAt(PathOf(bracket))) << "the copied file stays";
    ASSERT_EQ(2u, addIn->seen.size());
    for (const SeenCall& call : addIn->seen) {
        ASSERT_EQ(1u, call.items.size()) << "hook " << call.type;
        EXPECT_EQ(archive, call.items[0].firstId) << "hook " << call.type;
        EXPECT_EQ(PathOf(bracket), call.firstTexts[0]) << "hook " << call.type;
        EXPECT_EQ(copy, call.secondTexts[0]) << "hook " << call.type;
    }
    EXPECT_EQ(0, addIn->seen[0].items[0].secondId) << "no copy before the hook";
    EXPECT_EQ(copied, addIn->seen[1].items[0].secondId);
    EXPECT_EQ(L"0", addIn->seen[0].states[0]) << "before: the folder is empty";
    EXPECT_EQ(L"1", addIn->seen[1].states[0]) << "after: it holds the copy";
}

TEST_F(HostEventsTest, OperationsTheClientWouldNotOfferCallNoHook) {
    Model().CheckOutFile(plate, L"Mia", L"OTHERPC");
    const std::wstring missing = temp.path() + L"\\Missing.prt";
    const std::wstring taken = temp.path() + L"\\Bracket.prt";
    WriteText(taken, "other bracket");
    // An operation on several files is refused as a whole: the check-out of Bracket and Plate
    // fails because of Plate, and the check after the loop finds Bracket still free. Since no row
    // changes anything, all of them can share one vault and their order does not matter.
    struct Case {
        const wchar_t* what;
        std::function<EventResult(HostEvents&)> run;
        HRESULT result;
    } cases[] = {
        {L"check-in of a file nobody checked out", [&](HostEvents& e) { return e.CheckIn({bracket}, L""); },
         kVdxNotCheckedOut},
        {L"check-in of another's file", [&](HostEvents& e) { return e.CheckIn({plate}, L""); },
         kVdxCheckedOutByOther},
        {L"undo of a file nobody checked out", [&](HostEvents& e) { return e.UndoCheckOut({bracket}); },
         kVdxNotCheckedOut},
        {L"check-out of another's file",
         [&](HostEvents& e) {
             return e.CheckOut({bracket, plate});
         },
         kVdxCheckedOutByOther},
        {L"check-out of an unknown file", [&](HostEvents& e) { return e.CheckOut({99}); }, kNotFound},
        {L"check-out of no file", [&](HostEvents& e) { return e.CheckOut({}); }, E_INVALIDARG},
        {L"state change without a transition", [&](HostEvents& e) { return e.ChangeState({bracket}, work); },
         kVdxTransitionNotAllowed},
        {L"state change to an unknown state", [&](HostEvents& e) { return e.ChangeState({bracket}, 9999); },
         kNotFound},
        {L"add of a taken name", [&](HostEvents& e) { return e.AddFiles({taken}, parts); },
         kVdxNameAlreadyExists},
        {L"add of a missing file", [&](HostEvents& e) { return e.AddFiles({missing}, parts); },
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"add to an unknown folder", [&](HostEvents& e) { return e.AddFiles({taken}, 99); }, kNotFound},
        {L"copy into the file's own folder", [&](HostEvents& e) { return e.CopyVaultFile(bracket, parts); },
         kVdxNameAlreadyExists},
        {L"copy of an unknown file", [&](HostEvents& e) { return e.CopyVaultFile(99, archive); }, kNotFound},
        {L"copy to an unknown folder", [&](HostEvents& e) { return e.CopyVaultFile(bracket, 99); }, kNotFound},
        {L"an unregistered menu command",
         [&](HostEvents& e) { return e.RunMenuCommand(999, {bracket}, {}, parts); }, E_INVALIDARG},
    };
    // The before-hooks and after-hooks of the operations in the table are registered, since an
    // empty list of calls would prove nothing for a hook nobody asked for. Command 102 is
    // registered too, so that 999 is refused for being unknown and not because there are no
    // commands.
    HostEvents events = Events({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20}, {102});
    for (const Case& c : cases) {
        EventResult result = c.run(events);
        EXPECT_EQ(c.result, result.result) << c.what << ": " << EventSummary(result);
        EXPECT_FALSE(result.performed) << c.what;
        EXPECT_TRUE(result.calls.empty()) << c.what << ": " << EventSummary(result);
    }
    EXPECT_TRUE(addIn->seen.empty());
    EXPECT_EQ(L"Mia", Model().CheckedOutUser(plate));
    EXPECT_FALSE(Model().IsCheckedOut(bracket));
}

// A menu command reaches the add-in without a registered hook; adding the command is enough. Files
// come first in the items and folders after them, told apart by kind, 1 and 2. A file's folder is
// in the third id here, not in the second as for a check-out, and a folder's own id is in the
// second.
TEST_F(HostEventsTest, MenuCommandHandsTheCurrentFolderCommandIdFilesAndFolders) {
    const long sub = Model().AddFolder(parts, L"Sub");
    HostEvents events = Events({}, {102});
    addIn->refresh = 1;

    EventResult result = events.RunMenuCommand(102, {bracket}, {sub}, parts);

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    EXPECT_TRUE(result.performed);
    ASSERT_EQ(std::vector<long>{kHookMenuCommand}, TypesOf(result));
    EXPECT_EQ(1, result.calls[0].refresh);
    ASSERT_EQ(1u, addIn->seen.size());
    const SeenCall& call = addIn->seen[0];
    EXPECT_EQ(parts, call.folderId);
    EXPECT_EQ(102, call.cmdId);
    ASSERT_EQ(2u, call.items.size());
    EXPECT_EQ(bracket, call.items[0].firstId);
    EXPECT_EQ(parts, call.items[0].thirdId);
    EXPECT_EQ(1, call.items[0].kind);
    EXPECT_EQ(PathOf(bracket), call.firstTexts[0]);
    EXPECT_GT(2, call.items[1].firstId) << "a folder's first id is below 2";
    EXPECT_EQ(sub, call.items[1].secondId);
    EXPECT_EQ(2, call.items[1].kind);
    EXPECT_EQ(root + L"\\Parts\\Sub", call.firstTexts[1]);
}

// The edit is discarded: the file on disk reads "bracket" again, and no version is made, so the
// latest one is still 2.
TEST_F(HostEventsTest, UndoCheckOutPutsTheLatestVersionBackAndEndsTheCheckOut) {
    Model().CheckOutFile(bracket, Model().UserName(), Model().ComputerName());
    WriteText(PathOf(bracket), "edited");
    HostEvents events = Events({kHookAfterUndoCheckOut});

    EventResult result = events.UndoCheckOut({bracket});

    EXPECT_EQ(S_OK, result.result) << EventSummary(result);
    EXPECT_EQ(std::vector<long>{kHookAfterUndoCheckOut}, TypesOf(result));
    EXPECT_FALSE(Model().IsCheckedOut(bracket));
    std::ifstream in(std::filesystem::path(PathOf(bracket)), std::ios::binary);
    // The extra parentheses around the first iterator are needed. Without them the line would
    // declare a function named content instead of a string filled from the file.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("bracket", content);
    EXPECT_EQ(2, Model().LatestVersion(bracket));
}

}  // namespace
}  // namespace standin
