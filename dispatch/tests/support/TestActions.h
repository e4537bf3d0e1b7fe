// The plain menu action the dispatch tests build their lists from.
#pragma once
#include <memory>

#include "Action.h"
#include "CString.h"

namespace dispatchtest {

// A menu-command action "Tools\<name>" described as "About <name>".
inline std::unique_ptr<Action> MakeAction(int id, const wchar_t* name) {
    auto action = std::make_unique<Action>();
    action->SetId(id);
    action->SetName(name);
    action->SetDescription(L"About " + CString(name));
    action->SetMenuText(L"Tools\\" + CString(name));
    action->SetActivation(Action::ActivationMenuCommand);
    return action;
}

}  // namespace dispatchtest
