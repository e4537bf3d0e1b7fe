// A before-check-out action under every single vault failure it can meet. The action refuses
// the check-out of a released part: it reads the file's card, copies the file into an archive
// folder, notes the refusal on the card and cancels. A clean run tells which vault calls it
// makes; each of them then fails in turn, in a fresh vault, and the run must still report the
// failure, answer the client with an HRESULT, leave nothing half-written and never let the
// check-out through.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileCommands.h"
#include "HostEvents.h"
#include "MessageBoxes.h"
#include "SetCardVarCommand.h"
#include "addin_fixture.h"

namespace addintest {
namespace {

using standin::Call;
using standin::EventResult;
using standin::HostEvents;
using standin::VaultModel;

constexpr wchar_t kStatus[] = L"Status";
constexpr wchar_t kNote[] = L"Note";
constexpr long kNeedsNoCheckOut = 0x4;

// "<folder>\<name>" of every file below the folder on the disk, sorted, with the file's size.
void ListDisk(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>* lines) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListDisk(folder + L"\\" + name, prefix + name + L"\\", lines);
        else
            lines->push_back(prefix + name + L" " + std::to_wstring(found.nFileSizeLow));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// One vault seeded with the released part, the add-in registered in it and the client's
// operations over it.
struct World {
    World() {
        if (!root.created()) return;
        client = std::make_unique<standin::StandIn>(root.path());
        VaultModel& model = client->Model();
        parts = model.AddFolder(VaultModel::kRootFolderId, L"Parts");
        archive = model.AddFolder(VaultModel::kRootFolderId, L"Archive");
        bracket = model.AddFile(parts, L"Bracket.prt", 1, "bracket");
        model.AddVariable(kStatus);
        model.SetVariableFlags(model.AddVariable(kNote), kNeedsNoCheckOut);
        model.SetCardValue(bracket, 1, kStatus, L"@", _variant_t(L"Released"));
    }

    HRESULT Start(ActionList& actions) {
        HRESULT hr = client->CreateVault(&vault);
        if (SUCCEEDED(hr)) hr = client->CreateCmdMgr(registrations, &cmdMgr);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_OmvarAddIn, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IVdxAddIn5),
                                  reinterpret_cast<void**>(&addIn));
        if (FAILED(hr)) return hr;
        client->Model().SetDictionaryText(kActionDictionaryName, kDictKeyActions,
                                          StoredTextOf(actions).GetString());
        Description description;
        hr = addIn->DescribeAndRegister(&description.info, vault, cmdMgr);
        events = std::make_unique<HostEvents>(*client, addIn, registrations);
        return hr;
    }

    // What the vault holds, by the parts the action writes: the archive folder (the files the
    // vault knows there and what lies on the disk), the part's note, and everything else.
    std::map<std::string, std::wstring> Snapshot() const {
        const VaultModel& model = client->Model();
        std::map<std::string, std::wstring> parts;
        for (long folderId : model.FolderIds()) {
            std::wstring& text = parts[folderId == archive ? "archive" : "rest"];
            for (long fileId : model.FileIds(folderId)) {
                const auto file = model.File(fileId);
                text += file->name + L" v" + std::to_wstring(file->version) +
                        (model.IsCheckedOut(fileId) ? L" out" : L"") + L"; ";
            }
        }
        std::vector<std::wstring> disk;
        ListDisk(root.path(), L"", &disk);
        for (const std::wstring& line : disk)
            parts[line.rfind(L"Archive\\", 0) == 0 ? "archive" : "rest"] += line + L"; ";
        const auto note = model.CardValue(bracket, 0, kNote, L"@");
        parts["note"] = note ? std::wstring(static_cast<const wchar_t*>(_bstr_t(*note))) : L"(none)";
        return parts;
    }

    standin::TempFolder root;
    std::unique_ptr<standin::StandIn> client;
    std::shared_ptr<standin::CmdMgrState> registrations = std::make_shared<standin::CmdMgrState>();
    ComPtr<IVdxVault5> vault;
    ComPtr<IVdxCmdMgr> cmdMgr;
    ComPtr<IVdxAddIn5> addIn;
    std::unique_ptr<HostEvents> events;
    long parts = 0, archive = 0, bracket = 0;
};

// Before the check-out of a part under Parts: a part whose card says Released is copied into the
// archive, its card notes the refusal and the check-out is cancelled.
std::unique_ptr<Action> RefuseReleasedAction(const std::wstring& root) {
    auto action = NewAction(102, Action::ActivationCheckOut);
    action->lockKind = Action::LockKindCheckOut;
    action->lockAfter = false;
    action->lockPathCondition = (root + L"\\Parts\\%").c_str();
    auto test = std::make_unique<CmdJump>(action.get());
    test->Set(CmdJump::OperatorNotEqual, L"%Status%", L"Released", L"free", true);
    action->Commands().push_back(std::move(test));
    auto copy = std::make_unique<CmdCopyFile>(action.get());
    copy->Set(L"%PathToSelectedFile%", L"%RootFolderPath%\\Archive\\%NameOfSelectedFile%");
    action->Commands().push_back(std::move(copy));
    auto note = std::make_unique<CmdSetCardVar>(action.get());
    note->Set(CmdSetCardVar::TargetCurrentDocument, L"", L"", L"Check-out refused", kNote, 1, {});
    action->Commands().push_back(std::move(note));
    auto cancel = std::make_unique<CmdCancel>(action.get());
    cancel->SetText(L"TRUE");
    action->Commands().push_back(std::move(cancel));
    auto label = std::make_unique<CmdLabel>(action.get());
    label->SetText(L"free");
    action->Commands().push_back(std::move(label));
    return action;
}

struct Outcome {
    EventResult event;
    std::map<std::string, std::wstring> before;
    std::map<std::string, std::wstring> after;
    std::vector<dispatchtest::MessageBoxRecord> boxes;
    std::wstring boxSummary;
    std::vector<Call> calls;
};

// One check-out of the part in a fresh world; `arm` arms the faults once the add-in is in.
template <class Arm>
Outcome CheckOutBracket(Arm arm) {
    World world;
    Outcome outcome;
    EXPECT_TRUE(world.client) << "no vault root";
    if (!world.client) return outcome;
    ActionList actions;
    actions.push_back(RefuseReleasedAction(world.root.path()));
    const HRESULT started = world.Start(actions);
    EXPECT_EQ(S_OK, started) << std::hex << started;
    if (FAILED(started)) return outcome;
    outcome.before = world.Snapshot();
    world.client->Log().Clear();
    arm(world.client->Log());
    {
        dispatchtest::MessageBoxes boxes;
        outcome.event = world.events->CheckOut({world.bracket});
        outcome.boxes = boxes.Boxes();
        outcome.boxSummary = boxes.Summary();
    }
    world.client->Log().ClearFaults();
    outcome.calls = world.client->Log().Calls();
    outcome.after = world.Snapshot();
    return outcome;
}

// A call that hands back an object: a host may answer it with success and no object.
bool HandsBackObject(const std::wstring& call) {
    for (const wchar_t* name :
         {L"IVdxVault5::GetFolderFromPath", L"IVdxVault5::GetFileFromPath", L"IVdxVault5::GetObjectById",
          L"IVdxFile::GetCardEnumerator", L"IVdxVariableMgr::GetVariableByName", L"IVdxVault5::CreateUtility"})
        if (call == name) return true;
    return false;
}

bool IsWrite(const std::wstring& call) {
    return call == L"IVdxFolder::AddFileCopy" || call.rfind(L"IVdxBatchUpdate::", 0) == 0;
}

TEST(BeforeHookFaults, EveryVaultCallOfARefusingActionFailsSafely) {
    AdministratorSetting setting(std::nullopt);
    const Outcome clean = CheckOutBracket([](standin::CallLog&) {});
    ASSERT_TRUE(clean.event.refused) << Narrow(standin::EventSummary(clean.event));
    ASSERT_TRUE(clean.boxes.empty()) << Narrow(clean.boxSummary);
    ASSERT_NE(clean.before.at("archive"), clean.after.at("archive"));
    ASSERT_EQ(L"Check-out refused", clean.after.at("note"));
    ASSERT_EQ(clean.before.at("rest"), clean.after.at("rest"));

    // Every call the clean run made, by name and occurrence.
    struct Row {
        std::wstring name;
        int nth;
    };
    std::vector<Row> rows;
    std::map<std::wstring, int> seen;
    for (const Call& call : clean.calls) rows.push_back({call.name, ++seen[call.name]});
    ASSERT_FALSE(rows.empty());

    for (const Row& row : rows) {
        for (const HRESULT fault : {E_ACCESSDENIED, S_OK}) {
            if (fault == S_OK && !HandsBackObject(row.name)) continue;
            SCOPED_TRACE(Narrow(row.name + L" #" + std::to_wstring(row.nth) +
                                (fault == S_OK ? L" hollow" : L" failing")));
            const Outcome run = CheckOutBracket([&](standin::CallLog& log) { log.Fail(row.name, fault, row.nth); });
            const std::string event = Narrow(standin::EventSummary(run.event));
            // The hook answered with an HRESULT and kept the check-out from happening.
            if (run.event.calls.empty()) {
                ADD_FAILURE() << "no hook called: " << event;
                continue;
            }
            const standin::HookCall& hook = run.event.calls.front();
            EXPECT_TRUE(hook.result == S_OK || FAILED(hook.result)) << std::hex << hook.result;
            EXPECT_TRUE(run.event.refused) << event;
            // A failure that left something undone was told, by the command that met it or by
            // the hook that refused the check-out for it.
            // (The set-card-variables command takes a lookup of the document that hands back no
            // file for a document outside the vault, which it skips without a word.)
            const bool skippedAsOutside = row.name == L"IVdxVault5::GetFileFromPath" && row.nth == 2 && fault == S_OK;
            if (run.after != clean.after && !skippedAsOutside) {
                EXPECT_FALSE(run.boxes.empty()) << "nothing told";
            }
            for (const dispatchtest::MessageBoxRecord& box : run.boxes) {
                EXPECT_EQ(L"Dispatch", box.caption);
                EXPECT_TRUE(box.text.rfind(L"Error copying file", 0) == 0 ||
                            box.text.rfind(L"Action: Action 102", 0) == 0)
                    << Narrow(box.text);
            }
            // Each part the action writes is as before the run or as the clean run left it; the
            // part whose write failed is as before.
            EXPECT_EQ(run.before.at("rest"), run.after.at("rest"));
            for (const char* part : {"archive", "note"}) {
                const std::wstring& now = run.after.at(part);
                EXPECT_TRUE(now == run.before.at(part) || now == clean.after.at(part))
                    << part << ": " << Narrow(now);
            }
            if (IsWrite(row.name)) {
                const char* part = row.name == L"IVdxFolder::AddFileCopy" ? "archive" : "note";
                EXPECT_EQ(run.before.at(part), run.after.at(part)) << part;
            }
        }
    }
}

// A name that is no card variable reads "N/A" as ever: no failure of the vault, so the check-out
// that the action lets pass goes ahead.
TEST(BeforeHookFaults, ANameThatIsNoCardVariableLetsTheCheckOutPass) {
    AdministratorSetting setting(std::nullopt);
    World world;
    ASSERT_TRUE(world.client);
    auto action = RefuseReleasedAction(world.root.path());
    static_cast<CmdJump&>(*action->Commands().front())
        .Set(CmdJump::OperatorNotEqual, L"%NoSuchVariable%", L"Released", L"free", true);
    ActionList actions;
    actions.push_back(std::move(action));
    ASSERT_EQ(S_OK, world.Start(actions));
    dispatchtest::MessageBoxes boxes;
    const EventResult event = world.events->CheckOut({world.bracket});
    EXPECT_TRUE(event.performed && !event.refused) << Narrow(standin::EventSummary(event));
    EXPECT_TRUE(world.client->Model().IsCheckedOut(world.bracket));
    EXPECT_TRUE(boxes.Boxes().empty()) << Narrow(boxes.Summary());
}

}  // namespace
}  // namespace addintest
