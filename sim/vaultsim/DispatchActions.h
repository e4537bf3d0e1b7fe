// A dispatch scenario's [action] sections made into the add-in's actions and stored in the vault
// dictionary "OmvarAddInDict" the way the add-in stores them, so that the add-in finds them at
// its first load as it finds the actions its administration saved.
#pragma once
#include <string>

#include "Action.h"
#include "Scenario.h"
#include "VaultModel.h"

namespace vaultsim {

// The scenario's actions in file order, with the ids the administration gives new actions (102
// on). A state condition names its state by the id the vault gave that state.
void BuildActions(const Scenario& scenario, const standin::VaultModel& model, ActionList* actions);

// Builds the actions and writes them as the action list stream's hex text under key "0" of the
// dictionary. False with *error set when they cannot be written.
bool StoreActions(const Scenario& scenario, standin::VaultModel& model, std::wstring* error);

}  // namespace vaultsim
