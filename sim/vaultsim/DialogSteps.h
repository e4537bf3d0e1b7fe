// The steps that act on the controls of a dialog or page as a person does, for the scenario's
// [setup] and [launch] (Scenario.h): type, pick, tick, untick and click, each sending the
// messages a person's action sends (WM_SETTEXT and EN_CHANGE, CB_SETCURSEL and CBN_SELCHANGE,
// BM_CLICK) through the dialog driver's user actions; a launch's tabs and the rows of the
// client's file-reference tree likewise (TCN_SELCHANGE, a double-click, a tick box's change).
#pragma once
#include <windows.h>

#include <string>

#include "Scenario.h"

namespace vaultsim {

// Does the step on the control of its id in `root` or in a dialog within it (the sub-pages of a
// tab), the shown one when there are several. Empty when done, else why not ("control 211 is
// hidden on page "Conversion Settings""); `where` names root in that text.
std::wstring DoControlStep(const ScenarioSetupStep& step, HWND root, const std::wstring& where);

// Shows the tab of that title of the tab control in `root`, as a click on it does (the control's
// parent is told TCN_SELCHANGING, then TCN_SELCHANGE). Empty when done, else why not.
std::wstring ChooseTab(const std::wstring& title, HWND root, const std::wstring& where);

// tick file and untick file: ticks or unticks the first row of the file of the step's name in the
// client's file-reference tree in `root`, opening the closed rows above it on the way. Empty when
// done, else why not (no such row, no tick box, a tick the row refused).
std::wstring DoTreeStep(const ScenarioSetupStep& step, HWND root, const std::wstring& where);

}  // namespace vaultsim
