#include "ScenarioVault.h"

#include "VdxRecords.h"
#include "vdx.h"

namespace vaultsim {

namespace {

long FolderIdOf(const standin::VaultModel& model, const std::wstring& vaultPath) {
    return vaultPath.empty() ? standin::VaultModel::kRootFolderId
                             : model.FolderIdAt(LocalPath(model, vaultPath));
}

bool SeedFile(const ScenarioFile& file, standin::VaultModel& model, std::wstring* error) {
    const long folderId = FolderIdOf(model, VaultParent(file.vaultPath));
    const long fileId = model.AddFile(folderId, VaultName(file.vaultPath), file.versions, file.content);
    if (fileId == 0) {
        *error = L"the vault refused the file " + file.vaultPath;
        return false;
    }
    for (const auto& [version, revision] : file.revisions) model.SetRevision(fileId, version, revision);
    for (const auto& [version, state] : file.states) model.SetWorkflowState(fileId, version, state);
    for (const ScenarioCardValue& card : file.cards)
        model.SetCardValue(fileId, 0, card.variable, card.configuration, card.value);
    return true;
}

void SeedReferences(const ScenarioFile& file, standin::VaultModel& model) {
    if (file.references.empty()) return;
    std::vector<long> ids;
    for (const std::wstring& reference : file.references)
        ids.push_back(model.FileIdAt(LocalPath(model, reference)));
    model.SetReferences(model.FileIdAt(LocalPath(model, file.vaultPath)), 0, ids);
}

HRESULT CopyText(const std::wstring& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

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

std::wstring LocalPath(const standin::VaultModel& model, const std::wstring& vaultPath) {
    return vaultPath.empty() ? model.RootPath() : model.RootPath() + L"\\" + vaultPath;
}

bool SeedVault(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    for (const ScenarioVariable& variable : scenario.variables)
        model.AddVariable(variable.name, variable.type);
    for (const std::wstring& folder : scenario.folders) {
        if (model.AddFolder(FolderIdOf(model, VaultParent(folder)), VaultName(folder)) == 0) {
            *error = L"the vault refused the folder " + folder;
            return false;
        }
    }
    for (const ScenarioFile& file : scenario.files)
        if (!SeedFile(file, model, error)) return false;
    for (const ScenarioFile& file : scenario.files) SeedReferences(file, model);
    return true;
}

void SeedTask(const ScenarioTask& scenarioTask, standin::TaskInstanceState& task) {
    if (!scenarioTask.name.empty()) task.SetName(scenarioTask.name);
    for (const ScenarioTaskValue& value : scenarioTask.values) task.SetValue(value.name, value.value);
}

HRESULT BuildItems(const ScenarioTask& task, const standin::VaultModel& model,
                   standin::SafeArrayOwner* items) {
    HRESULT hr = standin::CreateRecordVector(vdx::kRecordCmdDataItem,
                                             static_cast<ULONG>(task.selection.size()), items);
    if (FAILED(hr)) return hr;
    standin::SafeArrayData data(items->get());
    if (FAILED(data.Result())) return data.Result();
    for (std::size_t i = 0; i < task.selection.size() && SUCCEEDED(hr); ++i)
        hr = FillItem(task.selection[i], model, &data.As<CmdDataItem>()[i]);
    return hr;
}

}  // namespace vaultsim
