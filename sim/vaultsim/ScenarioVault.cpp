/*
 * Fills the vault model from a scenario, and turns a task's name, values and selection into the
 * task state and item array that the hooks receive. SeedVault must come first, because BuildItems
 * looks its entries up in the seeded model. Within SeedVault the order matters too, since later
 * steps find earlier objects by path or name. Scenario paths are relative to the vault root, and
 * LocalPath makes them the full paths by which the model is searched. Seeding stops at the first
 * refusal and leaves its text in *error.
 */
#include "ScenarioVault.h"

#include <algorithm>
#include <map>

#include "DispatchActions.h"
#include "VdxRecords.h"
#include "vdx.h"

namespace vaultsim {

namespace {

// An empty path stands for the root folder, so a file or folder without a parent in its path lands
// there.
long FolderIdOf(const standin::VaultModel& model, const std::wstring& vaultPath) {
    return vaultPath.empty() ? standin::VaultModel::kRootFolderId
                             : model.FolderIdAt(LocalPath(model, vaultPath));
}

// The file's folder must be in the model already, since its id is looked up here. The id that
// AddFile returns ties the revisions, states and card values to the file; 0 means it was refused.
bool SeedFile(const ScenarioFile& file, standin::VaultModel& model, std::wstring* error) {
    const long folderId = FolderIdOf(model, VaultParent(file.vaultPath));
    const long fileId = model.AddFile(folderId, VaultName(file.vaultPath), file.versions, file.content);
    if (fileId == 0) {
        *error = L"the vault refused the file " + file.vaultPath;
        return false;
    }
    for (const auto& [version, revision] : file.revisions) model.SetRevision(fileId, version, revision);
    for (const auto& [version, state] : file.states) model.SetWorkflowState(fileId, version, state);
    // Written after the states given per version, and with 0 in place of a version number, as are
    // the card values below.
    if (!file.workflowState.empty()) model.SetWorkflowState(fileId, 0, file.workflowState);
    for (const ScenarioCardValue& card : file.cards)
        model.SetCardValue(fileId, 0, card.variable, card.configuration, card.value);
    return true;
}

// Runs as a second pass over the files, because a file may refer to one listed after it: if the
// first refers to the third, the third has no id until all are added.
void SeedReferences(const ScenarioFile& file, standin::VaultModel& model) {
    if (file.references.empty()) return;
    std::vector<long> ids;
    for (const std::wstring& reference : file.references)
        ids.push_back(model.FileIdAt(LocalPath(model, reference)));
    model.SetReferences(model.FileIdAt(LocalPath(model, file.vaultPath)), 0, ids);
}

// Compares each key itself because the map's own lookup minds case: a transition naming "released"
// must find the state "Released". Answers 0 for a name that is not there.
long StateIdIn(const std::map<std::wstring, long>& stateIds, const std::wstring& name) {
    for (const auto& [state, id] : stateIds)
        if (_wcsicmp(state.c_str(), name.c_str()) == 0) return id;
    return 0;
}

// The scenario's states are unique within a workflow, case ignored, as the vault's are.
bool SeedWorkflow(const ScenarioWorkflow& workflow, standin::VaultModel& model) {
    const long workflowId = model.AddWorkflow(workflow.name);
    if (workflowId == 0) return false;
    std::map<std::wstring, long> stateIds;
    // All states get their ids before any transition is added, as a transition may lead to a state
    // listed later.
    for (const std::wstring& state : workflow.states) {
        const long stateId = model.AddState(workflowId, state);
        if (stateId == 0) return false;
        stateIds[state] = stateId;
    }
    for (const auto& [from, to] : workflow.transitions)
        if (!model.AddTransition(StateIdIn(stateIds, from), StateIdIn(stateIds, to))) return false;
    return true;
}

// Before the files, so that their states are the workflows' states.
bool SeedWorkflows(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    for (const ScenarioWorkflow& workflow : scenario.workflows) {
        if (!SeedWorkflow(workflow, model)) {
            *error = L"the vault refused the workflow " + workflow.name;
            return false;
        }
    }
    return true;
}

// Users are added in a pass of their own, so that their ids exist when the groups are put
// together. With user A in groups X and Y and user B in x, the groups become X with A and B, and Y
// with A; the first spelling met is kept.
bool SeedUsersAndSerials(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    for (const ScenarioUser& user : scenario.users) {
        const long userId = model.AddUser(user.name);
        if (userId == 0 || !model.SetAdministrator(userId, user.administrator)) {
            *error = L"the vault refused the user " + user.name;
            return false;
        }
    }
    // A group is made with every user that names it, in the order the users are given.
    std::vector<std::pair<std::wstring, std::vector<long>>> groups;
    for (const ScenarioUser& user : scenario.users) {
        for (const std::wstring& group : user.groups) {
            auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& entry) { return _wcsicmp(entry.first.c_str(), group.c_str()) == 0; });
            // Inserting may move the vector's storage, so found is taken anew from insert and then
            // points at the new group.
            if (found == groups.end()) found = groups.insert(groups.end(), {group, {}});
            found->second.push_back(model.UserIdByName(user.name));
        }
    }
    // AddGroup takes the whole member list at once, which is why the groups are gathered before
    // this loop.
    for (const auto& [group, members] : groups) {
        if (model.AddGroup(group, members) == 0) {
            *error = L"the vault refused the group " + group;
            return false;
        }
    }
    for (const ScenarioSerial& serial : scenario.serials) {
        if (!model.AddSerialGenerator(serial.name, serial.format, serial.next)) {
            *error = L"the vault refused the serial-number generator " + serial.name;
            return false;
        }
    }
    return true;
}

// An empty text still gives a BSTR of length 0 that is not null, so null here means that memory
// ran out. The length is passed along, so the text is not cut at an embedded null character.
HRESULT CopyText(const std::wstring& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Kind 1 is looked up as a file, any other kind as a folder. For a file, secondId is its folder
// and fourthId its latest version; for a folder, secondId is the parent and fourthId is not
// written. A path the vault does not hold gives E_UNEXPECTED.
HRESULT FillItem(const ScenarioItem& entry, const standin::VaultModel& model, CmdDataItem* item) {
    const std::wstring path = LocalPath(model, entry.vaultPath);
    item->kind = entry.kind;
    if (entry.kind == 1) {
        item->firstId = model.FileIdAt(path);
        std::optional<standin::VaultFile> file = model.File(item->firstId);
        if (!file) return E_UNEXPECTED;
        item->secondId = file->folderId;
        item->fourthId = model.LatestVersion(item->firstId);
    } else {
        item->firstId = model.FolderIdAt(path);
        std::optional<standin::VaultFolder> folder = model.Folder(item->firstId);
        if (!folder) return E_UNEXPECTED;
        item->secondId = folder->parentId;
    }
    // The array owns what is written into it, so a failure part-way frees it all.
    HRESULT hr = CopyText(path, &item->firstText);
    if (SUCCEEDED(hr)) hr = CopyText(entry.configuration, &item->secondText);
    return hr;
}

}  // namespace

// With the root C:\Vault, "Parts\Gear.prt" becomes C:\Vault\Parts\Gear.prt, and an empty path
// gives C:\Vault without a trailing backslash.
std::wstring LocalPath(const standin::VaultModel& model, const std::wstring& vaultPath) {
    return vaultPath.empty() ? model.RootPath() : model.RootPath() + L"\\" + vaultPath;
}

// Variables go in before the files, whose card values name them. A failure leaves what was added
// so far in the model, so the caller should give up on that vault.
bool SeedVault(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    for (const ScenarioVariable& variable : scenario.variables)
        model.AddVariable(variable.name, variable.type);
    if (!SeedWorkflows(scenario, model, error)) return false;
    // The parent's id is looked up as each folder is added, so the scenario has to list "Parts"
    // before "Parts\Old".
    for (const std::wstring& folder : scenario.folders) {
        if (model.AddFolder(FolderIdOf(model, VaultParent(folder)), VaultName(folder)) == 0) {
            *error = L"the vault refused the folder " + folder;
            return false;
        }
    }
    for (const ScenarioFile& file : scenario.files)
        if (!SeedFile(file, model, error)) return false;
    for (const ScenarioFile& file : scenario.files) SeedReferences(file, model);
    // The actions are stored only if the users, groups and serial generators all went in, so
    // *error keeps the text of the first failure.
    return SeedUsersAndSerials(scenario, model, error) && StoreActions(scenario, model, error);
}

// An unnamed task keeps the name its state already has.
void SeedTask(const ScenarioTask& scenarioTask, standin::TaskInstanceState& task) {
    if (!scenarioTask.name.empty()) task.SetName(scenarioTask.name);
    for (const ScenarioTaskValue& value : scenarioTask.values) task.SetValue(value.name, value.value);
}

// Makes one record for each selected entry, in the order of the selection. On failure the array
// may be partly filled, but it stays with *items, which owns it.
HRESULT BuildItems(const ScenarioTask& task, const standin::VaultModel& model,
                   standin::SafeArrayOwner* items) {
    HRESULT hr = standin::CreateRecordVector(vdx::kRecordCmdDataItem,
                                             static_cast<ULONG>(task.selection.size()), items);
    if (FAILED(hr)) return hr;
    standin::SafeArrayData data(items->get());
    if (FAILED(data.Result())) return data.Result();
    // The loop stops at the first entry that fails, and that result is returned. With an empty
    // selection it does nothing, and the result is that of creating the array.
    for (std::size_t i = 0; i < task.selection.size() && SUCCEEDED(hr); ++i)
        hr = FillItem(task.selection[i], model, &data.As<CmdDataItem>()[i]);
    return hr;
}

}  // namespace vaultsim
