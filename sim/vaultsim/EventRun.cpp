/*
 * Runs a scenario against the add-in in this process, either as a list of events or as one opening
 * of its administration. Both entry points build in the same order: client objects, seeded vault,
 * client window, add-in, then the host that calls the add-in's hooks. For events, EventRunner
 * turns each scenario entry into one host operation, and the print functions then report its
 * prompts, hooks, messages, files asked about and resulting file states. Every event works on the
 * same vault model, so each one starts from what the earlier ones left. The call log, the expected
 * answers and the message count are set anew before each event, which ties the report to that
 * event alone.
 */
#include "EventRun.h"

#include <algorithm>
#include <cstdio>

#include "ActionStore.h"
#include "AddIn.h"
#include "AdministrationSteps.h"
#include "ClientWindow.h"
#include "Handles.h"
#include "HostEvents.h"
#include "Output.h"
#include "PromptAnswers.h"
#include "ScenarioText.h"
#include "ScenarioVault.h"
#include "VaultSim.h"

namespace vaultsim {

namespace {

using Kind = ScenarioEvent::Kind;

// The add-in's menu command that opens the administration, and the refresh it asks for when the
// administration closed with OK and saved.
constexpr long kAdministrationCommandId = 100;
constexpr long kRefreshAfterAdministration = 6;

// The label only explains the number printed beside it, so a type without a case still shows up as
// its number with the plain word "hook".
const wchar_t* HookName(long type) {
    switch (type) {
        case standin::kHookMenuCommand:
            return L"menu command";
        case standin::kHookBeforeCheckOut:
            return L"before check-out";
        case standin::kHookAfterCheckOut:
            return L"after check-out";
        case standin::kHookBeforeCheckIn:
            return L"before check-in";
        case standin::kHookAfterCheckIn:
            return L"after check-in";
        case standin::kHookBeforeUndoCheckOut:
            return L"before undo check-out";
        case standin::kHookAfterUndoCheckOut:
            return L"after undo check-out";
        case standin::kHookBeforeStateChange:
            return L"before state change";
        case standin::kHookAfterStateChange:
            return L"after state change";
        case standin::kHookBeforeAdd:
            return L"before add";
        case standin::kHookAfterAdd:
            return L"after add";
        case standin::kHookBeforeAddByPath:
            return L"before add by path";
        case standin::kHookAfterAddByPath:
            return L"after add by path";
        default:
            return L"hook";
    }
}

// What the run needs for each event.
struct EventRunner {
    // These are references to locals of RunEvents, which must outlive the runner. RunEvents fills
    // the struct by position, so a change in the order of these four members has to be made there
    // too.
    const Scenario& scenario;
    Client& client;
    standin::HostEvents& host;
    const std::wstring incomingFolder;  // outside the vault: where an added file comes from

    standin::VaultModel& Model() const { return client.standIn.Model(); }
    // Gives 0 for a path that is no file in the vault; Menu, FilesOf and PrintFile all test for
    // that.
    long FileId(const std::wstring& vaultPath) const {
        return Model().FileIdAt(LocalPath(Model(), vaultPath));
    }
    // An empty path stands for the vault root, so events can name the root without a folder entry.
    long FolderId(const std::wstring& vaultPath) const {
        return vaultPath.empty() ? standin::VaultModel::kRootFolderId
                                 : Model().FolderIdAt(LocalPath(Model(), vaultPath));
    }
    // Unknown paths are not dropped: they stay in the list at their position, so the host gets as
    // many ids as the event has paths and decides itself what to do with a bad one.
    std::vector<long> FileIds(const std::vector<std::wstring>& paths) const {
        std::vector<long> ids;
        for (const std::wstring& path : paths) ids.push_back(FileId(path));
        return ids;
    }

    standin::EventResult Happen(const ScenarioEvent& event);
    standin::EventResult Add(const ScenarioEvent& event);
    standin::EventResult Menu(const ScenarioEvent& event);
    void PrintFile(const std::wstring& vaultPath) const;
    void PrintFilesAskedAbout() const;
    void PrintMessagesSince(std::size_t from) const;
    std::vector<std::wstring> FilesOf(const ScenarioEvent& event) const;
};

// Names become ids only here, when the event's turn comes, so an event can use a file that an
// earlier event added or copied. The switch has no default, which lets a compiler that warns about
// unhandled enumerators point at a new Kind.
standin::EventResult EventRunner::Happen(const ScenarioEvent& event) {
    switch (event.kind) {
        case Kind::CheckOut:
            return host.CheckOut(FileIds(event.paths));
        case Kind::CheckIn:
            return host.CheckIn(FileIds(event.paths), event.comment);
        case Kind::UndoCheckOut:
            return host.UndoCheckOut(FileIds(event.paths));
        case Kind::ChangeState:
            return host.ChangeState(FileIds(event.paths), Model().StateIdByName(event.state));
        case Kind::Add:
            return Add(event);
        case Kind::Copy:
            // Only the first path is copied, and it must exist: paths[0] on an empty list is
            // undefined.
            return host.CopyVaultFile(FileId(event.paths[0]), FolderId(event.folder));
        case Kind::Menu:
            return Menu(event);
    }
    return {};
}

// The file as the person picked it to add: a local file outside the vault.
standin::EventResult EventRunner::Add(const ScenarioEvent& event) {
    const std::wstring localPath = incomingFolder + L"\\" + event.source;
    // CREATE_ALWAYS lets two events add a source of the same name; the second replaces the local
    // file's content. The share mode 0 keeps everyone else out while the handle is open.
    UniqueFileHandle file(CreateFileW(localPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.valid() || !WriteFile(file.get(), event.content.data(),
                                    static_cast<DWORD>(event.content.size()), &written, nullptr)) {
        // A local file that cannot be written becomes the outcome of this event, without hook
        // calls, so PrintOutcome reports it as not done and the run goes on with the next event.
        standin::EventResult failed;
        failed.result = HRESULT_FROM_WIN32(GetLastError());
        return failed;
    }
    // Assigning an empty handle closes the file. This must come before AddFiles, because opening
    // the file again would fail with a sharing violation as long as this exclusive handle exists.
    file = UniqueFileHandle();
    return host.AddFiles({localPath}, FolderId(event.folder));
}

// The menu command that the add-in registered under the event's menu text, or the event's id.
standin::EventResult EventRunner::Menu(const ScenarioEvent& event) {
    // The event's own id is the fallback. The loop does not stop at the first match, so if several
    // commands carry the same menu text the one registered last wins.
    long commandId = event.commandId;
    for (const standin::Registration& registration : client.registrations->Registrations())
        if (!event.menu.empty() && registration.kind == standin::Registration::Kind::Command &&
            SameText(registration.menuText, event.menu))
            commandId = registration.id;
    std::vector<long> fileIds, folderIds;
    // The first path names the current folder: its own folder for a file, itself for a folder.
    long currentFolder = standin::VaultModel::kRootFolderId;
    // The first path is recognised by its address, not its text, so the same path listed again
    // later does not count as first. This needs the loop variable to stay a reference.
    for (const std::wstring& path : event.paths) {
        const bool first = &path == &event.paths.front();
        // What is not a file is taken for a folder. For a first path Projects\Hinge.fhdprt the
        // file's id goes to fileIds and the current folder is that of Projects; for Projects
        // itself, its id goes to folderIds and is the current folder as well.
        if (long file = FileId(path)) {
            fileIds.push_back(file);
            if (first) currentFolder = FolderId(VaultParent(path));
        } else {
            folderIds.push_back(FolderId(path));
            if (first) currentFolder = folderIds.back();
        }
    }
    return host.RunMenuCommand(commandId, fileIds, folderIds, currentFolder);
}

// Asked after the event. Add and Copy name the place where the new file should be: source
// Pin.fhdprt in folder Projects gives Projects\Pin.fhdprt. That path is not checked, so a refused
// add is reported as not in the vault. For the other kinds, paths that are no files, such as a
// menu event's folders, are left out.
std::vector<std::wstring> EventRunner::FilesOf(const ScenarioEvent& event) const {
    if (event.kind == Kind::Add) return {event.folder + L"\\" + event.source};
    if (event.kind == Kind::Copy) return {event.folder + L"\\" + VaultName(event.paths[0])};
    std::vector<std::wstring> files;
    for (const std::wstring& path : event.paths)
        if (FileId(path)) files.push_back(path);
    return files;
}

// "  Projects\Hinge.fhdprt: checked out by Admin, state Work in progress, version 1"
void EventRunner::PrintFile(const std::wstring& vaultPath) const {
    const long id = FileId(vaultPath);
    if (id == 0) {
        Say(L"  %ls: not in the vault\n", vaultPath.c_str());
        return;
    }
    const std::wstring checkedOut = Model().IsCheckedOut(id) ? L"checked out by " + Model().CheckedOutUser(id)
                                                             : std::wstring(L"checked in");
    std::wstring state = Model().WorkflowState(id, 0);
    state = state.empty() ? std::wstring(L"no state") : L"state " + state;
    Say(L"  %ls: %ls, %ls, version %ld\n", vaultPath.c_str(), checkedOut.c_str(), state.c_str(),
        Model().LatestVersion(id));
    // The card values of the latest version that the scenario's variables name.
    for (const ScenarioVariable& variable : scenario.variables) {
        std::optional<_variant_t> value = Model().CardValue(id, Model().LatestVersion(id), variable.name, L"@");
        _variant_t text;
        // A variable the card has no value for, or whose value has no text form, is passed over
        // without a line. The order of the tests matters: bstrVal may be read only after the
        // conversion has succeeded, and a null one must not reach %ls.
        if (!value || FAILED(VariantChangeType(&text, &*value, 0, VT_BSTR)) || !text.bstrVal) continue;
        Say(L"    card %ls = %ls\n", variable.name.c_str(), text.bstrVal);
    }
}

// "  message to Anna: Released: Hinge.fhdprt is released as DWG-0001." for each message the
// event's actions sent, from the first one after `from`.
void EventRunner::PrintMessagesSince(std::size_t from) const {
    // The model keeps the messages of the whole run, so `from` is the count taken before the
    // event: with 3 messages before and 5 after, those at index 3 and 4 are printed.
    const std::vector<standin::VaultMessage> messages = Model().Messages();
    for (std::size_t i = from; i < messages.size(); ++i) {
        std::wstring names;
        // A recipient id that belongs to no user is printed as a number, "user 7", so that a wrong
        // recipient is seen in the report.
        for (long recipient : messages[i].recipientIds) {
            std::optional<standin::VaultUser> user = Model().User(recipient);
            if (!names.empty()) names += L", ";
            names += user ? user->name : L"user " + std::to_wstring(recipient);
        }
        Say(L"  message to %ls: %ls: %ls\n", names.c_str(), messages[i].subject.c_str(),
            messages[i].text.c_str());
    }
}

// The files whose objects the add-in called during the event, in the order it first did: what
// its actions looked at (the stand-in logs each file object's id first).
void EventRunner::PrintFilesAskedAbout() const {
    // Relies on RunEvents having cleared the log before the event; otherwise the files of earlier
    // events would be listed again.
    std::vector<long> ids;
    for (const standin::Call& call : client.standIn.Log().Calls()) {
        if (call.name.rfind(L"IVdxFile::", 0) != 0) continue;
        // Takes the text before the first comma, so "12, 3" gives 12. Without a comma, find
        // returns npos and the whole text is tried; arguments that do not start with a number are
        // ignored.
        std::optional<long> id = Number(call.args.substr(0, call.args.find(L',')));
        if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    if (ids.empty()) return;
    std::wstring names;
    // The closing backslash makes the prefix test stop at a whole folder name, so a sibling folder
    // whose name merely begins like the root's is not cut. It also leaves the shortened name
    // without a leading backslash.
    const std::wstring root = Model().RootPath() + L"\\";
    for (long id : ids) {
        std::optional<standin::VaultFile> file = Model().File(id);
        std::wstring name = file ? file->localPath : L"file " + std::to_wstring(id);
        if (name.rfind(root, 0) == 0) name.erase(0, root.size());
        names += (names.empty() ? L"" : L", ") + name;
    }
    Say(L"  the add-in asked the vault about: %ls\n", names.c_str());
}

// A refusal is tested before the result code, so an event the add-in cancelled reads as refused
// even if its result is a failure too. Hook lines come first in either case, since they show which
// hook cancelled.
void PrintOutcome(const standin::EventResult& result) {
    for (const standin::HookCall& call : result.calls)
        Say(L"  hook %ld (%ls): %ls, cancel %d, refresh %ld\n", call.type, HookName(call.type),
            HresultText(call.result).c_str(), call.cancel, call.refresh);
    if (result.calls.empty()) Say(L"  no hook of the add-in\n");
    if (result.refused) {
        Say(L"  refused by the add-in\n");
    } else if (FAILED(result.result)) {
        Say(L"  not done: %ls\n", HresultText(result.result).c_str());
    } else {
        Say(L"  done\n");
    }
}

// Keeps each prompt on one line of the report. Dropping the carriage return and replacing only the
// line feed turns a Windows line end into one space: "a\r\nb" becomes "a b".
std::wstring OneLine(const std::wstring& text) {
    std::wstring oneLine;
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        oneLine += c == L'\n' ? L' ' : c;
    }
    return oneLine;
}

// "  message box "Dispatch": Checked in for: Correction (answered OK)", "  choice "Why?":
// Correction", "  text "Name?": typed "Pin"", "  wait "Waiting for ...": Cancel"; an answer
// that is not the scenario's says so.
void PrintPrompt(const SeenPrompt& prompt) {
    const std::wstring text = OneLine(prompt.text);
    // Added to the choice and text lines only; the wait line has its own wording for this case,
    // and the message box line shows just the button.
    const wchar_t* unanswered = prompt.scenarioAnswer ? L"" : L" (no answer in the scenario)";
    switch (prompt.kind) {
        case SeenPrompt::Kind::MessageBox:
            Say(L"  message box \"%ls\": %ls (answered %ls)\n", prompt.caption.c_str(), text.c_str(),
                prompt.answer.c_str());
            break;
        case SeenPrompt::Kind::Choice:
            Say(L"  choice \"%ls\": %ls%ls\n", text.c_str(), prompt.answer.c_str(), unanswered);
            break;
        case SeenPrompt::Kind::Text:
            Say(L"  text \"%ls\": typed \"%ls\"%ls\n", text.c_str(), prompt.answer.c_str(), unanswered);
            break;
        case SeenPrompt::Kind::Wait:
            Say(L"  wait \"%ls\": %ls\n", text.c_str(),
                prompt.scenarioAnswer ? L"Cancel" : L"ended (no answer in the scenario)");
            break;
    }
}

// Each step needs the one before it, so the first failure skips the rest and its code is returned.
// The add-in may already be set when Describe fails; the caller's ComPtr releases it then.
// Describe gets the client because the events later look up commands and hooks in its
// registrations.
int CreateDispatchAddIn(const Options& options, const std::wstring& dll, Client& client, IVdxAddIn5** addIn) {
    int result = RegisterDll(dll);
    CLSID clsid{};
    if (result == kSucceeded) result = FindClass(options, &clsid);
    if (result == kSucceeded) result = CreateAddIn(options, clsid, addIn);
    if (result == kSucceeded) result = Describe(*addIn, client);
    return result;
}

// The objects are created first because seeding writes into the model that belongs to them. Either
// failure counts as a failed setup, with no add-in loaded yet.
int SeedScenarioVault(const Scenario& scenario, Client& client) {
    HRESULT hr = client.Create();
    if (FAILED(hr))
        return Fail(kSetupFailed, L"cannot create the vault objects: %ls", HresultText(hr).c_str());
    std::wstring problem;
    if (!SeedVault(scenario, client.standIn.Model(), &problem))
        return Fail(kSetupFailed, L"cannot seed the vault: %ls", problem.c_str());
    return kSucceeded;
}

// Reads the thread's last error, so it must be called right after the window turned out to be
// missing, before another API call can replace the code.
int WindowMissing() {
    return Fail(kSetupFailed, L"cannot create the client's window: %ls",
                HresultText(HRESULT_FROM_WIN32(GetLastError())).c_str());
}

// "Stored actions: 2", then "  102 Refuse check-out of released files" for each, as the add-in
// finds them in the vault dictionary.
void PrintStoredActions(IVdxVault5* vault) {
    // The list is declared before the store that works on it, so it is destroyed after it. A
    // dictionary that cannot be read gives a line in the report and does not change the run's
    // result.
    ActionList actions;
    ActionStore store(actions);
    if (!store.LoadActions(vault)) {
        Say(L"Stored actions: cannot be read\n");
        return;
    }
    Say(L"Stored actions: %lu\n", static_cast<unsigned long>(actions.size()));
    for (const std::unique_ptr<Action>& action : actions)
        Say(L"  %d %ls\n", action->GetId(), static_cast<const wchar_t*>(action->GetName()));
}

}  // namespace

int RunEvents(const Options& options, const Scenario& scenario, const std::wstring& dll,
              const std::wstring& vaultRoot) {
    // Declared first so that it is destroyed last: host, add-in, answers and window all go before
    // the vault objects that they may still use.
    Client client(vaultRoot);
    int result = SeedScenarioVault(scenario, client);
    if (result != kSucceeded) return result;
    // The incoming folder lies beside the vault root: C:\Run\Vault gives C:\Run\Incoming. The root
    // must be passed without a trailing backslash, or the folder would end up inside the vault.
    const std::wstring incoming = vaultRoot.substr(0, vaultRoot.find_last_of(L'\\')) + L"\\Incoming";
    // An existing folder makes this fail as well, so each run needs a fresh parent folder.
    if (!CreateDirectoryW(incoming.c_str(), nullptr))
        return Fail(kSetupFailed, L"cannot create the folder %ls", incoming.c_str());
    ClientWindow window;
    if (!window.Handle()) return WindowMissing();
    // Set up before the add-in is created, so the watch is already in place when the add-in's code
    // first runs.
    PromptAnswers answers(PrintPrompt);
    if (!answers.Active()) return Fail(kSetupFailed, L"cannot watch for message boxes");

    ComPtr<IVdxAddIn5> addIn;
    result = CreateDispatchAddIn(options, dll, client, &addIn);
    if (result != kSucceeded) return result;
    standin::HostEvents host(client.standIn, addIn, client.registrations, window.RecordValue());
    EventRunner runner{scenario, client, host, incoming};
    for (std::size_t i = 0; i < scenario.events.size(); ++i) {
        const ScenarioEvent& event = scenario.events[i];
        Say(L"Event %lu (line %d): %ls\n", static_cast<unsigned long>(i + 1), event.line, event.text.c_str());
        // Flushed before the add-in gets control, so the heading is out even if the event hangs or
        // ends the process.
        fflush(stdout);
        client.standIn.Log().Clear();
        answers.Expect(event.answers);
        // Taken before Happen, since the model offers no mark of which event sent a message other
        // than its position.
        const std::size_t messagesBefore = client.standIn.Model().Messages().size();
        const standin::EventResult outcome = runner.Happen(event);
        // Must be read before the next round hands over new answers with Expect.
        for (const ScenarioAnswer& answer : answers.Left())
            Say(L"  answer not used: %ls\n", answer.line.c_str());
        PrintOutcome(outcome);
        runner.PrintMessagesSince(messagesBefore);
        runner.PrintFilesAskedAbout();
        for (const std::wstring& file : runner.FilesOf(event)) runner.PrintFile(file);
    }
    return kSucceeded;
}

// Sets up like RunEvents but without an incoming folder and without PromptAnswers, so nothing
// answers message boxes on the person's behalf.
int RunAdministration(const Options& options, const Scenario& scenario, const std::wstring& dll,
                      const std::wstring& vaultRoot) {
    Client client(vaultRoot);
    int result = SeedScenarioVault(scenario, client);
    if (result != kSucceeded) return result;
    // The vault's administrative rights let the logged-in user in, whoever the add-in's
    // configured administrator is.
    client.standIn.Model().SetAdministrator(standin::VaultModel::kLoggedInUserId, true);
    ClientWindow window;
    if (!window.Handle()) return WindowMissing();
    window.Show();

    ComPtr<IVdxAddIn5> addIn;
    result = CreateDispatchAddIn(options, dll, client, &addIn);
    if (result != kSucceeded) return result;
    Say(L"Administration: open\n");
    fflush(stdout);
    // Each line is flushed at once because the steps run while the dialog is open, and the person
    // should see them as they happen.
    AdministrationSteps steps(scenario.administrate, [](const std::wstring& line) {
        Say(L"%ls\n", line.c_str());
        fflush(stdout);
    });
    // Without steps the watch is not needed, so its absence is an error only if the scenario has
    // some.
    if (!scenario.administrate.empty() && !steps.Active()) return Fail(kSetupFailed, L"cannot watch for dialogs");
    standin::HostEvents host(client.standIn, addIn, client.registrations, window.RecordValue());
    const standin::EventResult outcome =
        host.RunMenuCommand(kAdministrationCommandId, {}, {}, standin::VaultModel::kRootFolderId);
    // Null when the menu hook was never reached; only then does the outcome's own result tell the
    // reason. Otherwise the hook's result counts.
    const standin::HookCall* call = outcome.CallOf(standin::kHookMenuCommand);
    if (!call) {
        Say(L"Administration: the add-in was not called: %ls\n", HresultText(outcome.result).c_str());
    } else if (FAILED(call->result)) {
        Say(L"Administration: %ls\n", HresultText(call->result).c_str());
    } else {
        // Every refresh value other than 6 reads as "without OK", and the value itself is printed
        // so the two can be compared.
        Say(L"Administration: closed %ls (refresh %ld)\n",
            call->refresh == kRefreshAfterAdministration ? L"with OK" : L"without OK", call->refresh);
    }
    // Printed whatever the hook answered, since the dictionary shows what was really saved.
    PrintStoredActions(client.vault);
    return kSucceeded;
}

}  // namespace vaultsim
