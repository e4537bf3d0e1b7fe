// The steps that act on the controls of a dialog or page as a person does, for the scenario's
// [setup] and [launch] (Scenario.h): type, pick, tick, untick and click, each sending the
// messages a person's action sends (WM_SETTEXT and EN_CHANGE, CB_SETCURSEL and CBN_SELCHANGE,
// BM_CLICK) through the dialog driver's user actions.
#pragma once
#include <windows.h>

#include <string>

#include "Scenario.h"

namespace vaultsim {

// Does the step on the control of its id in `root` or in a dialog within it (the sub-pages of a
// tab), the shown one when there are several. Empty when done, else why not ("control 211 is
// hidden on page "Conversion Settings""); `where` names root in that text.
std::wstring DoControlStep(const ScenarioSetupStep& step, HWND root, const std::wstring& where);

}  // namespace vaultsim
