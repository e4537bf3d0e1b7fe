// Action: what an administrator defines in the dispatch add-in. A named, ordered list of commands
// with its variables, and the conditions under which it runs: its menu command and the vault
// events it reacts to, each before or after the event.
#pragma once
#include <list>
#include <memory>

#include "Archive.h"
#include "CString.h"
#include "Cmd.h"
#include "Variable.h"

class ActionData;

using CommandList = std::list<std::unique_ptr<Cmd>>;
using CommandPosition = CommandList::iterator;
using VariableList = std::list<std::unique_ptr<Variable>>;

class Action {
  public:
    enum Activation : unsigned {
        ActivationMenuCommand = 1,
        ActivationStateChange = 2,
        ActivationCheckOut = 4,
        ActivationAdd = 8,
    };
    enum LockKind : int {
        LockKindNone = 0,
        LockKindCheckOut = 1,
        LockKindCheckIn = 2,
        LockKindUndoCheckOut = 3,
    };

    // The record version written today.
    static constexpr unsigned kRecordVersion = 3402;

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;

    // Reads (archive loading) or writes one action record. Writing ignores `version` and
    // writes the newest form. Failures are CArchiveException (an unknown command type: badIndex)
    // and CFileException; what was read before stays in the action.
    void Serialize(CArchive& archive, unsigned version);

    // Runs the commands (run engine): false when the document blocks do not pair up.
    bool Run(ActionData* context);
    // Whether the document blocks pair up; shows the mismatch warning when they do not.
    bool CheckBlocks(ActionData* context);

    CommandList& Commands() { return commands_; }
    const CommandList& Commands() const { return commands_; }
    VariableList& Variables() { return variables_; }
    const VariableList& Variables() const { return variables_; }

    CString GetName() const { return name_; }
    void SetName(const wchar_t* name) { name_ = name; }
    CString GetMenuText() const { return menuText_; }
    void SetMenuText(const wchar_t* text) { menuText_ = text; }
    CString GetDescription() const { return description_; }
    void SetDescription(const wchar_t* text) { description_ = text; }
    unsigned GetActivation() const { return activation_; }
    void SetActivation(unsigned activation) { activation_ = activation; }
    bool Has(Activation bit) const { return (activation_ & bit) != 0; }
    int GetId() const { return id_; }
    void SetId(int id) { id_ = id; }

    // Conditions. An empty path condition means any path.
    CString statePathCondition;
    CString lockPathCondition;
    CString addPathCondition;
    unsigned stateId = 0;
    int lockKind = LockKindNone;
    bool stateAfter = true;
    bool lockAfter = true;
    bool addAfter = true;

    // Run and edit state, not stored.
    bool refresh = false;          // a menu run asks the client to refresh its view
    bool keptCheckedOut = false;   // set by the check-out command in a before-state-change run
    bool deleted = false;          // marked for removal in the administration dialog
    bool modified = false;         // created, edited, loaded from a file or pasted since the load
    bool cancel = false;           // set by the cancel command; read by the hook runners

  private:
    CommandList commands_;
    VariableList variables_;
    CString name_;
    CString menuText_;
    CString description_;
    unsigned activation_ = 0;
    int id_ = 0;
};

using ActionList = std::list<std::unique_ptr<Action>>;
