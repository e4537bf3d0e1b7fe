// The round trips of the command editors as each group's tests tell them, for the tests that take
// every command type through its editor and on into the vault: a group's rows, what their action
// and vault must hold, and how the group tells a command's fields and list text.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "Cmd.h"
#include "VaultStandIn.h"

namespace roundtrips {

// One command through its editor: the command with its stored values, what the user does in the
// editor (dialog `templateId`; 0 when Edit opens none), and the fields and list text after OK, as
// the group's `describe` tells them. The act may check what the editor opened on.
struct RoundTrip {
    std::string name;
    std::function<std::unique_ptr<Cmd>(Action*)> make;
    UINT templateId;
    std::function<void(HWND)> act;
    std::string confirmed;
};

struct EditorGroup {
    std::string name;
    // The action's variables and what the vault holds (users, groups, card variables) that the
    // rows expect; the action is new, the vault fresh.
    std::function<void(Action&, standin::VaultModel&)> arrange;
    std::function<std::string(const Cmd&)> describe;
    std::vector<RoundTrip> rows;
};

// Each defined beside the group's own tests.
EditorGroup FileEditorRoundTrips();      // dialogs_fileeditors_fields_tests.cpp
EditorGroup GenerateEditorRoundTrips();  // dialogs_fileeditors_generate_tests.cpp
EditorGroup FlowEditorRoundTrips();      // dialogs_floweditors_tests.cpp
EditorGroup RunEditorRoundTrips();       // dialogs_runeditors_tests.cpp: shell and check-in
EditorGroup CardEditorRoundTrips();      // dialogs_runeditors_cards_tests.cpp

}  // namespace roundtrips
