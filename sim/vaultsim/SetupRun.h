// A task set up in the client's task setup dialog (sim/vault TaskSetupDialog.h) with the task add-in,
// before it runs or for a person (--setup):
//  1. the task properties get the scenario task's values and its name as the task's text, so that
//     the pages load what the scenario stores;
//  2. the dialog opens over the client's window and calls hook 40; its pages are listed:
//     "Setup: hook 40 0x00000000 (...), pages: Menu Command, Conversion Settings, ...";
//  3. scripted (a scenario's [setup]): each step in turn, "Setup line 41: pick 211 = STEP
//     (*.step)", acting on the real dialog and pages with the messages a person's actions send
//     (a click on the page's title, WM_SETTEXT and EN_CHANGE, CB_SETCURSEL and CBN_SELCHANGE,
//     BM_CLICK), every message box or dialog they open answered with its default button and shown
//     (PromptAnswers.h). For a person: the steps of a [setup] that does not close the dialog
//     (ClosesTheDialog, Scenario.h), the boxes and dialogs they open waiting for the person, then
//     the dialog waits for them; a [setup] that closes it is a run's and not done;
//  4. each press of OK or Cancel with the add-in's answer: "Setup: OK: hook 41 0x00000000 (...),
//     cancel 0, text "OK" -> closed" (or "-> stays open on <page>");
//  5. "Setup: closed with OK" or "with Cancel", then the task values as stored, one a line in the
//     [task] syntax of Scenario.h ("  integer FileFormat = 20").
// A step that cannot be done closes the dialog with Cancel; so does a refused OK of a run's steps
// (a person goes on from the page the add-in names).
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AddIn.h"
#include "Scenario.h"
#include "TaskState.h"

namespace vaultsim {

using PrintLine = std::function<void(const std::wstring& line)>;

// kSucceeded when the dialog closed as the steps (or the person) chose, OK or Cancel; kHookFailed
// when hook 40 failed; kSetupStepFailed when a step could not be done; kSetupRefused when the
// add-in refused the scripted OK. `properties` is the task's state: seeded here, then what the
// pages stored. A person's setup (`scripted` false) does only steps that leave the dialog open.
int SetUpTask(const ScenarioTask& task, const Client& client, IVdxAddIn5* addIn, HWND owner, bool scripted,
              const std::shared_ptr<standin::TaskPropertiesState>& properties, const PrintLine& print,
              bool* closedWithOk);

// The values in the [task] syntax of Scenario.h, in name order: "  text OutputPath = ...",
// FileCardData one mapping line each, another text of several lines as "(<n> lines)".
void PrintTaskValues(const std::map<std::wstring, _variant_t>& values, const PrintLine& print);

}  // namespace vaultsim
