// CMenuButton: the "->" button beside a text field of the command editors and the variables
// editor. A click opens a popup menu of what the field may refer to (the string and arithmetic
// functions, the action's variables, the predefined variables, the vault's serial-number
// generators) or, in the environment mode, of the process's environment variables; the chosen
// item's text goes in at the caret of the field.
//
// The menu is built by BuildMenu and its choice carried out by Choose, so that both can run
// without the modal menu loop in between. The vault is borrowed from the owning dialog.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "Action.h"
#include "CString.h"
#include "Controls.h"
#include "vdx.h"

class Blob;
class CSetVariablesDlg;

struct MenuDestroyer {
    void operator()(HMENU menu) const {
        if (menu) DestroyMenu(menu);
    }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

class CMenuButton : public CButton {
  public:
    enum MenuMode : unsigned { ModeVariables = 0, ModeEnvironment = 1 };
    // Item ids beside those of the insertion map.
    static constexpr UINT kEditVariablesId = 18;
    static constexpr UINT kFirstVariableId = 1000;
    static constexpr UINT kFirstGeneratorId = 2000;

    // For a command editor: the action's variables are offered, and "Edit Variables...".
    CMenuButton(Action* action, IVdxVault5* vault, int editId);
    // The same over a pattern edit, which gets every variable text registered as a pattern.
    CMenuButton(Action* action, IVdxVault5* vault, int editId, Blob* patternEdit);
    // For the variables editor: its rows are offered as they stand at the click.
    CMenuButton(CSetVariablesDlg* editor, IVdxVault5* vault, int editId);

    void SetMenuMode(unsigned mode) { mode_ = mode; }
    unsigned GetMenuMode() const { return mode_; }

    // The popup menu of the current mode, as a click shows it. The variable and environment
    // items are numbered anew each time; Choose reads them from the last menu built.
    UniqueMenu BuildMenu();
    // What choosing an item of the last menu built does; 0 (nothing chosen) does nothing.
    void Choose(UINT id);

    // The text of an item of the insertion map (the fixed and serial-number items), or null.
    const CString* MappedText(UINT id) const;

  private:
    void Init(IVdxVault5* vault);
    void ReadGeneratorNames(IVdxVault5* vault);
    void RegisterPatterns();
    UniqueMenu BuildVariablesMenu();
    UniqueMenu BuildEnvironmentMenu();
    void EditVariables();
    void Insert(const CString& text);
    void OnClicked();

    int editId_;
    Action* action_ = nullptr;
    CSetVariablesDlg* editor_ = nullptr;
    VariableList* variables_ = nullptr;
    IVdxVault5* vault_ = nullptr;
    Blob* patternEdit_ = nullptr;
    unsigned mode_ = ModeVariables;
    std::vector<CString> generators_;
    std::map<UINT, CString> insertions_;
    // The names behind the numbered items of the last menu built.
    std::vector<CString> menuVariables_;
    std::vector<CString> menuEnvironment_;
};
