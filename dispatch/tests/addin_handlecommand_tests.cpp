// HandleCommand as the vault client calls it: menu commands on files and folders, every vault
// event hook before and after, the administration command, and the calls it refuses.
#include <gtest/gtest.h>

#include <functional>

#include "MessageBoxes.h"
#include "addin_fixture.h"

namespace addintest {
namespace {

using dispatchtest::MessageBoxes;
using standin::VaultModel;

constexpr long kStateId = 7;

class HandleCommand : public AddInTestWithFiles {
  protected:
    // A file item carries the file in the first id, zero in the second and its folder in the
    // third. A folder item, as in the folder test below, carries the folder in the second id
    // instead.
    Item MenuFile(long fileId) { return {fileId, 0, Model().File(fileId)->folderId, FilePath(fileId)}; }

    // The element of one file as the client hands it to the hook.
    Item HookFile(long type, long fileId) {
        // The position of the ids depends on the event. Add hooks put the folder first and the
        // file second; add-by-path hooks have no file id at all, only the path in both texts; lock
        // and state hooks put the file first and the folder second. A new hook type that falls
        // into the default branch gets the lock layout.
        const long folderId = Model().File(fileId)->folderId;
        const std::wstring path = FilePath(fileId);
        switch (type) {
            case HookBeforeAdd:
            case HookAfterAdd:
                return {folderId, fileId, 0, path};
            case HookBeforeAddByPath:
            case HookAfterAddByPath:
                return {folderId, 0, 0, path, path};
            default:
                return {fileId, folderId, 0, path, L"", kStateId};
        }
    }

    // Builds what ProbeText expands to, without the "probe:" prefix that Probes strips. For tag
    // "co-before", Bracket.prt and the folder Parts this is "co-before:Bracket.prt:" followed by
    // the path of Parts.
    std::wstring Seen(const wchar_t* tag, const wchar_t* name, long folderId) {
        return std::wstring(tag) + L":" + name + L":" + FolderPath(folderId);
    }

    // Counts from the last Log().Clear(). The refusal test expects zero without clearing after
    // Seed, so it relies on Seed leaving no SetText call in the log.
    size_t DictionaryWrites() { return Log().CallsTo(L"IVdxDictionary::SetText").size(); }

};

// An action for one vault event that probes what it saw and cancels unless the file is Keep.prt.
std::unique_ptr<Action> HookAction(int id, const wchar_t* tag, unsigned activation) {
    // The probe comes before the cancel commands, so it is logged whichever way their jump goes.
    // With Bracket.prt the jump is not taken and the cancel command runs; with Keep.prt the run
    // jumps to the label "end" and skips it.
    auto action = NewAction(id, activation);
    AddProbe(*action, ProbeText(tag));
    AddCancelUnlessKeep(*action);
    return action;
}

// Check-out, check-in and undo share one activation flag. Only lockKind and lockAfter tell the six
// lock events apart, so both must be set for an action to answer the intended one.
std::unique_ptr<Action> LockAction(int id, const wchar_t* tag, int kind, bool after) {
    auto action = HookAction(id, tag, Action::ActivationCheckOut);
    action->lockKind = kind;
    action->lockAfter = after;
    return action;
}

// The state id has to equal the one HookFile writes into its items; otherwise the action would
// belong to another state than the event.
std::unique_ptr<Action> StateAction(int id, const wchar_t* tag, bool after) {
    auto action = HookAction(id, tag, Action::ActivationStateChange);
    action->stateId = kStateId;
    action->stateAfter = after;
    return action;
}

// There is no separate kind for adding by path: one such action answers both HookBeforeAdd and
// HookBeforeAddByPath, or both of the after hooks.
std::unique_ptr<Action> AddAction(int id, const wchar_t* tag, bool after) {
    auto action = HookAction(id, tag, Action::ActivationAdd);
    action->addAfter = after;
    return action;
}

// Two of the three actions share id 102, so a single menu command has to run both A and C and
// leave B alone.
TEST_F(HandleCommand, MenuCommandRunsEveryActionOfItsIdOnTheSelectedFiles) {
    Seed(MenuAction(102, L"A"), MenuAction(103, L"B"), MenuAction(102, L"C"));
    VdxCmd record{};
    HRESULT hr = Handle(HookMenuCommand, {MenuFile(bracket_), MenuFile(plate_)}, 102, parts_, &record);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // An action finishes all its files before the next one starts, in stored order: A on Bracket
    // and Plate, then C on Bracket and Plate.
    const std::vector<std::wstring> expected = {L"A:" + FilePath(bracket_), L"A:" + FilePath(plate_),
                                                L"C:" + FilePath(bracket_), L"C:" + FilePath(plate_)};
    EXPECT_EQ(expected, Probes()) << Joined(Probes());
    EXPECT_EQ(0, record.cancel);
    EXPECT_EQ(-1, record.refresh) << "no action asked for a refresh";

    // Loaded once: the next command does not read the list again.
    EXPECT_EQ(1u, ListReads());
    // The log is not cleared here, so the four earlier probes are still in it and the new one is
    // read from the back.
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {MenuFile(plate_)}, 103, parts_));
    EXPECT_EQ(1u, ListReads());
    EXPECT_EQ(L"B:" + FilePath(plate_), Probes().back());
}

TEST_F(HandleCommand, MenuCommandOnAFolderRunsOnEveryFileBelowIt) {
    const long sub = Model().AddFolder(parts_, L"Sub");
    const long deep = Model().AddFolder(sub, L"Deep");
    const long bolt = Model().AddFile(sub, L"Bolt.prt");
    const long nut = Model().AddFile(deep, L"Nut.prt");
    const long washer = Model().AddFile(parts_, L"Washer.prt");
    ASSERT_TRUE(sub && deep && bolt && nut && washer);
    Seed(MenuAction(102, L"A"));

    VdxCmd record{};
    // The folder goes in the second id. No file ids are handed over, so the add-in has to find the
    // files itself.
    HRESULT hr = Handle(HookMenuCommand, {{1, parts_, 0, FolderPath(parts_)}}, 102, parts_, &record);
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    // The folder's own files first, then its subfolders', depth first.
    const std::vector<std::wstring> expected = {L"A:" + FilePath(bracket_), L"A:" + FilePath(keep_),
                                                L"A:" + FilePath(washer), L"A:" + FilePath(bolt),
                                                L"A:" + FilePath(nut)};
    EXPECT_EQ(expected, Probes()) << Joined(Probes());
    EXPECT_EQ(0, record.cancel);
}

// An id without an action is not an error: the call succeeds and still writes cancel as 0, but
// leaves refresh alone.
TEST_F(HandleCommand, MenuCommandOfNoActionDoesNothing) {
    Seed(MenuAction(102, L"A"));
    VdxCmd record{};
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {MenuFile(bracket_)}, 150, parts_, &record));
    EXPECT_TRUE(Probes().empty()) << Joined(Probes());
    EXPECT_EQ(0, record.cancel);
    EXPECT_EQ(-1, record.refresh);
}

// Ten actions are stored together and twelve events are raised, one at a time. Expecting exactly
// one probe per event shows both that the right action ran and that the other nine did not.
TEST_F(HandleCommand, EveryHookRunsItsActionsAndBeforeHooksCancel) {
    Seed(LockAction(102, L"co-before", Action::LockKindCheckOut, false),
         LockAction(103, L"co-after", Action::LockKindCheckOut, true),
         LockAction(104, L"ci-before", Action::LockKindCheckIn, false),
         LockAction(105, L"ci-after", Action::LockKindCheckIn, true),
         LockAction(106, L"undo-before", Action::LockKindUndoCheckOut, false),
         LockAction(107, L"undo-after", Action::LockKindUndoCheckOut, true),
         StateAction(108, L"state-before", false), StateAction(109, L"state-after", true),
         AddAction(110, L"add-before", false), AddAction(111, L"add-after", true));
    // Each action runs its cancel command on Bracket.prt, after hooks included. Only the before
    // hooks pass this on as 1; an after hook reports 0, since its event has already happened.
    const struct {
        long type;
        const wchar_t* tag;
        short cancel;
    } cases[] = {
        {HookBeforeCheckOut, L"co-before", 1},       {HookAfterCheckOut, L"co-after", 0},
        {HookBeforeCheckIn, L"ci-before", 1},        {HookAfterCheckIn, L"ci-after", 0},
        {HookBeforeUndoCheckOut, L"undo-before", 1}, {HookAfterUndoCheckOut, L"undo-after", 0},
        {HookBeforeStateChange, L"state-before", 1}, {HookAfterStateChange, L"state-after", 0},
        {HookBeforeAdd, L"add-before", 1},           {HookAfterAdd, L"add-after", 0},
        {HookBeforeAddByPath, L"add-before", 1},     {HookAfterAddByPath, L"add-after", 0},
    };
    for (const auto& c : cases) {
        // Without this, Probes would also return what the earlier events saw.
        Log().Clear();
        VdxCmd record{};
        // The command's folder is the root: hooks take the current folder from the items.
        HRESULT hr = Handle(c.type, {HookFile(c.type, bracket_)}, 0, VaultModel::kRootFolderId, &record);
        EXPECT_EQ(S_OK, hr) << "hook " << c.type << ": " << std::hex << hr;
        EXPECT_EQ(std::vector<std::wstring>{Seen(c.tag, L"Bracket.prt", parts_)}, Probes())
            << "hook " << c.type << ": " << Joined(Probes());
        EXPECT_EQ(c.cancel, record.cancel) << "hook " << c.type;
    }
}

// The counterpart of the test above: Keep.prt takes the jump past the cancel command. The 0 in the
// record is written by the add-in, as the field started at -1.
TEST_F(HandleCommand, BeforeHookOnAFileItKeepsDoesNotCancel) {
    Seed(LockAction(102, L"co-before", Action::LockKindCheckOut, false));
    VdxCmd record{};
    ASSERT_EQ(S_OK, Handle(HookBeforeCheckOut, {HookFile(HookBeforeCheckOut, keep_)}, 0, 0, &record));
    EXPECT_EQ(std::vector<std::wstring>{Seen(L"co-before", L"Keep.prt", parts_)}, Probes())
        << Joined(Probes());
    EXPECT_EQ(0, record.cancel);
}

// Bracket.prt lies in Parts and Plate.prt in Other. The single probe shows that the action runs
// once for the whole event, with the first item as its selected file but the folder of the last
// item as its current folder.
TEST_F(HandleCommand, LockHookTakesTheCurrentFolderFromTheLastItem) {
    Seed(LockAction(102, L"co-after", Action::LockKindCheckOut, true));
    ASSERT_EQ(S_OK, Handle(HookAfterCheckOut,
                           {HookFile(HookAfterCheckOut, bracket_), HookFile(HookAfterCheckOut, plate_)}));
    EXPECT_EQ(std::vector<std::wstring>{Seen(L"co-after", L"Bracket.prt", other_)}, Probes())
        << Joined(Probes());
}

// With an empty array there is no item to take the folder from. The hooks then succeed, run no
// action and do not try a folder lookup, yet still write cancel as 0.
TEST_F(HandleCommand, LockAndAddHooksWithoutItemsDoNothing) {
    Seed(LockAction(102, L"co-before", Action::LockKindCheckOut, false), AddAction(103, L"add-after", true));
    for (long type : {HookBeforeCheckOut, HookAfterAdd, HookAfterAddByPath}) {
        Log().Clear();
        VdxCmd record{};
        EXPECT_EQ(S_OK, Handle(type, {}, 0, 0, &record)) << "hook " << type;
        EXPECT_TRUE(Probes().empty()) << "hook " << type << ": " << Joined(Probes());
        EXPECT_TRUE(Log().CallsTo(L"IVdxVault5::GetFolderFromPath").empty()) << "hook " << type;
        EXPECT_EQ(0, record.cancel) << "hook " << type;
    }
}

// These items have no file id, so the add-in must find the file by its path before it can run
// anything. A failure there is returned to the caller as it came, and the record stays untouched,
// unlike the empty item list, which writes cancel as 0.
TEST_F(HandleCommand, AddByPathWhoseFileCannotBeFoundRunsNothing) {
    Seed(AddAction(102, L"add-before", false));
    const std::wstring outside = L"C:\\Elsewhere\\Bracket.prt";
    const struct {
        const char* label;
        const wchar_t* faultedCall;
        HRESULT fault;
        std::wstring path;
        HRESULT expected;
    } cases[] = {
        {"a path outside the vault", nullptr, S_OK, outside, E_INVALIDARG},
        {"the lookup fails", L"IVdxVault5::GetFileFromPath", E_ACCESSDENIED, FilePath(bracket_),
         E_ACCESSDENIED},
        {"the id cannot be read", L"IVdxFile::GetId", E_UNEXPECTED, FilePath(bracket_), E_UNEXPECTED},
    };
    for (const auto& c : cases) {
        Log().Clear();
        // An injected fault stays until it is cleared, so the lookup fault of one case would hide
        // the id fault of the next.
        Log().ClearFaults();
        if (c.faultedCall) Log().Fail(c.faultedCall, c.fault);
        VdxCmd record{};
        HRESULT hr = Handle(HookBeforeAddByPath, {{parts_, 0, 0, c.path, c.path}}, 0, 0, &record);
        EXPECT_EQ(c.expected, hr) << c.label << ": " << std::hex << hr;
        EXPECT_TRUE(Probes().empty()) << c.label << ": " << Joined(Probes());
        EXPECT_EQ(-1, record.cancel) << c.label << ": the cancel field was written";
    }
}

// Both pointers are checked before the record is written, and the vault is checked before any
// action runs.
TEST_F(HandleCommand, RefusesNullPointersAndAMissingVault) {
    VdxCmd record = NewRecord(HookMenuCommand, 102);
    EXPECT_EQ(E_POINTER, addIn_->HandleCommand(&record, nullptr));
    EXPECT_EQ(-1, record.cancel);
    // The address is valid while the array itself is null, so in the calls below the null record
    // or the bad vault is what gets refused.
    SAFEARRAY* none = nullptr;
    EXPECT_EQ(E_POINTER, addIn_->HandleCommand(nullptr, &none));

    // A vault that is no vault, and none at all.
    for (IUnknown* notAVault :
         {static_cast<IUnknown*>(cmdMgr_.GetInterfacePtr()), static_cast<IUnknown*>(nullptr)}) {
        // A new recorder for each pass keeps the count at one box per call. It also answers the
        // box, which would otherwise wait for a user.
        MessageBoxes boxes;
        ASSERT_TRUE(boxes.Installed());
        VdxCmd cmd = NewRecord(HookMenuCommand, 102);
        cmd.vault = notAVault;
        EXPECT_EQ(E_FAIL, addIn_->HandleCommand(&cmd, &none));
        ASSERT_EQ(1u, boxes.Boxes().size()) << Narrow(boxes.Summary());
        EXPECT_EQ(L"Dispatch", boxes.Boxes()[0].caption);
        EXPECT_EQ(L"The command failed because this Add-In could not find the vault", boxes.Boxes()[0].text);
    }
}

// The refusal is a handled outcome, so the call returns S_OK and the user learns of it from the
// box. Nothing is saved and no refresh is asked for.
TEST_F(HandleCommand, AdministrationIsRefusedToOtherUsers) {
    AdministratorSetting setting(std::nullopt);  // "Chief"; the logged-in user is "Admin"
    Seed(MenuAction(102, L"A"));
    MessageBoxes boxes;
    VdxCmd record{};
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {}, kAdministrationCommandId, parts_, &record));
    ASSERT_EQ(1u, boxes.Boxes().size()) << Narrow(boxes.Summary());
    EXPECT_EQ(L"Dispatch", boxes.Boxes()[0].caption);
    EXPECT_EQ(L"You are not allowed to administer the actions of this vault.", boxes.Boxes()[0].text);
    EXPECT_EQ(0u, DictionaryWrites());
    EXPECT_EQ(-1, record.refresh);
}

// Either condition is enough on its own. The first case has the matching name without the right;
// the second has the right while the configured name is someone else's.
TEST_F(HandleCommand, AdministrationStartsFromAFreshLoadForThoseWhoMayAdminister) {
    const struct {
        const char* label;
        std::optional<std::wstring> administrator;
        bool vaultRight;
    } cases[] = {
        {"the configured administrator", L"Admin", false},
        {"a user with the vault's administrative right", std::nullopt, true},
    };
    Seed(MenuAction(102, L"A"));
    for (const auto& c : cases) {
        // A new add-in object has no list loaded yet. Together with the cleared log, this makes
        // the menu command below count as exactly one read in both passes.
        ASSERT_EQ(S_OK, CreateAddIn());
        Log().Clear();
        AdministratorSetting setting(c.administrator);
        ASSERT_TRUE(Model().SetAdministrator(VaultModel::kLoggedInUserId, c.vaultRight));
        // Loads the list on purpose. Only then does a second read show that the administration
        // does not reuse what is already in memory.
        ASSERT_EQ(S_OK, Handle(HookMenuCommand, {MenuFile(bracket_)}, 102, parts_));
        ASSERT_EQ(1u, ListReads()) << c.label;

        MessageBoxes boxes;
        VdxCmd record{};
        ASSERT_EQ(S_OK, Handle(HookMenuCommand, {}, kAdministrationCommandId, parts_, &record)) << c.label;
        EXPECT_EQ(2u, ListReads()) << c.label << ": the administration loads afresh";
        ASSERT_EQ(1u, boxes.Boxes().size()) << c.label << ": " << Narrow(boxes.Summary());
        EXPECT_EQ(L"Administrate actions", boxes.Boxes()[0].caption) << c.label;
        // The recorder answers the dialog with OK: the list is saved and a refresh asked for.
        EXPECT_LT(0u, DictionaryWrites()) << c.label;
        EXPECT_EQ(6, record.refresh) << c.label;
    }
}

// A window whose posted message runs a test's code inside the next modal loop of the thread.
class PostedCall {
  public:
    // The class stays registered for the life of the process, so a second PostedCall fails to
    // register it again and creates its window from the first registration. HWND_MESSAGE makes a
    // window that is never shown and only receives messages.
    explicit PostedCall(std::function<void()> call) : call_(std::move(call)) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &PostedCall::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"AddInTestPostedCall";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        // Set only after creation, so messages sent while the window is being created find a null
        // pointer and go to DefWindowProcW. The window keeps the address of this object, which is
        // why the object cannot be copied.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PostedCall() { DestroyWindow(window_); }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    // Returns at once; the call runs when the thread next dispatches messages, which in these
    // tests happens while a box or dialog is open. False means that the window was not created or
    // the message was not queued.
    bool Post() { return window_ && PostMessageW(window_, WM_APP, 0, 0); }
    bool ran = false;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<PostedCall*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_APP && self) {
            // Set before the call, so it tells that the call was started, even if an ASSERT inside
            // it gives up early.
            self->ran = true;
            self->call_();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void()> call_;
    HWND window_ = nullptr;
};

// Another client saves while the administration is open; its OK merges that client's new action
// into what it saves instead of writing over it.
TEST_F(HandleCommand, AdministrationMergesWhatAnotherClientSavedMeanwhile) {
    AdministratorSetting setting(L"Admin");
    Seed(MenuAction(102, L"A"));
    // Reads the list back through a store of its own, so it shows what is in the vault and not
    // what the add-in holds in memory. One action gives "102:Action 102".
    auto storedList = [&] {
        ActionList stored;
        ActionStore reader(stored);
        std::wstring names;
        if (!reader.LoadActions(vault_)) return std::wstring(L"(unreadable)");
        for (const auto& action : stored)
            names += (names.empty() ? L"" : L" ") + std::to_wstring(action->GetId()) + L":" +
                     action->GetName().GetString();
        return names;
    };
    // An ASSERT in here leaves only the lambda, and the test itself goes on to compare the stored
    // list.
    PostedCall otherClient([&] {
        ActionList theirs;
        ActionStore store(theirs);
        ASSERT_TRUE(store.LoadActions(vault_));
        // The new action takes id 103 and is named "Action 103" after it. The name survives the
        // merge while the id becomes 104, which is how the expected text below tells the adopted
        // action apart.
        theirs.push_back(NewAction(++store.nextId, Action::ActivationMenuCommand, L"Tools\\Theirs"));
        theirs.back()->modified = true;
        ASSERT_TRUE(store.SaveActions(vault_, nullptr));
    });
    // The other client's save runs inside the dialog's loop, before the recorder's OK.
    MessageBoxes boxes;
    // Has to be posted before Handle, which does not return until the dialog is closed.
    ASSERT_TRUE(otherClient.Post());
    VdxCmd record{};
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {}, kAdministrationCommandId, parts_, &record));
    ASSERT_TRUE(otherClient.ran) << "the other client did not save during the administration";
    ASSERT_EQ(1u, boxes.Boxes().size()) << Narrow(boxes.Summary());
    EXPECT_EQ(L"Administrate actions", boxes.Boxes()[0].caption);
    // The adopted action gets a new id past every id either list holds.
    EXPECT_EQ(L"102:Action 102 104:Action 103", storedList());
    // Two saves reached the dictionary, the other client's and then the administration's, and the
    // revision stands at 2.
    EXPECT_EQ(L"2", Model().DictionaryText(kActionDictionaryName, kDictKeyRevision).value_or(L"(none)"));
    EXPECT_EQ(6, record.refresh);
}

TEST_F(HandleCommand, ACallWhileOneIsRunningReturnsAtOnce) {
    AdministratorSetting setting(std::nullopt);
    Seed(MenuAction(102, L"A"));
    // Starts with a value the add-in is not expected to return, so S_OK below must come from the
    // nested call.
    HRESULT nested = E_PENDING;
    VdxCmd nestedRecord = NewRecord(HookMenuCommand, kAdministrationCommandId);
    PostedCall call([&] {
        // A valid, empty array, so the early return cannot be put down to a null argument. The
        // command is the administration one: were it carried out, it would show a second box.
        SafeArray<CmdDataItem> items(ULONG{0});
        SAFEARRAY* handed = items.Get();
        nested = addIn_->HandleCommand(&nestedRecord, &handed);
    });
    // The refusal's message box runs the posted call while the first command waits on it.
    MessageBoxes boxes;
    ASSERT_TRUE(call.Post());
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {}, kAdministrationCommandId));
    ASSERT_TRUE(call.ran) << "the posted call did not run during the command";
    EXPECT_EQ(S_OK, nested) << std::hex << nested;
    EXPECT_EQ(-1, nestedRecord.cancel) << "the nested call wrote its record";
    EXPECT_EQ(1u, boxes.Boxes().size()) << "the nested call showed a box: " << Narrow(boxes.Summary());

    // Once the first call is over, the add-in takes commands again.
    ASSERT_EQ(S_OK, Handle(HookMenuCommand, {MenuFile(bracket_)}, 102, parts_));
    EXPECT_EQ(std::vector<std::wstring>{L"A:" + FilePath(bracket_)}, Probes()) << Joined(Probes());
}

}  // namespace
}  // namespace addintest
