// The run engine: the document-block check and the walk over an action's commands, which follows
// the next-command position that loops and jumps move.
#include <iterator>

#include "Action.h"
#include "ActionData.h"
#include "Texts.h"

namespace {

// A command ends its own failures; whatever it still lets escape ends here so that the run goes
// on with the next command and nothing reaches the vault client.
void RunGuarded(Cmd& command, ActionData* context) {
    try {
        command.Run(context);
    } catch (...) {
    }
}

}  // namespace

bool Action::CheckBlocks(ActionData* context) {
    int starts = 0;
    int ends = 0;
    for (const auto& command : commands_) {
        if (command->GetType() == Cmd::TypeAllDocuments) {
            ++starts;
        } else if (command->GetType() == Cmd::TypeEndAllDocuments) {
            ++ends;
            if (ends > starts) break;
        }
    }
    if (starts == ends) return true;

    CString message;
    message.Format(
        DispatchText(157, L"Mismatch error.\n There are %d start blocks and %d end blocks in this action."),
        starts, ends);
    ShowMessage(context ? context->parentWindow : nullptr, message, kDispatchCaption, MB_OK | MB_ICONWARNING);
    return false;
}

bool Action::Run(ActionData* context) {
    // The check-in command reads this flag within one run only; a value left from an earlier
    // run would keep a file checked out that this run never found checked out.
    keptCheckedOut = false;
    if (!context || !CheckBlocks(context)) return false;

    for (auto& command : commands_) command->Reset();

    // The positions the commands move are positions of this list.
    context->action = this;
    CommandPosition current = commands_.begin();
    context->nextCommand = current;
    while (current != commands_.end()) {
        context->nextCommand = std::next(current);
        RunGuarded(**current, context);
        current = context->nextCommand;
    }
    return true;
}
