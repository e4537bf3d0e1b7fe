#include "DispatchActions.h"

#include "ActionStore.h"
#include "Archive.h"
#include "Exceptions.h"
#include "HexStringFile.h"
#include "JumpCommands.h"

namespace vaultsim {

namespace {

// The id the administration gives its first new action.
constexpr int kFirstActionId = 102;

std::unique_ptr<Cmd> MakeCommand(const ScenarioCommand& command, Action* owner) {
    std::unique_ptr<Cmd> made = Cmd::Create(command.type, owner);
    if (!made) return made;
    switch (command.type) {
        case Cmd::TypeJump:
            static_cast<CmdJump*>(made.get())
                ->Set(command.jumpOperator, command.first.c_str(), command.second.c_str(),
                      command.label.c_str(), command.noCase);
            break;
        case Cmd::TypeLabel:
        case Cmd::TypeCancel:
            made->SetText(command.text.c_str());
            break;
        default:
            // The block commands: their editor shows nothing and writes their list text.
            made->Edit(nullptr);
            break;
    }
    return made;
}

std::unique_ptr<Action> MakeAction(const ScenarioAction& source, int id, const standin::VaultModel& model) {
    auto action = std::make_unique<Action>();
    action->SetId(id);
    action->SetName(source.name.c_str());
    action->SetMenuText(source.menu.c_str());
    action->SetDescription(source.description.c_str());
    action->SetActivation(source.activation);
    action->lockKind = source.lockKind;
    action->lockAfter = source.lockAfter;
    action->stateAfter = source.stateAfter;
    action->addAfter = source.addAfter;
    action->lockPathCondition = source.path.c_str();
    action->statePathCondition = source.path.c_str();
    action->addPathCondition = source.path.c_str();
    if (!source.state.empty()) action->stateId = static_cast<unsigned>(model.StateIdByName(source.state));
    for (const ScenarioCommand& command : source.commands)
        if (std::unique_ptr<Cmd> made = MakeCommand(command, action.get()))
            action->Commands().push_back(std::move(made));
    return action;
}

}  // namespace

void BuildActions(const Scenario& scenario, const standin::VaultModel& model, ActionList* actions) {
    int id = kFirstActionId;
    for (const ScenarioAction& action : scenario.actions) actions->push_back(MakeAction(action, id++, model));
}

bool StoreActions(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    if (scenario.actions.empty()) return true;
    ActionList actions;
    BuildActions(scenario, model, &actions);
    HexStringFile stream;
    try {
        CArchive archive(&stream, CArchive::store);
        ActionStore(actions).SerializeActions(archive);
        archive.Close();
    } catch (const CException&) {
        *error = L"cannot write the actions as the add-in stores them";
        return false;
    }
    model.SetDictionaryText(kActionDictionaryName, kDictKeyActions, stream.ToHexString().GetString());
    return true;
}

}  // namespace vaultsim
