/*
 * Builds the add-in's own action objects from a scenario and puts them into the vault model in the
 * form the add-in stores them. StoreActions has BuildActions make one Action for each scenario
 * action; MakeAction fills it and MakeCommand creates each of its commands, whose fields SetFields
 * sets. The list is then serialized through an archive into a HexStringFile, and the hex text
 * becomes a dictionary entry of the model. The model is written only in that last step, so a
 * failure before it leaves the model as it was.
 */
#include "DispatchActions.h"

#include "ActionStore.h"
#include "Archive.h"
#include "Exceptions.h"
#include "HexStringFile.h"
#include "FileCommands.h"
#include "GenerateFileCommand.h"
#include "JumpCommands.h"
#include "MessageCommands.h"
#include "PromptCommands.h"
#include "RegistryCommand.h"
#include "SetCardVarCommand.h"
#include "ShellCommand.h"
#include "VaultFileCommands.h"
#include "WaitCommand.h"

namespace vaultsim {

namespace {

// The id the administration gives its first new action.
constexpr int kFirstActionId = 102;

std::vector<CString> Texts(const std::vector<std::wstring>& texts) {
    std::vector<CString> made;
    for (const std::wstring& text : texts) made.emplace_back(text.c_str());
    return made;
}

// Sets the fields of a command of the kinds that share a class: one path, or a source and a target.
bool SetPathFields(const ScenarioCommand& command, Cmd* made) {
    // The class decides here, not the type number, so a further kind derived from either class
    // needs no case in SetFields. False means that the command is of neither class.
    if (auto* path = dynamic_cast<PathCmd*>(made)) {
        path->Set(command.path.c_str());
    } else if (auto* paths = dynamic_cast<SourceTargetCmd*>(made)) {
        paths->Set(command.source.c_str(), command.target.c_str());
    } else {
        return false;
    }
    return true;
}

// The command with its fields set through its setters, as the command's editor sets them on OK.
void SetFields(const ScenarioCommand& c, Cmd* made) {
    // The static_casts are unchecked: they hold only while Cmd::Create makes the class named here
    // for each type, and a mismatch would be undefined behaviour. The scenario's fields are shared
    // between kinds; option, for one, serves the registry, wait, shell and card variable commands.
    switch (c.type) {
        case Cmd::TypeJump:
            static_cast<CmdJump*>(made)->Set(c.jumpOperator, c.first.c_str(), c.second.c_str(), c.label.c_str(),
                                             c.noCase);
            break;
        case Cmd::TypeLabel:
        case Cmd::TypeCancel:
            made->SetText(c.text.c_str());
            break;
        case Cmd::TypeEditBox:
            static_cast<CmdEditBox*>(made)->Set(c.variable.c_str(), c.prompt.c_str());
            break;
        case Cmd::TypeComboBox:
            static_cast<CmdComboBox*>(made)->Set(c.variable.c_str(), c.prompt.c_str(), Texts(c.choices));
            break;
        case Cmd::TypeYesNoBox:
            static_cast<CmdYesNoBox*>(made)->Set(c.variable.c_str(), c.prompt.c_str(), c.yesValue.c_str(),
                                                 c.noValue.c_str());
            break;
        case Cmd::TypeOkMsgBox:
            static_cast<CmdOkMsgBox*>(made)->Set(c.text.c_str());
            break;
        case Cmd::TypeSendMsg:
            static_cast<CmdSendMsg*>(made)->Set(Texts(c.users), Texts(c.groups), c.subject.c_str(),
                                                c.text.c_str());
            break;
        case Cmd::TypeRegistry:
            static_cast<CmdRegistry*>(made)->Set(c.path.c_str(), c.value.c_str(), c.option);
            break;
        case Cmd::TypeWait:
            static_cast<CmdWait*>(made)->Set(c.path.c_str(), c.option);
            break;
        case Cmd::TypeShell:
            static_cast<CmdShell*>(made)->Set(c.verb.c_str(), c.path.c_str(), c.parameters.c_str(), c.flag,
                                              c.option);
            break;
        case Cmd::TypeGenerateFile:
            // The target comes before the source, the reverse of SourceTargetCmd::Set above. Both
            // are plain texts, so a swap would compile unnoticed.
            static_cast<CmdGenerateFile*>(made)->Set(c.target.c_str(), c.source.c_str(), c.variable.c_str(),
                                                     c.flag, c.append);
            break;
        case Cmd::TypeDeleteFile:
            static_cast<CmdDeleteFile*>(made)->Set(c.path.c_str(), c.flag);
            break;
        case Cmd::TypeGetFile:
            static_cast<CmdGetFile*>(made)->Set(c.path.c_str(), c.flag);
            break;
        case Cmd::TypeUnlockFile:
            static_cast<CmdUnlockFile*>(made)->Set(c.path.c_str(), c.comment.c_str(), c.flag);
            break;
        // The scenario has one path, and the option decides whether it is passed as the file's or
        // the folder's; with any other option both are passed empty. The braces are needed because
        // a jump to default may not cross the initialized constants.
        case Cmd::TypeSetCardVar: {
            const bool file = c.option == CmdSetCardVar::TargetFileByPath;
            const bool folder = c.option == CmdSetCardVar::TargetFolderByPath;
            static_cast<CmdSetCardVar*>(made)->Set(c.option, file ? c.path.c_str() : L"",
                                                   folder ? c.path.c_str() : L"", c.value.c_str(),
                                                   c.variable.c_str(), static_cast<unsigned>(c.variableType),
                                                   Texts(c.configurations));
            break;
        }
        default:
            // The path commands; the block commands' editor shows nothing and writes their list text.
            if (!SetPathFields(c, made)) made->Edit(nullptr);
            break;
    }
}

// Gives null when Cmd::Create knows no such type. The caller owns the command; owner is only the
// action it is created for.
std::unique_ptr<Cmd> MakeCommand(const ScenarioCommand& command, Action* owner) {
    std::unique_ptr<Cmd> made = Cmd::Create(command.type, owner);
    if (made) SetFields(command, made.get());
    return made;
}

// The commands are given a plain pointer to the action. It stays good when the action is returned
// and put into the list, since moving a unique_ptr does not move the object.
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
    // The one path of the scenario's action serves as the condition for all three of lock, state
    // and add.
    action->lockPathCondition = source.path.c_str();
    action->statePathCondition = source.path.c_str();
    action->addPathCondition = source.path.c_str();
    if (!source.state.empty()) action->stateId = static_cast<unsigned>(model.StateIdByName(source.state));
    for (const std::wstring& name : source.runtimeVariables) {
        auto variable = std::make_unique<Variable>();
        variable->SetName(name.c_str());
        variable->SetType(Variable::VarTypeRuntimeVariable);
        // The list takes ownership, so variable is empty after this line.
        action->Variables().push_back(std::move(variable));
    }
    for (const ScenarioCommand& command : source.commands)
        if (std::unique_ptr<Cmd> made = MakeCommand(command, action.get()))
            action->Commands().push_back(std::move(made));
    return action;
}

}  // namespace

// The ids count up in the scenario's order: the first action gets 102, the second 103. Reordering
// the actions in a scenario therefore changes their ids.
void BuildActions(const Scenario& scenario, const standin::VaultModel& model, ActionList* actions) {
    int id = kFirstActionId;
    for (const ScenarioAction& action : scenario.actions) actions->push_back(MakeAction(action, id++, model));
}

bool StoreActions(const Scenario& scenario, standin::VaultModel& model, std::wstring* error) {
    // Without actions the dictionary is not touched, so no empty list is stored.
    if (scenario.actions.empty()) return true;
    ActionList actions;
    BuildActions(scenario, model, &actions);
    // Declared outside the try block because it must outlive the archive that writes to it and is
    // read after it.
    HexStringFile stream;
    try {
        CArchive archive(&stream, CArchive::store);
        ActionStore(actions).SerializeActions(archive);
        // Closing flushes what the archive still buffers, so the hex text is complete only after
        // this. It stands inside the try because that last write can fail too.
        archive.Close();
    } catch (const CException&) {
        *error = L"cannot write the actions as the add-in stores them";
        return false;
    }
    model.SetDictionaryText(kActionDictionaryName, kDictKeyActions, stream.ToHexString().GetString());
    return true;
}

}  // namespace vaultsim
